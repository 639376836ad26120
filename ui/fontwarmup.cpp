#include "ui/fontwarmup.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFontMetrics>
#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <system_error>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <dlfcn.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace dotwren {

namespace {

void readFontConfiguration()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt's font database reads fontconfig, which is loaded with Qt already;
    // looked up rather than linked, so the warm-up adds no build dependency
    // and calls the very library Qt uses.
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        init();
#endif
}

#if defined(Q_OS_LINUX)
bool isFontFile(const QByteArray &line)
{
    const QByteArray name = line.toLower();
    return name.endsWith(".ttf") || name.endsWith(".otf") || name.endsWith(".ttc") || name.endsWith(".otc");
}

// Every font file mapped so far, which is the application font's alone
// this early. Advice only: the mapping stays, and a page read again comes
// back from the cache.
void dropFontFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!isFontFile(line))
            continue;
        // start-end perms offset device inode path. Only where it cannot have
        // been written: dropped, a private copy's changes would be lost.
        const qsizetype dash = line.indexOf('-'), space = line.indexOf(' ');
        if (dash <= 0 || space <= dash || line.mid(space + 1, 2) != "r-")
            continue;
        bool startRead = false, endRead = false;
        const auto start = std::uintptr_t(line.left(dash).toULongLong(&startRead, 16));
        const auto end = std::uintptr_t(line.mid(dash + 1, space - dash - 1).toULongLong(&endRead, 16));
        if (startRead && endRead && end > start)
            ::madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
    }
}
#endif

} // namespace

FontConfigWarmUp::FontConfigWarmUp()
{
    try {
        m_thread = std::thread(readFontConfiguration);
    } catch (const std::system_error &) {
        // No thread to spare: Qt reads the configuration itself, as without this.
    }
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    finish();
}

void FontConfigWarmUp::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}

void analyseFaceThenDropItsFile()
{
#if defined(Q_OS_LINUX)
    // The first advance in the face maps its file and runs the analysis.
    QFontMetrics(QApplication::font()).horizontalAdvance(QChar(0x3042));
    dropFontFiles();
#endif
}

} // namespace dotwren
