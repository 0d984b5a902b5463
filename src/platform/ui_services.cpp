#include "platform/ui_services.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <QWidget>

namespace platform {

void beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void setWaitCursor() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (QApplication::overrideCursor() == nullptr) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void restoreCursor() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

void processMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void focusControl(QWidget* control) {
    if (control == nullptr) return;
    QWidget* window = control->window();
    if (window->isVisible() && !window->isActiveWindow()) {
        window->raise();
        window->activateWindow();
    }
    control->setFocus();
}

void sleepMs(int ms) {
    // A negative wait would turn into an almost endless unsigned one.
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace platform
