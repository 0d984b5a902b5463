#pragma once
// An event filter made of a function, so that a window can refuse keys,
// react to focus and the like on controls it does not subclass.
#include <QObject>
#include <functional>

namespace mainwindow {

class FunctionFilter : public QObject {
    Q_OBJECT
public:
    // handler returns true to swallow the event.
    using Handler = std::function<bool(QObject* watched, QEvent* event)>;
    FunctionFilter(QObject* watched, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
};

// Installs a filter owned by the watched object.
void filterEvents(QObject* watched, FunctionFilter::Handler handler);

} // namespace mainwindow
