// The statement window's printing: 印刷 and ﾌﾟﾚﾋﾞｭｰ of the statement, the
// receipt and the small receipt on 領収 with its right-button preview, the
// statement number, and the window as the preview window's sender "KVO".
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "preview/tprev.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "print/receipts/receipt_layouts.h"
#include "statements/statement_controls.h"
#include "statements/statement_layout.h"
#include "statements/tkvo.h"

#include <QCheckBox>

namespace statements {
namespace {

const QString kCaption = QStringLiteral("確認");
const QString kSenderFile = QStringLiteral("PREV_SENDER.ixi");

} // namespace

// Held in a variable so that another function can take its place. openPreview resets its state as
// soon as this returns, so whatever is put here must not return before the preview is closed.
std::function<void(TKVO&)> TKVO::openPreviewWindow = [](TKVO& w) {
    preview::TPREV::showModally(w.settingsFolder_);
};
// The date SpeedButton6Click compares the period with; replaceable like openPreviewWindow.
std::function<QDate()> TKVO::today = [] { return QDate::currentDate(); };

// ---------------------------------------------------------------- the commands

void TKVO::SpeedButton6Click() {
    // showPeriod leaves DATE1 alone while the custom period is on, so the start then comes from
    // the picker. Otherwise DATE1 is read back in the format showPeriod wrote it in.
    const QDate start =
        CUSTOM_DATE->isChecked() ? DTP1->date() : QDate::fromString(DATE1->text(), kDateFormat);
    // Asked before the run starts, so that a "no" uses up no statement number.
    if (periodIsOld(start, today()) && !platform::askYesNo(oldPeriodQuestion(start), kCaption, kOwnerTag)) {
        platform::showNotice(kFiscalYearHint, kCaption, kOwnerTag);
        return;
    }
    PRINT36_MEISAI_2();
}

void TKVO::SpeedButton30Click() {
    PP_PRINT36_MEISAI_2();
    // PRN_CANCEL is false only after a run that ended as Printed, so a preview run that was given
    // up or failed opens no window.
    if (!PRN_CANCEL) openPreview(false);
}

bool TKVO::smallReceiptChosen() const {
    // Any value other than exactly "1", an empty one included, means the full receipt.
    return print_.value(QStringLiteral("[領収証小]=")) == QLatin1String("1");
}

void TKVO::SpeedButton11Click() {
    if (smallReceiptChosen())
        PRINT_RYOSYUU_S();
    else
        PRINT_RYOSYUU();
}

void TKVO::SpeedButton11MouseUp() {
    if (smallReceiptChosen())
        PP_PRINT_RYOSYUU_S();
    else
        PP_PRINT_RYOSYUU();
    if (!PRN_CANCEL) openPreview(true);
}

void TKVO::KURI_CHKClick() {
    // The customer and the period stay in statement_; just the amounts and the rows are emptied.
    clearAmounts();
    SG_CLEAR();
}

void TKVO::PRINT36_MEISAI_2() {
    runStatement(false);
}

void TKVO::PP_PRINT36_MEISAI_2() {
    runStatement(true);
}

void TKVO::PRINT_RYOSYUU() {
    runReceipt(false, false);
}

void TKVO::PP_PRINT_RYOSYUU() {
    runReceipt(false, true);
}

void TKVO::PRINT_RYOSYUU_S() {
    runReceipt(true, false);
}

void TKVO::PP_PRINT_RYOSYUU_S() {
    runReceipt(true, true);
}

// ---------------------------------------------------------------- the preview

bool TKVO::writeSender(const QString& line) {
    const platform::LinesWrite w = platform::writeLinesCp932Checked(settingsFile(kSenderFile), {line});
    if (!w) platform::showNotice(platform::writeFailureNotice(w), kCaption, kOwnerTag);
    return bool(w);
}

void TKVO::openPreview(bool receipt) {
    // The file names this window as sender while the preview is open and goes back to ROOT
    // afterwards. If the first write fails, the user has been told by writeSender and no preview
    // opens.
    if (!writeSender(QStringLiteral("[]=KVO"))) return;
    // Tells printAgain, while the preview is open, whether a receipt or the statement is on show.
    RYOSYUU_PREV = receipt;
    openPreviewWindow(*this);
    RYOSYUU_PREV = false;
    writeSender(QStringLiteral("[]=ROOT"));
}

preview::PrinterPageInfo TKVO::pageInfo() const {
    return print::printerPageInfo(main_.sharedPrinter());
}

void TKVO::printAgain() {
    // The receipt takes the button's way, so the small or full form is chosen anew and the proviso
    // asked again. The statement skips SpeedButton6Click and with it the question about an old
    // period. Both are real print runs and reserve a number unless OLD_NUM holds one.
    if (RYOSYUU_PREV)
        SpeedButton11Click();
    else
        PRINT36_MEISAI_2();
    platform::processMessages();
    platform::restoreCursor();
}

// ---------------------------------------------------------------- the runs

StatementSheet TKVO::statementSheet(const QString& number) const {
    // Gathers what the sheet needs from the window before the run. The dates are handed over even
    // when their check boxes are ticked; the two flags beside them carry that choice.
    StatementSheet s;
    s.statement = statement_;
    s.number = number;
    s.issueDate = DTP6->date();
    s.noIssueDate = DATE_CHECK->isChecked();
    s.paymentDate = DTP5->date();
    s.noPaymentDate = CheckBox1->isChecked();
    s.shapeShown = main_.shapeColumnShown();
    s.logo = LOGO;
    return s;
}

std::optional<QString> TKVO::runNumber(bool reserve, QString& reserved) {
    // A number typed by the user is taken as it stands: nothing is read or reserved, and reserved
    // stays empty, so finishRun reports no number as used.
    if (!OLD_NUM->text().isEmpty()) return OLD_NUM->text();
    const store::ReadValue<int> read = statementNumber(main_.DB_CALL(), reserve, kOwnerTag);
    const std::optional<int> n = read.value;
    if (!n) {
        platform::processMessages();
        // told means the reading has already informed the user; a second notice is left out.
        if (!read.told) platform::showNotice(kNoNumberNotice, kCaption, kOwnerTag);
        return std::nullopt;
    }
    const QString text = QString::number(*n);
    // With 1234 read, a print run returns "1234" and notes it in reserved too; a preview returns
    // the same text but leaves reserved empty, having taken nothing.
    if (reserve) reserved = text;
    return text;
}

print::LayoutResult
TKVO::runOnSink(bool toPreview,
                const std::function<print::LayoutResult(platform::PrinterWrapper&, print::PageSink&)>& run) {
    return print::runOnSink(main_.sharedPrinter(), toPreview ? &pp1_ : nullptr, false, run);
}

void TKVO::finishRun(const print::LayoutResult& result, const QString& reserved) {
    switch (result.outcome) {
    case print::LayoutOutcome::Printed:
        // The one place that clears PRN_CANCEL. The runs set it on entry, so each early return
        // there counts as cancelled without further code.
        PRN_CANCEL = false;
        return;
    case print::LayoutOutcome::Cancelled:
        break;
    case print::LayoutOutcome::Failed:
        platform::showNotice(result.error, kCaption, kOwnerTag);
        break;
    }
    // A number taken stays taken: the user learns which one is missing.
    if (!reserved.isEmpty()) platform::showNotice(numberUsedNotice(reserved), kCaption, kOwnerTag);
}

bool TKVO::customerToPrint() {
    if (statement_.hasCustomer) return true;
    platform::showNotice(kNoCustomerNotice, kCaption, kOwnerTag);
    return false;
}

void TKVO::runStatement(bool toPreview) {
    // Stays true until finishRun sees the run through; SpeedButton30Click reads it to decide on
    // the preview.
    PRN_CANCEL = true;
    // A statement of nobody would only use up a number.
    if (!toPreview && !customerToPrint()) return;
    // The number comes first, in a transaction of its own: no document is
    // open when it cannot be had.
    QString reserved;
    // Only printing reserves the number; a preview just looks it up, so previewing repeatedly uses
    // none up.
    const std::optional<QString> number = runNumber(!toPreview, reserved);
    if (!number) return;
    SG0->viewport()->update();
    const StatementSheet sheet = statementSheet(*number);
    const print::PrintRequest request = print::windowPrintRequest(settingsFolder_, this);
    finishRun(runOnSink(toPreview,
                        [&](platform::PrinterWrapper& printer, print::PageSink& sink) {
                            return printStatement(printer, sink, request, sheet);
                        }),
              reserved);
}

void TKVO::runReceipt(bool small, bool toPreview) {
    PRN_CANCEL = true;
    // A preview needs no customer, as it takes no number.
    if (!toPreview && !customerToPrint()) return;
    const std::optional<QString> proviso =
        print::askReceiptProviso(statementReceiptQuestion(small, DTP6->date(), DATE_CHECK->isChecked()),
                                 TADASIGAKI, kOwnerTag, [this] { SG0->viewport()->update(); });
    // Leaving the question ends the run with PRN_CANCEL still true, the earlier proviso kept and
    // no number taken.
    if (!proviso) return;
    // Kept as the text passed to the next question, even if this run fails later on.
    TADASIGAKI = *proviso;
    platform::processMessages();
    SG0->viewport()->update();

    print::ReceiptRequest request;
    // Fills only the part ReceiptRequest shares with PrintRequest; the receipt's own fields are
    // set one by one below.
    static_cast<print::PrintRequest&>(request) = print::windowPrintRequest(settingsFolder_, this);
    request.value =
        statementReceiptValue(statement_, TADASIGAKI, DTP6->date(), DATE_CHECK->isChecked(), LOGO);
    // The receipt keeps no printer choice of its own; the small receipt
    // keeps its own in every run.
    request.keepChoiceFile = !small;
    request.honoursStubSwitch = false;
    QString reserved;
    // Unlike in runStatement, the number is fetched by a callback the receipt printing calls, not
    // here. It fills reserved by reference, so finishRun can read that only after runOnSink has
    // returned.
    request.completeValue = [&](print::ReceiptValue& value) {
        // Checked ahead of runNumber, so that a small receipt without a billed amount does not use
        // up a number.
        if (small && !statement_.amounts[kBilled]) {
            platform::processMessages();
            platform::showNotice(kNoBilledAmountNotice, kCaption, kOwnerTag);
            return false;
        }
        const std::optional<QString> number = runNumber(!toPreview, reserved);
        if (!number) return false;
        value.number = *number;
        return true;
    };
    const print::LayoutResult result =
        runOnSink(toPreview, [&](platform::PrinterWrapper& printer, print::PageSink& sink) {
            return small ? print::printSmallReceipt(printer, sink, request)
                         : print::printReceipt(printer, sink, request);
        });
    // Done whatever the outcome, and before finishRun, which may put up a notice.
    if (result.tickA5) main_.tickA5();
    finishRun(result, reserved);
}

} // namespace statements
