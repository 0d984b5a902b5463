// Times the preview path on a 600-dpi A4 page of about 200 text lines:
// recording, one preview picture at zoom 1, and the WMF and JPEG exports.
#include "preview/page_export.h"

#include "bench_timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

// Records a synthetic page ten times, then hands page 0 of that recorder to the preview and to
// both exports. The recording has to come first, since the later timings only read what it left
// behind.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    preview::PrinterPageInfo info;
    info.DpiX = info.DpiY = 600;
    info.PaperWidthPx = 4961;
    info.PaperHeightPx = 7016;
    info.OffsetLeftPx = 118;
    info.OffsetTopPx = 100;
    info.PrintableWidthPx = 4725;
    info.PrintableHeightPx = 6800;
    preview::TPrintPreview recorder([&] { return info; });

    timeRuns("record 200 text lines", 10, [&] {
        recorder.BeginDoc();
        platform::Canvas& c = recorder.GetCanvas();
        c.font.name = QStringLiteral("ＭＳＰ ゴシック");
        c.setFontSize(10);
        for (int i = 0; i < 200; ++i) {
            // Lines are 33 pixels apart: the last one, i = 199, starts at y = 6667 and its rule
            // lies at 6699, still short of 6800.
            const int y = 100 + i * 33;
            c.textOut(260, y, QStringLiteral("品名 %1 ステンレス製ボルト M8×40").arg(i + 1));
            // Subtracting the measured width makes the amount end at x = 3000, so measuring text
            // is part of the recording time.
            c.textOut(3000 - c.textWidth(QStringLiteral("1,234,567")), y, QStringLiteral("1,234,567"));
            c.moveTo(250, y + 32);
            c.lineTo(4500, y + 32);
        }
        recorder.EndDoc();
    });
    const preview::RecordedPage& page = recorder.GetPage(0);
    timeRuns("preview page at zoom 1", 10, [&] { preview::previewSheetImage(page, info, 1.0); });
    timeRuns("export page as WMF", 10, [&] { preview::exportSheetWmf(page, info); });
    timeRuns("export page as JPEG", 10, [&] { preview::encodeJpeg(preview::exportSheetImage(page, info)); });
    // The timed runs drop their results, so both exports are made once more here for their sizes.
    std::printf("WMF %lld bytes, JPEG %lld bytes\n", (long long)preview::exportSheetWmf(page, info).size(),
                (long long)preview::encodeJpeg(preview::exportSheetImage(page, info)).size());
    return 0;
}
