/*
 * Exercises the editor state as a window would use it: slots and brush size are set, events
 * painted and file commands run, and the outcome is read back from the surfaces of its document.
 * init() and cleanup() put a fresh state and scripted prompts around each test, so slots, path and
 * watchers do not carry over. Painted colours are read through a helper that also requires the
 * three surfaces to agree. A recorder turns each watcher call into a string, so that both order
 * and number can be compared.
 */
#include "core/editorsurfaces.h"
#include "document/editorstate.h"
#include "formats/bitmap.h"
#include "support/filecommand.h"
#include "support/filefixtures.h"
#include "support/scriptedprompts.h"

#include <QTemporaryDir>
#include <QTest>

using namespace dotwren;
using namespace fixtures;

namespace {

constexpr Color Red = rgbColor(255, 0, 0), Blue = rgbColor(0, 0, 255), Black = rgbColor(0, 0, 0);

/// Writes down what a window showing the state is told.
struct Recorder : EditorWatcher
{
    QStringList told;
    void slotChanged(ColorSlot slot, Color color) override
    {
        // bbggrr() has red in its low byte, and padding to six digits keeps the leading zeros: Red
        // in the left slot is written "left 0000ff".
        told << QStringLiteral("%1 %2")
                    .arg(slot == ColorSlot::Left ? "left" : "right")
                    .arg(color.bbggrr(), 6, 16, QLatin1Char('0'));
    }
    void brushSizeChanged(BrushSize size) override { told << (size == BrushSize::Thick ? "thick" : "thin"); }
};

/// The colour of image pixel (x, y) on each of the three surfaces, or none
/// where they do not agree.
std::optional<Color> cell(const EditorSurfaces &s, int x, int y)
{
    const std::optional<Color> image = s.picMonitor.readPixel(x, y);
    // Reads near the middle of the 12-pixel canvas cell and inside the 2-pixel preview block:
    // image pixel (5, 7) is compared with canvas (66, 90) and preview (11, 15).
    if (s.PicEdit.readPixel(12 * x + 6, 12 * y + 6) != image || s.PicMon_L.readPixel(2 * x + 1, 2 * y + 1) != image)
        return std::nullopt;
    return image;
}

} // namespace

class TestEditorState : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsAsTheLoadStepLeavesIt();
    void paintsWithTheSlotsAndBrushOfEachEvent();
    void watchersAreToldOfEveryWrite();
    void fileCommandsActOnItsImageAndLeaveTheRest();

private:
    ScriptedPrompts *m_prompts = nullptr;
    EditorState *m_state = nullptr;
};

void TestEditorState::init()
{
    m_prompts = new ScriptedPrompts;
    m_state = new EditorState(*m_prompts, QStringLiteral("/opt/dotwren/bin"));
}

void TestEditorState::cleanup()
{
    // The state was given the prompts by reference, so it goes first.
    delete m_state;
    delete m_prompts;
    m_state = nullptr;
    m_prompts = nullptr;
}

void TestEditorState::startsAsTheLoadStepLeavesIt()
{
    QCOMPARE(m_state->slot(ColorSlot::Left), Black);
    QCOMPARE(m_state->slot(ColorSlot::Right), TransparentColor);
    QCOMPARE(m_state->brushSize(), BrushSize::Thin);
    QCOMPARE(m_state->document().picMonitor().size(), QSize(32, 32));
    QCOMPARE(cell(m_state->document().surfaces(), 0, 0), TransparentColor);
    QVERIFY(m_state->files().FilePath().isEmpty());
}

// The slots and the brush size are read at every event, as they are then.
void TestEditorState::paintsWithTheSlotsAndBrushOfEachEvent()
{
    EditorState &s = *m_state;
    s.setSlot(ColorSlot::Left, Red);
    QVERIFY(s.paintStep(MouseButton::Left, QPointF(6, 6)));
    QCOMPARE(cell(s.document().surfaces(), 0, 0), Red);
    // The thin brush marks one cell, so the neighbour of the painted one keeps its colour.
    QCOMPARE(cell(s.document().surfaces(), 1, 0), TransparentColor);

    s.setBrushSize(BrushSize::Thick);
    s.setSlot(ColorSlot::Right, Blue);
    // With both buttons held the right slot's colour is used. Position 30 is in cell 30 / 12 = 2,
    // and the thick brush covers cells 2 and 3 on each axis.
    QVERIFY(s.paintStep(MouseButton::Left | MouseButton::Right, QPointF(30, 30)));
    for (const QPoint c : {QPoint(2, 2), QPoint(3, 2), QPoint(2, 3), QPoint(3, 3)})
        QCOMPARE(cell(s.document().surfaces(), c.x(), c.y()), Blue);

    s.setBrushSize(BrushSize::Thin);
    // An erased slot holds the transparent colour, so painting with it clears cell (2, 2), while
    // (3, 3) stays blue under the thin brush.
    s.eraseSlot(MouseButton::Left);
    QVERIFY(s.paintStep(MouseButton::Left, QPointF(30, 30)));
    QCOMPARE(cell(s.document().surfaces(), 2, 2), TransparentColor);
    QCOMPARE(cell(s.document().surfaces(), 3, 3), Blue);

    // No button held: nothing painted.
    QVERIFY(!s.paintStep(MouseButtons(), QPointF(100, 100)));
    QCOMPARE(cell(s.document().surfaces(), 8, 8), TransparentColor);
}

void TestEditorState::watchersAreToldOfEveryWrite()
{
    Recorder first, second;
    m_state->addWatcher(&first);
    m_state->addWatcher(&second);
    m_state->setSlot(ColorSlot::Left, Red);
    // The middle button writes to the right slot, as the expected list shows.
    m_state->storeInSlot(MouseButton::Middle, Blue);
    m_state->setBrushSize(BrushSize::Thick);
    // Setting the size it already has is still reported: watchers hear of writes, not only of
    // changes.
    m_state->setBrushSize(BrushSize::Thick);
    // Detached before the last write, so first ends with four entries and second gets a fifth.
    m_state->removeWatcher(&first);
    m_state->eraseSlot(MouseButton::Left);
    const QStringList both = {"left 0000ff", "right ff0000", "thick", "thick"};
    QCOMPARE(first.told, both);
    QCOMPARE(second.told, both + QStringList{"left c0c0c0"});
    // The recorder is a local, while the state lives on until cleanup().
    m_state->removeWatcher(&second);
}

// The file commands work on the state's own image; none of them touches the
// slots or the brush size.
void TestEditorState::fileCommandsActOnItsImageAndLeaveTheRest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString opened = dir.filePath(QStringLiteral("opened.bmp"));
    QVERIFY(writeBytes(opened, bitmap24(patternImage(32, 32))));
    m_state->setSlot(ColorSlot::Left, Red);
    m_state->setBrushSize(BrushSize::Thick);
    Recorder recorder;
    // Attached after the slot and brush were set, so any entry in it would come from the commands
    // below.
    m_state->addWatcher(&recorder);

    m_prompts->answer(opened);
    QCOMPARE(m_state->files().open(), FileCommands::Result::Done);
    QCOMPARE(cell(m_state->document().surfaces(), 5, 7), fromQRgb(patternPixel(5, 7)));
    // The thick brush at (6, 6) covers cells 0 and 1 on both axes, which is why (1, 1) is red
    // below.
    QVERIFY(m_state->paintStep(MouseButton::Left, QPointF(6, 6)));
    QCOMPARE(m_state->files().overwriteSave(), FileCommands::Result::Done);
    // Compared after painting, so the file must hold the changed image and not the one that was
    // opened.
    QCOMPARE(readBytes(opened), encodeBitmap(m_state->document().picMonitor().raster()));
    QCOMPARE(cell(m_state->document().surfaces(), 1, 1), Red);

    const QString copy = dir.filePath(QStringLiteral("copy.ico"));
    m_prompts->answer(copy);
    QCOMPARE(FileCommand::saveWithName("icon").runOn(m_state->files()), FileCommands::Result::Done);
    QCOMPARE(m_state->files().newImage(), FileCommands::Result::Done);
    QCOMPARE(cell(m_state->document().surfaces(), 1, 1), TransparentColor);

    QCOMPARE(m_state->slot(ColorSlot::Left), Red);
    QCOMPARE(m_state->slot(ColorSlot::Right), TransparentColor);
    QCOMPARE(m_state->brushSize(), BrushSize::Thick);
    QVERIFY(recorder.told.isEmpty());
    QVERIFY(m_prompts->messages.isEmpty());
    m_state->removeWatcher(&recorder);
}

QTEST_GUILESS_MAIN(TestEditorState)
#include "tst_editorstate.moc"
