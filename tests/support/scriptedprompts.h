#pragma once

#include "core/prompts.h"

#include <QList>

#include <optional>
#include <utility>

/// Answers the file dialogs from a queue and records everything it was shown.
class ScriptedPrompts : public dotwren::Prompts
{
public:
    struct Dialog
    {
        bool saving = false;
        dotwren::FileDialogState seen; ///< the state as the dialog opened
    };
    struct Message
    {
        QString text;
        dotwren::MessageIcon icon;
        bool whileBusy = false; ///< shown under the wait pointer
    };

    /// The next dialog returns `path`; nothing means the user cancels. With a
    /// path, `filter` is the index of the filter the user leaves showing; -1
    /// keeps the one the dialog opened on.
    void answer(std::optional<QString> path, int filter = -1) { m_answers.append({std::move(path), filter}); }

    std::optional<QString> openFileName(dotwren::FileDialogState &state) override { return ask(state, false); }
    std::optional<QString> saveFileName(dotwren::FileDialogState &state) override { return ask(state, true); }
    void message(const QString &text, dotwren::MessageIcon icon) override { messages.append({text, icon, busy}); }
    void showBusy(bool on) override
    {
        busyCalls.append(on);
        busy = on;
    }

    QList<Dialog> dialogs;
    QList<Message> messages;
    int unanswered = 0;    ///< dialogs shown with no answer queued
    QList<bool> busyCalls; ///< every showBusy() in order
    bool busy = false;

private:
    std::optional<QString> ask(dotwren::FileDialogState &state, bool saving)
    {
        dialogs.append({saving, state});
        if (m_answers.isEmpty()) {
            ++unanswered;
            return std::nullopt;
        }
        const auto [path, filter] = m_answers.takeFirst();
        if (path) {
            state.fileName = *path;
            if (!state.filters.isEmpty())
                state.selectedFilter = state.filters.at(filter >= 0 ? filter : state.filterIndex());
        }
        return path;
    }

    QList<std::pair<std::optional<QString>, int>> m_answers;
};
