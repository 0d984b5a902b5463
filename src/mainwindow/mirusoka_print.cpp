// Printing the slip on screen: the print, preview and receipt commands with
// their checks, the layouts they call, continuous printing over the customer
// list, and the window as the sender of its own previews.
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "preview/tprev.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "print/slip_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <exception>

namespace mainwindow {
namespace {

// This name is joined directly to SettingsFolder, so the folder has to end in its own separator.
const QString kSenderFile = QStringLiteral("PREV_SENDER.ixi");
const QString kPrintIni = QStringLiteral("PRINT.ixi");

// Serves as the default for openPreviewWindow. It returns only once the modal preview closes,
// which lets openRootPreview keep its flag raised for exactly that time.
void showPreviewModally(TMIRUSOKA& owner) {
    preview::TPREV::showModally(owner.SettingsFolder);
}

} // namespace

// The factory is read once, when setupPrinting makes the printer, so a replacement has to be in
// place before that call. openPreviewWindow below is looked up again at each preview instead.
TMIRUSOKA::PrinterFactory TMIRUSOKA::makePrinter = [] {
    return std::make_unique<platform::QtPrinterWrapper>();
};
std::function<void(TMIRUSOKA&)> TMIRUSOKA::openPreviewWindow = showPreviewModally;

// Must run before the first print command: runOnSink dereferences the printer made here, and
// runLayout silently skips a slot that is still empty. The buttons must already exist, as their
// signals are connected here.
void TMIRUSOKA::setupPrinting() {
    printer = makePrinter();
    layouts.PRINTA4 = [this] { PRINTA4(); };
    layouts.PP_PRINTA4 = [this] { PP_PRINTA4(); };
    layouts.PRINT7 = [this] { PRINT7(); };
    layouts.PP_PRINT7 = [this] { PP_PRINT7(); };
    layouts.PRINT24 = [this] { PRINT24(); };
    layouts.PP_PRINT24 = [this] { PP_PRINT24(); };
    layouts.PRINT36 = [this] { PRINT36(); };
    layouts.PP_PRINT36 = [this] { PP_PRINT36(); };
    layouts.PRINT_KVO = [this](const SlipTable& rows) { PRINT_KVO(rows); };
    layouts.PP_PRINT_KVO = [this](const SlipTable& rows) { PP_PRINT_KVO(rows); };
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    connect(SpeedButton30, &QToolButton::clicked, this, [this] { SpeedButton30Click(); });
    connect(SpeedButton16, &QToolButton::clicked, this, [this] { SpeedButton16Click(); });
    // Qt emits customContextMenuRequested only under this policy; without it a right click would
    // never reach SpeedButton16MouseUp.
    SpeedButton16->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SpeedButton16, &QWidget::customContextMenuRequested, this, [this] { SpeedButton16MouseUp(); });
    setupEnvelopes();
    setupReceipts();
}

bool TMIRUSOKA::printChoiceOn(const QString& key) const {
    // The choices it serves pick a form (small receipt, long envelope), never
    // a figure: the usual form stands in for one that could not be read.
    const platform::SettingsRead print = settingsRead(kPrintIni);
    print.tellUnread();
    return print.value(key) == QStringLiteral("1");
}

// ---------------------------------------------------------------- the sender

preview::PrinterPageInfo TMIRUSOKA::pageInfo() const {
    return print::printerPageInfo(*printer);
}

// Prints what the open preview shows. openRootPreview holds RYOSYUU_PREV or FUUTOU_PREV at 1 while
// its window is up, so those flags tell a receipt or an envelope from a slip; with neither raised,
// the slip is printed.
void TMIRUSOKA::printAgain() {
    const auto printThenSettle = [this](const QString& key, const std::function<void()>& whenOne,
                                        const std::function<void()>& otherwise) {
        runLayout(printChoiceOn(key) ? whenOne : otherwise);
        platform::processMessages();
        platform::restoreCursor();
    };
    if (RYOSYUU_PREV == 1) {
        printThenSettle(QStringLiteral("[領収証小]="), layouts.PRINT_RYOSYUU_S, layouts.PRINT_RYOSYUU);
        return;
    }
    if (FUUTOU_PREV == 1) {
        printThenSettle(QStringLiteral("[封筒長形３号]="), layouts.FUUTOU3, layouts.FUUTOU);
        return;
    }
    printSlip(print::SlipSender::PrintAgain);
}

// ---------------------------------------------------------------- the 5-line layout

print::SlipSnapshot TMIRUSOKA::printSnapshot() {
    // Copies the window's state once, so a layout works from these values and not from the
    // widgets. LAST_GYO, the totals and the era are taken as they stand: Keisan, GET_GENGO and
    // ENDHANTEI have to run before this when fresh values are wanted.
    print::SlipSnapshot s;
    s.rows = SG1Table();
    s.lastRow = LAST_GYO;
    s.kinds = kindsTicked();
    s.hatyuuCaption = HATYUU->text();
    s.iraiCaption = IRAI->text();
    s.a5 = A5->isChecked();
    s.sunpou = Sunpou->isChecked();
    s.taxMode = taxMode();
    s.zeroPrn = ZERO_PRN;
    s.rateIndex = ZEI_RITU->currentIndex();
    s.hasuu = HASUU;
    s.zeiritu = ZEIRITU;
    s.zeikomiRitu = ZEIKOMI_RITU;
    s.totals = totals;
    s.keigen = KEIGEN_FLG;
    s.orderNet = GET_CYUMONN_KIN(QStringLiteral("zeinuki"));
    s.orderTax = GET_CYUMONN_KIN(QStringLiteral("zei"));
    s.orderGross = GET_CYUMONN_KIN(QStringLiteral("zeikomi"));
    s.yubin = YUBIN->text();
    s.add1 = ADD1->text();
    s.add2 = ADD2->text();
    s.name1 = NAME1->text();
    s.name2 = NAME2->text();
    s.keisyou = KEISYOU->currentText();
    s.date = DTP1->date();
    s.noDate = DATE_CHECK->isChecked();
    s.bangou = Bangou->text();
    s.oldNum = OLD_NUM->text();
    s.gengou = GENGOU;
    s.gengouNen = GENGOU_NEN;
    s.logo = LOGO;
    return s;
}

void TMIRUSOKA::PRINTA4() {
    runSlipLayout(false, print::printFiveLine);
}

void TMIRUSOKA::PP_PRINTA4() {
    runSlipLayout(true, print::printFiveLine);
}

namespace {

// Fixes the line count so that the shared line layout fits the three-argument form runSlipLayout
// and lineLayoutOf expect; lines36 does the same.
print::LayoutResult lines24(platform::PrinterWrapper& printer, print::PageSink& sink,
                            const print::LayoutRequest& request) {
    return print::printLineLayout(printer, sink, request, 24);
}

print::LayoutResult lines36(platform::PrinterWrapper& printer, print::PageSink& sink,
                            const print::LayoutRequest& request) {
    return print::printLineLayout(printer, sink, request, 36);
}

} // namespace

void TMIRUSOKA::PRINT7() {
    runSlipLayout(false, print::printSevenLine);
}

void TMIRUSOKA::PP_PRINT7() {
    runSlipLayout(true, print::printSevenLine);
}

void TMIRUSOKA::PRINT24() {
    runSlipLayout(false, lines24);
}

void TMIRUSOKA::PP_PRINT24() {
    runSlipLayout(true, lines24);
}

// The tax choice changes only the wording of the question. HIKAZEI is tested first, then UTIZEI,
// and anything else gets the plain text.
bool TMIRUSOKA::confirmThirtySixLines() {
    const QString text = HIKAZEI->isChecked()  ? QStringLiteral("非課税伝票(36行)を印刷します。")
                         : UTIZEI->isChecked() ? QStringLiteral("内税伝票(36行)を印刷します。")
                                               : QStringLiteral("伝票(36行)を印刷します。");
    return platform::askYesNo(text);
}

void TMIRUSOKA::PRINT36() {
    if (confirmThirtySixLines()) runSlipLayout(false, lines36);
}

// A refusal leaves PRN_CANCEL untouched. As printSlip set it to 1 before a preview, no preview
// window opens then.
void TMIRUSOKA::PP_PRINT36() {
    if (confirmThirtySixLines()) runSlipLayout(true, lines36);
}

// Binds the request to the layout and hands over to the general overload. The captures are
// references, which is enough because the run's result is already in hand when this returns.
print::LayoutResult TMIRUSOKA::runOnSink(bool toPreview, bool appending, const print::LayoutRequest& request,
                                         const SlipLayoutRun& layout) {
    return runOnSink(toPreview, appending, [&](platform::PrinterWrapper& p, print::PageSink& sink) {
        return layout(p, sink, request);
    });
}

// A null page store sends the run to the printer; otherwise the pages go to PP1. With appending
// set, the run continues the job before it, as the order kinds after form No. 2 do.
print::LayoutResult TMIRUSOKA::runOnSink(bool toPreview, bool appending, const SinkRun& run) {
    return print::runOnSink(*printer, toPreview ? &PP1() : nullptr, appending, run);
}

print::PrintRequest TMIRUSOKA::runRequest() {
    return print::windowPrintRequest(SettingsFolder, this);
}

// Only a printer run can carry noPrnDialog, so a preview made while NO_PRN_DIALOG is set does not
// inherit it from here.
print::LayoutRequest TMIRUSOKA::layoutRequest(bool toPreview) {
    print::LayoutRequest request;
    // Assigns only the base part of the request; the slip and the dialog flag are filled in
    // separately below.
    static_cast<print::PrintRequest&>(request) = runRequest();
    request.slip = printSnapshot();
    request.noPrnDialog = !toPreview && NO_PRN_DIALOG;
    return request;
}

void TMIRUSOKA::runSlipLayout(bool toPreview, const SlipLayoutRun& layout) {
    applyLayoutResult(runOnSink(toPreview, false, layoutRequest(toPreview), layout));
}

void TMIRUSOKA::PRINT_KVO(const SlipTable& rows) {
    runFormTwoLayout(false, rows);
}

void TMIRUSOKA::PP_PRINT_KVO(const SlipTable& rows) {
    runFormTwoLayout(true, rows);
}

// Runs form No. 2 on the given rows, then the ticked order kinds as a second run of the same job.
// PRN_CANCEL becomes 1 on a cancel as well as on a failure, whereas applyLayoutResult leaves it
// alone on a cancel.
void TMIRUSOKA::runFormTwoLayout(bool toPreview, const SlipTable& rows) {
    print::LayoutRequest request = layoutRequest(toPreview);
    const print::LayoutResult result =
        runOnSink(toPreview, false, request,
                  [&rows](platform::PrinterWrapper& p, print::PageSink& sink, const print::LayoutRequest& r) {
                      return print::printFormTwo(p, sink, r, rows);
                  });
    // Form No. 2 tells a cancelled dialog by the flag itself.
    PRN_CANCEL = result.outcome == print::LayoutOutcome::Printed ? 0 : 1;
    if (result.outcome == print::LayoutOutcome::Failed) {
        platform::showNotice(result.error);
        layoutFailed_ = true;
        return;
    }
    if (result.outcome != print::LayoutOutcome::Printed || !(HATYUU->isChecked() || IRAI->isChecked()))
        return;

    // Form No. 2 holds the slips proper only: the order kinds that are
    // ticked as well still print, in the layout chosen for the slip, right
    // after it and on the printer just chosen.
    ENDHANTEI();
    // The snapshot was taken before ENDHANTEI ran, so its last row has to be copied again.
    request.slip.lastRow = LAST_GYO;
    // Indexes 0 to 3 are NOUHIN, SEIKYUU, JURYOU and HIKAE in the order of kindsTicked. Clearing
    // them leaves just HATYUU and IRAI at 4 and 5 for the second run.
    for (int k = 0; k < 4; ++k)
        request.slip.kinds[std::size_t(k)] = false;
    request.followUp = true;
    const print::LayoutResult orders =
        runOnSink(toPreview, true, request, lineLayoutOf(PRN_S->currentIndex()));
    // Only a failure is passed on: it puts PRN_CANCEL back to 1, so printSlip opens no preview. A
    // cancelled second run leaves the 0 that the form's own success set.
    if (orders.outcome == print::LayoutOutcome::Failed) applyLayoutResult(orders);
}

// Gives the bare layout functions rather than the slots, so the 36-line case comes without the
// question PRINT36 asks.
TMIRUSOKA::SlipLayoutRun TMIRUSOKA::lineLayoutOf(int prnS) {
    switch (print::lineLayout(prnS)) {
    case print::SlipRouteLayout::FiveLine:
        return print::printFiveLine;
    case print::SlipRouteLayout::SevenLine:
        return print::printSevenLine;
    case print::SlipRouteLayout::Lines24:
        return lines24;
    default:
        return lines36;
    }
}

// Turns a run's outcome into the flags its callers test. A cancel changes nothing, so a caller
// that must notice one sets PRN_CANCEL to 1 beforehand and looks for 0 afterwards.
void TMIRUSOKA::applyLayoutResult(const print::LayoutResult& result) {
    switch (result.outcome) {
    case print::LayoutOutcome::Printed:
        PRN_CANCEL = 0;
        // The layout can ask for the A5 box to be ticked, but it is not unticked here.
        if (result.tickA5) A5->setChecked(true);
        break;
    case print::LayoutOutcome::Cancelled:
        break;
    case print::LayoutOutcome::Failed:
        // Nothing of the job counts; the next print or preview starts afresh.
        PRN_CANCEL = 1;
        // RENZOKU_PRN clears this before each customer and stops the whole run when it finds it
        // set.
        layoutFailed_ = true;
        platform::showNotice(result.error);
        break;
    }
}

// ---------------------------------------------------------------- dispatch

void TMIRUSOKA::runLayout(const std::function<void()>& layout) {
    // An empty slot is skipped without a word. On the preview paths PRN_CANCEL then keeps its 1
    // and no window opens.
    if (layout) layout();
}

// Returns a reference to the slot itself, not a copy. Form No. 2 and the missing kind must be
// dealt with before the call, since the default branch would take them for 36 lines.
const std::function<void()>& TMIRUSOKA::slipLayout(print::SlipRouteLayout layout, bool preview) const {
    switch (layout) {
    case print::SlipRouteLayout::FiveLine:
        return preview ? layouts.PP_PRINTA4 : layouts.PRINTA4;
    case print::SlipRouteLayout::SevenLine:
        return preview ? layouts.PP_PRINT7 : layouts.PRINT7;
    case print::SlipRouteLayout::Lines24:
        return preview ? layouts.PP_PRINT24 : layouts.PRINT24;
    default:
        return preview ? layouts.PP_PRINT36 : layouts.PRINT36;
    }
}

// The order of the boxes is a contract: the snapshot and the routing receive the ticks by index,
// and runFormTwoLayout clears the first four by position.
std::array<bool, 6> TMIRUSOKA::kindsTicked() const {
    const QCheckBox* const boxes[] = {NOUHIN, SEIKYUU, JURYOU, HIKAE, HATYUU, IRAI};
    std::array<bool, 6> ticked{};
    for (std::size_t k = 0; k < ticked.size(); ++k)
        ticked[k] = boxes[k]->isChecked();
    return ticked;
}

print::SlipRouteInput TMIRUSOKA::slipRouteInput(print::SlipSender sender) const {
    print::SlipRouteInput in;
    in.kinds = kindsTicked();
    in.formTwo = NIGOU->isChecked();
    in.formTwoAvailable = formTwoAvailable();
    in.lines = SG_GYOKAZU(SG1);
    in.lineChoice = PRN_S->currentIndex();
    in.sender = sender;
    return in;
}

// Picks the rows for form No. 2: the slip grid's own when RUI_CHK is false, otherwise SGD, and
// that only if SYOKEI_MAKE succeeds. When it does not, nothing is laid out and PRN_CANCEL stays as
// it was.
void TMIRUSOKA::runFormTwo(const std::function<void(const SlipTable&)>& layout) {
    if (!layout) return;
    if (!RUI_CHK())
        layout(SG1Table());
    else if (SYOKEI_MAKE())
        layout(SGD);
}

// Asks only when the no-date box is ticked; otherwise it agrees at once.
bool TMIRUSOKA::confirmNoDate() {
    return !DATE_CHECK->isChecked() || platform::askYesNo(QStringLiteral("「日付なし」で印刷します。"));
}

// The common path of print, preview and print again. The totals are recalculated first, then the
// route is chosen, then come the questions, each of which can end the run before anything is laid
// out.
void TMIRUSOKA::printSlip(print::SlipSender sender) {
    using print::SlipSender;
    const bool preview = sender == SlipSender::Preview;
    // Starts pessimistic: only a layout that reports Printed brings this to 0, so a question
    // declined or a run cancelled on the way cannot open the window on an earlier recording.
    if (preview) PRN_CANCEL = 1;
    // A blank honorific is only pointed out; the run goes on.
    if (print::honorificBlank(KEISYOU->currentText()))
        platform::showNotice(QStringLiteral("敬称がありません。"));
    Keisan();
    // A refused rate has told the user why; such totals are not printed.
    if (!totals.totalsValid) return;
    const print::SlipRoute route = print::routeSlip(slipRouteInput(sender));
    if (route.layout == print::SlipRouteLayout::NoKind) {
        platform::showNotice(QStringLiteral("伝票の種類の指定がありません。"));
        platform::restoreCursor();
        return;
    }
    // Only a direct print asks about unsaved changes; previewing and printing again pass straight
    // through. For a new slip the question adds that the number will be blank.
    if (sender == SlipSender::Print && EDIT_FLG &&
        !platform::askYesNo(QStringLiteral("未登録ですが印刷しますか？\r\n\r\n") +
                            (SINKI_FLG ? QStringLiteral("伝票№は空白となります。") : QString())))
        return;
    if (preview) platform::writeLinesCp932(SettingsFolder + kSenderFile, {QStringLiteral("[]=ROOT")});

    // Remembered because the capacity rule may tick the box for this run only. With the box off
    // and too many lines, this holds false, the box is ticked below, and after the run it is off
    // again.
    const bool nigouBefore = NIGOU->isChecked();
    if (route.askCapacity &&
        !platform::askYesNo(QStringLiteral("印刷行数が設定を超えましたので、様式２号で印刷します。")))
        return;
    if (route.tickFormTwo) {
        NIGOU->setChecked(true);
        // Lets the window show the new tick before the layout starts.
        platform::processMessages();
    }
    // Printing again keeps the era and the last line the preview left.
    if (sender != SlipSender::PrintAgain) GET_GENGO();

    if (route.layout == print::SlipRouteLayout::FormTwo) {
        // A declined date question leaves 様式２号 as the capacity rule set it.
        if (!confirmNoDate()) return;
        runFormTwo(preview ? layouts.PP_PRINT_KVO : layouts.PRINT_KVO);
        if (preview && PRN_CANCEL != 1) openPreviewWindow(*this);
        NIGOU->setChecked(nigouBefore);
        if (PRN_CANCEL != 1) platform::restoreCursor();
        platform::processMessages();
        return;
    }
    if (sender != SlipSender::PrintAgain) ENDHANTEI();
    runLayout(slipLayout(route.layout, preview));
    if (preview) {
        // A layout that did not end as Printed leaves the 1 set at the top, and the preview stays
        // closed.
        if (PRN_CANCEL != 0) return;
        openPreviewWindow(*this);
    }
    platform::restoreCursor();
}

void TMIRUSOKA::SpeedButton6Click() {
    printSlip(print::SlipSender::Print);
}

void TMIRUSOKA::SpeedButton30Click() {
    printSlip(print::SlipSender::Preview);
}

void TMIRUSOKA::SpeedButton16Click() {
    if (print::honorificBlank(KEISYOU->currentText()))
        platform::showNotice(QStringLiteral("敬称がありません。白紙領収証の場合は続けてください。"));
    // Comes before the layout because the snapshot copies the era fields as they stand.
    GET_GENGO();
    runLayout(printChoiceOn(QStringLiteral("[領収証小]=")) ? layouts.PRINT_RYOSYUU_S : layouts.PRINT_RYOSYUU);
}

// Records a receipt or an envelope and shows it. The flag is a reference to the window's own
// member and is 1 only while the preview is open, which is how printAgain knows what to print from
// there.
void TMIRUSOKA::openRootPreview(int& flag, const std::function<void()>& record) {
    PRN_CANCEL = 1;
    platform::writeLinesCp932(SettingsFolder + kSenderFile, {QStringLiteral("[]=ROOT")});
    runLayout(record);
    if (PRN_CANCEL != 0) return;
    flag = 1;
    openPreviewWindow(*this);
    flag = 0;
}

void TMIRUSOKA::SpeedButton16MouseUp() {
    openRootPreview(RYOSYUU_PREV, layouts.PP_RYOSYUU);
}

void TMIRUSOKA::SpeedButton18MouseUp() {
    openRootPreview(FUUTOU_PREV, layouts.PP_FUUTOU);
}

// ---------------------------------------------------------------- continuous printing

void TMIRUSOKA::RENZOKU_PRN(const QString& mode) {
    platform::processMessages();
    platform::showNotice(QStringLiteral("印刷する顧客をスペースキーで選択(複数可)してください。"));
    if (!platform::askYesNo(
            QStringLiteral("連続伝票印刷を開始します。\r\n\r\n※この処理は売上げデータを登録します。")))
        return;
    // Both flags start off, so the first customer gets the printer dialogs and the receipt's
    // proviso question.
    RENZOKU_FLG = false;
    NO_PRN_DIALOG = false;
    const bool slips = mode == QStringLiteral("BOTH") || mode == QStringLiteral("DENP");
    const bool receipts = mode == QStringLiteral("BOTH") || mode == QStringLiteral("RYO");
    const CustomerListLink& list = customerList;
    // All four callbacks are needed. If one is missing the row count is taken as 0, the loop does
    // not run, and the closing notice follows directly.
    const bool listThere = list.rowCount && list.code && list.mark && list.selectAndLoad;

    bool ok = true;
    try {
        int counter = 0;
        const int rows = listThere ? list.rowCount() : 0;
        // Row 0 is passed over: with a row count of 5, rows 1 to 4 are visited.
        for (int r = 1; r < rows && ok; ++r) {
            // Code 999 is left out even when marked; of the others, only rows whose mark is
            // exactly 1 are taken.
            if (list.code(r) == QStringLiteral("999") || list.mark(r) != QStringLiteral("1")) continue;
            // A refused load leaves the previous customer's slip on screen:
            // it must not be printed or saved a second time.
            if (!list.selectAndLoad(r)) continue;
            BANGOU_CALL();
            layoutFailed_ = false;
            if (slips) SpeedButton6Click();
            if (receipts) SpeedButton16Click();
            // The order matters: after a failed layout the short circuit keeps QTOUROKU from
            // registering the customer's slip.
            ok = !layoutFailed_ && QTOUROKU(QString());
            if (!ok) break;
            EDIT_FLG = false;
            // Set only after the first customer is saved, so from the second one on runReceipt
            // reuses the proviso already typed.
            RENZOKU_FLG = true;
            // The printer dialogs come for the first customer only.
            NO_PRN_DIALOG = true;
            // Asks after every 20 customers handled: the first 19 raise the counter from 0 to 19,
            // the 20th finds 19 and asks, and a yes restarts it at 0, so the next question follows
            // the 40th. A no leaves ok true and ends with the normal notice.
            if (counter == 19) {
                if (!platform::askYesNo(QStringLiteral("印刷を続けますか？"))) break;
                counter = 0;
            } else {
                ++counter;
            }
        }
    } catch (const std::exception&) {
        // An exception ends the run like a failed layout, and the flags are still reset below.
        ok = false;
    }
    RENZOKU_FLG = false;
    // A later single print asks for its printer again.
    NO_PRN_DIALOG = false;
    if (!ok) {
        platform::processMessages();
        platform::showNotice(QStringLiteral("エラーのため中止します。"));
        return;
    }
    platform::showNotice(QStringLiteral("終了しました。"));
}

} // namespace mainwindow
