// Read, never compiled: the include check must refuse this file.
#include "core/surface.h"
#include "ui/form1.h"
