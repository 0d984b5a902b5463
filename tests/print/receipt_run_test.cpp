// Runs of the receipt and the small receipt on the fake printer: which
// printer choice file each run reads and rewrites, the page each paper
// setting gives (also after a run on the other paper), the stub switch of
// the printer use, a cancelled dialog, and printing without an installed
// printer.
#include "platform/printer_choice.h"
#include "platform/text_codec.h"
#include "print/receipts/receipt_layouts.h"
#include "receipt_fixture.h"
#include "run_fixture.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>

namespace {

using platform::PageOrientation;
using testing_support::readBytes;
using testing_support::writeBytes;

using ReceiptRun = print::LayoutResult (*)(platform::PrinterWrapper&, print::PageSink&,
                                           const print::ReceiptRequest&);

// A run whose settings folder is its own temporary directory. The ini text, if there is one, must
// be in PRINT.ixi before the layout is called, because request() hands that same folder to the
// layout.
struct ReceiptJob : print_fixture::LayoutRun {
    explicit ReceiptJob(const QString& printIni = {}) {
        // An empty ini writes no file at all, so such a run also covers a settings folder without
        // PRINT.ixi.
        if (!printIni.isEmpty()) writeBytes(dir.file("PRINT.ixi"), platform::toCp932(printIni));
    }
    // Both flags default to the ordinary run: the dialog is shown and the choice file is
    // rewritten. The value is always the fixture's slip of 11,000, so runs differ only in paper,
    // sink and flags.
    print::ReceiptRequest request(bool noPrnDialog = false, bool keep = false) {
        print::ReceiptRequest r;
        r.settingsFolder = dir.path();
        r.value = receipt_fixture::receiptValue();
        r.noPrnDialog = noPrnDialog;
        r.keepChoiceFile = keep;
        return r;
    }
    bool exists(const char* file) const { return QFile::exists(dir.file(file)); }
};

// Each row starts from a fresh folder, so a choice file found after the run can only have been
// written by that run.
TEST(ReceiptRun, PrinterChoiceFilesEachRunReadsAndRewrites) {
    struct Case {
        const char* what;
        ReceiptRun run;
        const char* ini;
        bool preview, noPrnDialog, keep;
        int dialogs;
        const char* written; // "" none
    };
    // Only the receipt changes file with the paper: with an A5 key it writes PRINT7.ixi, while the
    // small receipt keeps PRINT24.ixi under the same key. A run without a dialog writes neither
    // file, even when keep is false. A preview that shows its dialog writes the file unless keep
    // is set.
    const Case cases[] = {
        {"receipt on A4", print::printReceipt, "", false, false, false, 1, "PRINT24.ixi"},
        {"receipt on A4 in continuous printing", print::printReceipt, "", false, true, false, 0, ""},
        {"receipt preview", print::printReceipt, "", true, false, true, 1, ""},
        {"receipt on A5", print::printReceipt, "[A5縦]=1\r\n", false, false, false, 1, "PRINT7.ixi"},
        {"receipt on A5 in continuous printing", print::printReceipt, "[A5横]=1\r\n", false, true, false, 0,
         ""},
        {"receipt preview on A5", print::printReceipt, "[A5縦]=1\r\n", true, false, true, 1, ""},
        {"small receipt", print::printSmallReceipt, "[A5縦]=1\r\n", false, false, false, 1, "PRINT24.ixi"},
        {"small receipt preview", print::printSmallReceipt, "", true, false, false, 1, "PRINT24.ixi"},
        {"small receipt in continuous printing", print::printSmallReceipt, "", false, true, false, 0, ""},
        {"small receipt preview in continuous printing", print::printSmallReceipt, "", true, true, false, 0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiptJob run(c.ini);
        // The PDF name lies in the run's own folder, so any file output goes away with the rest of
        // the case.
        run.printer.setPdfFileName(run.dir.file("out.pdf"));
        // The cast gives the conditional a common base type, so either sink can be bound to the
        // one reference.
        print::PageSink& sink = c.preview ? static_cast<print::PageSink&>(run.previewSink) : run.printerSink;
        const auto result = c.run(run.printer, sink, run.request(c.noPrnDialog, c.keep));
        EXPECT_EQ(result.outcome, print::LayoutOutcome::Printed) << result.error.toStdString();
        EXPECT_EQ(run.dialogs, c.dialogs);
        // A preview's dialog asks nothing about a PDF file.
        EXPECT_EQ(run.printer.dialogUses(),
                  QList<platform::DialogFor>(c.dialogs, c.preview ? platform::DialogFor::Preview
                                                                  : platform::DialogFor::Output));
        // Both names are checked for every row, so a choice written to the wrong file fails as
        // well as a missing one. With "" neither name matches, and both files must be absent.
        for (const char* file : {"PRINT24.ixi", "PRINT7.ixi"})
            EXPECT_EQ(run.exists(file), QString(c.written) == file) << file;
        // The tick is expected from the receipt alone. "A5" is found in both orientation keys, and
        // the small receipt must report false although its row sets one of them.
        const bool a5 = c.run == print::printReceipt && QString(c.ini).contains("A5");
        EXPECT_EQ(result.tickA5, a5);
    }
}

// Two layouts share one choice file: the first run stores a printer and orientation, and the
// second must take them up again from the file.
TEST(ReceiptRun, TheChoiceMadeIsWrittenAndTheNextRunStartsFromIt) {
    ReceiptJob run;
    run.printer.setInstalled({"Office", "Annex"});
    // This answer counts its own calls, since the last check of the test reads run.dialogs. It
    // picks the second installed printer, index 1.
    run.printer.setDialogAnswer([&](platform::PrinterSettings& s) {
        ++run.dialogs;
        s.printer = 1;
        s.orientation = PageOrientation::Landscape;
        return true;
    });
    ASSERT_EQ(print::printReceipt(run.printer, run.printerSink, run.request()).outcome,
              print::LayoutOutcome::Printed);
    const platform::PrinterChoice written = platform::readPrinterChoice(run.dir.file("PRINT24.ixi"));
    EXPECT_EQ(written.printer, 1);
    EXPECT_EQ(written.orientation, PageOrientation::Landscape);
    EXPECT_EQ(written.printerName, "Annex");

    // Another layout moves the printer; the small receipt, on the same
    // file, returns to it without asking.
    run.printer.setIndex(0);
    run.printer.setOrientation(PageOrientation::Portrait);
    run.printer.applySettings();
    ASSERT_EQ(print::printSmallReceipt(run.printer, run.printerSink, run.request(true)).outcome,
              print::LayoutOutcome::Printed);
    // The printer was just put back to index 0 and portrait, so 1 and landscape can only have come
    // from PRINT24.ixi.
    EXPECT_EQ(run.printer.index(), 1);
    EXPECT_EQ(run.printer.orientation(), PageOrientation::Landscape);
    // Still the one dialog of the first run; the second was requested with noPrnDialog.
    EXPECT_EQ(run.dialogs, 1);
}

// The printer object is kept between the two runs, so paper and orientation left by the A5 job
// would show up in the A4 job if the layout did not set them itself. Keeping the choice file
// unwritten (second argument true) rules it out as the source of the paper.
TEST(ReceiptRun, AnA4ReceiptAfterAnA5PrintFollowsItsOwnPaper) {
    ReceiptJob run("[A5縦]=1\r\n");
    ASSERT_EQ(print::printReceipt(run.printer, run.previewSink, run.request(false, true)).outcome,
              print::LayoutOutcome::Printed);
    EXPECT_EQ(run.recorder.PageCount(), 2);
    EXPECT_EQ(run.printer.orientation(), PageOrientation::Landscape);
    EXPECT_TRUE(
        run.printer.paperSizes().at(run.printer.paperSizeIndex()).isEquivalentTo(QPageSize(QPageSize::A5)));

    // Emptying PRINT.ixi takes the A5 key away, so the next run on the same printer is an A4
    // receipt.
    writeBytes(run.dir.file("PRINT.ixi"), QByteArray());
    ASSERT_EQ(print::printReceipt(run.printer, run.previewSink, run.request(false, true)).outcome,
              print::LayoutOutcome::Printed);
    EXPECT_EQ(run.printer.orientation(), PageOrientation::Portrait);
    EXPECT_TRUE(
        run.printer.paperSizes().at(run.printer.paperSizeIndex()).isEquivalentTo(QPageSize(QPageSize::A4)));
    // One A4 page: the stub below the cut marks, whatever the last job did.
    ASSERT_EQ(run.recorder.PageCount(), 1);
    // Each comparison adds 0 or 1. Exactly one stub title on the only page shows that the stub was
    // drawn there and not twice.
    int stubs = 0;
    for (const auto& t : run.recorder.GetPage(0).texts())
        stubs += t.text == "(控)";
    EXPECT_EQ(stubs, 1);
}

// On A5 the stub has a page of its own, so the page count tells whether it was drawn: 2 with it, 1
// without.
TEST(ReceiptRun, StubSwitchLeavesTheStubOutOfThePrinterUseOnly) {
    struct Case {
        const char* what;
        bool preview, honours;
        int pages;
    };
    const Case cases[] = {
        {"printer use", false, true, 1},
        {"preview", true, true, 2},
        {"a caller that never reads the switch", false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiptJob run("[A5横]=1\r\n");
        // The switch is set to 0 in every row, so the rows differ only in whether the run obeys
        // it. It must be off and honoured, and the sink the printer's, for the stub to go.
        writeBytes(run.dir.file("RYOSYUU_PDF.ixi"), platform::toCp932("[領収証控え]=0\r\n"));
        auto request = run.request();
        request.honoursStubSwitch = c.honours;
        print::PageSink& sink = c.preview ? static_cast<print::PageSink&>(run.previewSink) : run.printerSink;
        ASSERT_EQ(print::printReceipt(run.printer, sink, request).outcome, print::LayoutOutcome::Printed);
        // Recorded pages are counted at the recorder, printed ones at the printer, because a run
        // reaches only one of the two.
        EXPECT_EQ(c.preview ? run.recorder.PageCount() : run.printer.pagesBegun(), c.pages);
    }
}

// The first run succeeds in order to leave pages behind; the cancelled runs after it must not
// touch them.
TEST(ReceiptRun, CancelledDialogDrawsNothingAndKeepsThePreviousPages) {
    for (const ReceiptRun layout : {print::printReceipt, print::printSmallReceipt}) {
        ReceiptJob run;
        ASSERT_EQ(layout(run.printer, run.previewSink, run.request()).outcome, print::LayoutOutcome::Printed);
        const int pages = run.recorder.PageCount();
        // The successful run wrote this file. It has to go first, or the check at the end could
        // not tell whether a cancelled run had written it.
        ASSERT_TRUE(QFile::remove(run.dir.file("PRINT24.ixi")));
        run.answer = false;
        EXPECT_EQ(layout(run.printer, run.previewSink, run.request()).outcome,
                  print::LayoutOutcome::Cancelled);
        EXPECT_EQ(run.recorder.PageCount(), pages);
        // A cancel must come before the document is begun, or the recorder would be left in an
        // open job.
        EXPECT_FALSE(run.recorder.Printing());
        EXPECT_EQ(layout(run.printer, run.printerSink, run.request()).outcome,
                  print::LayoutOutcome::Cancelled);
        EXPECT_FALSE(run.exists("PRINT24.ixi"));
        EXPECT_FALSE(run.printer.printing());
    }
}

// With an empty printer list the layouts fall back to the PDF printer and still report Printed.
// The size check asks for more than an empty file.
TEST(ReceiptRun, WithoutAnInstalledPrinterBothPrintIntoAPdfFile) {
    for (const ReceiptRun layout : {print::printReceipt, print::printSmallReceipt}) {
        ReceiptJob run;
        run.printer.setInstalled({});
        run.printer.setPdfFileName(run.dir.file("receipt.pdf"));
        const auto result = layout(run.printer, run.printerSink, run.request());
        EXPECT_EQ(result.outcome, print::LayoutOutcome::Printed) << result.error.toStdString();
        EXPECT_GT(QFileInfo(run.dir.file("receipt.pdf")).size(), 1000);
        EXPECT_EQ(run.printer.printerName(), platform::pdfPrinterName());
    }
}

// The printer use must fail before its first page begins, so nothing is printed with a choice that
// could not be stored. The preview rewrites the same file when it can, but goes on drawing when it
// cannot.
TEST(ReceiptRun, AChoiceFileThatCannotBeWrittenFailsThePrinterUseOnly) {
    ReceiptJob run;
    testing_support::writeUnwritableFile(run.dir.file("PRINT24.ixi"), "[PRINTER]=0\r\n");
    const auto printed = print::printSmallReceipt(run.printer, run.printerSink, run.request());
    EXPECT_EQ(printed.outcome, print::LayoutOutcome::Failed);
    EXPECT_EQ(printed.error, "プリンタの設定ファイル「PRINT24.ixi」に書き込めません。");
    EXPECT_EQ(run.printer.pagesBegun(), 0);
    EXPECT_EQ(print::printSmallReceipt(run.printer, run.previewSink, run.request()).outcome,
              print::LayoutOutcome::Printed);
}

} // namespace
