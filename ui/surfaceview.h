#pragma once

#include "core/brush.h"
#include "core/surface.h"
#include "ui/borders.h"

#include <QWidget>

#include <memory>

namespace dotwren {

/// A picture box: a border around what a Surface shows. It owns a surface of the
/// inner size, or shows one that lives elsewhere (the image surfaces). Only the
/// rectangles the surface reports changed are repainted, and the surface is
/// drawn without smoothing, so pixels stay square at any scale factor.
/// An auto-sizing surface resizes the widget with it. Inside a view with a
/// border, a view shows only what lies within that border, however large it grows.
class SurfaceView
    : public QWidget
    , private SurfaceWatcher
{
    Q_OBJECT
public:
    /// Owns a surface of the inner size of `outer`, in `backColor`.
    SurfaceView(const QString &name, const QRect &outer, Border border, Color backColor, QWidget *parent);
    /// Shows `surface`, which whoever owns it changes. Should the surface go
    /// first, the view goes on showing a copy of what it last held.
    SurfaceView(const QString &name, const QPoint &pos, Border border, const Surface &surface, QWidget *parent);
    ~SurfaceView() override;

    /// To draw on: only a view's own surface, or the copy of one that went.
    Surface &surface()
    {
        Q_ASSERT(m_owned);
        return *m_owned;
    }
    const Surface &surface() const { return *m_surface; }
    Border border() const { return m_border; }

    /// The colour a slot swatch holds is its back colour.
    Color backColor() const { return m_surface->backColor(); }
    void setBackColor(Color c) { surface().setBackColor(c); }

    /// Widget position of surface pixel (0, 0).
    QPoint innerOrigin() const { return QPoint(borderWidth(m_border), borderWidth(m_border)); }
    /// A widget position in the surface's own pixel coordinates.
    QPointF toSurface(QPointF widgetPos) const { return widgetPos - QPointF(innerOrigin()); }
    /// True when a surface position lies on the surface rather than on its border or beyond.
    bool isInside(QPointF pos) const
    {
        return pos.x() >= 0 && pos.y() >= 0 && pos.x() < m_surface->width() && pos.y() < m_surface->height();
    }

signals:
    /// Mouse events in surface coordinates, with the buttons as the brush
    /// counts them: a press or release names its button (none for one the
    /// brush does not count), a move passes those held.
    /// A press on the border is not a press on the surface: it is not
    /// reported, nor is another button pressed during the drag it starts. Its
    /// moves and releases are, as every move with a button held is, however
    /// far outside it goes. A move without a button over the border is not.
    void pressed(dotwren::MouseButtons button, QPointF pos);
    void moved(dotwren::MouseButtons buttons, QPointF pos);
    void released(dotwren::MouseButtons button, QPointF pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attach();
    void clipToContainer();
    void surfaceChanged(const QRect &r) override;
    void surfaceGone(const Surface &surface) override;

    /// Whether the buttons now held began with a press on the surface.
    enum class Drag { None, Inside, Refused };

    std::unique_ptr<Surface> m_owned;
    const Surface *m_surface;
    Border m_border;
    Drag m_drag = Drag::None;
    QSize m_shownSize;
    QRect m_pending; ///< changed since the last paint, in widget coordinates
};

/// The buttons of a Qt button or button set that the brush counts.
MouseButtons brushButtons(Qt::MouseButtons buttons);

} // namespace dotwren
