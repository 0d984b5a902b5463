#pragma once
// The slip computation: each line's amount, cost total and ratio, the
// taxable base per rate (5, 8, 10 %), the taxes under the slip's tax mode and
// rounding mode, and the texts of the totals. It works on an abstraction of
// the line grid so that it runs without a window; the window reads its
// controls into KeisanSettings, calls Keisan and shows what comes back
// (rate box, status bar, total box).
#include "slip/money.h"

#include <QString>
#include <array>
#include <optional>

namespace slip {

// First days of the 8 % and the 10 % rate, as day numbers.
inline constexpr int kRate8From = 41730;  // 2014-04-01
inline constexpr int kRate10From = 43739; // 2019-10-01

// The rate index (0 5 %, 1 8 %, 2 10 %) in force on a day.
constexpr int rateIndexOfDate(int day) {
    return day < kRate8From ? 0 : day < kRate10From ? 1 : 2;
}

// The names of a tax mode (0 外税, 1 内税, 2 非課税; 外税 for any other) and of
// a rounding mode (0 切り捨て, 1 切り上げ, 2 四捨五入; "" for any other).
QString taxModeName(int mode);
QString roundingName(int mode);

// The rate a slip of that day should carry when its rate field does not fit
// the day ("5 %", "8 %", "10 %"), or "" when it fits; on and after the 10 %
// day both 10 % and the reduced 8 % fit.
QString rateForDateText(int day, Money zeiritu);

// The line grid as the computation sees it: rows 1 to rowCount() - 1 are
// lines (row 0 holds the captions).
class SlipCells {
public:
    static constexpr int rui = 1;     // kind mark
    static constexpr int hikazei = 3; // tax mark: "1" non-taxable, "8" reduced rate
    static constexpr int skazu = 5;   // quantity
    static constexpr int tanka = 7;   // unit price
    static constexpr int gentan = 8;  // unit cost
    static constexpr int skin = 9;    // amount
    static constexpr int genka = 10;  // cost total
    static constexpr int ritu = 11;   // cost or profit ratio

    virtual ~SlipCells() = default;
    virtual int rowCount() const = 0;
    virtual QString cell(int col, int row) const = 0;
    // Called only when the text changes.
    virtual void setCell(int col, int row, const QString& text) = 0;
    // A line product overflowed: the window clears its numeric editor and the
    // quantity, price or cost cell that has the focus. Runs before the beep
    // and the notice "桁オーバーです。".
    virtual void productOverflow() {}
};

enum TaxMode { kSotozei = 0, kUtizei = 1, kHikazeiMode = 2 };

// The taxable base a line counts into: -1 non-taxable (mark "1"), else
// the base of the 5 % (0), the 8 % (1) or the 10 % (2). A 5 % slip has
// only its own rate; on a 10 % slip the mark "8" puts a line at the
// reduced rate.
int taxBucket(int rateIndex, const QString& mark);

// The whole-yen tax contained in a tax-included base at multiplier (1 +
// rate), and the tax on a tax-excluded base at rate under the rounding mode;
// empty when the result does not fit.
std::optional<Money> internalTaxOf(Money base, Money multiplier);
std::optional<Money> externalTaxOf(Money base, Money rate, int hasuu);

// The cost totals of a slip by the taxable base its amounts count into
// (taxBucket). Under 内税 a cost holds its tax as the amount does, and is
// taken without it the same way: each base's contained tax at its own
// multiplier (1.05, 1.08, 1.10) by internalTaxOf, non-taxable costs as they
// are. The slip's ratio panel and the tallies both take a cost so.
class CostBases {
public:
    // False when the base's sum does not fit; the cost is then not added.
    // A non-taxable cost (bucket -1) holds no tax and is not kept.
    bool add(int bucket, Money cost);
    // The whole-yen tax the costs contain; empty when a step does not fit.
    std::optional<Money> containedTax() const;

private:
    std::array<Money, 3> bases_{}; // 5, 8, 10 %
};

// The rate index of a stored slip's rate code: "2" 10 %, "1" 8 %, anything
// else 5 %.
int rateIndexOfCode(const QString& code);

// Rate fields of a rate index (0 5 %, 1 8 %, 2 10 %); an unknown index gives
// the 10 % values.
Money rateOfIndex(int rateIndex);
Money multiplierOfIndex(int rateIndex);

struct KeisanSettings {
    int date = 0;      // slip date as a day number
    int rateIndex = 2; // item index of the rate box: 0 5 %, 1 8 %, 2 10 %
    int taxMode = kSotozei;
    int ikkatu = 0; // 0 tax per slip, 1 tax on the statement
    int hasuu = kKirisute;
    bool zeroPrn = false;
    bool riekiFlg = false;
    Money zeiritu = kRate10;      // 0.10
    Money zeikomiRitu = kMulti10; // 1.10
    // No box at all (a refused 5 %, a rate the date corrected, a figure that
    // cannot be computed): the run tells the caller through its results,
    // which reports it its own way (a bulk conversion counts the slips it
    // cannot store and says why once at its end).
    bool quiet = false;
};

// The slip totals. A run overwrites what it computes; what it does not reach
// (a failed block, a stopped run's status panels) keeps the earlier value,
// so the window keeps one of these for the slip and passes it to every run.
struct SlipTotals {
    Money KINGAKU_KEI = 0;
    Money KAZEI5 = 0, KAZEI8 = 0, KAZEI10 = 0;
    Money TAX5 = 0, TAX8 = 0, TAX10 = 0;
    Money ZEI_KEI = 0;
    Money ZEINUKI_KEI = 0;
    Money KAZEI_NUKI_KEI = 0;
    Money GENKA_KEI = 0;
    // The cost on the base of ZEINUKI_KEI: under 内税 without the tax its
    // costs contain (CostBases), else GENKA_KEI. Not stored: the tallies
    // take it from the lines the same way.
    Money GENKA_NUKI_KEI = 0;
    // Total box: "\" + KINGAKU_KEI grouped + " ", or "" for no whole amount.
    QString TOTALKIN;
    // Status bar panels 2 to 8 (0 and 1 are not the computation's).
    std::array<QString, 9> panels;
    // False after a run that refused the 5 % rate: every total above is 0 and
    // must not be saved or printed.
    bool totalsValid = true;
    // False after a run in which a figure could not be computed (a line's
    // product or sum, the totals, the ratio) or the taxes contradict the
    // rate, each told by its warning unless the run is quiet: some figures
    // above are missing or wrong. A tax beyond its rounding's range fails
    // the totals in a quiet run; otherwise its own box tells it and it
    // counts 0.
    bool computedWhole = true;
};

struct KeisanRun {
    // The rate index was 5 % on a slip from 2019-10-01: nothing was computed.
    bool stoppedOnFivePercent = false;
    // The date forced another rate: the window sets its rate box, rate fields
    // and the box colour from these.
    bool rateCorrected = false;
    int rateIndex = 2;
    Money zeiritu = kRate10;
    Money zeikomiRitu = kMulti10;
    // A reduced-rate line was met (the run's KEIGEN_FLG; false again after it).
    bool reduced = false;
    // Status bar layout while the run lasted: 0 normal, 1 reduced-rate; the
    // run ends in layout 0 with panels 7 and 8 empty.
    int statusLayout = 0;
    // Panels 2 to 8 as they stood before the return to layout 0 (with the
    // per-rate taxes in 7 and 8 in layout 1).
    std::array<QString, 9> panelsInRun;
};

// Recomputes the slip. The window skips the call while its first activation
// is pending, and repaints the grid on setCell.
KeisanRun Keisan(SlipCells& cells, const KeisanSettings& settings, SlipTotals& totals);

// Purchase-order amount from the unit-cost totals of rows 1 to lastRow:
// kind "zeinuki", "zeikomi" or "zei"; any other kind gives 0.
Money GET_CYUMONN_KIN(const SlipCells& cells, int lastRow, int taxMode, Money zeiritu, Money zeikomiRitu,
                      const QString& kind);

// The slip's tax and its tax-included total with digit grouping.
QString ZEIKIN(const SlipTotals& totals);
QString KOMI(const SlipTotals& totals);

} // namespace slip
