#include "ui/fontwarmup.h"

#include <QtGlobal>

#include <system_error>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <dlfcn.h>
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

} // namespace dotwren
