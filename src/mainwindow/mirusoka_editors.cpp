// The two editors laid over the slip grid's current cell: a text editor for
// the text columns and a numeric editor for quantity, price and cost. What
// is typed goes into the cell at once; the editors' keys move through the
// grid while a line is typed.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/cell_editor_panel.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/tmirusoka.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QWheelEvent>

namespace mainwindow {
namespace {

bool isNumericColumn(int col) {
    return col == 5 || col == 7 || col == 8;
}

// Every wheel turn inside the main window goes to the window.
class WheelTaker : public QObject {
public:
    explicit WheelTaker(TMIRUSOKA* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != window_) return false;
        return window_->FormMouseWheel(widget, static_cast<QWheelEvent*>(event)->angleDelta().y());
    }

private:
    TMIRUSOKA* window_;
};

} // namespace

bool TMIRUSOKA::editShowing() const {
    return EditP && !EditP->isHidden();
}

bool TMIRUSOKA::numShowing() const {
    return NumP && !NumP->isHidden();
}

// ---------------------------------------------------------------- opening

void TMIRUSOKA::INP_EDIT(int /*col*/, int /*row*/) {
    showTextEditor(SG1, EditP, Edit1);
}

void TMIRUSOKA::INP_NUMERIC(int /*col*/, int /*row*/) {
    showNumericEditor(SG1, NumP, NumEdit1);
}

void TMIRUSOKA::reopenShowingEditor() {
    if (editShowing()) {
        INP_EDIT(SG1->Col(), SG1->Row());
        Edit1->setFocus();
    } else if (numShowing()) {
        INP_NUMERIC(SG1->Col(), SG1->Row());
        NumEdit1->setFocus();
    }
}

void TMIRUSOKA::showCellEditor() {
    const int col = SG1->Col(), row = SG1->Row();
    if (row < 1) return;
    if (col == 1 || col == 2 || col == 3 || col == 4 || col == 6) {
        INP_EDIT(col, row);
        Edit1->setFocus();
    } else if (isNumericColumn(col)) {
        INP_NUMERIC(col, row);
        NumEdit1->setFocus();
    }
}

void TMIRUSOKA::openCellEditor() {
    showCellEditor();
    // Entering a cell selects its value even when the editor kept the
    // focus from the cell before (a click from one number cell to
    // another), so a typed digit replaces the value.
    if (SG1->Row() >= 1 && isNumericColumn(SG1->Col()) && NumEdit1->AutoSelect()) NumEdit1->SelectAll();
}

// ---------------------------------------------------------------- writing

void TMIRUSOKA::Edit1Change() {
    const int col = SG1->Col(), row = SG1->Row();
    if (row < 1 || col < 0) return;
    const QString text = Edit1->text();
    if (SG1->cells(col, row) != text) {
        SG1->setCells(col, row, text);
        EDIT_FLG = true;
    }
    const int cellWidth = std::max(0, SG1->colWidth(col));
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text);
    fitTextEditor(EditP, Edit1, cellWidth, textWidth);
    if (cellWidth < textWidth && Edit1->cursorPosition() == text.size() && !Edit1->hasSelectedText()) {
        Edit1->home(false);
        Edit1->end(false);
    }
    partsWindow.whenThere(partsWindow.resetJustCopied);
}

void TMIRUSOKA::NumEdit1Change() {
    const int col = SG1->Col(), row = SG1->Row();
    if (row >= 1 && col >= 0) {
        const QString text = NumEdit1->Text();
        if (SG1->cells(col, row) != text) {
            SG1->setCells(col, row, text);
            EDIT_FLG = true;
        }
    }
    partsWindow.whenThere(partsWindow.resetJustCopied);
    Keisan();
}

void TMIRUSOKA::Edit1Exit() {
    hideEditorPanel(EditP);
}

void TMIRUSOKA::NumEdit1Exit() {
    hideEditorPanel(NumP);
}

void TMIRUSOKA::hideEditorPanel(QFrame* panel) {
    if (!panel || panel->isHidden()) return;
    QWidget* holder = focusWidget();
    if (!holder || !panel->isAncestorOf(holder)) {
        panel->hide();
        return;
    }
    // Qt would pass the focus of a hidden control on to the next one in the
    // tab chain. The grid takes it before and after hiding: before, so that
    // an active window moves it nowhere else; after, because an inactive
    // window (a box is up) has had its focus moved on by the hiding.
    parked_ = {holder, QPoint(SG1->Col(), SG1->Row())};
    if (holder == Edit1) {
        parked_.cursor = Edit1->cursorPosition();
        parked_.selectionStart = Edit1->selectionStart();
        parked_.selectionLength = Edit1->selectionLength();
    } else if (holder == NumEdit1) {
        parked_.allSelected = NumEdit1->IsAllSelected();
    }
    const QScopedValueRollback<bool> parking(parkingFocus_, true);
    SG1->setFocus(Qt::OtherFocusReason);
    panel->hide();
    SG1->setFocus(Qt::OtherFocusReason);
}

void TMIRUSOKA::resumeParkedEditor(const ParkedEditor& parked) {
    if (parked.cell != QPoint(SG1->Col(), SG1->Row())) return;
    if (parked.editor == Edit1 && Edit1->hasFocus()) {
        if (parked.selectionLength > 0)
            Edit1->setSelection(parked.selectionStart, parked.selectionLength);
        else
            Edit1->setCursorPosition(parked.cursor);
    } else if (parked.editor == NumEdit1 && NumEdit1->hasFocus() && !parked.allSelected) {
        NumEdit1->Deselect();
    }
}

// ---------------------------------------------------------------- keys

void TMIRUSOKA::moveToCell(int col, int row) {
    // The grid takes the focus, and its focused cell opens the editor of
    // the new cell.
    SG1->setCurrentCell(col, row);
    SG1->setFocus();
}

bool TMIRUSOKA::moveEditorLine(int key, void (TMIRUSOKA::*open)(int, int)) {
    const int col = SG1->Col(), row = SG1->Row(), last = SG1->RowCount() - 1;
    const int target = editorLineTarget(key, row, last);
    if (target < 0) return false;
    if (target > 0) {
        SG1->setCurrentCell(col, target);
        (this->*open)(col, target);
    }
    return true;
}

bool TMIRUSOKA::Edit1KeyDown(QKeyEvent* event) {
    const int col = SG1->Col(), row = SG1->Row();
    if (row < 1) return false;
    const QString text = Edit1->text();
    const int selStart = Edit1->hasSelectedText() ? Edit1->selectionStart() : Edit1->cursorPosition();
    if (moveEditorLine(event->key(), &TMIRUSOKA::INP_EDIT)) return true;
    auto moveTo = [this](int c, int r) { moveToCell(c, r); };
    auto enter = [&] {
        if (col == 2)
            moveTo(Sunpou->isChecked() ? 4 : 5, row);
        else if (col == 1 || col == 3 || col == 4 || col == 6)
            moveTo(col + 1, row);
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enter();
        return true;
    case Qt::Key_Right:
        if (selStart != text.size()) return false;
        enter();
        return true;
    case Qt::Key_Left:
        if (selStart != 0) return false;
        if (col == 2) {
            if (row > 1) moveTo(8, row - 1);
        } else if (col == 4) {
            moveTo(2, row);
        } else if (col == 1 || col == 3 || col == 6) {
            moveTo(col - 1, row);
        }
        return true;
    case Qt::Key_Alt:
        if (text.isEmpty() || (col != 2 && col != 4)) return false;
        openItemSearch();
        return true;
    default:
        return false;
    }
}

void TMIRUSOKA::Edit1KeyUp(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) Edit1->end(false);
}

bool TMIRUSOKA::NumEdit1KeyDown(QKeyEvent* event) {
    const int col = SG1->Col(), row = SG1->Row();
    if (row < 1) return false;
    const int last = SG1->RowCount() - 1;
    // A figure the key takes out of its cell is an edit like a typed one,
    // also where the editor tells no change (a value emptied whole).
    const QString before = SG1->cells(col, row);
    auto counted = [&] {
        if (SG1->cells(col, row) != before) EDIT_FLG = true;
    };
    auto write = [&] {
        SG1->setCells(col, row, NumEdit1->Text());
        counted();
    };
    auto moveTo = [this](int c, int r) { moveToCell(c, r); };
    const int key = event->key();
    if (moveEditorLine(key, &TMIRUSOKA::INP_NUMERIC)) return true;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        if (col == 5 || col == 7) {
            write();
            moveTo(col + 1, row);
        } else if (col == 8) {
            write();
            const bool enter = key != Qt::Key_Right;
            if (enter && row == last) appendNumberedRow();
            if (enter || row < last)
                moveTo(2, row + 1);
            else
                SG1->setFocus();
            if (PIN) {
                NumP->hide();
                if (!partsWindow.isThere() && partsWindow.create) partsWindow.create();
            }
        }
        return true;
    case Qt::Key_Left:
        if (col == 5) {
            write();
            moveTo(Sunpou->isChecked() ? 4 : 2, row);
        } else if (col == 7 || col == 8) {
            write();
            moveTo(col - 1, row);
        }
        return true;
    case Qt::Key_Delete:
        NumEdit1->SetText(QString());
        if (isNumericColumn(col)) SG1->setCells(col, row, QString());
        counted();
        Keisan();
        return true;
    case Qt::Key_Backspace: {
        if (isNumericColumn(col)) SG1->setCells(col, row, QString());
        // The control takes its last character off now, and its change
        // handler writes what is left and recomputes. Where it tells no
        // change (an empty value, a whole selection cleared) the slip is
        // computed here, so that one Backspace computes it once.
        bool changed = false;
        const auto watch =
            connect(NumEdit1, &controls::TSaNumEdit::OnChange, this, [&changed] { changed = true; });
        static_cast<QObject*>(NumEdit1)->event(event); // past this filter
        disconnect(watch);
        counted();
        if (!changed) Keisan();
        return true;
    }
    default:
        return false;
    }
}

bool TMIRUSOKA::NameXKeyDown(QKeyEvent* event) {
    return event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
}

// ---------------------------------------------------------------- wheel and window

bool TMIRUSOKA::FormMouseWheel(QWidget* over, int delta) {
    // Only the slip grid and its editors move the line; a header field of
    // the same kind as an editor does nothing, nor takes the focus.
    bool moves = false;
    for (QWidget* w : {static_cast<QWidget*>(SG1), static_cast<QWidget*>(EditP), static_cast<QWidget*>(NumP)})
        if (w == over || w->isAncestorOf(over)) moves = true;
    if (!moves) return true;
    const int col = SG1->Col(), row = SG1->Row();
    if (row < 1) return true;
    int target = row;
    if (delta <= 0) {
        if (row < SG1->RowCount() - 1) target = row + 1;
    } else if (row > 1) {
        target = row - 1;
    }
    SG1->setCurrentCell(col, target);
    if (isNumericColumn(col)) {
        INP_NUMERIC(col, target);
        NumEdit1->setFocus();
    } else {
        INP_EDIT(col, target);
        Edit1->setFocus();
    }
    return true;
}

void TMIRUSOKA::FormDeactivate() {
    hideEditorPanel(EditP);
    hideEditorPanel(NumP);
}

// ---------------------------------------------------------------- menu commands

void TMIRUSOKA::N13Click() {
    const int col = SG1->Col(), row = SG1->Row();
    INS_SG1();
    if (row >= 1) SG1->setCurrentCell(col, row + 1);
    reopenShowingEditor();
}

void TMIRUSOKA::N14Click() {
    DEL_SG1();
    reopenShowingEditor();
}

// ---------------------------------------------------------------- creation

void TMIRUSOKA::buildCellEditors(QWidget* central) {
    EditP = makeEditorPanel(central);
    Edit1 = makeTextEditor(EditP);
    NumP = makeEditorPanel(central);
    NumEdit1 = makeNumericEditor(NumP);

    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(NumEdit1, &controls::TSaNumEdit::OnChange, this, [this] { NumEdit1Change(); });
    connect(NumEdit1, &controls::TSaNumEdit::OnExit, this, [this] { NumEdit1Exit(); });
    filterEvents(Edit1, [this](QObject*, QEvent* event) {
        switch (event->type()) {
        case QEvent::KeyPress:
            return Edit1KeyDown(static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            Edit1KeyUp(static_cast<QKeyEvent*>(event));
            return false;
        case QEvent::FocusOut: {
            // A menu or another application taking the focus for a moment
            // is no exit.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) Edit1Exit();
            return false;
        }
        default:
            return false;
        }
    });
    // The kind mark takes what the keyboard gives; the numeric editor
    // reads only keys.
    keepInputMethodOut(Edit1, keyboardText);
    keepInputMethodOut(NumEdit1);
    filterEvents(NumEdit1, [this](QObject*, QEvent* event) {
        if (event->type() != QEvent::KeyPress) return false;
        return NumEdit1KeyDown(static_cast<QKeyEvent*>(event));
    });
    // Tab, clicks and pre-edits as in every editable grid.
    SG1->addCellEditor(Edit1);
    SG1->addCellEditor(NumEdit1);
    SG1->OnEditCell = [this] { showCellEditor(); };
    filterEvents(NameX, [this](QObject*, QEvent* event) {
        return event->type() == QEvent::KeyPress && NameXKeyDown(static_cast<QKeyEvent*>(event));
    });
    filterEvents(this, [this](QObject*, QEvent* event) {
        // Only another window of this program becoming active hides them.
        if (event->type() == QEvent::WindowDeactivate && QApplication::activeWindow() &&
            QApplication::activeWindow() != this)
            FormDeactivate();
        return false;
    });
    qApp->installEventFilter(new WheelTaker(this));

    // The editor menu. An item given no command is shown disabled.
    PopupMenu2 = new QMenu(this);
    auto add = [this](const QString& caption, const std::function<void()>& handler,
                      const QKeySequence& shortcut = QKeySequence()) {
        QAction* a = PopupMenu2->addAction(caption);
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        else
            a->setEnabled(false);
        if (!shortcut.isEmpty()) {
            a->setShortcut(shortcut);
            a->setShortcutContext(Qt::WidgetShortcut);
            Edit1->addAction(a);
            NumEdit1->addAction(a);
        }
        return a;
    };
    auto onFocusedEditor = [this](const std::function<void()>& text, const std::function<void()>& number) {
        return [this, text, number] {
            if (Edit1->hasFocus())
                text();
            else if (NumEdit1->hasFocus())
                number();
        };
    };
    add(QStringLiteral("ドラッグモード"), [this] { N41Click(); });
    N61 = add(QStringLiteral("タイトルへコピー"), [this] { N61Click(); });
    add(QStringLiteral("非課税マークの ON / OFF"), [this] { N59Click(); });
    PopupMenu2->addSeparator();
    add(
        QStringLiteral("文字サイズを大きくする"), [this] { N57Click(); },
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
    add(
        QStringLiteral("文字サイズを小さくする"), [this] { N60Click(); },
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    PopupMenu2->addSeparator();
    add(QStringLiteral("最新版のダウンロード"), [this] { N4Click(); });
    PopupMenu2->addSeparator();
    add(QStringLiteral("元に戻す"), onFocusedEditor([this] { Edit1->undo(); }, [this] { NumEdit1->Undo(); }),
        QKeySequence(Qt::ALT | Qt::Key_Backspace));
    add(QStringLiteral("コピー"),
        onFocusedEditor([this] { Edit1->copy(); }, [this] { NumEdit1->CopyToClipboard(); }),
        QKeySequence(Qt::CTRL | Qt::Key_C));
    add(QStringLiteral("貼り付け"),
        onFocusedEditor([this] { Edit1->paste(); }, [this] { NumEdit1->PasteFromClipboard(); }),
        QKeySequence(Qt::CTRL | Qt::Key_V));
    PopupMenu2->addSeparator();
    add(QStringLiteral("行複写"), [this] { N16Click(); });
    add(QStringLiteral("行貼り付け"), [this] { N15Click(); });
    add(QStringLiteral("セルコピー"), [this] { N7Click(); });
    add(QStringLiteral("セル貼り付け"), [this] { N9Click(); });
    add(QStringLiteral("セル削除"), [this] { N12Click(); });
    PopupMenu2->addSeparator();
    add(QStringLiteral("行挿入"), [this] { N13Click(); });
    add(QStringLiteral("行削除"), [this] { N14Click(); });
    PopupMenu2->addSeparator();
    addWidthPresetItems(PopupMenu2);
    PopupMenu2->addSeparator();
    add(QStringLiteral("プロキシ設定"), [this] { N11Click(); });

    connect(Edit1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->exec(Edit1->mapToGlobal(pos)); });
    NumEdit1->SetPopupMenu(PopupMenu2);
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this] { PopupMenu5Popup(); });
}

} // namespace mainwindow
