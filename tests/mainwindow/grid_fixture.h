#pragma once
// The main window shown and active offscreen, so that focus moves between
// the slip grid and its editors as it does for a user, with helpers that
// type into whatever has the focus.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "controls/window_state.h"
#include "window_fixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

namespace grid_fixture {

struct ActiveWindow : window_fixture::StartedWindow {
    explicit ActiveWindow(const std::function<void(const QString&)>& prepare = nullptr)
        : StartedWindow(prepare) {
        w->show();
        w->activateWindow();
        active = QTest::qWaitForWindowActive(w.get());
    }
    controls::StringGrid* grid() const { return w->SG1; }
    // The looks over the first seconds that keep a window just shown inside
    // the work area: a test that makes the window wider than the test's
    // screen waits them out, or a look that comes late on a busy machine
    // takes its size back.
    void letTheFirstLooksPass() const { QTest::qWait(controls::kLastFramedLookMs + 100); }
    bool active = false;
};

inline QWidget* focused() {
    return QApplication::focusWidget();
}

// A key as the keyboard sends it to the focused control.
inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = focused();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// Text as an input method commits it (works for Japanese too).
inline void commit(QWidget* target, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

// Latin text typed key by key into the focused control.
inline void type(const QString& text) {
    QWidget* target = focused();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
}

// Puts the current cell on (col, row) and gives the grid the focus, as
// arriving there from the keyboard does.
inline void arrive(ActiveWindow& w, int col, int row) {
    w->NAME1->setFocus();
    w.grid()->setCurrentCell(col, row);
    w.grid()->setFocus();
}

// What an input method asks before it takes part in typing.
inline bool acceptsInputMethod(QWidget* w) {
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(w, &query);
    return query.value(Qt::ImEnabled).toBool();
}

// One turn of the mouse wheel over the middle of a control.
inline void wheel(QWidget* over, int delta) {
    const QPointF pos(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent event(pos, over->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &event);
}

// The grid's cell as a user clicks it: press and release over its middle.
inline void clickCell(controls::StringGrid* grid, int col, int row, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint centre = grid->cellRect(col, row).center() - grid->viewport()->pos();
    QTest::mouseClick(grid->viewport(), button, Qt::NoModifier, centre);
}

} // namespace grid_fixture
