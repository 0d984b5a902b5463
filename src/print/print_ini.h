#pragma once
// "PRINT.ixi" as the slip layouts read it: the file is read once when a run
// starts and every key is then looked up in that copy, with the same rule
// as every other settings file (first line holding the key, up to 200 bytes
// after it). Numbers are held to a range before a layout uses them, since a
// hand-edited file may hold anything.
#include <QByteArray>
#include <QColor>
#include <QString>

namespace print {

class PrintIni {
public:
    // Every key missing.
    PrintIni() = default;
    // The file as it is now; a missing or unreadable file reads as empty.
    static PrintIni load(const QString& path);
    // Lines of a settings file given as text (tests, and callers that hold
    // the file already).
    static PrintIni fromText(const QString& text);

    // The value of key, "" when missing. Not trimmed.
    QString text(const QString& key) const;
    // The value of key, or fallback when it is empty or missing.
    QString textOr(const QString& key, const QString& fallback) const {
        const QString set = text(key);
        return set.isEmpty() ? fallback : set;
    }
    // The value is exactly "1".
    bool isOne(const QString& key) const { return text(key) == QLatin1String("1"); }
    // A whole number as the settings files have always been read (sign,
    // decimal or hexadecimal, nothing else), held to [low, high]; fallback
    // when it is not one.
    int number(const QString& key, int fallback, int low = -100000, int high = 100000) const;
    // A decimal number ("12.5"), held to [low, high]; fallback when it is
    // not one. Millimetre settings read this way.
    double decimal(const QString& key, double fallback = 0, double low = -10000, double high = 10000) const;
    // A Windows colour value (blue in the high byte); fallback when the
    // value is not a number or not a colour.
    QColor color(const QString& key, quint32 fallback) const;

private:
    QByteArray bytes_;
};

} // namespace print
