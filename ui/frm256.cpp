#include "ui/frm256.h"

#include "colour/colorslot.h"
#include "colour/palettepicture.h"
#include "core/gradient.h"
#include "platform/stayontop.h"
#include "ui/accessibility.h"
#include "ui/custompointer.h"
#include "ui/fixedsizeguard.h"
#include "ui/frm256_geometry.h"
#include "ui/surfaceview.h"
#include "ui/titlebar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>

namespace dotwren {

PaletteWindow::PaletteWindow(Start start)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    using namespace frm256geometry;
    setObjectName(QStringLiteral("frm256"));
    setWindowTitle(QStringLiteral("256色 パレット"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(ClientSize);
    guardFixedSize(this);
    askForTitleBar(this, TitleBarButtons::Close);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/program.png")));

    const ControlSet controls(this, [](const Control &c, QWidget *window) -> QWidget * {
        switch (c.kind) {
        case Kind::Picture:
            return new SurfaceView(QString::fromLatin1(c.name), c.rect, Border::None, rgbColor(0, 0, 0), window);
        case Kind::CheckBox: {
            auto *box = new QCheckBox(QString::fromUtf8(c.caption), window);
            box->setGeometry(c.rect);
            return box;
        }
        }
        qFatal("frm256: control %s has a kind the window cannot make", c.name);
    });
    PicColor256 = controls.get<SurfaceView>("PicColor256");
    ChkMae = controls.get<QCheckBox>("ChkMae");

    // Drawn rather than placed as a background picture: nothing ever clears
    // this surface, so a kept copy of the picture would only take memory. The
    // table covers every pixel of it, so under the table it would be wasted.
    if (start == Start::StoredPicture)
        drawPalettePicture(PicColor256->surface());
    connect(PicColor256, &SurfaceView::pressed, this, &PaletteWindow::picColor256Press);
    connect(PicColor256, &SurfaceView::released, this, &PaletteWindow::picColor256Release);

    // A check box fills with its Button role unless told otherwise.
    ChkMae->setBackgroundRole(QPalette::Window);
    ChkMae->setAutoFillBackground(true);
    QPalette pal = ChkMae->palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(toQRgb(ChkMaeBack)));
    pal.setColor(QPalette::WindowText, QColor::fromRgb(toQRgb(ChkMaeText)));
    pal.setColor(QPalette::ButtonText, QColor::fromRgb(toQRgb(ChkMaeText)));
    ChkMae->setPalette(pal);
    // clicked, not toggled: only the user's changes switch the stacking.
    connect(ChkMae, &QCheckBox::clicked, this, &PaletteWindow::chkMaeClick);

    loadStep();
    describeForAccessibility(*this);
}

PaletteWindow::~PaletteWindow() = default;

Surface &PaletteWindow::paletteSurface()
{
    return PicColor256->surface();
}

namespace {

Color bandColor(int j)
{
    return rgbColor(0, 0, 255 - j);
}

} // namespace

void PaletteWindow::loadStep()
{
    // The gradient is painted band by band whenever the window is drawn; the
    // window keeps no image of it, so while it stays hidden it costs nothing.
    update();
}

QImage PaletteWindow::background() const
{
    return bandGradient(frm256geometry::ClientSize, bandColor);
}

void PaletteWindow::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintBandGradient(p, event->rect(), frm256geometry::ClientSize, bandColor);
}

void PaletteWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_unloaded)
        return;
    m_unloaded = true;
    emit unloaded();
}

void PaletteWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState().testFlag(Qt::WindowMinimized);
        if (isMinimized() != was)
            emit minimisedChanged(isMinimized());
    }
}

void PaletteWindow::picColor256Press(MouseButtons button, QPointF pos)
{
    if (const std::optional<Color> c = colorUnder(PicColor256->surface(), pos))
        emit picked(button, *c);
    // The slot is already written: nothing about the pointer can undo it.
    CustomPointer::apply(PicColor256);
}

void PaletteWindow::picColor256Release()
{
    CustomPointer::restoreArrow(PicColor256);
}

void PaletteWindow::chkMaeClick(bool checked)
{
    setStaysOnTop(this, checked);
}

} // namespace dotwren
