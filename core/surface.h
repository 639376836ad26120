#pragma once

#include "core/color.h"

#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

#include <optional>
#include <vector>

namespace dotwren {

class Surface;

/// Whoever shows a surface. What a watcher may rely on:
/// - It is told of a change once the change is done, so it may read the
///   surface then; a change that touched no pixel is not told.
/// - The rectangle is in surface pixels and lies inside the surface: what the
///   change touched, or the whole surface after clear, placePicture and
///   setBackColor. A change of size is told as the whole surface; the
///   watcher compares size() with the size it last saw.
/// - Inside a Surface::Batch it hears nothing until the outermost batch ends,
///   and then once, of the smallest rectangle holding all the batch touched.
/// - Several watchers are told one after another, in the order they were added.
/// - While it is being told, a watcher may read the surface but neither
///   change it nor add or remove watchers.
/// - surfaceGone comes last, while the surface is being destroyed; the
///   surface can still be read then, and never after.
class SurfaceWatcher
{
public:
    /// `r` in surface pixels, never empty.
    virtual void surfaceChanged(const QRect &r) = 0;
    /// `surface` is being destroyed; this is the last chance to look at it.
    virtual void surfaceGone(const Surface &surface) = 0;

protected:
    ~SurfaceWatcher() = default;
};

/// A drawing area that keeps what is drawn on it: a back colour, an optional
/// background picture at the top left, and the drawings made since the last clear.
/// Everything outside the surface is clipped. Each change reports the rectangle
/// it touched to the surface's watchers, so a view repaints only that.
///
/// Most boxes of a window are a back colour and a few lines, so a surface
/// keeps no raster until it needs one: until a picture is placed on it or its
/// drawings come to more boxes than are worth listing, it holds them as a list
/// of filled boxes. Once made, the raster stays for the surface's life.
class Surface
{
public:
    enum class Sizing { Fixed, AutoSize };

    Surface(QSize size, Color backColor, Sizing sizing = Sizing::Fixed);
    /// The same picture and drawings, watched by nobody yet.
    Surface(const Surface &other);
    Surface &operator=(const Surface &) = delete;
    /// Tells the watchers, which may still read the surface then.
    ~Surface();

    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    Color backColor() const { return m_backColor; }
    /// A new back colour clears the drawings, as it would on a painted box.
    void setBackColor(Color c);
    bool autoSize() const { return m_sizing == Sizing::AutoSize; }

    void setPixel(int x, int y, Color c);
    /// Corners (x1, y1) and (x2, y2), both included, in either order.
    void fillBox(int x1, int y1, int x2, int y2, Color c);
    /// The pixels of `box` as Qt counts them, its width by its height; an
    /// empty box paints nothing.
    void fillBox(const QRect &box, Color c);
    /// Like fillBox, but only the one-pixel border of the rectangle.
    void outlineBox(int x1, int y1, int x2, int y2, Color c);
    /// The colour shown at (x, y); none outside the surface.
    std::optional<Color> readPixel(int x, int y) const;

    /// Removes the drawings; the background picture, if any, shows over the back colour.
    void clear();
    /// Makes `picture` the background (a null image removes it) and clears.
    /// An auto-sizing surface takes the size of a picture that is not null.
    /// Transparent parts of the picture show the back colour. All of that, or
    /// when there is no memory for the raster it needs, nothing: false then,
    /// and the surface is as it was.
    bool placePicture(const QImage &picture);

    /// Background and drawings together, at the surface's size: a copy that
    /// shares the surface's raster, or one made from its boxes (null when
    /// there is no memory for it).
    QImage raster() const;
    /// Whether the surface keeps a raster now rather than a list of boxes.
    bool hasRaster() const { return !m_raster.isNull(); }
    /// Draws the surface with its top left at `origin`, pixel for pixel as
    /// drawing raster() there would; only what lies within `exposed` (painter
    /// coordinates) need be drawn. Between whole device pixels a surface of
    /// boxes draws a raster made from them, which it keeps, and paints on
    /// with the boxes, once a paint exposes only part of it.
    void draw(QPainter &p, QPoint origin, const QRect &exposed) const;

    /// `watcher` is told of every change from now on, after those added before it.
    /// Watching changes nothing on the surface, so a read-only one can be watched.
    void addWatcher(SurfaceWatcher *watcher) const;
    /// `watcher` is told nothing more. A watcher that goes before the surface
    /// removes itself.
    void removeWatcher(SurfaceWatcher *watcher) const;

    /// Holds back what the surface's watchers are told while it lives; when
    /// it ends they hear once of everything it touched. For a loop of many
    /// small changes, whose views then repaint once. Batches may nest.
    class Batch
    {
    public:
        explicit Batch(Surface &surface);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        Surface &m_surface;
    };

private:
    /// A filled box of the drawings, while the surface keeps no raster.
    struct Box
    {
        QRect rect;
        QRgb rgb;
    };

    QRect rect() const { return QRect(QPoint(0, 0), m_size); }
    void changed(const QRect &r);
    void paintBackground(QImage &raster, const QImage &picture) const;
    void fillClipped(const QRect &r, Color c);
    void addBox(const QRect &r, QRgb rgb);
    void clearBoxes();
    QImage rasterOfBoxes() const;

    QSize m_size;
    QImage m_raster; ///< null while the drawings are the boxes
    std::vector<Box> m_boxes;
    /// The boxes as a raster, for painting between whole device pixels; null
    /// until a partial paint there, and always null beside m_raster.
    mutable QImage m_boxesShown;
    QImage m_background;
    Color m_backColor;
    Sizing m_sizing;
    mutable std::vector<SurfaceWatcher *> m_watchers;
    int m_batches = 0;
    QRect m_batched; ///< touched within the open batches
};

} // namespace dotwren
