#pragma once
// Stored slips of item lines for the tests of the item search: its scan
// and its window.
#include "store/slip_record.h"

#include <gtest/gtest.h>

namespace item_slips {

struct Line {
    const char* item;
    const char* shape;
    const char* unit;
    const char* price;
    const char* cost;
};

// A slip of the sundry customer whose lines each have the quantity 2.
inline void addSlip(store::SqliteDatabase& db, int num, int date, const QList<Line>& lines,
                    const QString& oldNum = QString()) {
    store::SlipToSave s;
    s.header.date = date;
    s.header.kcode = 999;
    s.header.name1 = "顧客" + QString::number(num);
    s.header.old_num = oldNum;
    s.header.zeiritu = "2";
    for (const Line& l : lines) {
        store::SlipLineCells c;
        c[1] = QString::fromUtf8(l.item);
        c[3] = QString::fromUtf8(l.shape);
        c[4] = "2";
        c[5] = QString::fromUtf8(l.unit);
        c[6] = QString::fromUtf8(l.price);
        c[7] = QString::fromUtf8(l.cost);
        s.lines.append(c);
    }
    ASSERT_TRUE(store::saveSlip(db, s, false, num).saved);
}

// Slips 1 to 5: one bolt in three scripts and widths, M8 in item, shape or
// both, texts with quotes, wildcards, backslashes and letters beyond the
// 16-bit range. Day numbers: 44000 = 2020/06/18.
inline void addItemSlips(store::SqliteDatabase& db) {
    addSlip(db, 1, 44000, {{"六角ボルト", "M8", "本", "120", "80"}, {"座金", "", "枚", "5", "3"}}, "A-1");
    addSlip(db, 2, 44100, {{"ろっかくぼると", "M10", "本", "150", "90"}});
    addSlip(db, 3, 44200,
            {{"ﾛｯｶｸﾎﾞﾙﾄ", "M12", "本", "1234567", "1000"}, {"Ｍ８ナット", "", "個", "30", "20"}});
    addSlip(db, 4, 44200, {{"アンカー", "ｍ ８", "個", "300", "200"}});
    addSlip(db, 5, 43900,
            {{"O'Reilly 100% a_b", "", "冊", "10", "5"},
             {"aXb 100X", "", "冊", "10", "5"},
             {"C:\\dir\\file", "", "式", "10", "5"},
             {"bolt ä 𠀋", "", "本", "10", "5"}});
}

} // namespace item_slips
