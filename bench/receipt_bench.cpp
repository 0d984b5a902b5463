// Times the receipts of a slip into the page recorder on the fake 600-dpi
// printer: the receipt on an A4 sheet, the receipt on two A5 pages and the
// small receipt, then one recorded receipt page in the preview at zoom 1
// beside its bare peer, the same texts drawn straight with QPainter.
#include "fake_printer_wrapper.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "preview/page_export.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/receipts/receipt_layouts.h"

#include "bare_page.h"
#include "bench_slip.h"
#include "bench_timer.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Settings go into PRINT.ixi in a temporary folder, a receipt is printed through the sink into one
// shared recorder, and page 0 of that recorder is then counted, previewed or exported. The
// settings must therefore be in place before each print, and a page must be used before the next
// print. Opening for writing empties the old file, so a call replaces the settings whole; if the
// open fails, nothing is written.
void writeSettings(const QString& folder, const QString& text) {
    QFile file(folder + QStringLiteral("/PRINT.ixi"));
    if (file.open(QIODevice::WriteOnly)) file.write(platform::toCp932(text));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    const QString sender = QStringLiteral(
        "[社名]=株式会社みるそか\r\n[支店]=東京営業所\r\n[〒]=〒100-0005\r\n[住所]=東京都千代田区丸の内1-2-"
        "3\r\n"
        "[tel]=TEL 03-1234-5678\r\n[fax]=FAX 03-1234-5679\r\n[TEXT1]=確かな品質を、確かな価格で\r\n"
        "[TEXT2]=毎度ありがとうございます\r\n[クロス模様]=1\r\n");
    platform::FakePrinterWrapper printer({QStringLiteral("Office")});
    // Holds the printer by reference and asks it afresh at each call, so the printer has to
    // outlive the recorder.
    const auto info = [&] { return print::printerPageInfo(printer); };
    preview::TPrintPreview recorder(info);
    print::RecorderSink sink(recorder);

    print::SlipSnapshot slip = benchSlip(5);
    // Puts the whole of ZEI_KEI into TAX10, and does so before receiptValueOf below takes its
    // values from the slip.
    slip.totals.TAX10 = slip.totals.ZEI_KEI;
    print::ReceiptRequest request;
    request.settingsFolder = settings.path();
    request.value = print::receiptValueOf(slip, QStringLiteral("お品代として"));
    request.keepChoiceFile = true;

    const struct {
        const char* label;
        QString ini;
        bool small;
    } runs[] = {
        {"record receipt (A4)", sender, false},
        {"record receipt (two A5 pages)", sender + QStringLiteral("[A5縦]=1\r\n"), false},
        {"record small receipt", sender, true},
    };
    for (const auto& r : runs) {
        writeSettings(settings.path(), r.ini);
        timeRuns(r.label, 20, [&] {
            const auto result = r.small ? print::printSmallReceipt(printer, sink, request)
                                        : print::printReceipt(printer, sink, request);
            // A failed run is only reported; the timing goes on and still counts it.
            if (result.outcome != print::LayoutOutcome::Printed) std::printf("recording failed\n");
        });
        std::printf("  %d recorded pages, %zu operations on the first\n", recorder.PageCount(),
                    recorder.GetPage(0).ops().size());
    }

    // The same page without the hatch, which the preview fills pixel by pixel.
    writeSettings(settings.path(), QString(sender).remove(QStringLiteral("[クロス模様]=1\r\n")));
    // Printed once, untimed, to give the preview below a page made under the settings just
    // written.
    print::printReceipt(printer, sink, request);
    timeRuns("preview receipt page, white box", 10,
             [&] { preview::previewSheetImage(recorder.GetPage(0), info(), 1.0); });

    writeSettings(settings.path(), sender);
    print::printReceipt(printer, sink, request);
    const preview::RecordedPage& page = recorder.GetPage(0);
    // Made once outside the timing for its size, so that the bare peer paints a picture of the
    // same dimensions.
    const QImage sheet = preview::previewSheetImage(page, info(), 1.0);
    timeRuns("preview receipt page at zoom 1", 10, [&] { preview::previewSheetImage(page, info(), 1.0); });
    timeRuns("  bare peer: its operations by QPainter", 10, [&] { paintBare(page, sheet.size()); });
    // Same size and resolution but no operations: its time is the fixed cost within the preview
    // above, and the difference is what the receipt's contents take.
    const preview::RecordedPage empty(page.size(), page.dpiX(), page.dpiY());
    timeRuns("  the sheet alone, an empty page", 10, [&] { preview::previewSheetImage(empty, info(), 1.0); });
    timeRuns("export receipt page as JPEG", 10,
             [&] { preview::encodeJpeg(preview::exportSheetImage(page, info())); });
    return 0;
}
