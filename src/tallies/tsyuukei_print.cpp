// The annual tally window's receivables sheet: the month panel, the sheet
// on the printer or into PP1, the preview window, and the window as the
// preview's sender.
#include "controls/string_grid.h"
#include "platform/dialog_hook.h"
#include "platform/printer_wrapper.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "print/page_sink.h"
#include "tallies/receivables_sheet.h"
#include "tallies/tally_window.h"
#include "tallies/tsyuukei.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QToolButton>

namespace tallies {
// Prints or previews the receivables sheet for a month chosen on Panel1. SpeedButton14Click turns
// the choice into PRN_COL, runs the sheet into PP1_ and opens the preview window unless PRN_CANCEL
// has become 1. printAgain sends the sheet to the printer with the PRN_COL still set from that
// choice.
preview::PrinterPageInfo TSYUUKEI::pageInfo() const {
    return print::printerPageInfo(*printer_);
}

void TSYUUKEI::SpeedButton16Click() {
    SpeedButton14->setText(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"));
    Panel1->show();
    Panel1->raise();
}

void TSYUUKEI::SpeedButton15Click() {
    Panel1->hide();
    PRN_CANCEL = 1;
}

void TSYUUKEI::SENTOU_COL() {
    // The button ids count from 0 and printWindowColumn is given one more, so the first button
    // passes 1.
    PRN_COL = printWindowColumn(printMonths->checkedId() + 1);
}

void TSYUUKEI::SpeedButton14Click() {
    // checkedId is -1 while no button is checked, and the panel then stays open for a choice.
    if (printMonths->checkedId() < 0) {
        platform::showNotice(QStringLiteral("印刷月を指定して下さい。"), QStringLiteral("確認"), kOwnerTag);
        return;
    }
    Panel1->move(664, 72);
    Panel1->hide();
    SG1->viewport()->repaint();
    // Must come before INSATU_PV, because runSheet reads PRN_COL.
    SENTOU_COL();
    INSATU_PV();
    if (PRN_CANCEL == 1) return;
    previewAsSender(settingsFolder_, kSenderTag, [this] { openPreviewWindow(*this); });
}

void TSYUUKEI::runSheet(bool toPreview) {
    // Cleared on each run, so a cancel left by SpeedButton15Click does not block a later preview.
    PRN_CANCEL = 0;
    SG1->viewport()->repaint();
    ReceivablesInput in;
    in.setRows(rows_);
    in.prnCol = PRN_COL;
    const QAbstractButton* chosen = printMonths->checkedButton();
    in.monthItem = chosen ? chosen->text() : QString();
    in.today = QDate::currentDate();
    const SheetOutcome outcome =
        runSheetJob(*printer_, PP1_, toPreview, this, kOwnerTag, [&](print::PageSink& sink, QWidget* parent) {
            return printReceivablesSheet(*printer_, sink, parent, in);
        });
    if (outcome != SheetOutcome::Printed) PRN_CANCEL = 1;
}

void TSYUUKEI::INSATU() {
    runSheet(false);
}

void TSYUUKEI::INSATU_PV() {
    runSheet(true);
}

void TSYUUKEI::printAgain() {
    INSATU();
}

} // namespace tallies
