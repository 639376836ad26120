#pragma once

#include "colour/colorslot.h"
#include "core/brush.h"
#include "document/document.h"
#include "document/filecommands.h"

#include <QPointF>
#include <QString>

#include <vector>

namespace dotwren {

class Prompts;
class Surface;

/// Whoever shows the colour slots or the brush size: told of every write,
/// once it is done, in the order the watchers were added. A watcher that goes
/// before the state removes itself.
class EditorWatcher
{
public:
    virtual void slotChanged(ColorSlot slot, Color color) = 0;
    virtual void brushSizeChanged(BrushSize size) = 0;

protected:
    ~EditorWatcher() = default;
};

/// What the user edits and edits with: the image and its two views, the two
/// colour slots, the brush size and the file commands. The windows show it
/// and act on it; it is made before the first of them and outlives them all,
/// so nothing that shows it has to survive it.
class EditorState
{
public:
    /// Questions and messages go to `prompts`, which must outlive the state;
    /// the file dialogs start in `dialogFolder` (see dialogStartFolder()).
    EditorState(Prompts &prompts, QString dialogFolder);
    EditorState(const EditorState &) = delete;
    EditorState &operator=(const EditorState &) = delete;

    Document &document() { return m_document; }
    const Document &document() const { return m_document; }
    FileCommands &files() { return m_files; }
    const FileCommands &files() const { return m_files; }

    /// The left slot starts black, the right one TransparentColor; the
    /// swatches take them from here when they are made.
    Color slot(ColorSlot slot) const { return slot == ColorSlot::Left ? m_left : m_right; }
    /// Any colour, TransparentColor included; the watchers are told even
    /// when it is the colour the slot held.
    void setSlot(ColorSlot slot, Color color);
    /// The slot a press with `button` addresses (see slotFor()) becomes `color`.
    void storeInSlot(MouseButtons button, Color color);
    /// The eraser's press: the slot `button` addresses becomes TransparentColor.
    void eraseSlot(MouseButtons button);
    /// A press on a palette: the colour under `pos` goes into the slot
    /// `button` addresses. Outside the palette nothing changes: false then.
    bool pickInto(MouseButtons button, const Surface &palette, QPointF pos);

    /// Thin until set.
    BrushSize brushSize() const { return m_brushSize; }
    void setBrushSize(BrushSize size);

    /// A press or a move on the canvas: paints with the slots and the brush
    /// size as they are now (see Document::paint()). False, with nothing
    /// painted, when no button is held.
    bool paintStep(MouseButtons buttons, QPointF pos);

    void addWatcher(EditorWatcher *watcher);
    void removeWatcher(EditorWatcher *watcher);

private:
    Document m_document;
    FileCommands m_files;
    Color m_left = rgbColor(0, 0, 0);
    Color m_right = TransparentColor;
    BrushSize m_brushSize = BrushSize::Thin;
    std::vector<EditorWatcher *> m_watchers;
};

} // namespace dotwren
