#pragma once

#include <QSizeF>

namespace dotwren {

/// Where the scrolling credit stands in its strip. Everything is kept in units
/// of 1/15 px, the credit's top measured from the top of the strip's inner
/// area; only drawing turns units into pixels.
class CreditScroll
{
public:
    static constexpr double UnitsPerPixel = 15.0;
    /// How far one tick moves the credit up: two thirds of a pixel.
    static constexpr double Step = 10.0;

    /// The credit starts centred, just below the strip.
    CreditScroll(QSizeF strip, QSizeF credit);

    static double toUnits(int pixels) { return pixels * UnitsPerPixel; }
    /// The pixel a position in units falls in.
    static int toPixels(double units);

    QSizeF strip() const { return m_strip; }
    QSizeF credit() const { return m_credit; }
    double left() const { return m_left; }
    double top() const { return m_top; }

    /// One tick: up by one step, or back below the strip once the credit has
    /// wholly left it at the top.
    void tick();

private:
    QSizeF m_strip;
    QSizeF m_credit;
    double m_left;
    double m_top;
};

} // namespace dotwren
