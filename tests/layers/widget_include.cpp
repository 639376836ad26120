// Must not compile as a source of a widget-free level.
#include <QWidget>
