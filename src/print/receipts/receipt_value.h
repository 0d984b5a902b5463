#pragma once
// What a receipt prints, as plain values: the slip's (or later a
// statement's) amount, taxes, addressee, number, proviso and date. The
// receipt layouts read nothing else.
#include "print/slip_snapshot.h"
#include "slip/money.h"

#include <QDate>
#include <QImage>
#include <QString>

namespace print {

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

    QString addressee() const { return name + honorificGap + honorific; }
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
