# dotwren_widget_free(TARGET)
#
# Makes a Qt Widgets header in TARGET's own sources a compile error. A target
# that does not link Qt6::Widgets already fails on <QWidget>, but Qt's include
# root would still let <QtWidgets/QWidget> through. Every Widgets header starts
# with <QtWidgets/qtwidgetsglobal.h>, so a stand-in for that one header, found
# before Qt's own, stops that route too; its missing include ends the compile
# there instead of a page of errors from the rest of the header.
set(DOTWREN_WIDGET_GUARD ${CMAKE_BINARY_DIR}/widgetguard)
file(CONFIGURE OUTPUT ${DOTWREN_WIDGET_GUARD}/QtWidgets/qtwidgetsglobal.h
     CONTENT "#error \"Qt Widgets included in a widget-free target: widgets belong in ui/\"\n#include <no-widgets-here>\n")

function(dotwren_widget_free target)
    target_include_directories(${target} BEFORE PRIVATE ${DOTWREN_WIDGET_GUARD})
endfunction()
