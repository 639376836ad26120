#pragma once

#include <thread>

namespace dotwren {

/// Reads the desktop's font configuration on a thread of its own while the
/// program connects to the window system, so that the first font the windows
/// ask for does not wait for it all: the configuration files take about as
/// long to read as the rest of start-up before the window is drawn. Where
/// there is no such configuration, or no thread to spare, it does nothing.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    /// Waits for the reading to end.
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    /// Waits for the reading to end; before any font is asked for, so that
    /// Qt does not read the same files again beside it.
    void finish();

private:
    std::thread m_thread;
};

/// Once the application font is set: has FreeType's auto-hinter analyse its
/// face now, as the first glyph would, and then drops the face's file from
/// this process's memory, keeping it in the system's cache. The analysis
/// reads a CJK face's whole character map and some sixty ideographs spread
/// over its glyph table, and the kernel maps the 64 KB of cached file around
/// each read (its fault-around, which `MADV_RANDOM` does not stop): 2.2 MB of
/// IPAPGothic resident, more than all the rest that start-up adds to a bare
/// window. Dropped, the file comes back only as far as the glyphs drawn need
/// it. Only on Linux.
void analyseFaceThenDropItsFile();

} // namespace dotwren
