#pragma once
// Slips stored the way the main window stores them, for the tests of the
// slip list and the period tally.
#include "mainwindow/schema_fixture.h"
#include "platform/day_number.h"
#include "slip/memory_slip.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tally_fixture {

inline int day(int y, int m, int d) {
    return platform::dayNumber(QDate(y, m, d));
}

struct Line {
    QString item, shape, qty, unit, price, cost, amount, costTotal, ritu;
    QString mark = {}; // "8" reduced rate, "1" non-taxable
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
    QString zeiritu = QStringLiteral("2"); // the rate code: "0" 5 %, "1" 8 %, "2" 10 %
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
    save.header.zeiritu = s.zeiritu;
    for (const Line& l : s.lines) {
        store::SlipLineCells c;
        c[1] = l.item;
        c[2] = l.mark;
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

// A slip computed as the main window computes it and stored with its
// totals and line cells as the window stores them.
struct ComputedSlip {
    int num = 0;
    int date = 0;
    QString tanto;
    int taxMode = slip::kSotozei;
    int rateIndex = 2;
    std::vector<memory_slip::Line> lines;
    int kcode = 1001;
};

// The slip computed: its cells and its totals (its status bar among them),
// with ratios of the margin when profitRatio is set.
inline slip::SlipTotals computeSlip(const ComputedSlip& c, bool profitRatio,
                                    memory_slip::MemorySlip* cellsOut = nullptr) {
    memory_slip::MemorySlip cells(c.lines);
    slip::KeisanSettings settings = memory_slip::settingsOf(c.date, c.rateIndex, c.taxMode);
    settings.riekiFlg = profitRatio;
    slip::SlipTotals totals;
    slip::Keisan(cells, settings, totals);
    if (cellsOut) *cellsOut = cells;
    return totals;
}

// Stores the slip as the window stores it after computing it; its totals.
inline slip::SlipTotals addComputedSlip(store::SqliteDatabase& db, const ComputedSlip& c) {
    memory_slip::MemorySlip cells;
    const slip::SlipTotals totals = computeSlip(c, false, &cells);
    store::SlipToSave save;
    save.header.date = c.date;
    save.header.kcode = c.kcode;
    save.header.name1 = QStringLiteral("山田商店");
    save.header.tanto = c.tanto;
    save.header.zeisyori = c.taxMode;
    save.header.zeiritu = QString::number(c.rateIndex);
    store::setHeaderTotals(save.header, totals);
    for (int r = 1; r < cells.rowCount(); ++r) {
        store::SlipLineCells line;
        for (int col = 1; col <= 11; ++col)
            line[col - 1] = cells.cell(col, r);
        line[1] = QStringLiteral("品%1").arg(r); // the item, so that the line is listed
        save.lines.append(line);
    }
    EXPECT_TRUE(store::saveSlip(db, save, false, c.num).saved) << c.num;
    return totals;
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
