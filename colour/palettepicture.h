#pragma once

#include "colour/palettegrid.h"

#include <QImage>

#include <array>

namespace dotwren {

class Surface;

/// The picture a palette window's surface holds when the window is created: the
/// same 16 x 16 grid as DrawPalette256 paints, in coarser colours whose
/// channels are all among 0, 32, 64, 96, 128, 160, 192 and 255. Entry k is the
/// colour of cell k; some cells are dithered (see below).
// clang-format off
inline constexpr std::array<Color, 256> PalettePictureTable = rrggbbTable<256>({
    // row 0, from 0
    0x000000, 0x600000, 0x006000, 0x600000, 0x000040, 0x600000, 0x006040, 0x606040,
    0xA0C080, 0xA0C0FF, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
    // row 1, from 16
    0x000000, 0x202000, 0x404040, 0x404040, 0x202000, 0x202000, 0xFF6040, 0xFF4040,
    0xC00080, 0xC0FFFF, 0xFFC0FF, 0xFFFFFF, 0xA0A080, 0x200000, 0x600000, 0x800000,
    // row 2, from 32
    0xC00000, 0x002000, 0x200000, 0x602000, 0x802000, 0xC02000, 0xFF2000, 0x006000,
    0x206000, 0x606000, 0x806000, 0xC06000, 0xFF6000, 0x008000, 0x208000, 0x608000,
    // row 3, from 48
    0x808000, 0xC08000, 0xFF8000, 0x00C000, 0x20C000, 0x60C000, 0x80C000, 0xC0C000,
    0xFFC000, 0x60FF00, 0x80FF00, 0xC0FF00, 0x000000, 0x200000, 0x600000, 0x800000,
    // row 4, from 64
    0xC00000, 0xFF0000, 0x002000, 0x202000, 0x602000, 0x802000, 0xC02000, 0xFF2000,
    0x006000, 0x206000, 0x606000, 0x806000, 0xC06000, 0xFF6000, 0x00FF00, 0x208000,
    // row 5, from 80
    0x608000, 0x808000, 0xC08000, 0xFF8000, 0x00C000, 0x20C000, 0x60C000, 0x80C000,
    0xC0C000, 0xFFC000, 0x20FF00, 0x60FF00, 0x80FF00, 0xC0FF00, 0xFFFF00, 0x000040,
    // row 6, from 96
    0x200040, 0x600040, 0x800040, 0xC00040, 0xFF0040, 0x002040, 0x202040, 0x602040,
    0x802040, 0xC02040, 0xFF2040, 0x006040, 0x206040, 0x606040, 0x806040, 0xC06040,
    // row 7, from 112
    0x008040, 0x208040, 0x608040, 0x808040, 0xC08040, 0xFF8040, 0x00C040, 0x20C040,
    0x80C040, 0xC0C040, 0xFFC040, 0x00FF40, 0x20FF40, 0x80FF40, 0xC0FF40, 0xFF00FF,
    // row 8, from 128
    0xC000FF, 0x008080, 0x802080, 0x800080, 0xC00080, 0x000080, 0x202080, 0x600080,
    0xC02080, 0xFF0080, 0x006080, 0x206080, 0x602080, 0x806080, 0xC06080, 0xFF2080,
    // row 9, from 144
    0x208080, 0x608080, 0x808080, 0xC08080, 0xFF8080, 0x00C080, 0x20C080, 0x60C040,
    0x80C080, 0xC0C080, 0xFFC080, 0x00FF80, 0x20FF80, 0x60C080, 0x80FF80, 0xC0FF80,
    // row 10, from 160
    0xFFFF80, 0x0000FF, 0x200080, 0x6000FF, 0x8000FF, 0xC000FF, 0x002080, 0x2020FF,
    0x6020FF, 0x8020FF, 0xC020FF, 0xFF20FF, 0x0060FF, 0x2060FF, 0x606080, 0x8060FF,
    // row 11, from 176
    0xC060FF, 0xFF6080, 0x0080FF, 0x2080FF, 0x6080FF, 0x8080FF, 0xC080FF, 0xFF80FF,
    0x00C0FF, 0x20C0FF, 0x60C0FF, 0x80C0FF, 0xC0C0FF, 0xFFC0FF, 0x00FFFF, 0x20FFFF,
    // row 12, from 192
    0x60FF80, 0x80FFFF, 0xC0FFFF, 0xFFFFFF, 0x2000FF, 0x6000FF, 0x8000FF, 0x0020FF,
    0x2020FF, 0x6020FF, 0x8020FF, 0xC020FF, 0xFF20FF, 0x0060FF, 0x2060FF, 0x6060FF,
    // row 13, from 208
    0x8060FF, 0xC060FF, 0xFF60FF, 0x0080FF, 0x2080FF, 0x6080FF, 0x8080FF, 0xC080FF,
    0xFF80FF, 0x00C0FF, 0x20C0FF, 0x60C0FF, 0x80C0FF, 0xC0C0FF, 0xFFC0FF, 0x20FFFF,
    // row 14, from 224
    0x60FFFF, 0x80FFFF, 0xC0FFFF, 0xFF6040, 0x60FF40, 0xFFC040, 0x6060FF, 0xFF60FF,
    0x60FFFF, 0xA00000, 0x404040, 0x606040, 0x808080, 0x808080, 0xC0C0FF, 0xA0A080,
    // row 15, from 240
    0xC0C0FF, 0xC0C0FF, 0xC0FFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x808080,
    0x606040, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,});
// clang-format on

/// A cell whose pixels at odd x and even y (counted on the whole picture) carry
/// a second colour.
struct CellDither
{
    int cell;
    Color second;
};

inline constexpr std::array<CellDither, 39> PalettePictureDither = {{
    {9, rrggbb(0x80C0FF)},   {26, rrggbb(0xFFC080)},  {30, rrggbb(0x400000)},  {35, rrggbb(0x402000)},
    {41, rrggbb(0x406000)},  {47, rrggbb(0x408000)},  {53, rrggbb(0x40C000)},  {57, rrggbb(0x40FF00)},
    {62, rrggbb(0x400000)},  {68, rrggbb(0x402000)},  {74, rrggbb(0x406000)},  {80, rrggbb(0x408000)},
    {86, rrggbb(0x40C000)},  {91, rrggbb(0x40FF00)},  {97, rrggbb(0x400040)},  {103, rrggbb(0x402040)},
    {109, rrggbb(0x406040)}, {114, rrggbb(0x408040)}, {135, rrggbb(0x400080)}, {140, rrggbb(0x402080)},
    {145, rrggbb(0x408080)}, {151, rrggbb(0x40C040)}, {157, rrggbb(0x40C080)}, {163, rrggbb(0x4000FF)},
    {168, rrggbb(0x4020FF)}, {174, rrggbb(0x406080)}, {180, rrggbb(0x4080FF)}, {186, rrggbb(0x40C0FF)},
    {192, rrggbb(0x40FF80)}, {197, rrggbb(0x4000FF)}, {201, rrggbb(0x4020FF)}, {207, rrggbb(0x4060FF)},
    {213, rrggbb(0x4080FF)}, {219, rrggbb(0x40C0FF)}, {224, rrggbb(0x40FFFF)}, {228, rrggbb(0x40FF40)},
    {230, rrggbb(0x4060FF)}, {232, rrggbb(0x40FFFF)}, {236, rrggbb(0x608040)},
}};

/// Six more cells mix their colours in other regular patterns:
/// - 16: #000000 where x + y is odd, #002000 at odd x and odd y, #202000 at even x and even y;
/// - 20: #202000 where x + y is odd, #404040 at even x and even y, #204000 at odd x and odd y;
/// - 27: #FFFFFF with 32 of its 272 pixels #C0FFFF;
/// - 229: #FFC040 with #FFFF40 at even x and even y;
/// - 233: #A00000 with 100 of its 272 pixels #800000;
/// - 242: 117 pixels #C0FFFF, 108 #FFFFFF and 64 #C0C0FF.
/// Where only a count is given, the pixels are spread evenly over the cell.
inline constexpr std::array<int, 6> PalettePicturePatterned = {16, 20, 27, 229, 233, 242};

/// Side of the square palette picture and of the surface it fills.
inline constexpr int PalettePictureSide = cellEdge(16, PaletteCellWidth) + 1;
static_assert(PalettePictureSide == 285);

/// The palette picture, PalettePictureSide pixels square, opaque. No pixel is
/// TransparentColor.
QImage palettePicture();

/// Paints the palette picture over the top-left PalettePictureSide square of
/// `surface`, as drawings: a surface that shows nothing else needs no copy of
/// the picture besides its own pixels.
void drawPalettePicture(Surface &surface);

} // namespace dotwren
