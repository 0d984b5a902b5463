// The grid's cell editors: what is typed in them stays in the cell it was
// typed in, whichever way the current cell moves on.
#include "controls/preedit_watch.h"
#include "controls/string_grid.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace controls {

// Watches one editor: its pre-edit, its Tab keys and its losing the focus.
class StringGrid::EditorWatch : public PreeditWatch {
public:
    EditorWatch(StringGrid* grid, QWidget* editor) : PreeditWatch(editor), grid_(grid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            return grid_ && grid_->tabToCell(static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut: {
            // Before the editor is hidden or moved: its text still belongs
            // to its cell. A menu or another application taking the focus
            // for a moment leaves the composition open.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) commit();
            return false;
        }
        default:
            return PreeditWatch::eventFilter(watched, event);
        }
    }

private:
    QPointer<StringGrid> grid_;
};

void StringGrid::addCellEditor(QWidget* editor) {
    // Installed after the owner's own filters, so it sees every event first.
    editors_.append(new EditorWatch(this, editor));
}

bool StringGrid::editorFocused() const {
    for (const QPointer<EditorWatch>& watch : editors_)
        if (watch && watch->widget()->hasFocus()) return true;
    return false;
}

void StringGrid::commitPreedit() {
    for (const QPointer<EditorWatch>& watch : editors_)
        if (watch) watch->commit();
}

bool StringGrid::tabToCell(QKeyEvent* event) {
    const bool backTab = event->key() == Qt::Key_Backtab;
    if ((event->key() != Qt::Key_Tab && !backTab) ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QPoint target = tabCell(!backTab && !(event->modifiers() & Qt::ShiftModifier));
    if (target != QPoint(Col(), Row())) {
        setCurrentCell(target.x(), target.y());
        setFocus();
    }
    return true;
}

} // namespace controls
