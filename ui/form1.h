#pragma once

#include "core/brush.h"
#include "document/editorstate.h"
#include "ui/makertexts.h"
#include "ui/ownedwindow.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class QAction;
class QMenu;

namespace dotwren {

class ReadoutLabel;
class AboutWindow;
class PaletteWindow;
class Prompts;
class SurfaceView;

/// The main window: the canvas with its ruler, the previews, the brush option,
/// the palettes, the eraser and the two colour slots. It shows an EditorState
/// made before it, which outlives it, and turns mouse and menu input into
/// calls on that state.
class MainWindow
    : public QMainWindow
    , private EditorWatcher
{
    Q_OBJECT
public:
    /// Questions and messages go to `prompts`, which outlives the window.
    /// `texts` name the maker on this window and in the About window.
    MainWindow(EditorState &state, Prompts &prompts, QWidget *parent = nullptr,
               MakerTexts texts = MakerTexts::fromBuild());
    ~MainWindow() override;

    EditorState &state() { return m_state; }
    /// The palette window while it exists (hidden or shown), else null.
    PaletteWindow *frm256() const;
    /// The About window while it is open, else null.
    AboutWindow *frmAbout() const;
    /// The window's own background, the gradient the load step puts behind
    /// every control.
    QImage background() const;

    // Controls, named as on the window. The numbered Picture boxes are decoration
    // and take no input.
    QCheckBox *ChkFuto = nullptr;
    QPushButton *cmd256 = nullptr;
    SurfaceView *Picture10 = nullptr; ///< the thick-brush icon beside ChkFuto
    SurfaceView *Picture4 = nullptr;  ///< the green frame around PicMon_L
    SurfaceView *PicRight = nullptr;
    SurfaceView *PicLeft = nullptr;
    SurfaceView *PicMouse = nullptr;
    SurfaceView *PicEdit = nullptr;
    SurfaceView *Frame1 = nullptr;
    SurfaceView *Picture3 = nullptr; ///< the green frame around picMonitor
    SurfaceView *PicBack = nullptr;
    SurfaceView *Picture5 = nullptr; ///< the side panel behind the right-hand column
    ReadoutLabel *LblPoint = nullptr;
    QLabel *LblMe = nullptr;
    SurfaceView *PicMon_L = nullptr;
    SurfaceView *picMonitor = nullptr;
    SurfaceView *Picture8 = nullptr; ///< covers the palette's top-left corner, Line63 on it
    SurfaceView *picColorBox = nullptr;
    SurfaceView *PicErazer = nullptr;
    SurfaceView *Picture6 = nullptr; ///< the mouse's cord
    SurfaceView *Picture1 = nullptr; ///< the mouse's shadow
    SurfaceView *Picture7 = nullptr; ///< the cord's shadow
    SurfaceView *Picture9 = nullptr; ///< the eraser's shadow

    QMenu *mnuFIle = nullptr;
    QAction *mnuFileNew = nullptr;
    QAction *mnuFileOpen = nullptr;
    QAction *mnuFileSaveAs = nullptr; ///< the overwrite save, Ctrl+S: no name asked, despite its name
    /// The save-with-a-name submenu: an entry for each of fileFormats() that
    /// has one, named and ordered as the table has them.
    QMenu *mnuFileNewName = nullptr;
    QAction *mnuFileQuit = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuHelpVer = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void createMenus();
    void drawRuler();
    void loadStep();
    void unloadStep();

    void slotChanged(ColorSlot slot, Color color) override;
    void brushSizeChanged(BrushSize size) override;

    void picEditPress(MouseButtons button, QPointF pos);
    void picEditMove(MouseButtons buttons, QPointF pos);
    void picEditRelease();

    void DrawPalette16();
    void DrawPalette256();
    /// The palette window, made if it is not there; `forTable` when the table
    /// is painted over all of it at once, so it need not draw its stored picture.
    PaletteWindow *loadPaletteWindow(bool forTable);
    void cmd256Click();
    void showVersion();

    EditorState &m_state;
    Prompts &m_prompts;
    const MakerTexts m_texts;
    OwnedWindow<PaletteWindow> m_frm256;
    QPointer<AboutWindow> m_frmAbout; ///< a child: it goes with the widget tree
    bool m_centred = false;
};

} // namespace dotwren
