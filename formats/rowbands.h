#pragma once

#include <QtGlobal>

#include <functional>

namespace dotwren {

/// How many threads pay for themselves on a pass over `pixels` pixels: one for
/// a small picture, more for a big one, never more than the cores (or eight).
int threadsFor(qint64 pixels);

/// Runs `work(first, end)` over the rows [0, rows) in contiguous bands, one a
/// thread as threadsFor(rows * width) allows, the calling thread taking the
/// first; returns once every band is done. The bands never overlap, so work
/// that writes only its own rows needs no locking. Where a helper thread
/// cannot start (a thread limit, no memory), the calling thread does the bands
/// left over. `work` must not throw.
void forEachRowBand(int rows, int width, const std::function<void(int first, int end)> &work);

} // namespace dotwren
