/*
 * Checks the pieces of a printed slip against exact texts, positions and fonts. The formatting
 * tests run tables of cases through functions that return text. The drawing tests hand a canvas
 * and a logical page to a print function, then read the recorded operations back, so a moved
 * offset or a changed font size shows up here. The logo tests put real files in temporary folders
 * and compare the image or the message that comes back. The last of them sets a global file fault
 * hook, which has to be cleared after each run.
 */
#include "print/slip_blocks.h"

#include "print_fixture.h"
#include "test_support.h"

#include <QFile>
#include <stdexcept>
#include <unistd.h>

using print_fixture::Sheet;

namespace {

using print_fixture::pixelsOf;

// An old number takes the place of both bangou and the prefix: "X-12" with prefix "A" stays
// "X-12". The group is appended from 2 on, whichever number was used, so group 1 prints "1024" and
// group 3 with prefix "A" prints "A1024-3".
TEST(SlipBlocks, SlipNumberText) {
    const struct {
        const char* bangou;
        const char* oldNum;
        const char* prefix;
        int group;
        const char* expected;
    } cases[] = {
        {"1024", "", "", 1, "1024"},      {"1024", "", "", 2, "1024-2"},     {"1024", "", "A", 3, "A1024-3"},
        {"1024", "X-12", "A", 1, "X-12"}, {"1024", "X-12", "", 2, "X-12-2"},
    };
    for (const auto& c : cases) {
        print::SlipSnapshot s;
        s.bangou = c.bangou;
        s.oldNum = c.oldNum;
        EXPECT_EQ(print::slipNumberText(s, c.prefix, c.group), QString(c.expected)) << c.expected;
    }
}

// Money counts ten-thousandths of a yen, so the raw 15000 is 1.5 yen and prints as 2. The width is
// a minimum, filled with spaces on the left: ▲10 takes three places and gets seven spaces to reach
// 10. A longer amount is not cut, as the 14 characters of 12,345,678,901 at width 10 show. Width 0
// means no padding.
TEST(SlipBlocks, AmountFormats) {
    const struct {
        slip::Money value;
        int width;
        const char* expected;
    } cases[] = {
        {slip::moneyFromWhole(10000), 10, "    10,000"},
        {slip::moneyFromWhole(800), 10, "       800"},
        {slip::moneyFromWhole(1234567), 0, "1,234,567"},
        {slip::moneyFromWhole(0), 0, "0"},
        {slip::moneyFromWhole(-3000), 0, "▲3,000"},
        {slip::moneyFromWhole(-10), 10, "       ▲10"},
        {15000, 0, "2"}, // 1.5 yen: half away from zero
        {slip::moneyFromWhole(12345678901LL), 10, "12,345,678,901"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(print::formatAmount(c.value, c.width), QString::fromUtf8(c.expected)) << c.expected;
}

// The decimals are an upper limit, not a fixed count: "100" at 2 stays "100" and "1234.5" at 2
// gets no added zero. Digits past the limit are rounded, so "0.1235" at 3 becomes 0.124. A minus
// sign turns into ▲ even when the whole part is zero.
TEST(SlipBlocks, QuantityAndPriceCells) {
    const struct {
        const char* cell;
        int decimals;
        const char* expected;
    } cases[] = {
        {"-2.5", 3, "▲2.5"},
        {"1234.5", 2, "1,234.5"},
        {"12345678", 3, "12,345,678"},
        {"0.1235", 3, "0.124"},
        {"-0.001", 3, "▲0.001"},
        {"100", 2, "100"},
        {"", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(print::formatCellNumber(c.cell, c.decimals), QString(c.expected)) << c.cell;
    // Text that is not a number as a whole has to throw. Otherwise "12a" could print as 12, and a
    // lone minus sign as an amount.
    EXPECT_THROW(print::formatCellNumber("12a", 3), std::invalid_argument);
    EXPECT_THROW(print::formatCellNumber("-", 2), std::invalid_argument);
}

// Kinds 1 to 4 have a fixed phrase, while kind 5 looks at hatyuuCaption and kind 6 at iraiCaption.
// Spaces inside the caption do not count, neither full-width nor ASCII ones, so "注 文 書" gives the
// same phrase as "注文書". For kind 6 the spelling 見積り依頼書 is accepted too.
TEST(SlipBlocks, PhraseFollowsTheBoxCaption) {
    const struct {
        int kind;
        const char* hatyuu;
        const char* irai;
        const char* expected;
    } cases[] = {
        {1, "発注書", "見積依頼書", "下記の通り納品申し上げます。"},
        {2, "発注書", "見積依頼書", "下記の通り請求申し上げます。"},
        {3, "発注書", "見積依頼書", "下記の通り納品致しました。"},
        {4, "発注書", "見積依頼書", "下記の通り納品申し上げます。"},
        {5, "発　注　書", "見積依頼書", "下記の通り発注いたします。"},
        {5, "注文書", "見積依頼書", "下記の通り注文いたします。"},
        {5, "注 文 書", "見積依頼書", "下記の通り注文いたします。"},
        {5, "購入書", "見積依頼書", ""},
        {6, "発注書", "見積り依頼書", "下記項目の見積をお願い致します。"},
        {6, "発注書", "見積書", ""},
    };
    for (const auto& c : cases) {
        print::SlipSnapshot s;
        s.hatyuuCaption = c.hatyuu;
        s.iraiCaption = c.irai;
        EXPECT_EQ(print::kindPhrase(c.kind, s), QString(c.expected)) << c.kind << " " << c.hatyuu;
    }
}

// The column shared by the ColumnFit tests. Text starts 10 units inside its left edge, which is
// why the tests expect x = 260 for left = 250. Changing a value here changes the expected
// positions and the limits of 1330 below.
print::ColumnFit itemColumn(int startSize, double width = 1350) {
    print::ColumnFit fit;
    fit.left = 250;
    fit.width = width;
    fit.rowTop = 950;
    fit.startSize = startSize;
    return fit;
}

TEST(ColumnFit, LeadingIdeographicSpacesIndentAndNarrow) {
    Sheet sheet;
    sheet.canvas.font.name = print::kPGothic;
    sheet.canvas.setFontSize(10);
    // Measured at 10 points before drawing, because textWidth answers for the font the canvas
    // holds at that moment. Each leading full-width space moves the text right by this width and
    // is not drawn as part of it, so "ボルト" is found on its own at 260 + 2 * space.
    const int space = sheet.canvas.textWidth("　");
    print::drawColumnFit(sheet.canvas, sheet.logical, "　　ボルト", itemColumn(10));
    const auto t = sheet.find("ボルト");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at.x(), 260 + 2 * space);
    EXPECT_EQ(t->font.height, pixelsOf(10));
}

TEST(ColumnFit, TooWideBelowEightPointsSplitsInTwoLines) {
    Sheet sheet;
    sheet.canvas.font.name = print::kPGothic;
    // Ten characters five times over, 50 in all, which is too wide for 1350 units even at 8
    // points.
    const QString text = QString("ステンレス六角ボルト").repeated(5);
    print::drawColumnFit(sheet.canvas, sheet.logical, text, itemColumn(10));
    const auto texts = sheet.texts();
    ASSERT_EQ(texts.size(), 2u);
    // The split must neither lose nor repeat a character, so both lines joined give the input
    // again. They stand 15 and 65 below the row's top, which is 50 apart.
    EXPECT_EQ(texts[0].text + texts[1].text, text);
    EXPECT_EQ(texts[0].at, QPoint(260, 950 + 15));
    EXPECT_EQ(texts[1].at, QPoint(260, 950 + 65));
    EXPECT_EQ(texts[0].font.height, pixelsOf(8));
    // The first line is as long as fits in the column less 20.
    sheet.canvas.setFontSize(8);
    EXPECT_LE(sheet.canvas.textWidth(texts[0].text), 1330);
    // One more character would pass the limit, so the break comes as late as possible. Together
    // with the check before it, this pins the break to one position.
    EXPECT_GT(sheet.canvas.textWidth(text.left(texts[0].text.size() + 1)), 1330);
}

// The two limits differ: shrinking needs the text within the width less 30, a line at 8 points
// within the width less 20. With width = w8 + 20 these are w8 - 10 and exactly w8. The text is
// thus too wide at 7 points for the first limit, yet fits the second whole at 8, and one line is
// printed.
TEST(ColumnFit, NoBreakPointPrintsOneLineAtEight) {
    Sheet sheet;
    sheet.canvas.font.name = print::kPGothic;
    const QString text = "ab";
    sheet.canvas.setFontSize(8);
    const int w8 = sheet.canvas.textWidth(text);
    sheet.canvas.setFontSize(7);
    const int w7 = sheet.canvas.textWidth(text);
    // Wider than the shrink limit at 7 points, within the split limit at 8.
    const double width = w8 + 20;
    // Holds the test to its premise. If a font's 7-point text were more than 10 units narrower
    // than its 8-point text, shrinking would succeed at 7 and the case below would not be reached.
    ASSERT_GT(w7, width - 30);
    print::drawColumnFit(sheet.canvas, sheet.logical, text, itemColumn(10, width));
    const auto texts = sheet.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, text);
    EXPECT_EQ(texts[0].font.height, pixelsOf(8));
}

TEST(ColumnFit, AbsurdStartSizesStopAtTheirFloors) {
    const struct {
        int start;
        const char* text;
        int lines;
    } cases[] = {{100000, "ナット", 1}, {-5, "ナット", 1}, {0, "ワッシャー", 1}, {1, "ナット", 1}};
    for (const auto& c : cases) {
        Sheet sheet;
        sheet.canvas.font.name = print::kPGothic;
        print::drawColumnFit(sheet.canvas, sheet.logical, c.text, itemColumn(c.start));
        const auto texts = sheet.texts();
        ASSERT_EQ(int(texts.size()), c.lines) << c.start;
        EXPECT_EQ(texts[0].text, QString(c.text));
        // The font height is negative, in pixels, hence the minus sign. The integer division
        // rounds down, so 8 points kept as whole pixels can come back as 7: at 600 dpi, 66 * 72 /
        // 600 is 7.92. That is why the lower bound is 7.
        const int points = -texts[0].font.height * 72 / print_fixture::kDpi;
        EXPECT_GE(points, 7) << c.start; // shrunk from 200 to fit, or raised to 8
        EXPECT_LE(points, print::kMaxFontSize) << c.start;
    }
    // A column narrower than any character: down to 2 points, then the split at 8.
    Sheet narrow;
    // With a width of 5 both limits fall below zero (5 - 30 and 5 - 20), so no character can fit.
    // Shrinking and splitting still have to end, and something has to be printed.
    print::drawColumnFit(narrow.canvas, narrow.logical, "ボルト", itemColumn(10, 5));
    EXPECT_FALSE(narrow.texts().empty());
}

// The wider text is drawn in one piece and the narrower one character by character, with the
// difference shared among the gaps between its characters. XYZ has two gaps, so each gets half of
// w1 less its own width. This is why X, Y and Z are looked up as separate texts.
TEST(FreeTexts, NarrowerTextIsSpreadToTheWiderWidth) {
    Sheet sheet;
    print::drawFreeTexts(sheet.canvas, sheet.logical,
                         print::PrintIni::fromText("[TEXT1]=ABCDEF\r\n[TEXT2]=XYZ\r\n[TEXT1SIZE]=12\r\n"));
    const auto one = sheet.find("ABCDEF");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->at, QPoint(1700, 280));
    EXPECT_EQ(one->font.height, pixelsOf(12));
    const auto x = sheet.find("X"), y = sheet.find("Y"), z = sheet.find("Z");
    ASSERT_TRUE(x && y && z);
    EXPECT_EQ(x->at, QPoint(1700, 320));
    // Widths are measured in the first text's font, so these checks hold only while both texts are
    // drawn in the same one.
    sheet.canvas.font = one->font;
    const int w1 = sheet.canvas.textWidth("ABCDEF");
    const int gap = (w1 - sheet.canvas.textWidth("XYZ")) / 2;
    EXPECT_EQ(y->at.x(), 1700 + sheet.canvas.textWidth("X") + gap);
    // Halving in whole numbers can lose one unit, so the end of Z may fall one short of the right
    // edge of ABCDEF but not past it.
    const int end = z->at.x() + sheet.canvas.textWidth("Z");
    EXPECT_LE(end, 1700 + w1);
    EXPECT_GE(end, 1700 + w1 - 1);
}

// A single character has no inner gap to take up the difference, so it is drawn as it stands, as
// is a text without a partner. The offsets count in steps of 14 units: LEFT=10 moves 1700 to 1840,
// and TOP=-2 moves 320 to 292.
TEST(FreeTexts, OneCharacterAndSingleTextsDrawPlainly) {
    const struct {
        const char* ini;
        std::vector<std::pair<const char*, QPoint>> drawn;
    } cases[] = {
        {"[TEXT1]=ABCDEF\r\n[TEXT2]=X\r\n", {{"ABCDEF", {1700, 280}}, {"X", {1700, 320}}}},
        {"[TEXT2]=ONLY\r\n[TEXT2LEFT]=10\r\n[TEXT2TOP]=-2\r\n", {{"ONLY", {1840, 292}}}},
        {"[TEXT1]=SAME\r\n[TEXT2]=EVEN\r\n", {{"SAME", {1700, 280}}, {"EVEN", {1700, 320}}}},
    };
    for (const auto& c : cases) {
        Sheet sheet;
        print::drawFreeTexts(sheet.canvas, sheet.logical, print::PrintIni::fromText(c.ini));
        const auto texts = sheet.texts();
        ASSERT_EQ(texts.size(), c.drawn.size()) << c.ini;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, QString(c.drawn[i].first));
            EXPECT_EQ(texts[i].at, c.drawn[i].second);
        }
    }
}

// Each item has its own settings keys, and the offsets again count 14 units a step: 社名TOP=2 moves
// the name from 360 to 388, telLEFT=-1 moves the telephone line from 1700 to 1686. Other items
// must stay where they are. The fax line comes from the settings, not from company, and the 20
// that ends company is the size of the name.
TEST(CompanyBlock, ItemsAtTheirOffsetsNameBold) {
    Sheet sheet;
    const auto ini = print::PrintIni::fromText("[社名TOP]=2\r\n[telLEFT]=-1\r\n[支店FONT]=ＭＳ 明朝\r\n"
                                               "[fax]=FAX 03-1111-2222\r\n[支店SIZE]=13\r\n");
    print::CompanyTexts company{"株式会社みるそか", "東京支店", "〒100-0001", "東京都千代田区1-1", "ビル3F",
                                "TEL 03-1111-1111", 20};
    print::drawCompanyBlock(sheet.canvas, sheet.logical, ini, company);
    const struct {
        const char* text;
        QPoint at;
        bool bold;
        const char* face;
        int size;
    } expected[] = {
        {"株式会社みるそか", {1700, 388}, true, "ＭＳ ゴシック", 20},
        {"東京支店", {1700, 440}, false, "ＭＳ 明朝", 13},
        {"〒100-0001", {1700, 500}, false, "ＭＳ 明朝", 11},
        {"東京都千代田区1-1", {1700, 560}, false, "ＭＳ 明朝", 11},
        {"ビル3F", {1700, 620}, false, "ＭＳ 明朝", 11},
        {"TEL 03-1111-1111", {1686, 680}, false, "ＭＳ 明朝", 11},
        {"FAX 03-1111-2222", {1700, 740}, false, "ＭＳ 明朝", 11},
    };
    for (const auto& e : expected) {
        const auto t = sheet.find(e.text);
        ASSERT_TRUE(t) << e.text;
        EXPECT_EQ(t->at, e.at) << e.text;
        EXPECT_EQ(t->font.bold, e.bold) << e.text;
        EXPECT_EQ(t->font.name, QString(e.face)) << e.text;
        EXPECT_EQ(t->font.height, pixelsOf(e.size)) << e.text;
    }
}

struct BankCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    print::BankAccounts accounts;
    std::vector<QString> lines;
    int size;
};
// The test library finds this by the type of its argument, so it has to stay in the same namespace
// as BankCase. Without it a failure would list the raw bytes of the case.
void PrintTo(const BankCase& c, std::ostream* os) {
    *os << c.name;
}

class BankLines : public testing::TestWithParam<BankCase> {};

// The sheet holds exactly lines, one under the other from top, at size.
void expectBankLines(const Sheet& sheet, const std::vector<QString>& lines, QPoint top, int size) {
    const auto texts = sheet.texts();
    // An ASSERT returns from this helper alone, and the calling test goes on. It also keeps the
    // loop below from reading past the end of lines.
    ASSERT_EQ(texts.size(), lines.size());
    // The line spacing is the text height in the font that drawing left on the canvas. Call this
    // helper right after drawing, before anything else sets a font.
    const int h = sheet.canvas.textHeight("振");
    for (std::size_t k = 0; k < texts.size(); ++k) {
        EXPECT_EQ(texts[k].text, lines[k]);
        EXPECT_EQ(texts[k].at, top + QPoint(0, int(k) * h));
        EXPECT_EQ(texts[k].font.height, pixelsOf(size));
    }
}

TEST_P(BankLines, LinesAndSize) {
    const BankCase& c = GetParam();
    Sheet sheet;
    print::drawBankLines(sheet.canvas, sheet.logical, print::PrintIni(), c.accounts, 260, 1920);
    expectBankLines(sheet, c.lines, QPoint(260, 1920), c.size);
}

// Long in bytes, narrow on paper: the byte rule alone decides.
const QString k62 = QString("l").repeated(60); // + "　": 62 bytes
// The full-width space between bank and number counts as two bytes, not the three it takes in
// UTF-8: 70 + 2 = 72.
const QString k72 = QString("l").repeated(70); // 72 bytes

// The accounts read bank, number, holder, twice over. A holder shared by both banks is printed
// once, after the two bank lines. The number of lines alone does not set the size: two_holders and
// second_holder_without_bank both give four lines, but at 6 and 9 points. A bank line of 62 bytes
// goes down to 8 points and one of 72 bytes to 7, though both are narrow enough on paper.
INSTANTIATE_TEST_SUITE_P(
    Cases, BankLines,
    testing::Values(BankCase{"first_account",
                             {"みるそか銀行", "普通123", "ミルソカ", "", "", ""},
                             {"みるそか銀行　普通123", "ミルソカ"},
                             9},
                    BankCase{"second_bank_shared_holder",
                             {"A銀行", "1", "名義", "B銀行", "2", ""},
                             {"A銀行　1", "B銀行　2", "名義"},
                             9},
                    BankCase{"two_holders",
                             {"A銀行", "1", "名義", "B銀行", "2", "名義2"},
                             {"A銀行　1", "名義", "B銀行　2", "名義2"},
                             6},
                    BankCase{"second_holder_without_bank",
                             {"A銀行", "1", "名義", "", "2", "名義2"},
                             {"A銀行　1", "名義", "　2", "名義2"},
                             9},
                    BankCase{"long_line_62_bytes", {k62, "", "H", "", "", ""}, {k62 + "　", "H"}, 8},
                    BankCase{"long_line_72_bytes", {k72, "", "H", "", "", ""}, {k72 + "　", "H"}, 7},
                    BankCase{"wider_than_the_box",
                             {"A", "1", QString("名").repeated(60), "", "", ""},
                             {"A　1", QString("名").repeated(60)},
                             8}),
    [](const testing::TestParamInfo<BankCase>& info) { return std::string(info.param.name); });

// This style puts the holder between bank and number and keeps each account on one line. A second
// bank without its own holder takes the first one's. The size stays 9 even for a number of 80
// digits, unlike the byte rule of the other style.
TEST(BankLines, FormTwoGivesOneLinePerAccountInTheCaptionFont) {
    const struct {
        print::BankAccounts accounts;
        std::vector<QString> lines;
    } cases[] = {
        {{"A銀行", "1", "名義", "", "", ""}, {"A銀行　名義　1"}},
        {{"A銀行", "1", "名義", "B銀行", "2", "名義2"}, {"A銀行　名義　1", "B銀行　名義2　2"}},
        {{"A銀行", "1", "名義", "B銀行", "2", ""}, {"A銀行　名義　1", "B銀行　名義　2"}},
        // A second holder without a second bank has no line.
        {{"A銀行", QString("1").repeated(80), "名義", "", "2", "名義2"},
         {"A銀行　名義　" + QString("1").repeated(80)}},
    };
    for (const auto& c : cases) {
        Sheet sheet;
        print::drawBankLines(sheet.canvas, sheet.logical,
                             print::PrintIni::fromText("[固定文字ﾌｫﾝﾄFONT]=ＭＳ 明朝\r\n"), c.accounts, 250,
                             3895, print::BankStyle::FormTwo);
        expectBankLines(sheet, c.lines, QPoint(250, 3895), 9);
        for (const auto& t : sheet.texts())
            EXPECT_EQ(t.font.name, "ＭＳ 明朝");
    }
}

} // namespace

#include "platform/file_faults.h"
#include "print/logo.h"

#include <QScopeGuard>
#include <cerrno>

namespace {

// The dotted edge lies left of the quantity column, which starts at 1600 units or 2400 pixels.
// Placed by pixels it is 2400 - 262 = 2138. Placed by units it is 1600 - 175 = 1425, times 1.5 is
// 2137.5, cut to 2137.
TEST(TableGrid, ShapeEdgeAndColumnPen) {
    // At 1.5 device pixels per unit a 12.5 mm shape column is 175 units or
    // 262 pixels wide, so its edge placed by units and by pixels differ.
    const struct {
        const char* description;
        bool shapeColumn, edgeInUnits;
        std::optional<int> columnPen;
        int dottedX; // 0: no dotted line
        int columnWidth;
    } cases[] = {
        {"edge by pixels, frame pen after it", true, false, {}, 2138, 5},
        {"edge by units, columns in their own pen", true, true, 1, 2137, 1},
        {"no shape column: the rules' pen", false, false, {}, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        preview::RecordedPage page{QSize(4317, 6099), 600, 600};
        preview::RecordingCanvas canvas{page};
        const print::LogicalPage logical = print::makeLogicalPage(page.size(), print::kLogicalHeightA4);
        print::TableGrid grid;
        grid.top = 830;
        grid.frameWidth = 5;
        grid.shapeColumn = c.shapeColumn;
        grid.shapeW = 175;
        grid.shapeWpx = 262;
        grid.shapeEdgeInUnits = c.edgeInUnits;
        grid.columnPenWidth = c.columnPen;
        // The rules must be drawn before the columns. When no column pen is given, the columns use
        // whatever pen the canvas holds, and in the last case that is the width 2 left behind by
        // the rules.
        print::drawTableRules(canvas, logical, grid);
        print::drawTableColumns(canvas, logical, grid);

        int dotted = 0, columnWidth = 0;
        for (const auto& op : page.ops()) {
            const auto* l = std::get_if<preview::LineOp>(&op);
            // Only vertical lines matter here. Their positions are recorded in device pixels, so
            // 2400 below is a pixel position and not a logical one.
            if (!l || l->from.x() != l->to.x()) continue;
            if (l->pen.style == platform::PenStyle::Dot) dotted = l->from.x();
            if (l->from.x() == 2400) columnWidth = l->pen.width; // the quantity column's left line
        }
        EXPECT_EQ(dotted, c.dottedX);
        EXPECT_EQ(columnWidth, c.columnWidth);
    }
}

// A relative name is looked up in the settings folder, while a full path works even when that
// folder does not exist. A name that leads to no readable picture gives a null image, whether the
// content is wrong, the file is missing or the name is that of a folder.
TEST(Logo, RelativeToTheSettingsFolderAndNothingWhenNotAPicture) {
    testing_support::TempFolder folder;
    QImage picture(30, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder.file("logo.png")));
    testing_support::writeBytes(folder.file("fake.png"), "this is no picture");
    testing_support::writeBytes(folder.file("sub/empty.bmp"), QByteArray());

    EXPECT_EQ(print::loadLogo(folder.path(), "logo.png").size(), QSize(30, 10));
    EXPECT_EQ(print::loadLogo("/nowhere", folder.file("logo.png")).size(), QSize(30, 10));
    for (const char* name : {"fake.png", "sub/empty.bmp", "missing.png", "", "sub"})
        EXPECT_TRUE(print::loadLogo(folder.path(), name).isNull()) << name;
}

// A picture in the settings folder that is not the program's own (a link,
// a file with a second name) is not read, as every file there; a picture
// elsewhere is read where the person's path leads.
TEST(Logo, OnlyTheProgramsOwnFileInTheSettingsFolder) {
    testing_support::TempFolder folder, elsewhere;
    QImage picture(30, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(elsewhere.file("theirs.bmp")));
    ASSERT_TRUE(QFile::link(elsewhere.file("theirs.bmp"), folder.file("linked.bmp")));
    // A second name for the same file, not a link that points to it. Such a name can only be made
    // within one file system, so both temporary folders have to be on the same one.
    ASSERT_EQ(::link(QFile::encodeName(elsewhere.file("theirs.bmp")).constData(),
                     QFile::encodeName(folder.file("second.bmp")).constData()),
              0);
    ASSERT_TRUE(QFile::link(elsewhere.file("theirs.bmp"), elsewhere.file("linked there.bmp")));
    EXPECT_TRUE(print::loadLogo(folder.path(), "linked.bmp").isNull());
    EXPECT_TRUE(print::loadLogo(folder.path(), "second.bmp").isNull());
    EXPECT_EQ(print::loadLogo(folder.path(), elsewhere.file("linked there.bmp")).size(), QSize(30, 10));
}

// Whatever stands at the logo's name, in the settings folder or at a path
// elsewhere, is read by one rule (print_fixture::forEveryPicturePlace), and the
// check that a picture is there says the same; a pipe is never waited on.
TEST(Logo, WhatStandsAtTheNameIsReadByOneRule) {
    print_fixture::forEveryPicturePlace("logo.png",
                                        [](const QString& settings, const QString& named, bool read) {
                                            const QImage logo = print::loadLogo(settings, named);
                                            EXPECT_EQ(logo.isNull(), !read);
                                            // A null image has no size to compare, so the size is
                                            // checked only where a picture is expected.
                                            if (read) {
                                                EXPECT_EQ(logo.size(), QSize(30, 10));
                                            }
                                            EXPECT_EQ(print::lookLogo(settings, named).found(), read);
                                        });
}

// A logo that could not be looked at or read is no "no logo": its file and
// why are said before the slip prints without it.
TEST(Logo, ALookThatCannotTellIsSaid) {
    const struct {
        bool inSettings;
        platform::FileOp failing;
    } cases[] = {{true, platform::FileOp::Look},
                 {true, platform::FileOp::Open},
                 {true, platform::FileOp::Read},
                 {false, platform::FileOp::Open},
                 {false, platform::FileOp::Read}};
    for (const auto& c : cases)
        for (const int error : {EIO, EACCES, EPERM}) {
            SCOPED_TRACE(std::to_string(c.inSettings) + " " + std::to_string(int(c.failing)) + " " +
                         std::to_string(error));
            testing_support::TempFolder settings, elsewhere;
            const QString path = (c.inSettings ? settings : elsewhere).file("logo.png");
            testing_support::writeBytes(path, print_fixture::pngBytes());
            const QString named = c.inSettings ? QStringLiteral("logo.png") : path;
            // Set after the picture is written, so the writing itself is not disturbed. Only the
            // chosen operation on logo.png gets the error; every other call gets 0 and goes
            // through.
            platform::setFileFaultHook([&c, error](platform::FileOp op) {
                return op == c.failing && platform::faultName() == "logo.png" ? error : 0;
            });
            // The hook is global and holds a reference to c, so it must not outlive this round.
            // Being declared after the two folders, the guard runs before they are removed.
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            const QString cause = platform::cannotTellLine("[ " + path + " ]", platform::errnoWords(error));
            const platform::Found<QImage> look = print::lookLogo(settings.path(), named);
            EXPECT_TRUE(look.failed());
            EXPECT_FALSE(look.refused());
            EXPECT_EQ(look.cause(), cause);
            // Scripted only after lookLogo has run, so the single message expected below is the
            // one loadLogo shows. The slip then goes on with a null logo.
            testing_support::ScriptedDialogs dialogs({6});
            EXPECT_TRUE(print::loadLogo(settings.path(), named).isNull());
            EXPECT_EQ(dialogs.messages(), QStringList{print::logoNotice(cause)});
        }
}

} // namespace
