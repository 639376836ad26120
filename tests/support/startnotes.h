#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <optional>

/// Copies of the startnote program (tests/platform/startnote.cpp), which
/// leaves a note beside itself when started; STARTNOTE_PROGRAM is its path.
namespace startnotes {

/// A copy of the program at `path`; its folder is made if it is missing.
inline bool place(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile::remove(path);
    return QFile::copy(QStringLiteral(STARTNOTE_PROGRAM), path);
}

/// The command line that the copy at `path` was started with, once its note
/// appears, or nothing when none appears within `milliseconds`.
inline std::optional<QString> waitForStart(const QString &path, int milliseconds = 20000)
{
    QFile note(path + QStringLiteral(".started"));
    QElapsedTimer clock;
    clock.start();
    // A note just renamed into place may refuse a moment longer to be opened.
    while (!note.open(QIODevice::ReadOnly)) {
        if (clock.elapsed() > milliseconds)
            return std::nullopt;
        QTest::qWait(20);
    }
    const QByteArray bytes = note.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

} // namespace startnotes
