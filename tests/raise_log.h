#pragma once
// Which windows were raised, and in what order: offscreen there is no
// stacking to look at, but every raise tells the window so.
#include <QEvent>
#include <QObject>
#include <QStringList>

namespace testing_support {

// The names of the windows watched, in the order they were raised.
class RaiseLog : public QObject {
public:
    void watch(QObject* window) { window->installEventFilter(this); }
    QStringList raised;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ZOrderChange) raised << watched->objectName();
        return false;
    }
};

} // namespace testing_support
