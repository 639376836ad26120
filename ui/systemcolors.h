#pragma once

#include "core/color.h"

namespace dotwren {

/// The desktop's colours the controls use, read from the application palette.
Color systemWindowColor();
Color systemShadowColor();
Color systemWindowTextColor();

} // namespace dotwren
