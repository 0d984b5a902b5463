// One printer serves every print of a run: a job on the printer queue after
// one into a PDF file gets the queue's own output, resolution, margins and
// page again, in the slip, the statement, the receipt and the tally sheet.
#include "fake_printer_wrapper.h"
#include "platform/printer_choice.h"
#include "platform/printer_wrapper.h"
#include "print/layout_job.h"
#include "print/print_fixture.h"
#include "tallies/every_print.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using every_print::PrintCase;
using platform::FakePrinterWrapper;
using testing_support::TempFolder;

constexpr int kQueue = 0, kPdf = 1;

// A queue unlike the PDF page: finer, with unprintable edges.
constexpr int kQueueDpi = 1200;
const QMarginsF kQueueEdgesMm(4.2, 5.1, 4.2, 6.3);

// One job on the printer and its preview twin, both on the output chosen:
// the slips take it from their choice file, the others from the dialog.
struct Job {
    FakePrinterWrapper::Job device;
    QStringList page; // the preview's first page
};

Job runJob(FakePrinterWrapper& printer, const PrintCase& c, const QString& folder, int output) {
    const platform::PrinterChoice choice{platform::PageOrientation::Portrait, output, 0,
                                         printer.printerNames().value(output)};
    EXPECT_TRUE(platform::writePrinterChoice(folder + "PRINT24.ixi", choice));
    printer.setDialogAnswer([output](platform::PrinterSettings& s) {
        s.printer = output;
        return true;
    });
    Job job;
    const qsizetype before = printer.jobs().size();
    const print::LayoutResult printed = print::runOnSink(
        printer, nullptr, false, [&](auto& p, auto& sink) { return c.run(p, sink, folder); });
    EXPECT_EQ(printed.outcome, print::LayoutOutcome::Printed) << printed.error.toStdString();
    if (printer.jobs().size() == before + 1) job.device = printer.jobs().back();
    preview::TPrintPreview recorder([&] { return print::printerPageInfo(printer); });
    const print::LayoutResult previewed = print::runOnSink(
        printer, &recorder, false, [&](auto& p, auto& sink) { return c.run(p, sink, folder); });
    EXPECT_EQ(previewed.outcome, print::LayoutOutcome::Printed) << previewed.error.toStdString();
    if (recorder.PageCount() > 0) job.page = print_fixture::describePage(recorder.GetPage(0));
    return job;
}

TEST(OutputAfterPdf, QueueThenPdfThenQueueAgainGivesTheFirstPage) {
    for (const PrintCase& c : every_print::kFourKinds) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QString folder = dir.path();
        testing_support::writeBytes(folder + "PRINT.ixi", platform::toCp932(print_fixture::kPictureIni));
        FakePrinterWrapper printer({"Office"});
        printer.setQueueDevice(kQueueDpi, kQueueEdgesMm);
        const QString pdf = dir.file("out.pdf");
        printer.setPdfFileName(pdf);

        const Job first = runJob(printer, c, folder, kQueue);
        EXPECT_EQ(first.device.printer, "Office");
        EXPECT_EQ(first.device.resolution, kQueueDpi);
        EXPECT_TRUE(first.device.file.isEmpty());

        const Job between = runJob(printer, c, folder, kPdf);
        EXPECT_EQ(between.device.printer, platform::pdfPrinterName());
        EXPECT_EQ(between.device.file, pdf);
        EXPECT_EQ(between.device.resolution, FakePrinterWrapper::kResolution);
        EXPECT_NE(between.device.page, first.device.page);
        EXPECT_NE(between.page, first.page) << "the PDF page must differ for the test to see anything";
        ASSERT_TRUE(QFile::exists(pdf));
        ASSERT_TRUE(QFile::remove(pdf));

        const Job again = runJob(printer, c, folder, kQueue);
        EXPECT_EQ(again.device, first.device);
        EXPECT_EQ(again.page, first.page);
        EXPECT_FALSE(first.page.isEmpty());
        EXPECT_FALSE(QFile::exists(pdf)) << "the queue's job went into the PDF file";
    }
}

} // namespace
