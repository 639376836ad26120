// Read, never compiled: a widget-free source must not include this header.
#include "platform/registry.h"
#include "platform/stayontop.h"
