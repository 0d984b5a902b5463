/*
 * Converts between text, fixed-point money and long double, and builds the slip's products,
 * ratios, taxes and display texts on those conversions. Line products are formed exactly in
 * 128-bit integers before any rounding. Ratios and cut taxes are floating values taken to fifteen
 * significant digits first, so that binary noise does not shift a bound or a cut. Failures travel
 * as empty optionals or empty texts; notices come only from Roundoff, Ceil_New_TAX and KAKEZAN,
 * and callers that must stay silent use the quiet flag, which goes round them.
 */
#include "slip/money.h"

#include "platform/dialog_hook.h"
#include "platform/picture_format.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace slip {
namespace {

__extension__ typedef __int128 Wide;

constexpr Money kMoneyMax = std::numeric_limits<qint64>::max();
constexpr qint32 kInt32Max = std::numeric_limits<qint32>::max();

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The blanks the number readers skip around a number.
QString stripBlanks(const QString& s) {
    qsizetype from = 0, to = s.size();
    while (from < to && s.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && s.at(to - 1) == QLatin1Char(' '))
        --to;
    return s.mid(from, to - from);
}

// Leading and trailing control characters and spaces, as the ratio's divisor
// is trimmed (a full-width space stays).
QString trimControls(const QString& s) {
    qsizetype from = 0, to = s.size();
    while (from < to && s.at(from).unicode() <= ' ')
        ++from;
    while (to > from && s.at(to - 1).unicode() <= ' ')
        --to;
    return s.mid(from, to - from);
}

// Divides by 10,000 to nearest, ties to even.
Wide divRoundEven(Wide value, Wide divisor) {
    // Division truncates toward zero and the remainder takes the value's sign, so the correction
    // steps away from zero by that sign. Over 10,000, 25000 is a tie on an even 2 and stays 2,
    // while 35000 is a tie on an odd 3 and becomes 4.
    Wide q = value / divisor;
    const Wide r = value % divisor;
    const Wide twice = (r < 0 ? -r : r) * 2;
    if (twice > divisor || (twice == divisor && (q % 2) != 0)) q += value < 0 ? -1 : 1;
    return q;
}

// The range is symmetric: the lowest 64-bit value is refused, so an accepted amount can be negated
// without overflow.
bool fitsMoney(Wide v) {
    return v <= kMoneyMax && v >= -kMoneyMax;
}
bool fitsInt32(Wide v) {
    return v <= kInt32Max && v >= -static_cast<Wide>(kInt32Max);
}

QString wholeText(Wide v) {
    return QString::number(static_cast<qint64>(v));
}

std::string scientific15(long double value) {
    char buf[64];
    // Fourteen decimals after the single leading digit make fifteen significant digits. to_chars
    // writes no terminator, so the length comes from res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    return std::string(buf, res.ptr);
}

} // namespace

std::optional<Money> moneyFromText(const QString& text) {
    const QString s = stripBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    Wide whole = 0;
    QString fraction;
    bool point = false;
    int digits = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('.')) {
            if (point) return std::nullopt;
            point = true;
        } else if (isDigit(c)) {
            ++digits;
            if (point) {
                fraction += c;
            } else {
                whole = whole * 10 + (c.unicode() - '0');
                // Checked after each digit, so the 128-bit sum stays small enough for the scaling
                // by 10,000 below.
                if (whole > kMoneyMax) return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    // Refuses "", "-" and "."; "5." and ".5" pass, since one digit on either side of the point is
    // enough.
    if (digits == 0) return std::nullopt;
    // Whole part and the first four decimals, then the rest decides the
    // rounding of the last kept digit.
    Wide units = whole;
    for (int k = 0; k < 4; ++k)
        units = units * 10 + (k < fraction.size() ? fraction.at(k).unicode() - '0' : 0);
    if (fraction.size() > 4) {
        const int next = fraction.at(4).unicode() - '0';
        bool restNonZero = false;
        for (qsizetype k = 5; k < fraction.size(); ++k)
            restNonZero = restNonZero || fraction.at(k) != QLatin1Char('0');
        // Works on the magnitude, before the sign is applied. 1.00005 is a tie on an even 10000
        // and stays; 1.00015 is a tie on an odd 10001 and becomes 10002; 1.000051 lies past the
        // tie and becomes 10001.
        if (next > 5 || (next == 5 && (restNonZero || units % 2 != 0))) ++units;
    }
    if (!fitsMoney(units)) return std::nullopt;
    return static_cast<Money>(negative ? -units : units);
}

QString moneyToText(Money value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also covers the lowest 64-bit value, whose absolute value
    // has no signed form.
    const quint64 abs = negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    QString out = QString::number(abs / kMoneyScale);
    const quint64 frac = abs % kMoneyScale;
    if (frac != 0) {
        // The padding keeps the place of the digits: 10500 leaves a fraction of 500, which becomes
        // "0500" and then "05", giving 1.05 and not 1.5.
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        out += QLatin1Char('.') + f;
    }
    if (negative) out.prepend(QLatin1Char('-'));
    return out;
}

std::optional<Money> moneyFromFloat(long double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // Default rounding mode: nearest, ties to even.
    const long double units = std::rint(value * kMoneyScale);
    constexpr long double limit = static_cast<long double>(kMoneyMax);
    if (units > limit || units < -limit) return std::nullopt;
    return static_cast<Money>(units);
}

namespace {

// The sign, significant digits (no trailing zeros) and decimal exponent of
// a finite non-zero value's 15-significant-digit form: 1234.5 is "12345", 3.
struct Decimal15 {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Decimal15 decimal15(long double value) {
    const std::string sci = scientific15(value);
    Decimal15 d;
    d.negative = sci.front() == '-';
    const std::size_t ePos = sci.find('e');
    for (std::size_t i = d.negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.') d.digits += sci[i];
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    d.exponent = std::stoi(sci.substr(ePos + 1));
    return d;
}

std::string plainDigits(const Decimal15& d) {
    // For 0.0000015 the digits are "15" and the exponent is -6, so five zeros go between the point
    // and the digits.
    if (d.exponent < 0) return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
    const std::size_t intLen = static_cast<std::size_t>(d.exponent) + 1;
    // The exponent plus one is the number of digits before the point. 1234.5 has exponent 3 and
    // splits after four digits; 100 is "1" with exponent 2 and gets two zeros back.
    if (d.digits.size() <= intLen) return d.digits + std::string(intLen - d.digits.size(), '0');
    return d.digits.substr(0, intLen) + '.' + d.digits.substr(intLen);
}

QString signedText(const Decimal15& d, std::string text) {
    if (d.negative) text.insert(text.begin(), '-');
    return QString::fromLatin1(text);
}

} // namespace

QString plainText15(long double value) {
    if (!std::isfinite(value)) return QString();
    // The comparison also catches minus zero, which would otherwise come out as "-0".
    if (value == 0) return QStringLiteral("0");
    const Decimal15 d = decimal15(value);
    return signedText(d, plainDigits(d));
}

QString cutOneDecimal(long double value) {
    QString t = plainText15(value);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) t.truncate(dot + 2);
    return t;
}

std::optional<long double> fifteenDigits(long double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const std::string text = scientific15(value);
    long double back = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), back);
    if (res.ec != std::errc()) return std::nullopt;
    return back;
}

std::optional<qint64> truncWhole(long double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const long double t = std::trunc(value);
    constexpr long double limit = 9223372036854775808.0L; // 2^63
    // The limits differ on purpose of the type: -2^63 fits a qint64 and 2^63 does not. The test
    // must precede the cast, which is undefined for a value out of range.
    if (t >= limit || t < -limit) return std::nullopt;
    return static_cast<qint64>(t);
}

std::optional<qint64> truncFifteen(long double value) {
    const auto back = fifteenDigits(value);
    if (!back) return std::nullopt;
    return truncWhole(*back);
}

namespace {

// Roundoff and Ceil_New_TAX without their box: empty when the result does
// not fit 32 bits.
std::optional<qint64> roundedHalfAway(long double x) {
    // Half a unit is added in the direction of the sign and the rest cut off: -2.5 becomes -3.0,
    // then -3.
    const auto r = truncWhole(x >= 0 ? x + 0.5L : x - 0.5L);
    if (!r || !fitsInt32(*r)) return std::nullopt;
    return r;
}

std::optional<qint64> ceiledAway(long double x, Money rate) {
    const long double p = mulRate(x, rate);
    // The direction follows the sign of x, which matches the product's as long as the rate is not
    // negative. -1234 at 800 is -98.72 and floors to -99. mulRate multiplies before it divides, so
    // 1000 at 800 is exactly 80 and is not lifted to 81.
    const auto r = truncWhole(x >= 0 ? std::ceil(p) : std::floor(p));
    if (!r || !fitsInt32(*r)) return std::nullopt;
    return r;
}

} // namespace

qint32 Roundoff(long double x) {
    const auto r = roundedHalfAway(x);
    if (!r) {
        platform::showNotice(QStringLiteral("四捨五入エラー"), QStringLiteral("警告"));
        return 0;
    }
    return static_cast<qint32>(*r);
}

qint32 Ceil_New_TAX(long double x, Money rate) {
    const auto r = ceiledAway(x, rate);
    if (!r) {
        platform::showNotice(QStringLiteral("切り上げエラー"), QStringLiteral("警告"));
        return 0;
    }
    return static_cast<qint32>(*r);
}

KakezanResult KAKEZAN(const QString& qty, const QString& price, int hasuu, bool zeroPrn,
                      const std::function<void()>& clearEditors, bool quiet) {
    KakezanResult out;
    // A lone minus gives an empty result without the overflow flag. Other unreadable text, the
    // empty text included, takes the overflow path below.
    if (qty == QLatin1String("-") || price == QLatin1String("-")) return out;

    const auto overflow = [&]() {
        out.r.clear();
        out.overflow = true;
        // Runs on a quiet call too; quiet holds back only the beep and the notice.
        if (clearEditors) clearEditors();
        if (quiet) return out;
        platform::beep();
        platform::showNotice(QStringLiteral("桁オーバーです。"));
        return out;
    };

    const auto q = moneyFromText(qty);
    const auto p = moneyFromText(price);
    if (!q || !p) return overflow();
    // Exact product with eight decimals, and the money form of it.
    const Wide exact = static_cast<Wide>(*q) * *p;
    const Wide product = divRoundEven(exact, kMoneyScale);
    if (!fitsMoney(product)) return overflow();
    const QString t = moneyToText(static_cast<Money>(product));
    // A product that is whole at four decimals leaves here, whatever the mode: 1.3333 x 1.5 =
    // 1.99995 has already rounded to 2. It also passes by the zero blanking at the end, so 0 x 100
    // gives "0" even with zeroPrn off.
    if (!t.contains(QLatin1Char('.'))) {
        out.r = t;
        return out;
    }

    // The exact product carries the scale twice, so one whole yen is 100,000,000 in it.
    constexpr Wide unit = static_cast<Wide>(kMoneyScale) * kMoneyScale;
    Wide whole = 0;
    switch (hasuu) {
    case kKirisute:
        // Cuts the four-decimal product toward zero. The 32-bit limit of the other two modes does
        // not apply here; the money range checked above bounds the result.
        whole = product / kMoneyScale;
        break;
    case kKiriage: {
        // The sign of the quantity decides the direction, not the product's.
        const bool down = qty.startsWith(QLatin1Char('-'));
        whole = exact / unit;
        const bool inexact = exact % unit != 0;
        // A quantity of 1.5 at 1.5 is 2.25 and gives 3, and -1.5 at 1.5 gives -3. Where quantity
        // and product differ in sign, the fraction is simply dropped: 1.5 at -1.5 gives -2, and
        // -1.5 at -1.5 gives 2.
        if (inexact && !down && exact > 0) ++whole;
        if (inexact && down && exact < 0) --whole;
        if (!fitsInt32(whole)) return overflow();
        break;
    }
    case kSisyagonyu: {
        const Wide abs = exact < 0 ? -exact : exact;
        // Half a yen is added to the magnitude and the sign restored afterwards, so 2.5 gives 3
        // and -2.5 gives -3.
        whole = (abs + unit / 2) / unit;
        if (exact < 0) whole = -whole;
        if (!fitsInt32(whole)) return overflow();
        break;
    }
    default:
        // An unknown mode gives an empty result with the overflow flag off.
        return out;
    }
    out.r = wholeText(whole);
    // Tested after rounding, so 0.4 cut to "0" is blanked as well.
    if (!zeroPrn && out.r == QLatin1String("0")) out.r.clear();
    return out;
}

QString WARIZAN(const QString& a, const QString& b) {
    const QString divisor = trimControls(b);
    if (a.isEmpty() || divisor.isEmpty() || divisor == QLatin1String("0")) return QString();
    const auto av = floatFromText(a);
    const auto bv = floatFromText(divisor);
    // Catches the zero divisors that the text test above lets through, such as "0.0".
    if (!av || !bv || *bv == 0) return QString();
    // The bounds hold for the ratio as its text shows it: nine in ten
    // thousand is 0.0899999... in binary but "0.09".
    const auto x = fifteenDigits(*av / *bv * 100);
    // The value read back from fifteen digits equals the literal for the same decimal, so exactly
    // 0.09 and 999.9 pass. The text is then cut, not rounded: 0.09 shows as "0.0".
    if (!x || *x < 0.09L || *x > 999.9L) return QString();
    return cutOneDecimal(*x);
}

std::optional<qint64> rateTenths(Money part, Money whole) {
    if (whole == 0) return std::nullopt;
    const auto tenths =
        fifteenDigits(static_cast<long double>(part) * 1000 / static_cast<long double>(whole));
    if (!tenths) return std::nullopt;
    return truncWhole(*tenths + (*tenths < 0 ? -0.5L : 0.5L));
}

QString tenthsText(qint64 tenths) {
    // The sign is set aside because the whole part can be zero: -5 divides to 0, which could not
    // carry the minus.
    const quint64 abs = tenths < 0 ? 0 - static_cast<quint64>(tenths) : static_cast<quint64>(tenths);
    QString text = QString::number(abs / 10);
    if (abs % 10 != 0) text += QLatin1Char('.') + QString::number(abs % 10);
    return tenths < 0 ? QLatin1Char('-') + text : text;
}

QString tallyRate(Money part, Money sales) {
    if (part == 0 || sales == 0) return QString();
    // The bounds hold for the exact ratio, as the line ratios' do.
    const auto x = fifteenDigits(static_cast<long double>(part) * 100 / static_cast<long double>(sales));
    // A negative ratio is below the lower bound, so its cell stays empty. A ratio of exactly 0.09
    // passes and rounds to one tenth, "0.1".
    if (!x || *x < 0.09L || *x > 999.9L) return QString();
    const auto tenths = rateTenths(part, sales);
    return tenths ? tenthsText(*tenths) : QString();
}

QString percentText(double rate) {
    return platform::formatFloat(QStringLiteral("##0.0"), rate) + QLatin1Char('%');
}

// Looks at characters only, so "-", "." and "1.2.3" pass here although moneyFromText refuses them;
// a caller still has to handle a failed conversion.
bool MOJITOKAZU(const QString& s) {
    if (s.isEmpty()) return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (isDigit(c) || c == QLatin1Char('.')) continue;
        if (i == 0 && c == QLatin1Char('-')) continue;
        return false;
    }
    return true;
}

std::optional<long double> floatFromText(const QString& s) {
    const QString t = stripBlanks(s);
    std::string text;
    text.reserve(static_cast<std::size_t>(t.size()));
    for (QChar c : t) {
        // Refuses full-width digits and keeps the narrowing to char below lossless.
        if (c.unicode() > 0x7f) return std::nullopt;
        text += static_cast<char>(c.unicode());
    }
    // Checked by hand: the standard reader would also take "inf", "nan"
    // and hexadecimal.
    std::size_t i = 0;
    const bool plus = i < text.size() && text[i] == '+';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // from_chars accepts a leading minus but no plus, so the plus is stepped over.
    const char* first = text.data() + (plus ? 1 : 0);
    long double value = 0;
    const auto res = std::from_chars(first, text.data() + text.size(), value);
    // A number whose exponent is beyond the long double range passes the checks above and is
    // refused here.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

long double StrToFloatDefLocal(const QString& s, long double defaultValue) {
    return floatFromText(s).value_or(defaultValue);
}

// For 1234 at 1000 the product is 123.4: the cut gives 123, rounding up 124 and rounding to
// nearest 123. When a result does not fit 32 bits, the last two modes give 0 after a notice, or
// empty if quiet, so a quiet caller can tell failure from a zero tax.
std::optional<qint64> taxWhole(long double x, Money rate, int hasuu, bool quiet) {
    switch (hasuu) {
    case kKirisute:
        return truncFifteen(mulRate(x, rate));
    case kKiriage:
        return quiet ? ceiledAway(x, rate) : Ceil_New_TAX(x, rate);
    case kSisyagonyu:
        return quiet ? roundedHalfAway(mulRate(x, rate)) : Roundoff(mulRate(x, rate));
    default:
        return 0;
    }
}

Money ZEIKIN2(Money amount, Money zeiritu, int hasuu) {
    // Takes the amount to yen and the tax back to money: 12,340,000 is 1,234 yen, whose cut tax at
    // 1000 is 123 yen, returned as 1,230,000. The call is not quiet, so a notice can appear.
    return moneyFromWhole(taxWhole(moneyToFloat(amount), zeiritu, hasuu).value_or(0));
}

QString formatGrouped(Money value) {
    const bool negative = value < 0;
    const quint64 abs = negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    // Rounding the magnitude makes halves go away from zero for both signs: 1234.5 shows as 1,235.
    const quint64 whole = (abs + kMoneyScale / 2) / kMoneyScale;
    QString out = platform::groupThousands(QString::number(whole));
    // An amount that rounds to zero, such as -0.4, gets no mark.
    if (negative && whole != 0) out.prepend(kNegativeMark);
    return out;
}

QString formatDecimal(double value, int decimals) {
    // A negative count of decimals is taken as 0; a count of 2 gives "###,##0.##".
    const QString pattern = QStringLiteral("###,##0.") + QString(std::max(0, decimals), QLatin1Char('#'));
    if (std::signbit(value)) return kNegativeMark + platform::formatFloat(pattern, std::fabs(value));
    return platform::formatFloat(pattern, value);
}

} // namespace slip
