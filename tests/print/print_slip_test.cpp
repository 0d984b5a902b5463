// A whole 5-line run: printer step, sheets and pages on the recorder and on
// the printer, the choice file, a cancelled dialog and a slip that cannot
// be printed.
#include "fake_printer_wrapper.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/slip_layout.h"
#include "run_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using platform::FakePrinterWrapper;
using print::LayoutOutcome;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

using FiveLineJob = print_fixture::LayoutRun;

// 12 lines at five a slip give three slips, for rows 1 to 5, 6 to 10 and 11 to 12. Two share the
// first sheet and the third stands alone on the second, with no empty slip below it.
TEST(FiveLineRun, A4SheetsHoldTwoSlipsAndEndAfterTheLastLine) {
    FiveLineJob run;
    const auto result = print::printFiveLine(run.printer, run.previewSink, run.request(12));
    ASSERT_EQ(result.outcome, LayoutOutcome::Printed) << result.error.toStdString();
    EXPECT_FALSE(result.tickA5);
    ASSERT_EQ(run.recorder.PageCount(), 2);
    // The first slip carries the plain number and the following ones add their place in the run:
    // 1024, 1024-2, 1024-3.
    EXPECT_EQ(run.marks(0).join(' '), "1024 L1 L2 L3 L4 L5 1024-2 L6 L7 L8 L9 L10");
    EXPECT_EQ(run.marks(1).join(' '), "1024-3 L11 L12");
    EXPECT_EQ(run.dialogs, 1);
    EXPECT_TRUE(QFile::exists(run.dir.file("PRINT24.ixi")));
    EXPECT_FALSE(QFile::exists(run.dir.file("PRINT7.ixi")));
    // Recorded in the printer's own pixels.
    EXPECT_EQ(run.recorder.GetPage(0).size(), run.printer.pageSizePixels());
}

// Three lines fit one slip, so the three kinds make three slips, and on A5 each takes its own
// page. The paper also decides the choice file: PRINT7.ixi is written here and PRINT24.ixi is left
// alone.
TEST(FiveLineRun, A5PagesHoldOneSlipAndTickTheBox) {
    FiveLineJob run;
    // The settings are read as CP932, so the Japanese key has to be written in that encoding to be
    // found.
    writeBytes(run.dir.file("PRINT.ixi"), platform::toCp932(QStringLiteral("[A5横]=1\r\n")));
    const auto result = print::printFiveLine(run.printer, run.previewSink, run.request(3, "123"));
    ASSERT_EQ(result.outcome, LayoutOutcome::Printed);
    EXPECT_TRUE(result.tickA5);
    EXPECT_EQ(run.recorder.PageCount(), 3);
    EXPECT_TRUE(QFile::exists(run.dir.file("PRINT7.ixi")));
    EXPECT_FALSE(QFile::exists(run.dir.file("PRINT24.ixi")));
}

// Here the paper stays A4 and only the slip's own box asks for A5. Two kinds of one slip each
// would share a sheet otherwise; with the box ticked they take two.
TEST(FiveLineRun, TheA5BoxTickedOnA4GivesOneSlipPerSheetWithoutTearLine) {
    FiveLineJob run;
    auto request = run.request(5, "12");
    request.slip.a5 = true;
    ASSERT_EQ(print::printFiveLine(run.printer, run.previewSink, request).outcome, LayoutOutcome::Printed);
    ASSERT_EQ(run.recorder.PageCount(), 2);
    for (int p = 0; p < 2; ++p)
        for (const auto& op : run.recorder.GetPage(p).ops())
            if (const auto* line = std::get_if<preview::LineOp>(&op)) {
                // The tear line is the one drawn with a dotted pen, so no dotted line may appear
                // on either page.
                EXPECT_NE(line->pen.style, platform::PenStyle::Dot) << "no tear line expected";
            }
}

// The first run leaves two pages and a choice file. The cancelled run asks for 3 lines, which
// would be a single page, so a count of 2 shows that the earlier recording was not replaced.
TEST(FiveLineRun, ACancelledDialogKeepsTheEarlierPagesAndWritesNothing) {
    FiveLineJob run;
    ASSERT_EQ(print::printFiveLine(run.printer, run.previewSink, run.request(12)).outcome,
              LayoutOutcome::Printed);
    const QByteArray choice = readBytes(run.dir.file("PRINT24.ixi"));
    // Removed so that a file found after the second run could only come from the cancelled dialog.
    QFile::remove(run.dir.file("PRINT24.ixi"));
    run.answer = false;
    EXPECT_EQ(print::printFiveLine(run.printer, run.previewSink, run.request(3)).outcome,
              LayoutOutcome::Cancelled);
    EXPECT_EQ(run.recorder.PageCount(), 2);
    EXPECT_FALSE(QFile::exists(run.dir.file("PRINT24.ixi")));
    EXPECT_FALSE(choice.isEmpty());
}

// One request goes to both sinks. noPrnDialog silences the dialog for the printer, and with no
// dialog there is no choice to write; the preview asks all the same and writes the file.
TEST(FiveLineRun, ContinuousPrintingSkipsTheDialogButThePreviewNever) {
    FiveLineJob run;
    auto request = run.request(3);
    request.noPrnDialog = true;
    ASSERT_EQ(print::printFiveLine(run.printer, run.printerSink, request).outcome, LayoutOutcome::Printed);
    EXPECT_EQ(run.dialogs, 0);
    EXPECT_FALSE(QFile::exists(run.dir.file("PRINT24.ixi")));
    EXPECT_EQ(run.printer.pagesBegun(), 1);

    ASSERT_EQ(print::printFiveLine(run.printer, run.previewSink, request).outcome, LayoutOutcome::Printed);
    EXPECT_EQ(run.dialogs, 1);
    EXPECT_TRUE(QFile::exists(run.dir.file("PRINT24.ixi")));
}

// Only the printer's dialog is one for output, which may ask about the PDF
// file; the preview's writes and asks nothing about it.
TEST(FiveLineRun, ThePreviewsDialogIsForThePreviewOnly) {
    FiveLineJob run;
    ASSERT_EQ(print::printFiveLine(run.printer, run.previewSink, run.request(3)).outcome,
              LayoutOutcome::Printed);
    ASSERT_EQ(print::printFiveLine(run.printer, run.printerSink, run.request(3)).outcome,
              LayoutOutcome::Printed);
    // The list is in the order of the runs, the preview first.
    EXPECT_EQ(run.printer.dialogUses(),
              (QList<platform::DialogFor>{platform::DialogFor::Preview, platform::DialogFor::Output}));
}

// Cells are checked before the job begins. The bad cell is in row 7 of 8, on the second slip, so a
// check made while drawing would already have opened the job and drawn the first slip.
TEST(FiveLineRun, ACellThatIsNotANumberStopsBeforeTheJob) {
    const struct {
        const char* description;
        int col;
        const char* text;
    } cases[] = {
        {"a word in the quantity", slip::SlipCells::skazu, "十"},
        {"a price with a comma", slip::SlipCells::tanka, "1,000"},
        {"an amount beyond the money range", slip::SlipCells::skin, "1e30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        FiveLineJob run;
        auto request = run.request(8);
        request.slip.rows.setCell(c.col, 7, c.text);
        const auto result = print::printFiveLine(run.printer, run.printerSink, request);
        EXPECT_EQ(result.outcome, LayoutOutcome::Failed);
        // The message names the row and quotes the cell as it was typed, so the person can find
        // it.
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("7行目の「%1」").arg(c.text)))
            << result.error.toStdString();
        // Without beginDoc in the log, no job was started at the printer.
        EXPECT_FALSE(run.printer.log().join(' ').contains("beginDoc"));
        // The same slip without the bad cell prints at once.
        request.slip.rows.setCell(c.col, 7, "1");
        EXPECT_EQ(print::printFiveLine(run.printer, run.printerSink, request).outcome,
                  LayoutOutcome::Printed);
    }
    // A bad cell beyond the rows printed does not stop the job.
    FiveLineJob run;
    auto request = run.request(3);
    request.slip.rows.setCell(slip::SlipCells::skazu, 3, "");
    // The run now ends at row 2. The empty quantities in row 3, before and after a row is inserted
    // there, lie beyond it and must not stop the job.
    request.slip.lastRow = 2;
    request.slip.rows.insertRow(3);
    request.slip.rows.setCell(slip::SlipCells::skazu, 3, "");
    EXPECT_EQ(print::printFiveLine(run.printer, run.printerSink, request).outcome, LayoutOutcome::Printed);
}

// A folder under the file's name makes the write fail. For the printer this ends the run before
// beginDoc, with the file named in the error; the preview goes on and shows its pages.
TEST(FiveLineRun, AnUnwritableChoiceFileStopsOnlyThePrinterRun) {
    FiveLineJob run;
    ASSERT_TRUE(QDir().mkpath(run.dir.file("PRINT24.ixi")));
    const auto printed = print::printFiveLine(run.printer, run.printerSink, run.request(3));
    EXPECT_EQ(printed.outcome, LayoutOutcome::Failed);
    EXPECT_TRUE(printed.error.contains("PRINT24.ixi"));
    EXPECT_FALSE(run.printer.log().join(' ').contains("beginDoc"));
    EXPECT_EQ(print::printFiveLine(run.printer, run.previewSink, run.request(3)).outcome,
              LayoutOutcome::Printed);
}

TEST(FiveLineRun, PrintsIntoAPdfFile) {
    FiveLineJob run;
    run.printer.setQueueFileName(run.dir.file("slip.pdf"));
    ASSERT_EQ(print::printFiveLine(run.printer, run.printerSink, run.request(12, "12")).outcome,
              LayoutOutcome::Printed);
    EXPECT_EQ(run.printer.pagesBegun(), 3); // 6 slips, two per sheet
    const QByteArray pdf = readBytes(run.dir.file("slip.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The count includes the character after "/Page" so that the "/Type /Pages" node of the page
    // tree is not taken for a page. Four endings are tried because a PDF writer may follow the
    // name with a line end, a space or the closing brackets.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page>>") +
                  pdf.count("/Type /Page "),
              3);
}

} // namespace
