#include "core/surface.h"

#include <QPainter>

#include <algorithm>

namespace dotwren {

Surface::Surface(QSize size, Color backColor, Sizing sizing)
    : m_raster(size, QImage::Format_RGB32)
    , m_backColor(backColor)
    , m_sizing(sizing)
{
    m_raster.fill(toQRgb(m_backColor));
}

Surface::Surface(const Surface &other)
    : m_raster(other.m_raster)
    , m_background(other.m_background)
    , m_backColor(other.m_backColor)
    , m_sizing(other.m_sizing)
{
}

Surface::~Surface()
{
    if (m_watcher)
        m_watcher->surfaceGone(*this);
}

void Surface::changed(const QRect &r)
{
    if (m_watcher && !r.isEmpty())
        m_watcher->surfaceChanged(r);
}

void Surface::setPixel(int x, int y, Color c)
{
    if (!m_raster.rect().contains(x, y))
        return;
    // Direct scan-line access: setPixel() on QImage detaches and checks format every call.
    reinterpret_cast<QRgb *>(m_raster.scanLine(y))[x] = toQRgb(c);
    changed(QRect(x, y, 1, 1));
}

void Surface::fillClipped(const QRect &r, Color c)
{
    const QRect clipped = r & m_raster.rect();
    if (clipped.isEmpty())
        return;
    const QRgb rgb = toQRgb(c);
    // One detach for the whole box, not one per row as scanLine() would do.
    uchar *bits = m_raster.bits();
    const qsizetype stride = m_raster.bytesPerLine();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(bits + y * stride);
        std::fill(line + clipped.left(), line + clipped.right() + 1, rgb);
    }
    changed(clipped);
}

void Surface::fillBox(int x1, int y1, int x2, int y2, Color c)
{
    fillClipped(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))), c);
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

std::optional<Color> Surface::readPixel(int x, int y) const
{
    if (!m_raster.rect().contains(x, y))
        return std::nullopt;
    return fromQRgb(reinterpret_cast<const QRgb *>(m_raster.constScanLine(y))[x]);
}

void Surface::setBackColor(Color c)
{
    m_backColor = c;
    clear();
}

void Surface::clear()
{
    m_raster.fill(toQRgb(m_backColor));
    if (!m_background.isNull()) {
        QPainter p(&m_raster);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(0, 0, m_background);
    }
    changed(m_raster.rect());
}

void Surface::placePicture(const QImage &picture)
{
    m_background = picture;
    if (autoSize() && !picture.isNull() && picture.size() != m_raster.size())
        m_raster = QImage(picture.size(), QImage::Format_RGB32);
    clear();
}

} // namespace dotwren
