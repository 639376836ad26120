#include "ui/form1.h"

#include "colour/colorslot.h"
#include "colour/palette16.h"
#include "colour/palette256.h"
#include "core/brush.h"
#include "core/gradient.h"
#include "core/programinfo.h"
#include "document/filecommands.h"
#include "formats/fileformats.h"
#include "ui/accessibility.h"
#include "ui/centreonscreen.h"
#include "ui/custompointer.h"
#include "ui/fixedsizeguard.h"
#include "ui/form1_geometry.h"
#include "ui/frm256.h"
#include "ui/frmabout.h"
#include "ui/readoutlabel.h"
#include "ui/surfaceview.h"
#include "ui/systemcolors.h"
#include "ui/titlebar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

#include <utility>

namespace dotwren {

namespace {

Color backgroundBand(int j)
{
    return rgbColor(0, 0, j);
}

/// The window's own surface: shows the gradient once the load step has put it
/// there. The gradient is painted band by band rather than kept as an image
/// of the whole window.
class WindowSurface : public QWidget
{
public:
    explicit WindowSurface(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("form1Surface"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(form1geometry::ClientSize);
    }

    void showGradient()
    {
        m_gradient = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (!m_gradient)
            return;
        QPainter p(this);
        paintBandGradient(p, event->rect(), form1geometry::ClientSize, backgroundBand);
    }

private:
    bool m_gradient = false;
};

Color backOf(const form1geometry::Control &c, const EditorState &state)
{
    switch (c.back) {
    case form1geometry::Back::SystemWindow: return systemWindowColor();
    case form1geometry::Back::SystemShadow: return systemShadowColor();
    case form1geometry::Back::LeftSlot: return state.slot(ColorSlot::Left);
    case form1geometry::Back::RightSlot: return state.slot(ColorSlot::Right);
    case form1geometry::Back::Fixed:
    case form1geometry::Back::None: break;
    }
    return c.color;
}

/// Table positions are relative to the container's inner area.
QRect placedRect(const form1geometry::Control &c, QWidget *container)
{
    if (auto *view = qobject_cast<SurfaceView *>(container))
        return c.rect.translated(view->innerOrigin());
    return c.rect;
}

/// `object`, with its control name as its object name.
template<class Object>
Object *named(const char *name, Object *object)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

/// One control as its row describes it, inside `container`.
QWidget *makeControl(const form1geometry::Control &c, QWidget *container, const EditorState &state)
{
    using form1geometry::Kind;
    const QString name = QString::fromLatin1(c.name);
    const QString caption = QString::fromUtf8(c.caption);
    const QRect rect = placedRect(c, container);
    QWidget *control = nullptr;
    switch (c.kind) {
    case Kind::Picture:
        if (c.shows)
            return new SurfaceView(name, rect.topLeft(), c.border, state.document().surfaces().*c.shows, container);
        return new SurfaceView(name, rect, c.border, backOf(c, state), container);
    case Kind::CheckBox: {
        auto *box = new QCheckBox(caption, container);
        // A check box fills with its button colour unless told to use its window colour.
        box->setBackgroundRole(QPalette::Window);
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(toQRgb(backOf(c, state))));
        box->setPalette(palette);
        control = box;
        break;
    }
    case Kind::Button: control = new QPushButton(caption, container); break;
    case Kind::Label: control = new QLabel(caption, container); break;
    case Kind::Readout: control = new ReadoutLabel(caption, container); break;
    }
    if (!control)
        qFatal("form1: control %s has a kind the window cannot make", c.name);
    control->setGeometry(rect);
    return control;
}

} // namespace

MainWindow::MainWindow(EditorState &state, Prompts &prompts, QWidget *parent, MakerTexts texts)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_state(state)
    , m_prompts(prompts)
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(programTitle());
    setWindowIcon(QIcon(QStringLiteral(":/pictures/program.png")));

    // The load step paints the background.
    setCentralWidget(new WindowSurface(this));
    createControls();
    createMenus();
    // The client area is fixed; the window takes the menu bar's height on top.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    guardFixedSize(this);
    askForTitleBar(this, TitleBarButtons::MinimiseAndClose);

    m_state.addWatcher(this);
    loadStep();
    describeForAccessibility(*this);
}

MainWindow::~MainWindow()
{
    m_state.removeWatcher(this);
}

PaletteWindow *MainWindow::frm256() const
{
    return m_frm256.get();
}

AboutWindow *MainWindow::frmAbout() const
{
    return m_frmAbout;
}

void MainWindow::createControls()
{
    const form1geometry::ControlSet controls(
        centralWidget(), [this](const auto &row, QWidget *container) { return makeControl(row, container, m_state); });
    ChkFuto = controls.get<QCheckBox>("ChkFuto");
    cmd256 = controls.get<QPushButton>("cmd256");
    Picture10 = controls.get<SurfaceView>("Picture10");
    Picture4 = controls.get<SurfaceView>("Picture4");
    PicRight = controls.get<SurfaceView>("PicRight");
    PicLeft = controls.get<SurfaceView>("PicLeft");
    PicMouse = controls.get<SurfaceView>("PicMouse");
    PicEdit = controls.get<SurfaceView>("PicEdit");
    Frame1 = controls.get<SurfaceView>("Frame1");
    Picture3 = controls.get<SurfaceView>("Picture3");
    PicBack = controls.get<SurfaceView>("PicBack");
    Picture5 = controls.get<SurfaceView>("Picture5");
    LblPoint = controls.get<ReadoutLabel>("LblPoint");
    LblMe = controls.get<QLabel>("LblMe");
    PicMon_L = controls.get<SurfaceView>("PicMon_L");
    picMonitor = controls.get<SurfaceView>("picMonitor");
    Picture8 = controls.get<SurfaceView>("Picture8");
    picColorBox = controls.get<SurfaceView>("picColorBox");
    PicErazer = controls.get<SurfaceView>("PicErazer");
    Picture6 = controls.get<SurfaceView>("Picture6");
    Picture1 = controls.get<SurfaceView>("Picture1");
    Picture7 = controls.get<SurfaceView>("Picture7");
    Picture9 = controls.get<SurfaceView>("Picture9");
    // The button, not the check box above it in the table, has the focus when the window opens.
    cmd256->setFocus();

    // Labels show the gradient through their transparent background.
    for (QWidget *label : std::initializer_list<QWidget *>{LblPoint, LblMe}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(pal);
    }
    LblMe->setWordWrap(true);
    LblMe->setText(m_texts.paletteCredit);
    LblMe->hide();

    // Pictures sit at the top left over the back colour; their transparent parts show it.
    Picture10->surface().placePicture(QImage(QStringLiteral(":/pictures/thickbrush.png")));
    PicMouse->surface().placePicture(QImage(QStringLiteral(":/pictures/mousebody.png")));
    PicErazer->surface().placePicture(QImage(QStringLiteral(":/pictures/eraser.png")));

    // Line63 continues the palette's first grid line across the cover patch.
    Picture8->surface().fillBox(form1geometry::Line63X, 0, form1geometry::Line63X, Picture8->surface().height() - 1,
                                systemWindowTextColor());
    drawRuler();

    PicEdit->setMouseTracking(true);
    connect(PicEdit, &SurfaceView::pressed, this, &MainWindow::picEditPress);
    connect(PicEdit, &SurfaceView::moved, this, &MainWindow::picEditMove);
    connect(PicEdit, &SurfaceView::released, this, &MainWindow::picEditRelease);

    // Only the eraser and the palette box react among the colour controls; the
    // cover patch over the palette's corner takes its presses and does nothing.
    connect(PicErazer, &SurfaceView::pressed, this, [this](MouseButtons button) {
        m_state.eraseSlot(button);
        CustomPointer::apply(PicErazer);
    });
    connect(PicErazer, &SurfaceView::released, this, [this] { CustomPointer::restoreArrow(PicErazer); });
    connect(picColorBox, &SurfaceView::pressed, this, [this](MouseButtons button, QPointF pos) {
        m_state.pickInto(button, picColorBox->surface(), pos);
        CustomPointer::apply(picColorBox);
    });
    connect(picColorBox, &SurfaceView::released, this, [this] { CustomPointer::restoreArrow(picColorBox); });
    connect(cmd256, &QPushButton::clicked, this, &MainWindow::cmd256Click);
    // The state's brush size is the box's, from each click on; it is read at every event.
    ChkFuto->setChecked(m_state.brushSize() == BrushSize::Thick);
    connect(ChkFuto, &QCheckBox::toggled, this,
            [this](bool checked) { m_state.setBrushSize(checked ? BrushSize::Thick : BrushSize::Thin); });
}

void MainWindow::drawRuler()
{
    using namespace form1geometry;
    Surface &ruler = PicBack->surface();
    const Color ink = systemWindowTextColor();
    for (int i = 0; i < int(RulerX.size()); ++i) {
        const int x = RulerX[size_t(i)];
        ruler.fillBox(x, RulerStart, x + rulerLineWidth(i) - 1, RulerEnd, ink);
    }
    for (int i = 0; i < int(RulerY.size()); ++i) {
        const int y = RulerY[size_t(i)];
        ruler.fillBox(RulerStart, y, RulerEnd, y + rulerLineWidth(i) - 1, ink);
    }
}

void MainWindow::createMenus()
{
    using Keys = QKeySequence;
    QMenuBar *bar = menuBar();
    mnuFIle = named("mnuFIle", bar->addMenu(QStringLiteral("ファイル(&F)")));
    mnuFileNew = named("mnuFileNew",
                       mnuFIle->addAction(QStringLiteral("新規(&N)"), Keys(Qt::CTRL | Qt::Key_N), this,
                                          [this] { m_state.files().newImage(); }));
    mnuFileOpen = named("mnuFileOpen",
                        mnuFIle->addAction(QStringLiteral("開く(&O)"), Keys(Qt::CTRL | Qt::Key_O), this,
                                           [this] { m_state.files().open(); }));
    mnuFileSaveAs = named("mnuFileSaveAs",
                          mnuFIle->addAction(QStringLiteral("上書き保存(&S)"), Keys(Qt::CTRL | Qt::Key_S), this,
                                             [this] { m_state.files().overwriteSave(); }));
    mnuFileNewName = named("mnuFileNewName", mnuFIle->addMenu(QStringLiteral("名前を付けて保存")));
    for (const FileFormat &format : fileFormats()) {
        if (format.saveCaption.isEmpty())
            continue;
        QAction *entry = mnuFileNewName->addAction(format.saveCaption, this,
                                                   [this, &format] { m_state.files().saveWithName(format); });
        entry->setObjectName(format.saveEntryName);
    }
    named("mnuFileSep", mnuFIle->addSeparator());
    // Closing runs the unload step, which also closes the other two windows.
    mnuFileQuit = named("mnuFileQuit", mnuFIle->addAction(QStringLiteral("終了(&X)"), this, &QWidget::close));
    mnuHelp = named("mnuHelp", bar->addMenu(QStringLiteral("ヘルプ(&H)")));
    mnuHelpVer = named("mnuHelpVer",
                       mnuHelp->addAction(QStringLiteral("バージョン情報(&V)"), this, &MainWindow::showVersion));
}

void MainWindow::loadStep()
{
    DrawPalette16();
    DrawPalette256();
    static_cast<WindowSurface *>(centralWidget())->showGradient();
    // The readout paints its own piece of the gradient, the same rows as the
    // window's surface has behind it.
    QImage backdrop(LblPoint->size(), QImage::Format_RGB32);
    QPainter p(&backdrop);
    p.translate(-LblPoint->pos());
    paintBandGradient(p, LblPoint->geometry(), form1geometry::ClientSize, backgroundBand);
    p.end();
    LblPoint->setBackdrop(std::move(backdrop), QPoint(0, 0));
}

QImage MainWindow::background() const
{
    return bandGradient(form1geometry::ClientSize, backgroundBand);
}

void MainWindow::DrawPalette16()
{
    dotwren::DrawPalette16(picColorBox->surface());
}

void MainWindow::DrawPalette256()
{
    // Painting into the palette window creates it, hidden, if it is not there.
    dotwren::DrawPalette256(loadPaletteWindow(true)->paletteSurface());
}

PaletteWindow *MainWindow::loadPaletteWindow(bool forTable)
{
    if (m_frm256)
        return m_frm256.get();
    // No parent, for a task-bar entry of its own; m_frm256 deletes it with this window.
    m_frm256.reset(new PaletteWindow(forTable ? PaletteWindow::Start::ForTable : PaletteWindow::Start::StoredPicture));
    connect(m_frm256.get(), &PaletteWindow::picked, this,
            [this](MouseButtons button, Color c) { m_state.storeInSlot(button, c); });
    connect(m_frm256.get(), &PaletteWindow::unloaded, this, [this] {
        LblMe->hide();
        cmd256->show();
    });
    // A minimised palette window is not shown: the button that brings it
    // back stands in its place again, as nothing else on the desktop may.
    connect(m_frm256.get(), &PaletteWindow::minimisedChanged, this, [this](bool minimised) {
        LblMe->setVisible(!minimised);
        cmd256->setVisible(minimised);
    });
    return m_frm256.get();
}

void MainWindow::cmd256Click()
{
    PaletteWindow *palette = loadPaletteWindow(false);
    // Shown, or brought back from the task bar where the desktop minimised it.
    palette->showNormal();
    palette->raise();
    palette->activateWindow();
    cmd256->hide();
    LblMe->show();
}

void MainWindow::showVersion()
{
    // One About window at most: a second Version leaves it, and its credit, as they are.
    if (!m_frmAbout)
        m_frmAbout = new AboutWindow(m_prompts, this, {}, m_texts);
    // Brought back too when the desktop has minimised it, which leaves it no
    // task-bar entry to come back by.
    m_frmAbout->showNormal();
    m_frmAbout->raise();
    m_frmAbout->activateWindow();
}

void MainWindow::unloadStep()
{
    if (m_frm256)
        m_frm256->close();
    if (m_frmAbout)
        m_frmAbout->close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    unloadStep();
    event->accept();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    centreOnScreen(this);
}

// Each swatch shows its slot, whoever wrote it.
void MainWindow::slotChanged(ColorSlot slot, Color color)
{
    SurfaceView *swatch = slot == ColorSlot::Left ? PicLeft : PicRight;
    swatch->setBackColor(color);
    announceNameChange(swatch);
}

void MainWindow::brushSizeChanged(BrushSize size)
{
    ChkFuto->setChecked(size == BrushSize::Thick);
}

void MainWindow::picEditPress(MouseButtons button, QPointF pos)
{
    const bool painted = m_state.paintStep(button, pos);
    // The cell is already painted: nothing about the pointer can undo it.
    if (painted)
        CustomPointer::apply(PicEdit);
}

void MainWindow::picEditMove(MouseButtons buttons, QPointF pos)
{
    picEditPress(buttons, pos);
    const QString readout = cellReadout(pos);
    if (!readout.isEmpty())
        LblPoint->setText(readout);
}

void MainWindow::picEditRelease()
{
    CustomPointer::restoreArrow(PicEdit);
}

} // namespace dotwren
