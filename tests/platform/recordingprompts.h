#pragma once

#include "core/prompts.h"

#include <QList>
#include <utility>

namespace dotwren::testing {

/// Prompts that answer every file dialog with a cancel and remember each message.
class RecordingPrompts : public Prompts
{
public:
    std::optional<QString> openFileName(FileDialogState &) override { return std::nullopt; }
    std::optional<QString> saveFileName(FileDialogState &) override { return std::nullopt; }
    void message(const QString &text, MessageIcon icon) override { messages.append({text, icon}); }

    QList<std::pair<QString, MessageIcon>> messages;
};

} // namespace dotwren::testing
