/*
 * Keeps a copy of the text an input method is composing in a widget and can turn it into typed
 * text on request. The event filter refreshes the copy at each input-method event, and commit
 * relies on that to see whether the input method has already delivered the text.
 */
#include "controls/preedit_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QWidget>
#include <utility>

namespace controls {

PreeditWatch::PreeditWatch(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->installEventFilter(this);
}

void PreeditWatch::commit() {
    if (preedit_.isEmpty()) return;
    const bool served = QGuiApplication::focusObject() == widget_;
    if (served) QGuiApplication::inputMethod()->commit();
    if (preedit_.isEmpty()) return;
    QInputMethodEvent event;
    // Emptied before sending, so that a commit called again while the widget handles the event
    // finds nothing to type twice.
    event.setCommitString(std::exchange(preedit_, QString()));
    QCoreApplication::sendEvent(widget_, &event);
    if (served) QGuiApplication::inputMethod()->reset();
}

bool PreeditWatch::eventFilter(QObject* /*watched*/, QEvent* event) {
    // A widget that takes no input method never shows a pre-edit.
    if (event->type() == QEvent::InputMethod)
        preedit_ = widget_->testAttribute(Qt::WA_InputMethodEnabled)
                       ? static_cast<QInputMethodEvent*>(event)->preeditString()
                       : QString();
    return false;
}

void commitPreedits(QWidget* window) {
    // The search also goes down into windows owned by this one, hence the test of each widget's
    // own window.
    for (PreeditWatch* watch : window->findChildren<PreeditWatch*>())
        if (watch->widget()->window() == window) watch->commit();
}

} // namespace controls
