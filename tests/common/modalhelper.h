#pragma once

// Driving modal windows of a given class: the action runs once such a window
// is the active modal widget, from inside its modal run.

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

/** The waits still polling; a test that ends drops them, so none acts in the next test. */
inline QList<QPointer<QTimer>> &pendingModalWaits()
{
    static QList<QPointer<QTimer>> waits;
    return waits;
}

inline void cancelModalWaits()
{
    for (const QPointer<QTimer> &t : pendingModalWaits())
        delete t.data();
    pendingModalWaits().clear();
}

/**
 * Runs action with the window once a modal window of class W is up (polling
 * every 10 ms, giving up after timeoutMs). Other modal windows above or below
 * it are passed by, so that nested dialogs can each be awaited.
 */
template<class W>
void whenModalOf(std::function<void(W *)> action, int timeoutMs = 20000)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    pendingModalWaits().append(timer);
    auto remaining = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, remaining] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
