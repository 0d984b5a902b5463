/*
 * Turns a slip snapshot into the plain values a receipt prints, and supplies the texts and
 * questions that go with printing it. A value built here keeps the default form, which is the
 * slip's; the statement's departures are set separately and reach the layout through the value's
 * form field.
 */
#include "print/receipts/receipt_value.h"

#include "platform/dialog_hook.h"
#include "print/receipts/receipt_layouts.h"

namespace print {

ReceiptForm statementReceiptForm() {
    ReceiptForm f;
    f.copyFreeLines = FreeLineSpread::ByPitch;
    f.smallAmountY = 480;
    f.smallStubProvisoRoom = 700;
    f.smallRightCutMark = false;
    f.smallSeparatorLast = true;
    f.stubMarksNonTaxable = false;
    f.stubEraFromCalendar = true;
    return f;
}

ReceiptValue receiptValueOf(const SlipSnapshot& slip, const QString& proviso) {
    ReceiptValue v;
    v.name = slip.name1;
    v.honorific = slip.keisyou;
    // A slip with an old number prints that one in place of its current number.
    v.number = slip.oldNum.isEmpty() ? slip.bangou : slip.oldNum;
    const slip::SlipTotals& t = slip.totals;
    v.net = t.ZEINUKI_KEI;
    v.tax = t.TAX5 + t.TAX8 + t.TAX10;
    // Under internal tax the net is the total less the tax, so that the
    // amount is the slip's total in every tax mode.
    v.amount = t.ZEINUKI_KEI + v.tax;
    // Tested rate by rate, not on the sum: 100 at one rate and -100 at another give a tax of 0 but
    // still count as taxed.
    v.taxed = t.TAX5 != 0 || t.TAX8 != 0 || t.TAX10 != 0;
    v.nonTaxable = slip.taxMode == slip::kHikazeiMode;
    v.proviso = proviso;
    v.date = slip.date;
    v.noDate = slip.noDate;
    v.eraName = slip.gengou;
    v.eraYear = slip.gengouNen;
    v.logo = slip.logo;
    return v;
}

QString receiptAmountText(const ReceiptValue& value) {
    return QStringLiteral("￥") + slip::formatGrouped(value.amount) + value.amountEnd;
}

QString yenText(slip::Money amount) {
    return slip::formatGrouped(amount) + QStringLiteral("円");
}

QString receiptQuestion(bool small, const QDate& date, bool noDate, bool patternNote) {
    QString text = small ? QStringLiteral("領収証(スモール)を印刷します。\r\n")
                         : QStringLiteral("領収証を印刷します。\r\n");
    text += noDate ? QStringLiteral("日付なし")
                   : date.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("日付け");
    if (patternNote) text += QStringLiteral("\r\n\r\n模様は実際の印刷と違う場合があります。");
    return text;
}

std::optional<QString> askReceiptProviso(const QString& question, const QString& proposed,
                                         const QString& ownerTag, const std::function<void()>& repaint) {
    // A refusal here is what returns no value. Leaving the text entry without a value falls back
    // to the proposed proviso, and the receipt goes on.
    if (!platform::askYesNo(question, QStringLiteral("確認"), ownerTag)) return std::nullopt;
    // Called without a check, so the caller has to pass a callable function: an empty
    // std::function throws.
    repaint();
    const QString proviso =
        platform::askText(
            {QStringLiteral("但し書き"), QStringLiteral("但し書き入力してください。"), proposed, ownerTag})
            .value_or(proposed);
    repaint();
    return proviso;
}

} // namespace print
