#pragma once

#include <QMetaType>
#include <QRgb>
#include <QtGlobal>

#include <array>
#include <optional>

class QDebug;

namespace dotwren {

/// A 24-bit colour, stored as 0x00BBGGRR: red in the low byte, the top byte 0.
/// It is made only on purpose, from that stored form or from (r, g, b); a
/// pixel read outside a surface is no colour at all, `std::nullopt`.
class Color
{
public:
    /// Black.
    constexpr Color() = default;
    /// From the stored form 0x00BBGGRR.
    constexpr explicit Color(quint32 bbggrr)
        : m_bbggrr(bbggrr)
    {
        Q_ASSERT(bbggrr <= 0xFFFFFF);
    }

    /// The stored form, 0x00BBGGRR.
    constexpr quint32 bbggrr() const { return m_bbggrr; }
    constexpr int red() const { return int(m_bbggrr & 0xFF); }
    constexpr int green() const { return int((m_bbggrr >> 8) & 0xFF); }
    constexpr int blue() const { return int((m_bbggrr >> 16) & 0xFF); }

    /// Any order will do for sets and maps; this is the stored form's.
    friend constexpr auto operator<=>(Color, Color) = default;

private:
    quint32 m_bbggrr = 0;
};

/// (r, g, b), each 0 to 255.
constexpr Color rgbColor(int r, int g, int b)
{
    return Color(quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16));
}

constexpr int redOf(Color c)
{
    return c.red();
}
constexpr int greenOf(Color c)
{
    return c.green();
}
constexpr int blueOf(Color c)
{
    return c.blue();
}

/// Opaque QRgb (0xFFRRGGBB) for drawing.
constexpr QRgb toQRgb(Color c)
{
    return 0xFF000000u | (QRgb(c.red()) << 16) | (QRgb(c.green()) << 8) | QRgb(c.blue());
}

/// Drops alpha: the model has opaque colours only.
constexpr Color fromQRgb(QRgb rgb)
{
    return rgbColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

/// "#RRGGBB" in debug output and test failures; a read outside a surface as "no colour".
QDebug operator<<(QDebug debug, Color c);
QDebug operator<<(QDebug debug, const std::optional<Color> &c);

/// The sixteen colours an icon can hold, in the order of its colour table.
inline constexpr std::array<Color, 16> StandardColors = {
    rgbColor(0, 0, 0),       rgbColor(0, 0, 128),   rgbColor(0, 128, 0),   rgbColor(0, 128, 128),
    rgbColor(128, 0, 0),     rgbColor(128, 0, 128), rgbColor(128, 128, 0), rgbColor(192, 192, 192),
    rgbColor(128, 128, 128), rgbColor(0, 0, 255),   rgbColor(0, 255, 0),   rgbColor(0, 255, 255),
    rgbColor(255, 0, 0),     rgbColor(255, 0, 255), rgbColor(255, 255, 0), rgbColor(255, 255, 255),
};

/// Light grey: the back colour of every image surface, and transparent in a written icon.
inline constexpr Color TransparentColor = StandardColors[7];

static_assert(TransparentColor == Color(0x00C0C0C0));
static_assert(rgbColor(255, 0, 0) == Color(0x000000FF));

} // namespace dotwren

Q_DECLARE_METATYPE(dotwren::Color)
