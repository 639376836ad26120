// Compiled once for each PROBE_ case, each a mistake in a geometry table
// that the compiler must refuse.

#include "ui/controltable.h"
#include "ui/form1_geometry.h"

#include <array>

using namespace dotwren;

namespace {

struct Row
{
    const char *name;
    const char *container;
};

#if defined(PROBE_UNKNOWN_NAME)
[[maybe_unused]] constexpr form1geometry::ControlSet::Name name("PicMonL");
#elif defined(PROBE_DUPLICATE_NAME)
constexpr std::array Rows = {Row{"Frame", "window"}, Row{"Box", "Frame"}, Row{"Box", "window"}};
[[maybe_unused]] constexpr auto containers = controltable::containers(Rows, "window");
#elif defined(PROBE_CONTAINER_AFTER)
constexpr std::array Rows = {Row{"Box", "Frame"}, Row{"Frame", "window"}};
[[maybe_unused]] constexpr auto containers = controltable::containers(Rows, "window");
#else
#error "no probe chosen"
#endif

} // namespace
