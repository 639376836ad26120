/*
 * Checks the 285 by 285 palette picture pixel by pixel against expected colours and written-out
 * grid lines. The picture is produced once and shared by the tests, which read it through small
 * helpers that find a cell's inner area and count its colours. Plain and dithered cells follow one
 * fixed rule; the six patterned cells are checked by parity or by colour counts instead. Further
 * tests compare the picture with the painted palette's table and pick colours from it through a
 * Surface.
 */
#include "colour/colorslot.h"
#include "colour/palettepicture.h"
#include "core/surface.h"
#include "expectedcolours.h"
#include "gridlines.h"

#include <QDebug>
#include <QRect>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>

using namespace dotwren;

namespace {

// Built on the first call and kept for the whole run, since the tests read it many thousands of
// times.
const QImage &picture()
{
    static const QImage image = palettePicture();
    return image;
}

Color pixel(int x, int y)
{
    return fromQRgb(picture().pixel(x, y));
}

/// Cell k's pixels between its lines, from the written-out line positions.
QRect inside(int k)
{
    // Cell 27 is column 11, row 1. Its lines are x = 195 and 213, y = 18 and 35, so the inner area
    // runs from (196, 19) to (212, 34): 17 by 16 pixels. Cells are 16 or 17 pixels wide and high
    // because the lines are not evenly spaced.
    const auto &l = gridlines::Palette256;
    const std::size_t c = std::size_t(k % 16), r = std::size_t(k / 16);
    return QRect(QPoint(l[c] + 1, l[r] + 1), QPoint(l[c + 1] - 1, l[r + 1] - 1));
}

// Colours that do not occur have no entry, so the size of the map is the number of different
// colours in the area.
std::map<Color, int> census(const QRect &r)
{
    std::map<Color, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[pixel(x, y)];
    return counts;
}

bool odd(int v)
{
    return (v & 1) != 0;
}

// Callers check that there are 256 entries before they index by cell number.
const std::vector<expectedcolours::Cell> &expectedCells()
{
    static const std::vector<expectedcolours::Cell> cells = expectedcolours::cells(expectedcolours::PalettePicture);
    return cells;
}

} // namespace

using Counts = std::map<Color, int>;
// The alias is needed here: the comma in the map's own type would split the macro's argument in
// two.
Q_DECLARE_METATYPE(Counts)

class TestPalettePicture : public QObject
{
    Q_OBJECT
private slots:
    void sizeAndGrid();
    void plainAndDitheredCells();
    void parityPatterns_data();
    void parityPatterns();
    void countedPatterns_data();
    void countedPatterns();
    void markedCells();
    void channelLevels();
    void sharesOnlyTheLastRowWithTheTable();
    void picks_data();
    void picks();
};

void TestPalettePicture::sizeAndGrid()
{
    QCOMPARE(picture().size(), QSize(285, 285));
    QVERIFY(!picture().hasAlphaChannel());
    // Each position is both a column and a row of black, followed over the full length of the
    // picture.
    for (int line : gridlines::Palette256) {
        for (int i = 0; i < 285; ++i) {
            QCOMPARE(pixel(line, i), rgbColor(0, 0, 0));
            QCOMPARE(pixel(i, line), rgbColor(0, 0, 0));
        }
    }
}

void TestPalettePicture::plainAndDitheredCells()
{
    QCOMPARE(expectedCells().size(), size_t(256));
    for (int k = 0; k < 256; ++k) {
        const expectedcolours::Cell &cell = expectedCells()[size_t(k)];
        // These cells do not fit the dither rule below; parityPatterns and countedPatterns look at
        // them.
        if (cell.patterned)
            continue;
        const QRect r = inside(k);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                // The second colour sits where x is odd and y is even, one pixel in each two by
                // two block. The parity is that of picture coordinates, not of the position within
                // the cell, so the dither runs on unbroken from cell to cell.
                const bool second = cell.second && odd(x) && !odd(y);
                const Color expected = second ? *cell.second : cell.color;
                if (pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("cell %1, pixel (%2, %3)").arg(k).arg(x).arg(y)));
            }
        }
    }
}

void TestPalettePicture::parityPatterns_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<Color>("mixed"); // where x + y is odd
    QTest::addColumn<Color>("evenEven");
    QTest::addColumn<Color>("oddOdd");
    // At (1, 19) both are odd, giving the oddOdd colour; at (2, 19) the sum is odd, giving black;
    // at (2, 20) both are even, giving the evenEven colour.
    QTest::newRow("16") << 16 << rgbColor(0, 0, 0) << rgbColor(0x20, 0x20, 0) << rgbColor(0, 0x20, 0);
    QTest::newRow("20") << 20 << rgbColor(0x20, 0x20, 0) << rgbColor(0x40, 0x40, 0x40) << rgbColor(0x20, 0x40, 0);
    QTest::newRow("229") << 229 << rgbColor(0xFF, 0xC0, 0x40) << rgbColor(0xFF, 0xFF, 0x40)
                         << rgbColor(0xFF, 0xC0, 0x40);
}

void TestPalettePicture::parityPatterns()
{
    QFETCH(int, cell);
    QFETCH(Color, mixed);
    QFETCH(Color, evenEven);
    QFETCH(Color, oddOdd);
    const QRect r = inside(cell);
    int mixedCount = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // An even sum means that x and y have the same parity, so looking at x alone settles
            // which of the two remaining colours is due.
            const Color expected = odd(x + y) ? mixed : (odd(x) ? oddOdd : evenEven);
            mixedCount += odd(x + y);
            QCOMPARE(pixel(x, y), expected);
        }
    }
    // Holds because each of these cells has one even side: 17 by 16 or 16 by 17 is 272 pixels, of
    // which 136 are mixed.
    QCOMPARE(mixedCount * 2, r.width() * r.height());
}

void TestPalettePicture::countedPatterns_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<Counts>("counts");
    // The counts must add up to the cell's area: 240 + 32 = 272 = 17 by 16. Cell 242 is 17 by 17,
    // and 117 + 108 + 64 = 289.
    QTest::newRow("27") << 27 << Counts{{rrggbb(0xFFFFFF), 240}, {rrggbb(0xC0FFFF), 32}};
    QTest::newRow("233") << 233 << Counts{{rrggbb(0xA00000), 172}, {rrggbb(0x800000), 100}};
    QTest::newRow("242") << 242 << Counts{{rrggbb(0xC0FFFF), 117}, {rrggbb(0xFFFFFF), 108}, {rrggbb(0xC0C0FF), 64}};
}

void TestPalettePicture::countedPatterns()
{
    QFETCH(int, cell);
    QFETCH(Counts, counts);
    const QRect r = inside(cell);
    // Compares whole maps, so a stray pixel of an unlisted colour fails as well as a wrong count.
    QCOMPARE(census(r), counts);

    // Spread evenly: each quarter of the cell holds about a quarter of each colour.
    const QPoint mid = r.center();
    // The middle column and row belong to the upper left quarter, so no pixel is counted twice. In
    // cell 27 the middle is (204, 26), which gives quarters 9 or 8 pixels wide and 8 high.
    const QRect quarters[4] = {QRect(r.topLeft(), mid), QRect(QPoint(mid.x() + 1, r.top()), QPoint(r.right(), mid.y())),
                               QRect(QPoint(r.left(), mid.y() + 1), QPoint(mid.x(), r.bottom())),
                               QRect(mid + QPoint(1, 1), r.bottomRight())};
    for (const QRect &q : quarters) {
        const Counts part = census(q);
        for (const auto &[colour, total] : counts) {
            // A quarter may lack a colour altogether, and at() would throw for it, so the count is
            // asked first. For the 32 pixels of the rarer colour in cell 27, the limits allow 5 to
            // 11 in a quarter.
            const double share = double(part.count(colour) ? part.at(colour) : 0) / total;
            QVERIFY2(share >= 0.15 && share <= 0.35,
                     qPrintable(QStringLiteral("colour %1 has %2 of its pixels in one quarter")
                                    .arg(QDebug::toString(colour))
                                    .arg(share)));
        }
    }
}

void TestPalettePicture::markedCells()
{
    QCOMPARE(expectedCells().size(), size_t(256));
    const auto dithered = std::count_if(expectedCells().begin(), expectedCells().end(),
                                        [](const expectedcolours::Cell &c) { return c.second.has_value(); });
    const auto patterned = std::count_if(expectedCells().begin(), expectedCells().end(),
                                         [](const expectedcolours::Cell &c) { return c.patterned; });
    QCOMPARE(dithered, 39);
    QCOMPARE(patterned, 6);

    // Exactly the marked cells hold more than one colour.
    for (int k = 0; k < 256; ++k) {
        const expectedcolours::Cell &cell = expectedCells()[size_t(k)];
        // Fails in both directions: for a marked cell that came out plain and for an unmarked one
        // that holds a second colour.
        QCOMPARE(census(inside(k)).size() > 1, cell.second || cell.patterned);
    }
}

void TestPalettePicture::channelLevels()
{
    // Steps of 32 up to 192, then 255; a channel value of 224 is not accepted.
    const std::set<int> levels = {0, 32, 64, 96, 128, 160, 192, 255};
    for (int y = 0; y < 285; ++y) {
        for (int x = 0; x < 285; ++x) {
            const Color c = pixel(x, y);
            QVERIFY(c != TransparentColor);
            QVERIFY(levels.count(redOf(c)) && levels.count(greenOf(c)) && levels.count(blueOf(c)));
        }
    }
}

void TestPalettePicture::sharesOnlyTheLastRowWithTheTable()
{
    // Only cell 0 and cells 250 to 255 show the painted table's colour, and nothing else.
    const std::vector<expectedcolours::Cell> table = expectedcolours::cells(expectedcolours::FullPalette);
    QCOMPARE(table.size(), size_t(256));
    for (int k = 0; k < 256; ++k) {
        const Counts counts = census(inside(k));
        // The size is tested first, so the entry at begin() is then the cell's one colour.
        const bool same = counts.size() == 1 && counts.begin()->first == table[size_t(k)].color;
        QVERIFY2(same == (k == 0 || k >= 250), qPrintable(QString::number(k)));
    }
}

void TestPalettePicture::picks_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<Color>("expected");
    // Column 1 lies between x = 18 and 35 and row 0 between y = 0 and 18, so the middle is (26,
    // 9).
    const QPoint cell1 = gridlines::cellCentre(gridlines::Palette256, gridlines::Palette256, 1, 0);
    const QPoint cell0 = gridlines::cellCentre(gridlines::Palette256, gridlines::Palette256, 0, 0);
    const QPoint cell255 = gridlines::cellCentre(gridlines::Palette256, gridlines::Palette256, 15, 15);
    QTest::newRow("middle of cell 1") << QPointF(cell1) << rrggbb(0x600000);
    // The first column right of the line at x = 18. With x odd and y even, a dithered cell would
    // show its second colour here, so cell 1 must be plain.
    QTest::newRow("cell 1 at (19, 2)") << QPointF(19, 2) << rrggbb(0x600000);
    // Cell 9 is dithered: x = 163 is odd and y = 2 even, which gives the second colour, while x =
    // 164 on the next row gives the first.
    QTest::newRow("cell 9 at (163, 2)") << QPointF(163, 2) << rrggbb(0x80C0FF);
    QTest::newRow("cell 9 at (164, 2)") << QPointF(164, 2) << rrggbb(0xA0C0FF);
    QTest::newRow("middle of cell 0") << QPointF(cell0) << rrggbb(0x000000);
    QTest::newRow("middle of cell 255") << QPointF(cell255) << rrggbb(0xFFFFFF);
}

void TestPalettePicture::picks()
{
    QFETCH(QPointF, pos);
    QFETCH(Color, expected);
    Surface s(QSize(285, 285), rgbColor(0, 0, 0));
    // Picks go through a Surface because that is what colorUnder reads, so this also covers the
    // way from image to surface.
    s.placePicture(picture());
    QCOMPARE(colorUnder(s, pos), expected);
}

QTEST_GUILESS_MAIN(TestPalettePicture)
#include "tst_palettepicture.moc"
