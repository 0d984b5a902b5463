#pragma once
// A database file with the current schema and its seeds, and a way to read
// one value back, for the tests that need a database of the program's shape.
#include "store/sqlite_db.h"

#include <algorithm>
#include <functional>

namespace window_fixture {

// The first column of the first row of a query on a database file, "" for no row.
inline QString value(const QString& dbPath, const QString& sql) {
    store::SqliteDatabase db(dbPath);
    store::SqliteTable t = db.getTable(sql);
    return t.eof() ? QString() : t.fieldAsString(0);
}

// The current schema with its seeds, through a plain connection.
inline void createCurrentSchema(const QString& path) {
    store::SqliteDatabase db(path);
    db.execSQL(
        "CREATE TABLE kvo1(num integer PRIMARY KEY, del text, date integer, title text, hasuu integer, "
        "zeisyori integer, zeinuki numeric, kazei numeric, zei numeric, zeikomi numeric, genka numeric, "
        "kcode integer, name1 text, name2 text, zip text, add1 text, add2 text, keisyou text, ktanto text, "
        "tel text, fax text, furi text, tanto text, ikatu text, old_num text, mail text, zeiritu text,"
        "kazei5 integer default 0, tax5 integer default 0, kazei8 integer default 0, tax8 integer default 0, "
        "kazei10 integer default 0, tax10 integer default 0)");
    db.execSQL(
        "CREATE TABLE kvo2(id integer PRIMARY KEY, num integer, gyo integer, del text, skcode integer, "
        "sdate integer, rui text, hinmei text, hikazei text, sunpou text, skazu numeric, tani text, "
        "tanka numeric, gentan numeric, skin numeric, genka numeric, ritu text)");
    db.execSQL(
        "CREATE TABLE kokyaku(kcode integer PRIMARY KEY, del text, furi text, kname1 text, kname2 text, "
        "zip text, add1 text, add2 text, keisyou text, tantou text, tel text, fax text, hasuu integer, "
        "zeisyori integer, sime integer, kzan numeric, szan numeric, kaisi numeric, ikatu text, "
        "mei_prn text, kmail text)");
    db.execSQL(
        "INSERT INTO kokyaku VALUES(999, null, 'ｼｮｸﾁ', '諸口', '', '', '', '', '様', '', '', '', 0, 0, 31, "
        "0, 0, 0, '', '', '')");
    for (const char* t : {"kvo_bangou", "meisai_bangou", "kokyaku_bangou"})
        db.execSQL(QString("CREATE TABLE %1 (id integer PRIMARY KEY, id2 text)").arg(t));
    db.execSQL("INSERT INTO kvo_bangou VALUES(1, 'dummy')");
    db.execSQL("INSERT INTO meisai_bangou VALUES(1, 'dummy')");
    db.execSQL("INSERT INTO kokyaku_bangou VALUES(1001, 'dummy')");
    db.execSQL("CREATE TABLE kaisi_date (date integer PRIMARY KEY)");
    db.execSQL("INSERT INTO kaisi_date VALUES(43922)"); // 2020-04-01
}

// Rebuilds table in the file with the column definitions reshape makes of
// its own ("name type[ PRIMARY KEY][ DEFAULT value]", in order), keeping
// the rows of the columns both have: the shape of a file another program
// or edition altered.
inline void reshapeTable(store::SqliteDatabase& db, const QString& table,
                         const std::function<QStringList(QStringList)>& reshape) {
    QStringList definitions, names;
    for (store::SqliteTable t = db.getTable("PRAGMA table_info(" + table + ")"); !t.eof(); t.next()) {
        QString d = t.fieldAsString("name") + " " + t.fieldAsString("type");
        if (t.fieldAsString("pk") != "0") d += " PRIMARY KEY";
        if (!t.fieldIsNull("dflt_value")) d += " DEFAULT " + t.fieldAsString("dflt_value");
        definitions << d;
        names << t.fieldAsString("name");
    }
    const QStringList reshaped = reshape(definitions);
    QStringList kept;
    for (const QString& d : reshaped)
        if (names.contains(d.section(' ', 0, 0))) kept << d.section(' ', 0, 0);
    db.execSQL("BEGIN");
    db.execSQL("CREATE TABLE reshaped_" + table + "(" + reshaped.join(", ") + ")");
    db.execSQL("INSERT INTO reshaped_" + table + "(" + kept.join(", ") + ") SELECT " + kept.join(", ") +
               " FROM " + table);
    db.execSQL("DROP TABLE " + table);
    db.execSQL("ALTER TABLE reshaped_" + table + " RENAME TO " + table);
    db.execSQL("COMMIT");
}

// The program's tables.
inline const QStringList& programTables() {
    static const QStringList tables{"kvo1",          "kvo2",           "kokyaku",   "kvo_bangou",
                                    "meisai_bangou", "kokyaku_bangou", "kaisi_date"};
    return tables;
}

// Every table of the program's with its columns in reverse order and, when
// oneMore, a column "memo" more in front.
inline void reverseEveryTable(store::SqliteDatabase& db, bool oneMore) {
    for (const QString& table : programTables())
        reshapeTable(db, table, [oneMore](QStringList d) {
            std::reverse(d.begin(), d.end());
            if (oneMore) d.prepend("memo text");
            return d;
        });
}

} // namespace window_fixture
