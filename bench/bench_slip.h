#pragma once
// What the layout benchmarks record: a slip of kind 1 with the given number
// of lines of long item texts and decimal prices, and the page of the fake
// printer the recorder records against.
#include "platform/printer_wrapper.h"
#include "preview/page_recorder.h"
#include "print/slip_snapshot.h"

#include <QDate>

inline print::SlipSnapshot benchSlip(int lines) {
    print::SlipSnapshot s;
    s.rows = slip::SlipTable(12, lines + 1);
    for (int r = 1; r <= lines; ++r) {
        s.rows.setCell(0, r, QString::number(r));
        s.rows.setCell(2, r, QStringLiteral("ステンレス製六角ボルト M8×40 %1").arg(r));
        s.rows.setCell(5, r, QStringLiteral("12"));
        s.rows.setCell(6, r, QStringLiteral("本"));
        s.rows.setCell(7, r, QStringLiteral("1234.5"));
        s.rows.setCell(9, r, QStringLiteral("14814"));
    }
    s.lastRow = lines;
    s.kinds = {true, false, false, false, false, false};
    s.name1 = QStringLiteral("株式会社 見本商事");
    s.keisyou = QStringLiteral("御中");
    s.add1 = QStringLiteral("東京都千代田区丸の内1-1-1");
    s.yubin = QStringLiteral("100-0005");
    s.date = QDate(2026, 12, 14);
    s.bangou = QStringLiteral("1024");
    s.totals.KINGAKU_KEI = s.totals.ZEINUKI_KEI = slip::moneyFromWhole(14814LL * lines);
    s.totals.ZEI_KEI = slip::moneyFromWhole(1481LL * lines);
    return s;
}
