/*
 * Writes a list of cells as one line of comma-separated text and reads such a line back. Both
 * directions share one notion of a blank, so joining quotes just those cells that splitting would
 * break up or trim. An empty list gives an empty text, which splits into no values again.
 */
#include "controls/comma_text.h"

namespace controls {
namespace {

// Counts tabs, line breaks and the other characters up to U+0020 as blanks; the wide space U+3000
// lies above that and stays part of a value.
bool isBlank(QChar c) {
    return c.unicode() <= u' ';
}

bool needsQuotes(const QString& cell) {
    for (const QChar c : cell)
        if (isBlank(c) || c == u'"' || c == u',') return true;
    return false;
}

} // namespace

QString joinCommaText(const QStringList& cells) {
    // A lone empty cell would be an empty line, which reads as no cell.
    if (cells.size() == 1 && cells.front().isEmpty()) return QStringLiteral("\"\"");
    QStringList parts;
    parts.reserve(cells.size());
    for (const QString& cell : cells) {
        if (!needsQuotes(cell)) {
            parts << cell;
            continue;
        }
        QString quoted = cell;
        quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        parts << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(','));
}

QStringList splitCommaText(const QString& text, qsizetype maxValues) {
    QStringList values;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text.at(i)))
            ++i;
    };
    skipBlanks();
    // A limit of -1 never equals the size, so it sets none; 0 stops before the first value.
    while (i < n && values.size() != maxValues) {
        QString value;
        if (text.at(i) == u'"') {
            for (++i; i < n; ++i) {
                if (text.at(i) != u'"') {
                    value += text.at(i);
                } else if (i + 1 < n && text.at(i + 1) == u'"') {
                    value += u'"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(text.at(i)) && text.at(i) != u',')
                ++i;
            value = text.mid(start, i - start);
        }
        values << value;
        skipBlanks();
        if (i < n && text.at(i) == u',') {
            // Nothing follows this comma for the loop to read, so its empty value is added here: a
            // text of a and one comma gives two values.
            if (i + 1 == n && values.size() != maxValues) values << QString();
            ++i;
            skipBlanks();
        }
    }
    return values;
}

} // namespace controls
