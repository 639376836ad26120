#include "platform/dialogsettings.h"

namespace dotwren {

// The settings' folder was moved for the whole run already.
DialogSettingsForThisRun::DialogSettingsForThisRun() = default;
DialogSettingsForThisRun::~DialogSettingsForThisRun() = default;

} // namespace dotwren
