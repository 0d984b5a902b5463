// Times the 5-line layout into the page recorder (a slip of 5 lines: one
// A4 sheet; of 200 lines: 20 sheets), then one recorded sheet in the preview
// at zoom 1 and its WMF and JPEG exports.
#include "platform/printer_wrapper.h"
#include "preview/page_export.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/slip_layout.h"

#include "bench_timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

print::SlipSnapshot slipOf(int lines) {
    print::SlipSnapshot s;
    s.rows = slip::SlipTable(12, lines + 1);
    for (int r = 1; r <= lines; ++r) {
        s.rows.setCell(2, r, QStringLiteral("ステンレス製六角ボルト M8×40 %1").arg(r));
        s.rows.setCell(5, r, QStringLiteral("12"));
        s.rows.setCell(6, r, QStringLiteral("本"));
        s.rows.setCell(7, r, QStringLiteral("1234.5"));
        s.rows.setCell(9, r, QStringLiteral("14814"));
    }
    s.lastRow = lines;
    s.kinds = {true, false, false, false, false, false};
    s.name1 = QStringLiteral("株式会社 見本商事");
    s.keisyou = QStringLiteral("御中");
    s.add1 = QStringLiteral("東京都千代田区丸の内1-1-1");
    s.yubin = QStringLiteral("100-0005");
    s.date = QDate(2026, 12, 14);
    s.bangou = QStringLiteral("1024");
    s.totals.KINGAKU_KEI = s.totals.ZEINUKI_KEI = slip::moneyFromWhole(14814LL * lines);
    s.totals.ZEI_KEI = slip::moneyFromWhole(1481LL * lines);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    platform::FakePrinterWrapper printer({QStringLiteral("Office")});
    const auto info = [&] {
        preview::PrinterPageInfo i;
        const QSize size = printer.pageSizePixels();
        i.PrintableWidthPx = i.PaperWidthPx = size.width();
        i.PrintableHeightPx = i.PaperHeightPx = size.height();
        i.DpiX = i.DpiY = printer.resolution();
        return i;
    };
    preview::TPrintPreview recorder(info);
    print::RecorderSink sink(recorder);

    for (const int lines : {5, 200}) {
        print::LayoutRequest request;
        request.slip = slipOf(lines);
        request.settingsFolder = settings.path();
        const QByteArray label = QStringLiteral("record %1 lines").arg(lines).toUtf8();
        timeRuns(label.constData(), 5, [&] {
            if (print::printFiveLine(printer, sink, request).outcome != print::LayoutOutcome::Printed)
                std::printf("recording failed\n");
        });
        std::printf("  %d recorded pages\n", recorder.PageCount());
    }
    const preview::RecordedPage& page = recorder.GetPage(0);
    timeRuns("preview sheet at zoom 1", 10, [&] { preview::previewSheetImage(page, info(), 1.0); });
    timeRuns("export sheet as WMF", 10, [&] { preview::exportSheetWmf(page, info()); });
    timeRuns("export sheet as JPEG", 10,
             [&] { preview::encodeJpeg(preview::exportSheetImage(page, info())); });
    return 0;
}
