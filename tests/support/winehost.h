#pragma once

// For tests of the Windows build that run under Wine: what only the Linux
// side can do (mount a small disk, make a link, ask the X server) is done by
// this machine's shell, which Wine starts for them.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <windows.h>

namespace winehost {

/// Whether this program runs under Wine, which names itself in ntdll.
inline bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

/// The Linux path of a Windows one; empty when there is none.
inline QString unixPath(const QString &windowsPath)
{
    using Convert = char *(CDECL *)(const wchar_t *);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return {};
    const QString native = QDir::toNativeSeparators(windowsPath);
    char *name = convert(reinterpret_cast<const wchar_t *>(native.utf16()));
    if (!name)
        return {};
    const QString path = QString::fromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

/// The Windows path of a Linux one.
inline QString windowsPath(const QString &unix)
{
    using Convert = wchar_t *(CDECL *)(const char *);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!convert)
        return {};
    wchar_t *name = convert(unix.toUtf8().constData());
    if (!name)
        return {};
    const QString path = QString::fromWCharArray(name);
    HeapFree(GetProcessHeap(), 0, name);
    return QDir::fromNativeSeparators(path);
}

/// A path in single quotes for the shell.
inline QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

struct Answer
{
    bool ran = false;
    int status = -1;
    QString output;
};

/// Runs `command` with this machine's shell and returns what it printed and
/// its exit status. The answer comes back through a file, since a Windows
/// program cannot wait for a Linux process.
inline Answer run(const QString &command, int timeoutMs = 20000)
{
    static std::unique_ptr<QTemporaryDir> exchange;
    static int count = 0;
    if (!exchange)
        exchange = std::make_unique<QTemporaryDir>();
    const QString folder = unixPath(exchange->path());
    const QString shell = windowsPath(QStringLiteral("/bin/sh"));
    if (!exchange->isValid() || folder.isEmpty() || shell.isEmpty())
        return {};
    const QString answer = QStringLiteral("answer%1").arg(++count);
    const QString script = QStringLiteral("{ %1; } > %2.part 2>&1; echo $? > %2.status; mv %2.part %2")
                               .arg(command, quoted(folder + QLatin1Char('/') + answer));
    if (!QProcess::startDetached(shell, {QStringLiteral("-c"), script}))
        return {};
    QFile file(exchange->filePath(answer));
    QElapsedTimer clock;
    clock.start();
    while (!file.exists() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    QFile status(exchange->filePath(answer + QStringLiteral(".status")));
    if (!file.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
        return {};
    return {true, status.readAll().trimmed().toInt(), QString::fromLocal8Bit(file.readAll())};
}

} // namespace winehost
