#pragma once

#include "platform/registry.h"

#include <memory>

namespace dotwren {

/// The registry the About window reads: on Windows the system's own, elsewhere
/// the stand-in that names a system information program installed here.
std::unique_ptr<Registry> makeSystemRegistry();

} // namespace dotwren
