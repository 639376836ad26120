#pragma once

class QWidget;

namespace dotwren {

/// The buttons a window's title bar is to offer; none offers maximise.
enum class TitleBarButtons {
    Close,
    MinimiseAndClose,
};

/// How a window that another of ours owns stands to it.
enum class Owner {
    Follows,  ///< minimised, raised and listed with its owner, as the desktop likes
    GoesAlone ///< minimised on its own, never taking its owner with it; not listed of its own
};

/// Asks the desktop for a fixed border and a title bar with exactly
/// `buttons`, each time the window is shown. On X11 that is the Motif hints,
/// which Qt would write with resizing allowed; elsewhere the window's flags
/// and fixed size are all there is. A window manager may still offer more
/// (openbox keeps minimise and maximise), but a fixed size keeps maximise
/// from doing anything.
void askForTitleBar(QWidget *window, TitleBarButtons buttons, Owner owner = Owner::Follows);

} // namespace dotwren
