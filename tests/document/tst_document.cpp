/*
 * Checks how often the three surfaces of a document notify their watchers during one editor
 * command. Each row supplies a step that prepares the editor, the command to be counted and the
 * number of notifications expected. The preparation runs before the views are attached, so its own
 * notifications do not count. Each view copies the raster inside the callback, and comparing that
 * copy with the surface after the command shows whether the last notification came once the
 * surface was complete.
 */
#include "document/document.h"
#include "document/editorstate.h"
#include "support/filefixtures.h"
#include "support/scriptedprompts.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <utility>

using namespace dotwren;
using namespace fixtures;

namespace {

constexpr Color Red = rgbColor(255, 0, 0);

/// A view as the windows have one: it reads what it is told of, when told.
struct CountingView : SurfaceWatcher
{
    explicit CountingView(const Surface &watched)
        : surface(watched)
    {
        surface.addWatcher(this);
    }
    // The surface must still exist here. The test declares its views after the Editing object, so
    // they are destroyed and detached before it.
    ~CountingView() { surface.removeWatcher(this); }

    void surfaceChanged(const QRect &) override
    {
        ++told;
        // A deep copy fixes the pixels as they are at this call, so a write that follows the
        // notification shows up as a difference.
        shown = surface.raster().copy();
    }
    void surfaceGone(const Surface &) override {}

    const Surface &surface;
    int told = 0;
    QImage shown; ///< the surface as it was when last told
};

/// The editor a command runs on, with pictures to open beside it.
struct Editing
{
    ScriptedPrompts prompts;
    // Declared after prompts, since members are constructed in order of declaration and the state
    // is handed the prompts.
    EditorState state{prompts, QStringLiteral("/opt/dotwren/bin")};
    QTemporaryDir dir;

    QString picture(const QString &name, const QImage &image)
    {
        const QString path = dir.filePath(name);
        // QVERIFY returns without a value and so cannot stand in a function returning a QString;
        // qFatal ends the run instead.
        if (!writeBytes(path, bitmap24(image)))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The answer is queued first because open() asks for a path while it runs. std::nullopt makes
    // the dialog end as cancelled.
    void open(std::optional<QString> path)
    {
        prompts.answer(std::move(path));
        state.files().open();
    }
};

using Step = std::function<void(Editing &)>;

} // namespace

// Test data columns hold their values through Qt's meta-type system, which has to know this type.
Q_DECLARE_METATYPE(Step)

class TestDocument : public QObject
{
    Q_OBJECT
private slots:
    void eachCommandTellsEachViewOnce_data();
    void eachCommandTellsEachViewOnce();
};

void TestDocument::eachCommandTellsEachViewOnce_data()
{
    QTest::addColumn<Step>("before"); // not counted
    QTest::addColumn<Step>("command");
    QTest::addColumn<int>("told"); // by each of the three surfaces

    const Step nothing = [](Editing &) {};
    const Step thick = [](Editing &e) { e.state.setBrushSize(BrushSize::Thick); };
    // Dabs at the cell centres from (6, 378) up to (378, 6), a diagonal of marks that a following
    // New or Open has to replace.
    const Step painted = [](Editing &e) {
        e.state.setSlot(ColorSlot::Left, Red);
        e.state.setBrushSize(BrushSize::Thick);
        for (int i = 0; i < 32; ++i)
            e.state.paintStep(MouseButton::Left, QPointF(12 * i + 6, 12 * (31 - i) + 6));
    };
    // Captured by value, because the Step runs long after this call has returned.
    const auto paintAt = [](QPointF pos, MouseButtons buttons = MouseButton::Left) {
        return Step([=](Editing &e) { e.state.paintStep(buttons, pos); });
    };
    const auto openPicture = [](QSize size) {
        return Step([=](Editing &e) {
            e.open(e.picture(QStringLiteral("picture.bmp"), patternImage(size.width(), size.height())));
        });
    };

    QTest::newRow("paint, thin brush") << nothing << paintAt(QPointF(30, 30)) << 1;
    QTest::newRow("paint, thick brush") << thick << paintAt(QPointF(30, 30)) << 1;
    // 375 lies in cell 31, the last of 32 on either axis, where part of a thick dab can fall
    // outside the image.
    QTest::newRow("paint, thick brush over the last row and column")
        << thick << paintAt(QPointF(12 * 31 + 3, 12 * 31 + 3)) << 1;
    QTest::newRow("paint with two buttons")
        << thick << paintAt(QPointF(100, 50), MouseButton::Left | MouseButton::Right) << 1;
    QTest::newRow("paint without a button") << thick << paintAt(QPointF(30, 30), MouseButtons()) << 0;
    QTest::newRow("paint wholly outside the image") << thick << paintAt(QPointF(12 * 40, 12 * 40)) << 0;
    QTest::newRow("new, after painting") << painted << Step([](Editing &e) { e.state.files().newImage(); }) << 1;
    QTest::newRow("new, after opening a larger picture")
        << openPicture(QSize(100, 80)) << Step([](Editing &e) { e.state.files().newImage(); }) << 1;
    // Same, smaller and larger sizes in turn: a change of size must not add a notification of its
    // own.
    QTest::newRow("open a 32 x 32 picture") << painted << openPicture(QSize(32, 32)) << 1;
    QTest::newRow("open a smaller picture") << painted << openPicture(QSize(16, 16)) << 1;
    QTest::newRow("open a larger picture") << painted << openPicture(QSize(100, 80)) << 1;
    QTest::newRow("open that fails") << painted << Step([](Editing &e) {
        const QString path = e.dir.filePath(QStringLiteral("broken.bmp"));
        QVERIFY(writeBytes(path, QByteArrayLiteral("BM and nothing a picture needs")));
        e.open(path);
    }) << 0;
    QTest::newRow("open cancelled") << painted << Step([](Editing &e) { e.open(std::nullopt); }) << 0;
    QTest::newRow("overwrite save") << openPicture(QSize(32, 32))
                                    << Step([](Editing &e) { e.state.files().overwriteSave(); }) << 0;
}

// However many pixels a command touches, a view repaints once, and when it
// does the command is done; one that changes nothing leaves the views alone.
void TestDocument::eachCommandTellsEachViewOnce()
{
    QFETCH(Step, before);
    QFETCH(Step, command);
    QFETCH(int, told);
    Editing editing;
    QVERIFY(editing.dir.isValid());
    before(editing);
    const Document &document = editing.state.document();
    // Attached only now, so told starts at 0 after the preparation.
    CountingView canvas(document.PicEdit()), image(document.picMonitor()), preview(document.PicMon_L());

    command(editing);
    for (const CountingView *view : {&canvas, &image, &preview}) {
        QCOMPARE(view->told, told);
        // A view that was not told still holds a null image, which would not equal the raster.
        if (told > 0)
            QCOMPARE(view->shown, view->surface.raster());
    }
}

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
