/*
 * Wraps desktop calls of Qt: beep, wait cursor, event processing, input blocking, focus, sleep and
 * the window font. The beep and cursor calls do nothing unless a QApplication exists, while the
 * font call expects one. UserInputBlock works through an event filter on the application object,
 * which sees events before their targets do and drops input for as long as the block lives.
 */
#include "platform/ui_services.h"

#include "platform/canvas.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace platform {

void beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void setWaitCursor() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Override cursors form a stack; setting one only when there is none keeps repeated calls from
    // piling up.
    if (QApplication::overrideCursor() == nullptr) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void restoreCursor() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Empties the whole stack, including cursors that other code has set.
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

// User input is delivered here too unless a UserInputBlock lives, so handlers may run in the
// middle of the caller's work.
void processMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

namespace {

class InputEater : public QObject {
public:
    InputEater(QObject* parent, QWidget* open, std::function<void(QWidget*)> closing)
        : QObject(parent), open_(open), closing_(std::move(closing)) {}

protected:
    // Returning true ends the event here; false lets it go on to its target. Types not listed,
    // such as paint and timer events, pass through, so windows keep repainting.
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
            return !isOpen(watched);
        case QEvent::Close:
            if (isOpen(watched)) return false;
            // An accepted close event would close the window all the same.
            event->ignore();
            // The close is refused in any case; closing is called only when a top-level widget can
            // be named.
            if (closing_)
                if (QWidget* window = windowOf(watched)) closing_(window);
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    // The window's own widget, or the widget of a window the system asks
    // to close.
    static QWidget* windowOf(QObject* watched) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->isWindow() ? widget : nullptr;
        if (auto* window = qobject_cast<QWindow*>(watched))
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == window) return top;
        return nullptr;
    }
    // Input reaches both QWindow and QWidget objects, so both are matched. Widgets are compared by
    // their window, which lets a button inside the open window work. Once the open widget is
    // destroyed, every window is blocked.
    bool isOpen(QObject* watched) const {
        if (open_.isNull()) return false;
        if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window() == open_->window();
        if (auto* window = qobject_cast<QWindow*>(watched)) return window == open_->window()->windowHandle();
        return false;
    }

    QPointer<QWidget> open_;
    std::function<void(QWidget*)> closing_;
};

} // namespace

UserInputBlock::UserInputBlock(QWidget* open, std::function<void(QWidget*)> closing) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The application is the filter's parent and would delete it, so a block has to end before
        // the application does.
        filter_ = new InputEater(app, open, std::move(closing));
        app->installEventFilter(filter_);
    }
}

UserInputBlock::~UserInputBlock() {
    // Deleting the filter also takes it off the application; without an application filter_ is
    // null and nothing happens.
    delete filter_;
}

void focusControl(QWidget* control) {
    if (control == nullptr) return;
    QWidget* window = control->window();
    // A hidden window is not brought up; the control is still made its focus widget for when it
    // shows.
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

void keepWindowFontProportional() {
    QFont font = QApplication::font();
    const QFontMetrics fm(font);
    // Equal widths mean a fixed-width face: 8 against 8 is replaced, 12 against 4 stays.
    if (fm.horizontalAdvance(QLatin1Char('m')) > fm.horizontalAdvance(QLatin1Char('i'))) return;
    installFontSubstitutions();
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック")});
    QApplication::setFont(font);
}

} // namespace platform
