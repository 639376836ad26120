#pragma once

#include <QPointer>
#include <QWidget>

namespace dotwren {

/// A window without a parent, so that it has a task-bar entry of its own,
/// which still belongs to whoever holds this: it goes with the holder at the
/// latest. It may go before, when it deletes itself on close.
template<class Window>
class OwnedWindow
{
public:
    OwnedWindow() = default;
    OwnedWindow(const OwnedWindow &) = delete;
    OwnedWindow &operator=(const OwnedWindow &) = delete;
    ~OwnedWindow() { delete m_window.data(); }

    /// Takes `window`, replacing (and deleting) the one held before.
    void reset(Window *window)
    {
        Q_ASSERT(!window || !window->parent());
        delete m_window.data();
        m_window = window;
    }

    Window *get() const { return static_cast<Window *>(m_window.data()); }
    Window *operator->() const { return get(); }
    explicit operator bool() const { return !m_window.isNull(); }

private:
    // Held as a QWidget, whose destructor is virtual: a holder can then be
    // destroyed where Window is only declared.
    QPointer<QWidget> m_window;
};

} // namespace dotwren
