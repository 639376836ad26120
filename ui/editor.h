#pragma once

#include "document/editorstate.h"
#include "ui/form1.h"
#include "ui/makertexts.h"

#include <memory>

namespace dotwren {

class Prompts;
class QtPrompts;

/// The editor as the program runs it: its state, and the main window that
/// shows it. The state is made first and goes last, so no window or view
/// outlives what it shows; the prompts come before both.
class Editor
{
public:
    /// Questions and messages go to `prompts`, which must outlive the editor;
    /// without one, to Qt's dialogs over the main window.
    explicit Editor(Prompts *prompts = nullptr, MakerTexts texts = MakerTexts::fromBuild());
    ~Editor();
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;

    EditorState &state() { return m_state; }
    MainWindow &window() { return m_window; }

private:
    std::unique_ptr<QtPrompts> m_ownPrompts;
    Prompts &m_prompts;
    EditorState m_state;
    MainWindow m_window;
};

} // namespace dotwren
