// Compiles as a source of a widget-free level: QtGui is there.
#include <QtGui/qtguiglobal.h>
