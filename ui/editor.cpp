#include "ui/editor.h"

#include "document/dialogfolder.h"
#include "ui/qtprompts.h"

namespace dotwren {

Editor::Editor(Prompts *prompts, MakerTexts texts)
    : m_ownPrompts(prompts ? nullptr : std::make_unique<QtPrompts>(nullptr))
    , m_prompts(prompts ? *prompts : *m_ownPrompts)
    , m_state(m_prompts, dialogStartFolder())
    , m_window(m_state, m_prompts, nullptr, std::move(texts))
{
    // Qt's dialogs open over the window, which comes after the prompts.
    if (m_ownPrompts)
        m_ownPrompts->setParent(&m_window);
}

Editor::~Editor() = default;

} // namespace dotwren
