// Times the 5-line layout into the page recorder (a slip of 5 lines: one
// A4 sheet; of 200 lines: 20 sheets), then one recorded sheet in the preview
// at zoom 1 and its WMF and JPEG exports.
#include "fake_printer_wrapper.h"
#include "platform/printer_wrapper.h"
#include "preview/page_export.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/slip_layout.h"

#include "bench_slip.h"
#include "bench_timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    platform::FakePrinterWrapper printer({QStringLiteral("Office")});
    // Asks the printer again on each call, so the recorder, the preview and both exports all take
    // their page geometry from the one fake printer.
    const auto info = [&] { return print::printerPageInfo(printer); };
    preview::TPrintPreview recorder(info);
    print::RecorderSink sink(recorder);

    // The 200-line slip goes last, and nothing records after the loop, so the page timed below
    // stays as that recording left it.
    for (const int lines : {5, 200}) {
        print::LayoutRequest request;
        request.slip = benchSlip(lines);
        request.settingsFolder = settings.path();
        const QByteArray label = QStringLiteral("record %1 lines").arg(lines).toUtf8();
        // The outcome is checked inside the timed run; a failed recording prints a line but does
        // not stop the runs or change the exit code.
        timeRuns(label.constData(), 5, [&] {
            if (print::printFiveLine(printer, sink, request).outcome != print::LayoutOutcome::Printed)
                std::printf("recording failed\n");
        });
        std::printf("  %d recorded pages\n", recorder.PageCount());
    }
    const preview::RecordedPage& page = recorder.GetPage(0);
    timeRuns("preview sheet at zoom 1", 10, [&] { preview::previewSheetImage(page, info(), 1.0); });
    timeRuns("export sheet as WMF", 10, [&] { preview::exportSheetWmf(page, info()); });
    // Each run draws the sheet image anew and then encodes it, so the time covers both steps, not
    // the JPEG encoding alone.
    timeRuns("export sheet as JPEG", 10,
             [&] { preview::encodeJpeg(preview::exportSheetImage(page, info())); });
    return 0;
}
