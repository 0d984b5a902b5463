#pragma once
// The annual receivables tally without a window: the twelve periods of a
// fiscal year (calendar months, or a bulk-taxed customer's closing-day
// periods by the statements' one period rule), the year computed from the
// slip headers in one pass (one row per customer, one per sundry name,
// group parents over their members), the rows as the grid holds them
// (57 columns, each cell's text made when it is read), the grand total,
// the three sorts and the search.
#include "controls/grid_sort.h"
#include "slip/money.h"
#include "statements/billing_period.h"
#include "store/query_helpers.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

namespace tallies {

// ---------------------------------------------------------------- the grid

inline constexpr int kAnnualColumns = 57;
inline constexpr int kAnnualFirstRow = 2; // rows 0 captions, 1 the grand total
enum AnnualColumn {
    kAnNumber = 0,
    kAnCode = 1,
    kAnId = 2, // the reading mark
    kAnName = 3,
    kAnCarried = 4, // "繰越", never written
    kAnLastTotalled = 53,
    kAnBulk = 54,  // "1" for a customer taxed in bulk
    kAnHasuu = 56, // its rounding mode
};
// The four columns of period m (1..12).
constexpr int salesColumn(int m) {
    return 4 * m + 1;
}
constexpr int taxColumn(int m) {
    return 4 * m + 2;
}
constexpr int receiptsColumn(int m) {
    return 4 * m + 3;
}
constexpr int balanceColumn(int m) {
    return 4 * m + 4;
}

// The calendar month captioned over block m (1..12) when block 1 is
// firstMonth: each block one month on, 12 followed by 1.
int captionMonth(int firstMonth, int m);
// Row 0 of the grid; the blocks captioned from firstMonth.
QStringList annualCaptions(int firstMonth);
// The widths at creation (-1 hidden); wider ones for a grid font above 10
// points.
QVector<int> annualWidths(bool largeFont);
// The twelve month items of the print month choice: the fiscal start's
// month followed by "月", then each following month.
QStringList printMonthItems(const QDate& fiscalStart);

// ---------------------------------------------------------------- periods

using AnnualPeriods = std::array<statements::BillingPeriod, 12>;
// The calendar months of the fiscal year that starts in fiscalStart's month.
AnnualPeriods calendarPeriods(const QDate& fiscalStart);
// The periods of a closing day (31 or anything but 1 to 30: the calendar
// months), each month's from the day after the closing day of the month
// before: the statements' rule.
AnnualPeriods closingDayPeriods(const QDate& fiscalStart, int closingDay);
// The days whose slips list a customer: from the earliest start any
// closing day gives period 1 to the latest end of period 12.
statements::BillingPeriod listWindow(const QDate& fiscalStart);

// ---------------------------------------------------------------- computing

using slip::Money;

// Twelve amounts, each of which may be empty, read as std::optional<Money>
// and written through a period's reference; kept in twelve words and a
// mark of the empty ones, half of what twelve optionals take (a year of
// many customers holds two of these a row).
class MonthAmounts {
public:
    // One period's amount, written through.
    class Ref {
    public:
        Ref(MonthAmounts& a, std::size_t m) : a_(a), m_(m) {}
        Ref& operator=(Money v) {
            a_.values_[m_] = v;
            a_.present_ |= quint16(1u << m_);
            return *this;
        }
        Ref& operator=(const std::optional<Money>& v) {
            if (v)
                *this = *v;
            else
                reset();
            return *this;
        }
        void reset() {
            a_.values_[m_] = 0;
            a_.present_ &= quint16(~(1u << m_));
        }
        bool has_value() const { return a_.present_ & (1u << m_); }
        explicit operator bool() const { return has_value(); }
        Money operator*() const { return a_.values_[m_]; }
        Money value_or(Money otherwise) const { return has_value() ? a_.values_[m_] : otherwise; }
        operator std::optional<Money>() const {
            return has_value() ? std::optional<Money>(a_.values_[m_]) : std::nullopt;
        }

    private:
        MonthAmounts& a_;
        std::size_t m_;
    };

    std::optional<Money> operator[](std::size_t m) const {
        return present_ & (1u << m) ? std::optional<Money>(values_[m]) : std::nullopt;
    }
    Ref operator[](std::size_t m) { return Ref(*this, m); }

private:
    std::array<Money, 12> values_{};
    quint16 present_ = 0;
};

struct AnnualRow {
    qint64 code = 0;
    QString id;   // the reading mark: the reading cut to two CP932 bytes
    QString name; // the customer's name, a sundry row's name1 [" " name2]
    // Empty where the period holds nothing to show.
    MonthAmounts sales, tax;
    std::array<Money, 12> balance{};
    bool bulk = false;
    int hasuu = 0;
};

} // namespace tallies
// A row moves as its bytes do: its list grows without a copy of every row.
Q_DECLARE_TYPEINFO(tallies::AnnualRow, Q_RELOCATABLE_TYPE);
namespace tallies {

struct AnnualTally {
    enum class Outcome {
        Built,
        NoSlips,    // no slip in the list window: the grid stays empty
        ListFailed, // the slip query failed after its notice
    };
    Outcome outcome = Outcome::Built;
    // Customers by code (sundry names by their texts), all-zero rows gone.
    QVector<AnnualRow> rows;
    // Group parents, and members that are no parents, for the colours.
    QSet<qint64> parents, members;
    // Columns 4..53 of the grand total; none when a group table could not
    // be read.
    std::optional<std::array<Money, kAnLastTotalled - kAnCarried + 1>> totals;
};

// The tally of the fiscal year starting on fiscalStart, read through q
// (whose owner tag places the notices): one read of the customers, the
// optional group tables and one pass over the year's slip headers.
// Notices as the tally shows them: "顧客データが取得できませんでした。" for a
// listed code without a customer row, "Read Error(178)" for one whose row
// does not read (each then tallied under its own code without a name),
// "SQL Error(55001)" / "SQL Error(55005)" for unreadable group tables.
AnnualTally computeAnnualTally(store::QueryHelper& q, const QDate& fiscalStart);

// ---------------------------------------------------------------- grid rows

using controls::GridRows;

// One cell of a customer row as the grid holds it: plain decimal texts,
// empty where nothing is shown; row number n in column 0.
QString annualCell(const AnnualRow& row, int n, int col);
// The row's 57 cells.
QStringList annualCells(const AnnualRow& row, int n);
// The totals row: the label in column 3 and columns 4..53.
QStringList totalsCells(const std::optional<std::array<Money, kAnLastTotalled - kAnCarried + 1>>& totals);
// A row of nothing but its running number.
QStringList numberedRow(int n);

// The three orders of the customer rows.
enum class AnnualOrder {
    Amount,  // 金額順: by the amount of a column, largest first (an empty cell counts 0)
    Reading, // あいう順: by the reading mark in kana order, rows without one last
    Code,    // コード順: by the code's value, rows of one code in their order
};

// The grid as the window holds it: row 0 the captions, row 1 the grand
// total, from row 2 the customer rows as the tally computed them, then
// empty rows that carry only their running number (row index minus 1,
// also in column 0 of every customer row). A customer row keeps its
// figures, not its texts: each cell's text is made when it is read, so
// that a year of many customers costs no text per cell.
class AnnualGrid {
public:
    // One row's cells, read as texts.
    class Row {
    public:
        Row(const AnnualGrid& grid, int row) : grid_(&grid), row_(row) {}
        QString operator[](int col) const { return grid_->cell(row_, col); }
        QString value(int col) const { return grid_->cell(row_, col); }
        int size() const { return kAnnualColumns; }

    private:
        const AnnualGrid* grid_;
        int row_;
    };

    // The captions row and an empty totals row; no customer rows.
    explicit AnnualGrid(QStringList captions = QStringList(kAnnualColumns, QString()));

    // Rows including the captions and the totals.
    int size() const { return rowCount_; }
    Row operator[](int row) const { return Row(*this, row); }
    // The text of a cell; "" outside the grid.
    QString cell(int row, int col) const;
    // The code of a customer row; none for every other row.
    std::optional<qint64> code(int row) const;
    int customerRows() const { return int(customers_.size()); }

    // The totals row: the label and, when there are totals, columns 4..53.
    void setTotals(const std::optional<std::array<Money, kAnLastTotalled - kAnCarried + 1>>& totals);
    // Rows 2 onward emptied, rowCount rows in all (never fewer than the
    // captions and the totals).
    void empty(int rowCount);
    // At least rowCount rows, the new ones empty.
    void grow(int rowCount);
    // The tally's customer rows from row 2 (taken, not copied), the row
    // count grown to hold them, the totals row when the tally has one.
    void write(AnnualTally&& tally);
    // The customer rows put in order; rows of equal keys keep their
    // order. Amount takes the amounts of column col.
    void sort(AnnualOrder order, int col = 0);

private:
    QStringList captions_, totals_;
    QVector<AnnualRow> customers_;
    int rowCount_ = kAnnualFirstRow;
};

// ---------------------------------------------------------------- search

struct GridCell {
    int col = 0;
    int row = 0;
};
// The first cell after (startCol, startRow) in reading order, from row 2
// and column 1 on and only in the columns shown, that holds needle (line
// breaks, tabs and vertical tabs taken out) as it is shown; with
// fromTop, the first of all. Nothing for an empty needle or no hit.
std::optional<GridCell> findInRows(const AnnualGrid& rows, const QVector<bool>& shownColumns,
                                   const QString& needle, bool fromTop, int startCol, int startRow);

} // namespace tallies
