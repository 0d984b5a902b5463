#pragma once
// The totals of a range of slip rows, taxed per rate the way the whole slip
// is: a slip printed on several forms shows on each form the tax of its own
// rows, and a reduced-rate line is never taxed at the standard rate.
#include "slip/slip_compute.h"

#include <QString>
#include <optional>

namespace slip {

// An amount cell as the computation reads it; empty when it is no number
// (an empty cell is no number either).
std::optional<Money> amountOfCell(const QString& text);

struct RowsTax {
    Money total = 0;   // every amount cell
    Money taxable = 0; // the cells of taxable lines
    Money tax = 0;     // per-rate tax under the tax mode (0 when non-taxable)
};

// Rows first to last (clipped to the table), amounts from amountCol.
// Throws std::invalid_argument for an amount cell that is no number, and
// std::overflow_error when a sum or a tax does not fit.
RowsTax rowsTax(const SlipCells& cells, int first, int last, int rateIndex, int taxMode, int hasuu,
                int amountCol = SlipCells::skin);

} // namespace slip
