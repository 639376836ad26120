/*
 * Paints a control's border with solid one-pixel strips, the sunken kind as two nested rings.
 */
#include "ui/borders.h"

#include <QPainter>

namespace dotwren {

namespace {

void ring(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    // These later fills win the shared corners: bottom left and top right take `bottomRight`.
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

} // namespace

void drawBorder(QPainter &p, const QRect &outer, Border border)
{
    switch (border) {
    case Border::None: return;
    case Border::Flat: ring(p, outer, Qt::black, Qt::black); return;
    case Border::Sunken:
        ring(p, outer, QColor(128, 128, 128), QColor(255, 255, 255));
        // In a 10 by 10 `outer` at the origin, this ring spans pixels 1 to 8, leaving 2 to 7
        // untouched.
        ring(p, outer.adjusted(1, 1, -1, -1), QColor(0, 0, 0), QColor(192, 192, 192));
        return;
    }
}

} // namespace dotwren
