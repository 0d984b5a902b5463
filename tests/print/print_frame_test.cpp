// The print frame: which slips go on which page, the job protocol on both
// sinks, the printer step with its choice file, and PRINT.ixi numbers.
#include "fake_printer_wrapper.h"
#include "named_file_faults.h"
#include "platform/look.h"
#include "platform/printer_choice.h"
#include "platform/printer_wrapper.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

using namespace print;
using platform::FakePrinterWrapper;
using platform::PageOrientation;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

// kind, first row, group, page, position of every slip, as one text.
QString plan(const SequenceParams& p) {
    // One word per slip in the form kind:row:group:page and position. "3:6:g2:p2l" is kind 3,
    // starting at row 6, group 2, third page (pages count from 0), lower half. Position 0 is the
    // upper place and every other value prints as lower.
    QStringList out;
    for (const SlipJob& s : planSlips(p))
        out << QStringLiteral("%1:%2:g%3:p%4%5")
                   .arg(s.kind)
                   .arg(s.rowStart)
                   .arg(s.groupNo)
                   .arg(s.page)
                   .arg(s.position == 0 ? "u" : "l");
    return out.join(' ');
}

// Each case gives the kinds, the rows one slip holds, the slips per sheet, the last used line and
// the last row of the grid, in that order. The expected text lists the slips in drawing order, so
// a change of order fails as surely as a wrong page.
TEST(PlanSlips, KindsGroupsAndSheets) {
    struct Case {
        const char* description;
        SequenceParams params;
        const char* expected;
    };
    // Traced for the first case: 6 lines at 5 a slip start groups at rows 1 and 6, and each group
    // runs through kinds 1, 2 and 3. That makes six slips at two per sheet, so page 1 holds kind 3
    // of the first group above kind 1 of the second. A new group does not start a new sheet.
    const Case cases[] = {
        {"three kinds, 6 lines, two per sheet: kinds of a group run on across sheets",
         {"123", 5, 2, 6, 20},
         "1:1:g1:p0u 2:1:g1:p0l 3:1:g1:p1u 1:6:g2:p1l 2:6:g2:p2u 3:6:g2:p2l"},
        {"one kind, 12 lines: the last sheet holds only an upper slip",
         {"1", 5, 2, 12, 20},
         "1:1:g1:p0u 1:6:g2:p0l 1:11:g3:p1u"},
        {"two kinds, 5 lines: one sheet", {"12", 5, 2, 5, 20}, "1:1:g1:p0u 2:1:g1:p0l"},
        {"A5: three kinds, 3 lines: three pages", {"123", 5, 1, 3, 20}, "1:1:g1:p0u 2:1:g1:p1u 3:1:g1:p2u"},
        {"24 lines, kinds 5 and 6, 30 lines",
         {"56", 24, 1, 30, 40},
         "5:1:g1:p0u 6:1:g1:p1u 5:25:g2:p2u 6:25:g2:p3u"},
        {"exactly two groups full: no blank third group", {"1", 5, 2, 10, 20}, "1:1:g1:p0u 1:6:g2:p0l"},
        {"no line at all: one empty slip per kind", {"14", 5, 2, 0, 20}, "1:1:g1:p0u 4:1:g1:p0l"},
        {"last line on the grid's last row: nothing beyond the grid",
         {"1", 5, 1, 7, 7},
         "1:1:g1:p0u 1:6:g2:p1u"},
        {"a last line beyond the grid counts as the grid's end", {"1", 5, 1, 99, 7}, "1:1:g1:p0u 1:6:g2:p1u"},
        {"no kind", {"", 5, 2, 12, 20}, ""},
        {"a grid without rows", {"1", 5, 2, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(plan(c.params), QString::fromUtf8(c.expected));
    }
}

// A sink that notes every call.
class NoteSink : public PageSink {
public:
    // With refuseBegin the sink behaves like a job that could not start, which lets a test check
    // what runSlips does after a false beginDoc.
    explicit NoteSink(bool refuseBegin = false)
        : refuse_(refuseBegin), page_(QSize(100, 100), 96, 96), canvas_(page_) {}
    // The call is noted before the answer, so a refused start still leaves "begin" in the list.
    bool beginDoc() override {
        calls << "begin";
        return !refuse_;
    }
    // Every request is noted, so the list shows how often the canvas was fetched as well as when.
    // All requests get the same canvas, since these tests look at the order of calls and not at
    // the drawing.
    platform::Canvas& canvas() override {
        calls << "canvas";
        return canvas_;
    }
    void newPage() override { calls << "newPage"; }
    void endDoc() override { calls << "end"; }
    void abortDoc() override { calls << "abort"; }
    bool isPreview() const override { return false; }
    QStringList calls;

private:
    bool refuse_;
    // Must stay declared before canvas_, which is constructed from it; members are initialised in
    // the order of declaration.
    preview::RecordedPage page_;
    preview::RecordingCanvas canvas_;
};

// 12 lines at 5 a slip give three groups, and two kinds make six slips on three sheets. Three
// sheets need two newPage calls: the first page comes with beginDoc, and nothing may follow the
// last slip but endDoc, or the job would end in a blank sheet.
TEST(RunSlips, NewPageOnlyBetweenPages) {
    NoteSink sink;
    QStringList drawn;
    const auto slips = planSlips({"12", 5, 2, 12, 20});
    ASSERT_TRUE(runSlips(sink, slips, [&](platform::Canvas&, const SlipJob& j) {
        drawn << QStringLiteral("%1/%2").arg(j.kind).arg(j.rowStart);
    }));
    EXPECT_EQ(sink.calls.join(' '), "begin canvas canvas newPage canvas canvas newPage canvas canvas end");
    EXPECT_EQ(drawn.join(' '), "1/1 2/1 1/6 2/6 1/11 2/11");
}

// The error comes while the second of three pages is drawn. The job must then close with abort and
// not with end, the third slip must not be started, and the caller must receive the exception with
// its own type.
TEST(RunSlips, AnErrorAbortsTheJobAndPassesOn) {
    NoteSink sink;
    const auto slips = planSlips({"1", 5, 1, 12, 20});
    int n = 0;
    EXPECT_THROW(runSlips(sink, slips,
                          [&](platform::Canvas&, const SlipJob&) {
                              if (++n == 2) throw std::invalid_argument("'x' is not a number");
                          }),
                 std::invalid_argument);
    EXPECT_EQ(sink.calls.join(' '), "begin canvas newPage canvas abort");

    // A refused start is no error: runSlips returns false, draws nothing and calls neither end nor
    // abort, because no job was opened.
    NoteSink refusing(true);
    EXPECT_FALSE(runSlips(refusing, slips, [](platform::Canvas&, const SlipJob&) { FAIL(); }));
    EXPECT_EQ(refusing.calls.join(' '), "begin");
}

// A4 at 600 dpi: 210 mm / 25.4 * 600 is about 4960 pixels and 297 mm about 7016. The printable
// area equals the paper, so no margin enters the tests.
preview::PrinterPageInfo a4Info() {
    preview::PrinterPageInfo info;
    info.PrintableWidthPx = info.PaperWidthPx = 4960;
    info.PrintableHeightPx = info.PaperHeightPx = 7016;
    info.DpiX = info.DpiY = 600;
    return info;
}

// The first run fails at row 6, when one page is already recorded and the second is begun. The
// second run uses the same recorder and sink, so pages or an open job left behind would show in
// its page count or its texts.
TEST(RecorderSink, AFailedRecordingLeavesTheRecorderReadyForTheNext) {
    preview::TPrintPreview recorder(a4Info);
    RecorderSink sink(recorder);
    const auto slips = planSlips({"1", 5, 1, 12, 20});
    EXPECT_THROW(runSlips(sink, slips,
                          [](platform::Canvas& c, const SlipJob& j) {
                              c.textOut(10, 10, QStringLiteral("x"));
                              if (j.rowStart == 6) throw std::runtime_error("bad cell");
                          }),
                 std::runtime_error);
    EXPECT_FALSE(recorder.Printing());

    ASSERT_TRUE(runSlips(sink, slips, [](platform::Canvas& c, const SlipJob& j) {
        c.textOut(10, 10, QString::number(j.rowStart));
    }));
    ASSERT_EQ(recorder.PageCount(), 3);
    // Pages count from 0, so page 2 is the third slip, which starts at row 11.
    EXPECT_EQ(recorder.GetPage(2).texts().at(0).text, "11");
}

// The printer is missing when the job begins, before a slip is drawn. The recorder must not stay
// in its printing state, or the next run could not start cleanly once the printer is back.
TEST(RecorderSink, AFailedBeginLeavesTheRecorderReadyForTheNext) {
    bool printerGone = true;
    // The flag is captured by reference, so clearing it further down lets the same recorder find
    // its printer.
    preview::TPrintPreview recorder([&] {
        if (printerGone) throw std::runtime_error("no printer");
        return a4Info();
    });
    RecorderSink sink(recorder);
    const auto slips = planSlips({"1", 5, 1, 3, 20});
    EXPECT_THROW(runSlips(sink, slips, [](platform::Canvas&, const SlipJob&) { FAIL(); }),
                 std::runtime_error);
    EXPECT_FALSE(recorder.Printing());

    printerGone = false;
    ASSERT_TRUE(runSlips(sink, slips, [](platform::Canvas& c, const SlipJob&) { c.textOut(10, 10, "ok"); }));
    ASSERT_EQ(recorder.PageCount(), 1);
    EXPECT_EQ(recorder.GetPage(0).texts().at(0).text, "ok");
}

// Three pages go through the fake printer into a PDF file. The second job fails at row 11, on its
// last page, so an abort has to leave no file even when nearly everything was drawn.
TEST(PrinterSink, PagesReachThePrinterAndAnAbortLeavesNoFile) {
    TempFolder dir;
    FakePrinterWrapper printer({"Front"});
    printer.setQueueFileName(dir.file("out.pdf"));
    PrinterSink sink(printer);
    const auto slips = planSlips({"1", 5, 1, 12, 20});
    ASSERT_TRUE(runSlips(sink, slips, [](platform::Canvas& c, const SlipJob& j) {
        c.setFontSize(20);
        c.textOut(100, 100, QString::number(j.rowStart));
    }));
    EXPECT_EQ(printer.pagesBegun(), 3);
    EXPECT_TRUE(QFileInfo(dir.file("out.pdf")).size() > 0);
    EXPECT_FALSE(printer.printing());

    printer.setQueueFileName(dir.file("aborted.pdf"));
    EXPECT_THROW(runSlips(sink, slips,
                          [](platform::Canvas&, const SlipJob& j) {
                              if (j.rowStart == 11) throw std::runtime_error("bad");
                          }),
                 std::runtime_error);
    EXPECT_FALSE(printer.printing());
    EXPECT_FALSE(QFile::exists(dir.file("aborted.pdf")));
    EXPECT_TRUE(printer.log().contains("abortDoc"));
}

// A logical page is 2878 units wide, and 4066 high for A4 or 2033, exactly half, for A5. The scale
// is device pixels over logical units in each direction, so a half-height A5 page keeps the A4
// proportions.
TEST(LogicalPageTest, ScalesAndTruncation) {
    const LogicalPage a4 = makeLogicalPage(QSize(4960, 7016), kLogicalHeightA4);
    EXPECT_FLOAT_EQ(a4.xScale, 4960.0f / 2878);
    EXPECT_FLOAT_EQ(a4.yScale, 7016.0f / 4066);
    EXPECT_EQ(a4.x(1000), 1723); // 1723.42, truncated
    EXPECT_EQ(a4.y(1000), 1725); // 1725.53, truncated, not rounded
    const LogicalPage a5 = makeLogicalPage(QSize(4960, 3508), kLogicalHeightA5);
    EXPECT_FLOAT_EQ(a5.yScale, 3508.0f / 2033);
    // The bases are device pixels added after scaling: x(0) is 100 and not 172. They move
    // positions only; the lengths from mmX and w come out without them. A millimetre is 14 logical
    // units, so mmX(10) is 140 * 1.7234, cut to 241.
    LogicalPage moved = a4;
    moved.xBase = 100;
    moved.yBase = -50;
    EXPECT_EQ(moved.x(0), 100);
    EXPECT_EQ(moved.y(0), -50);
    EXPECT_EQ(moved.mmX(10), int(140 * a4.xScale));
    // -10 * 1.7234 is -17.23; rounding down would give -18.
    EXPECT_EQ(moved.w(-10), -17); // toward zero
}

// The first three flags are what the step is given and what the person answers; the last three
// fields are what must come of it.
struct StepCase {
    const char* description;
    bool showDialog;
    bool rewrite;
    bool dialogOk;
    const char* installedBefore; // printer named in the file
    PrinterStepResult result;
    bool dialogShown;
    bool fileWritten;
};

// Showing the dialog and writing the file are separate options, but a saved printer that is no
// longer installed overrides both: the last case asks for neither and still expects the dialog and
// a written choice.
TEST(PrinterSetupTest, DialogAndChoiceFile) {
    const StepCase cases[] = {
        {"dialog confirmed: the choice is written", true, true, true, "Back", PrinterStepResult::Ok, true,
         true},
        {"dialog cancelled: nothing written", true, true, false, "Back", PrinterStepResult::Cancelled, true,
         false},
        {"continuous printing: no dialog, no write", false, false, true, "Back", PrinterStepResult::Ok, false,
         false},
        {"saved printer gone: the dialog comes even when skipped", false, false, true, "Gone",
         PrinterStepResult::Ok, true, true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.description);
        TempFolder dir;
        const QString file = dir.file("PRINT24.ixi");
        writeBytes(file, QStringLiteral("[ORIENT]=1\r\n[PRINTER]=1\r\n[PAPER]=1\r\n[PRINTERNAME]=%1\r\n")
                             .arg(c.installedBefore)
                             .toUtf8());
        // The stored orientation is 1 and the dialog answers portrait, which is stored as 0, so a
        // written choice is bound to differ from these bytes.
        const QByteArray before = readBytes(file);
        FakePrinterWrapper printer({"Front", "Back"});
        bool shown = false;
        printer.setDialogAnswer([&](platform::PrinterSettings& s) {
            shown = true;
            s.orientation = PageOrientation::Portrait;
            return c.dialogOk;
        });
        // Only the missing printer is expected to bring up a notice, so only that case has an
        // answer scripted.
        ScriptedDialogs notices(QString(c.installedBefore) == "Gone" ? QList<int>{0} : QList<int>{});
        PrinterStepOptions o;
        o.choiceFile = kPrint24File;
        o.showDialog = c.showDialog;
        o.rewriteFile = c.rewrite;
        EXPECT_EQ(PrinterSetup(printer, dir.path(), o, nullptr), c.result);
        EXPECT_EQ(shown, c.dialogShown);
        EXPECT_EQ(readBytes(file) != before, c.fileWritten);
        // This holds for the cancelled case too: the saved printer and paper stay selected
        // although the dialog was dismissed. "Back" and paper 1 are both second entries, so a fall
        // back to the first ones would show.
        if (QString(c.installedBefore) == "Back") {
            EXPECT_EQ(printer.printerName(), "Back");
            EXPECT_EQ(printer.paperSizeIndex(), 1);
        }
    }
}

// The option fileErrorEndsRun is on unless cleared. With it the failed write gives FileError;
// without it the same failure still lets the run continue with Ok.
TEST(PrinterSetupTest, AnUnwritableChoiceFileEndsOnlyThePrinterRun) {
    TempFolder dir;
    // A folder where the file should be: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(dir.file("PRINT24.ixi")));
    FakePrinterWrapper printer({"Front"});
    PrinterStepOptions o;
    o.choiceFile = kPrint24File;
    EXPECT_EQ(PrinterSetup(printer, dir.path(), o, nullptr), PrinterStepResult::FileError);
    o.fileErrorEndsRun = false;
    EXPECT_EQ(PrinterSetup(printer, dir.path(), o, nullptr), PrinterStepResult::Ok);
}

// The choice file is read once for a run of the printer step: one failed
// read of it, every later read good, is said once with its cause, the run
// goes on from the printer's defaults, and the choice made in the dialog
// is not written over the file that was not read.
TEST(PrinterSetupTest, OneFailedReadOfTheChoiceFileIsNotWrittenOver) {
    // "Back" is the second printer of the list, so the printer name a run ends with tells whether
    // the file was read ("Back") or the defaults were used ("Front").
    const QByteArray stored = "[ORIENT]=1\r\n[PRINTER]=1\r\n[PAPER]=1\r\n[PRINTERNAME]=Back\r\n";
    // The dialog answer changes the orientation only and leaves the printer as the step had set it
    // before asking.
    const auto step = [&](TempFolder& dir) {
        FakePrinterWrapper printer({"Front", "Back"});
        printer.setDialogAnswer([](platform::PrinterSettings& s) {
            s.orientation = PageOrientation::Portrait;
            return true;
        });
        PrinterStepOptions o;
        o.choiceFile = kPrint24File;
        EXPECT_EQ(PrinterSetup(printer, dir.path(), o, nullptr), PrinterStepResult::Ok);
        return printer.printerName();
    };
    for (const int error : testing_support::kReadErrors) {
        SCOPED_TRACE(error);
        TempFolder dir;
        writeBytes(dir.file("PRINT24.ixi"), stored);
        ScriptedDialogs notices({1});
        testing_support::NamedFileFaults faults("PRINT24.ixi", platform::FileOp::Open, error);
        EXPECT_EQ(step(dir), "Front") << "the defaults stand in";
        ASSERT_TRUE(faults.failed());
        // One open for the whole step: a second try would succeed and mix stored values with
        // defaults.
        EXPECT_EQ(faults.opens("PRINT24.ixi"), 1);
        // The confirmed portrait would have changed [ORIENT]=1, so equal bytes show that nothing
        // was written.
        EXPECT_EQ(readBytes(dir.file("PRINT24.ixi")), stored);
        ASSERT_EQ(notices.messages().size(), 1);
        EXPECT_TRUE(notices.messages()[0].contains("PRINT24.ixi"));
        EXPECT_TRUE(notices.messages()[0].contains(platform::errnoWords(error)));
    }
    // The same step without a fault, to show that the outcome above comes from the failed read and
    // that a file that was read is written again.
    TempFolder dir;
    writeBytes(dir.file("PRINT24.ixi"), stored);
    testing_support::NamedFileFaults counts;
    EXPECT_EQ(step(dir), "Back");
    EXPECT_EQ(counts.opens("PRINT24.ixi"), 1) << "four keys, one read";
    EXPECT_NE(readBytes(dir.file("PRINT24.ixi")), stored) << "the dialog's portrait is written";
}

// The arguments after the key are the default and then the lowest and highest value. A number
// outside the range is moved to the nearer end, while text that is no number, or a missing key,
// gives the default.
TEST(PrintIniTest, NumbersAreHeldToTheirRange) {
    const PrintIni ini =
        PrintIni::fromText(QStringLiteral("[枠太さ]=99999999\r\n[角丸]=-5\r\n[社名SIZE]=abc\r\n"
                                          "[切取位置]=12.5\r\n[パンチ穴位置]=1e400\r\n"
                                          "[納品書色]=255\r\n[請求書色]=-16777201\r\n"
                                          "[ﾃﾞｰﾀ文字色]=$FF\r\n[A5縦]=1 \r\n"));
    EXPECT_EQ(ini.number("[枠太さ]=", 8, 0, 200), 200);
    EXPECT_EQ(ini.number("[角丸]=", 30, 0, 1000), 0);
    EXPECT_EQ(ini.number("[社名SIZE]=", 15, 1, 200), 15);
    EXPECT_EQ(ini.number("[無い]=", 7), 7);
    EXPECT_DOUBLE_EQ(ini.decimal("[切取位置]="), 12.5);
    EXPECT_DOUBLE_EQ(ini.decimal("[パンチ穴位置]=", 0), 0); // not finite: the default
    // Colours are stored with red in the lowest byte: 255 is pure red, and the default 8388608
    // (0x800000) is blue 128. The $ form is hexadecimal, so $FF is the same red.
    EXPECT_EQ(ini.color("[納品書色]=", 32768), QColor(255, 0, 0));
    EXPECT_EQ(ini.color("[請求書色]=", 8388608), QColor(0, 0, 128)); // a system colour: the default
    EXPECT_EQ(ini.color("[ﾃﾞｰﾀ文字色]=", 0), QColor(255, 0, 0));
    EXPECT_FALSE(ini.isOne("[A5縦]=")); // "1 " is not "1"
    // A file that does not exist reads as empty settings and raises no error.
    EXPECT_EQ(PrintIni::load("/nonexistent/PRINT.ixi").text("[社名]="), "");
}

// The start values count only while there is no choice file. Dialog and rewriting are both off, so
// the printer's state afterwards comes from the start values or the file alone.
TEST(PrinterSetupTest, AFirstRunStartsFromItsOwnPaperAndOrientation) {
    const struct {
        const char* description;
        const char* file; // nullptr: no choice file yet
        PageOrientation orientation;
        bool a5;
    } cases[] = {
        {"first run", nullptr, PageOrientation::Landscape, true},
        {"a saved choice wins", "[ORIENT]=0\r\n[PRINTER]=0\r\n[PAPER]=0\r\n", PageOrientation::Portrait,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        TempFolder dir;
        if (c.file) writeBytes(dir.file("PRINT7.ixi"), c.file);
        FakePrinterWrapper printer({"Office"});
        PrinterStepOptions o;
        o.choiceFile = kPrint7File;
        o.showDialog = false;
        o.rewriteFile = false;
        o.startOrientation = PageOrientation::Landscape;
        o.startPaper = QPageSize(QPageSize::A5);
        ASSERT_EQ(PrinterSetup(printer, dir.path(), o, nullptr), PrinterStepResult::Ok);
        EXPECT_EQ(printer.orientation(), c.orientation);
        // The index is looked up in the printer's own list and the sheets are compared by size, so
        // the name a printer gives its A5 paper does not matter.
        EXPECT_EQ(
            printer.paperSizes().value(printer.paperSizeIndex()).isEquivalentTo(QPageSize(QPageSize::A5)),
            c.a5);
    }
}

} // namespace
