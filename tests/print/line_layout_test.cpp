// The 24- and 36-line slips drawn on a page of the logical size, and whole
// runs of them on the printer and the recorder.
#include "print/line_layout.h"

#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "preview/page_recorder.h"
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
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// The body origin with no margin file: 4 mm below the slip origin.
constexpr int kBody = 56;
// One millimetre is 14 logical units, as 4 mm is 56 here. The heading takes 120 units, 970 - 850,
// and the rows fill the remaining 2880 down to 3850: 24 rows of 120 or 36 rows of 80. These
// constants hold just for slips drawn without a margin file.
constexpr int kGridTop = 850 + kBody, kFirstRow = 970 + kBody, kGridBottom = 3850 + kBody;

// What a test varies about one slip; the defaults give the first slip of kind '1' on the 24-line
// layout.
struct Job {
    // A digit as a character; the tests turn it into a number with digitValue() where a colour is
    // looked up.
    QChar kind = '1';
    // Counts from 1, because draw() subtracts one to find the first row of the group.
    int group = 1;
    // Either 24 or 36; layoutOf() takes every other value as 24.
    int rows = 24;
};

// Returns a reference to the layout that draw() uses, so a test can take pitches and sizes from it
// instead of repeating them.
const print::SlipBodyLayout& layoutOf(int rows) {
    return rows == 36 ? print::slipBodyLayout36() : print::slipBodyLayout24();
}

// One slip on the logical page; margin files come from folder.
std::unique_ptr<Sheet> draw(const print::SlipSnapshot& slip, const QString& ini = {}, Job job = {},
                            const QString& folder = {}) {
    // A fresh folder without margin files gives the default body origin. It has to live until
    // drawLineSlip() returns, since its path is passed there when the caller names no folder.
    TempFolder empty;
    auto sheet = std::make_unique<Sheet>();
    const auto printIni = print::PrintIni::fromText(ini);
    const print::SlipBodyLayout& layout = layoutOf(job.rows);
    print::SlipJob j;
    j.kind = job.kind;
    j.groupNo = job.group;
    // Row numbers count from 1: group 1 starts at row 1, and group 2 starts at row 25 on the
    // 24-line slip and at row 37 on the 36-line one.
    j.rowStart = 1 + (job.group - 1) * layout.rowsPerSlip;
    // The run settings are read from the same ini as the drawing, so a single ini text in a test
    // controls both.
    print::drawLineSlip(sheet->canvas, sheet->logical, printIni, print::readSlipRun(printIni), slip, j,
                        layout, folder.isEmpty() ? empty.path() : folder);
    return sheet;
}

// Halves the sum of the text's left edge and its measured right edge. A centred title can thus be
// checked without knowing its width, which changes with the suffix.
double centreOf(const Sheet& sheet, const preview::TextOp& t) {
    return (t.at.x() + sheet.rightEdge(t)) / 2.0;
}

// The suffix needs all of these together: the 24-line layout, a slip flagged keigen, no tax at 10
// %, a kind other than '6' and no window envelope. Each case without the suffix breaks one of
// them.
TEST(LineSlipHeader, TitleAndReducedRateSuffix) {
    const QString suffix = "　(軽減税率8%対象)";
    const struct {
        const char* description;
        QChar kind;
        int rows;
        bool keigen;
        qint64 tax10;
        const char* ini;
        QString title;
    } cases[] = {
        {"24 lines, all taxed lines reduced", '1', 24, true, 0, "", "納　品　書" + suffix},
        {"order form", '5', 24, true, 0, "", "発注書" + suffix},
        {"request for quotation never", '6', 24, true, 0, "", "見積依頼書"},
        {"some tax at 10 %", '2', 24, true, 5000, "", "請　求　書"},
        {"no reduced line", '4', 24, false, 0, "", "伝　票　控"},
        {"36 lines never", '1', 36, true, 0, "", "納　品　書"},
        {"window envelope drops it", '1', 24, true, 0, "[住所枠窓付き封筒用]=1\r\n", "納　品　書"},
        {"title key", '3', 24, true, 0, "[受領書]=受領証\r\n", "受領証" + suffix},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto slip = baseSlip();
        slip.keigen = c.keigen;
        // Any amount here means that not all taxed lines are reduced, which takes the suffix away;
        // 5000 serves just as a value other than zero.
        slip.totals.TAX10 = c.tax10;
        const auto sheet = draw(slip, c.ini, Job{c.kind, 1, c.rows});
        const auto t = sheet->find(c.title);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->font.height, pixelsOf(18));
        EXPECT_EQ(t->font.color, print::kindColour(print::PrintIni::fromText(c.ini), c.kind.digitValue()));
        // The window envelope moves the title to the right part of the page, centred on 1835
        // between 1490 and 2180. Otherwise it is centred on 870 between 250 and 1490. The
        // tolerance of 1 absorbs rounding when the width is halved.
        if (QString(c.ini).contains("窓付き")) {
            EXPECT_EQ(t->at.y(), 110);
            EXPECT_NEAR(centreOf(*sheet, *t), (1490 + 2180) / 2.0, 1);
        } else {
            EXPECT_EQ(t->at.y(), 137);
            EXPECT_NEAR(centreOf(*sheet, *t), (250 + 1490) / 2.0, 1);
        }
    }
}

// Covers the old number standing in for the slip number, the group suffix, the parts of the date,
// and the honorific that follows the last name line in use.
TEST(LineSlipHeader, NumberDateAndCustomerBlock) {
    auto slip = baseSlip();
    slip.date = QDate(2020, 9, 10);
    slip.oldNum = "X-12";
    slip.name2 = "購買部";
    // Group 2 is what adds "-2" to the number. The colour value 255 has its red part in the lowest
    // byte, so the data texts come out pure red.
    const auto sheet = draw(slip, "[データ文字色]=255\r\n", Job{'1', 2});
    EXPECT_EQ(sheet->find("伝票№")->at, QPoint(2180, 137));
    EXPECT_EQ(sheet->find("伝票№")->font.height, pixelsOf(10));
    EXPECT_EQ(sheet->find("X-12-2")->at, QPoint(2360, 137));
    EXPECT_EQ(sheet->find("X-12-2")->font.color, QColor(255, 0, 0));
    EXPECT_EQ(sheet->find("2020")->at, QPoint(2180, 220));
    EXPECT_EQ(sheet->find("9")->at, QPoint(2410, 220));
    EXPECT_EQ(sheet->find("10")->at, QPoint(2540, 220));
    EXPECT_EQ(sheet->find("〒123-4567")->at, QPoint(300, 340));
    EXPECT_EQ(sheet->find("東京都千代田区丸の内1-1")->at, QPoint(300, 410));
    EXPECT_EQ(sheet->find("購買部   御中")->at, QPoint(320, 620));

    // The same slip is drawn again without a date and without a second name. The labels for year,
    // month and day must stay, and the honorific must move to the first name, which then sits at
    // 590.
    slip.noDate = true;
    slip.name2.clear();
    const auto undated = draw(slip, "[年号印刷]=1\r\n");
    EXPECT_TRUE(undated->has("年"));
    EXPECT_FALSE(undated->has("2020"));
    // The strip is one unit high at the date's y of 220, so texts of other lines stay out. Empty
    // texts are skipped so that just the visible labels are compared, in drawing order.
    QStringList dateTexts;
    for (const auto& t : undated->opsIn(QRect(2000, 220, 700, 1)))
        if (!t.text.isEmpty()) dateTexts << t.text;
    EXPECT_EQ(dateTexts, QStringList({"年", "月", "日"}));
    EXPECT_EQ(undated->find("株式会社山田商店   御中")->at, QPoint(320, 590));
}

// At 14 units per mm, an x offset of 10 moves frame and postcode by 140, from 250 to 390 and from
// 300 to 440. A text offset of 2 lowers the postcode by 28. A frame y offset of 3 raises the top
// by 42 and adds 42 to the height, so the bottom edge stays at 760 and the postcode does not move.
TEST(LineSlipHeader, WindowEnvelopeOffsetsMoveTheFrameAndTheCustomer) {
    const struct {
        const char* ini;
        QRect frame;
        QPoint zip;
    } cases[] = {
        {"", QRect(250, 274, 1240, 486), QPoint(300, 340)},
        {"[住所枠窓付き封筒用]=1\r\n[住所枠x位置]=10\r\n[住所枠y位置]=0\r\n[住所文字y位置]=2\r\n",
         QRect(390, 274, 1240, 486), QPoint(440, 368)},
        {"[住所枠窓付き封筒用]=1\r\n[住所枠x位置]=10\r\n[住所枠y位置]=3\r\n", QRect(390, 232, 1240, 528),
         QPoint(440, 340)},
        // Far outside the page: held to a metre.
        {"[住所枠窓付き封筒用]=1\r\n[住所枠x位置]=99999999\r\n", QRect(14250, 274, 1240, 486),
         QPoint(14300, 340)},
        // Offsets count in window-envelope mode only.
        {"[住所枠x位置]=10\r\n[住所文字y位置]=2\r\n", QRect(250, 274, 1240, 486), QPoint(300, 340)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        const auto sheet = draw(baseSlip(), c.ini);
        // Relies on the customer frame being the first rectangle drawn; drawing another one before
        // it would break this check.
        EXPECT_EQ(sheet->rects().front().rect, c.frame);
        EXPECT_EQ(sheet->find("〒123-4567")->at, c.zip);
    }
    // With the frame switched off, the first rectangle is some other one, so its top must not be
    // the frame's 274.
    EXPECT_NE(draw(baseSlip(), "[住所枠印刷]=無し\r\n")->rects().front().rect.top(), 274);
}

// The margin replaces the default 4 mm rather than adding to it: 10 gives 140 and -2 gives -28.
// Text that is no number counts as 0, not as the default 56, and a huge value is held to 1000 mm,
// or 14000 units.
TEST(LineSlipIssuer, BodyShiftFromTheMarginFiles) {
    const struct {
        const char* description;
        int rows;
        const char* file;
        const char* content;
        int body;
    } cases[] = {
        {"no margin file", 24, "", "", 56},
        {"24-line margin of 10 mm", 24, "24GYO_YOHAKU.ixi", "[24行伝票余白調整値]=10\r\n", 140},
        {"margin that is no number", 24, "24GYO_YOHAKU.ixi", "[24行伝票余白調整値]=abc\r\n", 0},
        {"the 36-line slip reads its own file", 36, "24GYO_YOHAKU.ixi", "[24行伝票余白調整値]=10\r\n", 56},
        {"36-line margin", 36, "36GYO_YOHAKU.ixi", "[36行伝票余白調整値]=-2\r\n", -28},
        {"absurd margin held", 24, "24GYO_YOHAKU.ixi", "[24行伝票余白調整値]=99999999\r\n", 14000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        TempFolder folder;
        // An empty file name stands for the case without a margin file. The key is Japanese, so
        // the content has to be written in code page 932 for the reader to find it.
        if (*c.file) writeBytes(folder.file(c.file), platform::toCp932(c.content));
        const auto sheet =
            draw(baseSlip(), "[社名]=株式会社みるそか\r\n", Job{'2', 1, c.rows}, folder.path());
        // The phrase belongs to the body and therefore moves with the margin, 70 units above the
        // grid top at 850.
        EXPECT_EQ(sheet->find("下記の通り請求申し上げます。")->at, QPoint(300, c.body + 780));
        // The issuer stays at the slip origin; the table moves with the body.
        EXPECT_EQ(sheet->find("株式会社みるそか")->at, QPoint(1700, 360));
        // Searches all rectangles instead of relying on a position in the drawing order. The 3000
        // units of height are the 120 of the heading and the 2880 of the rows, the same for both
        // layouts.
        bool grid = false;
        for (const auto& r : sheet->rects())
            grid = grid || r.rect == QRect(250, c.body + 850, 2450, 3000);
        EXPECT_TRUE(grid);
    }
}

// The phrase takes the font the company block ends with; a free text of
// one character next to a longer one is drawn as it is.
TEST(LineSlipIssuer, PhraseFontOneCharacterTextAndLogo) {
    auto slip = baseSlip();
    // The caption decides the wording of the phrase: its spaces are left out and 注文 appears in the
    // sentence expected below.
    slip.hatyuuCaption = "注 文 書";
    slip.logo = QImage(30, 10, QImage::Format_RGB32);
    const QString ini = "[fax]=FAX 03-1111-2222\r\n[TEXT1]=産地直送\r\n[TEXT2]=X\r\n"
                        "[固定文字ﾌｫﾝﾄFONT]=ＭＳ 明朝\r\n";
    const auto sheet = draw(slip, ini, Job{'5'});
    EXPECT_EQ(sheet->find("FAX 03-1111-2222")->at, QPoint(1700, 740));
    EXPECT_EQ(sheet->find("X")->at, QPoint(1700, 320));
    // The logo keeps its own size of 30 by 10, and it has to be the one image on the page because
    // the whole list is compared.
    EXPECT_EQ(sheet->images(), std::vector<QRect>{QRect(1700, 200, 30, 10)});
    const auto phrase = sheet->find("下記の通り注文いたします。");
    ASSERT_TRUE(phrase);
    EXPECT_EQ(phrase->at, QPoint(300, kBody + 780));
    // The ini sets this font for the fixed texts, and the phrase shows it because the company
    // block drawn earlier leaves it selected. Reordering the two blocks would change the phrase's
    // font.
    EXPECT_EQ(phrase->font.name, "ＭＳ 明朝");
    EXPECT_EQ(phrase->font.height, pixelsOf(9));
    EXPECT_EQ(phrase->font.color, QColor(0, 0, 128));
    // The key alone suppresses the phrase; slip and kind are the same as above.
    EXPECT_FALSE(draw(slip, "[下記]=1\r\n", Job{'5'})->has("下記の通り注文いたします。"));
}

// Three more lines than one slip holds show both ends of the split: the first group must stop at
// its last row, and the second must begin right after it.
TEST(LineSlipBody, RowsFollowThePitchAndStopAtTheSlip) {
    for (const int rows : {24, 36}) {
        SCOPED_TRACE(rows);
        const int pitch = rows == 24 ? 120 : 80;
        const auto sheet = draw(baseSlip(linesOf(rows + 3)), {}, Job{'1', 1, rows});
        for (int i = 0; i < rows; ++i) {
            const auto t = sheet->find(QStringLiteral("L%1").arg(i + 1));
            ASSERT_TRUE(t) << i;
            EXPECT_EQ(t->at.x(), 260);
            // The last row of the 24-line slip starts at 1026 + 23 * 120 = 3786 and ends at 3906,
            // which is kGridBottom.
            const int top = kFirstRow + i * pitch;
            EXPECT_GT(t->at.y(), top) << i;
            // Font heights are negative here, as for a character height in Windows fonts, so the
            // sign is turned to get the lower edge of the text.
            EXPECT_LT(t->at.y() + t->font.height * -1, top + pitch) << i;
        }
        EXPECT_FALSE(sheet->has(QStringLiteral("L%1").arg(rows + 1)));
        // The next group starts at the next row and carries its number.
        const auto next = draw(baseSlip(linesOf(rows + 3)), {}, Job{'1', 2, rows});
        // The last of the extra lines must be on slip 2, while the last row of slip 1 must not be
        // repeated there.
        EXPECT_TRUE(next->has(QStringLiteral("L%1").arg(rows + 3)));
        EXPECT_FALSE(next->has(QStringLiteral("L%1").arg(rows)));
        EXPECT_TRUE(next->has("1024-2"));
    }
}

// An item too long for one line shrinks to the layout's smallest size and then splits in two. The
// first text has 80 characters and must survive whole; the second has 400 and loses its end.
TEST(LineSlipBody, LongItemsWrapAtTheLayoutsSmallestSize) {
    const QString text = QString("ステンレス六角ボルト").repeated(8);
    const QString tooLong = QString("長").repeated(400);
    for (const int rows : {24, 36}) {
        SCOPED_TRACE(rows);
        const auto& layout = layoutOf(rows);
        const auto sheet = draw(baseSlip({{"", text, "", "", "", "", "", "", ""},
                                          {"", tooLong, "", "", "", "", "", "", ""},
                                          {"", "", "", "", "", "", "", "", ""}}),
                                {}, Job{'1', 1, rows});
        // The area is one unit lower than the pitch so that texts of the next row are not counted.
        const auto first = sheet->opsIn(QRect(250, kFirstRow, 1400, layout.rowPitch - 1));
        ASSERT_EQ(first.size(), 2u);
        EXPECT_EQ(first[0].text + first[1].text, text);
        EXPECT_EQ(first[0].at, QPoint(260, kFirstRow + layout.wrapTop1));
        EXPECT_EQ(first[1].at, QPoint(260, kFirstRow + layout.wrapTop2));
        EXPECT_EQ(first[0].font.height, pixelsOf(layout.minDataFontSize));
        // Widths are measured in the canvas's current font, so the font of the drawn line has to
        // be selected before measuring.
        sheet->canvas.font = first[0].font;
        // The item column is 1350 wide, from 250 to 1600, and keeps 10 units free on each side;
        // that is why texts start at 260.
        EXPECT_LE(sheet->canvas.textWidth(first[0].text), 1350 - 20);
        // The second line is cut at 100 characters.
        const auto second = sheet->opsIn(QRect(250, kFirstRow + layout.rowPitch, 1400, layout.rowPitch - 1));
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(second[1].text.size(), 100);
        // An empty item draws nothing visible.
        for (const auto& t :
             sheet->opsIn(QRect(250, kFirstRow + 2 * layout.rowPitch, 1400, layout.rowPitch - 1)))
            EXPECT_TRUE(t.text.isEmpty()) << t.text.toStdString();
    }
}

// Leading full-width spaces become an indent instead of being drawn, the shape column is cut from
// the right end of the item column, and font sizes outside the usable range are held within it.
TEST(LineSlipBody, IndentShapeColumnAndAbsurdSizes) {
    auto slip = baseSlip({{"", "　　ナット", "M8", "5", "個", "", "", "", ""}});
    slip.sunpou = true;
    const auto sheet = draw(slip, "[形状幅]=20\r\n");
    // The canvas is left in whatever font was drawn last, so the name and size of the data text
    // are set again before the width of a space is measured.
    sheet->canvas.font.name = print::kPGothic;
    sheet->canvas.setFontSize(10);
    const int space = sheet->canvas.textWidth("　");
    EXPECT_EQ(sheet->find("ナット")->at.x(), 260 + 2 * space);
    // A shape width of 20 mm is 280 units. The column then starts at 1600 - 280 = 1320, and its
    // text 10 units further in at 1330.
    EXPECT_EQ(sheet->find("M8")->at.x(), 1610 - 280);
    EXPECT_TRUE(sheet->has("形状・寸法"));

    // Sizes below the layout's minimum and far above the maximum, tried on both layouts because
    // each has its own minimum.
    const struct {
        const char* size;
        int rows;
    } sizes[] = {{"0", 24}, {"1", 24}, {"2", 36}, {"99999", 24}, {"99999", 36}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        const auto drawn = draw(baseSlip({{"", "ワッシャー", "", "1", "個", "", "", "", ""}}),
                                QStringLiteral("[ﾃﾞｰﾀ文字ﾌｫﾝﾄSIZE]=%1\r\n").arg(c.size), Job{'1', 1, c.rows});
        const auto t = drawn->find("ワッシャー");
        ASSERT_TRUE(t);
        // Turns the pixel height back into points. Adding 36, half of 72, makes up for as much as
        // half a pixel lost to rounding, so that the whole division does not land one point too
        // low.
        const int points = (-t->font.height * 72 + 36) / print_fixture::kDpi;
        EXPECT_GE(points, layoutOf(c.rows).minDataFontSize);
        EXPECT_LE(points, print::kMaxFontSize);
        EXPECT_TRUE(drawn->has("個"));
    }
}

// With a limit of 0 no text fits, so the size must come down to 2 and the loop must end there. A
// start of 1 is already under that floor and is kept, not raised, and a wide limit leaves the
// start size alone.
TEST(FitToWidth, StopsAtItsFloorWhateverTheStart) {
    const struct {
        int start, limit, reached;
    } cases[] = {{200, 0, 2}, {10, 0, 2}, {3, 0, 2}, {2, 0, 2}, {1, 0, 1}, {10, 100000, 10}};
    for (const auto& c : cases) {
        Sheet sheet;
        sheet.canvas.setFontSize(c.start);
        EXPECT_EQ(print::fitToWidth(sheet.canvas, "ボルト", c.limit), c.reached) << c.start;
        // The size found has to stay selected on the canvas as well as being returned, because the
        // text is drawn with it next.
        EXPECT_EQ(sheet.canvas.fontSize(), c.reached) << c.start;
    }
}

// Negative numbers show ▲ in place of the minus sign. The positive amount is padded with spaces to
// ten characters, "     3,700", while the negative one is not. Right edges are compared because
// figures are set flush right.
TEST(LineSlipBody, CellFormats) {
    const auto sheet = draw(baseSlip({{"", "a", "", "-3.5", "", "1234.5", "", "-240", ""},
                                      {"", "b", "", "1000000", "", "18.25", "", "3700", ""}}));
    const struct {
        const char* text;
        int right;
    } cells[] = {{"▲3.5", 1834},      {"1,234.5", 2320}, {"▲240", 2670},
                 {"1,000,000", 1834}, {"18.25", 2320},   {"     3,700", 2670}};
    for (const auto& c : cells) {
        const auto t = sheet->find(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(sheet->rightEdge(*t), c.right) << c.text;
        EXPECT_EQ(t->font.height, pixelsOf(12)) << c.text;
    }
}

// The figures B (tax-excluded), D (tax) and F (total) under the boxes.
std::array<QString, 3> totalsOf(const Sheet& sheet) {
    // Measured from kGridBottom, so the sheet must have been drawn without a margin file; a
    // shifted body would put the figures elsewhere.
    return print_fixture::bandFigures(sheet, kGridBottom);
}

// First case: 11000 + 1080 + 500 = 12,580 before tax; 10 % of 11000 is 1100 and 8 % of 1080 comes
// out as 86, so the tax is 1,186 and the total 13,766. With internal tax, 11000 and 10800 each
// contain 10000 net, which with the untaxed 500 gives 20,500 and a tax of 1,800.
TEST(LineSlipTotals, FiguresBySignTaxModeAndKind) {
    // The 1000 stands in the seventh and ninth fields, while the price and amount fields used by
    // the other kinds stay empty. The order form's total must therefore come from those other
    // fields.
    const Line order{"", "品", "", "1", "", "", "1000", "", "1000"};
    const print_fixture::TotalsCase cases[] = {
        // clang-format off
        {"external, mixed rates", '1', slip::kSotozei, {amountLine("", "11000"), amountLine("8", "1080"), amountLine("1", "500")}, "", false, {"    12,580", "1,186", "\\13,766"}},
        {"external return", '2', slip::kSotozei, {amountLine("", "-3000"), amountLine("8", "-100")}, "", false, {"▲3,100", "▲308", "\\▲3,408"}},
        {"internal, mixed rates", '4', slip::kUtizei, {amountLine("", "11000"), amountLine("8", "10800"), amountLine("1", "500")}, "", false, {"    20,500", "     1,800", "\\22,300"}},
        {"internal in brackets", '1', slip::kUtizei, {amountLine("8", "10800")}, "[かっこ]=1\r\n", false, {"    10,000", "(       800)", "\\10,800"}},
        {"internal return", '2', slip::kUtizei, {amountLine("", "-1100"), amountLine("8", "-108")}, "[かっこ]=1\r\n", false, {"▲1,100", "(▲108)", "\\▲1,208"}},
        {"non-taxable", '1', slip::kHikazeiMode, {amountLine("", "5000")}, "", false, {"", "", "\\5,000"}},
        {"non-taxable return", '4', slip::kHikazeiMode, {amountLine("", "-5000")}, "", false, {"", "", "\\▲5,000"}},
        {"order form: whole slip, zero tax left out", '5', slip::kSotozei, {order}, "", false, {"     1,000", "", "\\1,000"}},
        {"order form return", '5', slip::kSotozei, {Line{"", "品", "", "-1", "", "", "1000", "", "-1000"}}, "", false, {"▲     1,000", "", "\\▲1,000"}},
        {"receipt", '3', slip::kSotozei, {amountLine("", "5000")}, "", false, {}},
        {"quotation", '6', slip::kSotozei, {amountLine("", "5000")}, "", false, {}},
        {"zero sum", '1', slip::kSotozei, {amountLine("", "")}, "", false, {}},
        {"zero sum printed", '2', slip::kSotozei, {amountLine("", "0")}, "", true, {"         0", "0", "\\0"}},
        // clang-format on
    };
    // Both layouts must give the same figures, as their grids end at the same height and the sums
    // do not depend on the row pitch.
    for (const auto& c : cases)
        for (const int rows : {24, 36}) {
            SCOPED_TRACE(testing::Message() << c.description << ", " << rows << " lines");
            EXPECT_EQ(totalsOf(*draw(print_fixture::totalsSlip(c), c.ini, Job{c.kind, 1, rows})), c.figures);
        }
}

// Each page of a long slip shows its own rows' sum and tax, and they add up.
TEST(LineSlipTotalsPages, EachPageAddsUp) {
    std::vector<Line> lines;
    for (int i = 0; i < 30; ++i)
        lines.push_back(amountLine(i % 3 == 0 ? "8" : "", i < 24 ? "1000" : "-500"));
    auto slip = baseSlip(lines);
    const auto first = draw(slip, {}, Job{'2', 1, 24});
    // 8 reduced lines at 80 and 16 at 100 of tax.
    EXPECT_EQ(totalsOf(*draw(slip, {}, Job{'2', 1, 24})),
              (std::array<QString, 3>{"    24,000", "2,240", "\\26,240"}));
    // 2 reduced lines at -40 and 4 at -50.
    EXPECT_EQ(totalsOf(*draw(slip, {}, Job{'2', 2, 24})),
              (std::array<QString, 3>{"▲3,000", "▲280", "\\▲3,280"}));
}

// Each caption is drawn as two single characters and goes with two boxes. Three captions thus mean
// six boxes, and the non-taxable slip, which shows just a total, has two. The quotation keeps all
// six even in non-taxable mode.
TEST(LineSlipBody, CaptionsAndTotalsBoxesByKindAndTaxMode) {
    const struct {
        const char* description;
        QChar kind;
        int taxMode;
        const char* ini;
        int boxes;
        QStringList labels;
    } cases[] = {
        {"external tax", '1', slip::kSotozei, "", 6, {"税", "抜", "税", "額", "税", "込"}},
        {"internal tax shown",
         '2',
         slip::kUtizei,
         "[内税表示]=1\r\n[合計印刷]=1\r\n",
         6,
         {"税", "抜", "内", "税", "合", "計"}},
        {"non-taxable", '4', slip::kHikazeiMode, "", 2, {"合", "計"}},
        {"quotation keeps every box", '6', slip::kHikazeiMode, "", 6, {"税", "抜", "税", "額", "税", "込"}},
        {"receipt has none", '3', slip::kSotozei, "", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto slip = baseSlip();
        slip.taxMode = c.taxMode;
        const auto sheet = draw(slip, c.ini, Job{c.kind});
        EXPECT_EQ(print_fixture::bandBoxes(*sheet, kGridBottom), c.boxes);
        EXPECT_EQ(print_fixture::bandCaptions(*sheet, kGridBottom), c.labels);
        // The receipt swaps the price column for a place for the receiver's seal, so exactly one
        // of these two captions is found on each kind.
        EXPECT_EQ(sheet->has("受　領　印"), c.kind == '3');
        EXPECT_EQ(sheet->has("単　価"), c.kind != '3');
    }
}

// On 36 lines a reduced line is enough to set the last row apart. On 24 lines there must also be
// tax at 10 %; without it the title carries the reduced-rate suffix instead, at least for the
// kinds that show it.
TEST(LineSlipBody, TheLastRowIsSetApartForReducedRates) {
    const struct {
        const char* description;
        int rows;
        QChar kind;
        bool keigen;
        qint64 tax10;
        bool apart;
        bool fullLine; // a frame-wide line over the last row
    } cases[] = {
        {"36 lines, reduced lines", 36, '1', true, 0, true, true},
        {"36 lines, none", 36, '1', false, 0, false, false},
        {"24 lines, reduced lines only", 24, '1', true, 0, false, false},
        {"24 lines, reduced and 10 %", 24, '1', true, 100, true, false},
        {"24-line receipt, reduced and 10 %", 24, '3', true, 100, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto slip = baseSlip();
        slip.keigen = c.keigen;
        slip.totals.TAX10 = c.tax10;
        const auto sheet = draw(slip, {}, Job{c.kind, 1, c.rows});
        const auto& layout = layoutOf(c.rows);
        // This is 1026 + 23 * 120 = 3786 on 24 lines and 1026 + 35 * 80 = 3826 on 36.
        const int lastTop = kFirstRow + (layout.rowsPerSlip - 1) * layout.rowPitch;
        const auto rules = print_fixture::lastRowRules(*sheet, lastTop);
        // In a row set apart the column lines stop at its top edge; otherwise they run down to the
        // bottom of the grid.
        EXPECT_EQ(rules.columnBottom, c.apart ? lastTop : kGridBottom);
        // The receipt's and the 36-line slip's last row line is drawn again across.
        const bool receipt = c.kind == '3';
        // Kinds other than the receipt already have one ordinary line there, so a line drawn again
        // across the frame raises the count to two. The receipt starts from none.
        EXPECT_EQ(rules.fullLines, (receipt ? 0 : 1) + (c.fullLine ? 1 : 0));
    }
}

// The frame thickness from the ini also applies to the line under the heading, but not to the
// lines between rows: these stay solid and 2 wide on 24 lines, dotted and 1 wide on 36.
TEST(LineSlipBody, RowLinesPens) {
    const auto s24 = draw(baseSlip(), "[枠太さ]=6\r\n", Job{'1', 1, 24});
    const auto s36 = draw(baseSlip(), "[枠太さ]=6\r\n", Job{'1', 1, 36});
    // Finds the first horizontal line at this height that starts at the frame's left edge. Where
    // two lines lie on top of each other, the one drawn first decides.
    const auto penAt = [](const Sheet& sheet, int y) {
        for (const auto& l : sheet.lines())
            if (l.from.y() == y && l.to.y() == y && l.from.x() == 250) return l.pen;
        return platform::CanvasPen{};
    };
    EXPECT_EQ(penAt(*s24, kFirstRow).width, 6);
    EXPECT_EQ(penAt(*s24, kFirstRow + 120).width, 2);
    EXPECT_EQ(penAt(*s24, kFirstRow + 120).style, platform::PenStyle::Solid);
    EXPECT_EQ(penAt(*s36, kFirstRow + 80).width, 1);
    EXPECT_EQ(penAt(*s36, kFirstRow + 80).style, platform::PenStyle::Dot);
}

// Bank and account number are joined by a full-width space and start 10 units under the grid. The
// other kinds must leave them out even though the ini holds the same details.
TEST(LineSlipBank, LinesForInvoicesAndCopiesOnly) {
    const QString ini = "[振込先]=A銀行\r\n[口座番号]=1\r\n[名義]=名義\r\n[名義2]=名義2\r\n";
    for (const QChar kind : {'1', '2', '3', '4', '5', '6'}) {
        const auto sheet = draw(baseSlip(), ini, Job{kind});
        const auto bank = sheet->find("A銀行　1");
        if (kind != '2' && kind != '4') {
            EXPECT_FALSE(bank) << kind.toLatin1();
            continue;
        }
        ASSERT_TRUE(bank);
        EXPECT_EQ(bank->at, QPoint(250, kBody + 3860));
        EXPECT_EQ(bank->font.color, print::kindColour(print::PrintIni(), kind.digitValue()));
        // No second bank or number: the holders follow each other.
        const int h = sheet->canvas.textHeight("振");
        sheet->canvas.font = bank->font;
        // The holders come one text height apart, so the unused second bank leaves no gap between
        // the lines.
        EXPECT_EQ(sheet->find("名義")->at, QPoint(250, kBody + 3860 + h));
        EXPECT_EQ(sheet->find("名義2")->at, QPoint(250, kBody + 3860 + 2 * h));
        // Joining an empty second bank and number would leave a lone full-width space; that must
        // not be drawn as a line of its own.
        EXPECT_FALSE(sheet->has("　"));
    }
}

// The mark sits at the middle of the page height, 2033, moved by -2.5 mm or 35 units upwards. The
// slip's y origin of 10 mm is set as well to show that it does not move the mark.
TEST(LineSlipPunchMark, MiddleOfThePageShifted) {
    const auto sheet = draw(baseSlip(), "[パンチ穴線]=1\r\n[パンチ穴位置3]=-2.5\r\n[24/36yBase]=10\r\n");
    const auto lines = sheet->lines();
    ASSERT_FALSE(lines.empty());
    // Counts on the mark being the last line drawn on the page.
    EXPECT_EQ(lines.back().from, QPoint(0, 2033 - 35));
    EXPECT_EQ(lines.back().to, QPoint(110, 2033 - 35));
    EXPECT_EQ(lines.back().pen, (platform::CanvasPen{Qt::black, 1, platform::PenStyle::Dot}));

    // Without the key no line may begin at the page's left edge, which is where the mark would
    // start.
    const auto off = draw(baseSlip());
    for (const auto& l : off->lines())
        EXPECT_NE(l.from.x(), 0);
}

// Whole runs on the printer and the recorder.
using LineJob = print_fixture::LayoutRun;

// Compares whole texts, so a title with a suffix does not count as the plain title.
bool pageHas(const LineJob& run, int page, const QString& text) {
    for (const auto& t : run.recorder.GetPage(page).texts())
        if (t.text == text) return true;
    return false;
}

// Thirty rows make two groups and "56" two kinds, hence four pages. All kinds of the first group
// come before the second group, so the order is 5, 6 for rows 1 to 24 and then 5, 6 for rows 25 to
// 30.
TEST(LineLayoutRun, KindsByRowGroupOnePerPage) {
    LineJob run;
    const auto result = print::printLineLayout(run.printer, run.previewSink, run.request(30, "56"), 24);
    ASSERT_EQ(result.outcome, print::LayoutOutcome::Printed) << result.error.toStdString();
    ASSERT_EQ(run.recorder.PageCount(), 4);
    EXPECT_EQ(run.marks(0).join(' '), "1024 " + rowsText(1, 24));
    EXPECT_EQ(run.marks(1).join(' '), "1024 " + rowsText(1, 24));
    EXPECT_EQ(run.marks(2).join(' '), "1024-2 " + rowsText(25, 30));
    EXPECT_EQ(run.marks(3).join(' '), "1024-2 " + rowsText(25, 30));
    for (int p : {0, 2})
        EXPECT_TRUE(pageHas(run, p, "発注書")) << p;
    for (int p : {1, 3})
        EXPECT_TRUE(pageHas(run, p, "見積依頼書")) << p;
    // One dialog serves the whole run, not one for each kind or page.
    EXPECT_EQ(run.dialogs, 1);
    EXPECT_TRUE(QFile::exists(run.dir.file("PRINT24.ixi")));
    // The recorder takes its page size from the printer, so the preview has the same pixels as the
    // paper.
    EXPECT_EQ(run.recorder.GetPage(0).size(), run.printer.pageSizePixels());
}

// The number of pages is the kinds times the groups needed for the filled lines, with at least one
// group. So 25 lines with "12" give 2 * 2 = 4 pages, and a slip without lines still gives one page
// for each of "123".
TEST(LineLayoutRun, PageCountsAndNoBlankPage) {
    const struct {
        int rows, lines, gridRows;
        QString kinds;
        int pages;
    } cases[] = {
        {24, 24, 24, "1", 1}, {24, 24, 30, "1", 1}, {24, 25, 25, "12", 4},
        {36, 36, 36, "4", 1}, {36, 37, 40, "4", 2}, {36, 0, 3, "123", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.lines << " lines");
        LineJob run;
        auto request = run.request(c.gridRows, c.kinds);
        // The last filled row decides, not the size of the grid: 24 lines in a grid of 30 rows
        // must not bring out a blank second page.
        request.slip.lastRow = c.lines;
        ASSERT_EQ(print::printLineLayout(run.printer, run.printerSink, request, c.rows).outcome,
                  print::LayoutOutcome::Printed);
        EXPECT_EQ(run.printer.pagesBegun(), c.pages);
    }
}

TEST(LineLayoutRun, ContinuousPrintingSkipsTheDialogOnThePrinterOnly) {
    LineJob run;
    auto request = run.request(3);
    request.noPrnDialog = true;
    ASSERT_EQ(print::printLineLayout(run.printer, run.printerSink, request, 36).outcome,
              print::LayoutOutcome::Printed);
    EXPECT_EQ(run.dialogs, 0);
    EXPECT_FALSE(QFile::exists(run.dir.file("PRINT24.ixi")));
    ASSERT_EQ(print::printLineLayout(run.printer, run.previewSink, request, 36).outcome,
              print::LayoutOutcome::Printed);
    EXPECT_EQ(run.dialogs, 1);
    EXPECT_TRUE(QFile::exists(run.dir.file("PRINT24.ixi")));
}

// The bad cell is in row 29, which belongs to the second slip. The run must still fail before
// beginDoc, so every row has to be checked before the first page is started.
TEST(LineLayoutRun, ACellThatIsNotANumberStopsBeforeTheJob) {
    LineJob run;
    auto request = run.request(30, "1");
    request.slip.rows.setCell(slip::SlipCells::tanka, 29, "十");
    const auto result = print::printLineLayout(run.printer, run.printerSink, request, 24);
    EXPECT_EQ(result.outcome, print::LayoutOutcome::Failed);
    EXPECT_TRUE(result.error.startsWith("29行目の「十」")) << result.error.toStdString();
    EXPECT_FALSE(run.printer.log().join(' ').contains("beginDoc"));
}

// The origin is read in millimetres from PRINT.ixi. A huge value is held to 1000 mm and text that
// is no number counts as 0.
TEST(LineLayoutRun, SlipOriginFromTheSettingsHeldOnThePage) {
    const struct {
        const char* ini;
        int mm;
    } cases[] = {{"[24/36xBase]=5\r\n", 5}, {"[24/36xBase]=99999999\r\n", 1000}, {"[24/36xBase]=abc\r\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        LineJob run;
        writeBytes(run.dir.file("PRINT.ixi"), platform::toCp932(c.ini));
        ASSERT_EQ(print::printLineLayout(run.printer, run.previewSink, run.request(1), 24).outcome,
                  print::LayoutOutcome::Printed);
        // Rebuilds the logical page from the printer's pixel size, so that the expected position
        // goes through the same scaling as the printed one.
        const print::LogicalPage page =
            print::makeLogicalPage(run.printer.pageSizePixels(), print::kLogicalHeightA4);
        // Makes the test fail when the label is not on the page at all; otherwise the loop would
        // pass without checking anything.
        bool found = false;
        for (const auto& t : run.recorder.GetPage(0).texts())
            if (t.text == "伝票№") {
                found = true;
                EXPECT_EQ(t.at.x(), page.x(2180) + page.mmX(c.mm));
            }
        EXPECT_TRUE(found);
    }
}

// A 24-line invoice and a 36-line slip copy for a person to look at.
TEST(LineLayoutPictures, RenderA24AndA36LinePage) {
    auto slip = print_fixture::pictureSlip();
    // Reduced lines together with tax at 10 % set the last row apart on both layouts, so the
    // pictures show that row as well as the shape column.
    slip.keigen = true;
    slip.totals.TAX10 = slip::moneyFromWhole(900);
    slip.sunpou = true;
    const QString ini = print_fixture::kPictureIni + "[形状幅]=25\r\n";
    for (const auto& [rows, kind, name] :
         {std::tuple{24, '2', "line_layout_24.png"}, std::tuple{36, '4', "line_layout_36.png"}}) {
        const auto sheet = draw(slip, ini, Job{QChar(kind), 1, rows});
        EXPECT_GT(sheet->savePicture(name), 1000) << name;
        EXPECT_TRUE(sheet->has("ワッシャー"));
    }
}

} // namespace
