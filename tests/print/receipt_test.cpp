// The receipt on its logical page: the customer copy's texts and rules
// where they stand, the stub below the cut marks or on a second A5 page,
// the amount box's fill, the breakdown by tax mode, the date with its era,
// and the sender block with its free lines.
#include "print/receipts/receipt_layouts.h"

#include "print/slip_blocks.h"
#include "receipt_fixture.h"
#include "test_support.h"

#include <QFile>

using print_fixture::pixelsOf;
using print_fixture::Sheet;
using receipt_fixture::figureEnd;
using receipt_fixture::linesAt;
using receipt_fixture::ReceiptPages;
using receipt_fixture::receiptValue;

namespace {

// Blue is the form colour of the customer copy and green that of the stub. Black is for the
// filled-in values on both, and for the cut marks.
const QColor kBlue(0, 0, 255), kGreen(0, 128, 0), kBlack(0, 0, 0);

// One text as it should be recorded: at is its corner on the customer copy, and size is converted
// by pixelsOf before it is compared with the font's height.
struct Expected {
    const char* text;
    QPoint at;
    const char* face;
    int size;
    QColor colour;
};

// Checks each text at its place moved down by dy, so one list serves the copy (0) and the stub
// (2010). A failed ASSERT leaves only this helper; the calling test goes on with its next check.
void expectTexts(const Sheet& sheet, int dy, const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
        const auto all = sheet.all(e.text);
        // The same text stands on both the copy and the stub, so all its occurrences are searched
        // for the one at the exact point. A text that moved by a single unit is reported as not
        // found.
        const auto t = std::find_if(all.begin(), all.end(),
                                    [&](const preview::TextOp& op) { return op.at == e.at + QPoint(0, dy); });
        ASSERT_NE(t, all.end()) << e.text << " at " << e.at.x() << "," << e.at.y() + dy;
        EXPECT_EQ(t->font.name, QString(e.face)) << e.text;
        EXPECT_EQ(t->font.height, pixelsOf(e.size)) << e.text;
        EXPECT_EQ(t->font.color, e.colour) << e.text;
    }
}

// The stub repeats the customer copy 2010 lower on the same page. The test therefore keeps one set
// of coordinates and applies it twice, listing separately only what differs: the title and its
// "(控)".
TEST(Receipt, CustomerCopyAndStubOnOneA4Sheet) {
    const ReceiptPages pages(receiptValue(), receipt_fixture::kSenderIni);
    ASSERT_EQ(pages.count(), 1);
    const auto sheet = pages.sheet();
    const std::vector<Expected> shared = {
        {"株式会社山田商店   御中", {400, 620}, "ＭＳ Ｐ明朝", 15, kBlack},
        {"￥11,000-", {800, 800}, "ＭＳ Ｐ明朝", 20, kBlack},
        {"1024", {2200, 370}, "ＭＳ 明朝", 11, kBlack},
        {"お品代として", {800, 970}, "ＭＳ Ｐ明朝", 11, kBlack},
        {"2020", {680, 1080}, "ＭＳ 明朝", 11, kBlack},
        {"3", {910, 1080}, "ＭＳ 明朝", 11, kBlack},
        {"5", {1060, 1080}, "ＭＳ 明朝", 11, kBlack},
    };
    // The printed wording has the same places on both halves and differs only in colour, so the
    // list is built per colour.
    const auto coloured = [](const QColor& c) {
        return std::vector<Expected>{
            {"№ ", {2100, 370}, "ＭＳ 明朝", 11, c},
            {"但し", {620, 970}, "ＭＳ 明朝", 11, c},
            {"年", {800, 1080}, "ＭＳ 明朝", 11, c},
            {"月", {950, 1080}, "ＭＳ 明朝", 11, c},
            {"日", {1090, 1080}, "ＭＳ 明朝", 11, c},
            {"上記正に領収いたしました", {1200, 1080}, "ＭＳ 明朝", 11, c},
            {"<内　訳>", {620, 1400}, "ＭＳ 明朝", 10, c},
            {"税抜金額", {620, 1460}, "ＭＳ 明朝", 10, c},
            {"消費税額", {620, 1520}, "ＭＳ 明朝", 10, c},
            {"株式会社みるそか", {1560, 1290}, "ＭＳ ゴシック", 15, c},
            {"東京営業所", {1560, 1370}, "ＭＳ ゴシック", 11, c},
            {"FAX 03-1234-5679", {1560, 1670}, "ＭＳ ゴシック", 11, c},
        };
    };
    expectTexts(*sheet, 0, shared);
    expectTexts(*sheet, 0, coloured(kBlue));
    expectTexts(*sheet, 0,
                {{"領", {1135, 400}, "ＭＳ 明朝", 20, kBlue},
                 {"収", {1425, 400}, "ＭＳ 明朝", 20, kBlue},
                 {"証", {1715, 400}, "ＭＳ 明朝", 20, kBlue}});
    // The stub: 2010 lower, in green, "(控)" after its title.
    expectTexts(*sheet, 2010, shared);
    expectTexts(*sheet, 2010, coloured(kGreen));
    // The stub's title is not the copy's moved down: its characters start at 1000 and stand 300
    // apart instead of 290, so it ends further left and "(控)" fits at 1750.
    expectTexts(*sheet, 2010,
                {{"領", {1000, 400}, "ＭＳ 明朝", 20, kGreen},
                 {"収", {1300, 400}, "ＭＳ 明朝", 20, kGreen},
                 {"証", {1600, 400}, "ＭＳ 明朝", 20, kGreen},
                 {"(控)", {1750, 400}, "ＭＳ 明朝", 20, kGreen}});
    EXPECT_TRUE(sheet->find("株式会社みるそか")->font.bold);

    // Breakdown figures: the digits end at 1100, "円" after them.
    for (const int dy : {0, 2010}) {
        // The box is one unit high, so it takes only texts whose corner lies exactly on the line.
        // It starts at 700, right of the caption at 620, and leaves just the figure.
        const auto net = sheet->opsIn(QRect(700, 1460 + dy, 500, 1));
        const auto tax = sheet->opsIn(QRect(700, 1520 + dy, 500, 1));
        ASSERT_EQ(net.size(), 1u);
        ASSERT_EQ(tax.size(), 1u);
        EXPECT_EQ(net[0].text, "10,000円");
        EXPECT_EQ(tax[0].text, "1,000円");
        // The figures are aligned by their last digit: "10,000" and "1,000" both end at 1100
        // although they start at different places.
        EXPECT_EQ(figureEnd(*sheet, net[0], false), 1100);
        EXPECT_EQ(figureEnd(*sheet, tax[0], false), 1100);
        EXPECT_EQ(net[0].font.name, "ＭＳ Ｐ明朝");
        EXPECT_EQ(net[0].font.height, pixelsOf(10));
    }

    // Rules: dotted under the addressee and the number, solid under the
    // proviso, and the cut marks at 2033 in black.
    const struct {
        int x1, x2, y, width;
        platform::PenStyle style;
    } rules[] = {{400, 1800, 710, 1, platform::PenStyle::Dot},
                 {2100, 2550, 430, 1, platform::PenStyle::Dot},
                 {600, 2000, 1040, 3, platform::PenStyle::Solid}};
    for (const auto& r : rules)
        for (const int dy : {0, 2010}) {
            // Both ends must match exactly, and one hit only is allowed, so a rule drawn twice
            // fails too.
            const auto found = linesAt(*sheet, r.x1, r.x2, r.y + dy);
            ASSERT_EQ(found.size(), 1u) << r.y + dy;
            EXPECT_EQ(found[0].pen.width, r.width);
            EXPECT_EQ(found[0].pen.style, r.style);
            // A dy other than 0 means the stub, whose rules are green.
            EXPECT_EQ(found[0].pen.color, dy ? kGreen : kBlue);
        }
    // The cut marks belong to the sheet and not to either half: two strokes of 200 at the left and
    // right, at one height, never repeated 2010 lower.
    for (const auto& [x1, x2] : {std::pair{0, 200}, std::pair{2678, 2878}}) {
        const auto cut = linesAt(*sheet, x1, x2, 2033);
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_EQ(cut[0].pen, (platform::CanvasPen{Qt::black, 1, platform::PenStyle::Dot}));
    }
    // The two amount boxes with their corners.
    const auto boxes = sheet->rects();
    // The copy's box is recorded first, then the stub's, 2010 below it: 270 + 2010 = 2280.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rect, QRect(250, 270, 2450, 1520));
    EXPECT_EQ(boxes[1].rect, QRect(250, 2280, 2450, 1520));
    EXPECT_EQ(boxes[0].corner, QSize(30, 30));
    EXPECT_EQ(boxes[0].pen, (platform::CanvasPen{kBlue, 8, platform::PenStyle::Solid}));
    EXPECT_EQ(boxes[1].pen, (platform::CanvasPen{kGreen, 8, platform::PenStyle::Solid}));
}

// The settings are in millimetres, 14 units each. xBase 2 moves everything right by 28. yBase1 3
// lowers only the copy, 800 + 42 = 842; yBase2 -1 raises only the stub, to 2010 - 14 + 800 = 2796.
// The cut position 1.5 moves the marks by 21.
TEST(Receipt, OriginsAndStubSwitch) {
    const QString ini = "[領収証xBase]=2\r\n[領収証yBase1]=3\r\n[領収証yBase2]=-1\r\n[切取位置]=1.5\r\n";
    const ReceiptPages pages(receiptValue(), ini);
    const auto sheet = pages.sheet();
    EXPECT_TRUE(sheet->find("￥11,000-").has_value());
    EXPECT_EQ(sheet->all("￥11,000-").at(0).at, QPoint(828, 842));
    EXPECT_EQ(sheet->all("￥11,000-").at(1).at, QPoint(828, 2010 - 14 + 800));
    // The left cut mark follows xBase as well, from 0-200 to 28-228, but neither of the two y
    // bases.
    EXPECT_EQ(linesAt(*sheet, 28, 228, 2033 + 21).size(), 1u);

    // The last argument turns the stub off. The copy's amount has to remain, once, while the
    // stub's title and some of the lines go.
    const ReceiptPages without(receiptValue(), ini, false, false);
    EXPECT_EQ(without.sheet()->all("￥11,000-").size(), 1u);
    EXPECT_TRUE(without.sheet()->lines().size() < sheet->lines().size());
    EXPECT_FALSE(without.sheet()->has("(控)"));
}

// On A5 the stub starts from the top of its own page, so its amount is at 800 again and not at
// 2810.
TEST(Receipt, A5PagesCarryTheStubOnTheSecondPageWithoutCutMarks) {
    const ReceiptPages pages(receiptValue(), "[A5横]=1\r\n", true);
    ASSERT_EQ(pages.count(), 2);
    const auto first = pages.sheet(0), second = pages.sheet(1);
    EXPECT_EQ(first->find("領")->at, QPoint(1135, 400));
    EXPECT_FALSE(first->has("(控)"));
    EXPECT_EQ(second->find("(控)")->at, QPoint(1750, 400));
    EXPECT_EQ(second->find("￥11,000-")->at, QPoint(800, 800));
    // Only x is compared, so a left cut mark at any height on either page fails.
    for (const Sheet* s : {first.get(), second.get()})
        for (const auto& l : s->lines())
            EXPECT_FALSE(l.from.x() == 0 && l.to.x() == 200) << "no cut mark";
}

// Each row is a set of totals with the three figures it should show. Both halves are checked
// against the same row.
TEST(Receipt, BreakdownByTaxMode) {
    struct Case {
        const char* what;
        receipt_fixture::Figures figures;
        const char* ini;
        const char* amountText; // "" when no amount line
        const char* netText;    // "" when none
        // True when the whole text, "円" included, ends at 1100; false when the digits end there
        // and "円" follows. Only the non-taxable rows use the first alignment.
        bool netWithYen;
        const char* taxText;
        bool taxWithYen;
    };
    // A total of 0 leaves the amount line empty in both cases, but the breakdown differs:
    // non-taxable still shows "0円" and "非課税", taxable shows nothing. With mixed rates the tax is
    // the single sum, 11,000 + 1,080 = 12,080. A return carries "▲" before its digits.
    const Case cases[] = {
        {"external tax",
         {false, 11000, 10000, 1000, true},
         "",
         "￥11,000-",
         "10,000円",
         false,
         "1,000円",
         false},
        {"non-taxable", {true, 5000, 5000, 0, false}, "", "￥5,000-", "5,000円", true, "非課税", true},
        {"non-taxable of 0", {true, 0, 0, 0, false}, "", "", "0円", true, "非課税", true},
        {"taxable totals of 0", {false, 0, 0, 0, false}, "", "", "", false, "", false},
        {"return",
         {false, -11000, -10000, -1000, true},
         "",
         "￥▲11,000-",
         "▲10,000円",
         false,
         "▲1,000円",
         false},
        {"mixed rates show the whole tax",
         {false, 12080, 11000, 1080, true},
         "",
         "￥12,080-",
         "11,000円",
         false,
         "1,080円",
         false},
        {"no breakdown",
         {false, 11000, 10000, 1000, true},
         "[RYO_UTIWAKE_NON]=1\r\n",
         "￥11,000-",
         "",
         false,
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto v = receipt_fixture::withFigures(c.figures);
        const ReceiptPages pages(v, c.ini);
        const auto sheet = pages.sheet();
        for (const int dy : {0, 2010}) {
            // The box is a single point, so it finds the amount only if its corner is exactly at
            // 800, 800. An empty result stands for the "" of the table.
            const auto amount = sheet->opsIn(QRect(800, 800 + dy, 1, 1));
            EXPECT_EQ(amount.empty() ? QString() : amount[0].text, QString(c.amountText));
            // Starting at 621 leaves out the caption at 620 by one unit, while a long figure that
            // reaches far to the left is still caught.
            const auto net = sheet->opsIn(QRect(621, 1460 + dy, 600, 1));
            const auto tax = sheet->opsIn(QRect(621, 1520 + dy, 600, 1));
            EXPECT_EQ(net.empty() ? QString() : net[0].text, QString(c.netText));
            EXPECT_EQ(tax.empty() ? QString() : tax[0].text, QString(c.taxText));
            ASSERT_LE(tax.size(), 1u) << "one tax figure, never two over each other";
            for (const auto& op : net)
                EXPECT_EQ(figureEnd(*sheet, op, c.netWithYen), 1100);
            for (const auto& op : tax)
                EXPECT_EQ(figureEnd(*sheet, op, c.taxWithYen), 1100);
            // The one row with an ini is the one that switches the breakdown off, so an empty ini
            // means the captions are expected.
            const bool captions = QString(c.ini).isEmpty();
            // A height of 121 covers y from 1400 to 1520 inclusive: the heading and the two
            // captions at 1400, 1460 and 1520.
            EXPECT_EQ(sheet->opsIn(QRect(620, 1400 + dy, 1, 121)).size(), captions ? 3u : 0u);
        }
        // Without a text on the page the loop below would pass without checking anything.
        EXPECT_FALSE(sheet->texts().empty());
        for (const auto& t : sheet->texts())
            EXPECT_FALSE(t.text.startsWith("￥-") || t.text.startsWith("-")) << "no minus sign";
    }
}

// The digits move with their count: a month of one digit starts at 910 and of two at 890, a day at
// 1060 or 1030. An era puts its name at 600 and its year at 730 in place of the western year at
// 680.
TEST(Receipt, DateDigitsByLengthEraAndNoDate) {
    struct Case {
        receipt_fixture::Dated dated;
        bool era;
        QStringList drawn; // texts on the date line, left to right
        QList<int> xs;
    };
    // Without a date the numbers go, the era's year among them, but the era name and the printed
    // "年", "月", "日" stay for filling in by hand.
    const Case cases[] = {
        {{QDate(2021, 9, 5), false, "", ""},
         false,
         {"2021", "年", "9", "月", "5", "日"},
         {680, 800, 910, 950, 1060, 1090}},
        {{QDate(2021, 12, 25), false, "", ""},
         false,
         {"2021", "年", "12", "月", "25", "日"},
         {680, 800, 890, 950, 1030, 1090}},
        {{QDate(2019, 6, 1), false, "令和", "元"},
         true,
         {"令和", "元", "年", "6", "月", "1", "日"},
         {600, 730, 800, 910, 950, 1060, 1090}},
        {{QDate(2020, 3, 5), true, "令和", "2"}, true, {"令和", "年", "月", "日"}, {600, 800, 950, 1090}},
        {{QDate(2020, 3, 5), true, "", ""}, false, {"年", "月", "日"}, {800, 950, 1090}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dated.date.toString().toStdString());
        const auto v = receipt_fixture::withDate(c.dated);
        const ReceiptPages pages(v, c.era ? "[年号印刷]=1\r\n" : "");
        const auto sheet = pages.sheet();
        for (const int dy : {0, 2010}) {
            // The box ends at x 1198, just short of the receipt wording that starts at 1200 on the
            // same line.
            const auto row = receipt_fixture::rowIn(*sheet, QRect(0, 1080 + dy, 1199, 1));
            EXPECT_EQ(row.texts, c.drawn);
            EXPECT_EQ(row.xs, c.xs);
        }
    }
}

// Every row gives the fill of both boxes, since the stub does not always follow the copy.
TEST(Receipt, AmountBoxFillOnCopyAndStub) {
    testing_support::TempFolder folder;
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(QColor(250, 240, 200));
    ASSERT_TRUE(tile.save(folder.file("tile.png")));
    // This file exists but holds no image, which makes it a different case from a name that leads
    // to no file.
    testing_support::writeBytes(folder.file("broken.png"), "no picture here");
    using platform::BrushStyle;
    // The second colour is the hatch's when no "[模様色]" is set.
    const QColor white(Qt::white), hatch(0xEC, 0xFF, 0xFF);
    struct Case {
        const char* what;
        const char* ini;
        BrushStyle copy;
        QColor copyColour;
        BrushStyle stub;
        QColor stubColour;
    };
    // A hatch wins over a picture, found or not. If the named picture is missing, the stub is
    // hatched in white while the copy keeps its colour. A file that is found but cannot be loaded
    // leaves both boxes plain white. In the last row 255 becomes pure red, so the low byte of the
    // number is red.
    const Case cases[] = {
        {"white", "", BrushStyle::Solid, white, BrushStyle::Solid, white},
        {"cross hatch", "[クロス模様]=1\r\n", BrushStyle::DiagCross, hatch, BrushStyle::DiagCross, hatch},
        {"picture", "[領収証BMP]=tile.png\r\n", BrushStyle::Pattern, white, BrushStyle::Pattern, white},
        {"hatch over picture", "[領収証BMP]=tile.png\r\n[クロス模様]=1\r\n", BrushStyle::DiagCross, hatch,
         BrushStyle::DiagCross, hatch},
        {"missing picture follows the hatch, stub white", "[領収証BMP]=gone.png\r\n[クロス模様]=1\r\n",
         BrushStyle::DiagCross, hatch, BrushStyle::DiagCross, white},
        {"picture that cannot be loaded", "[領収証BMP]=broken.png\r\n", BrushStyle::Solid, white,
         BrushStyle::Solid, white},
        {"plain stub", "[クロス模様]=1\r\n[領収証控え模様なし]=1\r\n[模様色]=255\r\n", BrushStyle::DiagCross,
         QColor(255, 0, 0), BrushStyle::DiagCross, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary folder is passed as the settings folder, so the bare file names of the ini
        // are looked up there.
        const ReceiptPages pages(receiptValue(), c.ini, false, true, folder.path());
        const auto sheet = pages.sheet();
        const auto boxes = sheet->rects();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].brush.style, c.copy);
        EXPECT_EQ(boxes[0].brush.color, c.copyColour);
        EXPECT_EQ(boxes[1].brush.style, c.stub);
        EXPECT_EQ(boxes[1].brush.color, c.stubColour);
        // The pattern must be the 8 by 8 tile itself, unscaled; an empty pattern has size 0, 0.
        EXPECT_EQ(boxes[0].brush.pattern.size(), c.copy == BrushStyle::Pattern ? QSize(8, 8) : QSize(0, 0));
        // Texts over a hatch let it show; over a picture or white they
        // stand on white.
        const auto amount = sheet->find("￥11,000-");
        EXPECT_EQ(amount->brush.color, white);
        EXPECT_EQ(amount->brush.style,
                  c.copy == BrushStyle::DiagCross ? BrushStyle::DiagCross : BrushStyle::Solid);
        EXPECT_TRUE(amount->brush.pattern.isNull());
    }
}

// The amount box's picture is found by the logo's rule: in the settings
// folder only the program's own file, never through a link; a pipe is
// never waited on.
TEST(Receipt, ThePictureIsFoundByTheLogosRule) {
    // The fixture calls this once for each place, with the settings folder, the name to write into
    // the ini and whether the picture may be read from there.
    print_fixture::forEveryPicturePlace(
        "tile.png", [](const QString& settings, const QString& named, bool read) {
            const print::ReceiptLook look =
                print::readReceiptLook(print::PrintIni::fromText("[領収証BMP]=" + named + "\r\n"), settings);
            // A name that leads to nothing still counts as named. Named and found are kept apart,
            // because a missing picture is filled differently from one never asked for.
            EXPECT_TRUE(look.pictureNamed);
            EXPECT_EQ(look.pictureFound, read);
            EXPECT_EQ(look.picture.isNull(), !read);
        });
}

// The logo and the free lines on both halves, the stub's again 2010 lower.
TEST(Receipt, SenderBlockWithLogoAndFreeLines) {
    auto v = receiptValue();
    v.logo = QImage(60, 20, QImage::Format_RGB32);
    v.logo.fill(Qt::gray);
    const ReceiptPages pages(v, "[TEXT1]=ABCDEF\r\n[TEXT2]=ABCDEF\r\n[TEXT1SIZE]=10\r\n[ロゴTOP]=1\r\n");
    const auto sheet = pages.sheet();
    const auto images = sheet->images();
    ASSERT_EQ(images.size(), 2u);
    // The logo keeps its 60 by 20 pixels, as one device pixel is one logical unit here, and its
    // left edge is that of the sender's texts, 1560.
    EXPECT_EQ(images[0], QRect(1560, 1144, 60, 20));
    EXPECT_EQ(images[1], QRect(1560, 3154, 60, 20));
    // Equal widths: the customer copy draws both whole in the mincho face;
    // the stub leaves the first out (its pitch is no wider than a
    // full-width character) and draws the second whole.
    const auto lines = sheet->all("ABCDEF");
    // Three and not four: two on the copy at 1210 and 1250, one on the stub at 1250 + 2010 = 3260.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at, QPoint(1560, 1210));
    EXPECT_EQ(lines[1].at, QPoint(1560, 1250));
    EXPECT_EQ(lines[2].at, QPoint(1560, 3260));
    EXPECT_EQ(lines[0].font.name, "ＭＳ 明朝");
    EXPECT_EQ(lines[2].font.color, kGreen);
}

// The total is 1,358,024,679,135, thirteen digits, which would need more room than the layout has
// at the normal width.
TEST(Receipt, FiguresBeyondTwelveDigitsFitTheirRoom) {
    auto v = receiptValue();
    v.amount = slip::moneyFromWhole(1234567890123LL + 123456789012LL);
    v.net = slip::moneyFromWhole(1234567890123LL);
    v.tax = slip::moneyFromWhole(123456789012LL);
    const ReceiptPages pages(v, "");
    const auto sheet = pages.sheet();
    const auto amount = sheet->find("￥1,358,024,679,135-");
    ASSERT_TRUE(amount);
    // 2700 is the right edge of the amount box, 250 + 2450.
    EXPECT_LE(sheet->rightEdge(*amount), 2700);
    const auto net = sheet->find("1,234,567,890,123円");
    ASSERT_TRUE(net);
    // The last digit stays at 1100 however long the figure is, so a figure that is too wide can
    // only grow to the left, towards its caption.
    EXPECT_EQ(figureEnd(*sheet, *net, false), 1100);
    // Condensed rather than run into its caption.
    Sheet probe;
    // The probe measures with the font the caption was recorded in, so 620 plus that width is
    // where the caption really ends.
    probe.canvas.font = sheet->find("税抜金額")->font;
    EXPECT_GT(net->at.x(), 620 + probe.canvas.textWidth("税抜金額"));
    // A width scale under 1 shows that the figure was narrowed to fit and not merely moved.
    EXPECT_LT(net->font.widthScale, 1);
}

// Logo, sender, free lines and hatch on one page, saved as a picture to look at. Nothing is
// checked about positions, only that the saved result is not next to empty.
TEST(Receipt, Picture) {
    auto v = receiptValue();
    v.logo = QImage(200, 60, QImage::Format_RGB32);
    v.logo.fill(QColor(220, 230, 250));
    const ReceiptPages pages(v, receipt_fixture::kSenderIni +
                                    "[TEXT1]=確かな品質を、確かな価格で\r\n"
                                    "[TEXT2]=毎度ありがとうございます\r\n[クロス模様]=1\r\n");
    EXPECT_GT(pages.sheet()->savePicture("receipt_a4.png"), 1000);
}

} // namespace
