/*
 * Sums the amount cells of a row range, sorts the taxable ones into three bases by taxBucket and
 * takes the tax only after the last row, once per base, so rounding happens per rate and not per
 * line. A failure leaves as an exception, so no half-filled result reaches the caller.
 */
#include "slip/rows_tax.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace slip {
namespace {

Money checkedAdd(Money a, Money b) {
    Money r = 0;
    if (__builtin_add_overflow(a, b, &r)) throw std::overflow_error("amount sum out of range");
    return r;
}

Money orThrow(const std::optional<Money>& v) {
    if (!v) throw std::overflow_error("tax out of range");
    return *v;
}

} // namespace

std::optional<Money> amountOfCell(const QString& text) {
    const auto v = floatFromText(text);
    if (!v) return std::nullopt;
    return moneyFromFloat(*v);
}

RowsTax rowsTax(const SlipCells& cells, int first, int last, int rateIndex, int taxMode, int hasuu,
                int amountCol) {
    RowsTax out;
    std::array<Money, 3> bases{};
    const int end = std::min(last, cells.rowCount() - 1);
    // Row 0 holds captions, so a first of 0 starts at 1.
    for (int r = std::max(first, 1); r <= end; ++r) {
        const QString text = cells.cell(amountCol, r);
        if (text.isEmpty()) continue;
        const auto amount = amountOfCell(text);
        if (!amount) throw std::invalid_argument("amount cell is not a number");
        out.total = checkedAdd(out.total, *amount);
        const int bucket = taxBucket(rateIndex, cells.cell(SlipCells::hikazei, r));
        // A non-taxable row stays in total only; its bucket of -1 must not reach the array index
        // below.
        if (bucket < 0) continue;
        out.taxable = checkedAdd(out.taxable, *amount);
        bases[bucket] = checkedAdd(bases[bucket], *amount);
    }
    static constexpr Money kMultipliers[] = {kMulti5, kMulti8, kMulti10};
    static constexpr Money kRates[] = {kRate5, kRate8, kRate10};
    for (int b = 0; b < 3; ++b) {
        if (taxMode == kUtizei)
            out.tax = checkedAdd(out.tax, orThrow(internalTaxOf(bases[b], kMultipliers[b])));
        else if (taxMode == kSotozei)
            out.tax = checkedAdd(out.tax, orThrow(externalTaxOf(bases[b], kRates[b], hasuu)));
    }
    return out;
}

} // namespace slip
