#pragma once
// Slips stored the way the main window stores them, for the tests of the
// slip list and the period tally.
#include "mainwindow/schema_fixture.h"
#include "platform/day_number.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QList>
#include <gtest/gtest.h>
#include <memory>

namespace tally_fixture {

inline int day(int y, int m, int d) {
    return platform::dayNumber(QDate(y, m, d));
}

struct Line {
    QString item, shape, qty, unit, price, cost, amount, costTotal, ritu;
};

struct Slip {
    int num = 0;
    int date = 0;
    int kcode = 1001;
    QString name1 = QStringLiteral("山田商店");
    QString oldNum;
    QString tanto;
    int zeisyori = 0; // 0 外税, 1 内税, 2 非課税
    QList<Line> lines;
    QString title, name2;
    slip::Money zeikomi = 0, zeinuki = 0, zei = 0;
};

inline Slip slipOf(int num, int date, int kcode, const QString& name1, const QString& oldNum,
                   const QString& tanto, int zeisyori, const QList<Line>& lines) {
    Slip s;
    s.num = num;
    s.date = date;
    s.kcode = kcode;
    s.name1 = name1;
    s.oldNum = oldNum;
    s.tanto = tanto;
    s.zeisyori = zeisyori;
    s.lines = lines;
    return s;
}

inline void addSlip(store::SqliteDatabase& db, const Slip& s) {
    store::SlipToSave save;
    save.header.date = s.date;
    save.header.kcode = s.kcode;
    save.header.name1 = s.name1;
    save.header.name2 = s.name2;
    save.header.title = s.title;
    save.header.old_num = s.oldNum;
    save.header.tanto = s.tanto;
    save.header.zeisyori = s.zeisyori;
    save.header.zeikomi = s.zeikomi;
    save.header.zeinuki = s.zeinuki;
    save.header.zei = s.zei;
    save.header.zeiritu = QStringLiteral("2");
    for (const Line& l : s.lines) {
        store::SlipLineCells c;
        c[1] = l.item;
        c[3] = l.shape;
        c[4] = l.qty;
        c[5] = l.unit;
        c[6] = l.price;
        c[7] = l.cost;
        c[8] = l.amount;
        c[9] = l.costTotal;
        c[10] = l.ritu;
        save.lines.append(c);
    }
    ASSERT_TRUE(store::saveSlip(db, save, false, s.num).saved) << s.num;
}

// A database of the current schema in a folder of its own, and the query
// helper over it.
struct TallyDb {
    testing_support::TempFolder folder;
    QString path = folder.file("Tamv.tvd");
    std::unique_ptr<store::SqliteDatabase> db;
    store::QueryHelper query{[this] { return db.get(); }};
    TallyDb() {
        window_fixture::createCurrentSchema(path);
        db = std::make_unique<store::SqliteDatabase>(path);
    }
    void add(const Slip& s) { addSlip(*db, s); }
    int count(const QString& table) const {
        return window_fixture::value(path, "SELECT COUNT(*) FROM " + table).toInt();
    }
};

} // namespace tally_fixture
