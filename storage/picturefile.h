#pragma once

#include "storage/bytesource.h"
#include "storage/filesystem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QImageReader>
#include <QString>

#include <memory>

namespace dotwren {

/// The file being opened, and the one place that reads it: every read goes
/// through readAt(). A format takes from it only the parts it needs, and Qt's
/// readers read it through a device of its own, so a big picture is never
/// held in memory as its file's bytes as well as its pixels.
class PictureFile final : public ByteSource
{
public:
    /// Opens `path` if it is a regular file (or a link to one), so a FIFO or a
    /// device never blocks, and reads its head; nothing, with `reason` set,
    /// otherwise.
    static std::unique_ptr<PictureFile> open(const QString &path, QString &reason);
    /// The same checks and head for a file that is open already.
    static std::unique_ptr<PictureFile> open(std::unique_ptr<filesystem::FileContent> content, QString &reason);
    ~PictureFile();
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;

    qint64 size() const override { return m_size; }
    std::optional<qint64> readAt(qint64 offset, char *out, qint64 length, QString &reason) const override;

    /// The first bytes of the file, which hold every header the checks read.
    QByteArrayView head() const { return m_head; }

    /// A reader over the file from its start. One at a time: they share the
    /// device under them.
    std::unique_ptr<QImageReader> reader(const QByteArray &format = {});

private:
    explicit PictureFile(std::unique_ptr<filesystem::FileContent> file);
    bool readHead(QString &reason);

    std::unique_ptr<filesystem::FileContent> m_file;
    qint64 m_size;
    QByteArray m_head;
    std::unique_ptr<QIODevice> m_device;
};

} // namespace dotwren
