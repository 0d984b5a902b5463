#pragma once
// Mark-up pricing: a line's unit price from its unit cost by a rate (掛率),
// cut to a chosen precision (丸め桁). Plain text in, plain text out.
#include <QString>

namespace slip {

struct MarkupPrice {
    enum Status {
        Skipped, // no cost: the line keeps its price
        Priced,
        Failed, // a text could not be converted; error holds the message
    };
    Status status = Skipped;
    QString price;
    QString error;
};

// cost x rate taken to four decimals, then by precision: "" keeps at most
// two decimals (cut), "0" the whole part, n the whole part with its last n
// digits zeroed, unless that price is not above the cost, when the whole
// part stays as it is.
MarkupPrice markupPrice(const QString& cost, const QString& rate, const QString& precision);

} // namespace slip
