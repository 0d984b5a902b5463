// The grid's cell editors: what is typed in them stays in the cell it was
// typed in, whichever way the current cell moves on.
#include "controls/string_grid.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <utility>

namespace controls {

// Watches one editor: its pre-edit, its Tab keys and its losing the focus.
class StringGrid::EditorWatch : public QObject {
public:
    EditorWatch(StringGrid* grid, QWidget* editor) : QObject(editor), grid_(grid), editor_(editor) {
        editor->installEventFilter(this);
    }

    QWidget* editor() const { return editor_; }

    // Types the composed text in, as an input method does when its
    // composition is ended. An input method that still serves the editor
    // ends it itself, so that the text comes once; one that gives nothing
    // is told that what it held has been typed.
    void commit() {
        if (preedit_.isEmpty()) return;
        const bool served = QGuiApplication::focusObject() == editor_;
        if (served) QGuiApplication::inputMethod()->commit();
        if (preedit_.isEmpty()) return;
        QInputMethodEvent event;
        event.setCommitString(std::exchange(preedit_, QString()));
        QCoreApplication::sendEvent(editor_, &event);
        if (served) QGuiApplication::inputMethod()->reset();
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
        case QEvent::InputMethod:
            // An editor that takes no input method never shows a pre-edit.
            preedit_ = editor_->testAttribute(Qt::WA_InputMethodEnabled)
                           ? static_cast<QInputMethodEvent*>(event)->preeditString()
                           : QString();
            return false;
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
            return false;
        }
    }

private:
    QPointer<StringGrid> grid_;
    QWidget* editor_;
    QString preedit_;
};

void StringGrid::addCellEditor(QWidget* editor) {
    // Installed after the owner's own filters, so it sees every event first.
    editors_.append(new EditorWatch(this, editor));
}

bool StringGrid::editorFocused() const {
    for (const QPointer<EditorWatch>& watch : editors_)
        if (watch && watch->editor()->hasFocus()) return true;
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
