/*
 * Checks which of an editor state's two colour slots a mouse button means, and what storing,
 * erasing and picking a colour do to the slots and to those who watch them. Slots builds a state
 * with known colours, and SlotWatcher keeps the calls it gets. The data rows carry buttons as
 * plain ints, which the tests turn into button flags. A watcher here dies before the state it
 * watches, so a test that adds one takes it off again at the end.
 */
#include "colour/colorslot.h"
#include "core/brush.h"
#include "core/surface.h"
#include "document/editorstate.h"
#include "support/scriptedprompts.h"

#include <QTest>

#include <optional>

using namespace dotwren;

// QTest keeps the values of data columns as meta-types, so both types have to be declared; the
// macro must stand outside every namespace.
Q_DECLARE_METATYPE(dotwren::ColorSlot)
Q_DECLARE_METATYPE(std::optional<dotwren::Color>)

namespace {
constexpr Color Black = rgbColor(0, 0, 0);
constexpr Color Red = rgbColor(255, 0, 0);
constexpr Color Blue = rgbColor(0, 0, 255);

/// The slots of a state, as its swatches would show them.
struct SlotWatcher : EditorWatcher
{
    // The calls in the order they came, so that order and repeats can be compared as well as
    // colours.
    QList<std::pair<ColorSlot, Color>> told;
    void slotChanged(ColorSlot slot, Color color) override { told.append({slot, color}); }
    void brushSizeChanged(BrushSize) override {}
};

/// An editor state whose slots hold `left` and `right`.
struct Slots
{
    ScriptedPrompts prompts;
    // Must stay below `prompts`, which its constructor takes: members are initialised in the order
    // of their declaration.
    EditorState state{prompts, QString()};
    Slots(Color left, Color right)
    {
        state.setSlot(ColorSlot::Left, left);
        state.setSlot(ColorSlot::Right, right);
    }
};
} // namespace

class TestColorSlot : public QObject
{
    Q_OBJECT
private slots:
    void slotRule_data();
    void slotRule();
    void eraser_data();
    void eraser();
    void startsBlackAndTransparent();
    void storeIsToldToTheSwatches();
    void colorUnderFloors_data();
    void colorUnderFloors();
    void pickOutsideChangesNothing();
};

void TestColorSlot::slotRule_data()
{
    QTest::addColumn<int>("button"); // 1 left, 2 right, 4 middle, added up
    QTest::addColumn<ColorSlot>("slot");
    QTest::newRow("left") << 1 << ColorSlot::Left;
    QTest::newRow("right") << 2 << ColorSlot::Right;
    QTest::newRow("middle") << 4 << ColorSlot::Right;
    // Left together with another button (3 = 1 + 2, 5 = 1 + 4) means the right slot; only left
    // alone means the left one.
    QTest::newRow("left and right") << 3 << ColorSlot::Right;
    QTest::newRow("left and middle") << 5 << ColorSlot::Right;
    QTest::newRow("all three") << 7 << ColorSlot::Right;
    QTest::newRow("no brush button") << 0 << ColorSlot::Right;
}

void TestColorSlot::slotRule()
{
    QFETCH(int, button);
    QFETCH(ColorSlot, slot);
    // The bits are taken as they stand, so 3 becomes left and right held together.
    const auto buttons = MouseButtons::fromInt(button);
    QCOMPARE(slotFor(buttons), slot);
    // Picking and painting must agree on which slot a button means.
    QCOMPARE(slotColorFor(buttons, Red, Blue), slot == ColorSlot::Left ? Red : Blue);
}

void TestColorSlot::eraser_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<Color>("left");
    QTest::addColumn<Color>("right");
    QTest::addColumn<Color>("leftAfter");
    QTest::addColumn<Color>("rightAfter");
    QTest::newRow("left press") << 1 << Red << Blue << TransparentColor << Blue;
    QTest::newRow("right press") << 2 << Red << Blue << Red << TransparentColor;
    QTest::newRow("middle press acts as right") << 4 << Red << Blue << Red << TransparentColor;
    // The right slot is transparent already, so erasing it must leave both slots as they were.
    QTest::newRow("start-up slots, right press") << 2 << Black << TransparentColor << Black << TransparentColor;
    QTest::newRow("already transparent") << 1 << TransparentColor << Blue << TransparentColor << Blue;
}

void TestColorSlot::eraser()
{
    QFETCH(int, button);
    QFETCH(Color, left);
    QFETCH(Color, right);
    QFETCH(Color, leftAfter);
    QFETCH(Color, rightAfter);
    Slots held(left, right);
    held.state.eraseSlot(MouseButtons::fromInt(button));
    // Both slots are compared, so that erasing the wrong one, or both, fails too.
    QCOMPARE(held.state.slot(ColorSlot::Left), leftAfter);
    QCOMPARE(held.state.slot(ColorSlot::Right), rightAfter);
}

void TestColorSlot::startsBlackAndTransparent()
{
    ScriptedPrompts prompts;
    // Made without Slots, whose constructor would overwrite the defaults checked here.
    const EditorState state(prompts, QString());
    QCOMPARE(state.slot(ColorSlot::Left), Black);
    QCOMPARE(state.slot(ColorSlot::Right), TransparentColor);
}

void TestColorSlot::storeIsToldToTheSwatches()
{
    Slots held(Black, TransparentColor);
    SlotWatcher watcher;
    // Added after Slots has written its two colours, so `told` starts empty.
    held.state.addWatcher(&watcher);
    held.state.storeInSlot(MouseButton::Right, Red);
    QCOMPARE(held.state.slot(ColorSlot::Right), Red);
    QCOMPARE(held.state.slot(ColorSlot::Left), Black);
    // Each write is told, even of the colour the slot held.
    held.state.storeInSlot(MouseButton::Right, Red);
    held.state.eraseSlot(MouseButton::Left);
    QCOMPARE(watcher.told,
             (QList<std::pair<ColorSlot, Color>>{
                 {ColorSlot::Right, Red}, {ColorSlot::Right, Red}, {ColorSlot::Left, TransparentColor}}));
    held.state.removeWatcher(&watcher);
    held.state.storeInSlot(MouseButton::Left, Blue);
    QCOMPARE(watcher.told.size(), 3);
}

void TestColorSlot::colorUnderFloors_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<std::optional<Color>>("expected");
    QTest::newRow("whole pixel") << QPointF(3, 0) << std::optional(Blue);
    QTest::newRow("just before the next pixel") << QPointF(3.99, 0.99) << std::optional(Blue);
    QTest::newRow("next pixel") << QPointF(4, 0) << std::optional(Red);
    // Cutting off the fraction would turn -0.5 into 0 and find blue; rounding down gives -1, which
    // is outside.
    QTest::newRow("left of the palette") << QPointF(-0.5, 0) << std::optional<Color>();
    QTest::newRow("below the palette") << QPointF(0, 8) << std::optional<Color>();
}

void TestColorSlot::colorUnderFloors()
{
    QFETCH(QPointF, pos);
    QFETCH(std::optional<Color>, expected);
    Surface palette(QSize(8, 8), Red);
    // Both corners are included: columns 0 to 3 turn blue and 4 to 7 stay red, so x = 3.99 must
    // read blue and x = 4 red.
    palette.fillBox(0, 0, 3, 7, Blue);
    QCOMPARE(colorUnder(palette, pos), expected);
}

void TestColorSlot::pickOutsideChangesNothing()
{
    Surface palette(QSize(8, 8), Red);
    Slots held(Black, TransparentColor);
    SlotWatcher watcher;
    held.state.addWatcher(&watcher);
    // x = 8 is one past the last column and, below, y = -1 one before the first row; pickInto
    // answers false for both.
    QVERIFY(!held.state.pickInto(MouseButton::Left, palette, QPointF(8, 0)));
    QVERIFY(!held.state.pickInto(MouseButton::Right, palette, QPointF(0, -1)));
    QCOMPARE(held.state.slot(ColorSlot::Left), Black);
    QCOMPARE(held.state.slot(ColorSlot::Right), TransparentColor);
    QVERIFY(watcher.told.isEmpty());
    // (7.5, 7.5) rounds down to (7, 7), the last pixel, so this pick succeeds and writes the right
    // slot alone.
    QVERIFY(held.state.pickInto(MouseButton::Right, palette, QPointF(7.5, 7.5)));
    QCOMPARE(held.state.slot(ColorSlot::Right), Red);
    QCOMPARE(held.state.slot(ColorSlot::Left), Black);
    held.state.removeWatcher(&watcher);
}

QTEST_GUILESS_MAIN(TestColorSlot)
#include "tst_colorslot.moc"
