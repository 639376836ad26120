#pragma once

#include <QString>

namespace dotwren {

/// Starts another program and lets it run on its own.
class ProgramLauncher
{
public:
    virtual ~ProgramLauncher() = default;
    /// Starts the program file at `path` without arguments. False when it could not be started.
    virtual bool start(const QString &path) = 0;
};

/// Starts the program as a process of its own; on Windows in a normal window
/// that takes the focus.
class DetachedLauncher : public ProgramLauncher
{
public:
    bool start(const QString &path) override;
};

} // namespace dotwren
