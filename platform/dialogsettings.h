#pragma once

namespace dotwren {

/// While one lives, Qt's own file dialog reads and writes its settings (its
/// folder history, view and column widths) where they last for this run only.
///
/// Elsewhere the settings' folder is moved once for the whole run
/// (keepNoSettings()), and this does nothing. Windows keeps them in the
/// registry, which has no such folder: there the current user's part of the
/// registry is lent, for the dialog's life, a key of this run's that the
/// system keeps in memory alone and that goes when the program ends.
class DialogSettingsForThisRun
{
public:
    DialogSettingsForThisRun();
    ~DialogSettingsForThisRun();
    DialogSettingsForThisRun(const DialogSettingsForThisRun &) = delete;
    DialogSettingsForThisRun &operator=(const DialogSettingsForThisRun &) = delete;
};

} // namespace dotwren
