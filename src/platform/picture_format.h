#pragma once
// The number and date formats the program writes into its files and
// screens ("###.######", "###,##0.##", "yyyy年MM月dd日").
#include <QDateTime>
#include <QString>
#include <optional>

namespace platform {

// Picture formats made of '#', '0', ',' and '.': '0' forces a digit, '#'
// shows it only when needed, a ',' in the integer part groups thousands.
// Rounds half away from zero. Only the first ';' section is used.
QString formatFloat(const QString& format, double value);

// Digits grouped by three from the right: 1234567 -> 1,234,567.
QString groupThousands(const QString& digits);

// Date and time formats: yyyy, yy, m/mm (minutes after h or hh), d, dd,
// ddd, dddd (Japanese day names), h, hh, n, nn, s, ss, zzz; text in quotes
// and every other character is copied. Letters are not case-sensitive.
QString formatDateTime(const QString& format, const QDateTime& time);

// Today in the form "2026/12/14 (月曜日)" used by the status bar.
QString statusBarDate(const QDate& date);

// Whole-number conversion as the settings files have always been read:
// leading spaces, an optional sign, decimal or "$"/"0x" hexadecimal, nothing
// after the digits, within 32 bits.
std::optional<qint32> parseWholeNumber(const QString& text);

// A number from a settings file, as parseWholeNumber reads it, held to
// [low, high] before anything uses it (a hand-edited file may hold any
// value); fallback when it is not a number.
int settingNumber(const QString& text, int low, int high, int fallback);

// Trim as texts have always been trimmed: blanks and control characters
// off both ends; a full-width space is a character of the text and stays.
QString trimBlanks(const QString& s);

} // namespace platform
