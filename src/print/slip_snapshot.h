#pragma once
// What a slip layout prints: a plain copy of the slip on screen, taken by the
// main window after it has recomputed the slip. The layouts read nothing
// else of the window.
#include "slip/money.h"
#include "slip/slip_compute.h"
#include "slip/subtotals.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <array>

namespace print {

// Slip kinds by their code "1" to "6".
enum SlipKindCode { kNouhin = 1, kSeikyuu = 2, kJuryou = 3, kHikae = 4, kHatyuu = 5, kIrai = 6 };

struct SlipSnapshot {
    // The slip grid's cells, row 0 the captions, columns as on screen
    // (slip::SlipCells names them).
    slip::SlipTable rows;
    // The last row that holds a line (0: none).
    int lastRow = 0;

    // Ticked kind boxes, index 0 = kind 1 (納品書) ... 5 = kind 6 (見積依頼書).
    std::array<bool, 6> kinds{};
    // Captions of the 発注書 and 見積依頼書 boxes (settings may rename them).
    QString hatyuuCaption = QStringLiteral("発注書");
    QString iraiCaption = QStringLiteral("見積依頼書");
    // The A5 box as it stands before the run.
    bool a5 = false;
    // The shape-and-size column is on.
    bool sunpou = false;

    int taxMode = slip::kSotozei; // slip::TaxMode
    bool zeroPrn = false;
    int rateIndex = 2; // 0 5 %, 1 8 %, 2 10 %
    int hasuu = slip::kKirisute;
    slip::Money zeiritu = slip::kRate10;
    slip::Money zeikomiRitu = slip::kMulti10;
    // The whole slip's totals as the computation left them.
    slip::SlipTotals totals;
    // The slip holds a reduced-rate line (as the computation found).
    bool keigen = false;
    // Order amounts of the whole slip (unit costs): net, tax, gross.
    slip::Money orderNet = 0, orderTax = 0, orderGross = 0;

    // Customer block.
    QString yubin, add1, add2, name1, name2, keisyou;
    // Slip date; noDate: "日付なし" ticked.
    QDate date;
    bool noDate = false;
    // Slip number and own number texts.
    QString bangou, oldNum;
    // Era name and era year of the slip date.
    QString gengou, gengouNen;
    // The company logo (null: none).
    QImage logo;

    bool kindTicked(int code) const { return code >= 1 && code <= 6 && kinds[code - 1]; }
    // Codes of the ticked kinds in order, "124".
    QString kindCodes() const;
    // Codes of the ticked kinds 1 to 4 only (Form No. 2).
    QString formTwoKindCodes() const;
};

} // namespace print
