#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

namespace dotwren {

/// How a write ended. On failure `reason` says in Japanese what went wrong,
/// for the message box that reports it.
struct WriteOutcome
{
    bool written = false;
    QString reason;

    explicit operator bool() const { return written; }

    static WriteOutcome success() { return {true, {}}; }
    static WriteOutcome failure(QString why) { return {false, std::move(why)}; }
};

/// Why a writer refused a picture without pixels.
inline QString emptyPictureReason()
{
    return QStringLiteral("保存する画像が空です（幅か高さが 0 です）。");
}

/// Replaces the file at `path` with `bytes`, or fails and leaves any old file
/// as it was, byte for byte.
///
/// The bytes go to a new file in the same folder (an unnamed one where the
/// file system allows, linked in only once complete), which is flushed to the
/// disk and then renamed over the old one; so the file gets a new inode (hard
/// links keep the old content) and the old file's permission bits, but never
/// a set-ID or sticky bit. On Linux it also gets the old file's access list
/// and user.* attributes; where it cannot, the old file is written in place
/// instead. A link is
/// followed and its target replaced, but only a link the kernel follows for
/// an ordinary open (see fs.protected_symlinks); another user's link in a
/// shared folder is refused. Where the folder refuses new files but the file
/// itself is writable, the file is overwritten in place, after the space for
/// the new length has been reserved. Anything but a regular file (a folder,
/// device, FIFO or socket) is refused without being opened. Temporary files
/// that earlier saves left in the folder when they were killed are removed.
/// Empty content is refused, and running out of memory fails the save with
/// outOfMemoryReason().
WriteOutcome writeFileAtomically(const QString &path, const QByteArray &bytes);

/// Takes the next piece of a file's content; false once it could not be written.
using PieceSink = std::function<bool(const char *data, qsizetype size)>;
/// Hands every piece of the content, in order, to the sink it is given, and
/// returns false as soon as the sink does.
using ContentWriter = std::function<bool(const PieceSink &put)>;

/// The same for `size` bytes made piece by piece, so a big file is never held
/// whole in memory. A writer that hands over another number of bytes than
/// `size` fails the save; one that throws std::bad_alloc fails it with
/// outOfMemoryReason(), and should do so before its first piece, since a file
/// written in place cannot be put back.
WriteOutcome writeFileAtomically(const QString &path, qint64 size, const ContentWriter &produce);

} // namespace dotwren
