// The slip grid as the slip's line data: row tests, row operations, the
// grid's keys and mouse, line numbering and indent.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/tmirusoka.h"
#include "platform/picture_format.h"
#include "platform/text_codec.h"
#include "platform/ui_services.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <utility>

namespace mainwindow {
namespace {

const QString kFullStop = QStringLiteral("．");
const QString kFullSpace = QStringLiteral("　");

using platform::trimBlanks;

// In SpeedButton61Click these two marks end the numbering, whereas "#" only leaves its own line
// out.
bool isKindStop(const QString& mark) {
    return mark == QStringLiteral("@") || mark == QStringLiteral("\\");
}

bool isKindMark(const QString& mark) {
    return isKindStop(mark) || mark == QStringLiteral("#");
}

// CP932 bytes of s from byte `from` on, at most 200 bytes.
QString bytesFrom(const QString& s, int from) {
    // Offsets count CP932 bytes, so a full-width character takes two and a half-width one takes
    // one. A caller must pass an offset that falls between characters, or a two-byte character is
    // split.
    return platform::fromCp932(platform::truncateCp932(platform::toCp932(s).mid(from), 200));
}

// One more row; rows from `row` on move down by one and `row` is emptied.
void insertEmptyRow(controls::StringGrid* grid, int row) {
    const int n = grid->RowCount();
    grid->setRowCount(n + 1);
    // Copying runs from the bottom up so that each row is read before it is overwritten. With 31
    // rows and row 5, row 30 goes to 31 first and row 5 to 6 last.
    for (int i = n - 1; i >= row; --i)
        for (int c = 0; c < grid->ColCount(); ++c)
            grid->setCells(c, i + 1, grid->cells(c, i));
    for (int c = 0; c < grid->ColCount(); ++c)
        grid->setCells(c, row, QString());
}

// Columns 1 to 11 of the row are empty: its comma text from the first
// comma on is the eleven commas alone.
bool commaTailEmpty(const controls::StringGrid* grid, int row) {
    const QString ct = grid->commaText(row);
    const qsizetype comma = ct.indexOf(QLatin1Char(','));
    // Twelve columns make eleven commas, so "5,,,,,,,,,,," counts as empty, and one character in a
    // later column makes the tail longer than 11. Cutting at 20 cannot turn a longer tail into 11.
    return (comma < 0 ? ct : ct.mid(comma)).left(20).size() == 11;
}

} // namespace

// ---------------------------------------------------------------- row tests

int TMIRUSOKA::END_GYO(const controls::StringGrid* grid) {
    // Searching from the bottom means blank rows between filled ones do not end the slip. The
    // result 0 also covers a grid with no filled line.
    for (int r = grid->RowCount() - 1; r >= 0; --r)
        if (!KARA_CHK2(grid, r)) return r;
    return 0;
}

int TMIRUSOKA::SG_GYOKAZU(const controls::StringGrid* grid) {
    return END_GYO(grid);
}

// Finds the last filled row as END_GYO does, but by the comma text: a run of eleven commas means
// that the columns after the number are empty.
int TMIRUSOKA::SG_KARA(const controls::StringGrid* grid) {
    for (int r = grid->RowCount() - 1; r >= 0; --r)
        if (!grid->commaText(r).contains(QStringLiteral(",,,,,,,,,,,"))) return r;
    return 0;
}

// Column 0 is left out because it holds the line number, which would make every numbered row look
// filled.
bool TMIRUSOKA::KARA_CHK2(const controls::StringGrid* grid, int row) {
    for (int c = 1; c < grid->ColCount(); ++c)
        if (!grid->cells(c, row).isEmpty()) return false;
    return true;
}

// Leaves the last filled row in LAST_GYO. The loop stops at the heading row, so 0 means that the
// slip has no lines.
void TMIRUSOKA::End_Hantei() {
    LAST_GYO = SG1->RowCount() - 1;
    while (LAST_GYO > 0 && commaTailEmpty(SG1, LAST_GYO))
        --LAST_GYO;
}

// Besides answering whether there is a line, this refreshes LAST_GYO for the caller.
bool TMIRUSOKA::ENDHANTEI() {
    End_Hantei();
    return LAST_GYO > 0;
}

// ---------------------------------------------------------------- row operations

void TMIRUSOKA::appendNumberedRow() {
    SG1->setRowCount(SG1->RowCount() + 1);
    // Row 0 is the heading, so a row's number equals its index: growing from 31 to 32 rows numbers
    // the new row 31.
    SG1->setCells(0, SG1->RowCount() - 1, QString::number(SG1->RowCount() - 1));
}

void TMIRUSOKA::INS_SG1() {
    const int r = SG1->Row();
    // The heading row must stay in place, so nothing is inserted there.
    if (r < 1) return;
    insertEmptyRow(SG1, r);
    // The moved lines keep their own numbers, one higher.
    for (int i = r + 1; i < SG1->RowCount(); ++i)
        if (const auto number = parseWholeNumber(SG1->cells(0, i)))
            SG1->setCells(0, i, QString::number(*number + 1));
    SG1->setCells(0, r, QString::number(r));
    reopenShowingEditor();
}

void TMIRUSOKA::SG1_INSERT(int row) {
    if (row < 1) return;
    insertEmptyRow(SG1, row);
    // Unlike INS_SG1, this numbers every row from the new one down by position, whatever its
    // number cell held before.
    for (int i = row; i < SG1->RowCount(); ++i)
        SG1->setCells(0, i, QString::number(i));
}

void TMIRUSOKA::DEL_SG1() {
    const int r = SG1->Row();
    if (r < 1) return;
    const int n = SG1->RowCount();
    // Rows close up from the top down, each read before it is overwritten by the next step. The
    // last row has nothing below it and is emptied separately.
    for (int i = r; i <= n - 2; ++i) {
        // The cost total and ratio are left to Keisan.
        for (int c = 0; c <= 9; ++c)
            SG1->setCells(c, i, SG1->cells(c, i + 1));
        SG1->setCells(0, i, QString::number(parseWholeNumber(SG1->cells(0, i + 1)).value_or(0) - 1));
    }
    // The last row still holds the line that was just copied up, so all its columns are cleared to
    // avoid a duplicate.
    for (int c = 0; c < SG1->ColCount(); ++c)
        SG1->setCells(c, n - 1, QString());
    // The grid never shrinks below 31 rows, the heading and 30 lines. With 31 rows only row 30 is
    // renumbered here; with 20 rows, rows 19 to 30 are.
    if (n <= 31) {
        SG1->setRowCount(31);
        // Every line keeps its number, also those a short grid gains here.
        for (int i = std::max(1, n - 1); i < 31; ++i)
            SG1->setCells(0, i, QString::number(i));
    } else {
        // The emptied last row is dropped. From 40 rows, 39 remain and the new last row 38 gets
        // number 38.
        SG1->setRowCount(n - 1);
        SG1->setCells(0, n - 2, QString::number(n - 2));
    }
    // Runs once the rows are in their final places, because the last two columns were not moved
    // along with their lines.
    Keisan();
    reopenShowingEditor();
}

// ---------------------------------------------------------------- grid events

bool TMIRUSOKA::SG1SelectCell(int col, int /*row*/) {
    // Columns 9 to 11 cannot be entered, which is why Enter in SG1KeyDown leaves the row at column
    // 8.
    return col < 9 || col > 11;
}

void TMIRUSOKA::SG1MouseUp() {
    openCellEditor();
}

void TMIRUSOKA::SG1FocusedCell() {
    const int col = SG1->Col(), row = SG1->Row();
    // While focus is being parked the handler leaves before touching parked_, so the stored editor
    // state survives.
    if (row < 1 || parkingFocus_) return;
    // Taking the state out and emptying the member lets it be resumed at most once, even when a
    // branch below returns early.
    const ParkedEditor parked = std::exchange(parked_, {});
    // With PIN set, the item column is served by the parts window instead of a cell editor. The
    // editor opens here only if that window reports being closed with its close box; an unset hook
    // counts as not closed.
    if (PIN && col == 2) {
        if (!partsWindow.isThere()) return;
        if (!partsWindow.closedWithCloseBox || !partsWindow.closedWithCloseBox()) {
            if (partsWindow.resetJustCopied) partsWindow.resetJustCopied();
            if (partsWindow.bringForward) partsWindow.bringForward();
            return;
        }
    }
    openCellEditor();
    resumeParkedEditor(parked);
}

bool TMIRUSOKA::SG1KeyDown(QKeyEvent* event) {
    const int col = SG1->Col(), row = SG1->Row();
    const bool shapeShown = Sunpou->isChecked();
    // Tab handling comes first; when the grid takes the key, none of the cases below apply.
    if (SG1->tabToCell(event)) return true;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row < 1) return true;
        // Column 8 is the last one that Enter visits. It continues at column 2 of the next row,
        // and on the last row a numbered one is appended first so that there is a row to go to.
        if (col == 8) {
            if (row == SG1->RowCount() - 1) appendNumberedRow();
            SG1->setCurrentCell(2, row + 1);
        } else {
            // Enter passes over column 3, so column 2 leads to 4.
            const int next = col + 1 == 3 ? 4 : col + 1;
            SG1->setCurrentCell(next, row);
        }
        return true;
    case Qt::Key_Left:
        if (SG1->editorMode()) return false;
        // The column right of the item is 4 with the shape column shown and 5 without it. Left
        // from there jumps back to 2, mirroring the Right case; an open editor keeps both keys for
        // itself.
        if ((col == 4 && shapeShown) || (col == 5 && !shapeShown)) {
            SG1->setCurrentCell(2, row);
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (SG1->editorMode() || col != 2) return false;
        SG1->setCurrentCell(shapeShown ? 4 : 5, row);
        return true;
    case Qt::Key_Control:
        // Ctrl opens the editor but is not consumed, so the key still gets its usual handling.
        if (!SG1->editorMode()) SG1->setEditorMode(true);
        return false;
    case Qt::Key_Escape:
        if (SG1->editorMode()) SG1->setEditorMode(false);
        return false;
    default:
        return false;
    }
}

void TMIRUSOKA::SG1RowMoved(int /*from*/, int /*to*/) {
    SG1->setFocus();
    SG1DragAuto = false;
    // A moved row carries its old number along, so all lines are numbered again by position.
    for (int r = 1; r < SG1->RowCount(); ++r)
        SG1->setCells(0, r, QString::number(r));
}

// ---------------------------------------------------------------- line tools

void TMIRUSOKA::SpeedButton61Click() {
    // The first pass cleans every row and decides the mode. If any line has a kind other than the
    // three marks, items get their kind as prefix; otherwise they get a running number.
    bool kindMarks = false;
    for (int r = 1; r < SG1->RowCount(); ++r) {
        QString kind = trimBlanks(SG1->cells(1, r));
        QString item = trimBlanks(SG1->cells(2, r));
        // A number or mark an earlier run put before the item goes.
        const qsizetype stop = item.indexOf(kFullStop);
        if (stop >= 0) {
            const int before = platform::cp932Length(item.left(stop));
            // For "12．" before an item, 2 bytes precede the stop and the stop takes 2 more, so the
            // text is kept from byte 4. A stop at the very start or after more than 5 bytes is
            // taken as part of the item.
            if (before >= 1 && before <= 5) item = bytesFrom(item, before + 2);
        }
        if (kind == QStringLiteral("＠"))
            kind = QStringLiteral("@");
        else if (kind == QStringLiteral("￥"))
            kind = QStringLiteral("\\");
        else if (kind == QStringLiteral("＃"))
            kind = QStringLiteral("#");
        SG1->setCells(1, r, kind);
        SG1->setCells(2, r, item);
        if (!kind.isEmpty() && !isKindMark(kind)) kindMarks = true;
    }
    int counter = 1;
    for (int r = 1; r < SG1->RowCount(); ++r) {
        const QString kind = SG1->cells(1, r);
        // Lines from the first stop mark on get no new prefix, though the first pass has already
        // removed their old one.
        if (isKindStop(kind)) break;
        if (kind == QStringLiteral("#")) continue;
        const QString item = SG1->cells(2, r);
        // Blank items are passed over without using up a number, so the numbering has no gaps.
        if (trimBlanks(item).isEmpty()) continue;
        if (kindMarks) {
            if (trimBlanks(kind).isEmpty()) continue;
            SG1->setCells(2, r, kind + kFullStop + item);
        } else {
            SG1->setCells(2, r, QString::number(counter) + kFullStop + item);
            ++counter;
        }
    }
    platform::beep();
}

void TMIRUSOKA::SpeedButton62Click() {
    NAME1->setFocus();
    End_Hantei();
    for (int r = LAST_GYO; r >= 1; --r) {
        // Only lines without a kind are indented. A blank line above the last filled one also
        // receives the space.
        if (!trimBlanks(SG1->cells(1, r)).isEmpty()) continue;
        SG1->setCells(2, r, kFullSpace + SG1->cells(2, r));
    }
    platform::beep();
}

void TMIRUSOKA::SpeedButton63Click() {
    NAME1->setFocus();
    End_Hantei();
    for (int r = LAST_GYO; r >= 1; --r) {
        if (!trimBlanks(SG1->cells(1, r)).isEmpty()) continue;
        const QString item = SG1->cells(2, r);
        // One full-width space is 2 bytes in CP932, so each click takes back one indent; an item
        // without a leading one stays unchanged.
        if (item.startsWith(kFullSpace)) SG1->setCells(2, r, bytesFrom(item, 2));
    }
    platform::beep();
}

// ---------------------------------------------------------------- creation

void TMIRUSOKA::buildSlipGrid(QWidget* central) {
    // SG1 and Sunpou must exist before this runs; only the tool buttons are created here.
    SG1->setRowMoving(true);
    SG1->setEditorMode(true);
    SG1->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                             controls::StringGrid::DrawState state) {
        SG1DrawCell(canvas, col, row, rect, state.selected, state.fixed);
    };
    SG1->OnSelectCell = [this](int col, int row) { return SG1SelectCell(col, row); };
    SG1->OnKeyDown = [this](QKeyEvent* event) { return SG1KeyDown(event); };
    SG1->OnMouseUp = [this](QMouseEvent*) { SG1MouseUp(); };
    SG1->OnRowMoved = [this](int from, int to) { SG1RowMoved(from, to); };
    connect(SG1, &controls::StringGrid::currentCellChanged, this, [this] {
        // Moving the current cell from code while the focus is elsewhere opens no editor. The
        // focusEntered connection below does it when the grid gets the focus.
        if (SG1->hasFocus()) SG1FocusedCell();
    });
    // The lists that serve the line being filled go beside the line it
    // moved to.
    connect(SG1, &controls::StringGrid::currentCellChanged, this, [this, lastRow = -1](int, int row) mutable {
        // The lambda keeps the last row itself. Starting at -1 lets the first move place the
        // lists, and a move within the same row is ignored.
        if (std::exchange(lastRow, row) == row) return;
        for (const WindowLink* list :
             {&itemSearch, &history, &slipSearch, static_cast<WindowLink*>(&partsWindow)})
            list->whenShown(list->placeBeside);
    });
    connect(SG1, &controls::StringGrid::focusEntered, this, [this] { SG1FocusedCell(); });
    connect(SG1, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { SG1CellChanged(item->column(), item->row() + 1); });
    connect(Sunpou, &QCheckBox::toggled, this, [this] { SunpouClick(); });
    filterEvents(this, [this](QObject*, QEvent* event) {
        if (event->type() == QEvent::Resize) FormResize();
        return false;
    });

    // The line tools and the look of the grid, above its right end.
    struct ButtonDef {
        QToolButton** button;
        const char* caption;
        const char* hint;
        void (TMIRUSOKA::*handler)();
    };
    const ButtonDef buttons[] = {
        {&SpeedButton61, "番号付け", "番号を自動で付加します。", &TMIRUSOKA::SpeedButton61Click},
        {&SpeedButton62, "ｲﾝﾃﾞﾝﾄ", "品名文字列の頭にスペースを挿入します。", &TMIRUSOKA::SpeedButton62Click},
        {&SpeedButton63, "ｲﾝﾃﾞﾝﾄ削除", "品名文字列の頭にあるスペースを削除します。",
         &TMIRUSOKA::SpeedButton63Click},
        {&SpeedButton2, "ﾌｫｰｶｽ色", "カーソル位置の表示色を設定します。", &TMIRUSOKA::SpeedButton2Click},
        {&SpeedButton15, "ｸﾞﾘｯﾄﾞ色", "固定セル・固定セル文字・ストライプの各色を設定します。",
         &TMIRUSOKA::SpeedButton15Click},
        {&SpeedButton17, "文字色", "グリッド各項目の表示フォントの色を設定します。",
         &TMIRUSOKA::SpeedButton17Click},
        {&SpeedButton22, "既定値", "データグリッドセルサイズを既定値に戻します。",
         &TMIRUSOKA::SpeedButton22Click},
        {&SpeedButton24, "部品既定値", "部品グリッドセルサイズを既定値に戻します。",
         &TMIRUSOKA::SpeedButton24Click},
    };
    // Buttons are laid out from here to the right: a caption 50 pixels wide gives a button of 58,
    // so the second starts at 460 + 58 + 1 = 519.
    int x = 460;
    const QFontMetrics metrics(font());
    for (const ButtonDef& def : buttons) {
        auto* b = new QToolButton(central);
        b->setText(QString::fromUtf8(def.caption));
        b->setToolTip(QString::fromUtf8(def.hint));
        // A click on a tool button must not take the focus away from the cell or field being
        // worked on.
        b->setFocusPolicy(Qt::NoFocus);
        const int w = metrics.horizontalAdvance(b->text()) + 8;
        b->setGeometry(x, 236, w, 24);
        x += w + 1;
        connect(b, &QToolButton::clicked, this, def.handler);
        *def.button = b;
    }
}

} // namespace mainwindow
