// The 7-line slips drawn on a page of the logical size, and whole runs of
// them on the printer and the recorder: A4 sheets of two slips with tear
// marks, or A5 pages of one.
#include "print/seven_line.h"

#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "preview/page_recorder.h"
#include "print/five_line.h"
#include "print/page_sink.h"
#include "print/slip_blocks.h"
#include "print/slip_layout.h"
#include "print_fixture.h"
#include "run_fixture.h"
#include "test_support.h"

#include <QFile>
#include <memory>

using print_fixture::amountLine;
using print_fixture::baseSlip;
using print_fixture::Line;
using print_fixture::linesOf;
using print_fixture::pixelsOf;
using print_fixture::rowsText;
using print_fixture::Sheet;
using testing_support::writeBytes;

namespace {

// Checks the 7-line slip at two levels. The first tests draw single slips on a sheet of logical
// size, through draw and drawOn, and look up texts, boxes and figures at fixed units, mostly at
// both the upper and the lower origin. The run tests write a PRINT.ixi into a temporary folder,
// call printSevenLine and read the recorded pages, or the printer's log and page count, for
// paging, offsets, marks, the order note, a bad cell and a cancelled dialog. The settings file
// must be written before the call. The last test saves a picture.
constexpr int kLower = 2010; // the lower slip's origin on an A4 sheet, all offsets 0
// The heading takes 830 to 950, then seven rows of 120 units follow: 950 + 7 * 120 = 1790. A
// change to one of these means changing the others.
constexpr int kGridTop = 830, kFirstRow = 950, kGridBottom = 1790;

// What one drawn slip needs: its form as a digit, its group of seven rows counted from 1, and
// where it starts on the sheet.
struct Job {
    QChar kind = '1';
    int group = 1;
    int origin = 0; // LU, the slip's vertical origin on the logical page
};

// The first row follows from the group: group 1 starts at row 1, group 2 at 1 + 1 * 7 = 8.
print::SlipJob slipJob(const Job& job) {
    print::SlipJob j;
    j.kind = job.kind;
    j.groupNo = job.group;
    j.rowStart = 1 + (job.group - 1) * 7;
    return j;
}

// One slip on the logical A4 page at its origin.
void drawOn(Sheet& sheet, const print::SlipSnapshot& slip, const QString& ini, const Job& job,
            const QString& note = {}) {
    const auto printIni = print::PrintIni::fromText(ini);
    // A copy, so that the sheet keeps its own origin and a second slip can be drawn on it
    // elsewhere.
    print::LogicalPage at = sheet.logical;
    // The run tests put printer pixels into yBase. On this sheet of logical size a unit is a
    // pixel, so the origin goes in unscaled.
    at.yBase = job.origin;
    print::drawSevenLineSlip(sheet.canvas, at, printIni, print::readSlipRun(printIni), slip, slipJob(job),
                             note);
}

// Gives each call a fresh sheet, so nothing drawn for an earlier case can satisfy a later check.
std::unique_ptr<Sheet> draw(const print::SlipSnapshot& slip, const QString& ini = {}, Job job = {},
                            const QString& note = {}) {
    auto sheet = std::make_unique<Sheet>();
    drawOn(*sheet, slip, ini, job, note);
    return sheet;
}

// The match is exact in position and size; a frame one unit off counts as missing.
bool hasRect(const Sheet& sheet, const QRect& rect) {
    for (const auto& r : sheet.rects())
        if (r.rect == rect) return true;
    return false;
}

TEST(SevenLineSlip, HeadAndBodyAtTheUpperAndLowerOrigin) {
    for (const int origin : {0, kLower}) {
        SCOPED_TRACE(origin);
        // Nine lines are more than one group holds, which lets the test see that the eighth is
        // left out of group 1.
        auto slip = baseSlip(linesOf(9));
        const auto sheet = draw(slip, "[振込先]=A銀行\r\n[口座番号]=1\r\n", Job{'2', 1, origin});
        const auto title = sheet->find("請　求　書");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->at.y(), origin + 137);
        EXPECT_EQ(title->font.height, pixelsOf(18));
        const auto label = sheet->find("伝票№");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->at, QPoint(2180, origin + 137));
        EXPECT_EQ(label->font.height, pixelsOf(10));
        EXPECT_EQ(sheet->find("1024")->at, QPoint(2360, origin + 137));
        EXPECT_EQ(sheet->find("〒123-4567")->at, QPoint(300, origin + 340));
        // No body shift: the phrase and the grid hang from the slip origin.
        EXPECT_EQ(sheet->find("下記の通り請求申し上げます。")->at, QPoint(300, origin + 770));
        // The frame includes the heading row, hence a height of 1790 - 830 = 960 and not the 840
        // of the seven rows.
        EXPECT_TRUE(hasRect(*sheet, QRect(250, origin + kGridTop, 2450, kGridBottom - kGridTop)));
        for (int i = 0; i < 7; ++i) {
            const auto t = sheet->find(QStringLiteral("L%1").arg(i + 1));
            ASSERT_TRUE(t) << i;
            // Row tops are 120 apart: for L3, i is 2 and the top is 950 + 240 = 1190 below the
            // origin. The checks only place the text in its row and do not fix its exact height.
            const int top = origin + kFirstRow + 120 * i;
            EXPECT_GT(t->at.y(), top) << i;
            EXPECT_LT(t->at.y() - t->font.height, top + 120) << i;
        }
        EXPECT_FALSE(sheet->has("L8"));
        // Bank and account number come from two settings and are joined by a full-width space, 5
        // units below the grid.
        EXPECT_EQ(sheet->find("A銀行　1")->at, QPoint(250, origin + 1795));
        EXPECT_EQ(sheet->find("\\770")->at.y(), origin + 1820);
    }
    // With every offset 0 the lower slip's frame lies 2840 units down.
    EXPECT_TRUE(hasRect(*draw(baseSlip(), {}, Job{'1', 1, kLower}), QRect(250, 2840, 2450, 960)));
}

TEST(SevenLineSlip, TheSecondRowGroupAndItsNumber) {
    // Ten lines leave three for group 2, which starts at row 8. The group also shows in the slip
    // number, as the suffix -2.
    const auto sheet = draw(baseSlip(linesOf(10)), {}, Job{'5', 2});
    EXPECT_TRUE(sheet->has("1024-2"));
    EXPECT_TRUE(sheet->has("L8"));
    EXPECT_TRUE(sheet->has("L10"));
    EXPECT_FALSE(sheet->has("L7"));
}

// The band of the shared body, under the seventh row of either slip.
TEST(SevenLineSlip, TotalsBandUnderTheSeventhRow) {
    for (const int origin : {0, kLower}) {
        SCOPED_TRACE(origin);
        // The band hangs from the bottom of the grid, so it moves with the slip's origin and does
        // not depend on how many rows are filled.
        const int top = origin + kGridBottom;
        const auto sheet = draw(baseSlip(), "[合計印刷]=1\r\n", Job{'2', 1, origin});
        // Net, tax and total take two boxes each. Their captions are drawn one character at a
        // time, which is why the list holds six single characters.
        EXPECT_EQ(print_fixture::bandBoxes(*sheet, top), 6);
        EXPECT_EQ(print_fixture::bandCaptions(*sheet, top),
                  QStringList({"税", "抜", "税", "額", "合", "計"}));
        // A non-taxable order form has the total's boxes alone.
        auto exempt = baseSlip();
        // Without tax there is nothing to split, so the net and tax pairs go and two of the six
        // boxes remain.
        exempt.taxMode = slip::kHikazeiMode;
        const auto order = draw(exempt, {}, Job{'5', 1, origin});
        EXPECT_EQ(print_fixture::bandBoxes(*order, top), 2);
        EXPECT_EQ(print_fixture::bandCaptions(*order, top), QStringList({"合", "計"}));
        // The receipt has a place for the stamp instead of a totals band.
        const auto receipt = draw(baseSlip(), {}, Job{'3', 1, origin});
        EXPECT_EQ(print_fixture::bandBoxes(*receipt, top), 0);
        EXPECT_TRUE(receipt->has("受　領　印"));
    }
}

// The figures under the net, tax and total boxes of the slip at origin.
std::array<QString, 3> totalsOf(const Sheet& sheet, int origin = 0) {
    // A box without a figure gives an empty string, so a case with {} for its figures expects all
    // three to be empty.
    return print_fixture::bandFigures(sheet, origin + kGridBottom);
}

// Internal tax is taken out of the amounts: 1,100 holds 100 and 1,080 at 8 % holds 80, so with 300
// exempt the total is 2,480, the tax 180 and the net 2,300. External tax is added: 1,000, 500 at 8
// % and 200 exempt give 100 + 40 + 0 = 140 on 1,700.
TEST(SevenLineTotals, FiguresBySignTaxModeAndKind) {
    const Line order{"", "品", "", "1", "", "", "1000", "", "1000"};
    // The return carries the exempt mark "1" and a negative closing amount, while the 1000 before
    // it stays positive.
    const Line orderReturn{"1", "品", "", "-1", "", "", "1000", "", "-1000"};
    // The strings are compared with their padding. Some figures are filled with spaces on the left
    // and others are not, and on the order form return the ▲ stands before the spaces, so a change
    // of format fails here even when the sum is right.
    const print_fixture::TotalsCase cases[] = {
        // clang-format off
        {"internal, 1,100 at 10 %", '1', slip::kUtizei, {amountLine("", "500"), amountLine("", "600")}, "", false, {"     1,000", "       100", "\\1,100"}},
        {"internal, mixed rates: reduced row at 8 %, exempt row untaxed", '2', slip::kUtizei, {amountLine("", "1100"), amountLine("8", "1080"), amountLine("1", "300")}, "", false, {"     2,300", "       180", "\\2,480"}},
        {"internal in brackets", '4', slip::kUtizei, {amountLine("", "1100")}, "[かっこ]=1\r\n", false, {"     1,000", "(       100)", "\\1,100"}},
        {"internal return", '1', slip::kUtizei, {amountLine("", "-1100"), amountLine("8", "-108")}, "", false, {"▲1,100", "▲108", "\\▲1,208"}},
        {"external, mixed rates", '2', slip::kSotozei, {amountLine("", "1000"), amountLine("8", "500"), amountLine("1", "200")}, "", false, {"     1,700", "140", "\\1,840"}},
        {"external return", '4', slip::kSotozei, {amountLine("", "-3000")}, "", false, {"▲3,000", "▲300", "\\▲3,300"}},
        {"non-taxable", '1', slip::kHikazeiMode, {amountLine("", "5000")}, "", false, {"", "", "\\5,000"}},
        {"non-taxable return", '2', slip::kHikazeiMode, {amountLine("", "-5000")}, "", false, {"", "", "\\▲5,000"}},
        {"order form: the whole slip's order amounts", '5', slip::kSotozei, {order}, "", false, {"     1,000", "", "\\1,000"}},
        {"order form return, exempt lines: no tax", '5', slip::kSotozei, {orderReturn}, "", false, {"▲     1,000", "", "\\▲1,000"}},
        {"request for quotation has no figures", '6', slip::kSotozei, {amountLine("", "5000")}, "", false, {}},
        {"receipt has no figures", '3', slip::kSotozei, {amountLine("", "5000")}, "", false, {}},
        {"zero sum", '1', slip::kSotozei, {amountLine("", "")}, "", false, {}},
        {"zero sum printed", '2', slip::kSotozei, {amountLine("", "0")}, "", true, {"         0", "0", "\\0"}},
        // clang-format on
    };
    for (const auto& c : cases)
        for (const int origin : {0, kLower}) {
            SCOPED_TRACE(testing::Message() << c.description << ", origin " << origin);
            EXPECT_EQ(totalsOf(*draw(print_fixture::totalsSlip(c), c.ini, Job{c.kind, 1, origin}), origin),
                      c.figures);
        }
}

// Each row group shows its own rows' sum and their tax, so that its
// figures add up; a negative group carries the sign.
TEST(SevenLineTotals, EachRowGroupAddsUpOnItsOwn) {
    std::vector<Line> lines;
    // Group 1 is seven lines of 1,000, one of them at 8 %: 6 * 100 + 80 = 680 tax and 7,680 in
    // total. Group 2 is three lines of -500: -1,500, -150 and -1,650.
    for (int i = 0; i < 10; ++i)
        lines.push_back(amountLine(i == 1 ? "8" : "", i < 7 ? "1000" : "-500"));
    auto slip = baseSlip(lines);
    slip.taxMode = slip::kSotozei;
    EXPECT_EQ(totalsOf(*draw(slip, {}, Job{'1', 1})),
              (std::array<QString, 3>{"     7,000", "680", "\\7,680"}));
    EXPECT_EQ(totalsOf(*draw(slip, {}, Job{'1', 2})), (std::array<QString, 3>{"▲1,500", "▲150", "\\▲1,650"}));
}

TEST(SevenLineOrderNote, OnOrderFormsOnly) {
    const QString note = "納期厳守でお願いします";
    // The colour setting is a number with red in its lowest byte, so 255 means pure red and not
    // blue. Without a setting the note is navy.
    const struct {
        const char* description;
        QChar kind;
        QString note;
        const char* ini;
        bool drawn;
        QColor colour;
        QString face;
    } cases[] = {
        {"order form", '5', note, "", true, QColor(0, 0, 128), print::kPGothic},
        {"its colour and face", '5', note, "[発注書色]=255\r\n[固定文字ﾌｫﾝﾄFONT]=ＭＳ 明朝\r\n", true,
         QColor(255, 0, 0), "ＭＳ 明朝"},
        {"no note", '5', "", "", false, {}, {}},
        {"an invoice never", '2', note, "", false, {}, {}},
        {"a request for quotation never", '6', note, "", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        for (const int origin : {0, kLower}) {
            const auto sheet = draw(baseSlip(), c.ini, Job{c.kind, 1, origin}, c.note);
            // The search is for the full note even where none was passed in, so the same check
            // covers both a withheld note and an empty one.
            const auto t = sheet->find(note);
            EXPECT_EQ(t.has_value(), c.drawn);
            // The cases that expect no note end here, because there is no text to take a position
            // or font from.
            if (!t) continue;
            EXPECT_EQ(t->at, QPoint(250, origin + 1820));
            EXPECT_EQ(t->font.height, pixelsOf(11));
            EXPECT_EQ(t->font.color, c.colour);
            // Without a face of its own it keeps the one the rows left.
            EXPECT_EQ(t->font.name, c.face);
        }
    }
}

// With reduced lines and no 10 % tax the title gets the suffix. With both rates the title stays
// plain and the last row is set apart instead. A request for quotation gets neither.
TEST(SevenLineSlip, ReducedRateTitleAndLastRow) {
    const QString suffix = "　(軽減税率8%対象)";
    const struct {
        const char* description;
        QChar kind;
        bool keigen;
        qint64 tax10;
        QString title;
        bool apart;
    } cases[] = {
        {"all taxed lines reduced", '1', true, 0, "納　品　書" + suffix, false},
        {"order form", '5', true, 0, "発注書" + suffix, false},
        {"request for quotation never", '6', true, 0, "見積依頼書", false},
        {"reduced and 10 %", '2', true, 100, "請　求　書", true},
        {"receipt, reduced and 10 %", '3', true, 100, "受　領　書", true},
        {"no reduced line", '4', false, 100, "伝　票　控", false},
    };
    for (const auto& c : cases)
        for (const int origin : {0, kLower}) {
            SCOPED_TRACE(testing::Message() << c.description << ", origin " << origin);
            auto slip = baseSlip();
            // The flag and the 10 % tax are set by hand, so each mix can be tried without rows
            // that would produce it.
            slip.keigen = c.keigen;
            slip.totals.TAX10 = c.tax10;
            const auto sheet = draw(slip, {}, Job{c.kind, 1, origin});
            EXPECT_TRUE(sheet->has(c.title));
            // The seventh row starts at 950 + 6 * 120 = 1670.
            const int lastTop = origin + 1670;
            const auto rules = print_fixture::lastRowRules(*sheet, lastTop);
            // Where the last row is set apart the column rules end at its top, 1670; otherwise
            // they run on to the grid's bottom at 1790.
            EXPECT_EQ(rules.columnBottom, c.apart ? lastTop : origin + kGridBottom);
            // The receipt's short rules stop at the stamp column; a set-apart
            // last row gets one across.
            const bool receipt = c.kind == '3';
            // An invoice gives 1 + 0, and a receipt with its last row set apart 0 + 1.
            EXPECT_EQ(rules.fullLines, (receipt ? 0 : 1) + (receipt && c.apart ? 1 : 0));
        }
}

// Whole runs on the printer and the recorder.
using SevenJob = print_fixture::LayoutRun;

// Rebuilds the page mapping from the printer's pixels, so positions can be expected in logical
// units. The height passed in must fit the paper the run chose, or the vertical scale is wrong.
print::LogicalPage pageOf(const SevenJob& run, int logicalHeight) {
    return print::makeLogicalPage(run.printer.pageSizePixels(), logicalHeight);
}

// The short dotted segments at the page's edges: tear marks (at both edges)
// and punch marks (at the left edge from x 0).
std::vector<preview::LineOp> edgeMarks(const preview::RecordedPage& page, const print::LogicalPage& at) {
    // Marks are known only by their look: level, dotted, and starting at x 0 or ending at one of
    // the two tear mark ends. The page passed in needs the run's horizontal offset, since a
    // shifted tear mark no longer starts at 0 and is found by its end alone. The order of drawing
    // is kept.
    std::vector<preview::LineOp> out;
    for (const auto& op : page.ops())
        if (const auto* l = std::get_if<preview::LineOp>(&op))
            if (l->from.y() == l->to.y() && l->pen.style == platform::PenStyle::Dot &&
                (l->from.x() == 0 || l->to.x() == at.x(2878) || l->to.x() == at.x(200)))
                out.push_back(*l);
    return out;
}

int tearMarks(const preview::RecordedPage& page, const print::LogicalPage& at) {
    int n = 0;
    // A punch mark ends at a width of 110 and not at 200 or 2878, so it drops out here. A sheet
    // with tear marks gives 2, one for each edge.
    for (const auto& l : edgeMarks(page, at))
        if (l.to.x() == at.x(200) || l.to.x() == at.x(2878)) ++n;
    return n;
}

TEST(SevenLineRun, SlipsFillTheSheetsAndPages) {
    // The kinds change fastest and the row groups slowest: kinds 5 and 6 over two groups put both
    // forms of rows 1 to 7 on the first sheet and both of rows 8 to 10 on the second. Three slips
    // need two A4 sheets but three A5 pages. The A5 setting must be exactly "1"; with a space
    // after it the run stays on A4.
    const struct {
        const char* description;
        const char* ini;
        bool a5Box;
        QString kinds;
        int lines, gridRows;
        QStringList pages; // slip numbers and rows of each page
        bool tearMarks;
        QString choiceFile;
    } cases[] = {
        // clang-format off
        {"A4, one kind, one group", "", false, "1", 7, 7, {"1024 " + rowsText(1, 7)}, true, "PRINT24.ixi"},
        {"A4, one kind, two groups", "", false, "1", 10, 10, {"1024 " + rowsText(1, 7) + " 1024-2 " + rowsText(8, 10)}, true, "PRINT24.ixi"},
        {"A4, two kinds", "", false, "12", 7, 7, {"1024 " + rowsText(1, 7) + " 1024 " + rowsText(1, 7)}, true, "PRINT24.ixi"},
        {"A4, three kinds: the last lower half stays empty", "", false, "123", 3, 3, {"1024 L1 L2 L3 1024 L1 L2 L3", "1024 L1 L2 L3"}, true, "PRINT24.ixi"},
        {"A4, kinds 5 and 6 over two groups", "", false, "56", 10, 10, {"1024 " + rowsText(1, 7) + " 1024 " + rowsText(1, 7), "1024-2 " + rowsText(8, 10) + " 1024-2 " + rowsText(8, 10)}, true, "PRINT24.ixi"},
        {"A4, the last line in the first group: no blank page", "", false, "1", 7, 20, {"1024 " + rowsText(1, 7)}, true, "PRINT24.ixi"},
        {"A4, the user's A5 box plays no part", "", true, "12", 2, 2, {"1024 L1 L2 1024 L1 L2"}, true, "PRINT24.ixi"},
        {"A5 pages", "[A5縦]=1\r\n", false, "123", 3, 3, {"1024 L1 L2 L3", "1024 L1 L2 L3", "1024 L1 L2 L3"}, false, "PRINT7.ixi"},
        {"A5 pages across", "[A5横]=1\r\n", true, "1", 10, 10, {"1024 " + rowsText(1, 7), "1024-2 " + rowsText(8, 10)}, false, "PRINT7.ixi"},
        {"A5 key not exactly 1", "[A5縦]=1 \r\n[A5横]=0\r\n", false, "1", 1, 1, {"1024 L1"}, true, "PRINT24.ixi"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        SevenJob run;
        writeBytes(run.dir.file("PRINT.ixi"), platform::toCp932(c.ini));
        // The request is built with all the grid's rows and lastRow is then set back. With 20 rows
        // and a last row of 7 the remaining 13 hold text and must still not start a second group.
        auto request = run.request(c.gridRows, c.kinds);
        request.slip.lastRow = c.lines;
        request.slip.a5 = c.a5Box;
        const auto result = print::printSevenLine(run.printer, run.previewSink, request);
        ASSERT_EQ(result.outcome, print::LayoutOutcome::Printed) << result.error.toStdString();
        // The user's A5 box is on in some cases, yet the result must not ask for it to be ticked.
        EXPECT_FALSE(result.tickA5);
        // The loop below reads pages by number, so a wrong count has to end the test first.
        ASSERT_EQ(run.recorder.PageCount(), c.pages.size());
        // The name of the choice file tells which paper the case expects, and with it the logical
        // height.
        const bool a5 = c.choiceFile == print::kPrint7File;
        const auto page = pageOf(run, a5 ? print::kLogicalHeightA5 : print::kLogicalHeightA4);
        for (int p = 0; p < c.pages.size(); ++p) {
            EXPECT_EQ(run.marks(p).join(' '), c.pages.at(p)) << p;
            // Both tear marks are expected on every A4 sheet, even when its lower half is empty as
            // on the second sheet of three kinds.
            EXPECT_EQ(tearMarks(run.recorder.GetPage(p), page), c.tearMarks ? 2 : 0) << p;
        }
        EXPECT_TRUE(QFile::exists(run.dir.file(c.choiceFile)));
        // A run leaves the choice file of its own paper only.
        EXPECT_FALSE(QFile::exists(run.dir.file(a5 ? print::kPrint24File : print::kPrint7File)));
        // The printer draws the same sheets.
        SevenJob paper;
        writeBytes(paper.dir.file("PRINT.ixi"), platform::toCp932(c.ini));
        // The request still names the first run's folder, which by now holds a choice file. It
        // must point to the new one, where only the settings have been written.
        request.settingsFolder = paper.dir.path();
        ASSERT_EQ(print::printSevenLine(paper.printer, paper.printerSink, request).outcome,
                  print::LayoutOutcome::Printed);
        EXPECT_EQ(paper.printer.pagesBegun(), c.pages.size());
    }
}

// Where the slips, tear marks and punch marks of a sheet land for the
// offsets of the settings, in the printer's pixels.
TEST(SevenLineRun, SlipOriginsTearAndPunchMarks) {
    // Slip offsets count in whole millimetres, and text that is not a whole number counts as 0:
    // 2.5 gives 0, not 2. Tear and punch positions do take fractions. Offsets far too large are
    // cut to 1000 mm either way. The lower slip has its own offset and does not follow the upper
    // one, as the case with 2 and 5 shows.
    const struct {
        const char* description;
        const char* ini;
        int xMm, upperMm, lowerMm;
        double tearMm, punchMm, punch2Mm;
    } cases[] = {
        {"all offsets 0", "", 0, 0, 0, 0, 0, 0},
        {"tear marks 2.5 mm down", "[切取位置]=2.5\r\n", 0, 0, 0, 2.5, 0, 0},
        {"lower slip 3 mm up, tear marks stay", "[5/7yBase2]=-3\r\n", 0, 0, -3, 0, 0, 0},
        {"whole millimetres only", "[5/7yBase1]=2.5\r\n[5/7xBase]=abc\r\n", 0, 0, 0, 0, 0, 0},
        {"every offset",
         "[5/7xBase]=4\r\n[5/7yBase1]=2\r\n[5/7yBase2]=5\r\n[パンチ穴位置]=1.5\r\n[パンチ穴位置2]=-2\r\n", 4,
         2, 5, 0, 1.5, -2},
        {"far outside the page: held to a metre", "[5/7xBase]=99999999\r\n[5/7yBase2]=-99999999\r\n", 1000, 0,
         -1000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        SevenJob run;
        // The punch setting is added to each case's text. This works because the text is either
        // empty or ends with a line break.
        writeBytes(run.dir.file("PRINT.ixi"), platform::toCp932(QString(c.ini) + "[パンチ穴線]=1\r\n"));
        ASSERT_EQ(print::printSevenLine(run.printer, run.previewSink, run.request(1, "12")).outcome,
                  print::LayoutOutcome::Printed);
        ASSERT_EQ(run.recorder.PageCount(), 1);
        auto page = pageOf(run, print::kLogicalHeightA4);
        // The offset goes into the page mapping itself, so the labels and the tear marks looked up
        // below all shift with it.
        page.xBase = page.mmX(c.xMm);
        const int upper = page.mmY(c.upperMm);
        // The offset is added before the cut to a whole pixel, and the cut goes towards zero. A
        // lower slip pushed above the page shows the difference: -999.4 becomes -999.
        const int lower = int(std::trunc(static_cast<long double>(page.yScale) * 2010 + page.mmY(c.lowerMm)));
        std::vector<QPoint> labels;
        // The labels are kept in drawing order, so comparing the whole list also checks that there
        // are exactly two and that the upper slip comes first.
        for (const auto& t : run.recorder.GetPage(0).texts())
            if (t.text == "伝票№") labels.push_back(t.at);
        const auto labelAt = [&](int origin) {
            print::LogicalPage at = page;
            at.yBase = origin;
            return QPoint(at.x(2180), at.y(137));
        };
        EXPECT_EQ(labels, (std::vector<QPoint>{labelAt(upper), labelAt(lower)}));

        const auto marks = edgeMarks(run.recorder.GetPage(0), page);
        // The tear line has a height of its own, 2033 units plus its setting, and takes nothing
        // from either slip's offset.
        const int tearY = int(std::trunc(2033 * static_cast<long double>(page.yScale) + page.mmY(c.tearMm)));
        // The marks sit at a quarter and three quarters of the paper, each cut to a whole pixel
        // before its offset is added. A page 2970 pixels high would give 742 and 2227.
        const int punch1 = page.pageHeight / 4 + page.mmY(c.punchMm);
        const int punch2 = int(std::trunc(page.pageHeight * 3.0L / 4)) + page.mmY(c.punch2Mm);
        const platform::CanvasPen dotted{Qt::black, 1, platform::PenStyle::Dot};
        // The marks are read by index below, so their number must be certain first.
        ASSERT_EQ(marks.size(), 4u);
        // In drawing order: upper punch mark, the two tear marks, lower punch mark.
        EXPECT_EQ(marks[0].from, QPoint(0, punch1));
        // Punch marks start at the paper's edge and use a plain width, so the horizontal offset
        // that moves the tear marks leaves them in place.
        EXPECT_EQ(marks[0].to, QPoint(page.w(110), punch1));
        EXPECT_EQ(marks[1].from, QPoint(page.x(0), tearY));
        EXPECT_EQ(marks[1].to, QPoint(page.x(200), tearY));
        EXPECT_EQ(marks[2].from, QPoint(page.x(2678), tearY));
        EXPECT_EQ(marks[2].to, QPoint(page.x(2878), tearY));
        EXPECT_EQ(marks[3].from, QPoint(0, punch2));
        for (const auto& m : marks)
            EXPECT_EQ(m.pen, dotted);
    }
}

// Two kinds give two A5 pages with one slip each. The lower slip's offset is set to 9 to show that
// it has no effect here.
TEST(SevenLineRun, AnA5PageHasItsOwnScaleAndPunchMark) {
    SevenJob run;
    writeBytes(run.dir.file("PRINT.ixi"),
               platform::toCp932("[A5縦]=1\r\n[パンチ穴線]=1\r\n[5/7yBase2]=9\r\n"));
    ASSERT_EQ(print::printSevenLine(run.printer, run.previewSink, run.request(1, "12")).outcome,
              print::LayoutOutcome::Printed);
    ASSERT_EQ(run.recorder.PageCount(), 2);
    // The same printer page is mapped with the A5 height, so 137 units fall on another pixel than
    // on an A4 sheet.
    const auto page = pageOf(run, print::kLogicalHeightA5);
    for (int p = 0; p < 2; ++p) {
        // Both slips at the upper origin: the lower offset plays no part.
        bool found = false;
        for (const auto& t : run.recorder.GetPage(p).texts())
            if (t.text == "伝票№") {
                found = true;
                EXPECT_EQ(t.at, QPoint(page.x(2180), page.y(137)));
            }
        EXPECT_TRUE(found) << p;
        const auto marks = edgeMarks(run.recorder.GetPage(p), page);
        // Exactly one mark means a punch mark and no tear marks, as an A5 page is not torn in two.
        // It sits at half the height instead of the A4 quarters.
        ASSERT_EQ(marks.size(), 1u) << p;
        EXPECT_EQ(marks[0].from, QPoint(0, page.pageHeight / 2));
    }
}

TEST(SevenLineRun, TheOrderNoteComesFromItsFile) {
    SevenJob run;
    writeBytes(run.dir.file("HATTYU.ixi"), platform::toCp932("[発注書]=納品時に受領印をお願いします\r\n"));
    // Ten rows make two groups, and with two kinds that is four slips on two sheets.
    ASSERT_EQ(print::printSevenLine(run.printer, run.previewSink, run.request(10, "15")).outcome,
              print::LayoutOutcome::Printed);
    ASSERT_EQ(run.recorder.PageCount(), 2);
    // Kind 1 above and the order form below on sheet 1; sheet 2 the same for
    // the second row group.
    for (int p = 0; p < 2; ++p) {
        int notes = 0;
        for (const auto& t : run.recorder.GetPage(p).texts())
            if (t.text == "納品時に受領印をお願いします") ++notes;
        // One and not two: the slip of kind 1 on the same sheet must stay without the note.
        EXPECT_EQ(notes, 1) << p;
    }
}

TEST(SevenLineRun, ACellThatIsNotANumberStopsBeforeTheJob) {
    SevenJob run;
    auto request = run.request(10, "1");
    // Row 9 belongs to the second group. An error there must still stop the first group from
    // printing, so the cells have to be read before the job begins.
    request.slip.rows.setCell(slip::SlipCells::skin, 9, "abc");
    const auto result = print::printSevenLine(run.printer, run.printerSink, request);
    EXPECT_EQ(result.outcome, print::LayoutOutcome::Failed);
    EXPECT_TRUE(result.error.startsWith("9行目の「abc」")) << result.error.toStdString();
    // The printer sink is used in this test so that the log would show a job that had been
    // started.
    EXPECT_FALSE(run.printer.log().join(' ').contains("beginDoc"));
}

TEST(SevenLineRun, ACancelledDialogDrawsNothing) {
    SevenJob run;
    // The fixture's dialog callback reads this member when it is called, so setting it after
    // construction is enough.
    run.answer = false;
    const auto result = print::printSevenLine(run.printer, run.previewSink, run.request(3));
    EXPECT_EQ(result.outcome, print::LayoutOutcome::Cancelled);
    EXPECT_EQ(run.recorder.PageCount(), 0);
    // The paper choice is stored only for a run that goes ahead; a cancelled one leaves the folder
    // without it.
    EXPECT_FALSE(QFile::exists(run.dir.file("PRINT24.ixi")));
}

// An A4 sheet of an invoice above an order form for a person to look at.
TEST(SevenLinePictures, RenderAnA4Sheet) {
    auto slip = print_fixture::pictureSlip();
    slip.keigen = true;
    // Together with keigen this asks for the last row to be set apart, so the picture shows that
    // form of the grid.
    slip.totals.TAX10 = slip::moneyFromWhole(900);
    slip.sunpou = true;
    // The order form prints its cost totals.
    slip.rows.setCell(slip::SlipCells::gentan, 1, "50");
    slip.rows.setCell(slip::SlipCells::genka, 1, "10000");
    slip.rows.setCell(slip::SlipCells::gentan, 3, "1200");
    slip.rows.setCell(slip::SlipCells::genka, 3, "1200");
    // The order totals are set by hand and must match the cost cells above: 10,000 + 1,200 =
    // 11,200, with 1,120 tax 12,320.
    slip.orderNet = slip::moneyFromWhole(11200);
    slip.orderTax = slip::moneyFromWhole(1120);
    slip.orderGross = slip::moneyFromWhole(12320);
    const QString ini = print_fixture::kPictureIni + "[形状幅]=25\r\n";
    const auto printIni = print::PrintIni::fromText(ini);
    Sheet sheet;
    drawOn(sheet, slip, ini, Job{'2', 1, 0});
    // Both punch marks share this run state and are told apart by the index, 0 for the upper and 1
    // for the lower.
    print::SheetRun run;
    // The steps follow the order of a real run: upper slip, its punch mark, the tear line, lower
    // slip, its punch mark.
    print::drawPunchMark(sheet.canvas, sheet.logical, printIni, run, 0);
    print::drawTearLine(sheet.canvas, sheet.logical, printIni);
    drawOn(sheet, slip, ini, Job{'5', 1, kLower}, "納期厳守でお願いします");
    print::drawPunchMark(sheet.canvas, sheet.logical, printIni, run, 1);
    EXPECT_GT(sheet.savePicture("seven_line_a4.png"), 1000);
    // The text occurs once in each slip, so two hits show that both halves of the sheet were
    // drawn.
    EXPECT_EQ(sheet.all("ワッシャー").size(), 2u);
}

} // namespace
