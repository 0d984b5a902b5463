#pragma once
// What a receipt prints, as plain values: the slip's or a statement's
// amount, taxes, addressee, number, proviso and date, and the few points
// in which the statement's receipts are laid out otherwise. The receipt
// layouts read nothing else.
#include "print/company_block.h"
#include "print/slip_snapshot.h"
#include "slip/money.h"

#include <QDate>
#include <QImage>
#include <QString>

namespace print {

// Where the statement's receipts depart from the slip's; the defaults are
// the slip's.
struct ReceiptForm {
    // The receipt's stub names the addressee with this gap.
    QString stubHonorificGap = QStringLiteral("   ");
    // The receipt's customer copy widens the narrower free line this way
    // (its stub always at a pitch).
    FreeLineSpread copyFreeLines = FreeLineSpread::ByAdvance;
    // The small receipt: the amount line's top, the room of the stub's
    // proviso, the cut mark on the right, the stub separator drawn after
    // the breakdown instead of first.
    double smallAmountY = 470;
    double smallStubProvisoRoom = 770;
    bool smallRightCutMark = true;
    bool smallSeparatorLast = false;
    // The small receipt's stub shows "非課税" for a non-taxable receipt
    // (else its tax, 0円 then).
    bool stubMarksNonTaxable = true;
    // The small receipt's stub date under era printing: the era name, a
    // blank and the era year as the calendar counts it ("令和 1年"), not
    // the value's era texts.
    bool stubEraFromCalendar = false;
};

// The statement's form of both receipts.
ReceiptForm statementReceiptForm();

struct ReceiptValue {
    // The addressee line is name, the gap and the honorific; no line when
    // the name is empty.
    QString name;
    QString honorific;
    QString honorificGap = QStringLiteral("   ");
    QString number; // "" when the slip has none

    slip::Money amount = 0; // received, tax included
    QString amountEnd = QStringLiteral("-");
    slip::Money net = 0; // 税抜金額, 課税対象額
    // The whole tax, over every rate: a slip with lines at two rates shows
    // their sum on its one tax line.
    slip::Money tax = 0;
    // Some rate carries a tax (the receipt's tax line is drawn).
    bool taxed = false;
    bool nonTaxable = false;

    QString proviso;
    QDate date;
    bool noDate = false;
    QString eraName, eraYear;
    QImage logo;
    ReceiptForm form;

    QString addressee() const { return name + honorificGap + honorific; }
    QString stubAddressee() const { return name + form.stubHonorificGap + honorific; }
};

// The receipt of the slip on screen with the proviso typed for it.
ReceiptValue receiptValueOf(const SlipSnapshot& slip, const QString& proviso);

// "￥12,345-": the amount grouped, a negative one as "▲" and its absolute
// value.
QString receiptAmountText(const ReceiptValue& value);
// An amount of the breakdown: "1,000円", "▲1,000円".
QString yenText(slip::Money amount);

// The date question before a receipt: the small receipt names itself, and
// the preview warns that the pattern may differ on paper.
QString receiptQuestion(bool small, const QDate& date, bool noDate, bool patternNote);

} // namespace print
