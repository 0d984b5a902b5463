/*
 * Sizes a list window's grid and fills it with rows, runs a window's activation step, and paints
 * the bar of the current row. A resize places the grid first and then adds rows to suit its new
 * height. The activation step hangs on an event filter that the window owns, so callers have
 * nothing to keep or release.
 */
#include "controls/list_window.h"

#include "controls/string_grid.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace controls {

void growRowsToHeight(StringGrid& grid, int extraRows, bool numberNewRows) {
    // Each row takes one pixel more than its height, for the line, and the + 1 covers a part row
    // at the bottom. A height of 200 with rows of 19 gives 200 / 20 + 1 = 11 rows, the caption
    // counted.
    const int fit = grid.height() / (grid.defaultRowHeight() + 1) + 1;
    // Rows are added here but not taken away when the grid gets smaller.
    if (fit < grid.RowCount()) return;
    const int from = grid.RowCount();
    grid.setRowCount(fit + extraRows);
    if (!numberNewRows) return;
    for (int r = std::max(from, 1); r < grid.RowCount(); ++r)
        grid.setCells(0, r, QString::number(r));
}

void FRESIZE(QWidget* window, StringGrid& grid, int rightMargin, int extraRows, bool numberNewRows) {
    grid.setGeometry(0, 0, std::max(0, window->width() - rightMargin), window->height());
    growRowsToHeight(grid, extraRows, numberNewRows);
}

namespace {

class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget* window, std::function<void()> activate, std::function<bool()> dueAfterShow)
        : QObject(window), activate_(std::move(activate)), dueAfterShow_(std::move(dueAfterShow)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            activate_();
        } else if (event->type() == QEvent::Show) {
            // The window is the timer's context, so a call still waiting is dropped if the window
            // is destroyed first.
            QTimer::singleShot(0, watched, [this] {
                if (dueAfterShow_()) activate_();
            });
        }
        return false;
    }

private:
    std::function<void()> activate_;
    std::function<bool()> dueAfterShow_;
};

} // namespace

void watchActivation(QWidget* window, std::function<void()> activate, std::function<bool()> dueAfterShow) {
    new ActivationWatch(window, std::move(activate), std::move(dueAfterShow));
}

void drawRowBar(QPainter& canvas, const QRect& cell, const QColor& bar, int inset) {
    canvas.save();
    canvas.setPen(QPen(Qt::white, 3));
    canvas.setBrush(bar);
    canvas.drawRect(cell.adjusted(inset, inset, -inset, -inset));
    canvas.restore();
}

} // namespace controls
