#include "files/rowbands.h"

#include <algorithm>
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
    if (threads <= 1) {
        work(0, rows);
        return;
    }
    const auto bandStart = [&](int i) { return int(qint64(rows) * i / threads); };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back([&, i] { work(bandStart(i), bandStart(i + 1)); });
    work(0, bandStart(1));
    for (std::thread &t : helpers)
        t.join();
}

} // namespace dotwren
