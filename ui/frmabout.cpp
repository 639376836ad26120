/*
 * Builds the fixed-size About window from the control table in frmabout_geometry.h and scrolls a
 * two-line credit through a strip in it. The constructor first gives a default to each service the
 * caller left null, then runs createControls() and loadStep() in that order, since the load step
 * needs the labels, the strip holder and the timer the former makes. From then on Timer1 drives
 * the motion: each tick advances m_credit, and placeCredit() moves Picture2 to match. Clicks on
 * the links and the system information button go out through the services, while OK, Enter and Esc
 * all end in close(), which emits closed() and destroys the window.
 */
#include "ui/frmabout.h"

#include "core/programinfo.h"
#include "core/prompts.h"
#include "platform/fileprobe.h"
#include "platform/linkopener.h"
#include "platform/programlauncher.h"
#include "platform/sysinfo.h"
#include "platform/systemregistry.h"
#include "ui/accessibility.h"
#include "ui/centreonscreen.h"
#include "ui/fixedsizeguard.h"
#include "ui/frmabout_geometry.h"
#include "ui/japanesefont.h"
#include "ui/surfaceview.h"
#include "ui/titlebar.h"
#include "ui/wrapanywherelabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace dotwren {

namespace geo = frmaboutgeometry;

namespace abouttexts {

// The sentences are kept apart by runs of 16, 11 and 41 ideographic spaces (U+3000), not by line
// breaks. Where each one starts on Label4 therefore depends on how many glyphs fit on a line, so a
// change to the wording, the font or the label's width shifts the layout.
QString description()
{
    const QString space(QChar(0x3000));
    return space + QStringLiteral("背景が透明のアイコンを作成するソフト") + space.repeated(16)
        + QStringLiteral("選択色をマウスの左右両方に配置＆簡単描画") + space.repeated(11)
        + QStringLiteral("｢透明消しゴム｣で大幅に性能アップ（断腸の思いで一色を置換）") + space.repeated(41)
        + QStringLiteral(
               "注：アイコンで表示させる場合，256パレット色は表示できない可能性あり．（同系色で置き換えられてしまう為）")
        + space + QStringLiteral(".bｍｐで保存はOK！16パレット色（15色+透明消しゴム）だけなら100％大丈夫！");
}

QString versionLine()
{
    return QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + programVersion();
}

} // namespace abouttexts

namespace {

const QString ProgramIconPath = QStringLiteral(":/pictures/program.ico");
const QString FacePath = QStringLiteral(":/pictures/face.png");

/// The labels have fixed sizes: the proportional Japanese face of this
/// desktop that fits them best.
QFont windowFont()
{
    return proportionalJapaneseFont(geo::FontPoints);
}

/// The entry of `size` from a picture file with several images, else its
/// largest entry scaled to that size; a null image when there is no file.
QImage pictureAt(const QString &path, QSize size)
{
    QImageReader reader(path);
    QImage largest;
    // imageCount() can be 0 for a format that does not report a count; the floor of 1 still gives
    // such a file one read.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.size() == size)
            return image;
        // Only widths are compared, and of equal widths the first stays. With entries 16, 48 and
        // 32 wide, a request for 32x32 returns the third as it is, while one for 24x24 keeps the
        // 48 and scales it down.
        if (!image.isNull() && image.width() > largest.width())
            largest = image;
    }
    if (largest.isNull())
        return {};
    return largest.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

/// A label that reports a left click on itself.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override { m_pressed = event->button() == Qt::LeftButton; }
    // A click needs both halves on this label: a left press, then a left release still inside it.
    // Dragging off before letting go cancels it, and a press of another button in between clears
    // m_pressed.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool click = m_pressed && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (click)
            emit clicked();
    }

private:
    bool m_pressed = false;
};

QLabel *plainLabel(QLabel *label, const geo::Control &c)
{
    // The format stays with the label, so maker texts set later are also shown literally, even if
    // they contain something like markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(c.caption));
    return label;
}

void styleLink(QLabel *label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(toQRgb(geo::LinkColor)));
    label->setPalette(palette);
    label->setCursor(Qt::WhatsThisCursor);
}

/// One control as its row describes it; the pictures in `face`, the window's colour.
QWidget *makeControl(const geo::Control &c, QWidget *window, Color face)
{
    QWidget *control = nullptr;
    switch (c.kind) {
    // Returns early because SurfaceView takes its rectangle in the constructor; the other kinds
    // get theirs from setGeometry() below.
    case geo::Kind::Picture: return new SurfaceView(QString::fromLatin1(c.name), c.rect, Border::Sunken, face, window);
    case geo::Kind::Label: control = plainLabel(new QLabel(window), c); break;
    // No caption is set here: createControls() fills this label with the description.
    case geo::Kind::WrappedLabel: control = new WrapAnywhereLabel(window); break;
    case geo::Kind::Link: {
        QLabel *link = plainLabel(new ClickLabel(window), c);
        styleLink(link);
        control = link;
        break;
    }
    case geo::Kind::Button: control = new QPushButton(QString::fromUtf8(c.caption), window); break;
    }
    if (!control)
        qFatal("frmAbout: control %s has a kind the window cannot make", c.name);
    control->setGeometry(c.rect);
    return control;
}

} // namespace

AboutWindow::AboutWindow(Prompts &prompts, QWidget *parent, AboutServices services, MakerTexts texts)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompts(prompts)
    , m_texts(std::move(texts))
    , m_services(services)
{
    // Each fallback is owned by the window, and m_services only points at it. A service passed in
    // by the caller is not owned and must stay alive as long as the window, because it is used
    // when the user clicks.
    if (!m_services.registry)
        m_services.registry = (m_ownRegistry = makeSystemRegistry()).get();
    if (!m_services.files)
        m_services.files = (m_ownFiles = std::make_unique<LocalFileProbe>()).get();
    if (!m_services.launcher)
        m_services.launcher = (m_ownLauncher = std::make_unique<DetachedLauncher>()).get();
    if (!m_services.links)
        m_services.links = (m_ownLinks = std::make_unique<DesktopLinkOpener>()).get();

    setObjectName(QStringLiteral("frmAbout"));
    // close() also deletes the window, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(geo::ClientSize);
    guardFixedSize(this);
    askForTitleBar(this, TitleBarButtons::Close, Owner::GoesAlone);
    // Set before the controls are made: they inherit this font, the line pitch and text sizes are
    // measured with it, and the credit's font is derived from it.
    setFont(windowFont());
    setWindowIcon(QIcon(ProgramIconPath));

    createControls();
    loadStep();
    describeForAccessibility(*this);
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::createControls()
{
    const Color face = fromQRgb(palette().color(QPalette::Window).rgb());
    const geo::ControlSet controls(
        this, [face](const geo::Control &c, QWidget *window) { return makeControl(c, window, face); });
    Picture4 = controls.get<SurfaceView>("Picture4");
    lblTitle = controls.get<QLabel>("lblTitle");
    lblVersion = controls.get<QLabel>("lblVersion");
    lblDescription = controls.get<QLabel>("lblDescription");
    Label4 = controls.get<WrapAnywhereLabel>("Label4");
    cmdOK = controls.get<QPushButton>("cmdOK");
    picIcon = controls.get<SurfaceView>("picIcon");
    Label6 = controls.get<QLabel>("Label6");
    cmdSysInfo = controls.get<QPushButton>("cmdSysInfo");
    Label2 = controls.get<QLabel>("Label2");
    // The clicked signal exists only on ClickLabel, a type local to this code, so the typed
    // pointer is held for the connections below.
    auto *homepage = controls.get<ClickLabel>("Label1");
    Label1 = homepage;
    Label5 = controls.get<QLabel>("Label5");
    auto *mail = controls.get<ClickLabel>("LblMail");
    LblMail = mail;
    Label3 = controls.get<QLabel>("Label3");
    Picture1 = controls.get<SurfaceView>("Picture1");

    Picture4->surface().placePicture(pictureAt(ProgramIconPath, geo::PictureSize));
    picIcon->surface().placePicture(QImage(FacePath));
    for (QLabel *black : {lblTitle, lblDescription}) {
        QPalette palette = black->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        black->setPalette(palette);
    }

    Label4->setText(abouttexts::description());
    // The face's own line spacing, made for tall Latin accents, would show
    // barely half the description. Lines one em apart suit the CJK glyphs;
    // where that still leaves the last line out, they move a pixel closer.
    const int em = QFontInfo(font()).pixelSize();
    const int lineCount = int(Label4->lines().size());
    // The text must already be set, as lines() counts its wrapped lines. With an em of 12 and a
    // height of 100, 5 lines would allow 20 and get 12; 9 lines allow 11 and get 11; 12 lines
    // would need 8 but still get 11, the lower limit.
    Label4->setLinePitch(std::max(em - 1, std::min(em, Label4->height() / std::max(lineCount, 1))));

    Label6->setText(QStringLiteral("製作者 :") + m_texts.makerName);
    Label2->setText(m_texts.homepageCaption);
    Label1->setText(m_texts.homepageUrl);
    LblMail->setText(m_texts.mailAddress);
    Label3->setText(m_texts.rightsNotice);
    // Has to follow the setText() calls, since adjustSize() measures the text a label holds at
    // that moment. The top-left corner from the table stays put.
    controls.forEach([](const geo::Control &c, QWidget *control) {
        if (c.sizing == geo::Sizing::ToText)
            control->adjustSize();
    });
    connect(homepage, &ClickLabel::clicked, this, &AboutWindow::label1Click);
    connect(mail, &ClickLabel::clicked, this, &AboutWindow::lblMailClick);

    // Qt turns autoDefault on by itself only for buttons inside a QDialog; this window is a plain
    // QWidget, so it is set by hand on both buttons.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
    // Enter on a focused button presses that button, as in any dialog.
    cmdSysInfo->setAutoDefault(true);
    connect(cmdSysInfo, &QPushButton::clicked, this, &AboutWindow::cmdSysInfoClick);

    // Picture2 may stand partly outside the strip; this holder clips it to
    // the inner area, inside the sunken frame.
    m_stripInner = new QWidget(Picture1);
    m_stripInner->setObjectName(QStringLiteral("Picture1Inner"));
    m_stripInner->setGeometry(QRect(Picture1->innerOrigin(), Picture1->surface().size()));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &AboutWindow::timer1Tick);

    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus();
}

void AboutWindow::loadStep()
{
    setWindowTitle(programTitle());
    lblVersion->setText(abouttexts::versionLine());
    lblTitle->setText(programTitle());
    Picture1->setBackColor(geo::StripColor);
    m_creditFont = font();
    m_creditFont.setBold(true);
    m_creditFont.setPointSize(geo::CreditFontPoints);

    Timer1->stop();
    Timer1->setInterval(10);
    // The "\r\n" is what printCredit() splits on; the two ideographic spaces indent the second
    // line.
    m_creditText = m_texts.creditLine1 + QStringLiteral("\r\n") + QString(2, QChar(0x3000)) + m_texts.creditLine2;
    printCredit();
    // Started last because a tick uses m_credit and Picture2, which printCredit() creates.
    Timer1->start();
}

void AboutWindow::printCredit()
{
    const QStringList lines = m_creditText.split(QStringLiteral("\r\n"));
    const QFontMetrics metrics(m_creditFont);
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const QSize size(width, metrics.height() * static_cast<int>(lines.size()));

    // CreditScroll works in its own units, so both sizes are scaled up here and placeCredit()
    // converts the position back to pixels.
    const QSizeF strip = QSizeF(Picture1->surface().size()) * CreditScroll::UnitsPerPixel;
    m_credit.emplace(strip, QSizeF(size) * CreditScroll::UnitsPerPixel);

    QImage print(size, QImage::Format_RGB32);
    print.fill(QColor::fromRgb(toQRgb(geo::StripColor)));
    {
        // The block ends the painter before the finished image is passed to placePicture().
        QPainter p(&print);
        p.setFont(m_creditFont);
        p.setPen(QColor::fromRgb(toQRgb(geo::CreditColor)));
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QPoint(0, i * metrics.height() + metrics.ascent()), lines[i]);
    }
    Picture2 = new SurfaceView(QStringLiteral("Picture2"), QRect(QPoint(), size), Border::None, geo::StripColor,
                               m_stripInner);
    Picture2->setFont(m_creditFont);
    Picture2->surface().placePicture(print);
    placeCredit();
    Picture2->show();
}

void AboutWindow::placeCredit()
{
    Picture2->move(CreditScroll::toPixels(m_credit->left()), CreditScroll::toPixels(m_credit->top()));
}

void AboutWindow::timer1Tick()
{
    m_credit->tick();
    placeCredit();
}

void AboutWindow::label1Click()
{
    // An empty address would only make the desktop complain.
    if (!Label1->text().isEmpty())
        m_services.links->open(Label1->text());
}

// The address alone has no scheme; "mailto:" makes it a link the desktop can hand to a mail
// program.
void AboutWindow::lblMailClick()
{
    if (!m_texts.mailAddress.isEmpty())
        m_services.links->open(QStringLiteral("mailto:") + m_texts.mailAddress);
}

void AboutWindow::cmdSysInfoClick()
{
    // After the message the window is the user's again, OK to the fore, so
    // Enter and Esc close it as before; a started program keeps the focus.
    if (!StartSysInfo(*m_services.registry, *m_services.files, *m_services.launcher, m_prompts))
        cmdOK->setFocus();
}

// closed() is emitted before Qt deletes the window, so a directly connected receiver can still use
// it.
void AboutWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
}

// Sees only keys the focused control did not take: Enter on cmdSysInfo is used up by that button,
// while Esc arrives here from either one.
void AboutWindow::keyPressEvent(QKeyEvent *event)
{
    // OK is both the default and the cancel button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: cmdOK->click(); return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void AboutWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (const auto &rule : geo::Rules)
        p.fillRect(rule.rect, QColor::fromRgb(toQRgb(rule.color)));
}

// Centres on the first show only, so showing the window again leaves it where the user moved it.
void AboutWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    centreOnScreen(this, parentWidget() ? parentWidget()->screen() : nullptr);
}

} // namespace dotwren

#include "frmabout.moc"
