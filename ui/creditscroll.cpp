#include "ui/creditscroll.h"

#include <cmath>

namespace dotwren {

CreditScroll::CreditScroll(QSizeF strip, QSizeF credit)
    : m_strip(strip)
    , m_credit(credit)
    , m_left((strip.width() - credit.width()) / 2)
    , m_top(strip.height())
{
}

int CreditScroll::toPixels(double units)
{
    return static_cast<int>(std::floor(units / UnitsPerPixel));
}

void CreditScroll::tick()
{
    // Strictly below: at top == -height the credit still moves once more.
    if (m_top < -m_credit.height())
        m_top = m_strip.height();
    else
        m_top -= Step;
}

} // namespace dotwren
