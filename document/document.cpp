#include "document/document.h"

#include "core/rebuildviews.h"

#include <QImage>

namespace dotwren {

bool Document::paint(MouseButtons buttons, QPointF pos, Color left, Color right, BrushSize size)
{
    // A thick brush touches four cells of each surface: its views repaint once.
    const Surface::Batch canvas(m_surfaces.PicEdit), image(m_surfaces.picMonitor), preview(m_surfaces.PicMon_L);
    return paintStep(m_surfaces, buttons, pos, left, right, size);
}

bool Document::replace(const QImage &picture)
{
    if (!m_surfaces.picMonitor.placePicture(picture))
        return false;
    RebuildViews(m_surfaces);
    return true;
}

void Document::clear()
{
    // Clearing and then removing the picture would tell the watchers twice.
    const Surface::Batch image(m_surfaces.picMonitor), preview(m_surfaces.PicMon_L);
    m_surfaces.picMonitor.clear();
    m_surfaces.picMonitor.placePicture(QImage());
    m_surfaces.PicMon_L.clear();
    m_surfaces.PicMon_L.placePicture(QImage());
    m_surfaces.PicEdit.clear();
}

} // namespace dotwren
