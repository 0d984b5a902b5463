// The figures of a statement against the slips' own: 200 random slips are
// computed as the slip window computes them and stored as it stores them;
// every month's statement must then add up what those slips hold.
#include "lookup/fake_slip_window.h"
#include "slip/slip_compute.h"
#include "statement_fixture.h"
#include "statements/statement.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <random>
#include <vector>

using slip::Money;
using statement_fixture::day;
using testing_support::ScriptedDialogs;

namespace {

// The slip grid in memory: row 0 the captions, rows 1.. the lines.
class Grid : public slip::SlipCells {
public:
    // Row 0 plus one row per line, each with 12 empty cells: column 0 and the 11 columns that are
    // saved with a line. The grid does not grow, so callers must keep to rows 0 to lines and
    // columns 0 to 11.
    explicit Grid(int lines) : rows_(lines + 1, QStringList(12, QString())) {}
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    QString cell(int col, int row) const override { return rows_.at(row).at(col); }
    void setCell(int col, int row, const QString& text) override { rows_[row][col] = text; }

private:
    std::vector<QStringList> rows_;
};

// What is remembered of each saved slip, so that the expected figures come from Keisan's totals
// and not from the database the statement reads.
struct Stored {
    int date = 0;
    int kcode = 0;
    slip::SlipTotals totals;
    int lines = 0;
};

// The customers: per slip with closing day 20, per slip at month end, and
// in bulk with each rounding mode.
const statement_fixture::Customer kCustomers[] = {{1001, "二十日締め", 20, false, 0, 0},
                                                  {1002, "月末締め", 31, false, 1, 0},
                                                  {1003, "一括切捨", 31, true, 0, 2},
                                                  {1004, "一括切上", 15, true, 1, 2},
                                                  {1005, "一括四捨五入", 31, true, 2, 2}};

// hasuu 0 cuts toward zero, 1 goes to the next yen away from zero for any remainder, and other
// values round halves away from zero. For 105 yen at 10 percent scaled is 10,500,000 and unit
// 1,000,000, so q is 10 and r 500,000: mode 0 gives 10 yen, modes 1 and 2 give 11. For -105 yen
// the results are -10 and -11.
Money wholeTax(Money base, int percent, int hasuu) {
    // The base in ten-thousandths of a yen, the tax in whole yen by integer arithmetic.
    const __int128 scaled = static_cast<__int128>(base) * percent; // yen x 100 x 10,000
    const __int128 unit = static_cast<__int128>(100) * slip::kMoneyScale;
    __int128 q = scaled / unit;
    const __int128 r = scaled % unit;
    if (r != 0) {
        const bool negative = scaled < 0;
        const __int128 twice = (r < 0 ? -r : r) * 2;
        const bool up = hasuu == 1 || (hasuu != 0 && twice >= unit);
        if (up) q += negative ? -1 : 1;
    }
    return slip::moneyFromWhole(static_cast<qint64>(q));
}

TEST(StatementFigures, AddUpTheSlipsOwnTotals) {
    lookup_fixture::FakeSlipWindow main;
    for (const auto& c : kCustomers)
        statement_fixture::addCustomer(*main.db, c);
    // The fixed seed repeats the same engine output on each run. The draws share one engine, so
    // adding or moving a draw changes the slips after it; the distributions may also differ
    // between standard libraries, so nothing below expects literal amounts.
    std::mt19937 rng(20240501);
    std::uniform_int_distribution<int> dayDist(day(2020, 3, 1), day(2021, 4, 30));
    std::uniform_int_distribution<int> customerDist(0, 4), lineCount(1, 6), price(-500, 30000), pick(0, 9);
    ScriptedDialogs dialogs;
    std::vector<Stored> slips;
    for (int n = 1; n <= 200; ++n) {
        const statement_fixture::Customer& c = kCustomers[customerDist(rng)];
        slip::KeisanSettings k;
        k.date = dayDist(rng);
        k.rateIndex = slip::rateIndexOfDate(k.date);
        k.zeiritu = slip::rateOfIndex(k.rateIndex);
        k.zeikomiRitu = slip::multiplierOfIndex(k.rateIndex);
        // Slips of bulk customers are computed in one mode; for the rest seven picks of ten give
        // kSotozei and three give kUtizei.
        k.taxMode = c.bulk ? slip::kHikazeiMode : (pick(rng) < 7 ? slip::kSotozei : slip::kUtizei);
        k.ikkatu = c.bulk ? 1 : 0;
        k.hasuu = pick(rng) % 3;
        const int lines = lineCount(rng);
        Grid grid(lines);
        for (int r = 1; r <= lines; ++r) {
            const int p = pick(rng);
            grid.setCell(slip::SlipCells::hikazei, r, p == 0 ? "1" : p < 4 ? "8" : "");
            // p also chose the mark above, so marks and quantities go together: "1" has quantity
            // 1, "8" has 2 to 4, and no mark has 5 to 9 or 1.5.
            grid.setCell(slip::SlipCells::skazu, r, p == 9 ? "1.5" : QString::number(1 + p));
            grid.setCell(slip::SlipCells::tanka, r, QString::number(price(rng)));
        }
        Stored s;
        s.date = k.date;
        s.kcode = c.code;
        s.lines = lines;
        slip::Keisan(grid, k, s.totals);
        ASSERT_TRUE(s.totals.totalsValid);

        store::SlipToSave save;
        store::SlipHeader& h = save.header;
        h.date = k.date;
        h.kcode = c.code;
        h.hasuu = k.hasuu;
        h.zeisyori = k.taxMode;
        h.name1 = c.name;
        h.ikatu = c.bulk;
        h.zeiritu = "2";
        // Stored as the slip window stores a computed slip.
        store::setHeaderTotals(h, s.totals);
        for (int r = 1; r <= lines; ++r) {
            store::SlipLineCells cells;
            // Stored cell 0 is grid column 1, so column 0 is not saved. The copy comes after
            // Keisan, so whatever that wrote into the grid is stored too.
            for (int col = 0; col < 11; ++col)
                cells[col] = grid.cell(col + 1, r);
            save.lines.append(cells);
        }
        ASSERT_TRUE(store::saveSlip(*main.db, save, true, 0).saved);
        slips.push_back(s);
    }

    store::QueryHelper q([&main] { return main.db.get(); });
    int slipsSeen = 0;
    for (const auto& c : kCustomers) {
        for (int month = 1; month <= 12; ++month) {
            statements::PeriodChoice choice;
            choice.fiscalStart = QDate(2020, 4, 1);
            choice.month = month;
            const statements::LoadResult r = statements::loadStatement(q, QString::number(c.code), QString(),
                                                                       choice, statements::RowLayout());
            ASSERT_EQ(r.status, statements::LoadStatus::Loaded);
            const statements::Statement& st = r.statement;
            Money net = 0, tax = 0, gross = 0, k5 = 0, k8 = 0, k10 = 0;
            int inPeriod = 0, lines = 0;
            for (const Stored& s : slips) {
                // Both ends of the period count. The period is the statement's own, so this test
                // checks the sums and not where the periods begin and end.
                if (s.kcode != c.code || s.date < st.period.start || s.date > st.period.end) continue;
                ++inPeriod;
                lines += s.lines;
                net += s.totals.ZEINUKI_KEI;
                tax += s.totals.TAX5 + s.totals.TAX8 + s.totals.TAX10;
                gross += s.totals.ZEINUKI_KEI + s.totals.ZEI_KEI;
                k5 += s.totals.KAZEI5;
                k8 += s.totals.KAZEI8;
                k10 += s.totals.KAZEI10;
            }
            // Counted for the check at the end: if no slip fell in a period, the comparisons could
            // pass with zeros on both sides.
            slipsSeen += inPeriod;
            const QString what = QString("customer %1 month %2").arg(c.code).arg(month);
            EXPECT_EQ(st.amounts[statements::kNet], net) << what.toStdString();
            if (c.bulk) {
                EXPECT_EQ(st.sums.kazei10, k10) << what.toStdString();
                EXPECT_EQ(st.sums.kazei8, k8) << what.toStdString();
                // Bulk tax is worked out once on the period's taxable sums instead of adding the
                // slips' taxes, and the two can differ: two slips of 105 yen at 10 percent, cut
                // down, give 10 + 10 = 20 yen, but their sum of 210 yen gives 21.
                tax = wholeTax(k10, 10, c.hasuu) + wholeTax(k8, 8, c.hasuu) + wholeTax(k5, 5, c.hasuu);
                gross = net + tax;
            }
            EXPECT_EQ(st.amounts[statements::kTax], tax) << what.toStdString();
            EXPECT_EQ(st.amounts[statements::kBilled], gross) << what.toStdString();
            // Every line of the period is a line row; every slip has its total row.
            int lineRows = 0, totalRows = 0;
            Money totalsShown = 0;
            for (const statements::StatementRow& row : st.rows) {
                if (row.kind == statements::RowKind::Line) ++lineRows;
                if (row.kind != statements::RowKind::SlipTotal) continue;
                ++totalRows;
                totalsShown += slip::moneyFromText(row.cells[statements::kAmount]).value_or(0);
            }
            EXPECT_EQ(lineRows, lines) << what.toStdString();
            EXPECT_EQ(totalRows, inPeriod) << what.toStdString();
            // For a bulk customer gross was rebuilt from the period's tax, so the slips' total
            // rows need not add up to it.
            if (!c.bulk) {
                EXPECT_EQ(totalsShown, gross) << what.toStdString();
            }
        }
    }
    // The months of the periods hold most of the slips (those of 2020/03
    // and 2021/04 lie outside, and closing days shift a few more).
    EXPECT_GT(slipsSeen, 150);
}

} // namespace
