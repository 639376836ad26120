#pragma once

#include "core/color.h"

#include <QImage>

#include <functional>

class QPainter;
class QRect;

namespace dotwren {

/// A vertical gradient of 256 equal bands over the whole height of `size`, band j
/// in `bandColor(j)`. Bands are laid on a scale of 512 units, two units each, and
/// painted top to bottom, so where two bands share a pixel row the lower one wins.
QImage bandGradient(QSize size, const std::function<Color(int band)> &bandColor);

/// Paints the same gradient straight onto `painter`, only the bands that meet
/// the rows of `dirty`: for a background that needs no image of its own.
void paintBandGradient(QPainter &painter, const QRect &dirty, QSize size,
                       const std::function<Color(int band)> &bandColor);

} // namespace dotwren
