#pragma once
// Money arithmetic of the slip: the fixed-point money form, its text, the
// rounding primitives and the line product. Plain functions: the window
// reads its fields and controls and passes them in.
//
// Floating values are `long double` (the extended precision the amounts
// have always been computed in on x86).
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace slip {

// Signed 64-bit fixed point with four decimals: 1 yen = 10,000.
using Money = qint64;
inline constexpr Money kMoneyScale = 10000;

// Rates in the money form.
inline constexpr Money kRate5 = 500, kRate8 = 800, kRate10 = 1000;
inline constexpr Money kMulti5 = 10500, kMulti8 = 10800, kMulti10 = 11000;

// Rounding modes of a slip (HASUU).
enum Hasuu { kKirisute = 0, kKiriage = 1, kSisyagonyu = 2 };

constexpr Money moneyFromWhole(qint64 whole) {
    return whole * kMoneyScale;
}

// A decimal number with optional sign and surrounding blanks, "." as the
// point, no grouping and no exponent; digits beyond the fourth decimal are
// rounded to nearest, ties to even. Empty when the text is no such number or
// lies outside +-922,337,203,685,477.5807.
std::optional<Money> moneyFromText(const QString& text);
// Shortest plain decimal: 1234.5, -12, 0.
QString moneyToText(Money value);

// A floating value to four decimals (nearest, ties to even); empty when it is
// not finite or outside the money range.
std::optional<Money> moneyFromFloat(long double value);
inline long double moneyToFloat(Money value) {
    return static_cast<long double>(value) / kMoneyScale;
}

// X times / divided by a rate held in the money form (0.08 = 800). The
// rate's fixed-point value is used, so 1000 x 0.08 is 80 exactly.
inline long double mulRate(long double x, Money rate) {
    return x * rate / kMoneyScale;
}
inline long double divRate(long double x, Money rate) {
    return x * kMoneyScale / rate;
}

// The same digits always in plain notation: 0.0000015, 100000000000000000000.
QString plainText15(long double value);
// plainText15 up to its point and the one digit after it, not rounded
// (66.6666666666667 -> "66.6", 0.0000015 -> "0.0"); a whole text stays whole.
QString cutOneDecimal(long double value);
// The value read back from its 15-significant-digit text; empty when not
// finite.
std::optional<long double> fifteenDigits(long double value);

// Fifteen-digit truncation: the value is taken to its 15-significant-digit
// text and read back before truncation toward zero, so a product that is
// whole in decimal (79.99999999999999 for 80) keeps its whole value. Empty
// when the result does not fit 64 bits.
std::optional<qint64> truncFifteen(long double value);

// Truncation toward zero; empty when not finite or beyond 64 bits.
std::optional<qint64> truncWhole(long double value);

// Half away from zero (2.5 -> 3, -2.5 -> -3). A value whose rounding does not
// fit 32 bits shows "四捨五入エラー" (caption "警告") and gives 0.
qint32 Roundoff(long double x);

// X x Rate rounded away from zero (-98.72 -> -99). A value whose rounding does
// not fit 32 bits shows "切り上げエラー" (caption "警告") and gives 0. The
// window's Ceil_New(X) is Ceil_New_TAX(X, ZEIRITU).
qint32 Ceil_New_TAX(long double x, Money rate);

struct KakezanResult {
    QString r;
    // The product or a conversion failed: r is empty and "桁オーバーです。"
    // has been shown (unless the call was quiet).
    bool overflow = false;
};

// The line product Qty x Price under the rounding mode. On overflow the
// window must clear its numeric editor and the quantity, price or cost cell
// that has the focus: clearEditors is called for that before the beep and
// the notice (the result's flag tells the same afterwards). A quiet call
// neither beeps nor shows the notice: only the flag tells.
KakezanResult KAKEZAN(const QString& qty, const QString& price, int hasuu, bool zeroPrn,
                      const std::function<void()>& clearEditors = {}, bool quiet = false);

// A / B x 100 with one decimal cut (2 / 3 -> "66.6"), or "" for an empty or
// zero B, an empty A, a ratio below 0.09 or above 999.9 (compared on its
// fifteen-digit value), or any failure.
QString WARIZAN(const QString& a, const QString& b);

// The rate of two sums, part / whole x 100, as every total of the slip and
// the tallies gives it: rounded half away from zero to one decimal (on its
// fifteen-digit value, so 61.75 gives 61.8), in tenths of a percent. Empty
// when whole is 0 or the tenths do not fit 64 bits.
std::optional<qint64> rateTenths(Money part, Money whole);
// Tenths of a percent as the shortest text: 556 "55.6", 500 "50", -5 "-0.5".
QString tenthsText(qint64 tenths);
// The rate of a tally row (part the margin or the cost, as the column's
// caption says) as its cell holds it: the text of rateTenths, or empty for a
// part or sales of 0 and for a rate below 0.09 or above 999.9 %.
QString tallyRate(Money part, Money sales);
// A rate as the grids and the printed sheets show it: "##0.0" and "%"
// ("50.0%", "61.8%").
QString percentText(double rate);

// Only digits and ".", with "-" allowed first; the empty text is false.
bool MOJITOKAZU(const QString& s);

// A decimal floating number (blanks around, sign, digits with "." and an
// optional exponent), or empty.
std::optional<long double> floatFromText(const QString& s);
long double StrToFloatDefLocal(const QString& s, long double defaultValue);

// The tax of x (yen) at rate under the rounding mode, in whole yen: cut
// (fifteen-digit truncation), Ceil_New_TAX or Roundoff; 0 for an unknown
// mode. Empty when the cut value does not fit 64 bits, and when quiet also
// where Ceil_New_TAX or Roundoff would show its box and give 0.
std::optional<qint64> taxWhole(long double x, Money rate, int hasuu, bool quiet = false);

// The tax of an amount at the slip rate under the rounding mode, whole yen
// (0 when it does not fit).
Money ZEIKIN2(Money amount, Money zeiritu, int hasuu);

// Every figure shown to a person, on paper or on screen, marks a negative
// value with this sign before its absolute value, never with a minus.
inline const QString kNegativeMark = QStringLiteral("▲");

// "###,##0": whole number (half away from zero) with "," every three
// digits; a negative one as the mark and its absolute value.
QString formatGrouped(Money value);
// A quantity or price: "###,##0." with up to `decimals` decimals, no
// trailing zeros; a negative value (a minus zero included) as the mark and
// its absolute value.
QString formatDecimal(double value, int decimals);

} // namespace slip
