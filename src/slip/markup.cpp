/*
 * Prices a line in fixed-point money, then cuts the result as text, so the precision works on
 * decimal digits. A conversion that fails ends the run with a message quoting the text concerned,
 * while a blank cost leaves early with the default Skipped status. Only the last path, with digits
 * to zero, compares the price with the cost, and there the cost must read as a whole number.
 */
#include "slip/markup.h"

#include "slip/money.h"

#include <limits>
#include <optional>

namespace slip {
namespace {

QString notFloat(const QString& text) {
    return QStringLiteral("'") + text + QStringLiteral("' is not a valid floating point value");
}

QString notInteger(const QString& text) {
    return QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value");
}

// Whole numbers as they have always been read: blanks around, a sign.
std::optional<qint64> wholeFromText(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// The product to four decimals, nearest, ties to even.
std::optional<Money> product(Money a, Money b) {
    // Both factors carry the 10,000 scale, so the raw product carries it twice and can pass 64
    // bits; one division brings it back.
    const __int128 p = static_cast<__int128>(a) * b;
    __int128 q = p / kMoneyScale;
    const __int128 r = p % kMoneyScale;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > kMoneyScale || (twice == kMoneyScale && (q % 2) != 0)) q += p < 0 ? -1 : 1;
    if (q > std::numeric_limits<Money>::max() || q < std::numeric_limits<Money>::min()) return std::nullopt;
    return static_cast<Money>(q);
}

QString wholePart(const QString& price) {
    const qsizetype point = price.indexOf(u'.');
    return point < 0 ? price : price.left(point);
}

MarkupPrice failed(const QString& message) {
    return {MarkupPrice::Failed, QString(), message};
}

} // namespace

MarkupPrice markupPrice(const QString& cost, const QString& rate, const QString& precision) {
    if (cost.isEmpty() || cost == QStringLiteral(" ")) return {};
    const auto c = moneyFromText(cost);
    if (!c) return failed(notFloat(cost));
    const auto r = moneyFromText(rate);
    if (!r) return failed(notFloat(rate));
    const auto p = product(*c, *r);
    if (!p) return failed(notFloat(cost));
    const QString priceText = moneyToText(*p);

    if (precision.isEmpty()) {
        const qsizetype point = priceText.indexOf(u'.');
        // The point and two digits stay: "12.3456" becomes "12.34".
        return {MarkupPrice::Priced, point < 0 ? priceText : priceText.left(point + 3), QString()};
    }
    if (precision == QStringLiteral("0")) return {MarkupPrice::Priced, wholePart(priceText), QString()};

    bool ok = false;
    const int n = precision.trimmed().toInt(&ok);
    if (!ok || n < 0) return failed(notInteger(precision));
    const QString whole = wholePart(priceText);
    const auto wholeValue = wholeFromText(whole);
    if (!wholeValue) return failed(notInteger(whole));
    const qsizetype length = whole.size();
    // With n = 2, 1234 becomes 1200. When n reaches the length, the first digit is kept: 85
    // becomes 80.
    const QString zeroed =
        length > n ? whole.left(length - n) + QString(n, u'0') : whole.left(1) + QString(length - 1, u'0');
    const auto zeroedValue = wholeFromText(zeroed);
    if (!zeroedValue) return failed(notInteger(zeroed));
    const auto costValue = wholeFromText(cost);
    if (!costValue) return failed(notInteger(cost));
    // For n = 2 and a cost of 1180, a price of 1190 zeroes to 1100, which is not above the cost,
    // so 1190 is returned.
    if (*zeroedValue <= *costValue) return {MarkupPrice::Priced, QString::number(*wholeValue), QString()};
    return {MarkupPrice::Priced, zeroed, QString()};
}

} // namespace slip
