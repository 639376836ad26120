#pragma once

#include <QRgb>
#include <QtGlobal>

#include <array>

namespace dotwren {

/// A 24-bit colour stored as 0x00BBGGRR: red in the low byte. -1 is "no colour"
/// (what reading outside a surface gives).
using Color = qint32;

inline constexpr Color NoColor = -1;

constexpr Color rgbColor(int r, int g, int b)
{
    return Color((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

constexpr int redOf(Color c) { return c & 0xFF; }
constexpr int greenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr int blueOf(Color c) { return (c >> 16) & 0xFF; }

/// Opaque QRgb (0xFFRRGGBB) for drawing.
constexpr QRgb toQRgb(Color c)
{
    return 0xFF000000u | (QRgb(redOf(c)) << 16) | (QRgb(greenOf(c)) << 8) | QRgb(blueOf(c));
}

/// Drops alpha: the model has opaque colours only.
constexpr Color fromQRgb(QRgb rgb)
{
    return rgbColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

/// The sixteen colours an icon can hold, in the order of its colour table.
inline constexpr std::array<Color, 16> StandardColors = {
    rgbColor(0, 0, 0),       rgbColor(0, 0, 128),     rgbColor(0, 128, 0),   rgbColor(0, 128, 128),
    rgbColor(128, 0, 0),     rgbColor(128, 0, 128),   rgbColor(128, 128, 0), rgbColor(192, 192, 192),
    rgbColor(128, 128, 128), rgbColor(0, 0, 255),     rgbColor(0, 255, 0),   rgbColor(0, 255, 255),
    rgbColor(255, 0, 0),     rgbColor(255, 0, 255),   rgbColor(255, 255, 0), rgbColor(255, 255, 255),
};

/// Light grey: the back colour of every image surface, and transparent in a written icon.
inline constexpr Color TransparentColor = StandardColors[7];

static_assert(TransparentColor == 0x00C0C0C0);
static_assert(rgbColor(255, 0, 0) == 0x000000FF);

} // namespace dotwren
