// The receipt and the small receipt of the slip on screen: their date
// question and proviso box, the printer and preview runs, and the right
// button on 領収証 that previews the one the settings choose.
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "print/layout_job.h"
#include "print/receipts/receipt_layouts.h"

namespace mainwindow {

void TMIRUSOKA::setupReceipts() {
    layouts.PRINT_RYOSYUU = [this] { PRINT_RYOSYUU(); };
    layouts.PRINT_RYOSYUU_S = [this] { PRINT_RYOSYUU_S(); };
    layouts.PP_RYOSYUU = [this] {
        GET_GENGO();
        if (printChoiceOn(QStringLiteral("[領収証小]=")))
            PP_PRINT_RYOSYUU_S();
        else
            PP_PRINT_RYOSYUU();
    };
}

void TMIRUSOKA::PRINT_RYOSYUU() {
    runReceipt(false, false);
}

void TMIRUSOKA::PP_PRINT_RYOSYUU() {
    runReceipt(false, true);
}

void TMIRUSOKA::PRINT_RYOSYUU_S() {
    runReceipt(true, false);
}

void TMIRUSOKA::PP_PRINT_RYOSYUU_S() {
    runReceipt(true, true);
}

void TMIRUSOKA::runReceipt(bool small, bool toPreview) {
    // Only a document that ended counts: a run that stops or fails on the
    // way never hands an earlier recording to the preview.
    PRN_CANCEL = 1;
    // A refused rate has told the user why; such totals are not printed.
    if (!totals.totalsValid) return;
    ENDHANTEI();
    const print::LayoutRequest base = layoutRequest(toPreview);
    const QString bad = print::badNumberMessage(base.slip, 1, base.slip.lastRow);
    if (!bad.isEmpty()) {
        applyLayoutResult({print::LayoutOutcome::Failed, false, bad});
        return;
    }
    // Continuous printing asks for the first customer's receipt only; the
    // small receipt and the previews always ask.
    if (small || toPreview || !RENZOKU_FLG) {
        const std::optional<QString> proviso = print::askReceiptProviso(
            print::receiptQuestion(small, base.slip.date, base.slip.noDate, toPreview && !small), TADASIGAKI,
            QString(), [this] { SG1->viewport()->update(); });
        if (!proviso) return;
        TADASIGAKI = *proviso;
    }

    print::ReceiptRequest request;
    static_cast<print::PrintRequest&>(request) = base;
    request.value = print::receiptValueOf(base.slip, TADASIGAKI);
    // After continuous printing's first customer no dialog comes: for the
    // receipt's printer run, and for both runs of the small receipt.
    request.noPrnDialog = NO_PRN_DIALOG && (small || !toPreview);
    // The receipt's preview keeps no printer choice; the small one does.
    request.keepChoiceFile = !small && toPreview;
    applyLayoutResult(runOnSink(toPreview, false, [&](platform::PrinterWrapper& p, print::PageSink& sink) {
        return small ? print::printSmallReceipt(p, sink, request) : print::printReceipt(p, sink, request);
    }));
}

} // namespace mainwindow
