#include "core/programinfo.h"
#include "platform/fileprobe.h"
#include "platform/linkopener.h"
#include "platform/memoryregistry.h"
#include "platform/programlauncher.h"
#include "platform/sysinfo.h"
#include "support/scriptedprompts.h"
#include "ui/applicationsetup.h"
#include "ui/creditscroll.h"
#include "ui/frmabout.h"
#include "ui/japanesefont.h"
#include "ui/qtprompts.h"
#include "ui/surfaceview.h"
#include "ui/wrapanywherelabel.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace dotwren;

namespace {

// Answers no for every path, so a program looked for on disk is never found, whatever the machine
// running the tests has installed.
class NoFiles : public FileProbe
{
public:
    bool isRegularFile(const QString &) const override { return false; }
};

// Notes the path and reports success without starting anything. A test can therefore compare the
// exact path and expect no error message to follow.
class FakeLauncher : public ProgramLauncher
{
public:
    bool start(const QString &path) override
    {
        started.append(path);
        return true;
    }
    QStringList started;
};

// Keeps the addresses in the order they were opened; nothing reaches a browser or mail program.
class FakeLinks : public LinkOpener
{
public:
    void open(const QString &address) override { opened.append(address); }
    QStringList opened;
};

/// Maker's texts of the tests' own, none of them empty.
MakerTexts testTexts()
{
    // The addresses end in the reserved name .invalid, which never resolves. Rows in texts_data()
    // repeat these values literally, so a change here has to be made there too.
    return {.makerName = QStringLiteral("試験の製作者"),
            .homepageCaption = QStringLiteral("ホームページ :"),
            .homepageUrl = QStringLiteral("https://example.invalid/dotwren"),
            .mailAddress = QStringLiteral("maker@example.invalid"),
            .rightsNotice = QStringLiteral("無断転載を禁じます"),
            .creditLine1 = QStringLiteral("試験のクレジット"),
            .creditLine2 = QStringLiteral("二行目"),
            .paletteCredit = QStringLiteral("試験のパレット")};
}

/// The About window over services that tests can read back, with the texts
/// this build was configured with unless a test gives its own.
struct Fixture
{
    // The window receives pointers to these members, so it has to be destroyed before the fixture.
    // Tests get that by declaring the fixture first and the window after it, since locals are
    // destroyed in reverse order.
    MemoryRegistry registry;
    NoFiles files;
    FakeLauncher launcher;
    FakeLinks links;
    ScriptedPrompts prompts;
    MakerTexts texts = MakerTexts::fromBuild();

    /// With `creditStill`, the credit's timer is stopped before any event is
    /// handled, so no tick moves it while the window is being shown.
    AboutWindow *open(bool creditStill = false)
    {
        // The caller takes the window over. It also deletes itself on closing, so tests that close
        // it hold a QPointer, and tests that leave it open hold a unique_ptr or delete it
        // themselves.
        auto *w = new AboutWindow(prompts, nullptr, AboutServices{&registry, &files, &launcher, &links}, texts);
        if (creditStill)
            w->Timer1->stop();
        w->show();
        // QVERIFY returns from a function without a value and can't be used here, so a window that
        // fails to appear is only reported and the checks that follow decide.
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("About window not exposed");
        return w;
    }
};

void click(QWidget *w, QPoint pos)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
}

// Drops the alpha byte, so 0xFF808080 becomes 0x808080 and pixels compare by colour alone.
QRgb at(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// Looks for a pixel with strong green and little red. White and the greys of the frame have as
// much red as green and don't match, while partly smoothed edges of green text on a dark ground
// still can. The area's last row and column are included, so it must lie within the image.
bool hasCreditGreen(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGreen(image.pixel(x, y)) > 128 && qRed(image.pixel(x, y)) < 64)
                return true;
    return false;
}

} // namespace

class TestFrmAbout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void window();
    void texts_data();
    void texts();
    void descriptionPieces();
    void descriptionWrapsAnywhere();
    void onlyWholeLinesAreDrawn();
    void fonts();
    void controlsFollowTheTable_data();
    void controlsFollowTheTable();
    void rulesAreEtched_data();
    void rulesAreEtched();
    void pictures();
    void focusOrder();
    void closing_data();
    void closing();
    void enterOnSysInfoPressesIt();
    void sysInfoButton();
    void sysInfoMessageBelongsToTheWindow_data();
    void sysInfoMessageBelongsToTheWindow();
    void links_data();
    void links();

    void creditModelTicks_data();
    void creditModelTicks();
    void unitsToPixels_data();
    void unitsToPixels();
    void creditOnTheWidget_data();
    void creditOnTheWidget();
    void creditClippedByTheStrip();
    void timerDrivesTheCredit();
    void reopeningRestartsTheCredit();
};

void TestFrmAbout::initTestCase()
{
    prepareApplication(*qApp);
}

// Uses the build's own texts, since nothing checked here depends on them.
void TestFrmAbout::window()
{
    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    QCOMPARE(w->objectName(), QStringLiteral("frmAbout"));
    QVERIFY(w->isWindow());
    QCOMPARE(w->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // One combined test: any of the three buttons being present makes the masked value non-zero.
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(w->size(), QSize(388, 359));
    QCOMPARE(w->minimumSize(), QSize(388, 359));
    QCOMPARE(w->maximumSize(), QSize(388, 359));
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!w->isModal());

    // The centre is that of the available area, without task bars. The frame's centre is compared,
    // not the client area's, and one pixel is allowed for halving odd sizes.
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY(qAbs(w->frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(w->frameGeometry().center().y() - screen.center().y()) <= 1);

    QCOMPARE(w->Timer1->interval(), 10);
    QVERIFY(w->Timer1->isActive());
    // Destroys the window while its timer is still running and the fixture's services still exist.
    w.reset();
}

// Expected values are written out and not taken from testTexts(), so the captions that the window
// puts in front of them, as in the maker row, are checked too.
void TestFrmAbout::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("title") << "lblTitle" << QStringLiteral("Dotwren ドットレン");
    // The version as CMake's project() states it, not as the program composes it.
    QTest::newRow("version") << "lblVersion" << QStringLiteral("ﾊﾞｰｼﾞｮﾝ " DOTWREN_PROJECT_VERSION);
    QTest::newRow("heading") << "lblDescription" << QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの説明");
    QTest::newRow("maker") << "Label6" << QStringLiteral("製作者 :試験の製作者");
    QTest::newRow("home page caption") << "Label2" << QStringLiteral("ホームページ :");
    QTest::newRow("home page") << "Label1" << QStringLiteral("https://example.invalid/dotwren");
    QTest::newRow("e-mail caption") << "Label5" << QStringLiteral("     E-Mail     :");
    QTest::newRow("e-mail") << "LblMail" << QStringLiteral("maker@example.invalid");
    QTest::newRow("rights") << "Label3" << QStringLiteral("無断転載を禁じます");
    QTest::newRow("ok") << "cmdOK" << QStringLiteral("OK");
    // The & marks the access key and stays part of what text() returns, although the button
    // doesn't show it as such.
    QTest::newRow("system information") << "cmdSysInfo" << QStringLiteral("ｼｽﾃﾑ情報(&S)...");
}

void TestFrmAbout::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    Fixture f;
    f.texts = testTexts();
    std::unique_ptr<AboutWindow> w(f.open());
    // Labels and push buttons have no common text() to call, so each kind is tried in turn; a name
    // that fits neither fails the row.
    if (auto *label = w->findChild<QLabel *>(name))
        QCOMPARE(label->text(), text);
    else if (auto *button = w->findChild<QPushButton *>(name))
        QCOMPARE(button->text(), text);
    else
        QFAIL("no such control");
    QCOMPARE(w->windowTitle(), programTitle());
    QCOMPARE(programTitle(), QStringLiteral("Dotwren ドットレン"));
    // The two credit lines are joined by a carriage return and line feed, and the second is
    // indented by two full-width spaces. creditOnTheWidget() splits at the same pair.
    QCOMPARE(w->creditText(), QStringLiteral("試験のクレジット\r\n　　二行目"));
}

void TestFrmAbout::descriptionPieces()
{
    const QString space(QChar(0x3000));
    // Sentences alternate with runs of full-width spaces, whose lengths are part of the text
    // because they decide where the lines wrap.
    const QStringList pieces = {
        space,
        QStringLiteral("背景が透明のアイコンを作成するソフト"),
        space.repeated(16),
        QStringLiteral("選択色をマウスの左右両方に配置＆簡単描画"),
        space.repeated(11),
        QStringLiteral("｢透明消しゴム｣で大幅に性能アップ（断腸の思いで一色を置換）"),
        space.repeated(41),
        QStringLiteral(
            "注：アイコンで表示させる場合，256パレット色は表示できない可能性あり．（同系色で置き換えられてしまう為）"),
        space,
        QStringLiteral(".bｍｐで保存はOK！16パレット色（15色+透明消しゴム）だけなら100％大丈夫！"),
    };

    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    const QString text = w->Label4->text();
    QCOMPARE(text, pieces.join(QString()));
    QVERIFY(!text.contains(u'\n') && !text.contains(u'\r'));
    QVERIFY(!text.contains(u' ')); // no half-width space slipped in for a full-width one
    // 1 + 16 + 11 + 41 + 1 = 70, so the sentences themselves contain no full-width space.
    QCOMPARE(text.count(space), 70);
}

void TestFrmAbout::descriptionWrapsAnywhere()
{
    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    const WrapAnywhereLabel *label = w->Label4;
    const QStringList lines = label->lines();
    QVERIFY(lines.size() > 3);
    // Putting the lines together gives back the text, so no character is lost at a break, not even
    // a space.
    QCOMPARE(lines.join(QString()), label->text());

    // Every line fits, its trailing spaces included, and is as long as fits.
    const QFontMetricsF metrics(label->font());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Half a pixel of tolerance covers advances that add up to fractions.
        QVERIFY2(metrics.horizontalAdvance(lines[i]) <= label->width() + 0.5, qPrintable(lines[i]));
        // The first character of the next line would not have fitted on this one, so no line is
        // broken early. The last line has no successor and is left out.
        if (i + 1 < lines.size())
            QVERIFY(metrics.horizontalAdvance(lines[i] + lines[i + 1].front()) > label->width());
    }
    // The 41 spaces after the third sentence take room like any character and
    // push the note onto a later line.
    auto lineOf = [&](const QString &piece) {
        // Finds a piece only if it stands whole on one line; one split by a break gives -1.
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(piece))
                return i;
        return qsizetype(-1);
    };
    // Has to hold first: if this piece were not found, its -1 would let the next comparison pass
    // for any line.
    QVERIFY(lineOf(QStringLiteral("置換）")) >= 0);
    QVERIFY(lineOf(QStringLiteral("注：")) > lineOf(QStringLiteral("置換）")));

    // The division drops a partly fitting line, and a text shorter than the label limits the count
    // to its own lines.
    QCOMPARE(label->visibleLines(), std::min(int(lines.size()), label->height() / label->linePitch()));
    const QImage shot = w->grab(w->Label4->geometry()).toImage();
    // The bottom right corner serves as the ground colour. Any pixel that differs from it within
    // the first line's rows then counts as text.
    const QRgb background = at(shot, shot.width() - 1, shot.height() - 1);
    bool inked = false;
    for (int x = 0; x < shot.width() && !inked; ++x)
        for (int y = 0; y < label->linePitch() && !inked; ++y)
            inked = at(shot, x, y) != background;
    QVERIFY(inked);
}

// A label of its own, with sizes chosen so that the counts are known beforehand: 40 equal
// characters, five to a line, make eight lines, and the height leaves room for two and a half of
// them.
void TestFrmAbout::onlyWholeLinesAreDrawn()
{
    QWidget window;
    window.resize(200, 200);
    WrapAnywhereLabel label(&window);
    // Repeating one character makes every line equally wide, so the number per line follows from a
    // single advance.
    label.setText(QString(40, QChar(0x3042)));
    const QFontMetricsF metrics(label.font());
    const int pitch = label.linePitch();
    // Room for five and a half characters: five to a line.
    label.setGeometry(0, 0, int(5.5 * metrics.horizontalAdvance(QChar(0x3042))), pitch * 5 / 2);
    QCOMPARE(label.lines().size(), 8);
    QCOMPARE(label.lines().front(), QString(5, QChar(0x3042)));
    // With a pitch of 12, for example, the height is 12 * 5 / 2 = 30 pixels: two lines take 24,
    // and the six rows left must stay empty.
    QCOMPARE(label.visibleLines(), 2);

    const QImage shot = label.grab().toImage();
    const QRgb background = at(shot, shot.width() - 1, shot.height() - 1);
    // Rows run from the first up to, but not including, the last, so neighbouring ranges can share
    // a bound without testing a row twice.
    auto inkedRows = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (at(shot, x, y) != background)
                    return true;
        return false;
    };
    QVERIFY(inkedRows(0, pitch));
    QVERIFY(inkedRows(pitch, 2 * pitch));
    QVERIFY(!inkedRows(2 * pitch, shot.height()));
}

void TestFrmAbout::fonts()
{
    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    // Taken from the same function that supplies the program's fonts, so the test holds whichever
    // Japanese family the machine offers.
    const QString expectedFamily = proportionalJapaneseFont(9).family();
    for (QWidget *control : std::initializer_list<QWidget *>{w->lblTitle, w->lblVersion, w->Label4, w->Label6,
                                                             w->Label1, w->LblMail, w->Label3, w->cmdOK}) {
        QCOMPARE(control->font().family(), expectedFamily);
        QCOMPARE(control->font().pointSize(), 9);
    }
    // Both links share one look, set apart from the ordinary labels; Label6 below stands for those
    // and must not be underlined.
    for (QLabel *link : {w->Label1, w->LblMail}) {
        QVERIFY(link->font().underline());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(link->cursor().shape(), Qt::WhatsThisCursor);
    }
    QVERIFY(!w->Label6->font().underline());
    QCOMPARE(w->Picture2->font().family(), expectedFamily);
    QCOMPARE(w->Picture2->font().pointSize(), 12);
    QVERIFY(w->Picture2->font().bold());
}

void TestFrmAbout::controlsFollowTheTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");

    // 36 pixels a side: a picture of 32 with a frame of two pixels on each side.
    QTest::newRow("Picture4") << "Picture4" << QRect(16, 16, 36, 36);
    QTest::newRow("lblTitle") << "lblTitle" << QRect(60, 16, 267, 24);
    QTest::newRow("lblVersion") << "lblVersion" << QRect(64, 40, 267, 15);
    QTest::newRow("lblDescription") << "lblDescription" << QRect(64, 56, 267, 14);
    QTest::newRow("Label4") << "Label4" << QRect(24, 72, 329, 89);
    QTest::newRow("cmdOK") << "cmdOK" << QRect(283, 175, 92, 23);
    QTest::newRow("picIcon") << "picIcon" << QRect(16, 184, 36, 36);
    QTest::newRow("Label6") << "Label6" << QRect(60, 196, 197, 13);
    QTest::newRow("cmdSysInfo") << "cmdSysInfo" << QRect(284, 205, 92, 23);
    QTest::newRow("Label2") << "Label2" << QRect(24, 240, 81, 13);
    QTest::newRow("Label5") << "Label5" << QRect(24, 260, 81, 13);
    QTest::newRow("LblMail") << "LblMail" << QRect(108, 260, 129, 17);
    QTest::newRow("Label3") << "Label3" << QRect(152, 284, 225, 13);
    // The frame takes two pixels on each side, which leaves an inner area of 277 x 21 for the
    // credit. The scrolling tests build on these two numbers.
    QTest::newRow("Picture1") << "Picture1" << QRect(56, 320, 281, 25);
}

void TestFrmAbout::controlsFollowTheTable()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);

    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    const QWidget *control = w->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), w.get());
    QCOMPARE(control->geometry(), rect);

    // Label1 sits beside its caption and takes the size of its text.
    QCOMPARE(w->Label1->pos(), QPoint(108, 240));
    QCOMPARE(w->Label1->size(), w->Label1->sizeHint());
}

// Each rule is three rows high, the upper one grey, white, white and the lower one white, light,
// light. Rows test the ends and then the pixel just outside, so a rule one pixel too long or too
// short fails. An invalid QColor stands for the window's background.
void TestFrmAbout::rulesAreEtched_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("color");

    const QColor grey(128, 128, 128), white(255, 255, 255), light(192, 192, 192);
    QTest::newRow("upper grey, left end") << QPoint(6, 163) << grey;
    QTest::newRow("upper grey, right end") << QPoint(377, 163) << grey;
    QTest::newRow("upper white, first row") << QPoint(200, 164) << white;
    QTest::newRow("upper white, second row") << QPoint(6, 165) << white;
    QTest::newRow("lower white, left end") << QPoint(8, 304) << white;
    QTest::newRow("lower white, right end") << QPoint(378, 304) << white;
    QTest::newRow("lower grey, first row") << QPoint(200, 305) << light;
    QTest::newRow("lower grey, second row") << QPoint(378, 306) << light;
    QTest::newRow("before the upper rule") << QPoint(5, 163) << QColor();
    QTest::newRow("after the upper rule") << QPoint(378, 164) << QColor();
    QTest::newRow("above the upper rule") << QPoint(200, 162) << QColor();
    QTest::newRow("below the lower rule") << QPoint(200, 307) << QColor();
}

void TestFrmAbout::rulesAreEtched()
{
    QFETCH(QPoint, pixel);
    QFETCH(QColor, color);

    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    const QImage shot = w->grab().toImage();
    const QColor background = w->palette().color(QPalette::Window);
    const QColor expected = color.isValid() ? color : background;
    QCOMPARE(QColor(shot.pixel(pixel)), expected);
}

void TestFrmAbout::pictures()
{
    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    // Samples the sunken frame on its diagonal: grey outside and black inside at the top left,
    // white outside and light grey inside at the bottom right. What remains within is the surface
    // of 32 x 32.
    for (SurfaceView *box : {w->Picture4, w->picIcon}) {
        QCOMPARE(box->border(), Border::Sunken);
        QCOMPARE(box->surface().size(), QSize(32, 32));
        const QImage shot = box->grab().toImage();
        QCOMPARE(QColor(shot.pixel(0, 0)), QColor(128, 128, 128));
        QCOMPARE(QColor(shot.pixel(1, 1)), QColor(0, 0, 0));
        QCOMPARE(QColor(shot.pixel(35, 35)), QColor(255, 255, 255));
        QCOMPARE(QColor(shot.pixel(34, 34)), QColor(192, 192, 192));
    }
    QVERIFY(!w->windowIcon().isNull());
    QVERIFY(w->windowIcon().availableSizes().contains(QSize(32, 32)));

    // Each picture shows at the top left of its box, its transparent parts in the box's colour.
    const Color back = fromQRgb(w->palette().color(QPalette::Window).rgb());
    const std::pair<SurfaceView *, QString> shown[] = {{w->Picture4, QStringLiteral(":/pictures/program.ico")},
                                                       {w->picIcon, QStringLiteral(":/pictures/face.png")}};
    for (const auto &[box, path] : shown) {
        // One known format, so that qAlpha() tells opaque from transparent pixels whatever the
        // file stores.
        const QImage picture = QImage(path).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(picture.size(), QSize(32, 32));
        int opaque = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QRgb p = picture.pixel(x, y);
                // Fully opaque pixels must appear unchanged and fully transparent ones must show
                // the ground. Partly transparent pixels are passed over, since their blended value
                // depends on rounding.
                if (qAlpha(p) == 255) {
                    ++opaque;
                    QCOMPARE(box->surface().readPixel(x, y), fromQRgb(p));
                } else if (qAlpha(p) == 0) {
                    QCOMPARE(box->surface().readPixel(x, y), back);
                }
            }
        }
        // Of 1024 pixels more than 100 must be opaque; a picture that was all transparent would
        // otherwise pass without comparing anything drawn.
        QVERIFY(opaque > 100);
    }
}

void TestFrmAbout::focusOrder()
{
    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    w->activateWindow();
    // Keyboard focus exists only in the active window, and activation may come late from the
    // window manager.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(QApplication::focusWidget(), w->cmdOK);
    QVERIFY(w->cmdOK->isDefault());
    QTest::keyClick(w->cmdOK, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->cmdSysInfo);
    // The second Tab returns to the start, so the two buttons are the only stops and the link
    // labels take no focus.
    QTest::keyClick(w->cmdSysInfo, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->cmdOK);
}

// One number encodes the way of closing: a positive value is a key code, 0 is a click on the OK
// button and -1 is a call of close().
void TestFrmAbout::closing_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("OK button") << 0;
    QTest::newRow("close box") << -1;
}

void TestFrmAbout::closing()
{
    QFETCH(int, how);

    Fixture f;
    // The window deletes itself, so it is only watched here. Owning it would lead to a second
    // deletion.
    QPointer<AboutWindow> w = f.open();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QSignalSpy closed(w.data(), &AboutWindow::closed);
    if (how > 0)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(how));
    else if (how == 0)
        click(w->cmdOK, w->cmdOK->rect().center());
    else
        w->close();
    // However it was closed, the signal comes once; a button that both hides and closes the window
    // must not report twice.
    QCOMPARE(closed.size(), 1);
    // The deletion is posted, so the event loop has to run until the pointer turns null.
    QTRY_VERIFY(w.isNull());
    // No way of closing may set off the system information button on the side.
    QVERIFY(f.launcher.started.isEmpty());
    QVERIFY(f.prompts.messages.isEmpty());
}

// Enter goes to the focused button and not to the default one. The registry is empty and no file
// is found, so the press shows up as a message while the window stays open.
void TestFrmAbout::enterOnSysInfoPressesIt()
{
    Fixture f;
    QPointer<AboutWindow> w = f.open();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->cmdSysInfo->setFocus();
    QTest::keyClick(w->cmdSysInfo, Qt::Key_Return);
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY(!w.isNull());
    QVERIFY(w->isVisible());
    // The window was never closed, so nothing else deletes it.
    delete w;
}

void TestFrmAbout::sysInfoButton()
{
    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    click(w->cmdSysInfo, w->cmdSysInfo->rect().center());
    // Nothing in the registry and no file on disk: the one outcome left is the message.
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages.front().text, QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"));
    QCOMPARE(f.prompts.messages.front().icon, MessageIcon::None);
    QVERIFY(w->isVisible());

    // Registry strings are stored with their closing zero. The path has 18 characters, so the
    // length is 19, and the started path below must come out without that zero.
    f.registry.setValue(reg::hkeyLocalMachine, sysinfo::programKey.toLatin1(), "PATH", reg::regSz,
                        QByteArray("/usr/bin/info-tool\0", 19));
    click(w->cmdSysInfo, w->cmdSysInfo->rect().center());
    QCOMPARE(f.launcher.started, QStringList{QStringLiteral("/usr/bin/info-tool")});
    // Still the message from the first click; a successful start adds none.
    QCOMPARE(f.prompts.messages.size(), 1);
}

void TestFrmAbout::sysInfoMessageBelongsToTheWindow_data()
{
    QTest::addColumn<bool>("byKeyboard"); // Space on the focused button, else a click
    QTest::addColumn<int>("key");         // pressed once the message is gone
    QTest::newRow("click, then Esc") << false << int(Qt::Key_Escape);
    QTest::newRow("click, then Enter") << false << int(Qt::Key_Return);
    QTest::newRow("Space, then Esc") << true << int(Qt::Key_Escape);
    QTest::newRow("Space, then keypad Enter") << true << int(Qt::Key_Enter);
}

// Uses real message boxes, because the matter here is which window owns the box and where
// activation and focus go once it closes, which recorded prompts can't show.
void TestFrmAbout::sysInfoMessageBelongsToTheWindow()
{
    QFETCH(bool, byKeyboard);
    QFETCH(int, key);
    // As the main window builds it: its own real prompts, the About window its child.
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // The prompts are built on the main window, yet the box must have the About window as its
    // parent.
    QtPrompts prompts(&mainWindow);
    Fixture f;
    QPointer<AboutWindow> w = new AboutWindow(prompts, &mainWindow,
                                              AboutServices{&f.registry, &f.files, &f.launcher, &f.links});
    w->show();
    w->activateWindow();
    // A dialog counts as active while its parent is; wait for its own turn.
    QTRY_COMPARE(QApplication::activeWindow(), w.data());

    // Every box shown is answered with OK, so a key that reaches the wrong
    // button shows up as a second box rather than a hang.
    QList<QWidget *> owners;
    QTimer timer;
    timer.setInterval(5);
    // A modal box runs an event loop of its own inside the click or key press below, and this
    // timer ticks within it. Each tick that finds a box notes its parent and presses OK, which
    // lets the blocked call return.
    connect(&timer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            owners.append(box->parentWidget());
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer.start();
    if (byKeyboard) {
        w->cmdSysInfo->setFocus();
        QTest::keyClick(w->cmdSysInfo, Qt::Key_Space);
    } else {
        click(w->cmdSysInfo, w->cmdSysInfo->rect().center());
    }
    // The press returned only after the box was answered, so the list is complete by now: one box,
    // owned by the About window.
    QCOMPARE(owners, QList<QWidget *>{w.data()});
    QTRY_COMPARE(QApplication::activeWindow(), w.data());
    // The key goes wherever the keyboard focus is, as a real key would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(w.isNull());
    // Both Enter keys must close the window. Had the focus stayed on cmdSysInfo, Enter would have
    // pressed it again and added a second owner.
    QCOMPARE(owners.size(), 1);
}

void TestFrmAbout::links_data()
{
    QTest::addColumn<QString>("homepage");
    QTest::addColumn<QString>("mail");
    QTest::newRow("both addresses") << QStringLiteral("https://example.invalid/dotwren")
                                    << QStringLiteral("maker@example.invalid");
    QTest::newRow("no addresses") << QString() << QString();
}

void TestFrmAbout::links()
{
    QFETCH(QString, homepage);
    QFETCH(QString, mail);
    Fixture f;
    f.texts = testTexts();
    f.texts.homepageUrl = homepage;
    f.texts.mailAddress = mail;
    std::unique_ptr<AboutWindow> w(f.open());

    // Label1 opens whatever it shows; with no address it does nothing.
    w->Label1->resize(200, 15);
    click(w->Label1, QPoint(5, 5));
    QCOMPARE(f.links.opened, homepage.isEmpty() ? QStringList() : QStringList{homepage});
    f.links.opened.clear();
    // The address is read from the label at the moment of the click, not kept from construction.
    w->Label1->setText(QStringLiteral("https://example.invalid/other"));
    click(w->Label1, QPoint(5, 5));
    QCOMPARE(f.links.opened, QStringList{QStringLiteral("https://example.invalid/other")});

    // A press that leaves the label before the release is no click.
    QTest::mousePress(w->Label1, Qt::LeftButton, {}, QPoint(5, 5));
    // Column -20 is outside the label. The count stays at one, from the click before.
    QTest::mouseRelease(w->Label1, Qt::LeftButton, {}, QPoint(-20, 5));
    QCOMPARE(f.links.opened.size(), 1);
    f.links.opened.clear();

    // LblMail opens its fixed link, not its text.
    w->LblMail->setText(QStringLiteral("someone@example.invalid"));
    click(w->LblMail, QPoint(5, 5));
    // The link is built from the configured address, so the changed text above has no effect;
    // without an address the click opens nothing.
    QCOMPARE(f.links.opened, mail.isEmpty() ? QStringList() : QStringList{QStringLiteral("mailto:") + mail});
}

// The credit starts at the strip's height and rises 10 units a tick, so after n ticks its top is
// 315 - 10n, until a tick finds it above -height and returns it to 315. It is centred as (4155 -
// 1500) / 2 = 1327.5.
void TestFrmAbout::creditModelTicks_data()
{
    QTest::addColumn<QSizeF>("credit");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");

    // The strip's inner area is 277 x 21 px: 4155 x 315 units.
    QTest::newRow("start just below the strip") << QSizeF(1500, 705) << 0 << 1327.5 << 315.0;
    QTest::newRow("first tick") << QSizeF(1500, 705) << 1 << 1327.5 << 305.0;
    QTest::newRow("top at zero") << QSizeF(1500, 705) << 32 << 1327.5 << -5.0;
    // 102 ticks bring the top to exactly -705: it still moves once more.
    QTest::newRow("top == -height") << QSizeF(1500, 705) << 102 << 1327.5 << -705.0;
    QTest::newRow("moves past -height") << QSizeF(1500, 705) << 103 << 1327.5 << -715.0;
    QTest::newRow("back below the strip") << QSizeF(1500, 705) << 104 << 1327.5 << 315.0;
    QTest::newRow("second round") << QSizeF(1500, 705) << 105 << 1327.5 << 305.0;
    // -height is now -720, which the steps never hit. After 103 ticks the top is -715, still
    // inside, so one more step leads to -725 and only the next one goes back.
    QTest::newRow("height between steps") << QSizeF(1500, 720) << 104 << 1327.5 << -725.0;
    QTest::newRow("height between steps, back") << QSizeF(1500, 720) << 105 << 1327.5 << 315.0;
    // Centring gives a negative left edge: (4155 - 6000) / 2 = -922.5.
    QTest::newRow("wider than the strip") << QSizeF(6000, 705) << 1 << -922.5 << 305.0;
}

void TestFrmAbout::creditModelTicks()
{
    QFETCH(QSizeF, credit);
    QFETCH(int, ticks);
    QFETCH(double, left);
    QFETCH(double, top);

    // Only the model is made, with sizes in units, so these rows depend on no font, screen or
    // timer.
    CreditScroll scroll(QSizeF(4155, 315), credit);
    for (int i = 0; i < ticks; ++i)
        scroll.tick();
    QCOMPARE(scroll.left(), left);
    QCOMPARE(scroll.top(), top);
}

// 15 units make a pixel, and fractions are rounded down, also below zero: 305 / 15 = 20.3 gives
// 20, and -5 / 15 = -0.3 gives -1. Cutting off the fraction would give 0 there, and the text would
// rest for an extra step around zero.
void TestFrmAbout::unitsToPixels_data()
{
    QTest::addColumn<double>("units");
    QTest::addColumn<int>("pixels");
    QTest::newRow("strip height") << 315.0 << 21;
    QTest::newRow("first tick") << 305.0 << 20;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("just above zero") << -5.0 << -1;
    QTest::newRow("one pixel up") << -15.0 << -1;
    QTest::newRow("half a pixel left") << -922.5 << -62;
}

void TestFrmAbout::unitsToPixels()
{
    QFETCH(double, units);
    QFETCH(int, pixels);
    QCOMPARE(CreditScroll::toPixels(units), pixels);
}

void TestFrmAbout::creditOnTheWidget_data()
{
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<bool>("wider");
    QTest::newRow("narrower than the strip") << testTexts().creditLine1 << testTexts().creditLine2 << false;
    // Centred all the same: both ends lie outside the strip.
    QTest::newRow("wider than the strip")
        << QStringLiteral("とても長いクレジットの一行目がここに続きます") << QStringLiteral("短い") << true;
}

void TestFrmAbout::creditOnTheWidget()
{
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    QFETCH(bool, wider);
    Fixture f;
    f.texts.creditLine1 = line1;
    f.texts.creditLine2 = line2;
    // Opened with the timer stopped, so the exact positions below depend only on the ticks made
    // here.
    std::unique_ptr<AboutWindow> w(f.open(true));

    // Sized to the two lines of text, centred, just below the strip.
    const QFontMetrics metrics(w->Picture2->font());
    const QStringList lines = w->creditText().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 2);
    // The wider line sets the width. The second line is measured with its indent of full-width
    // spaces.
    const int width = std::max(metrics.horizontalAdvance(lines[0]), metrics.horizontalAdvance(lines[1]));
    QCOMPARE(w->Picture2->size(), QSize(width, 2 * metrics.height()));
    QCOMPARE(w->credit().strip(), QSizeF(4155, 315));
    QCOMPARE(w->credit().credit(), QSizeF(width * 15, 2 * metrics.height() * 15));
    QCOMPARE(w->credit().top(), 315.0);
    // The position is worked out in units and rounded once at the end. A width of 100 pixels gives
    // (4155 - 1500) / 2 = 1327.5 units and so pixel 88.
    QCOMPARE(w->Picture2->x(), CreditScroll::toPixels((4155 - width * 15) / 2.0));
    QCOMPARE(width > 277, wider);
    QCOMPARE(w->Picture2->x() < 0, wider);
    QCOMPARE(w->Picture2->y(), 21);
    // The text sits in a holder that covers just the strip's inner area. A child widget is clipped
    // to its parent, which keeps the text off the frame.
    QCOMPARE(w->Picture2->parentWidget()->geometry(), QRect(2, 2, 277, 21));
    QCOMPARE(w->Picture2->parentWidget()->parentWidget(), w->Picture1);

    const QRect inner(2, 2, 277, 21);
    // At y = 21 the text begins one row below the holder's last row, 20, so nothing of it may show
    // yet.
    QVERIFY(!hasCreditGreen(w->Picture1->grab().toImage(), inner));

    // Two thirds of a pixel a tick: after 30 ticks it is 20 px up, in view.
    for (int i = 0; i < 30; ++i)
        w->timer1Tick();
    // 315 - 30 * 10 = 15 units, which is pixel 1.
    QCOMPARE(w->credit().top(), 15.0);
    QCOMPARE(w->Picture2->y(), 1);
    QVERIFY(hasCreditGreen(w->Picture1->grab().toImage(), inner));

    // Shown again while open, it keeps its place.
    w->show();
    w->raise();
    QCOMPARE(w->credit().top(), 15.0);
    QCOMPARE(w->Picture2->y(), 1);
}

void TestFrmAbout::creditClippedByTheStrip()
{
    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open(true));
    // Halfway out at the top: the frame rows above stay frame.
    const double target = -w->credit().credit().height() / 2;
    // Ends before the text starts over, since that happens only once its top has reached -height,
    // twice as far up as this target.
    while (w->credit().top() > target)
        w->timer1Tick();
    const QImage shot = w->Picture1->grab().toImage();
    // The lower half of the text is still in view, so the checks of the frame after this one are
    // not passed by an empty strip.
    QVERIFY(hasCreditGreen(shot, QRect(2, 2, 277, 21)));
    QVERIFY(!hasCreditGreen(shot, QRect(0, 0, 281, 2)));
    QVERIFY(!hasCreditGreen(shot, QRect(0, 23, 281, 2)));
    // The 20 rows of the window directly above Picture1, which starts at row 320; text leaving at
    // the top must not appear there either.
    QVERIFY(!hasCreditGreen(w->grab().toImage(), QRect(56, 300, 281, 20)));
    QCOMPARE(QColor(shot.pixel(0, 0)), QColor(128, 128, 128));
    QCOMPARE(QColor(shot.pixel(140, 1)), QColor(0, 0, 0));
}

void TestFrmAbout::timerDrivesTheCredit()
{
    Fixture f;
    std::unique_ptr<AboutWindow> w(f.open());
    // 255 is six ticks below the start of 315, about 60 ms at the timer's interval. The generous
    // limit allows for a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(w->credit().top() <= 255.0, 5000);
}

void TestFrmAbout::reopeningRestartsTheCredit()
{
    Fixture f;
    QPointer<AboutWindow> first = f.open(true);
    for (int i = 0; i < 40; ++i)
        first->timer1Tick();
    // 315 - 40 * 10 = -85: far enough from the start that a position carried over to the second
    // window would be noticed.
    QCOMPARE(first->credit().top(), -85.0);
    first->close();
    QTRY_VERIFY(first.isNull());

    // Opened only after the first window is gone, as the position belongs to each window and
    // starts anew with it.
    std::unique_ptr<AboutWindow> second(f.open(true));
    QCOMPARE(second->credit().top(), 315.0);
    QCOMPARE(second->Picture2->y(), 21);
}

QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
