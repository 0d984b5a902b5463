#pragma once
// The postal-code dictionary "ZIP.DIC": CP932 text, one entry a line,
// sorted by code. Bytes 1 to 7 hold the code, bytes 8 to 207 the address.
// The program only reads it; any dictionary of that shape serves.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace store {

struct ZipEntry {
    QString code; // as in the file, blanks around removed (seven digits)
    QString address;
    bool operator==(const ZipEntry&) const = default;
};

class ZipDictionary {
public:
    enum class State { Read, Missing, Empty, Unreadable };

    // Reads the whole file once; lines that cannot be entries (shorter
    // than the code and one address byte, or not CP932 text) are set aside
    // and counted, the others searched.
    static ZipDictionary read(const QString& path);

    State state() const { return state_; }
    // 1-based numbers of the lines set aside.
    const QList<int>& badLines() const { return badLines_; }
    // What the user is told about the file, "" when it was read whole.
    QString notice(const QString& fileName) const;

    // Entries whose line begins with code, in file order. A full seven-digit
    // code stops at the first line of another code after its hits, as the
    // file is sorted.
    QList<ZipEntry> forward(const QString& code) const;
    // Entries whose line holds key anywhere (whole characters only).
    QList<ZipEntry> reverse(const QString& key) const;

private:
    State state_ = State::Missing;
    // The file, and its non-empty lines that passed the checks as views
    // into it (shared, never changed, so copies keep them valid).
    QByteArray bytes_;
    QList<QByteArrayView> lines_;
    QList<int> badLines_;
};

// The entry of one line already checked.
ZipEntry zipEntryOf(QByteArrayView line);

// "1234567" -> "123-4567": the first three characters, "-", the next four.
QString formatZipCode(const QString& code);

// A single forward hit drops the dictionary's note for codes without a
// listed town ("以下に掲載がない場合") and what follows it.
QString cutUnlistedNote(const QString& address);

// The key of the reverse lookup: digits become kanji numerals (0 becomes
// "０"), blanks go, the text ends before the first "－" and before the
// first "番地", and trailing numerals and dashes are removed.
QString AddressNumberPart(const QString& address);
// Rule 4 of the key alone: trailing "０", 一 to 九, "－" and "ー" removed.
QString trimAddressNumberTail(QString key);

// The keys a reverse lookup tries in turn until one hits: the key itself,
// then each time the last one less its last character and rule 4, while
// that leaves at least three characters; no more keys than the first had
// characters. The house number part of an address is rarely in the
// dictionary as it was typed.
QStringList reverseLookupKeys(const QString& key);

} // namespace store
