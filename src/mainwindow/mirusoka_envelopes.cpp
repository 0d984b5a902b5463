// The envelope commands of the main window (封筒 and its right button, the
// preview window's print button after an envelope preview) and the postal
// label of the right button on 顧客. The window hands the layouts its
// customer block as plain values.
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"

#include <QComboBox>
#include <QLineEdit>

namespace mainwindow {
namespace {

const QString kLongEnvelopeKey = QStringLiteral("[封筒長形３号]=");

} // namespace

void TMIRUSOKA::setupEnvelopes() {
    layouts.FUUTOU = [this] { FUUTOU(); };
    layouts.FUUTOU3 = [this] { FUUTOU3(); };
    // The preview of whichever envelope the setting chooses at the time.
    layouts.PP_FUUTOU = [this] { printChoiceOn(kLongEnvelopeKey) ? FUUTOU3_PP() : FUUTOU_PP(); };
    printEnvelope = [this] { SpeedButton18Click(); };
    printPostalLabel = [this] { YUBIN_PRN(); };
}

print::Addressee TMIRUSOKA::envelopeAddressee() const {
    print::Addressee to;
    to.yubin = YUBIN->text();
    to.add1 = ADD1->text();
    to.add2 = ADD2->text();
    to.name1 = NAME1->text();
    to.name2 = NAME2->text();
    to.keisyou = KEISYOU->currentText();
    to.tel = Tel->text();
    return to;
}

void TMIRUSOKA::SpeedButton18Click() {
    if (print::honorificBlank(KEISYOU->currentText()))
        platform::showNotice(QStringLiteral("敬称がありません。"));
    if (!platform::askYesNo(QStringLiteral("封筒に宛名を印字します。"))) return;
    runLayout(printChoiceOn(kLongEnvelopeKey) ? layouts.FUUTOU3 : layouts.FUUTOU);
}

void TMIRUSOKA::FUUTOU() {
    runEnvelope(false, print::printEnvelope);
}

void TMIRUSOKA::FUUTOU_PP() {
    runEnvelope(true, print::printEnvelope);
}

void TMIRUSOKA::FUUTOU3() {
    runEnvelope(false, print::printLongEnvelope);
}

void TMIRUSOKA::FUUTOU3_PP() {
    runEnvelope(true, print::printLongEnvelope);
}

void TMIRUSOKA::runEnvelope(bool toPreview, const EnvelopeRun& layout) {
    print::EnvelopeRequest request;
    static_cast<print::PrintRequest&>(request) = runRequest();
    request.to = envelopeAddressee();
    request.logo = LOGO;
    applyLayoutResult(runOnSink(toPreview, false, [&](platform::PrinterWrapper& p, print::PageSink& sink) {
        return layout(p, sink, request);
    }));
}

void TMIRUSOKA::YUBIN_PRN() {
    print::PostalLabelRequest request;
    static_cast<print::PrintRequest&>(request) = runRequest();
    request.to = envelopeAddressee();
    request.total = totals.KINGAKU_KEI;
    // Cancel keeps the first line's item; the label goes on either way.
    const QString firstItem = SG1->cells(2, 1);
    request.itemName =
        platform::askText(
            {QStringLiteral("15×4 1/2"), QStringLiteral("品名を入力してください。"), firstItem, {}})
            .value_or(firstItem);
    applyLayoutResult(runOnSink(false, false, [&](platform::PrinterWrapper& p, print::PageSink& sink) {
        return print::printPostalLabel(p, sink, request);
    }));
}

} // namespace mainwindow
