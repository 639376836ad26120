#include "ui/centreonscreen.h"

#include <QEvent>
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

void centreWithMargins(QWidget *window, const QScreen *screen, const QMargins &margins)
{
    if (!screen)
        return;
    QRect frame = QRect(QPoint(), window->size()).marginsAdded(margins);
    frame.moveCenter(screen->availableGeometry().center());
    // The client rectangle: that is what setGeometry places on a window,
    // whatever Qt last heard about the frame.
    window->setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), window->size()));
}

/// Watches the native window until its first expose, by which time a window
/// manager has told the frame it put around it.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget *window, QScreen *screen, const QMargins &centredWith)
        : QObject(window)
        , m_window(window)
        , m_screen(screen)
        , m_centredWith(centredWith)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose: recentreIfFramed(event->type() == QEvent::Expose); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void recentreIfFramed(bool last)
    {
        const QMargins margins = frameMarginsOf(m_window);
        if (margins != m_centredWith) {
            m_centredWith = margins;
            centreWithMargins(m_window, m_screen, margins);
        }
        if (last) {
            m_window->windowHandle()->removeEventFilter(this);
            deleteLater();
        }
    }

    QWidget *m_window;
    QPointer<QScreen> m_screen;
    QMargins m_centredWith;
};

} // namespace

void centreOnScreen(QWidget *window, QScreen *screen)
{
    if (!screen)
        screen = window->screen();
    const QMargins margins = frameMarginsOf(window);
    centreWithMargins(window, screen, margins);
    if (QWindow *handle = window->windowHandle())
        handle->installEventFilter(new FrameWatch(window, screen, margins));
}

} // namespace dotwren
