// The annual tally window's grid: the tally into its rows, the sorts, the
// month buttons, how its cells are drawn, its keys, the toolbar moves and
// the search.
#include "controls/string_grid.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/ui_services.h"
#include "tallies/tsyuukei.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <stdexcept>

namespace tallies {
namespace {

// Keeps the annual tally in rows_ and shows it through SG1, whose cell texts are read from rows_.
// SpeedButton2Click computes the tally, writes it and sorts it; the other sorts reorder rows_,
// show the rows again and put the cursor on the first tally row. Keys, toolbar buttons, month
// buttons and search move the cursor, mostly through moveTo, which also handles the hidden carried
// column. parents_ and members_ colour the rows whose codes they hold.
const QColor kFixed(128, 128, 255);
const QColor kTotalRow(187, 255, 187);
const QColor kStripe(223, 223, 255);
const QColor kBalance(255, 245, 240);
const QColor kParent(128, 255, 255);
const QColor kMember(210, 255, 255);
const QColor kNavy(0, 0, 128);

// The cursor's right-hand stops: SpeedButton61Click goes to column 52, while the Enter and Right
// keys fall back on 51.
constexpr int kLastShownColumn = 52;
constexpr int kLastReceiptsColumn = 51;

void leftText(QPainter& canvas, const QRect& rect, const QString& text) {
    canvas.save();
    canvas.setClipRect(rect);
    canvas.drawText(rect.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    canvas.restore();
}

// A figure as the grid shows it, "" for a text that is no number.
QString grouped(const QString& text) {
    try {
        return mainwindow::SlipWindow::commaText(text, false);
    } catch (const std::invalid_argument&) {
        return QString();
    }
}

} // namespace

// ---------------------------------------------------------------- rows

void TSYUUKEI::buildGrid() {
    SG1 = new controls::StringGrid(kAnnualColumns, this);
    SG1->setGeometry(0, 105, 1007, 565);
    SG1->setFixedColor(kFixed);
    SG1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SG1->setToolTip(QStringLiteral("右クリックでソート"));
    SG1->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                             controls::StringGrid::DrawState state) {
        drawCell(canvas, col, row, rect, state.selected);
    };
    // The captions, the grand total and the name columns take no cursor.
    SG1->OnSelectCell = [](int col, int row) { return col >= kAnCarried && row >= kAnnualFirstRow; };
    SG1->OnKeyDown = [this](QKeyEvent* e) { return gridKeyDown(e); };
    // Both signals are needed: placeRowPointer does nothing without focus, so a cell set before
    // the grid has focus gets its pointer when the focus arrives.
    connect(SG1, &controls::StringGrid::currentCellChanged, this, [this] { placeRowPointer(); });
    connect(SG1, &controls::StringGrid::focusEntered, this, [this] { placeRowPointer(); });
}

void TSYUUKEI::showRows() {
    SG1->setRowTexts(rows_.size(), [this](int col, int row) { return rows_.cell(row, col); });
}

void TSYUUKEI::setRowCount(int rows) {
    // The rows must grow first, because showRows takes the grid's row count from rows_.
    rows_.grow(rows);
    showRows();
}

int TSYUUKEI::gridContentWidth() const {
    int w = 0;
    // Adds 2 pixels for each shown column, so widths of 100 and 60 with a hidden one between give
    // 164.
    for (int c = 0; c < SG1->ColCount(); ++c)
        if (SG1->colWidth(c) > 0) w += SG1->colWidth(c) + 2;
    return w;
}

QVector<bool> TSYUUKEI::shownColumns() const {
    QVector<bool> shown(SG1->ColCount());
    for (int c = 0; c < SG1->ColCount(); ++c)
        shown[c] = SG1->colWidth(c) > 0;
    return shown;
}

// The cell is set before the scroll bar, so that the position at the left edge has the last word
// over any scrolling the move causes.
void TSYUUKEI::moveTo(int col, int row) {
    SG1->setCurrentCell(col, row);
    // Column 4 is hidden: the grid shows its left edge instead.
    if (col == kAnCarried) SG1->horizontalScrollBar()->setValue(0);
    SG1->setFocus();
}

// ---------------------------------------------------------------- the tally

void TSYUUKEI::SpeedButton2Click() {
    SG1->viewport()->update();
    // The old rows and both code sets are emptied before the computation, so a failed tally leaves
    // an empty grid instead of last time's figures.
    rows_.empty(rows_.size());
    parents_.clear();
    members_.clear();
    platform::setWaitCursor();
    AnnualTally tally;
    try {
        tally = computeAnnualTally(query_, shownStart());
    } catch (const std::exception&) {
        // An exception becomes an ordinary failed outcome, so both kinds of failure take the same
        // way out below.
        tally.outcome = AnnualTally::Outcome::ListFailed;
    }
    if (tally.outcome != AnnualTally::Outcome::Built) {
        showRows();
        platform::restoreCursor();
        return;
    }
    // parents and members must be moved out first, because the whole tally is given away to
    // rows_.write afterwards.
    parents_ = std::move(tally.parents);
    members_ = std::move(tally.members);
    rows_.write(std::move(tally));
    // The cursor goes to the column the rows are sorted by; afterSort keeps that column.
    SG1->setCurrentCell(5, kAnnualFirstRow);
    rows_.sort(AnnualOrder::Amount, 5);
    showRows();
    afterSort();
    platform::restoreCursor();
}

// ---------------------------------------------------------------- sorts

void TSYUUKEI::afterSort() {
    // The column is kept but raised to kAnCarried if it lies left of it, where the grid takes no
    // cursor. The row goes back to the first tally row.
    SG1->setCurrentCell(std::max(SG1->Col(), int(kAnCarried)), kAnnualFirstRow);
    SG1->setFocus();
    platform::beep();
}

void TSYUUKEI::sortBy(AnnualOrder order, int col) {
    platform::setWaitCursor();
    rows_.sort(order, col);
    showRows();
    afterSort();
    platform::restoreCursor();
}

void TSYUUKEI::SpeedButton8Click() {
    // The column under the cursor is the sort key, so the same button sorts by whichever month or
    // total the user stands on.
    if (SG1->Col() >= kAnCarried) {
        sortBy(AnnualOrder::Amount, SG1->Col());
        return;
    }
    // Not on an amount: the rows keep their order and their numbers,
    // which always follow their places.
    afterSort();
}

void TSYUUKEI::SpeedButton9Click() {
    sortBy(AnnualOrder::Reading);
}

void TSYUUKEI::SpeedButton11Click() {
    sortBy(AnnualOrder::Code);
}

// ---------------------------------------------------------------- month buttons

void TSYUUKEI::TUKI_SERC(const QString& month) {
    // Column 5 is the starting point, and the row is raised out of the caption and total rows. If
    // no caption matches, the cursor stays there and no beep sounds.
    SG1->setCurrentCell(5, std::max(SG1->Row(), kAnnualFirstRow));
    SG1->setFocus();
    platform::processMessages();
    // Matched from the start of the caption: month "1" gives "1月累計", which does not match a
    // caption starting with "11月累計".
    const QString caption = month + QStringLiteral("月累計");
    for (int c = 5; c <= 55 && c < SG1->ColCount(); ++c) {
        if (!rows_.cell(0, c).startsWith(caption)) continue;
        // A match up to the first balance column goes to kAnCarried instead, which scrolls the
        // grid to its left edge and so shows that month from its beginning.
        moveTo(c <= balanceColumn(1) ? kAnCarried : c, SG1->Row());
        platform::processMessages();
        platform::beep();
        return;
    }
}

// ---------------------------------------------------------------- drawing

void TSYUUKEI::drawCell(QPainter& canvas, int col, int row, const QRect& rect, bool selected) {
    if (col >= kAnLastTotalled + 1) return;
    const QString text = rows_.cell(row, col);
    QColor back = Qt::white, pen = Qt::black;
    // Column 0 is fixed only from the first tally row on; in the grand total row it takes the
    // total's colour.
    const bool fixed = row == 0 || (row >= kAnnualFirstRow && col == 0);
    if (fixed) {
        back = kFixed;
        pen = Qt::white;
    } else if (row == 1) {
        back = kTotalRow;
        pen = kNavy;
    } else {
        back = row % 2 == 0 ? QColor(Qt::white) : kStripe;
        // The balance tint lies over the stripes, on the carried column and on the columns whose
        // caption contains 累計.
        if (col >= kAnCarried && (col == kAnCarried || rows_.cell(0, col).contains(QStringLiteral("累計"))))
            back = kBalance;
    }
    // The group colours replace stripe and balance tint, across the number column too. A code
    // found in both sets is drawn as a parent.
    if (const std::optional<qint64> code = rows_.code(row);
        code && (parents_.contains(*code) || members_.contains(*code))) {
        back = parents_.contains(*code) ? kParent : kMember;
        pen = Qt::black;
    }
    // Comes after the group colours so that the selected cell is yellow in such rows as well.
    if (selected && !fixed) back = Qt::yellow;
    canvas.fillRect(rect, back);
    canvas.setBrush(back);
    if (selected && !fixed) {
        // The selected cell's white frame, under its text.
        canvas.setPen(QPen(Qt::white, 3));
        // Without this drawRect would also fill the frame. The brush stays empty for the text
        // drawn below, while the pen is set back to the text colour.
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(rect.adjusted(4, 4, -4, -4));
    }
    canvas.setPen(pen);

    const bool figures = row >= 1 && col >= kAnCarried && col <= kAnLastTotalled;
    if (row == 0 || col <= kAnCode) {
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
    } else if (col == kAnId) {
        if (row >= kAnnualFirstRow) canvas.setPen(Qt::blue);
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
    } else if (col == kAnName) {
        if (row >= kAnnualFirstRow)
            leftText(canvas, rect, text);
        else
            mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
    } else if (figures) {
        QString shown = grouped(text);
        // Every fourth column from the second after kAnCarried is bracketed: with kAnCarried at 4
        // these are 6, 10, 14 and so on, where 1,234 becomes (1,234). An empty text gets no
        // brackets.
        if ((col - kAnCarried) % 4 == 2 && !shown.isEmpty())
            shown = QLatin1Char('(') + shown + QLatin1Char(')');
        mainwindow::SlipWindow::MIGIYOSE(canvas, rect, shown);
    }
}

void TSYUUKEI::placeRowPointer() {
    if (!SG1->hasFocus() || SG1->Row() < 1) return;
    // The code column is never hidden, the current column may be.
    const QRect cell = SG1->cellRect(kAnCode, SG1->Row());
    // The cell's top is relative to the grid, so the grid's own y is added; x is fixed.
    YAJIP->move(15, SG1->y() + cell.top() + 3);
    YAJIP->raise();
    YAJIP->show();
}

// ---------------------------------------------------------------- keys

bool TSYUUKEI::gridKeyDown(QKeyEvent* e) {
    const int col = SG1->Col(), row = SG1->Row();
    const int last = SG1->RowCount() - 1;
    // A column past the end counts as hidden, and that test comes first so that no width is asked
    // for it.
    const auto hidden = [this](int c) { return c >= SG1->ColCount() || SG1->colWidth(c) <= 0; };
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // At the end of the shown columns Enter goes on at kAnCarried in the next row: from row 10
        // it ends in row 11. In the last row it goes to column 51 and stays in that row.
        if (hidden(col + 1)) {
            moveTo(row == last ? kLastReceiptsColumn : kAnCarried, row);
            if (row < last) moveTo(SG1->Col(), row + 1);
        } else {
            moveTo(col + 1, row);
        }
        return true;
    case Qt::Key_Right:
        // From a hidden column such as kAnCarried the cursor first steps one on, and if that is
        // hidden too it jumps to 51. The false result then leaves the key itself to the grid.
        if (hidden(col) && col < kLastReceiptsColumn) moveTo(col + 1, row);
        if (hidden(SG1->Col())) moveTo(kLastReceiptsColumn, row);
        SG1->setFocus();
        return false;
    case Qt::Key_Home:
        // Already on the first tally row, the cursor steps down once, so that the next move is a
        // real change of row. End does the same from the last row.
        if (row == kAnnualFirstRow) moveTo(col, kAnnualFirstRow + 1);
        moveTo(kAnCarried, kAnnualFirstRow);
        SG1->viewport()->update();
        return true;
    case Qt::Key_End:
        if (row == last) moveTo(col, last - 1);
        moveTo(kAnCarried, last);
        SG1->viewport()->update();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- toolbar moves

void TSYUUKEI::SpeedButton7Click() {
    // The same detour as with Home, but the column is kept.
    if (SG1->Row() == kAnnualFirstRow) moveTo(SG1->Col(), kAnnualFirstRow + 1);
    moveTo(SG1->Col(), kAnnualFirstRow);
}

void TSYUUKEI::SpeedButton10Click() {
    const int last = SG1->RowCount() - 1;
    if (SG1->Row() == last) moveTo(SG1->Col(), last - 1);
    moveTo(SG1->Col(), last);
}

void TSYUUKEI::SpeedButton60Click() {
    // Leaves the carried column and returns to it, so that the second move changes the cell even
    // if the cursor was there.
    if (SG1->Col() == kAnCarried) moveTo(kAnCarried + 1, SG1->Row());
    moveTo(kAnCarried, SG1->Row());
}

void TSYUUKEI::SpeedButton61Click() {
    if (SG1->Col() == kLastShownColumn) moveTo(kLastReceiptsColumn, SG1->Row());
    moveTo(kLastShownColumn, SG1->Row());
}

// ---------------------------------------------------------------- search

void TSYUUKEI::search(bool fromTop) {
    if (Edit1->text().isEmpty()) return;
    // Goes on from the last hit's column if there is one, otherwise from the cursor. The two can
    // differ, as a hit may lie in a column the cursor cannot enter.
    const int startCol = FIND_COL > 0 ? FIND_COL : SG1->Col();
    // Cleared before the search, so that after a miss the next one starts from the cursor's
    // column.
    FIND_COL = -2;
    const std::optional<GridCell> hit =
        findInRows(rows_, shownColumns(), Edit1->text(), fromTop, startCol, SG1->Row());
    if (!hit) {
        platform::processMessages();
        platform::showNotice(QStringLiteral("見つかりませんでした。"), QStringLiteral("確認"), kOwnerTag);
        return;
    }
    FIND_COL = hit->col;
    // A hit in the name columns puts the cursor on kAnCarried in the same row; FIND_COL keeps the
    // true column.
    moveTo(std::max(hit->col, int(kAnCarried)), hit->row);
}

void TSYUUKEI::Edit1Search() {
    search(true);
}

void TSYUUKEI::SpeedButton62Click() {
    search(false);
}

} // namespace tallies
