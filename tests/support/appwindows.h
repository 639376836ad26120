#pragma once

// The program's three windows, as the tests that open them all name them.

#include "ui/form1.h"
#include "ui/frm256.h"
#include "ui/frmabout.h"

#include <QAction>
#include <QMetaType>
#include <QPushButton>
#include <QTest>

namespace appwindows {

enum class Which { Main, Palette, About };

inline constexpr Which All[] = {Which::Main, Which::Palette, Which::About};

inline QWidget *windowOf(dotwren::MainWindow &w, Which which)
{
    switch (which) {
    case Which::Main: return &w;
    case Which::Palette: return w.frm256();
    case Which::About: return w.frmAbout();
    }
    return nullptr;
}

/// Shows the main window, and from it the palette and About windows, as a user would.
inline void openAll(dotwren::MainWindow &w)
{
    w.show();
    w.cmd256->click();
    w.mnuHelpVer->trigger();
}

/// The columns "which" and "state" of a data function, with a row for each
/// way a window is asked to fill the screen that the tests try.
inline void screenFillingRows()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("main window, maximised") << Which::Main << Qt::WindowMaximized;
    QTest::newRow("palette window, maximised") << Which::Palette << Qt::WindowMaximized;
    QTest::newRow("About window, maximised") << Which::About << Qt::WindowMaximized;
    QTest::newRow("main window, full screen") << Which::Main << Qt::WindowFullScreen;
    QTest::newRow("About window, full screen") << Which::About << Qt::WindowFullScreen;
}

} // namespace appwindows

Q_DECLARE_METATYPE(appwindows::Which)
Q_DECLARE_METATYPE(Qt::WindowState)
