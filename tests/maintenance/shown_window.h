#pragma once
// The window of a type that is up (a modal one being shown), for the tests
// that drive a window its opener runs modally.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace maintenance_fixture {

template <typename Window> Window* shownWindow() {
    if (auto* modal = qobject_cast<Window*>(QApplication::activeModalWidget())) return modal;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Window*>(top); found && found->isVisible()) return found;
    return nullptr;
}

// Runs drive once a window of the type is shown (the events of its opener's
// questions run before it is).
template <typename Window> void whenShown(std::function<void(Window&)> drive) {
    auto* timer = new QTimer(QApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, drive] {
        if (Window* w = shownWindow<Window>()) {
            timer->stop();
            timer->deleteLater();
            drive(*w);
        }
    });
    timer->start();
}

} // namespace maintenance_fixture
