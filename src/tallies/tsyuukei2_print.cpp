// The period tally window's printing: the sales list sheet (also of the
// per-person tally) and the item tally sheet on the printer or into PP1,
// the preview window, and the window as the preview's sender.
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/printer_wrapper.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "print/page_sink.h"
#include "tallies/tally_window.h"
#include "tallies/tsyuukei2.h"

#include <QApplication>
#include <QDateEdit>
#include <QToolButton>

namespace tallies {
// Prints or previews the list that belongs to the checked button. previewOrPrint picks the sheet
// and its list, and runSheet gathers the input and hands the job to runSheetJob with the printer
// and PP1_. PRN_CANCEL carries the result back: the button handlers clear it first, runSheet sets
// it to 1 on a failure or cancel, and the preview window opens only if it is not 1.
preview::PrinterPageInfo TSYUUKEI2::pageInfo() const {
    return print::printerPageInfo(*printer_);
}

SheetInput TSYUUKEI2::sheetInput(const TallyList& list) const {
    SheetInput in;
    in.list = list;
    in.periodStart = DTP1->date();
    in.periodEnd = DTP2->date();
    in.today = QDate::currentDate();
    for (int c = 0; c <= 11; ++c)
        in.slipCaptions << main_.slipCaption(c);
    // The shape column counts as shown when the slip grid's column 4 has a width above 0.
    in.shapeColumnShown = main_.slipColumnWidth(4) > 0;
    in.ini = print::PrintIni::load(settingsFile(QStringLiteral("PRINT.ixi")));
    return in;
}

void TSYUUKEI2::runSheet(bool toPreview, SheetRun sheet, const TallyList& list) {
    const SheetInput input = sheetInput(list);
    // The sheet function is called through this lambda, so one job runner serves both sheets;
    // input lives until the job returns.
    const SheetOutcome outcome =
        runSheetJob(*printer_, PP1_, toPreview, this, kOwnerTag, [&](print::PageSink& sink, QWidget* parent) {
            return sheet(*printer_, sink, parent, input);
        });
    // Only ever set here, so a caller that tests the flag has to clear it before the run.
    if (outcome != SheetOutcome::Printed) PRN_CANCEL = 1;
}

void TSYUUKEI2::URIAGE_INSATU() {
    // The sales list and the per-person tally share one sheet; the checked button decides which
    // list goes in.
    runSheet(false, printSalesListSheet, TAN_BTN->isChecked() ? persons_ : sales_);
}

void TSYUUKEI2::URIAGE_INSATU_PRV() {
    runSheet(true, printSalesListSheet, TAN_BTN->isChecked() ? persons_ : sales_);
}

void TSYUUKEI2::HIN_INSATU() {
    runSheet(false, printItemTallySheet, items_);
}

void TSYUUKEI2::HIN_INSATU_PRV() {
    runSheet(true, printItemTallySheet, items_);
}

void TSYUUKEI2::previewOrPrint(bool toPreview) {
    if (URI_BTN->isChecked() || TAN_BTN->isChecked())
        toPreview ? URIAGE_INSATU_PRV() : URIAGE_INSATU();
    else if (HIN_BTN->isChecked())
        toPreview ? HIN_INSATU_PRV() : HIN_INSATU();
}

void TSYUUKEI2::SpeedButton6Click() {
    PRN_CANCEL = 0;
    previewOrPrint(false);
}

void TSYUUKEI2::SpeedButton15Click() {
    PRN_CANCEL = 0;
    previewOrPrint(true);
    if (PRN_CANCEL == 1) return;
    previewAsSender(settingsFolder_, kSenderTag, [this] { openPreviewWindow(*this); });
}

void TSYUUKEI2::printAgain() {
    previewOrPrint(false);
}

} // namespace tallies
