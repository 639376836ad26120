#pragma once

#include <QByteArray>
#include <QString>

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

/// Replaces the file at `path` with `bytes` through a temporary file, so a
/// failed write leaves any old file as it was. Where the folder refuses new
/// files but the file itself is writable, writes the file in place instead.
WriteOutcome writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace dotwren
