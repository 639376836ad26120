#pragma once

#include <QColor>
#include <QRect>
#include <QSize>

class QPainter;

namespace dotwren {

/// The borders the controls draw around their inner area.
enum class Border {
    None,   ///< no border
    Flat,   ///< one black pixel
    Sunken, ///< two pixels: a grey and a black ring at the top left, white and light grey at the bottom right
};

constexpr int borderWidth(Border b)
{
    switch (b) {
    case Border::None: return 0;
    case Border::Flat: return 1;
    case Border::Sunken: return 2;
    }
    return 0;
}

/// The size of a control whose inner area is `inner`, inside `border`.
constexpr QSize outerSize(QSize inner, Border border)
{
    return QSize(inner.width() + 2 * borderWidth(border), inner.height() + 2 * borderWidth(border));
}

/// Draws `border` inside `outer`, leaving the inner area untouched. Drawn pixel
/// by pixel with fills so it stays crisp at any scale factor.
void drawBorder(QPainter &painter, const QRect &outer, Border border);

} // namespace dotwren
