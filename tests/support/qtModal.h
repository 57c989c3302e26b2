#pragma once

// Answers the next modal window from inside its own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace nerrik::testing {

/// Runs `action` on the first modal window that appears (polled every 10 ms,
/// for at most 5 s). Call it before the code that opens the window.
inline void WhenModal(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    auto* remaining = new int(500);
    QObject::connect(timer, &QTimer::timeout, [timer, remaining, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && --*remaining > 0)
            return;
        timer->stop();
        timer->deleteLater();
        delete remaining;
        if (modal)
            action(modal);
    });
    timer->start(10);
}

/// Runs `action` inside the event loop of the first modal window of type T,
/// however many other modal windows come and go before it.
template <typename T> void WhenModalOf(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start(10);
}

} // namespace nerrik::testing
