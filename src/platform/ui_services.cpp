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

namespace {

class InputEater : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            // An accepted close event would close the window all the same.
            event->ignore();
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

UserInputBlock::UserInputBlock() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        filter_ = new InputEater(app);
        app->installEventFilter(filter_);
    }
}

UserInputBlock::~UserInputBlock() {
    delete filter_;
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
