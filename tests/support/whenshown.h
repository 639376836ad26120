#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

/// Runs `act` on the modal widget of type T once it is up; the dialog's own
/// event loop delivers the timer. A failed check inside `act` returns early,
/// so the dialog is closed here rather than left to hang. When no such
/// widget comes up within `patienceMs`, the test fails saying what it waited
/// for, and whatever window is holding the call is closed, so that the call
/// returns and the test ends there.
template<typename T>
void whenShown(std::function<void(T *)> act, bool *seen, int patienceMs = 10000)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    const QDeadlineTimer deadline(patienceMs);
    // A call that returned without showing anything has been failed by its
    // test already: this test's wait does not reach into the next one.
    const QByteArray test = QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
    QObject::connect(timer, &QTimer::timeout, [timer, act, seen, deadline, test, patienceMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *w = qobject_cast<T *>(modal)) {
            timer->stop();
            timer->deleteLater();
            *seen = true;
            act(w);
            if (w->isVisible())
                w->close();
            return;
        }
        if (!deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag() != test)
            return;
        const QString instead = modal
            ? QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ') + modal->objectName()
            : QStringLiteral("none");
        QTest::qFail(qPrintable(QStringLiteral("waited %1 ms for a %2 to come up; the modal window: %3")
                                    .arg(patienceMs)
                                    .arg(QString::fromLatin1(T::staticMetaObject.className()), instead)),
                     __FILE__, __LINE__);
        bool closed = false;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible()) {
                dialog->reject();
                closed = true;
            }
        }
        if (modal && modal->isVisible()) {
            modal->close();
            closed = true;
        }
        // Nothing on the screen holds it: end every event loop that is running.
        if (!closed)
            QCoreApplication::exit(1);
    });
    timer->start();
}
