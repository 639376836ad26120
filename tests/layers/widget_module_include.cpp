// Must not compile as a source of a widget-free level, though Qt's include
// root would find this header.
#include <QtWidgets/QLabel>
