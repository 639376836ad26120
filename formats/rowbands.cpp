#include "formats/rowbands.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace dotwren {

namespace {

// A helper thread costs tens of microseconds to start; this many pixels of
// work, about a fifth of a millisecond, make that worth it.
constexpr qint64 PixelsPerThread = qint64(1) << 19;

} // namespace

int threadsFor(qint64 pixels)
{
    const qint64 wanted = pixels / PixelsPerThread;
    const qint64 cores = std::max(1u, std::thread::hardware_concurrency());
    return int(std::clamp<qint64>(wanted, 1, std::min<qint64>(cores, 8)));
}

void forEachRowBand(int rows, int width, const std::function<void(int first, int end)> &work)
{
    const int threads = std::min(threadsFor(qint64(rows) * width), std::max(rows, 1));
    const auto bandStart = [&](int i) { return int(qint64(rows) * i / threads); };
    // Joined when they go out of scope, after the calling thread's own bands.
    std::vector<std::jthread> helpers;
    int started = 1;
    try {
        helpers.reserve(size_t(threads - 1));
        for (; started < threads; ++started)
            helpers.emplace_back([&work, &bandStart, i = started] { work(bandStart(i), bandStart(i + 1)); });
    } catch (const std::system_error &) {
        // A thread limit, or no memory for another stack: the bands that got
        // no thread fall to this one.
    } catch (const std::bad_alloc &) {
    }
    work(0, bandStart(1));
    if (started < threads)
        work(bandStart(started), rows);
}

} // namespace dotwren
