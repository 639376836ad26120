/*
 * An empty body lets main() call this without a platform check.
 */
#include "platform/quitonsignal.h"

namespace dotwren {

void quitOnTerminationSignals() {}

} // namespace dotwren
