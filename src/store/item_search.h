#pragma once
// The item search over every stored slip line: the normalised form in which
// item texts are compared, and the scan that finds the lines holding a key.
#include <QString>
#include <QVector>
#include <optional>

namespace store {

class SqliteDatabase;

// The form in which item texts are compared: hiragana as katakana, full
// width as half width, blanks of either width removed, upper case.
QString itemSearchKey(const QString& text);

// One stored line as the search lists it.
struct ItemLine {
    QString date; // "yyyy/MM/dd", empty without a date
    QString hinmei, sunpou, tani, tanka, gentan;
    QString oldNum; // the slip's own number
    QString num;    // the slip number
};

// Every stored line whose item name (followed by its shape when withShape)
// holds key (a text already made by itemSearchKey), ordered by date,
// newest first, then by item name; nothing when the database failed.
std::optional<QVector<ItemLine>> findItemLines(SqliteDatabase& db, const QString& key, bool withShape);

} // namespace store
