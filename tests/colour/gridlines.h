#pragma once

#include <QPoint>

#include <array>
#include <optional>

// Where the palettes' black grid lines must lie, written out rather than
// computed, so that the rounding in the drawing code is what is checked.
namespace gridlines {

inline constexpr std::array<int, 9> Palette16X = {0, 18, 35, 53, 71, 89, 106, 124, 142};
inline constexpr std::array<int, 3> Palette16Y = {0, 19, 38};
inline constexpr std::array<int, 17> Palette256 = {0,   18,  35,  53,  71,  89,  106, 124, 142,
                                                   160, 177, 195, 213, 230, 248, 266, 284};

/// The cell column (or row) that `v` lies strictly inside, or nothing on a line.
template<std::size_t N>
std::optional<int> cellAt(const std::array<int, N> &lines, int v)
{
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (v == lines[i] || v == lines[i + 1])
            return std::nullopt;
        if (v > lines[i] && v < lines[i + 1])
            return int(i);
    }
    return std::nullopt;
}

/// The middle of cell (column, row), rounded down.
template<std::size_t NX, std::size_t NY>
QPoint cellCentre(const std::array<int, NX> &xs, const std::array<int, NY> &ys, int column, int row)
{
    return QPoint((xs[std::size_t(column)] + xs[std::size_t(column) + 1]) / 2,
                  (ys[std::size_t(row)] + ys[std::size_t(row) + 1]) / 2);
}

} // namespace gridlines
