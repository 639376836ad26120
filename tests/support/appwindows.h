#pragma once

// The program's three windows, as the tests that open them all name them.

#include "ui/form1.h"
#include "ui/frm256.h"
#include "ui/frmabout.h"

#include <QAction>
#include <QMetaType>
#include <QPushButton>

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

} // namespace appwindows

Q_DECLARE_METATYPE(appwindows::Which)
