#pragma once
// Sorting the rows of a list grid by one key; a row moves whole, with all
// its cells. The list windows sort alike and differ only in where their
// data rows start, which rows take part, how the key is made and compared,
// the direction, and whether column 0 is renumbered afterwards: those are
// the parameters of one routine.
#include <QStringList>
#include <QVector>
#include <functional>

namespace controls {

class StringGrid;

// A grid's rows as plain text, row 0 the captions.
using GridRows = QVector<QStringList>;

// Columns 1.. of the row are all empty.
bool rowIsEmpty(const QStringList& row);

struct RowSort {
    enum class Compare {
        Collated, // the user locale's collation, case-insensitive
        Text,     // plain code-unit order
        Integer,  // the key read as a whole number, 0 when it is none
    };
    // Rows above it (captions, a totals row) never move.
    int firstRow = 1;
    // The data rows that are sorted; the others keep their places and
    // contents. Sorted rows go back into the places the sorted rows had,
    // so that no row is lost or doubled whatever lies between them.
    std::function<bool(const QStringList& row)> takes;
    std::function<QString(const QStringList& row)> key;
    Compare compare = Compare::Collated;
    // Column 0 of rows firstRow.. becomes 1, 2, ... afterwards.
    bool renumber = false;
};

// Rows of equal keys keep their order.
void sortRows(GridRows& rows, const RowSort& how);
// The same on a grid; only cells whose text changes are written.
void sortGrid(StringGrid& grid, const RowSort& how);

// The sorts of the list windows. Each sorts the non-empty data rows.
// By the text of column col, a row without a key after the others.
RowSort textSort(int col, int firstRow = 1, bool renumber = false);
// By the text of column col, a row without a key before the others.
RowSort textSortEmptyKeyFirst(int col);
// By the whole-number value of column col, ascending.
RowSort numericSort(int col, int firstRow = 1, bool renumber = false);

} // namespace controls
