#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

/// Runs `act` on the modal widget of type T once it is up; the dialog's own
/// event loop delivers the timer. A failed check inside `act` returns early,
/// so the dialog is closed here rather than left to hang.
template<typename T>
void whenShown(std::function<void(T *)> act, bool *seen)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *seen = true;
            act(w);
            if (w->isVisible())
                w->close();
        }
    });
    timer->start();
}
