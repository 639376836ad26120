/*
 * Keeps the two slot colours and the brush size that each paint step hands to the document, and
 * funnels every slot write through setSlot(), the one place that tells the watchers of it.
 */
#include "document/editorstate.h"

#include <utility>

namespace dotwren {

EditorState::EditorState(Prompts &prompts, QString dialogFolder)
    : m_files(m_document, prompts, std::move(dialogFolder))
{
}

void EditorState::setSlot(ColorSlot slot, Color color)
{
    (slot == ColorSlot::Left ? m_left : m_right) = color;
    // A watcher must not add or remove watchers from inside this call, since changing m_watchers
    // would invalidate the loop.
    for (EditorWatcher *watcher : m_watchers)
        watcher->slotChanged(slot, color);
}

void EditorState::storeInSlot(MouseButtons button, Color color)
{
    setSlot(slotFor(button), color);
}

void EditorState::eraseSlot(MouseButtons button)
{
    storeInSlot(button, TransparentColor);
}

bool EditorState::pickInto(MouseButtons button, const Surface &palette, QPointF pos)
{
    const std::optional<Color> color = colorUnder(palette, pos);
    if (!color)
        return false;
    storeInSlot(button, *color);
    return true;
}

void EditorState::setBrushSize(BrushSize size)
{
    m_brushSize = size;
    for (EditorWatcher *watcher : m_watchers)
        watcher->brushSizeChanged(size);
}

bool EditorState::paintStep(MouseButtons buttons, QPointF pos)
{
    return m_document.paint(buttons, pos, m_left, m_right, m_brushSize);
}

void EditorState::addWatcher(EditorWatcher *watcher)
{
    m_watchers.push_back(watcher);
}

void EditorState::removeWatcher(EditorWatcher *watcher)
{
    // A watcher added twice loses both entries here; one that was never added changes nothing.
    std::erase(m_watchers, watcher);
}

} // namespace dotwren
