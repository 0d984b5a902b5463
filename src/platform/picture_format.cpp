/*
 * Turns numbers and dates into text by picture patterns, and reads whole numbers back from
 * settings text. The functions work on their arguments alone; the one thing kept between calls is
 * the Japanese locale for day names. A number is rounded first, then its digit text is trimmed,
 * padded and grouped, and the sign comes last. A date pattern is walked once from left to right,
 * remembering only whether an hour came before. Settings text is parsed strictly, and only a
 * number that parses is clamped.
 */
#include "platform/picture_format.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace platform {

// The pattern only supplies counts and the grouping flag, so other characters in it do not reach
// the result. "###,##0.##" with 1234.5 gives minInt 1, minDec 0 and maxDec 2; the digits "1234.50"
// lose one zero and come out as "1,234.5".
QString formatFloat(const QString& format, double value) {
    QString fmt = format.section(';', 0, 0);
    const qsizetype dot = fmt.indexOf('.');
    const QString intPat = dot < 0 ? fmt : fmt.left(dot);
    const QString decPat = dot < 0 ? QString() : fmt.mid(dot + 1);
    const int minInt = static_cast<int>(intPat.count('0'));
    const bool grouping = intPat.contains(',');
    const int minDec = static_cast<int>(decPat.count('0'));
    const int maxDec = minDec + static_cast<int>(decPat.count('#'));

    const bool negative = value < 0;
    const double scale = std::pow(10.0, maxDec);
    // Round half away from zero on the fifteen-digit decimal text, so that a
    // value such as 1.005 with two places gives 1.01 though its binary value
    // lies a hair below the half.
    double a = std::fabs(value);
    a = std::round(std::stod(QString::number(a * scale, 'g', 15).toStdString())) / scale;
    QString digits = QString::number(a, 'f', maxDec);
    QString ip = digits, dp;
    if (maxDec > 0) {
        ip = digits.section('.', 0, 0);
        dp = digits.section('.', 1, 1);
        while (dp.size() > minDec && dp.endsWith('0'))
            dp.chop(1);
    }
    // Without a '0' before the point a lone zero is dropped: "###.##" shows 0.5 as ".5" and 0 as
    // an empty text.
    if (ip == "0" && minInt == 0) ip.clear();
    while (ip.size() < minInt)
        ip.prepend('0');
    // Grouping follows the padding so that forced zeros are grouped too: "0,000" shows 12 as
    // "0,012".
    if (grouping) ip = groupThousands(ip);
    QString out = ip;
    if (!dp.isEmpty()) out += '.' + dp;
    // No sign for a value that shows as zero. Runs for every grid cell drawn,
    // so no pattern is built here.
    const bool nonZero = std::any_of(out.cbegin(), out.cend(), [](QChar c) { return c >= '1' && c <= '9'; });
    if (negative && nonZero) out.prepend('-');
    return out;
}

// Takes bare digits: a sign would be counted as one, turning "-123456" into "-,123,456", so
// formatFloat adds its sign afterwards.
QString groupThousands(const QString& digits) {
    QString grouped = digits;
    // Working from the right keeps the remaining positions valid, as a comma only moves what
    // follows it. Stopping at 0 avoids a leading comma on three digits.
    for (qsizetype at = grouped.size() - 3; at > 0; at -= 3)
        grouped.insert(at, QLatin1Char(','));
    return grouped;
}

QString formatDateTime(const QString& format, const QDateTime& time) {
    static const QLocale ja(QLocale::Japanese, QLocale::Japan);
    const QDate d = time.date();
    const QTime t = time.time();
    QString out;
    bool afterHour = false;
    const qsizetype n = format.size();
    auto run = [&](qsizetype i) {
        qsizetype j = i;
        const QChar c = format.at(i).toLower();
        while (j < n && format.at(j).toLower() == c)
            ++j;
        return j - i;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == '"' || c == '\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            // The quotes are dropped, and an unclosed one takes the rest of the pattern. Quoted
            // text leaves afterHour alone, so an "m" after it can still mean minutes.
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const bool letter = lc.isLetter() && lc.unicode() < 128;
        // Characters outside ASCII go one at a time to the copying branch and do not clear
        // afterHour, so "hh時mm" still shows minutes.
        const qsizetype len = letter ? run(i) : 1;
        // "m" means minutes only right after an hour; any other letter in
        // between (separators do not count) makes it the month again.
        const bool followsHour = afterHour;
        // Updated only after followsHour is taken, because the "m" itself clears the flag: in
        // "hh:mm mm" the second pair is the month.
        if (letter) afterHour = lc == 'h';
        if (lc == 'y') {
            out += len <= 2 ? QString::number(d.year() % 100).rightJustified(2, '0')
                            : QString::number(d.year()).rightJustified(4, '0');
        } else if (lc == 'm') {
            const int v = followsHour ? t.minute() : d.month();
            out += len >= 2 ? QString::number(v).rightJustified(2, '0') : QString::number(v);
        } else if (lc == 'd') {
            if (len == 1)
                out += QString::number(d.day());
            else if (len == 2)
                out += QString::number(d.day()).rightJustified(2, '0');
            else if (len == 3)
                out += ja.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += ja.dayName(d.dayOfWeek(), QLocale::LongFormat);
        } else if (lc == 'h') {
            out += len >= 2 ? QString::number(t.hour()).rightJustified(2, '0') : QString::number(t.hour());
        } else if (lc == 'n') {
            out +=
                len >= 2 ? QString::number(t.minute()).rightJustified(2, '0') : QString::number(t.minute());
        } else if (lc == 's') {
            out +=
                len >= 2 ? QString::number(t.second()).rightJustified(2, '0') : QString::number(t.second());
        } else if (lc == 'z') {
            out += len >= 3 ? QString::number(t.msec()).rightJustified(3, '0') : QString::number(t.msec());
        } else {
            out += format.mid(i, len);
        }
        i += len;
    }
    return out;
}

QString statusBarDate(const QDate& date) {
    // Midnight only fills the time part; with no hour in the pattern, "mm" is the month.
    return formatDateTime("yyyy/mm/dd", QDateTime(date, QTime(0, 0))) + " (" +
           formatDateTime("dddd", QDateTime(date, QTime(0, 0))) + ")";
}

QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= u' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

std::optional<qint32> parseWholeNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == '-' || text.at(i) == '+')) negative = text.at(i++) == '-';
    int base = 10;
    if (i < n && text.at(i) == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == '0' && (text.at(i + 1) == 'x' || text.at(i + 1) == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or a prefix with no digit after it, such as "-", "$" or "0x", is not a number.
    if (i >= n) return std::nullopt;
    // Hexadecimal may fill all 32 bits (a system colour); decimal must fit
    // the signed range.
    const qint64 limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    qint64 value = 0;
    for (; i < n; ++i) {
        // The ASCII test keeps out full-width digits, which isDigit() accepts as well.
        const int digit = text.at(i).isDigit() && text.at(i).unicode() < 128
                              ? text.at(i).unicode() - '0'
                              : (base == 16 && QStringLiteral("abcdef").contains(text.at(i).toLower())
                                     ? text.at(i).toLower().unicode() - 'a' + 10
                                     : -1);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value never exceeds 32 bits before the next multiplication
        // and the 64-bit sum cannot overflow, however long the text.
        if (value > limit) return std::nullopt;
    }
    if (negative) value = -value;
    // Keeps the low 32 bits, so "$FFFFFFFF" comes back as -1.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(value)));
}

// Needs low <= high. A number beyond 32 bits does not parse, so "3000000000" gives fallback rather
// than high.
int settingNumber(const QString& text, int low, int high, int fallback) {
    const auto v = parseWholeNumber(text);
    return v ? std::clamp<int>(*v, low, high) : fallback;
}

} // namespace platform
