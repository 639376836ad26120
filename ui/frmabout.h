#pragma once

#include "ui/creditscroll.h"
#include "ui/makertexts.h"

#include <QFont>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace dotwren {

class FileProbe;
class LinkOpener;
class ProgramLauncher;
class Prompts;
class Registry;
class SurfaceView;
class WrapAnywhereLabel;

/// The desktop services the About window uses. Each one left empty is the
/// real one of this desktop; tests pass their own.
struct AboutServices
{
    Registry *registry = nullptr;
    FileProbe *files = nullptr;
    ProgramLauncher *launcher = nullptr;
    LinkOpener *links = nullptr;
};

/// The About window: title, version, description, the maker's details and
/// links, the scrolling credit, and a button that starts the system
/// information program. It is modeless, deletes itself when closed and runs
/// its load step each time it is created, so the credit starts again below
/// its strip.
///
/// The main window creates it as its child when there is none, with its own
/// prompts and maker's texts, keeps it in a QPointer and shows it; its unload
/// step calls close() on it.
class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    /// `prompts` and the services must outlive the window. With a parent the
    /// window stays off the task bar and is destroyed with it at the latest.
    explicit AboutWindow(Prompts &prompts, QWidget *parent = nullptr, AboutServices services = {},
                         MakerTexts texts = MakerTexts::fromBuild());
    ~AboutWindow() override;

    /// The two credit lines, joined by a carriage return and a line feed:
    /// the one text both measured and printed.
    QString creditText() const { return m_creditText; }
    const CreditScroll &credit() const { return *m_credit; }

    /// One tick of Timer1: moves the credit.
    void timer1Tick();

    // Controls, named as on the window.
    SurfaceView *Picture4 = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    WrapAnywhereLabel *Label4 = nullptr;
    QPushButton *cmdOK = nullptr;
    SurfaceView *picIcon = nullptr;
    QLabel *Label6 = nullptr;
    QPushButton *cmdSysInfo = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *LblMail = nullptr;
    QLabel *Label3 = nullptr;
    SurfaceView *Picture1 = nullptr;
    SurfaceView *Picture2 = nullptr;
    QTimer *Timer1 = nullptr;

signals:
    /// The window is closing; it is deleted right after.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void loadStep();
    void printCredit();
    void placeCredit();
    void label1Click();
    void lblMailClick();
    void cmdSysInfoClick();

    Prompts &m_prompts;
    MakerTexts m_texts;
    std::unique_ptr<Registry> m_ownRegistry;
    std::unique_ptr<FileProbe> m_ownFiles;
    std::unique_ptr<ProgramLauncher> m_ownLauncher;
    std::unique_ptr<LinkOpener> m_ownLinks;
    AboutServices m_services;

    QWidget *m_stripInner = nullptr;
    QFont m_creditFont;
    QString m_creditText;
    std::optional<CreditScroll> m_credit;
    bool m_centred = false;
};

/// Texts of the About window that do not name the maker.
namespace abouttexts {

/// The description in Label4, one line-free text of full-width spaces and sentences.
QString description();
/// "ﾊﾞｰｼﾞｮﾝ " and the program's version.
QString versionLine();

} // namespace abouttexts

} // namespace dotwren
