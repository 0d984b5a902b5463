// Times recording Form No. 2 of a 1,000-line slip (kind 1: 35 pages) and
// the 36-line layout of a slip of 36 lines (one page) into the page
// recorder, the printer step included (its dialog answered at once).
#include "fake_printer_wrapper.h"
#include "platform/printer_wrapper.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/slip_layout.h"

#include "bench_slip.h"
#include "bench_timer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    platform::FakePrinterWrapper printer({QStringLiteral("Office")});
    preview::TPrintPreview recorder([&] { return print::printerPageInfo(printer); });
    print::RecorderSink sink(recorder);

    print::LayoutRequest request;
    request.settingsFolder = settings.path();
    request.slip = benchSlip(1000);
    timeRuns("Form No. 2, 1,000 lines", 5, [&] {
        const auto result = print::printFormTwo(printer, sink, request, request.slip.rows);
        if (result.outcome != print::LayoutOutcome::Printed) std::printf("recording failed\n");
    });
    std::printf("  %d recorded pages\n", recorder.PageCount());

    request.slip = benchSlip(36);
    timeRuns("36-line layout, 36 lines", 20, [&] {
        if (print::printLineLayout(printer, sink, request, 36).outcome != print::LayoutOutcome::Printed)
            std::printf("recording failed\n");
    });
    std::printf("  %d recorded pages\n", recorder.PageCount());
    return 0;
}
