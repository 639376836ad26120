#pragma once

#include "core/brush.h"
#include "core/editorsurfaces.h"

#include <QPointF>

class QImage;

namespace dotwren {

/// The image and its two views, kept in agreement: every change to the image
/// goes through here and reaches the views in the same command. A view that
/// shows one of the surfaces watches it (watching does not change it) and
/// hears of each command once, when the command is done; a command that
/// changes nothing on a surface tells that surface's watchers nothing.
class Document
{
public:
    Document() = default;
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    const EditorSurfaces &surfaces() const { return m_surfaces; }
    const Surface &PicEdit() const { return m_surfaces.PicEdit; }
    const Surface &picMonitor() const { return m_surfaces.picMonitor; }
    const Surface &PicMon_L() const { return m_surfaces.PicMon_L; }

    /// One step of the brush at canvas position `pos` (see dotwren::paintStep()).
    /// False, with nothing painted, when no button is held.
    bool paint(MouseButtons buttons, QPointF pos, Color left, Color right, BrushSize size);
    /// An opened picture becomes the image, and the views show its top-left
    /// 32 x 32 pixels. False, with nothing changed, when there is no memory
    /// for it.
    bool replace(const QImage &picture);
    /// New: the image and both views empty. The image keeps its size.
    void clear();

private:
    EditorSurfaces m_surfaces;
};

} // namespace dotwren
