#include "core/surface.h"

#include "core/imagememory.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace dotwren {

namespace {

// Past either bound the boxes give way to a raster: a paint walks the whole
// list, and the list should stay well below the raster's own size.
constexpr size_t MaxBoxes = 512;
constexpr size_t RasterBytesPerListByte = 4;

// As QImage counts it: a size without width or without height is none at all.
QSize usableSize(QSize size)
{
    return size.isEmpty() ? QSize(0, 0) : size;
}

bool whole(qreal v)
{
    return v == std::floor(v);
}

// A painter that puts each surface pixel on whole device pixels, where a
// filled rectangle covers exactly the pixels a drawn raster would.
bool onWholePixels(const QPainter &p)
{
    const QTransform t = p.deviceTransform();
    return t.type() <= QTransform::TxScale && whole(t.m11()) && whole(t.m22()) && whole(t.dx()) && whole(t.dy());
}

// Fills `r`, which lies inside `image`. One detach for the whole box, not
// one per row as scanLine() would do.
void fillRows(QImage &image, const QRect &r, QRgb rgb)
{
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(bits + y * stride);
        std::fill(line + r.left(), line + r.right() + 1, rgb);
    }
}

} // namespace

Surface::Surface(QSize size, Color backColor, Sizing sizing)
    : m_size(usableSize(size))
    , m_backColor(backColor)
    , m_sizing(sizing)
{
}

Surface::Surface(const Surface &other)
    : m_size(other.m_size)
    , m_raster(other.m_raster)
    , m_boxes(other.m_boxes)
    , m_background(other.m_background)
    , m_backColor(other.m_backColor)
    , m_sizing(other.m_sizing)
{
}

Surface::~Surface()
{
    for (SurfaceWatcher *watcher : m_watchers)
        watcher->surfaceGone(*this);
}

void Surface::addWatcher(SurfaceWatcher *watcher) const
{
    m_watchers.push_back(watcher);
}

void Surface::removeWatcher(SurfaceWatcher *watcher) const
{
    std::erase(m_watchers, watcher);
}

void Surface::changed(const QRect &r)
{
    // A watcher added later reads the whole surface when it starts to show it.
    if (m_watchers.empty())
        return;
    if (m_batches > 0) {
        m_batched |= r;
        return;
    }
    if (r.isEmpty())
        return;
    for (SurfaceWatcher *watcher : m_watchers)
        watcher->surfaceChanged(r);
}

Surface::Batch::Batch(Surface &surface)
    : m_surface(surface)
{
    ++m_surface.m_batches;
}

Surface::Batch::~Batch()
{
    if (--m_surface.m_batches > 0)
        return;
    // A change of size within the batch may have left part of it outside.
    const QRect touched = std::exchange(m_surface.m_batched, QRect()) & m_surface.rect();
    m_surface.changed(touched);
}

void Surface::setPixel(int x, int y, Color c)
{
    if (!rect().contains(x, y))
        return;
    if (m_raster.isNull()) {
        fillClipped(QRect(x, y, 1, 1), c);
        return;
    }
    // Direct scan-line access: setPixel() on QImage detaches and checks format every call.
    reinterpret_cast<QRgb *>(m_raster.scanLine(y))[x] = toQRgb(c);
    changed(QRect(x, y, 1, 1));
}

void Surface::fillClipped(const QRect &r, Color c)
{
    const QRect clipped = r & rect();
    if (clipped.isEmpty())
        return;
    const QRgb rgb = toQRgb(c);
    if (m_raster.isNull()) {
        if (!m_boxesShown.isNull())
            fillRows(m_boxesShown, clipped, rgb);
        addBox(clipped, rgb);
        changed(clipped);
        return;
    }
    fillRows(m_raster, clipped, rgb);
    changed(clipped);
}

void Surface::fillBox(int x1, int y1, int x2, int y2, Color c)
{
    fillClipped(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))), c);
}

void Surface::fillBox(const QRect &box, Color c)
{
    // QRect's right() lies one left of left() when it has no width: read as
    // corners, an empty box would become a 2 x 2 one.
    if (!box.isEmpty())
        fillClipped(box, c);
}

void Surface::outlineBox(int x1, int y1, int x2, int y2, Color c)
{
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    fillClipped(QRect(QPoint(left, top), QPoint(right, top)), c);
    fillClipped(QRect(QPoint(left, bottom), QPoint(right, bottom)), c);
    fillClipped(QRect(QPoint(left, top), QPoint(left, bottom)), c);
    fillClipped(QRect(QPoint(right, top), QPoint(right, bottom)), c);
}

void Surface::addBox(const QRect &r, QRgb rgb)
{
    // What the new box covers whole no longer shows.
    std::erase_if(m_boxes, [&](const Box &b) { return r.contains(b.rect); });
    const bool onBack = std::none_of(m_boxes.begin(), m_boxes.end(),
                                     [&](const Box &b) { return b.rect.intersects(r); });
    if (onBack && rgb == toQRgb(m_backColor))
        return;
    m_boxes.push_back({r, rgb});
    const size_t rasterBytes = size_t(m_size.width()) * size_t(m_size.height()) * sizeof(QRgb);
    if (m_boxes.size() <= MaxBoxes && m_boxes.size() * sizeof(Box) * RasterBytesPerListByte <= rasterBytes)
        return;
    // Without the memory for a raster the list goes on growing: slower to
    // paint, but it shows the same.
    QImage raster = m_boxesShown.isNull() ? rasterOfBoxes() : std::exchange(m_boxesShown, QImage());
    if (raster.isNull())
        return;
    m_raster = std::move(raster);
    m_boxes = {};
}

void Surface::clearBoxes()
{
    m_boxes.clear();
    if (!m_boxesShown.isNull())
        m_boxesShown.fill(toQRgb(m_backColor));
}

QImage Surface::rasterOfBoxes() const
{
    QImage raster(m_size, QImage::Format_RGB32);
    if (raster.isNull())
        return raster;
    raster.fill(toQRgb(m_backColor));
    for (const Box &b : m_boxes)
        fillRows(raster, b.rect, b.rgb);
    return raster;
}

QImage Surface::raster() const
{
    if (!m_raster.isNull() || m_size.isEmpty())
        return m_raster;
    if (!m_boxesShown.isNull())
        return m_boxesShown;
    return rasterOfBoxes();
}

void Surface::draw(QPainter &p, QPoint origin, const QRect &exposed) const
{
    // One drawImage of the whole raster, which the painter clips to what is
    // repainted: partial draws could sample a scaled raster with another
    // phase and leave seams.
    if (!m_raster.isNull()) {
        p.drawImage(origin, m_raster);
        return;
    }
    if (m_size.isEmpty())
        return;
    // Between whole device pixels a filled edge may round the other way than
    // a scaled raster's; there the raster is made for the paint. Partial
    // paints come in runs, one a drag step, so the raster made for one is
    // kept for the next: made anew each time, it would cost more than the
    // paint.
    if (!onWholePixels(p)) {
        if (!m_boxesShown.isNull()) {
            p.drawImage(origin, m_boxesShown);
            return;
        }
        const QImage shown = rasterOfBoxes();
        if (!exposed.contains(rect().translated(origin)))
            m_boxesShown = shown;
        p.drawImage(origin, shown);
        return;
    }
    const QRect area = exposed.translated(-origin) & rect();
    if (area.isEmpty())
        return;
    // A repainted cell is mostly one box that covers it whole: that box is
    // where the drawing starts, and what lies under it is not drawn.
    const auto under = std::find_if(m_boxes.rbegin(), m_boxes.rend(),
                                    [&](const Box &b) { return b.rect.contains(area); });
    auto first = under.base();
    p.fillRect(area.translated(origin), QColor::fromRgb(under != m_boxes.rend() ? under->rgb : toQRgb(m_backColor)));
    for (auto b = first; b != m_boxes.end(); ++b) {
        const QRect shown = b->rect & area;
        if (!shown.isEmpty())
            p.fillRect(shown.translated(origin), QColor::fromRgb(b->rgb));
    }
}

std::optional<Color> Surface::readPixel(int x, int y) const
{
    if (!rect().contains(x, y))
        return std::nullopt;
    if (!m_raster.isNull())
        return fromQRgb(reinterpret_cast<const QRgb *>(m_raster.constScanLine(y))[x]);
    const auto top = std::find_if(m_boxes.rbegin(), m_boxes.rend(),
                                  [&](const Box &b) { return b.rect.contains(x, y); });
    return fromQRgb(top != m_boxes.rend() ? top->rgb : toQRgb(m_backColor));
}

void Surface::setBackColor(Color c)
{
    m_backColor = c;
    clear();
}

void Surface::clear()
{
    if (m_raster.isNull())
        clearBoxes();
    else
        paintBackground(m_raster, m_background);
    changed(rect());
}

// The back colour, with `picture` over it. Qt 6.4.2 splits a drawImage() of
// 96 rows or more over its thread pool and waits for every part, for ever
// when a pool thread cannot start; so a picture with transparency goes on in
// bands of fewer rows, each painted on the calling thread. An opaque picture
// is copied row by row.
void Surface::paintBackground(QImage &raster, const QImage &picture) const
{
    const QRect covered = picture.rect() & raster.rect();
    const bool opaque = picture.format() == QImage::Format_RGB32;
    if (!opaque || covered != raster.rect())
        raster.fill(toQRgb(m_backColor));
    if (covered.isEmpty())
        return;
    uchar *bits = raster.bits();
    const qsizetype stride = raster.bytesPerLine();
    if (opaque) {
        const size_t rowBytes = size_t(covered.width()) * sizeof(QRgb);
        for (int y = 0; y < covered.height(); ++y)
            std::memcpy(bits + y * stride, picture.constScanLine(y), rowBytes);
        return;
    }
    constexpr int BandRows = 64;
    for (int top = 0; top < covered.height(); top += BandRows) {
        const int rows = std::min(BandRows, covered.height() - top);
        QImage band(bits + top * stride, raster.width(), rows, stride, raster.format());
        QPainter p(&band);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(QPoint(0, 0), picture, QRect(0, top, covered.width(), rows));
    }
}

bool Surface::placePicture(const QImage &picture)
{
    const QSize size = autoSize() && !picture.isNull() ? picture.size() : m_size;
    // Filling the raster and copying an opaque picture into it cannot fail,
    // so those happen in place; a picture with transparency is painted on a
    // raster of its own, which takes the place of the old one only when done.
    const bool cannotFail = picture.isNull() || picture.format() == QImage::Format_RGB32;
    if (m_raster.isNull() && picture.isNull()) {
        clearBoxes();
    } else if (size == m_raster.size() && m_raster.isDetached() && cannotFail) {
        paintBackground(m_raster, picture);
    } else {
        QImage raster = zeroedImage(size, QImage::Format_RGB32);
        if (raster.isNull())
            return false;
        paintBackground(raster, picture);
        m_raster = std::move(raster);
        m_boxes = {};
        m_boxesShown = QImage();
    }
    m_size = size;
    m_background = picture;
    changed(rect());
    return true;
}

} // namespace dotwren
