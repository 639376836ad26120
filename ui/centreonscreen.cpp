#include "ui/centreonscreen.h"

#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace dotwren {

namespace {

QMargins frameMarginsOf(const QWidget *window)
{
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

/// The size the window is to have: its layout settled and its limits kept.
/// What size() says may still be the native window's first size, which the
/// window system has not yet been told otherwise.
QSize settledSize(QWidget *window)
{
    if (QLayout *layout = window->layout())
        layout->activate();
    return window->size().expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
}

/// What the window was centred with, and the client rectangle it was given.
struct Centring
{
    QSize size;
    QMargins margins;
    QRect client;
};

Centring centreWith(QWidget *window, const QScreen *screen, const QSize &size, const QMargins &margins)
{
    if (!screen)
        return {size, margins, window->geometry()};
    const QSize frame = QRect(QPoint(), size).marginsAdded(margins).size();
    // The client rectangle: that is what setGeometry places on a window,
    // whatever Qt last heard about the frame.
    const QRect client(framePosition(frame, screen->availableGeometry()) + QPoint(margins.left(), margins.top()), size);
    window->setGeometry(client);
    return {size, margins, client};
}

/// Watches the native window until the window system has put it where it
/// was asked to, at the size it was centred on, and shows it; by then a
/// window manager has told the frame it put around it.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget *window, QScreen *screen, const Centring &centring)
        : QObject(window)
        , m_window(window)
        , m_screen(screen)
        , m_centring(centring)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowStateChange: check(static_cast<QWindow *>(watched)); break;
        case QEvent::Hide: stop(static_cast<QWindow *>(watched)); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void check(QWindow *handle)
    {
        if (m_done)
            return;
        // Maximised, full screen or minimised, it is the desktop's to place.
        if (handle->windowStates() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
            stop(handle);
            return;
        }
        const QMargins margins = frameMarginsOf(m_window);
        const QSize size = settledSize(m_window);
        if (margins != m_centring.margins || size != m_centring.size) {
            m_centring = centreWith(m_window, m_screen, size, margins);
            return;
        }
        // The native geometry is what the window system last reported: once
        // it is the one asked for, every answer to the request is in.
        if (handle->isExposed() && handle->geometry() == m_centring.client)
            stop(handle);
    }

    void stop(QWindow *handle)
    {
        if (m_done)
            return;
        m_done = true;
        handle->removeEventFilter(this);
        deleteLater();
    }

    QWidget *m_window;
    QPointer<QScreen> m_screen;
    Centring m_centring;
    bool m_done = false;
};

int startAlong(int frame, int areaStart, int areaLength)
{
    return frame > areaLength ? areaStart : areaStart + (areaLength - frame) / 2;
}

} // namespace

QPoint framePosition(const QSize &frame, const QRect &area)
{
    return {startAlong(frame.width(), area.left(), area.width()),
            startAlong(frame.height(), area.top(), area.height())};
}

void centreOnScreen(QWidget *window, QScreen *screen)
{
    if (!screen)
        screen = window->screen();
    const Centring centring = centreWith(window, screen, settledSize(window), frameMarginsOf(window));
    if (QWindow *handle = window->windowHandle())
        handle->installEventFilter(new FrameWatch(window, screen, centring));
}

} // namespace dotwren
