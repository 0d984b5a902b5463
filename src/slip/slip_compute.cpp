/*
 * Recomputes a slip's grid and totals. Keisan settles the rate from the date, then has a Run go
 * through the rows, which writes marks, amounts and ratios back to the grid and gathers sums by
 * rate; totals() then turns the bases into taxes and panel texts, and ratioPanel() builds on the
 * tax found there. The helpers throw ComputeError, which Keisan catches per row and per block,
 * while the functions open to other code turn it into an empty optional. GET_CYUMONN_KIN stands
 * apart and works on whole numbers read from the cost column.
 */
#include "slip/slip_compute.h"

#include "platform/dialog_hook.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slip {
namespace {

// A step of the computation failed; the guarded block that catches it reports
// it and the run goes on with the next block or row.
struct ComputeError {};

const QString kMarkNonTaxable = QStringLiteral("1");
const QString kMarkReduced = QStringLiteral("8");

// The smallest Money value is refused like an overflow; it has no positive counterpart, so a sum
// that passes can be negated.
Money add(Money a, Money b) {
    Money r = 0;
    if (__builtin_add_overflow(a, b, &r) || r == std::numeric_limits<Money>::min()) throw ComputeError{};
    return r;
}

Money sub(Money a, Money b) {
    Money r = 0;
    if (__builtin_sub_overflow(a, b, &r) || r == std::numeric_limits<Money>::min()) throw ComputeError{};
    return r;
}

// An empty cell is no number either and throws, so row() tests for empty text before it calls
// this.
long double cellFloat(const QString& text) {
    const auto v = floatFromText(text);
    if (!v) throw ComputeError{};
    return *v;
}

Money toMoney(long double value) {
    const auto m = moneyFromFloat(value);
    if (!m) throw ComputeError{};
    return *m;
}

qint64 wholeOrThrow(const std::optional<qint64>& v) {
    if (!v) throw ComputeError{};
    return *v;
}

Money wholeMoney(qint64 whole) {
    Money r = 0;
    if (__builtin_mul_overflow(whole, kMoneyScale, &r)) throw ComputeError{};
    return r;
}

// Integer division cuts toward zero, so -1.5 yen becomes -1 and not -2.
Money wholePart(Money v) {
    return v / kMoneyScale * kMoneyScale;
}

// A ratio of the status bar; one that cannot be taken fails its block.
QString ratioText(Money part, Money whole) {
    const auto tenths = rateTenths(part, whole);
    if (!tenths) throw ComputeError{};
    return tenthsText(*tenths) + QLatin1Char('%');
}

// Tax contained in a tax-included base; the rounding mode plays no part.
Money internalTax(Money base, Money multiplier) {
    // Dividing by 1 + rate gives the net part and the remainder is the tax: 1,100 at 1.10 leaves
    // 1,000 and so 100 of tax.
    const long double x = moneyToFloat(base);
    return wholeMoney(wholeOrThrow(truncFifteen(x - divRate(x, multiplier))));
}

// Tax on a tax-excluded base at its own rate under the rounding mode.
Money externalTax(Money base, Money rate, int hasuu, bool quiet = false) {
    return wholeMoney(wholeOrThrow(taxWhole(moneyToFloat(base), rate, hasuu, quiet)));
}

// Serves one Keisan call and holds only references to its arguments. The public members start at
// zero with the object and row() adds to them, so a second pass over the rows needs a new Run.
class Run {
public:
    Run(SlipCells& cells, const KeisanSettings& s, SlipTotals& t, KeisanRun& run)
        : cells_(cells), s_(s), t_(t), run_(run) {}

    void row(int r);
    void totals();
    void ratioPanel();

    // One reduced row sets this for the whole run; totals() fills panels 7 and 8 only when it is
    // set.
    bool reduced = false; // KEIGEN_FLG
    // Takes non-taxable costs too, which costs below leaves out because they hold no tax.
    Money costSum = 0;
    CostBases costs;

private:
    void put(int col, int r, const QString& text) {
        // The comparison keeps the promise of SlipCells that setCell runs only on a change, which
        // also spares the window a repaint.
        if (cells_.cell(col, r) != text) cells_.setCell(col, r, text);
    }
    // A quiet run is typed into by nobody: no editor to clear, no box.
    QString product(const QString& qty, const QString& price) {
        std::function<void()> clearEditors;
        if (!s_.quiet) clearEditors = [this]() { cells_.productOverflow(); };
        const KakezanResult k = KAKEZAN(qty, price, s_.hasuu, s_.zeroPrn, clearEditors, s_.quiet);
        // An overflowing product does not throw: the row goes on with the text in k.r, and only
        // this flag tells the caller.
        if (k.overflow) t_.computedWhole = false;
        return k.r;
    }
    QString lineRatio(const QString& amount, const QString& costTotal, const QString& mark, bool reducedRow);

    SlipCells& cells_;
    const KeisanSettings& s_;
    SlipTotals& t_;
    KeisanRun& run_;
};

void Run::row(int r) {
    // Taken from run_ and not from s_, since Keisan may have corrected the index to fit the date.
    const int index = run_.rateIndex;
    const bool rate10Era = s_.date >= kRate10From;

    // Tax marks follow the rate: a whole 8 % slip of the 10 % era is reduced.
    QString mark = cells_.cell(SlipCells::hikazei, r);
    QString qty = cells_.cell(SlipCells::skazu, r);
    // A row without a quantity gets no reduced mark. On such an 8 % slip it falls to the second
    // branch, so an "8" left in an emptied row is cleared.
    if (!qty.isEmpty() && rate10Era && index == 1) {
        if (mark != kMarkNonTaxable) mark = kMarkReduced;
    } else if (index != 2 && mark == kMarkReduced) {
        mark.clear();
    }
    put(SlipCells::hikazei, r, mark);

    // In the 10 % era index 1 makes a row reduced without a look at its mark; at index 2 the mark
    // decides.
    const bool reducedRow = (index == 2 && mark == kMarkReduced) || (rate10Era && index == 1);
    if (reducedRow) reduced = true;

    QString price = cells_.cell(SlipCells::tanka, r);
    QString cost = cells_.cell(SlipCells::gentan, r);
    const auto tidy = [&](int col, QString& v) {
        // The local copy is cleared along with the cell because the products below read the copy.
        // With zeroPrn set a "0" stays and only "-" is emptied.
        if ((!s_.zeroPrn && v == QLatin1String("0")) || v == QLatin1String("-")) {
            v.clear();
            put(col, r, v);
        }
    };
    tidy(SlipCells::skazu, qty);
    tidy(SlipCells::tanka, price);
    tidy(SlipCells::gentan, cost);

    // A missing factor gives an empty amount, which is written over the old one and keeps the row
    // out of the sums below.
    const QString amount = MOJITOKAZU(qty) && MOJITOKAZU(price) ? product(qty, price) : QString();
    put(SlipCells::skin, r, amount);
    const QString costTotal = MOJITOKAZU(qty) && MOJITOKAZU(cost) ? product(qty, cost) : QString();
    put(SlipCells::genka, r, costTotal);

    if (!MOJITOKAZU(amount) || !MOJITOKAZU(costTotal))
        put(SlipCells::ritu, r, QString());
    else if (costTotal != QLatin1String("0"))
        put(SlipCells::ritu, r, lineRatio(amount, costTotal, mark, reducedRow));

    // The cells are already written at this point, so a sum that fails leaves the row on the grid
    // with some or all of its share absent from the totals.
    if (!amount.isEmpty()) {
        const Money a = toMoney(cellFloat(amount));
        t_.KINGAKU_KEI = add(t_.KINGAKU_KEI, a);
        // The order must match taxBucket: 0, 1 and 2 stand for 5, 8 and 10 %. A bucket of -1
        // counts into KINGAKU_KEI only.
        Money* const bases[] = {&t_.KAZEI5, &t_.KAZEI8, &t_.KAZEI10};
        const int bucket = taxBucket(index, mark);
        if (bucket >= 0) *bases[bucket] = add(*bases[bucket], a);
    }
    if (!costTotal.isEmpty()) {
        const Money c = toMoney(cellFloat(costTotal));
        costSum = add(costSum, c);
        if (!costs.add(taxBucket(index, mark), c)) throw ComputeError{};
    }
}

QString Run::lineRatio(const QString& amount, const QString& costTotal, const QString& mark,
                       bool reducedRow) {
    // A non-taxable line holds no tax even under 内税, so its ratio is taken from the texts as they
    // stand.
    const bool internal = s_.taxMode == kUtizei && mark != kMarkNonTaxable;
    if (!internal) {
        if (!s_.riekiFlg) return WARIZAN(costTotal, amount);
        // The profit ratio is measured against the amount: 1,000 with a cost of 700 passes 300 and
        // 1,000. A profit that does not fit throws here and fails the row.
        const qint64 profit = wholeOrThrow(truncWhole(cellFloat(amount) - cellFloat(costTotal)));
        return WARIZAN(QString::number(profit), amount);
    }
    // Both sides without their tax; any failure leaves the ratio empty.
    const auto a = floatFromText(amount);
    const auto c = floatFromText(costTotal);
    if (!a || !c) return QString();
    // A reduced line on a 10 % slip contains 8 % tax, so the slip's own multiplier would take out
    // too much.
    const Money m = reducedRow ? kMulti8 : run_.zeikomiRitu;
    const long double net = divRate(*a, m);
    const auto denominator = truncWhole(net);
    const auto numerator = s_.riekiFlg ? truncWhole(net - *c) : truncWhole(divRate(*c, m));
    if (!denominator || !numerator) return QString();
    return WARIZAN(QString::number(*numerator), QString::number(*denominator));
}

void Run::totals() {
    auto& p = t_.panels;
    const bool utizei = s_.taxMode == kUtizei;
    const bool hikazei = s_.taxMode == kHikazeiMode;

    t_.TOTALKIN = t_.KINGAKU_KEI / kMoneyScale != 0
                      ? QStringLiteral("\\") + formatGrouped(t_.KINGAKU_KEI) + QLatin1Char(' ')
                      : QString();

    if (utizei) {
        t_.TAX5 = internalTax(t_.KAZEI5, kMulti5);
        t_.TAX8 = internalTax(t_.KAZEI8, kMulti8);
        t_.TAX10 = internalTax(t_.KAZEI10, kMulti10);
        t_.ZEI_KEI = add(add(t_.TAX5, t_.TAX8), t_.TAX10);
        // The bases lose their tax only after all three taxes are taken from them. A KAZEI10 of
        // 1,100 gives a TAX10 of 100 and then becomes 1,000, so from here on the KAZEI fields are
        // net.
        t_.KAZEI5 = sub(t_.KAZEI5, t_.TAX5);
        t_.KAZEI8 = sub(t_.KAZEI8, t_.TAX8);
        t_.KAZEI10 = sub(t_.KAZEI10, t_.TAX10);
        t_.KAZEI_NUKI_KEI = add(add(t_.KAZEI5, t_.KAZEI8), t_.KAZEI10);
        // Starts from the sum of all lines, so it holds the non-taxable amounts that
        // KAZEI_NUKI_KEI lacks.
        t_.ZEINUKI_KEI = sub(t_.KINGAKU_KEI, t_.ZEI_KEI);
    } else if (!hikazei) {
        // These bases are free of tax already and stay unchanged; KAZEI_NUKI_KEI keeps the 0 that
        // Keisan gave it.
        t_.TAX5 = externalTax(t_.KAZEI5, kRate5, s_.hasuu, s_.quiet);
        t_.TAX8 = externalTax(t_.KAZEI8, kRate8, s_.hasuu, s_.quiet);
        t_.TAX10 = externalTax(t_.KAZEI10, kRate10, s_.hasuu, s_.quiet);
        t_.ZEI_KEI = add(add(t_.TAX5, t_.TAX8), t_.TAX10);
        t_.ZEINUKI_KEI = t_.KINGAKU_KEI;
    }

    if (hikazei) {
        p[2].clear();
        p[3] = QStringLiteral("合計 = ") + formatGrouped(t_.KINGAKU_KEI);
    } else {
        p[2] = QStringLiteral("消費税 = ") + formatGrouped(t_.ZEI_KEI);
        p[3] = utizei ? QStringLiteral("税抜合計 = ") + formatGrouped(t_.ZEINUKI_KEI)
                      : QStringLiteral("税込合計 = ") + formatGrouped(add(t_.KINGAKU_KEI, t_.ZEI_KEI));
    }
    if (reduced) {
        p[7] = QStringLiteral("税(10%) = ") + formatGrouped(t_.TAX10);
        p[8] = QStringLiteral("税(8%) = ") + formatGrouped(t_.TAX8);
    }

    if (hikazei) {
        t_.ZEI_KEI = 0;
        t_.ZEINUKI_KEI = t_.KINGAKU_KEI;
        // With ikkatu 1 the bases gathered by row() stay in the totals although the slip itself
        // shows no tax.
        if (s_.ikkatu != 1) t_.KAZEI5 = t_.KAZEI8 = t_.KAZEI10 = 0;
        t_.TAX5 = t_.TAX8 = t_.TAX10 = 0;
        p[2].clear();
        p[7].clear();
        p[8].clear();
        p[3] = QStringLiteral("合計 = ") + formatGrouped(t_.KINGAKU_KEI);
    }

    // Only the shown figure is cut; costSum keeps its fraction. The profit is cut after the
    // subtraction, so sales of 1,000 against costs of 700.5 show 700 and 299, which need not add
    // up to the sales.
    p[4] = QStringLiteral("原価計 = ") + formatGrouped(wholePart(costSum));
    p[5] = QStringLiteral("粗利計 = ") + formatGrouped(wholePart(sub(t_.KINGAKU_KEI, costSum)));

    if (!reduced) {
        p[7].clear();
        p[8].clear();
    }
}

void Run::ratioPanel() {
    // Under 内税 both sides without their tax: the slip's own tax off the
    // amounts, the tax the costs contain off the costs.
    Money sales = t_.KINGAKU_KEI, cost = costSum;
    if (s_.taxMode == kUtizei) {
        const auto tax = costs.containedTax();
        if (!tax) throw ComputeError{};
        cost = sub(costSum, *tax);
        // Needs the ZEI_KEI left by totals(). Sales of 1,100 with 100 of tax and a 10 % cost of
        // 550 become 1,000 and 500, a cost ratio of 50 %.
        sales = sub(t_.KINGAKU_KEI, t_.ZEI_KEI);
    }
    // Stored before the ratio is taken, so a ratio that fails still leaves this figure set.
    t_.GENKA_NUKI_KEI = cost;

    QString& p6 = t_.panels[6];
    // Without sales there is nothing to divide by and the label stands alone. A cost sum of 0 gets
    // a fixed text, with no division either.
    if (t_.KINGAKU_KEI == 0)
        p6 = QStringLiteral("率 = ");
    else if (s_.riekiFlg)
        p6 = costSum != 0 ? QStringLiteral("利益率 = ") + ratioText(sub(sales, cost), sales)
                          : QStringLiteral("利益率 = 100%");
    else
        p6 = costSum != 0 ? QStringLiteral("原価率 = ") + ratioText(cost, sales)
                          : QStringLiteral("原価率 = 0%");
}

void warn(const QString& message) {
    platform::showNotice(message, QStringLiteral("警告"));
}

} // namespace

bool CostBases::add(int bucket, Money cost) {
    if (bucket < 0 || bucket >= int(bases_.size())) return true; // no tax in it
    Money& base = bases_[std::size_t(bucket)];
    // __builtin_add_overflow stores the wrapped value even when it reports failure, so the result
    // goes to a local first and the base stays intact.
    Money sum = 0;
    if (__builtin_add_overflow(base, cost, &sum)) return false;
    base = sum;
    return true;
}

std::optional<Money> CostBases::containedTax() const {
    try {
        const Money multipliers[] = {kMulti5, kMulti8, kMulti10};
        Money tax = 0;
        // The multipliers follow the order of bases_. The free add needs its slip:: prefix because
        // the member add hides it here.
        for (std::size_t i = 0; i < bases_.size(); ++i)
            tax = slip::add(tax, internalTax(bases_[i], multipliers[i]));
        return tax;
    } catch (const ComputeError&) {
        return std::nullopt;
    }
}

int rateIndexOfCode(const QString& code) {
    if (code == QLatin1String("2")) return 2;
    if (code == QLatin1String("1")) return 1;
    return 0;
}

// The non-taxable mark wins over any rate. Index 0 ignores the mark "8", index 1 puts every other
// line into base 1, and index 2 does so only for lines marked "8".
int taxBucket(int rateIndex, const QString& mark) {
    if (mark == kMarkNonTaxable) return -1;
    if (rateIndex == 0) return 0;
    return rateIndex == 2 && mark != kMarkReduced ? 2 : 1;
}

// ComputeError is local to this source, so callers elsewhere could not catch it by type; they get
// an empty optional instead.
std::optional<Money> internalTaxOf(Money base, Money multiplier) {
    try {
        return internalTax(base, multiplier);
    } catch (const ComputeError&) {
        return std::nullopt;
    }
}

std::optional<Money> externalTaxOf(Money base, Money rate, int hasuu) {
    try {
        return externalTax(base, rate, hasuu);
    } catch (const ComputeError&) {
        return std::nullopt;
    }
}

Money rateOfIndex(int rateIndex) {
    return rateIndex == 0 ? kRate5 : rateIndex == 1 ? kRate8 : kRate10;
}

Money multiplierOfIndex(int rateIndex) {
    return rateIndex == 0 ? kMulti5 : rateIndex == 1 ? kMulti8 : kMulti10;
}

QString taxModeName(int mode) {
    return mode == 1 ? QStringLiteral("内税") : mode == 2 ? QStringLiteral("非課税") : QStringLiteral("外税");
}

QString roundingName(int mode) {
    static const char* const kNames[] = {"切り捨て", "切り上げ", "四捨五入"};
    return mode >= 0 && mode <= 2 ? QString::fromUtf8(kNames[mode]) : QString();
}

// Each first day belongs to the new rate: day 43738 with 10 % gives "8 %", while day 43739 accepts
// both 10 % and 8 %.
QString rateForDateText(int day, Money zeiritu) {
    if (day >= kRate10From)
        return zeiritu == kRate10 || zeiritu == kRate8 ? QString() : QStringLiteral("10 %");
    if (day < kRate8From) return zeiritu == kRate5 ? QString() : QStringLiteral("5 %");
    return zeiritu == kRate8 ? QString() : QStringLiteral("8 %");
}

KeisanRun Keisan(SlipCells& cells, const KeisanSettings& settings, SlipTotals& totals) {
    KeisanRun run;
    run.rateIndex = settings.rateIndex;
    run.zeiritu = settings.zeiritu;
    run.zeikomiRitu = settings.zeikomiRitu;

    // Cleared ahead of the 5 % check, so a refused run leaves zeros here as well.
    totals.KINGAKU_KEI = 0;
    totals.KAZEI_NUKI_KEI = 0;
    totals.ZEINUKI_KEI = 0;

    const int d = settings.date;
    totals.computedWhole = true;
    // From this day two rates fit, so the date alone cannot choose a replacement for 5 %. The run
    // stops before it touches a cell.
    if (d >= kRate10From && run.rateIndex == 0) {
        if (!settings.quiet) platform::showNotice(QStringLiteral("税率５％は設定きません。"));
        // Nothing of an earlier run may survive into a save or a print.
        totals.KAZEI5 = totals.KAZEI8 = totals.KAZEI10 = 0;
        totals.TAX5 = totals.TAX8 = totals.TAX10 = 0;
        totals.ZEI_KEI = 0;
        totals.GENKA_KEI = 0;
        totals.GENKA_NUKI_KEI = 0;
        totals.TOTALKIN.clear();
        for (int i = 2; i <= 8; ++i)
            totals.panels[i].clear();
        totals.totalsValid = false;
        run.stoppedOnFivePercent = true;
        return run;
    }
    // Index, rate and multiplier change together; row() picks the base by the index and
    // lineRatio() divides by the multiplier, so they have to agree.
    const auto correctRate = [&](int index, const QString& message) {
        if (!settings.quiet) platform::showNotice(message);
        run.rateIndex = index;
        run.zeiritu = rateOfIndex(index);
        run.zeikomiRitu = multiplierOfIndex(index);
        run.rateCorrected = true;
    };
    if (d >= kRate8From && d < kRate10From && run.rateIndex == 2)
        correctRate(1, QStringLiteral("税率８％に設定しました。"));
    // Before the first 8 % day only index 0 fits, so both 1 and 2 are set back: day 41729 with
    // index 2 becomes 5 %.
    if (d < kRate8From && run.rateIndex != 0) correctRate(0, QStringLiteral("税率５％に設定しました。"));
    totals.totalsValid = true;

    // row() adds to the bases, so they must be 0 before the first row. The taxes are cleared too,
    // because a totals() that fails midway would otherwise leave those of an earlier run.
    totals.KAZEI5 = totals.KAZEI8 = totals.KAZEI10 = 0;
    totals.TAX5 = totals.TAX8 = totals.TAX10 = 0;
    totals.ZEI_KEI = 0;

    // A step that failed leaves wrong figures: the totals say so, and only
    // a run that is not quiet shows its warning.
    const auto failed = [&](const QString& message) {
        totals.computedWhole = false;
        if (!settings.quiet) warn(message);
    };
    Run r(cells, settings, totals, run);
    const int rows = cells.rowCount();
    for (int row = 1; row < rows; ++row) {
        try {
            r.row(row);
        } catch (const ComputeError&) {
            failed(QString::number(row) + QStringLiteral(" 行目で計算エラー"));
        }
    }
    run.reduced = r.reduced;
    run.statusLayout = settings.taxMode != kHikazeiMode && r.reduced ? 1 : 0;

    try {
        r.totals();
    } catch (const ComputeError&) {
        failed(QStringLiteral("合計金額表示エラー"));
    }
    try {
        r.ratioPanel();
    } catch (const ComputeError&) {
        failed(QStringLiteral("原価率計算エラー"));
    }
    // Must be copied before panels 7 and 8 are emptied below, or the per-rate taxes would be lost
    // to the caller.
    run.panelsInRun = totals.panels;

    // Reduced lines on a 10 % slip are normal; both taxes on any other slip
    // cannot come from the tax marks.
    if (totals.TAX8 != 0 && totals.TAX10 != 0 && run.rateIndex != 2)
        failed(QStringLiteral("このデータは異常です。"));

    // Set outside the guarded blocks, so it holds the gathered costs even when totals() failed.
    // Under 内税 it still includes the tax that GENKA_NUKI_KEI leaves out.
    totals.GENKA_KEI = r.costSum;
    totals.panels[7].clear();
    totals.panels[8].clear();
    return run;
}

Money GET_CYUMONN_KIN(const SlipCells& cells, int lastRow, int taxMode, Money zeiritu, Money zeikomiRitu,
                      const QString& kind) {
    qint64 reducedPart = 0, nonTaxable = 0, standard = 0;
    const int last = std::min(lastRow, cells.rowCount() - 1);
    for (int r = 1; r <= last; ++r) {
        const QString text = cells.cell(SlipCells::genka, r);
        // Only digits with an optional leading sign count: "-120" is read, while "1,200", "12.5"
        // and a lone "-" add 0. toLongLong sets ok again, so a number too long for 64 bits adds 0
        // as well.
        bool ok = true;
        for (qsizetype i = 0; i < text.size() && ok; ++i) {
            const QChar c = text.at(i);
            ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                 (i == 0 && text.size() > 1 && (c == QLatin1Char('-') || c == QLatin1Char('+')));
        }
        const qint64 v = ok && !text.isEmpty() ? text.toLongLong(&ok) : 0;
        const QString mark = cells.cell(SlipCells::hikazei, r);
        qint64& part = mark == kMarkReduced ? reducedPart : mark == kMarkNonTaxable ? nonTaxable : standard;
        part += ok ? v : 0;
    }
    const qint64 all = reducedPart + nonTaxable + standard;
    // A result that does not fit counts as 0 here instead of failing the call.
    const auto trunc = [](long double x) { return truncWhole(x).value_or(0); };
    const long double red = static_cast<long double>(reducedPart);
    const long double std_ = static_cast<long double>(standard);

    // These starting values are already the answer for the non-taxable mode: no tax, and both
    // totals equal to the plain sum.
    qint64 zeinuki = all, zeikomi = all, zei = 0;
    if (taxMode == kSotozei) {
        // Each rate is cut by itself before the sum: 108 reduced and 108 at 10 % give 8 + 10 = 18,
        // where cutting 19.44 once would give 19.
        zei = trunc(mulRate(red, kRate8)) + trunc(mulRate(std_, zeiritu));
        zeikomi = all + zei;
    } else if (taxMode == kUtizei) {
        // Both parts include their tax: 1,080 reduced and 1,100 at 1.10 give 80 + 100 = 180, and
        // zeinuki becomes 2,000.
        zei = trunc(red - divRate(red, kMulti8)) + trunc(std_ - divRate(std_, zeikomiRitu));
        zeinuki = all - zei;
    }
    if (kind == QLatin1String("zeinuki")) return moneyFromWhole(zeinuki);
    if (kind == QLatin1String("zeikomi")) return moneyFromWhole(zeikomi);
    if (kind == QLatin1String("zei")) return moneyFromWhole(zei);
    return 0;
}

QString ZEIKIN(const SlipTotals& totals) {
    return formatGrouped(totals.ZEI_KEI);
}

QString KOMI(const SlipTotals& totals) {
    // ZEINUKI_KEI is free of tax in both taxed modes, so adding the tax suits either: 1,100 under
    // 内税 is stored as 1,000 and 100.
    return formatGrouped(totals.ZEINUKI_KEI + totals.ZEI_KEI);
}

} // namespace slip
