/*
 * Answers each colour query from one role of the application palette, read afresh on every call.
 */
#include "ui/systemcolors.h"

#include <QApplication>
#include <QPalette>

namespace dotwren {

namespace {
Color paletteColor(QPalette::ColorRole role)
{
    // The active group is named outright, so losing focus doesn't change the answer.
    return fromQRgb(QApplication::palette().color(QPalette::Active, role).rgb());
}
} // namespace

Color systemWindowColor()
{
    return paletteColor(QPalette::Base);
}
Color systemShadowColor()
{
    return paletteColor(QPalette::Dark);
}
Color systemWindowTextColor()
{
    return paletteColor(QPalette::WindowText);
}

} // namespace dotwren
