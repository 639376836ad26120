/*
 * Checks the palettes of sixteen and of 256 colours as they are drawn on a Surface: the colour of
 * each cell, the black lines between cells, and what a pick from them puts into the slots of an
 * EditorState. `paintedBox16` and `painted256` make the surfaces, and `compareWithGrid` goes over
 * one pixel by pixel. Where the lines must lie comes from gridlines.h, and the expected colours
 * from the tables here and in expectedcolours.h. Cells are numbered row by row from the top left,
 * so a cell's column and row are the remainder and the quotient by 8 or by 16.
 */
#include "colour/colorslot.h"
#include "colour/palette16.h"
#include "colour/palette256.h"
#include "colour/palettepicture.h"
#include "core/surface.h"
#include "document/editorstate.h"
#include "expectedcolours.h"
#include "gridlines.h"
#include "support/scriptedprompts.h"

#include <QDebug>
#include <QTest>

#include <set>

using namespace dotwren;

namespace {

constexpr Color Black = rgbColor(0, 0, 0);

/// The sixteen-colour box's cells: the standard colour each holds, and what that is.
struct Cell16
{
    // Index of the standard colour, compared with the palette's own table entry for the same cell.
    int standard;
    Color rgb;
};
// Two rows of eight, left to right. White, 15, fills the first two cells, and index 7 has no cell,
// which is how sixteen cells hold fifteen colours.
constexpr Cell16 Cells16[16] = {
    {15, rgbColor(255, 255, 255)}, {15, rgbColor(255, 255, 255)}, {12, rgbColor(255, 0, 0)},
    {14, rgbColor(255, 255, 0)},   {10, rgbColor(0, 255, 0)},     {11, rgbColor(0, 255, 255)},
    {9, rgbColor(0, 0, 255)},      {13, rgbColor(255, 0, 255)},   {0, rgbColor(0, 0, 0)},
    {8, rgbColor(128, 128, 128)},  {4, rgbColor(128, 0, 0)},      {6, rgbColor(128, 128, 0)},
    {2, rgbColor(0, 128, 0)},      {3, rgbColor(0, 128, 128)},    {1, rgbColor(0, 0, 128)},
    {5, rgbColor(128, 0, 128)},
};

// Built at the first call and then kept, since the grid test asks for it again at every pixel
// inside a cell.
const std::vector<expectedcolours::Cell> &fullPalette()
{
    static const std::vector<expectedcolours::Cell> cells = expectedcolours::cells(expectedcolours::FullPalette);
    return cells;
}

/// The sixteen-colour box as the main window has it, before and after painting.
Surface paintedBox16()
{
    // The size ends exactly on the last lines, x = 142 and y = 38. No expected colour is the
    // transparent one, so a pixel the drawing leaves out fails the comparison.
    Surface box(QSize(143, 39), TransparentColor);
    DrawPalette16(box);
    return box;
}

/// The palette surface of a window made at start-up: the stored picture, painted over.
Surface painted256()
{
    Surface s(QSize(285, 285), Black);
    // The order matters: the drawing comes last and has to hide the picture, so a gap in it shows
    // the picture's pixels.
    s.placePicture(palettePicture());
    DrawPalette256(s);
    return s;
}

/// Every pixel on a listed line is black; every other one has the colour of its cell.
template<std::size_t NX, std::size_t NY, typename CellColour>
void compareWithGrid(const Surface &s, const std::array<int, NX> &xs, const std::array<int, NY> &ys,
                     CellColour cellColour)
{
    // The last lines are also the last column and row, hence the + 1. A failing check returns from
    // this function only, not from the test, so callers make this call their last statement.
    QCOMPARE(s.width(), xs.back() + 1);
    QCOMPARE(s.height(), ys.back() + 1);
    // N lines bound N - 1 cells: nine x lines make eight columns, and column 1 of row 1 is cell 8
    // * 1 + 1 = 9.
    const int columns = int(NX) - 1;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const auto column = gridlines::cellAt(xs, x);
            const auto row = gridlines::cellAt(ys, y);
            // cellAt gives nothing on a line, so a pixel on a line in either direction is expected
            // to be black.
            const Color expected = column && row ? cellColour(columns * *row + *column) : Black;
            if (s.readPixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(QDebug::toString(s.readPixel(x, y)), QDebug::toString(expected))));
        }
    }
}

int transparentPixels(const Surface &s)
{
    int count = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            count += s.readPixel(x, y) == TransparentColor;
    return count;
}

} // namespace

class TestPalettes : public QObject
{
    Q_OBJECT
private slots:
    void palette16Cells_data();
    void palette16Cells();
    void palette16Grid();
    void palette16Picks_data();
    void palette16Picks();

    void palette256Cells_data();
    void palette256Cells();
    void palette256Grid();
    void fullTableEntries();
    void palette256Picks_data();
    void palette256Picks();

    void noTransparentPixel();
};

void TestPalettes::palette16Cells_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("standard");
    QTest::addColumn<Color>("expected");
    // One row a cell, so that a failure names its cell.
    for (int k = 0; k < 16; ++k)
        QTest::addRow("cell %d", k) << k << Cells16[k].standard << Cells16[k].rgb;
}

void TestPalettes::palette16Cells()
{
    QFETCH(int, cell);
    QFETCH(int, standard);
    QFETCH(Color, expected);
    // The table entry is checked before the painted pixel, so a wrong entry is told apart from a
    // wrong drawing.
    QCOMPARE(Palette16Table[size_t(cell)], standard);
    const Surface box = paintedBox16();
    const QPoint centre = gridlines::cellCentre(gridlines::Palette16X, gridlines::Palette16Y, cell % 8, cell / 8);
    QCOMPARE(box.readPixel(centre.x(), centre.y()), expected);
}

void TestPalettes::palette16Grid()
{
    const Surface box = paintedBox16();
    compareWithGrid(box, gridlines::Palette16X, gridlines::Palette16Y, [](int k) { return Cells16[k].rgb; });
}

void TestPalettes::palette16Picks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<Color>("left");
    QTest::addColumn<Color>("right");
    // The slot a pick does not mean keeps its start-up colour, black on the left and transparent
    // on the right.
    const Color startRight = TransparentColor;
    // x = 27 lies between 18 and 35 and y = 28 between 19 and 38: column 1, row 1, which is cell
    // 9.
    QTest::newRow("left in cell 9") << 1 << QPointF(27, 28) << rgbColor(128, 128, 128) << startRight;
    QTest::newRow("right in cell 2") << 2 << QPointF(44, 9) << Black << rgbColor(255, 0, 0);
    QTest::newRow("middle in cell 2") << 4 << QPointF(44.5, 9.5) << Black << rgbColor(255, 0, 0);
    QTest::newRow("left in cell 1") << 1 << QPointF(26, 9) << rgbColor(255, 255, 255) << startRight;
    // A line is picked from like any cell and gives its black. These rows use the right button
    // because the left slot starts black and would not show that anything was stored.
    QTest::newRow("on the line x = 18, row 1") << 2 << QPointF(18, 28) << Black << Black;
    QTest::newRow("on the line y = 19") << 2 << QPointF(60, 19) << Black << Black;
    // 142.7 rounds down to 142, the last line and last column of the box.
    QTest::newRow("on the last column") << 2 << QPointF(142.7, 10) << Black << Black;
}

void TestPalettes::palette16Picks()
{
    QFETCH(int, button);
    QFETCH(QPointF, pos);
    QFETCH(Color, left);
    QFETCH(Color, right);
    const Surface box = paintedBox16();
    ScriptedPrompts prompts;
    EditorState state(prompts, QString()); // slots black and transparent
    QVERIFY(state.pickInto(MouseButtons::fromInt(button), box, pos));
    QCOMPARE(state.slot(ColorSlot::Left), left);
    QCOMPARE(state.slot(ColorSlot::Right), right);
}

void TestPalettes::palette256Cells_data()
{
    QTest::addColumn<int>("cell");
    for (int k = 0; k < 256; ++k)
        QTest::addRow("cell %d", k) << k;
}

void TestPalettes::palette256Cells()
{
    QFETCH(int, cell);
    // Static, so that the palette is painted once and not for each of the 256 rows.
    static const Surface s = painted256();
    const QPoint centre = gridlines::cellCentre(gridlines::Palette256, gridlines::Palette256, cell % 16, cell / 16);
    // Comes before the indexing in the next line, which does not check its range.
    QCOMPARE(fullPalette().size(), size_t(256));
    // The added half pixel must be rounded away again: cell 0 has its centre at (9, 9), and (9.5,
    // 9.5) reads that same pixel.
    QCOMPARE(colorUnder(s, QPointF(centre) + QPointF(0.5, 0.5)), fullPalette()[size_t(cell)].color);
}

void TestPalettes::palette256Grid()
{
    // Nothing of the stored picture under it may show.
    QCOMPARE(fullPalette().size(), size_t(256));
    compareWithGrid(painted256(), gridlines::Palette256, gridlines::Palette256,
                    [](int k) { return fullPalette()[size_t(k)].color; });
}

void TestPalettes::fullTableEntries()
{
    // A set drops repeats. Of 256 entries, 252 remain, because maroon stands there three times (1,
    // 3, 5), grey twice (7, 248) and the dark red 0x33 twice (29, 34).
    const std::set<Color> distinct(FullPaletteTable.begin(), FullPaletteTable.end());
    QCOMPARE(distinct.size(), size_t(252));
    // A transparent entry would make a pick from its cell leave the slot as an erase does.
    QCOMPARE(distinct.count(TransparentColor), size_t(0));
    const Color maroon = rgbColor(128, 0, 0);
    QCOMPARE(FullPaletteTable[1], maroon);
    QCOMPARE(FullPaletteTable[3], maroon);
    QCOMPARE(FullPaletteTable[5], maroon);
    QCOMPARE(FullPaletteTable[7], rgbColor(128, 128, 128));
    QCOMPARE(FullPaletteTable[248], rgbColor(128, 128, 128));
    QCOMPARE(FullPaletteTable[29], rgbColor(0x33, 0, 0));
    QCOMPARE(FullPaletteTable[34], rgbColor(0x33, 0, 0));
    QCOMPARE(FullPaletteTable[249], rgbColor(250, 0, 0));
    QCOMPARE(FullPaletteTable[0], Black);
    QCOMPARE(FullPaletteTable[255], rgbColor(255, 255, 255));
    // Entries outside the duplicates, one from each end and the middle, as #RRGGBB.
    QCOMPARE(FullPaletteTable[9], rgbColor(0xA6, 0xCA, 0xF0));
    QCOMPARE(FullPaletteTable[128], rgbColor(0xCC, 0x00, 0xFF));
    QCOMPARE(FullPaletteTable[246], rgbColor(0xFF, 0xFB, 0xF0));
}

void TestPalettes::palette256Picks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("cell");
    QTest::addColumn<Color>("expected");
    QTest::newRow("left, cell 255") << 1 << 255 << rgbColor(255, 255, 255);
    QTest::newRow("right, cell 249") << 2 << 249 << rgbColor(250, 0, 0);
    QTest::newRow("middle, cell 249") << 4 << 249 << rgbColor(250, 0, 0);
    // Cells that share a colour are picked from one by one, since each has its own place on the
    // surface.
    QTest::newRow("cell 1") << 1 << 1 << rgbColor(128, 0, 0);
    QTest::newRow("cell 3") << 1 << 3 << rgbColor(128, 0, 0);
    QTest::newRow("cell 5") << 2 << 5 << rgbColor(128, 0, 0);
    QTest::newRow("cell 7") << 1 << 7 << rgbColor(128, 128, 128);
    QTest::newRow("cell 248") << 2 << 248 << rgbColor(128, 128, 128);
}

void TestPalettes::palette256Picks()
{
    QFETCH(int, button);
    QFETCH(int, cell);
    QFETCH(Color, expected);
    const Surface s = painted256();
    ScriptedPrompts prompts;
    EditorState state(prompts, QString());
    // Neither colour is one a row expects, so a slot that was written can be told from one left
    // alone.
    state.setSlot(ColorSlot::Left, rgbColor(1, 2, 3));
    state.setSlot(ColorSlot::Right, rgbColor(4, 5, 6));
    const QPoint centre = gridlines::cellCentre(gridlines::Palette256, gridlines::Palette256, cell % 16, cell / 16);
    QVERIFY(state.pickInto(MouseButtons::fromInt(button), s, QPointF(centre)));
    // Button 4, the middle one, falls to the right slot together with button 2.
    const ColorSlot picked = button == 1 ? ColorSlot::Left : ColorSlot::Right;
    const ColorSlot other = button == 1 ? ColorSlot::Right : ColorSlot::Left;
    QCOMPARE(state.slot(picked), expected);
    QCOMPARE(state.slot(other), button == 1 ? rgbColor(4, 5, 6) : rgbColor(1, 2, 3));
}

void TestPalettes::noTransparentPixel()
{
    QCOMPARE(transparentPixels(paintedBox16()), 0);
    QCOMPARE(transparentPixels(painted256()), 0);
    // No stored picture and no black beneath this time: the drawing alone has to cover every
    // pixel.
    Surface fromGrey(QSize(285, 285), TransparentColor);
    DrawPalette256(fromGrey);
    QCOMPARE(transparentPixels(fromGrey), 0);
}

QTEST_GUILESS_MAIN(TestPalettes)
#include "tst_palettes.moc"
