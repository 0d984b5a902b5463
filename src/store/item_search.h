#pragma once
// The item search over every stored slip line: the normalised form in which
// item texts are compared, and the scan that finds the lines holding a key.
#include <QHash>
#include <QString>
#include <optional>
#include <string>
#include <vector>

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

// The lines a search found, kept as the bytes the database gave and made
// into texts only when a line is asked for: a search that finds every line
// of a large database holds no text of its own per cell.
class ItemHits {
public:
    int size() const { return static_cast<int>(hits_.size()); }
    // Line i (0 .. size() - 1) in the search's order.
    ItemLine at(int i) const;

private:
    friend std::optional<ItemHits> findItemLines(SqliteDatabase&, const QString&, bool, QString*);
    enum Field { Hinmei, Sunpou, Tani, Tanka, Gentan, Num, FieldCount };
    struct Hit {
        double day = 0;
        qint64 slip = 0;
        qint64 at = 0;              // where the line's texts start in bytes_, one after another
        qint32 sizes[FieldCount]{}; // -1: NULL
        quint32 seq = 0;            // the order read, which breaks ties as a stable sort would
        bool dated = false;
    };
    const char* data(const Hit& h, Field f) const;
    QString text(const Hit& h, Field f) const;
    bool itemLess(const Hit& a, const Hit& b) const;

    std::string bytes_;
    std::vector<Hit> hits_;
    QHash<qint64, QString> ownNumbers_;
};

// Every stored line whose item name (followed by its shape when withShape)
// holds key (a text already made by itemSearchKey), ordered by date,
// newest first, then by item name; nothing when the database failed, with
// cause (when given) the file the program's file layer refused that made it
// fail, in the words of the notices, else empty.
std::optional<ItemHits> findItemLines(SqliteDatabase& db, const QString& key, bool withShape,
                                      QString* cause = nullptr);

} // namespace store
