#include "ui/fixedsizeguard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace dotwren {

namespace {

constexpr Qt::WindowStates ScreenFilling = Qt::WindowMaximized | Qt::WindowFullScreen;

/// Follows one widget's native window: it is made anew when its flags change.
class FixedSizeGuard : public QObject
{
public:
    explicit FixedSizeGuard(QWidget *window)
        : QObject(window)
        , m_widget(window)
        , m_wayland(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    {
        window->installEventFilter(this);
        watch(window->windowHandle());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget) {
            if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
                watch(m_widget->windowHandle());
            return false;
        }
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::WindowStateChange && event->spontaneous()) {
            // The compositor's word: it has put the window in that state, or taken it out.
            if (!(m_window->windowStates() & ScreenFilling)) {
                if (m_lifted)
                    restoreLimit();
            } else if (m_wayland) {
                m_giveBack = true;
            } else {
                giveBack();
            }
        } else if (event->type() == QEvent::Expose && m_giveBack) {
            // On Wayland the screen-sized frame must be on screen before the
            // state is given back, or the compositor sees no change to answer.
            m_giveBack = false;
            giveBack();
        }
        return false;
    }

private:
    void watch(QWindow *window)
    {
        if (!window || window == m_window)
            return;
        if (m_window) {
            m_window->removeEventFilter(this);
            m_window->disconnect(this);
        }
        m_window = window;
        m_lifted = false;
        m_giveBack = false;
        window->installEventFilter(this);
        // Sent as the request leaves, before any answer: the size the answer
        // brings must then be one the window may take.
        connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            // A window manager on X11 sizes a window as it likes; the limit
            // there tells it not to offer maximise, and stays.
            if ((state & ScreenFilling) && m_wayland && !m_lifted && m_window) {
                m_lifted = true;
                m_window->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            }
        });
    }

    void giveBack()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_window)
                    m_window->setWindowStates(m_window->windowStates() & ~ScreenFilling);
            },
            Qt::QueuedConnection);
    }

    void restoreLimit()
    {
        m_lifted = false;
        m_window->setMaximumSize(m_widget->maximumSize());
    }

    QWidget *m_widget;
    const bool m_wayland;
    QPointer<QWindow> m_window;
    bool m_lifted = false;
    bool m_giveBack = false;
};

} // namespace

void guardFixedSize(QWidget *window)
{
    // Windows gives a window a sizing border unless told otherwise, and with
    // it resize pointers at the edges of a window whose size never changes.
    window->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    new FixedSizeGuard(window);
}

} // namespace dotwren
