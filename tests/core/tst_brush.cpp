/*
 * Checks the brush from mouse position to painted pixels, on the canvas, the image and the preview
 * of EditorSurfaces. A canvas cell is 12 pixels wide, an image cell one pixel and a preview cell
 * two, and the tables spell out the results for positions inside, on and beyond the edges.
 * Painting tests call paintStep and then expectCells, which compares all pixels of the three
 * surfaces with an independent calculation. Checks made at compile time keep colours, buttons and
 * brush sizes from being mixed up with numbers.
 */
#include "core/brush.h"
#include "core/editorsurfaces.h"

#include <QTest>

#include <optional>
#include <set>
#include <type_traits>

using namespace dotwren;

using Cell = std::pair<int, int>;
using Cells = std::vector<Cell>;
// Goes through the alias because the comma in the pair type would split the macro's argument.
Q_DECLARE_METATYPE(Cells)

// A colour, a set of buttons and a brush size are each their own type: none
// of them is taken for a number, nor for one another, without saying so.
static_assert(!std::is_convertible_v<int, Color> && !std::is_convertible_v<quint32, Color>);
// Reading a pixel outside a surface gives no colour, and the caller has to deal with that case
// before using the result.
static_assert(!std::is_convertible_v<std::optional<Color>, Color>);
static_assert(!std::is_convertible_v<int, MouseButtons> && !std::is_convertible_v<Qt::MouseButtons, MouseButtons>);
static_assert(!std::is_convertible_v<bool, BrushSize> && !std::is_convertible_v<int, BrushSize>);
// Here the buttons are an int and the brush size a bool; the call must not compile.
static_assert(!std::is_invocable_v<decltype(&paintStep), EditorSurfaces &, int, QPointF, Color, Color, bool>);
// The same call with the proper types must compile, which shows that the one above is refused
// because of its types.
static_assert(
    std::is_invocable_v<decltype(&paintStep), EditorSurfaces &, MouseButtons, QPointF, Color, Color, BrushSize>);

namespace {

const Color Left = rgbColor(255, 0, 0);
const Color Right = rgbColor(0, 0, 255);

/// What each surface should show after painting `cells` in `c`, built pixel by
/// pixel from the cell geometry rather than from the brush's own code.
void expectCells(const EditorSurfaces &s, const Cells &cells, Color c)
{
    // As a set, since each pixel of three surfaces asks whether its cell is in it.
    const std::set<Cell> painted(cells.begin(), cells.end());
    // Finds the cell by division and the place within it by remainder. With a pitch of 12, pixel
    // 61 is cell 5, place 1, and is painted; pixel 60 is place 0, the grid line, and is not.
    // Surface coordinates are never negative, so plain division is enough.
    auto inCell = [&](int px, int py, int pitch, int first, int last) {
        const int cx = px / pitch, cy = py / pitch;
        const int ox = px % pitch, oy = py % pitch;
        return painted.count({cx, cy}) && ox >= first && ox <= last && oy >= first && oy <= last;
    };
    for (int y = 0; y < s.PicEdit.height(); ++y)
        for (int x = 0; x < s.PicEdit.width(); ++x)
            QCOMPARE(s.PicEdit.readPixel(x, y), inCell(x, y, 12, 1, 11) ? c : TransparentColor);
    for (int y = 0; y < s.picMonitor.height(); ++y)
        for (int x = 0; x < s.picMonitor.width(); ++x)
            QCOMPARE(s.picMonitor.readPixel(x, y), painted.count({x, y}) ? c : TransparentColor);
    for (int y = 0; y < s.PicMon_L.height(); ++y)
        for (int x = 0; x < s.PicMon_L.width(); ++x)
            QCOMPARE(s.PicMon_L.readPixel(x, y), inCell(x, y, 2, 0, 1) ? c : TransparentColor);
}

} // namespace

class TestBrush : public QObject
{
    Q_OBJECT
private slots:
    void editorSurfaces_data();
    void editorSurfaces();
    void cellRects_data();
    void cellRects();
    void cellOfFloors_data();
    void cellOfFloors();
    void slotRule_data();
    void slotRule();
    void paintStep_data();
    void paintStep();
    void noButtonPaintsNothing();
    void largerImageTakesPixelsBeyondTheCanvas();
    void smallerImageLosesPixelsOutsideIt();
    void readout_data();
    void readout();
};

void TestBrush::editorSurfaces_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("autoSize");
    // The canvas is exactly 32 cells of 12; the preview one more than 32 blocks of 2.
    QTest::newRow("PicEdit") << 0 << QSize(384, 384) << false;
    QTest::newRow("picMonitor") << 1 << QSize(32, 32) << true;
    QTest::newRow("PicMon_L") << 2 << QSize(65, 65) << true;
}

void TestBrush::editorSurfaces()
{
    QFETCH(int, which);
    QFETCH(QSize, size);
    QFETCH(bool, autoSize);
    const EditorSurfaces s;
    // In the order of the numbers in the which column.
    const Surface *surfaces[] = {&s.PicEdit, &s.picMonitor, &s.PicMon_L};
    const Surface &surface = *surfaces[which];
    QCOMPARE(surface.size(), size);
    QCOMPARE(surface.autoSize(), autoSize);
    QCOMPARE(surface.backColor(), TransparentColor);
}

void TestBrush::cellRects_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRect>("canvasSquare");
    QTest::addColumn<QRect>("previewBlock");
    // Both corners belong to the rectangle, so the table can give the first and last painted pixel
    // directly.
    auto corners = [](int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); };
    QTest::newRow("(0,0)") << QPoint(0, 0) << corners(1, 1, 11, 11) << corners(0, 0, 1, 1);
    // On the canvas 5 * 12 + 1 = 61 to 5 * 12 + 11 = 71, and 17 * 12 + 1 = 205 to 215. In the
    // preview 5 * 2 = 10 to 11, and 34 to 35.
    QTest::newRow("(5,17)") << QPoint(5, 17) << corners(61, 205, 71, 215) << corners(10, 34, 11, 35);
    QTest::newRow("(31,31) ends at the canvas edge")
        << QPoint(31, 31) << corners(373, 373, 383, 383) << corners(62, 62, 63, 63);
    QTest::newRow("(32,0) beyond the image") << QPoint(32, 0) << corners(385, 1, 395, 11) << corners(64, 0, 65, 1);
    // The same formula holds below zero: -12 + 1 = -11 to -12 + 11 = -1. Nothing is clipped at
    // this stage.
    QTest::newRow("(-1,2) left of it") << QPoint(-1, 2) << corners(-11, 25, -1, 35) << corners(-2, 4, -1, 5);
}

void TestBrush::cellRects()
{
    QFETCH(QPoint, pixel);
    QFETCH(QRect, canvasSquare);
    QFETCH(QRect, previewBlock);
    // Written with the namespace because the test method of the same name would be found first.
    const CellRects at = dotwren::cellRects(pixel.x(), pixel.y());
    QCOMPARE(at.canvasSquare, canvasSquare);
    QCOMPARE(at.previewBlock, previewBlock);
}

void TestBrush::cellOfFloors_data()
{
    QTest::addColumn<double>("coordinate");
    QTest::addColumn<int>("cell");
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("11.99") << 11.99 << 0;
    QTest::newRow("12") << 12.0 << 1;
    // Floors to -1. Rounding toward zero would put positions just left of the canvas into cell 0.
    QTest::newRow("-0.5") << -0.5 << -1;
    QTest::newRow("-12") << -12.0 << -1;
    // Just past the edge of cell -1, which reaches from -12 up to but not including 0.
    QTest::newRow("-12.01") << -12.01 << -2;
    QTest::newRow("383") << 383.0 << 31;
    QTest::newRow("384") << 384.0 << 32;
}

void TestBrush::cellOfFloors()
{
    QFETCH(double, coordinate);
    QFETCH(int, cell);
    QCOMPARE(cellOf(coordinate), cell);
}

void TestBrush::slotRule_data()
{
    QTest::addColumn<MouseButtons>("buttons");
    QTest::addColumn<int>("value"); // the sum the rule looks at: 1 left, 2 right, 4 middle
    QTest::addColumn<bool>("left");
    const MouseButton left = MouseButton::Left, right = MouseButton::Right, middle = MouseButton::Middle;
    QTest::newRow("left") << MouseButtons(left) << 1 << true;
    QTest::newRow("right") << MouseButtons(right) << 2 << false;
    QTest::newRow("middle") << MouseButtons(middle) << 4 << false;
    QTest::newRow("left and right held") << (left | right) << 3 << false;
    QTest::newRow("left and middle held") << (left | middle) << 5 << false;
    QTest::newRow("all three held") << (left | right | middle) << 7 << false;
}

void TestBrush::slotRule()
{
    QFETCH(MouseButtons, buttons);
    QFETCH(int, value);
    QFETCH(bool, left);
    // Ties the typed buttons to the sum on which the slot rule depends.
    QCOMPARE(buttons.toInt(), value);
    QCOMPARE(slotColorFor(buttons, Left, Right), left ? Left : Right);
}

void TestBrush::paintStep_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<MouseButtons>("buttons");
    QTest::addColumn<BrushSize>("size");
    QTest::addColumn<Cells>("cells");
    const MouseButtons left(MouseButton::Left), right(MouseButton::Right);
    const BrushSize thin = BrushSize::Thin, thick = BrushSize::Thick;

    QTest::newRow("left at (0,0)") << QPointF(0, 0) << left << thin << Cells{{0, 0}};
    QTest::newRow("left at (11,11), same cell") << QPointF(11, 11) << left << thin << Cells{{0, 0}};
    QTest::newRow("left at (12,0)") << QPointF(12, 0) << left << thin << Cells{{1, 0}};
    // 63 / 12 is 5.25 and 207 / 12 is 17.25, so cell (5, 17).
    QTest::newRow("right at (63,207)") << QPointF(63, 207) << right << thin << Cells{{5, 17}};
    QTest::newRow("last cell") << QPointF(383, 383) << left << thin << Cells{{31, 31}};
    // The position is in cell (-1, 2), which none of the surfaces has.
    QTest::newRow("thin, left of the canvas") << QPointF(-5, 30) << left << thin << Cells{};
    // A thick brush covers two by two cells from the one under the mouse to the right and down:
    // columns -1 and 0, rows 2 and 3. Only the half in column 0 can be seen.
    QTest::newRow("thick, left of the canvas") << QPointF(-5, 30) << left << thick << Cells{{0, 2}, {0, 3}};
    QTest::newRow("thick, above and left") << QPointF(-0.5, -0.5) << left << thick << Cells{{0, 0}};
    // Starts in cell (-3, -3) and reaches only to (-2, -2), so no part comes back onto the canvas.
    QTest::newRow("thick, far negative") << QPointF(-30, -30) << left << thick << Cells{};
    QTest::newRow("thick at (5,17)") << QPointF(63, 207) << left << thick << Cells{{5, 17}, {6, 17}, {5, 18}, {6, 18}};
    // The cells beyond the edge land only in the preview's 65th column and row.
    QTest::newRow("thick at (31,31)") << QPointF(380, 380) << left << thick
                                      << Cells{{31, 31}, {32, 31}, {31, 32}, {32, 32}};
    // Cell 32 is off the canvas and the image, but its first pixel column is the preview's column
    // 64.
    QTest::newRow("drag just right of the canvas") << QPointF(390, 100) << left << thin << Cells{{32, 8}};
    // Row 41 would start at preview pixel 82, well past the 65 that there are.
    QTest::newRow("drag far below the canvas") << QPointF(100, 500) << left << thin << Cells{};
}

void TestBrush::paintStep()
{
    QFETCH(QPointF, pos);
    QFETCH(MouseButtons, buttons);
    QFETCH(BrushSize, size);
    QFETCH(Cells, cells);
    EditorSurfaces s;
    // True even where the list of cells is empty: the result tells that a button was held, not
    // that anything landed on a surface.
    QVERIFY(dotwren::paintStep(s, buttons, pos, Left, Right, size));
    expectCells(s, cells, slotColorFor(buttons, Left, Right));
}

void TestBrush::noButtonPaintsNothing()
{
    EditorSurfaces s;
    // A thick brush well inside the canvas, so any painting would be noticed.
    QVERIFY(!dotwren::paintStep(s, MouseButtons(), QPointF(50, 50), Left, Right, BrushSize::Thick));
    // With no cells listed, all three surfaces must be transparent throughout and the colour
    // passed plays no part.
    expectCells(s, {}, Left);
}

void TestBrush::largerImageTakesPixelsBeyondTheCanvas()
{
    EditorSurfaces s;
    QImage big(40, 40, QImage::Format_RGB32);
    big.fill(toQRgb(TransparentColor));
    // Makes picMonitor 40 by 40, while the canvas and preview keep their sizes.
    s.picMonitor.placePicture(big);
    // x = 399 is cell 33 and y = 24 is cell 2: outside the 384 pixel canvas but inside the larger
    // image.
    dotwren::paintStep(s, MouseButton::Left, QPointF(12 * 33 + 3, 12 * 2), Left, Right, BrushSize::Thin);
    QCOMPARE(s.picMonitor.readPixel(33, 2), Left);
    // Pixel (383, 30) is in the paintable part of cell (31, 2). It would be coloured if the
    // position were pulled back to the last column.
    QCOMPARE(s.PicEdit.readPixel(383, 30), TransparentColor);
}

void TestBrush::smallerImageLosesPixelsOutsideIt()
{
    EditorSurfaces s;
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(toQRgb(TransparentColor));
    s.picMonitor.placePicture(small);
    // 245 / 12 gives cell 20 both ways, which the 16 by 16 image does not have.
    dotwren::paintStep(s, MouseButton::Left, QPointF(12 * 20 + 5, 12 * 20 + 5), Left, Right, BrushSize::Thin);
    // Painting outside the image must not make it grow.
    QCOMPARE(s.picMonitor.size(), QSize(16, 16));
    QCOMPARE(s.picMonitor.readPixel(20, 20), std::nullopt);
    // The canvas and the preview are painted all the same: each surface clips for itself. Preview
    // pixel 40 is 20 * 2.
    QCOMPARE(s.PicEdit.readPixel(12 * 20 + 5, 12 * 20 + 5), Left);
    QCOMPARE(s.PicMon_L.readPixel(40, 40), Left);
}

void TestBrush::readout_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QString>("text");
    QTest::newRow("(5,17)") << QPointF(63, 207) << QStringLiteral("(5,17)");
    QTest::newRow("origin") << QPointF(0, 0) << QStringLiteral("(0,0)");
    // 383.9 / 12 is just under 32, so the readout still names cell 31.
    QTest::newRow("last cell") << QPointF(383.9, 383.9) << QStringLiteral("(31,31)");
    QTest::newRow("left of the grid") << QPointF(-1, 5) << QString();
    // Row 32 is the first one below the grid, where the readout is empty.
    QTest::newRow("below the grid") << QPointF(5, 384) << QString();
}

void TestBrush::readout()
{
    QFETCH(QPointF, pos);
    QFETCH(QString, text);
    QCOMPARE(cellReadout(pos), text);
}

QTEST_GUILESS_MAIN(TestBrush)
#include "tst_brush.moc"
