#include "slip/subtotals.h"

#include <algorithm>

namespace slip {
namespace {

const QString kAt = QStringLiteral("@");
const QString kYen = QStringLiteral("\\");
const QString kSharp = QStringLiteral("#");

bool endsSubtotals(const QString& mark) {
    return mark == kYen || mark == kSharp;
}

// A line's amount as the running sum takes it; a cell that is not a number,
// or one too large for the sum, counts as 0.
Money addAmount(Money sum, const QString& cell) {
    const Money amount = moneyFromFloat(StrToFloatDefLocal(cell, 0)).value_or(0);
    Money r = 0;
    return __builtin_add_overflow(sum, amount, &r) ? sum : r;
}

} // namespace

SlipTable::SlipTable(int colCount, int rowCount)
    : cols_(std::max(colCount, 0)), rows_(std::max(rowCount, 0), QStringList(cols_, QString())) {}

SlipTable::SlipTable(const SlipCells& from, int colCount) : SlipTable(colCount, from.rowCount()) {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < cols_; ++c)
            rows_[r][c] = from.cell(c, r);
}

QString SlipTable::cell(int col, int row) const {
    if (row < 0 || row >= rowCount() || col < 0 || col >= cols_) return QString();
    return rows_.at(row).at(col);
}

void SlipTable::setCell(int col, int row, const QString& text) {
    if (row < 0 || row >= rowCount() || col < 0 || col >= cols_) return;
    rows_[row][col] = text;
}

void SlipTable::insertRow(int index) {
    rows_.insert(std::clamp(index, 0, rowCount()), QStringList(cols_, QString()));
}

bool RUI_CHK(const SlipCells& lines) {
    for (int r = 1; r < lines.rowCount(); ++r) {
        const QString mark = lines.cell(SlipCells::rui, r);
        if (!mark.isEmpty() && mark != kAt && !endsSubtotals(mark)) return true;
    }
    return false;
}

void SYOKEI_MAKE(SlipTable& table, int lastRow) {
    const auto mark = [&table](int r) { return table.cell(SlipCells::rui, r); };
    const auto amount = [&table](int r) { return table.cell(SlipCells::skin, r); };
    const auto insertSubtotal = [&table](int r, Money sum) {
        table.insertRow(r);
        table.setCell(SlipCells::rui, r, QStringLiteral("計"));
        table.setCell(SlipCells::skin, r, moneyToText(sum));
    };

    int last = std::min(lastRow, table.rowCount() - 1);
    QString key;
    Money sum = 0;
    // The last step began a new category right after a subtotal row.
    bool newCategory = false;
    int r = 1;
    while (r <= last) {
        const QString m = mark(r);
        if (endsSubtotals(m)) break;
        if (m == key || m.isEmpty() || m == kAt) {
            sum = addAmount(sum, amount(r));
            newCategory = false;
            ++r;
        } else if (key.isEmpty()) {
            key = m;
            sum = addAmount(0, amount(r));
            ++r;
        } else {
            insertSubtotal(r, sum);
            ++last;
            ++r;
            if (r >= table.rowCount() || endsSubtotals(mark(r))) break;
            key = mark(r);
            sum = addAmount(0, amount(r));
            ++r;
            newCategory = true;
        }
    }
    // A walk that ended on the first line of a new category leaves that line
    // without a subtotal of its own.
    if (!newCategory) insertSubtotal(r, sum);
}

} // namespace slip
