/*
 * Sorts rows of text by a key made from each row, and offers ready-made rules for the usual sorts.
 * sortRows works on plain lists: it picks the rows that take part, makes their keys, sorts them
 * and puts them back into the places they came from. sortGrid copies a grid's texts into such
 * lists, has them sorted and writes the differing cells back, so the functions in a rule see lists
 * and not the grid.
 */
#include "controls/grid_sort.h"
#include "controls/string_grid.h"
#include "platform/picture_format.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <optional>

namespace controls {
namespace {

QString cellOf(const QStringList& row, int col) {
    return col >= 0 && col < row.size() ? row.at(col) : QString();
}

bool notEmpty(const QStringList& row) {
    return !rowIsEmpty(row);
}

struct Keyed {
    QString key;
    // The collation key, made once per row rather than per comparison.
    std::optional<QCollatorSortKey> collated;
    qint64 value = 0;
    QStringList cells;
};

} // namespace

// Column 0 is left out because it may hold just the row's number: a row of "3" followed by empty
// cells counts as empty.
bool rowIsEmpty(const QStringList& row) {
    for (qsizetype c = 1; c < row.size(); ++c)
        if (!row.at(c).isEmpty()) return false;
    return true;
}

void sortRows(GridRows& rows, const RowSort& how) {
    const int first = std::max(0, how.firstRow);
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QVector<int> places;
    QVector<Keyed> kept;
    for (int r = first; r < rows.size(); ++r) {
        if (how.takes && !how.takes(rows.at(r))) continue;
        Keyed k;
        k.key = how.key ? how.key(rows.at(r)) : QString();
        if (how.compare == RowSort::Compare::Integer) k.value = platform::parseWholeNumber(k.key).value_or(0);
        if (how.compare == RowSort::Compare::Collated) k.collated = collator.sortKey(k.key);
        k.cells = rows.at(r);
        places << r;
        kept << std::move(k);
    }
    auto before = [&](const Keyed& a, const Keyed& b) {
        switch (how.compare) {
        case RowSort::Compare::Integer:
            return a.value < b.value;
        case RowSort::Compare::Text:
            return a.key < b.key;
        case RowSort::Compare::Collated:
            break;
        }
        // The collation key was set for every row kept in this mode, so the optional can be read
        // without a test.
        return a.collated->compare(*b.collated) < 0;
    };
    std::stable_sort(kept.begin(), kept.end(), before);
    // The places rise in grid order while the kept rows are sorted: if rows 1, 3 and 4 took part,
    // the smallest key goes to row 1 and the next to row 3, and row 2 stays put.
    for (int i = 0; i < places.size(); ++i)
        rows[places.at(i)] = kept.at(i).cells;
    if (!how.renumber) return;
    // Numbers run over all rows from firstRow on, those that took no part included: with firstRow
    // 2, row 2 gets 1 and row 3 gets 2.
    for (int r = first; r < rows.size(); ++r) {
        if (rows[r].isEmpty()) rows[r] << QString();
        rows[r][0] = QString::number(r - first + 1);
    }
}

void sortGrid(StringGrid& grid, const RowSort& how) {
    GridRows rows;
    rows.reserve(grid.RowCount());
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList row;
        row.reserve(grid.ColCount());
        for (int c = 0; c < grid.ColCount(); ++c)
            row << grid.cells(c, r);
        rows << row;
    }
    sortRows(rows, how);
    // One repaint after all the cells, not one per cell.
    const bool updates = grid.updatesEnabled();
    grid.setUpdatesEnabled(false);
    // sortRows leaves the rows above firstRow as they were, so they need no comparing.
    for (int r = std::max(0, how.firstRow); r < rows.size(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            if (grid.cells(c, r) != rows[r][c]) grid.setCells(c, r, rows[r][c]);
    // Puts back the state found, so a caller that had switched updates off keeps them off.
    grid.setUpdatesEnabled(updates);
}

RowSort textSort(int col, int firstRow, bool renumber) {
    RowSort s;
    s.firstRow = firstRow;
    s.takes = notEmpty;
    // "輪" collates after the readings, so rows without a key go last.
    s.key = [col](const QStringList& row) {
        const QString key = cellOf(row, col);
        return key.isEmpty() ? QStringLiteral("輪") : key;
    };
    s.renumber = renumber;
    return s;
}

// An empty string collates before other text, so rows without a key come first with no substitute
// key.
RowSort textSortEmptyKeyFirst(int col) {
    RowSort s;
    s.takes = notEmpty;
    s.key = [col](const QStringList& row) { return cellOf(row, col); };
    return s;
}

RowSort numericSort(int col, int firstRow, bool renumber) {
    RowSort s;
    s.firstRow = firstRow;
    s.takes = notEmpty;
    s.key = [col](const QStringList& row) { return cellOf(row, col); };
    s.compare = RowSort::Compare::Integer;
    s.renumber = renumber;
    return s;
}

} // namespace controls
