// The statement's pages as they are drawn: heading, customer and company
// blocks, period box, summary, table and foot, at the positions the
// layout gives them on the logical page.
#include "print/receipt_fixture.h"
#include "statement_print_fixture.h"

#include <array>
#include <cstdlib>

using namespace statement_print_fixture;
using statements::kBilled;
using statements::kCarryOver;
using statements::kNet;
using statements::kPayment;
using statements::kPrevious;
using statements::kTax;

namespace {

// The figures agree with each other: 3700 + 3086 - 240 + 1000 = 7546, the tax is 754 with the
// fraction dropped, and the total is 8300. The rows bring an indented item, a return with negative
// quantity and an item long enough to wrap into the pictures.
QList<Row> pictureRows() {
    return {
        {RowKind::Line, "2020/05/12", "1024", "ステンレス六角ボルト M8×30", "M8", "200", "本", "18.5",
         "3700"},
        {RowKind::Line, "2020/05/12", "1024", "　　梱包用 緩衝材", "", "2.5", "kg", "1234.5", "3086"},
        {RowKind::Line, "2020/05/12", "1024", "返品 ナット M8", "", "-20", "個", "12", "-240"},
        {RowKind::Line, "2020/05/12", "1024",
         QString("非常に長い品名の例で二行に分かれる商品説明テキスト").repeated(3), "", "1", "個", "1000",
         "1000"},
        {RowKind::Tax, "2020/05/12", "1024", "消　費　税", "", "", "", "", "754"},
        {RowKind::SlipTotal, "", "", statements::kTotalRowLabel, "", "", "", "", "8300"},
    };
}

} // namespace

// ---------------------------------------------------------------- helpers

namespace {

// The lowest byte of a colour reference is red and the third one blue, so 0x800000 is a dark blue.
// The settings used below follow the same order, where 255 means red.
const QColor kNavy = platform::colorFromRef(0x800000);
const QColor kBlack(Qt::black);
const QColor kBlue = platform::colorFromRef(0xFF0000);
constexpr int kOrigin = 42; // the y origin below the heading of page 1, and of every later page

using print_fixture::pixelsOf;

// How far the text's middle lies from the middle of a..b.
int offCentre(const Drawn& d, const preview::TextOp& op, int a, int b) {
    // The result is the difference between the gap on the left and the gap on the right, so a text
    // shifted by 1 gives 2. A text from 200 to 300 in 180..330 has gaps of 20 and 30 and gives 10.
    // The limit of 2 used by the tests leaves room for rounding.
    return std::abs((op.at.x() - a) - (b - d.rightEdge(op)));
}

// The y of a text centred in a row of pitch LU whose top is top.
int rowY(const Drawn& d, const preview::TextOp& op, int top, int pitch) {
    // The height is measured with a fixed character in the text's own font, so it does not depend
    // on what the text says. A height of 40 in a pitch of 90 starts 25 below top.
    return (pitch - d.textHeight(op, "票")) / 2 + top;
}

// The boxes come in the order they were drawn, which the tests rely on when they take the first
// one as the address frame or, without that frame, the period box.
std::vector<preview::RectOp> rects(const Drawn& d, int page) {
    std::vector<preview::RectOp> out;
    for (const auto& op : d.page(page).ops())
        if (const auto* r = std::get_if<preview::RectOp>(&op)) out.push_back(*r);
    return out;
}

// Rules come as drawn, solid and dotted, horizontal and vertical alike; the callers pick theirs by
// end points and pen style.
std::vector<preview::LineOp> lines(const Drawn& d, int page) {
    std::vector<preview::LineOp> out;
    for (const auto& op : d.page(page).ops())
        if (const auto* l = std::get_if<preview::LineOp>(&op)) out.push_back(*l);
    return out;
}

} // namespace

// ---------------------------------------------------------------- heading

TEST(StatementHeading, Page1OfBothCopies) {
    // A statement that fits one sheet gives two pages: page 0 is the main copy and page 1 the
    // "(控)" copy.
    const Drawn d(sheetOf(sampleStatement()), kSenderIni);
    ASSERT_EQ(d.pages(), 2);
    const struct {
        const char* text;
        QPoint at;
        int size;
        QColor colour;
    } placed[] = {
        {"請求№", {2250, 137}, 10, kNavy},
        {"年", {2370, 220}, 10, kNavy},
        {"月", {2520, 220}, 10, kNavy},
        {"日", {2670, 220}, 10, kNavy},
        {"123", {2430, 137}, 11, kBlack},
        {"2020", {2250, 220}, 11, kBlack},
        {"6", {2480, 220}, 11, kBlack},
        {"15", {2610, 220}, 11, kBlack},
        {"〒123-4567", {300, 340}, 10, kBlack},
        {"東京都千代田区丸の内1-1", {300, 430}, 10, kBlack},
        {"みるそかビル", {320, 510}, 10, kBlack},
        {"株式会社山田商店   御中", {320, 590}, 10, kBlack},
        {"株式会社みるそか", {1720, 360}, 15, kNavy},
        {"東京営業所", {1720, 440}, 11, kNavy},
        {"FAX 03-1234-5679", {1720, 740}, 11, kNavy},
        {"確かな品質を、確かな価格で", {1700, 280}, 6, kNavy},
        {"毎度ありがとうございます。下記の通りご請求申し上げます。", {180, 780 + kOrigin}, 9, kNavy},
    };
    // Position, size and colour are checked together. The fixed words are navy, while the values
    // and the customer's block are black.
    for (const auto& p : placed) {
        const auto t = d.find(0, p.text);
        ASSERT_TRUE(t) << p.text;
        EXPECT_EQ(t->at, p.at) << p.text;
        EXPECT_EQ(t->font.height, pixelsOf(p.size)) << p.text;
        EXPECT_EQ(t->font.color, p.colour) << p.text;
    }
    EXPECT_TRUE(d.find(0, "株式会社みるそか")->font.bold);

    const auto title = d.find(0, "合計請求明細書");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->font.bold);
    EXPECT_EQ(title->font.height, pixelsOf(17));
    EXPECT_EQ(title->at.y(), 157);
    // The title has no fixed x: it is centred over 180 to 1490, so its left edge depends on the
    // font's width.
    EXPECT_LE(offCentre(d, *title, 180, 1490), 2);
    EXPECT_EQ(title->font.color, kNavy);

    // The "(控)" copy: its own title, everything fixed in black.
    const auto copyTitle = d.find(1, "合計請求明細書(控)");
    ASSERT_TRUE(copyTitle);
    EXPECT_EQ(copyTitle->font.color, kBlack);
    EXPECT_EQ(d.find(1, "請求№")->font.color, kBlack);
    EXPECT_EQ(d.find(1, "株式会社みるそか")->font.color, kBlack);
    EXPECT_FALSE(d.find(1, "合計請求明細書"));

    // The address frame in the copy colour.
    const auto frames = rects(d, 0);
    ASSERT_FALSE(frames.empty());
    // A QRect made from two points includes both corners, so this frame is 1240 wide and 486 high,
    // the same area the customer block test searches.
    EXPECT_EQ(frames.front().rect, QRect(QPoint(250, 274), QPoint(1489, 759)));
    EXPECT_EQ(frames.front().pen.color, kNavy);
    EXPECT_EQ(frames.front().pen.width, 8);
}

TEST(StatementHeading, TitlesAndFramesFromTheSettings) {
    // Each setting here replaces one default of the page. A colour may be given as a decimal
    // number or as hexadecimal after "$": 255 is red and $008000 green. "[下記明細]=1" drops the
    // sentence of greeting above the table.
    const Drawn d(sheetOf(sampleStatement()),
                  "[合計明細請求書]=御請求書\r\n[合計明細請求書控え]=御請求書(控)\r\n"
                  "[住所枠印刷]=無し\r\n[請求明細書色]=255\r\n[請求明細控色]=$008000\r\n"
                  "[下記明細]=1\r\n[角丸]=50\r\n[枠太さ]=3\r\n");
    EXPECT_EQ(d.find(0, "御請求書")->font.color, QColor(Qt::red));
    EXPECT_EQ(d.find(1, "御請求書(控)")->font.color, QColor(0, 0x80, 0));
    EXPECT_FALSE(d.find(0, "毎度ありがとうございます。下記の通りご請求申し上げます。"));
    // No address frame: the first rounded box is the period box.
    const auto first = rects(d, 0).front();
    EXPECT_EQ(first.rect.topLeft(), QPoint(180, 850 + kOrigin));
    // One setting gives both the width and the height of the corner's curve.
    EXPECT_EQ(first.corner, QSize(50, 50));
    EXPECT_EQ(first.pen.width, 3);
}

// One address as stored, with the lines expected from it. The position is part of the expected
// text because the number of names changes where the lines stand.
struct CustomerCase {
    const char* description;
    const char* kname2;
    const char* zip;
    const char* add1;
    const char* add2;
    QStringList expected; // "x,y text"
};
// googletest finds this by its signature and prints the description instead of the raw bytes of
// the struct.
void PrintTo(const CustomerCase& c, std::ostream* os) {
    *os << c.description;
}

class StatementCustomer : public testing::TestWithParam<CustomerCase> {};

// The customer's fields are replaced before the pages are drawn, and the block is then read back
// from page 0 in drawing order.
TEST_P(StatementCustomer, LinesOfTheCustomerBlock) {
    const CustomerCase& c = GetParam();
    statements::Statement s = sampleStatement();
    s.customer.kname2 = c.kname2;
    s.customer.zip = c.zip;
    s.customer.add1 = c.add1;
    s.customer.add2 = c.add2;
    const Drawn d(sheetOf(s));
    QStringList drawn;
    // Texts are picked by their starting point inside the address frame. Comparing the whole list
    // afterwards also catches a line too many.
    for (const auto& t : d.page(0).texts())
        if (QRect(250, 274, 1240, 486).contains(t.at) && !t.text.isEmpty())
            drawn << QStringLiteral("%1,%2 %3").arg(t.at.x()).arg(t.at.y()).arg(t.text);
    EXPECT_EQ(drawn, c.expected);
}

// With a second name the lines stand 70 apart: 340, 410, 480, 550, 620. With one name they stand
// at 340, 430, 510 and 590. An empty field leaves its place free and does not pull the others up,
// so a name without any address still stands at 590.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementCustomer,
    testing::Values(CustomerCase{"second name takes four lines",
                                 "購買部",
                                 "123-4567",
                                 "住所1",
                                 "住所2",
                                 {"300,340 〒123-4567", "300,410 住所1", "320,480 住所2",
                                  "320,550 株式会社山田商店", "320,620 購買部   御中"}},
                    CustomerCase{"one name takes three lines",
                                 "",
                                 "123-4567",
                                 "住所1",
                                 "住所2",
                                 {"300,340 〒123-4567", "300,430 住所1", "320,510 住所2",
                                  "320,590 株式会社山田商店   御中"}},
                    CustomerCase{"a long postal text as stored",
                                 "",
                                 "〒123-4567",
                                 "住所1",
                                 "",
                                 {"300,340 〒123-4567", "300,430 住所1", "320,590 株式会社山田商店   御中"}},
                    CustomerCase{"no address at all", "", "", "", "", {"320,590 株式会社山田商店   御中"}}),
    [](const auto& info) { return testing_support::testNameOf(info.param.description); });

// The settings count in steps of 14 units: 10 moves the block right by 140 and 5 moves the text
// down by 70. In this mode the title gives way to the right of the frame and shrinks from 17 to 14
// points.
TEST(StatementHeading, WindowEnvelopeMode) {
    // Without a raised frame the frame stays; the customer block moves.
    const Drawn still(sheetOf(sampleStatement()),
                      "[住所枠窓付き封筒用]=1\r\n[明細請求書住所枠x位置]=10\r\n[住所文字y位置]=5\r\n");
    EXPECT_EQ(rects(still, 0).front().rect, QRect(QPoint(250, 274), QPoint(1489, 759)));
    EXPECT_EQ(still.find(0, "〒123-4567")->at, QPoint(300 + 140, 340 + 70));
    const auto title = still.find(0, "合計請求明細書");
    EXPECT_EQ(title->at, QPoint(1630, 125));
    EXPECT_EQ(title->font.height, pixelsOf(14));

    const Drawn raised(sheetOf(sampleStatement()), "[住所枠窓付き封筒用]=1\r\n[明細請求書住所枠x位置]=10\r\n"
                                                   "[住所枠y位置]=5\r\n[合計明細請求書]=御請求書\r\n");
    // The frame moves right by 140, and its top rises by 5 * 14 = 70 from 274 to 204. Its lower
    // edge stays at 759, so it grows taller and is not shifted up.
    EXPECT_EQ(rects(raised, 0).front().rect, QRect(QPoint(390, 204), QPoint(1629, 759)));
    // A title of the user's own is centred between the moved frame and 2250.
    const auto own = raised.find(0, "御請求書");
    EXPECT_LE(offCentre(raised, *own, 1490 + 140, 2250), 2);
}

// ---------------------------------------------------------------- period box

TEST(StatementPeriodBox, CaptionsAndValuesOfPage1) {
    // Captions and values share the same three columns in two rows of pitch 90, so both are
    // checked against one table of edges.
    const Drawn d(sheetOf(sampleStatement()), kSenderIni);
    const int captionTop = 850 + kOrigin, valueTop = 940 + kOrigin;
    const struct {
        const char* text;
        int left, right, top;
    } centred[] = {
        {"ご 請 求 対 象 期 間", 180, 970, captionTop},
        {"ページ", 970, 1170, captionTop},
        {"お支払日", 1170, 1670, captionTop},
        {"2020年5月1日～2020年5月31日", 180, 970, valueTop},
        {"1/1", 970, 1170, valueTop},
        {"2020年7月31日", 1170, 1670, valueTop},
    };
    for (const auto& c : centred) {
        const auto t = d.find(0, c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_LE(offCentre(d, *t, c.left, c.right), 2) << c.text;
        EXPECT_EQ(t->at.y(), rowY(d, *t, c.top, 90)) << c.text;
    }
    EXPECT_EQ(d.find(0, "1/1")->font.height, pixelsOf(12));
    EXPECT_EQ(d.find(0, "2020年5月1日～2020年5月31日")->font.color, kBlack);
    EXPECT_EQ(d.find(0, "ページ")->font.color, kNavy);
}

TEST(StatementPeriodBox, EraFormAndTheDatesLeftOut) {
    // Forty rows need a second sheet, which makes page 2 the main copy of sheet 2. The dates lie
    // in the first year of 令和, which page 1 writes as "元" and the later pages as "1".
    statements::StatementSheet sheet = sheetOf(sampleStatement(lineRows(40)));
    sheet.statement.period = {platform::dayNumber(QDate(2019, 5, 21)),
                              platform::dayNumber(QDate(2019, 6, 20))};
    sheet.issueDate = QDate(2019, 6, 25);
    sheet.paymentDate = QDate(2019, 7, 31);
    const Drawn era(sheet, "[年号印刷]=1\r\n");
    EXPECT_TRUE(era.find(0, "令和元年5月21日～令和元年6月20日"));
    EXPECT_TRUE(era.find(0, "令和元年7月31日"));
    EXPECT_EQ(era.find(0, "令和")->at, QPoint(2160, 220));
    EXPECT_EQ(era.find(0, "元")->at, QPoint(2300, 220));
    // The later pages take the calendar's year, placed by its two-digit form.
    EXPECT_TRUE(era.find(2, "令和1年06月25日"));

    // The same sheet is drawn once more with both dates switched off, so a difference comes from
    // the flags and the settings.
    sheet.noIssueDate = true;
    sheet.noPaymentDate = true;
    const Drawn none(sheet, "");
    // The digits of the issue date go, while the fixed words around them, such as "年", stay to be
    // filled in by hand.
    for (const char* digits : {"2019", "6", "25"})
        EXPECT_FALSE(none.find(0, digits)) << digits;
    EXPECT_TRUE(none.find(0, "年"));
    // The payment date has to be missing from the later pages and the copies too, with its caption
    // still in place.
    for (int page = 0; page < none.pages(); ++page) {
        EXPECT_FALSE(none.find(page, "2019年7月31日")) << page;
        EXPECT_TRUE(none.find(page, "お支払日")) << page;
    }
    // The later pages' header shows the issue date all the same.
    EXPECT_TRUE(none.find(2, "2019年06月25日"));
}

// ---------------------------------------------------------------- summary

struct SummaryCase {
    const char* description;
    // In the order of the boxes from left to right: previous bill, payment, carry over, net, tax,
    // billed. An amount without a value differs from 0: the first three boxes then stay empty,
    // whereas the last three print a zero.
    std::array<std::optional<qint64>, 6> amounts;
    int zeisyori;
    std::array<const char*, 6> texts; // nullptr: not printed
};
// Shows the description of a failing case in googletest's output.
void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.description;
}

class StatementSummary : public testing::TestWithParam<SummaryCase> {};

// The amounts are put into the statement directly, so the cases test how given figures are printed
// and not how they are added up.
TEST_P(StatementSummary, SixBoxesAndTheirForms) {
    const SummaryCase& c = GetParam();
    statements::Statement s = sampleStatement();
    s.customer.zeisyori = c.zeisyori;
    for (int i = 0; i < 6; ++i)
        s.amounts[std::size_t(i)] =
            c.amounts[std::size_t(i)] ? yen(*c.amounts[std::size_t(i)]) : std::optional<slip::Money>();
    const Drawn d(sheetOf(s));
    // Box i runs from 180 + 430 * i to 610 + 430 * i. The first five texts end 20 inside the right
    // edge, as 610 - 20 = 590; the last ends at 2750, which is 10 inside 2760.
    const int rights[] = {590, 1020, 1450, 1880, 2310, 2750};
    std::vector<preview::TextOp> row;
    // Gathers what was drawn in the band of the values, whatever it says, so that an unexpected
    // text is noticed by the count at the end.
    for (const auto& t : d.page(0).texts())
        if (QRect(180, 1180 + kOrigin, 2600, 90).contains(t.at)) row.push_back(t);
    std::size_t k = 0;
    for (int i = 0; i < 6; ++i) {
        // An empty box draws nothing, so k must not advance with i. With three empty boxes the
        // first text found belongs to box 3.
        if (!c.texts[std::size_t(i)]) continue;
        ASSERT_LT(k, row.size()) << i;
        const preview::TextOp& t = row[k++];
        EXPECT_EQ(t.text, QString(c.texts[std::size_t(i)])) << i;
        EXPECT_NEAR(d.rightEdge(t), rights[i], 1) << i;
        // Kept inside its box, condensed rather than run over the rule.
        EXPECT_GE(t.at.x(), 180 + 430 * i) << i;
        EXPECT_EQ(t.font.color, kBlack) << i;
    }
    // Fails if the band holds more texts than the case names.
    EXPECT_EQ(k, row.size());
    const char* captions[] = {"前回ご請求額", "ご入金額", "繰 越 額",
                              "税抜き合計",   "消費税額", "今回ご請求額"};
    for (int i = 0; i < 6; ++i) {
        const auto t = d.find(0, captions[i]);
        ASSERT_TRUE(t) << captions[i];
        EXPECT_LE(offCentre(d, *t, 180 + 430 * i, 610 + 430 * i), 2) << captions[i];
    }
}

// Positive amounts are padded with blanks to ten characters; negative ones get "▲" without
// padding. With zeisyori 1 the tax stands in brackets around that same form. The billed amount
// takes a leading "\\" and no padding, so -300 becomes "\\▲300" in the source. Amounts longer than
// ten characters are printed in full.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementSummary,
    testing::Values(
        SummaryCase{"after a load",
                    {{std::nullopt, std::nullopt, std::nullopt, 10000, 1000, 11000}},
                    0,
                    {{nullptr, nullptr, nullptr, "    10,000", "     1,000", "\\11,000"}}},
        SummaryCase{"typed boxes and a negative carry over",
                    {{std::nullopt, std::nullopt, -5000, 10000, 1000, 6000}},
                    0,
                    {{nullptr, nullptr, "▲5,000", "    10,000", "     1,000", "\\6,000"}}},
        SummaryCase{"internal tax in brackets",
                    {{50000, 30000, 20000, 10000, 1234, 31234}},
                    1,
                    {{"    50,000", "    30,000", "    20,000", "    10,000", "(     1,234)", "\\31,234"}}},
        SummaryCase{"a credit",
                    {{0, 0, 0, -1000, -100, -300}},
                    1,
                    {{"         0", "         0", "         0", "▲1,000", "(▲100)", "\\▲300"}}},
        SummaryCase{"billions",
                    {{9876543210, 1234567890, 8641975320, 9000000000, 900000000, 18541975320}},
                    0,
                    {{"9,876,543,210", "1,234,567,890", "8,641,975,320", "9,000,000,000", "900,000,000",
                      "\\18,541,975,320"}}},
        SummaryCase{
            "nothing loaded", {}, 0, {{nullptr, nullptr, nullptr, "         0", "         0", "\\0"}}}),
    [](const auto& info) { return testing_support::testNameOf(info.param.description); });

// Forty rows make two sheets of two copies. Pages 0 and 1 are the copies of sheet 1 and carry the
// summary; pages 2 and 3 are those of sheet 2 and do not.
TEST(StatementSummary, OnPage1OfEachCopyOnly) {
    const Drawn d(sheetOf(sampleStatement(lineRows(40))));
    ASSERT_EQ(d.pages(), 4);
    for (int page : {0, 1})
        EXPECT_TRUE(d.find(page, "今回ご請求額")) << page;
    for (int page : {2, 3}) {
        EXPECT_FALSE(d.find(page, "今回ご請求額")) << page;
        EXPECT_FALSE(d.find(page, "\\11,000")) << page;
    }
}

// ---------------------------------------------------------------- foot

TEST(StatementFoot, BankLinesOfPage1) {
    // Bank, account and holder are joined with full-width blanks, one before the account and three
    // before the holder. One line is set in 9 points; with a second bank account given, both lines
    // go down to 8.
    const Drawn one(sheetOf(sampleStatement()), kSenderIni);
    const auto line = one.find(0, "みるそか銀行 丸の内支店　普通 1234567　　　ｶ)ﾐﾙｿｶ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->at, QPoint(180, 3900 + kOrigin));
    EXPECT_EQ(line->font.height, pixelsOf(9));
    EXPECT_EQ(line->font.color, kNavy);

    const Drawn two(sheetOf(sampleStatement()),
                    kSenderIni + "[振込先2]=第二銀行\r\n[口座番号2]=当座 7654321\r\n[名義2]=ﾐﾙｿｶ\r\n");
    const auto first = two.find(0, "みるそか銀行 丸の内支店　普通 1234567　　　ｶ)ﾐﾙｿｶ");
    const auto second = two.find(0, "第二銀行　当座 7654321　　　ﾐﾙｿｶ");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->font.height, pixelsOf(8));
    EXPECT_EQ(second->font.height, pixelsOf(8));
    // The second line starts exactly one text height below the first, so its place follows the
    // font in use.
    EXPECT_EQ(second->at, QPoint(180, 3900 + kOrigin + two.textHeight(*second, "票")));

    // A second account of a holder alone still takes its line.
    const Drawn holder(sheetOf(sampleStatement()), kSenderIni + "[名義2]=ﾐﾙｿｶ2\r\n");
    // The missing bank and account leave their separators behind, one blank and three, which makes
    // four before the holder. In this case the first line keeps its 9 points.
    EXPECT_TRUE(holder.find(0, "　　　　ﾐﾙｿｶ2"));
    EXPECT_EQ(holder.find(0, "みるそか銀行 丸の内支店　普通 1234567　　　ｶ)ﾐﾙｿｶ")->font.height, pixelsOf(9));
}

// ---------------------------------------------------------------- table

TEST(StatementTable, CaptionsRulesAndColumns) {
    // Captions, rules and columns are checked on one page without special settings. The caption's
    // cell and the column's rules need not have the same edges: "伝票№" is centred up to 550, while
    // the rule stands at 560.
    const Drawn d(sheetOf(sampleStatement()));
    const int top = 1310 + kOrigin;
    const struct {
        const char* text;
        int left, right;
    } captions[] = {{"日付", 180, 330},    {"伝票№", 330, 550},  {"品　　  　　　　　名", 630, 1720},
                    {"数 量", 1720, 1954}, {"単位", 1954, 2110}, {"単　価", 2110, 2440},
                    {"金　額", 2440, 2770}};
    for (const auto& c : captions) {
        const auto t = d.find(0, c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_LE(offCentre(d, *t, c.left, c.right), 2) << c.text;
        EXPECT_EQ(t->at.y(), rowY(d, *t, top, 100)) << c.text;
        EXPECT_EQ(t->font.color, kNavy) << c.text;
    }
    int solid = 0, dotted = 0;
    QList<int> columns;
    for (const auto& l : lines(d, 0)) {
        // Selects the rules across the full table width at or below its top, which leaves out the
        // lines of the boxes above.
        if (l.from.y() == l.to.y() && l.from.x() == 180 && l.to.x() == 2770 && l.from.y() >= top) {
            (l.pen.style == platform::PenStyle::Dot ? dotted : solid) += 1;
            if (l.pen.style != platform::PenStyle::Dot) {
                EXPECT_EQ(l.from.y(), 1410 + kOrigin);
            }
        }
        // Selects the column rules by their full height from the table's top to 3890. The order in
        // which they are drawn matters, as the list is compared from left to right.
        if (l.from.x() == l.to.x() && l.from.y() == top && l.to.y() == 3890 + kOrigin) {
            columns << l.from.x();
            EXPECT_EQ(l.pen.width, 2);
        }
    }
    EXPECT_EQ(solid, 1);
    // The space from 1410 to 3890 holds 2480 / 80 = 31 rows, which 30 dotted lines separate.
    EXPECT_EQ(dotted, 30);
    EXPECT_EQ(columns, (QList<int>{330, 560, 1720, 1954, 2110, 2440}));
}

TEST(StatementTable, CellsOfLinesTaxAndTotalRows) {
    // One row for each way a cell can differ: decimals and negatives, an indented item, a date
    // that cannot be read with empty figures, the tax row and the slip total.
    const QList<Row> rows = {
        {RowKind::Line, "2020/05/01", "1024", "六角ボルト", "", "1234.5", "本", "-1500.25", "-3000"},
        {RowKind::Line, "2020/05/01", "1024", "　　梱包材", "", "-2", "箱", "100", "12000"},
        {RowKind::Line, "日付でない", "1024", "運送料", "", "", "式", "", ""},
        {RowKind::Tax, "2020/05/01", "1024", "消　費　税", "", "", "", "", "900"},
        {RowKind::SlipTotal, "", "", statements::kTotalRowLabel, "", "", "", "", "9900"},
    };
    const Drawn d(sheetOf(sampleStatement(rowsOf(rows))));
    // Rows are 80 high and start right below the caption row, so row 2 begins at 1570 before the
    // page's origin is added.
    const auto rowTop = [](int i) { return 1410 + 80 * i + kOrigin; };
    // Finds a text and checks that it starts within row i, upper edge included and lower edge not.
    // It hands the text back so that the caller can check its place and font.
    const auto inRow = [&](int i, const char* text) {
        const auto t = d.find(0, text);
        EXPECT_TRUE(t) << text;
        if (t) {
            EXPECT_TRUE(t->at.y() >= rowTop(i) && t->at.y() < rowTop(i + 1)) << text;
        }
        return t;
    };
    // The year is left out of the date column: "2020/05/01" is drawn as "05/01".
    const auto date = inRow(0, "05/01");
    EXPECT_LE(offCentre(d, *date, 185, 325), 2);
    // Fitted to its cell from 12 points down.
    EXPECT_LE(d.rightEdge(*date) - date->at.x(), 137);
    EXPECT_GE(date->font.height, pixelsOf(12));
    EXPECT_LE(offCentre(d, *inRow(0, "1024"), 335, 545), 2);
    EXPECT_EQ(inRow(0, "六角ボルト")->at.x(), 570);
    EXPECT_EQ(inRow(0, "六角ボルト")->font.height, pixelsOf(10));
    // Figures are aligned by their right edge, each a little inside its column: 1940 of 1954, 2420
    // of 2440 and 2750 of 2770. They get thousands separators, keep their decimals and show a
    // minus as "▲".
    EXPECT_NEAR(d.rightEdge(*inRow(0, "1,234.5")), 1940, 1);
    EXPECT_NEAR(d.rightEdge(*inRow(0, "▲1,500.25")), 2420, 1);
    EXPECT_NEAR(d.rightEdge(*inRow(0, "▲3,000")), 2750, 1);
    EXPECT_LE(offCentre(d, *inRow(0, "本"), 1954, 2100), 2);

    // An indented item starts two blanks further; a negative quantity ends
    // where the others do; an amount is padded to ten.
    const auto indented = inRow(1, "梱包材");
    // Measures one full-width blank in the item's own font: a text placed at x = 0 has its right
    // edge at its width. The leading blanks are not part of the drawn text, they move its start.
    const int blank = d.rightEdge(preview::TextOp{QPoint(0, 0), "　", indented->font, {}});
    EXPECT_NEAR(indented->at.x(), 570 + 2 * blank, 2);
    EXPECT_NEAR(d.rightEdge(*inRow(1, "▲2")), 1940, 1);
    EXPECT_NEAR(d.rightEdge(*inRow(1, "    12,000")), 2750, 1);

    // A date that is none leaves its cell empty, the rest of the row drawn.
    EXPECT_TRUE(d.textsIn(0, QRect(180, rowTop(2), 150, 80)).isEmpty());
    EXPECT_TRUE(inRow(2, "運送料"));

    // The tax row is drawn like a line.
    EXPECT_EQ(inRow(3, "消　費　税")->at.x(), 570);
    EXPECT_NEAR(d.rightEdge(*inRow(3, "       900")), 2750, 1);

    // The slip total: its label, "伝票小計" and the amount in blue, on
    // paper and in the preview alike.
    const auto label = inRow(4, "-　伝　票　計　-");
    EXPECT_EQ(label->font.color, kBlack);
    const auto subtotal = inRow(4, "伝票小計");
    EXPECT_LE(offCentre(d, *subtotal, 2100, 2450), 2);
    EXPECT_EQ(subtotal->font.color, kBlue);
    EXPECT_EQ(inRow(4, "     9,900")->font.color, kBlue);
}

TEST(StatementTable, SlipTotalColourFromTheSettings) {
    // A single total row is enough to see the colour. A value that is no number falls back to the
    // default blue.
    const QVector<statements::StatementRow> rows =
        rowsOf({{RowKind::SlipTotal, "", "", statements::kTotalRowLabel, "", "", "", "", "9900"}});
    const Drawn red(sheetOf(sampleStatement(rows)), "[伝票小計色]=255\r\n");
    EXPECT_EQ(red.find(0, "伝票小計")->font.color, QColor(Qt::red));
    EXPECT_EQ(red.find(0, "     9,900")->font.color, QColor(Qt::red));
    const Drawn garbage(sheetOf(sampleStatement(rows)), "[伝票小計色]=赤\r\n");
    EXPECT_EQ(garbage.find(0, "伝票小計")->font.color, kBlue);
}

// The item is too long for one line even at the small size, so two lines share one row of the
// table and the row keeps its height.
TEST(StatementTable, LongItemsWrapAtTheSmallSizeInsideTheColumn) {
    const QString item = QString("長い品名").repeated(25); // 100 characters
    const QVector<statements::StatementRow> rows =
        rowsOf({{RowKind::Line, "2020/05/01", "1024", item, "", "1", "個", "100", "100"}});
    const Drawn d(sheetOf(sampleStatement(rows)));
    const int top = 1410 + kOrigin;
    QStringList parts;
    for (const auto& t : d.page(0).texts()) {
        // Keeps the texts that start at the item column's left edge within the first row, which
        // are the parts of the wrapped item.
        if (t.at.x() != 570 || t.at.y() < top || t.at.y() >= top + 80) continue;
        parts << t.text;
        EXPECT_EQ(t.font.height, pixelsOf(6)) << t.text.toStdString();
        EXPECT_LE(d.rightEdge(t), 1720) << t.text.toStdString();
    }
    // Needed before parts[0] and parts[1] are used below.
    ASSERT_EQ(parts.size(), 2);
    // Joined again the parts must give the whole item, so no character is lost or doubled at the
    // break.
    EXPECT_EQ(parts.join(QString()), item);
    // The two lines start 7 and 42 below the row's top, 35 apart, which keeps both starts inside
    // the row's 80 units.
    EXPECT_EQ(d.find(0, parts[0])->at.y(), top + 7);
    EXPECT_EQ(d.find(0, parts[1])->at.y(), top + 42);
}

TEST(StatementTable, ShapeColumn) {
    const QVector<statements::StatementRow> rows =
        rowsOf({{RowKind::Line, "2020/05/01", "1024", "ボルト", "M8×30", "1", "個", "100", "100"}});
    // Returns the x of the first vertical dotted line, or -1 if there is none. The column rules
    // are solid and the row separators horizontal, so such a line can be told apart as the shape
    // column's own.
    const auto shapeRule = [](const Drawn& d) {
        for (const auto& l : lines(d, 0))
            if (l.from.x() == l.to.x() && l.pen.style == platform::PenStyle::Dot) return l.from.x();
        return -1;
    };
    statements::StatementSheet sheet = sheetOf(sampleStatement(rows));
    // A width of 0 removes the column altogether: caption, rule and cell text.
    const Drawn none(sheet, "[形状幅2]=0\r\n");
    EXPECT_FALSE(none.find(0, "M8×30"));
    EXPECT_FALSE(none.find(0, "形状・寸法"));
    EXPECT_EQ(shapeRule(none), -1);

    const Drawn shown(sheet, "[形状幅2]=15\r\n");
    // The setting counts in steps of 14 units, so 15 takes 210 from the item column. The rule then
    // stands at 1510 and the text starts 10 to its right, at 1520.
    const int shapePx = 15 * 14;
    EXPECT_EQ(shapeRule(shown), 1720 - shapePx);
    EXPECT_EQ(shown.find(0, "M8×30")->at.x(), 1730 - shapePx);
    EXPECT_TRUE(shown.find(0, "形状・寸法"));
    // The item caption is centred in what is left of its column and uses a narrower spacing than
    // without the shape column.
    EXPECT_LE(offCentre(shown, *shown.find(0, "品　　 　　　名"), 630, 1720 - shapePx), 2);

    // Here the column keeps its caption, but the cells and the rule are left out. This differs
    // from a width of 0, where the caption goes as well.
    sheet.shapeShown = false;
    const Drawn hidden(sheet, "[形状幅2]=15\r\n");
    EXPECT_TRUE(hidden.find(0, "形状・寸法"));
    EXPECT_FALSE(hidden.find(0, "M8×30"));
    EXPECT_EQ(shapeRule(hidden), -1);
}

// ---------------------------------------------------------------- later pages and the run

TEST(StatementLaterPages, HeaderBoxTableAndFoot) {
    // Sheet 1 holds 31 rows and a later sheet 41, so 73 rows fill 31 + 41 and leave one for sheet
    // 3. With two copies of each sheet that makes 6 pages, and sheet n has its main copy on page 2
    // * (n - 1).
    statements::Statement s = sampleStatement(lineRows(73));
    s.customer.kname2 = "購買部";
    const Drawn d(sheetOf(s), kSenderIni);
    ASSERT_EQ(d.pages(), 6);
    // Later pages name the customer in one line, both names and the title of respect separated by
    // blanks.
    const auto who = d.find(2, "株式会社山田商店 購買部 御中");
    ASSERT_TRUE(who);
    EXPECT_EQ(who->at, QPoint(200, 160 + kOrigin));
    EXPECT_EQ(who->font.height, pixelsOf(14));
    // The statement number gets the sheet's number behind it, "123-2", and the date is written
    // with two-digit month and day, unlike on page 1.
    const struct {
        const char* text;
        int left, right, top;
    } centred[] = {
        {"請 求 №", 1670, 2170, 250 + kOrigin}, {"請求日付", 2170, 2770, 250 + kOrigin},
        {"123-2", 1670, 2170, 340 + kOrigin},   {"2020年06月15日", 2170, 2770, 340 + kOrigin},
        {"2/3", 970, 1170, 340 + kOrigin},      {"2020年7月31日", 1170, 1670, 340 + kOrigin},
    };
    for (const auto& c : centred) {
        const auto t = d.find(2, c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_LE(offCentre(d, *t, c.left, c.right), 2) << c.text;
        EXPECT_EQ(t->at.y(), rowY(d, *t, c.top, 90)) << c.text;
    }
    EXPECT_TRUE(d.find(4, "123-3"));
    EXPECT_TRUE(d.find(5, "3/3"));
    // Rows 32 to 72 on sheet 2, from 610 down.
    EXPECT_TRUE(d.find(2, "L32")->at.y() >= 610 + kOrigin);
    EXPECT_TRUE(d.find(2, "L72"));
    EXPECT_FALSE(d.find(2, "L73"));
    EXPECT_TRUE(d.find(4, "L73"));
    // The foot names the company; no bank lines after page 1.
    const auto foot = d.find(2, "株式会社みるそか");
    ASSERT_TRUE(foot);
    EXPECT_EQ(foot->at.y(), 3900 + kOrigin);
    // The company's name is centred over the page's width and stands at the height where page 1
    // has its bank lines.
    EXPECT_LE(offCentre(d, *foot, 200, 2790), 2);
    EXPECT_FALSE(d.find(2, "みるそか銀行 丸の内支店　普通 1234567　　　ｶ)ﾐﾙｿｶ"));
    // Copies alternate: main, "(控)" and so on, each in its colour.
    for (int page = 0; page < 6; ++page)
        EXPECT_EQ(d.find(page, "ページ")->font.color, page % 2 ? kBlack : kNavy) << page;
}

TEST(StatementRun, EmptyStatementPrintsTheMainCopyOfPage1) {
    // Without rows there is still one sheet to print, but no "(控)" copy follows it.
    const Drawn d(sheetOf(sampleStatement({})), kSenderIni);
    ASSERT_EQ(d.result.outcome, print::LayoutOutcome::Printed);
    ASSERT_EQ(d.pages(), 1);
    EXPECT_TRUE(d.find(0, "1/1"));
    EXPECT_TRUE(d.find(0, "合計請求明細書"));
    // The area searched is the table's body, from below the captions to its lower edge: 2590 wide
    // and 2480 high.
    EXPECT_TRUE(d.textsIn(0, QRect(180, 1410 + kOrigin, 2590, 2480)).isEmpty());
}

TEST(StatementRun, ThousandLines) {
    // 31 rows on sheet 1 and 24 later sheets of 41 offer 1015 places, so 1000 lines need 25 sheets
    // and 50 pages.
    const Drawn d(sheetOf(sampleStatement(lineRows(1000))));
    ASSERT_EQ(d.result.outcome, print::LayoutOutcome::Printed);
    ASSERT_EQ(d.pages(), 50);
    EXPECT_TRUE(d.find(48, "L1000"));
    EXPECT_TRUE(d.find(49, "L1000"));
    EXPECT_TRUE(d.find(49, "25/25"));
    EXPECT_TRUE(d.find(48, "123-25"));
    // Every line once per copy.
    int lines = 0;
    // Steps over the "(控)" pages, so each line is counted in the main copy alone. The x of 570
    // limits the count to the item column.
    for (int page = 0; page < 50; page += 2)
        for (const auto& t : d.page(page).texts())
            if (t.text.startsWith('L') && t.at.x() == 570) ++lines;
    EXPECT_EQ(lines, 1000);
}

TEST(StatementRun, EmptyOrGarbageSettings) {
    // The length is given explicitly because the bytes contain a zero, at which a plain string
    // would end.
    const QByteArray garbage =
        QByteArray("\xff\xfe\x00\x01[社名SIZE]=abc\r\n[角丸]=-99999\r\n[枠太さ]=1e9\r\n"
                   "[明細xBase]=99999999\r\n[形状幅2]=-3\r\n[ﾃﾞｰﾀ数値ﾌｫﾝﾄSIZE]=0\r\n",
                   90) +
        QByteArray(300, '\x81');
    statements::StatementSheet sheet = sheetOf(sampleStatement());
    // With an empty settings file the defaults have to be enough for a complete page, title
    // included.
    Drawn empty(sheet, "");
    EXPECT_EQ(empty.result.outcome, print::LayoutOutcome::Printed);
    EXPECT_TRUE(empty.find(0, "合計請求明細書"));

    testing_support::TempFolder dir;
    // The settings are written as raw bytes, since converting them as text could change the very
    // bytes under test. The steps of a print run are therefore spelled out below.
    testing_support::writeBytes(dir.file("PRINT.ixi"), garbage);
    print_fixture::SizedPrinter printer(QSize(print::kLogicalWidth, print::kLogicalHeightA4),
                                        print_fixture::kDpi);
    // The recorder asks for the page's measures through this callback and keeps the drawn pages
    // for the checks.
    preview::TPrintPreview recorder([&] { return print::printerPageInfo(printer); });
    print::PrintRequest request;
    request.settingsFolder = dir.path();
    const print::LayoutResult r =
        print::runOnSink(printer, &recorder, false, [&](platform::PrinterWrapper& p, print::PageSink& sink) {
            return statements::printStatement(p, sink, request, sheet);
        });
    ASSERT_EQ(r.outcome, print::LayoutOutcome::Printed);
    // Unusable settings must not change how many pages are printed: the main copy and its "(控)".
    ASSERT_EQ(recorder.PageCount(), 2);
    // Wild numbers are held to their ranges: the page stays on the paper.
    for (const auto& t : recorder.GetPage(0).texts())
        EXPECT_LT(t.at.x(), 20 * print::kLogicalWidth) << t.text.toStdString();
}

TEST(StatementPictures, OnePerPageKind) {
    // The 6 picture rows and 60 plain ones make 66, more than the 31 of sheet 1 and within the 41
    // of sheet 2, so there are 4 pages.
    QVector<statements::StatementRow> rows = rowsOf(pictureRows());
    rows += lineRows(60);
    statements::Statement s = sampleStatement(rows);
    s.customer.kname2 = "購買部";
    // The amounts fit together for the reader of the picture: 50000 less 30000 paid leaves 20000
    // to carry over.
    s.amounts[kPrevious] = yen(50000);
    s.amounts[kPayment] = yen(30000);
    s.amounts[kCarryOver] = yen(20000);
    s.amounts[kBilled] = yen(31000);
    statements::StatementSheet sheet = sheetOf(s);
    sheet.logo = QImage(240, 90, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it has to be filled before it is drawn.
    sheet.logo.fill(QColor(220, 230, 250));
    const Drawn d(sheet, kSenderIni + "[形状幅2]=15\r\n");
    ASSERT_EQ(d.result.outcome, print::LayoutOutcome::Printed);
    ASSERT_EQ(d.pages(), 4);
    const QSize half(print::kLogicalWidth / 2, print::kLogicalHeightA4 / 2);
    // Pictures are saved at half the logical size, and a result above 0 counts as saved. Page 3 is
    // left out, as it repeats page 2 in the copy's colours.
    EXPECT_GT(print_fixture::savePagePicture(d.page(0), half, "statement_page1.png"), 0);
    EXPECT_GT(print_fixture::savePagePicture(d.page(1), half, "statement_page1_copy.png"), 0);
    EXPECT_GT(print_fixture::savePagePicture(d.page(2), half, "statement_page2.png"), 0);
}

TEST(StatementPictures, TheStatementsReceipts) {
    statements::Statement s = sampleStatement();
    s.amounts[kBilled] = yen(1234567);
    // Net and tax add up to the billed amount: 1122334 + 112233 = 1234567.
    s.amounts[kNet] = yen(1122334);
    s.amounts[kTax] = yen(112233);
    print::ReceiptValue v =
        statements::statementReceiptValue(s, "お品代として", QDate(2020, 4, 15), false, {});
    // The number is set after the value has been built from the statement; the same value then
    // serves both receipt forms.
    v.number = "123";
    const QString ini = kSenderIni + "[クロス模様]=1\r\n";
    const receipt_fixture::ReceiptPages receipt(v, ini);
    const auto page = receipt.sheet();
    // The amount has to appear exactly twice on the full sheet, and likewise on the small form
    // below.
    EXPECT_EQ(page->all("￥1,234,567.-").size(), 2u);
    EXPECT_GT(page->savePicture("statement_receipt.png"), 0);
    const auto small = receipt_fixture::smallReceipt(v, ini);
    EXPECT_EQ(small->all("￥1,234,567.-").size(), 2u);
    EXPECT_GT(small->savePicture("statement_small_receipt.png"), 0);
}
