#pragma once

#include "core/brush.h"
#include "core/color.h"

#include <QImage>
#include <QWidget>

class QCheckBox;

namespace dotwren {

class Surface;
class SurfaceView;

/// The 256-colour palette window, "frm256": a top-level window of its own with
/// a task-bar entry, placed by the desktop. Presses on its palette surface
/// report the colour under the pointer; the main window stores it in a slot.
/// Closing the window destroys it, everything painted in it included.
class PaletteWindow : public QWidget
{
    Q_OBJECT
public:
    /// What the palette surface holds when the window is made.
    enum class Start {
        StoredPicture, ///< the stored palette picture
        ForTable,      ///< nothing yet: DrawPalette256 paints all of it right after
    };

    /// Creates the window hidden and runs its load step (the gradient).
    explicit PaletteWindow(Start start = Start::StoredPicture);
    ~PaletteWindow() override;

    /// The palette surface, for DrawPalette256; painting it works while the
    /// window is still hidden.
    Surface &paletteSurface();
    /// The window's own background, the gradient it paints behind its controls.
    QImage background() const;

    // Controls, named as on the window.
    QCheckBox *ChkMae = nullptr;
    SurfaceView *PicColor256 = nullptr;

signals:
    /// A press on PicColor256: the button as the brush counts it and the
    /// colour under the pointer.
    void picked(dotwren::MouseButtons button, dotwren::Color color);
    /// The window is being unloaded, shown or hidden; it is deleted right after.
    /// Sent once, however often close() is called.
    void unloaded();
    /// The desktop minimised the window, or brought it back.
    void minimisedChanged(bool minimised);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadStep();
    void picColor256Press(MouseButtons button, QPointF pos);
    void picColor256Release();
    void chkMaeClick(bool checked);

    bool m_unloaded = false;
};

} // namespace dotwren
