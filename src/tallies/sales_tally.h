#pragma once
// The period tally's lists without a window: the sales list of a period
// (every slip line, its margin, the grand total), the per-person tally
// (the same lines by person under one sum row per person), the item tally
// (the lines merged by item, shape and tax treatment), and the sorts of
// the sales list. Rows are plain texts as the grids show them: row 0 the
// captions, row 1 the grand total, then the rows of the list.
#include "controls/grid_sort.h"
#include "slip/money.h"
#include "store/query_helpers.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace tallies {

// Columns of a tally row.
enum TallyColumn {
    kNumberCol = 0,
    kDateCol = 1,
    kSlipCol = 2, // own slip number, else the stored one
    kItemCol = 3,
    kShapeCol = 4,
    kQtyCol = 5,
    kUnitCol = 6,
    kPriceCol = 7,
    kUnitCostCol = 8,
    kAmountCol = 9,
    kCostCol = 10,
    kMarginCol = 11,
    kRateCol = 12,
    kCodeCol = 13,
    kCustomerCol = 14,
    kTaxCol = 15, // "外税", "内税" or "非税"
    kPersonCol = 16,
    kTallyColumns = 19, // 17 and 18 stay empty and hidden
};

using TallyRows = controls::GridRows;

inline const QString kGrandTotalLabel = QStringLiteral("【　総　合　計　】");

// Both days included, whole day numbers.
struct TallyPeriod {
    int first = 0;
    int last = 0;
};

// Where the captions come from: the layout settings' own captions (empty
// when not set), the main slip grid's captions by column, and whether its
// shape column shows.
struct TallyCaptionSource {
    QString item, shape, qty, unit, price, amount; // "[品名の変更]=", "[形状]=", ...
    bool profitRatio = false;                      // "[利益率]=1": 利益率, else 原価率
    QStringList slipCaptions;                      // row 0 of the main slip grid
    bool shapeShown = true;
};
QStringList tallyCaptions(const TallyCaptionSource& source);
QVector<int> tallyDefaultWidths(bool shapeShown);
inline QString rateCaption(bool profitRatio) {
    return profitRatio ? QStringLiteral("利益率") : QStringLiteral("原価率");
}

// The statement of the sales list's lines: every line dated in the period
// (of one customer when customer is given), by date, slip and line, or for
// the per-person tally by person first; each with its slip's own number,
// customer name, tax treatment and person. Values bound.
struct TallyQuery {
    QString sql;
    store::SqlParams params;
};
TallyQuery salesLinesQuery(const TallyPeriod& period, std::optional<qint64> customer, bool byPerson);

// A list of the period tally: rows[0] captions, rows[1] the grand total,
// then fixedRows - 2 person rows, then the line rows.
struct TallyList {
    enum class Outcome {
        Built,
        QueryFailed, // the query helper has told the user; no row written
        RowFailed,   // a line could not be written: the rows so far, no total
    };
    Outcome outcome = Outcome::Built;
    TallyRows rows;
    int fixedRows = 2;
    int lineCount() const { return int(rows.size()) - fixedRows; }
};

struct SalesListRequest {
    TallyPeriod period;
    QStringList captions;
    // The per-person tally: person rows above the lines, which come by person.
    bool byPerson = false;
    // Only this customer's lines (the sales list only); a code that is no
    // number lists nothing.
    std::optional<QString> customer;
    bool profitRatio = false;
};
// Runs the query and builds the list. A line whose item, shape and
// quantity are all empty is neither listed nor totalled; amounts add as
// money. Lines show their amounts as stored (a 内税 line with its tax);
// the grand total and the person rows are without tax, both in their sales
// and in their costs: of each 内税 slip listed its stored tax comes off the
// sales, and the tax its costs contain (slip::CostBases, by the slip's rate
// and each line's tax mark) off the costs, so that a tally of one slip shows
// that slip's own figures and rate. The rates of the grand total and the
// person rows are slip::tallyRate of the margin or the cost, as the caption
// says, over the sales.
TallyList buildSalesList(store::QueryHelper& query, const SalesListRequest& request);

// Full-width spaces off both ends, then blanks and control characters.
QString Trim2(const QString& text);

// The item tally of a list: its captions and grand total as they are, then
// one row per item, shape (both trimmed) and tax treatment in order of
// their first line, sorted by item; quantity, amount and cost summed as
// money (a cell that is no number adds 0). A line whose quantity is empty
// or "0" adds to its item's row but never opens one.
TallyList mergeItems(const TallyList& list);

// The row sorts of the lists: the non-empty rows from firstRow on move
// whole, ascending, column 0 renumbered 1, 2, ...
// By the text of column col.
controls::RowSort Sort(int col, int firstRow = 2);
// By column col, then "0" repeated up to width CP932 bytes, then the
// person: Sort3 is width 7, Sort30 width 200.
controls::RowSort paddedSort(int col, int width, int firstRow = 2);
inline controls::RowSort Sort3(int col, int firstRow = 2) {
    return paddedSort(col, 7, firstRow);
}
inline controls::RowSort Sort30(int col, int firstRow = 2) {
    return paddedSort(col, 200, firstRow);
}
// The popup menu's orders of the sales list: by item then person, by the
// customer code as a number, by date then slip number.
controls::RowSort itemOrder();
controls::RowSort customerCodeOrder();
controls::RowSort dateOrder();

// Sums of a tally never wrap: they stop at the largest (or smallest) amount.
slip::Money added(slip::Money a, slip::Money b);
slip::Money subtracted(slip::Money a, slip::Money b);

// The money of a cell; 0 for a text that is no number.
slip::Money cellMoney(const QString& text);

} // namespace tallies
