// Times the slip computation on a large slip: 1,000 lines with standard,
// reduced-rate and non-taxable marks, decimal quantities, prices and costs,
// under each tax mode. The computation runs after every cell change, so the
// time of one run is what a keystroke costs.
//
//   keisan_bench [lines] [iterations]     (default 1000 and 2000)
#include "slip/slip_compute.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Holds the grid in memory, so the timings include no widget work. Cells are addressed as column,
// row but stored row first, and no index is checked: a row must be below rowCount() and a column
// below 12.
class BenchSlip : public slip::SlipCells {
public:
    // Row 0 stays empty and the lines fill rows 1 to lines, hence the one extra row. The
    // remainders mix the cases in a fixed pattern, the same on every start: row 12 gets no mark,
    // quantity 6.5, price 544.25 and an empty cost.
    explicit BenchSlip(int lines) : rows_(static_cast<std::size_t>(lines) + 1) {
        static const char* const marks[] = {"", "8", "", "1", ""};
        for (int r = 1; r <= lines; ++r) {
            auto& row = rows_[static_cast<std::size_t>(r)];
            // Of every five rows one gets "8", one gets "1" and three get no mark: row 1 has "8",
            // row 3 has "1".
            row[hikazei] = QString::fromLatin1(marks[r % 5]);
            row[skazu] = QString::number(1 + r % 7) + (r % 3 == 0 ? QStringLiteral(".5") : QString());
            row[tanka] =
                QString::number(100 + (r * 37) % 9000) + (r % 4 == 0 ? QStringLiteral(".25") : QString());
            row[gentan] = r % 6 == 0 ? QString() : QString::number(60 + (r * 23) % 5000);
        }
    }
    // Counts row 0 too, so 1,000 lines give 1,001.
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    QString cell(int col, int row) const override { return rows_[static_cast<std::size_t>(row)][col]; }
    void setCell(int col, int row, const QString& text) override {
        rows_[static_cast<std::size_t>(row)][col] = text;
    }

private:
    std::vector<std::array<QString, 12>> rows_;
};

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int iterations = argc > 2 ? std::atoi(argv[2]) : 2000;

    struct Mode {
        const char* name;
        int taxMode;
        int hasuu;
        bool rieki;
    };
    // Only the second mode sets riekiFlg, so its time differs from the first by more than the
    // rounding rule.
    const Mode modes[] = {
        {"外税 切り捨て", slip::kSotozei, slip::kKirisute, false},
        {"外税 四捨五入", slip::kSotozei, slip::kSisyagonyu, true},
        {"内税 切り上げ", slip::kUtizei, slip::kKiriage, false},
        {"非課税", slip::kHikazeiMode, slip::kKirisute, false},
    };
    std::printf("slip computation: %d lines, %d runs per mode\n", lines, iterations);
    for (const Mode& m : modes) {
        // Keisan writes its results into the cells, so each mode needs a new grid for its first
        // run to start without them.
        BenchSlip cells(lines);
        slip::KeisanSettings s;
        s.date = slip::kRate10From + 100;
        s.rateIndex = 2;
        s.taxMode = m.taxMode;
        s.hasuu = m.hasuu;
        s.riekiFlg = m.rieki;
        slip::SlipTotals totals;

        // The first run writes every amount, cost total and ratio.
        auto start = Clock::now();
        slip::Keisan(cells, s, totals);
        const double firstUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count();

        // These runs work on cells the first run already filled, so the average leaves out that
        // first filling.
        start = Clock::now();
        for (int i = 0; i < iterations; ++i)
            slip::Keisan(cells, s, totals);
        const double perRunUs =
            std::chrono::duration<double, std::micro>(Clock::now() - start).count() / iterations;
        // The totals are those left by the last run.
        std::printf("  %-24s first run %8.1f us, per run %8.1f us  (total %s, tax %s)\n", m.name, firstUs,
                    perRunUs, qPrintable(slip::moneyToText(totals.KINGAKU_KEI)),
                    qPrintable(slip::moneyToText(totals.ZEI_KEI)));
    }
    return 0;
}
