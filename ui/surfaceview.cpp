#include "ui/surfaceview.h"

#include "core/brush.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace dotwren {

MouseButtons brushButtons(Qt::MouseButtons buttons)
{
    MouseButtons value;
    value.setFlag(MouseButton::Left, buttons.testFlag(Qt::LeftButton));
    value.setFlag(MouseButton::Right, buttons.testFlag(Qt::RightButton));
    value.setFlag(MouseButton::Middle, buttons.testFlag(Qt::MiddleButton));
    return value;
}

SurfaceView::SurfaceView(const QString &name, const QRect &outer, Border border, Color backColor, QWidget *parent)
    : QWidget(parent)
    , m_owned(std::make_unique<Surface>(outer.size() - 2 * QSize(borderWidth(border), borderWidth(border)), backColor))
    , m_surface(m_owned.get())
    , m_border(border)
{
    setObjectName(name);
    setGeometry(outer);
    attach();
}

SurfaceView::SurfaceView(const QString &name, const QPoint &pos, Border border, const Surface &surface, QWidget *parent)
    : QWidget(parent)
    , m_surface(&surface)
    , m_border(border)
{
    setObjectName(name);
    const int b = 2 * borderWidth(border);
    setGeometry(QRect(pos, surface.size() + QSize(b, b)));
    attach();
}

SurfaceView::~SurfaceView()
{
    m_surface->removeWatcher(this);
}

void SurfaceView::attach()
{
    // Everything is drawn from the raster; nothing behind shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    m_shownSize = m_surface->size();
    m_surface->addWatcher(this);
}

void SurfaceView::surfaceGone(const Surface &surface)
{
    m_owned = std::make_unique<Surface>(surface);
    m_surface = m_owned.get();
    m_surface->addWatcher(this);
}

void SurfaceView::surfaceChanged(const QRect &r)
{
    if (m_surface->size() != m_shownSize) {
        m_shownSize = m_surface->size();
        const int b = 2 * borderWidth(m_border);
        resize(m_shownSize + QSize(b, b));
        update();
        return;
    }
    // One growing rectangle rather than a region of many small ones: a thick
    // brush touches four cells, and a simple clip paints faster.
    m_pending |= r.translated(innerOrigin());
    update(m_pending);
}

void SurfaceView::paintEvent(QPaintEvent *event)
{
    m_pending = QRect();
    QPainter p(this);
    m_surface->draw(p, innerOrigin(), event->rect());
    // A drag repaints single cells well inside the border.
    const int b = borderWidth(m_border);
    if (b > 0 && !rect().adjusted(b, b, -b, -b).contains(event->rect()))
        drawBorder(p, rect(), m_border);
}

void SurfaceView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    clipToContainer();
}

void SurfaceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    clipToContainer();
    for (QObject *child : children())
        if (auto *view = qobject_cast<SurfaceView *>(child))
            view->clipToContainer();
}

// Qt clips a child to its parent's rectangle, border included; a container's
// children belong inside the border. A mask does that without a holder widget
// between the two, and costs nothing while the child fits.
void SurfaceView::clipToContainer()
{
    const auto *container = qobject_cast<const SurfaceView *>(parentWidget());
    if (!container || container->border() == Border::None)
        return;
    const QRect inner(container->innerOrigin(), container->surface().size());
    const QRect visible = (geometry() & inner).translated(-pos());
    if (visible == rect())
        clearMask();
    else
        setMask(visible);
}

void SurfaceView::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = toSurface(event->position());
    // The first button of a drag decides where it began; a release that
    // never came cannot leave an old decision behind.
    if (event->buttons() == event->button())
        m_drag = Drag::None;
    if (m_drag == Drag::None)
        m_drag = isInside(pos) ? Drag::Inside : Drag::Refused;
    if (m_drag == Drag::Refused)
        return;
    emit pressed(brushButtons(event->button()), pos);
}

void SurfaceView::mouseMoveEvent(QMouseEvent *event)
{
    // Every drag step comes through here: keep it to a comparison or two.
    const MouseButtons buttons = brushButtons(event->buttons());
    const QPointF pos = toSurface(event->position());
    // A drag is reported wherever it began, so one that starts on the border
    // paints from the first cell it enters; only hovering needs the surface.
    if (!buttons) {
        m_drag = Drag::None;
        if (!isInside(pos))
            return;
    }
    emit moved(buttons, pos);
}

void SurfaceView::mouseReleaseEvent(QMouseEvent *event)
{
    // Reported however the drag began: its moves may have set the custom pointer.
    if (event->buttons() == Qt::NoButton)
        m_drag = Drag::None;
    emit released(brushButtons(event->button()), toSurface(event->position()));
}

} // namespace dotwren
