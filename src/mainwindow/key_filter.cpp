#include "mainwindow/key_filter.h"

namespace mainwindow {

FunctionFilter::FunctionFilter(QObject* watched, Handler handler)
    : QObject(watched), handler_(std::move(handler)) {
    watched->installEventFilter(this);
}

bool FunctionFilter::eventFilter(QObject* watched, QEvent* event) {
    return handler_(watched, event);
}

void filterEvents(QObject* watched, FunctionFilter::Handler handler) {
    new FunctionFilter(watched, std::move(handler));
}

} // namespace mainwindow
