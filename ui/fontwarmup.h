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

} // namespace dotwren
