// The small receipt on its logical page: stub and receipt texts where they
// stand, the breakdown of both by tax mode, the date with its era, the
// shrinking of long names and provisos down to their floor, the position
// setting, the unprintable margin and the compact sender block.
#include "print/receipts/receipt_layouts.h"

#include "receipt_fixture.h"
#include "test_support.h"

using print_fixture::pixelsOf;
using print_fixture::Sheet;
using receipt_fixture::figureEnd;
using receipt_fixture::linesAt;
using receipt_fixture::receiptValue;
using receipt_fixture::smallReceipt;

namespace {

// Expected colours: the printed form's own captions and rules are blue, the values filled in are
// black.
const QColor kBlue(0, 0, 255), kBlack(0, 0, 0);

// Where the centre of a text op lies across.
double centreOf(const Sheet& sheet, const preview::TextOp& op) {
    // A text's position is its left edge, so the mean of that and the measured right edge is its
    // centre: a text from 300 to 500 gives 400. Dividing by 2.0 keeps a half unit, which the
    // callers' tolerance of 1 absorbs.
    return (op.at.x() + sheet.rightEdge(op)) / 2.0;
}

TEST(SmallReceipt, StubAndReceiptTexts) {
    const auto sheet = smallReceipt(receiptValue(), receipt_fixture::kSenderIni);
    const struct {
        const char* text;
        QPoint at;
        const char* face;
        int size;
        QColor colour;
    } placed[] = {
        {"領", {1485, 130}, "ＭＳ 明朝", 20, kBlue},
        {"収", {1775, 130}, "ＭＳ 明朝", 20, kBlue},
        {"証", {2065, 130}, "ＭＳ 明朝", 20, kBlue},
        {"№ ", {2300, 100}, "ＭＳ 明朝", 11, kBlue},
        {"1024", {2400, 100}, "ＭＳ 明朝", 11, kBlack},
        {"但し", {970, 620}, "ＭＳ 明朝", 11, kBlue},
        {"年", {1170, 710}, "ＭＳ 明朝", 11, kBlue},
        {"月", {1300, 710}, "ＭＳ 明朝", 11, kBlue},
        {"日", {1430, 710}, "ＭＳ 明朝", 11, kBlue},
        {"上記正に領収いたしました", {1520, 710}, "ＭＳ 明朝", 11, kBlue},
        {"2020", {1040, 710}, "ＭＳ 明朝", 11, kBlack},
        {"3", {1260, 710}, "ＭＳ 明朝", 11, kBlack},
        {"5", {1400, 710}, "ＭＳ 明朝", 11, kBlack},
        {"<内　訳>", {970, 1000}, "ＭＳ 明朝", 10, kBlue},
        {"消費税額", {970, 1120}, "ＭＳ 明朝", 10, kBlue},
    };
    for (const auto& p : placed) {
        // The assertion comes before the first dereference. A missing text therefore ends the
        // whole test here, and its name in the message tells which row of the table failed.
        const auto t = sheet->find(p.text);
        ASSERT_TRUE(t) << p.text;
        EXPECT_EQ(t->at, p.at) << p.text;
        EXPECT_EQ(t->font.name, QString(p.face)) << p.text;
        EXPECT_EQ(t->font.height, pixelsOf(p.size)) << p.text;
        EXPECT_EQ(t->font.color, p.colour) << p.text;
    }
    // Both copies of the addressee, the amount and the proviso.
    const struct {
        const char* text;
        int stubY, stubSize;
        QPoint at;
        int size;
    } pairs[] = {
        {"株式会社山田商店   御中", 320, 9, {950, 320}, 15},
        {"￥11,000-", 470, 12, {1200, 470}, 20},
        {"お品代として", 620, 7, {1150, 620}, 11},
    };
    // The stub's copy is expected first and the receipt's second, so the order of drawing matters
    // here. Only the y of the stub's copy is fixed: its x depends on the measured width, because
    // the text is centred on 400. The receipt's copy has a fixed left edge and is compared as a
    // whole point.
    for (const auto& p : pairs) {
        const auto both = sheet->all(p.text);
        ASSERT_EQ(both.size(), 2u) << p.text;
        EXPECT_EQ(both[0].at.y(), p.stubY);
        EXPECT_NEAR(centreOf(*sheet, both[0]), 400, 1) << p.text;
        EXPECT_EQ(both[0].font.height, pixelsOf(p.stubSize)) << p.text;
        EXPECT_EQ(both[1].at, p.at) << p.text;
        EXPECT_EQ(both[1].font.height, pixelsOf(p.size)) << p.text;
    }
    // On the stub the number and the date are each one text, while the receipt places "№ " and
    // "1024", or the year and its caption, separately. Searching for the joined text therefore
    // finds the stub's copy.
    for (const char* stub : {"領　収　証(控)", "№ 1024", "2020年 3月 5日"}) {
        const auto t = sheet->find(stub);
        ASSERT_TRUE(t) << stub;
        EXPECT_NEAR(centreOf(*sheet, *t), 400, 1) << stub;
    }
    EXPECT_EQ(sheet->find("領　収　証(控)")->at.y(), 130);
    EXPECT_EQ(sheet->find("№ 1024")->at.y(), 220);
    EXPECT_EQ(sheet->find("2020年 3月 5日")->at.y(), 710);

    // Rules, the stub separator and the cut marks.
    EXPECT_EQ(linesAt(*sheet, 950, 2350, 410).at(0).pen,
              (platform::CanvasPen{kBlue, 1, platform::PenStyle::Dot}));
    EXPECT_EQ(linesAt(*sheet, 2300, 2750, 160).at(0).pen,
              (platform::CanvasPen{kBlue, 1, platform::PenStyle::Dot}));
    EXPECT_EQ(linesAt(*sheet, 950, 2350, 690).at(0).pen,
              (platform::CanvasPen{kBlue, 2, platform::PenStyle::Solid}));
    const platform::CanvasPen dotted{Qt::black, 1, platform::PenStyle::Dot};
    // The two cut marks are 200 long and lie at the outer edges: one starts at 0, the other ends
    // at 2878, the page's right edge.
    EXPECT_EQ(linesAt(*sheet, 0, 200, 1355).at(0).pen, dotted);
    EXPECT_EQ(linesAt(*sheet, 2678, 2878, 1355).at(0).pen, dotted);
    // The separator runs down the page at x 770, so it is looked up by both of its ends and its
    // pen instead of by a row. One matching line is enough, wherever it comes in the drawing
    // order.
    bool separator = false;
    for (const auto& l : sheet->lines())
        separator = separator || (l.from == QPoint(770, 0) && l.to == QPoint(770, 1350) && l.pen == dotted);
    EXPECT_TRUE(separator);

    // The compact sender block, its name also at the stub's foot.
    const auto names = sheet->all("株式会社みるそか");
    // Both copies are indexed below, so the count has to hold first.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].at.y(), 840);
    EXPECT_NEAR(centreOf(*sheet, names[0]), 400, 1);
    EXPECT_EQ(names[0].font.height, pixelsOf(10));
    EXPECT_EQ(names[1].at, QPoint(1760, 840));
    EXPECT_EQ(names[1].font.height, pixelsOf(15));
    for (const auto& n : names) {
        EXPECT_TRUE(n.font.bold);
        EXPECT_EQ(n.font.name, "ＭＳ 明朝");
        EXPECT_EQ(n.font.color, kBlue);
    }
    EXPECT_EQ(sheet->find("東京営業所")->at, QPoint(1760, 920));
    EXPECT_EQ(sheet->find("東京営業所")->font.name, "ＭＳ ゴシック");
    EXPECT_EQ(sheet->find("TEL 03-1234-5678")->at, QPoint(1760, 1160));
    // The telephone line is present, but the compact block leaves the fax line out.
    EXPECT_FALSE(sheet->has("FAX 03-1234-5679"));
}

TEST(SmallReceipt, BreakdownOfStubAndReceiptByTaxMode) {
    struct Case {
        const char* what;
        receipt_fixture::Figures figures;
        const char* ini;
        QStringList stub;    // amount, net, tax of the stub ("" none)
        QStringList receipt; // net, tax of the receipt ("" none)
        // Passed on to figureEnd for the receipt's two figures only. The stub's figures are
        // measured with their 円 in every case.
        bool yenMeasured;    // the receipt's figures end with their 円
    };
    // In each case the total is net plus tax, as in 12,080 = 11,000 + 1,080. A total of 0 blanks
    // the amount and the receipt's net, yet the stub still shows 0円 twice and the receipt shows 0円
    // for the tax. A non-taxable receipt has 非課税 where the tax figure would stand, and a return
    // carries its ▲ after the ￥ sign.
    const Case cases[] = {
        {"external tax",
         {false, 11000, 10000, 1000, true},
         "",
         {"￥11,000-", "10,000円", "1,000円"},
         {"10,000円", "1,000円"},
         false},
        {"non-taxable",
         {true, 5000, 5000, 0, false},
         "",
         {"￥5,000-", "5,000円", "非課税"},
         {"5,000円", "非課税"},
         true},
        {"taxable totals of 0", {false, 0, 0, 0, false}, "", {"", "0円", "0円"}, {"", "0円"}, false},
        {"mixed rates show the whole tax",
         {false, 12080, 11000, 1080, true},
         "",
         {"￥12,080-", "11,000円", "1,080円"},
         {"11,000円", "1,080円"},
         false},
        {"return",
         {false, -11000, -10000, -1000, true},
         "",
         {"￥▲11,000-", "▲10,000円", "▲1,000円"},
         {"▲10,000円", "▲1,000円"},
         false},
        {"no breakdown",
         {false, 11000, 10000, 1000, true},
         "[RYO_UTIWAKE_NON]=1\r\n",
         {"￥11,000-", "", ""},
         {"", ""},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto v = receipt_fixture::withFigures(c.figures);
        const auto sheet = smallReceipt(v, c.ini);
        // Returns the single text in the box, or nothing if the box is empty. Two texts in one box
        // fail the expectation but do not stop the case, so the comparisons below still report
        // what the first one says.
        const auto one = [&](const QRect& box) {
            const auto ops = sheet->opsIn(box);
            EXPECT_LE(ops.size(), 1u) << "one figure, never two over each other";
            return ops.empty() ? std::optional<preview::TextOp>() : ops.front();
        };
        const auto text = [](const std::optional<preview::TextOp>& op) { return op ? op->text : QString(); };
        // The boxes are one unit high, so each picks out a single row. The stub's boxes end at x
        // 768 (0 + 769 - 1 and 341 + 428 - 1), just left of the separator at 770, which keeps the
        // receipt's figures out.
        const auto amount = one(QRect(0, 470, 769, 1));
        const auto stubNet = one(QRect(341, 1060, 428, 1)), stubTax = one(QRect(341, 1120, 428, 1));
        EXPECT_EQ(QStringList({text(amount), text(stubNet), text(stubTax)}), c.stub);
        // An absent figure is replaced by the expected 620 and passes, because the text comparison
        // above has already settled whether it may be absent. Figures that are present must end at
        // 620 whatever their length. The receipt's pair below works the same way with 1500.
        for (const auto& op : {stubNet, stubTax})
            EXPECT_EQ(op ? figureEnd(*sheet, *op, true) : 620, 620);
        const auto net = one(QRect(1250, 1060, 600, 1)), tax = one(QRect(1250, 1120, 600, 1));
        EXPECT_EQ(QStringList({text(net), text(tax)}), c.receipt);
        for (const auto& op : {net, tax})
            EXPECT_EQ(op ? figureEnd(*sheet, *op, c.yenMeasured) : 1500, 1500);
        // The caption goes with the breakdown. An empty ini stands for "breakdown printed" only
        // because the one case with settings switches it off; a new case with other settings would
        // need its own flag here.
        EXPECT_EQ(sheet->has("課税対象額"), QString(c.ini).isEmpty());
    }
}

TEST(SmallReceipt, DatesEraAndNoDate) {
    struct Case {
        receipt_fixture::Dated dated;
        bool era;
        QStringList line; // the date line's texts left to right
        // Matched to the texts of the line by index, so both lists must have the same length.
        QList<int> xs;
        QString stub; // "" none
    };
    // A two-digit month or day starts further left, so that it still ends before its caption:
    // month 9 at 1260 but 12 at 1240, day 5 at 1400 but 25 at 1370. With the era, its name at 960
    // and its year at 1100 replace the western year at 1040. The last case sets the no-date flag:
    // the era name and the captions stay, while the numbers and the stub's date vanish.
    const Case cases[] = {
        {{QDate(2021, 9, 5), false, "", ""},
         false,
         {"2021", "年", "9", "月", "5", "日"},
         {1040, 1170, 1260, 1300, 1400, 1430},
         "2021年 9月 5日"},
        {{QDate(2021, 12, 25), false, "", ""},
         false,
         {"2021", "年", "12", "月", "25", "日"},
         {1040, 1170, 1240, 1300, 1370, 1430},
         "2021年 12月 25日"},
        {{QDate(2019, 6, 1), false, "令和", "元"},
         true,
         {"令和", "元", "年", "6", "月", "1", "日"},
         {960, 1100, 1170, 1260, 1300, 1400, 1430},
         "令和元 年 6月 1日"},
        {{QDate(2020, 3, 5), true, "令和", "2"},
         true,
         {"令和", "年", "月", "日"},
         {960, 1170, 1300, 1430},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dated.date.toString().toStdString());
        const auto v = receipt_fixture::withDate(c.dated);
        const auto sheet = smallReceipt(v, c.era ? "[年号印刷]=1\r\n" : "");
        // The box covers x 900 to 1518 and so stops just short of the sentence at 1520, which
        // shares this row.
        const auto row = receipt_fixture::rowIn(*sheet, QRect(900, 710, 619, 1));
        EXPECT_EQ(row.texts, c.line);
        EXPECT_EQ(row.xs, c.xs);
        const auto stub = sheet->opsIn(QRect(0, 710, 769, 1));
        EXPECT_EQ(stub.empty() ? QString() : stub.front().text, c.stub);
    }
}

TEST(SmallReceipt, LongAndEmptyNamesShrinkToTheirFloor) {
    struct Case {
        const char* what;
        QString name;
        bool shrunk;
        // Read only when shrunk is true, as the checks below test that flag first.
        bool floor; // down to 2 points
    };
    const Case cases[] = {
        {"fits", "山田商店", false, false},
        {"long", QString("株式会社とても長い名前の商店").repeated(3), true, false},
        {"absurd", QString("長").repeated(400), true, true},
    };
    // The stub's and the receipt's copy: start size and the width to fit.
    struct Fit {
        // The start size is in points, the limit in units of the logical page.
        int start, limit;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = receiptValue();
        v.name = c.name;
        // The proviso is built from the same name, so one case exercises both texts, each with its
        // own sizes and limits.
        v.proviso = c.name + "の代金";
        const auto sheet = smallReceipt(v, "");
        // A failed count leaves only this lambda, so the proviso is still checked when the
        // addressee fails.
        const auto expectFitted = [&](const QString& text, Fit stub, Fit receipt) {
            const auto copies = sheet->all(text);
            ASSERT_EQ(copies.size(), 2u);
            for (const auto& [op, fit] : {std::pair{copies[0], stub}, std::pair{copies[1], receipt}}) {
                if (!c.shrunk) {
                    EXPECT_EQ(op.font.height, pixelsOf(fit.start));
                } else if (c.floor) {
                    // At the floor only the size is checked, not the width: shrinking ends at 2
                    // points whether or not the text fits by then.
                    EXPECT_EQ(op.font.height, pixelsOf(2));
                } else {
                    // Font heights run against the point size: pixelsOf gives a smaller number for
                    // a larger font. Greater than the start size's height therefore means a
                    // smaller font, and less than the height of 2 points means the floor was not
                    // reached.
                    EXPECT_GT(op.font.height, pixelsOf(fit.start));
                    EXPECT_LT(op.font.height, pixelsOf(2));
                    EXPECT_LE(sheet->rightEdge(op) - op.at.x(), fit.limit);
                }
            }
        };
        expectFitted(v.addressee(), {9, 800}, {15, 1400});
        expectFitted(v.proviso, {7, 770}, {11, 1200});
    }
    auto empty = receiptValue();
    empty.name.clear();
    const auto sheet = smallReceipt(empty, "");
    // The box spans the full page width, so neither the stub nor the receipt may print anything
    // for an empty name, not even the honorific. The dotted rule beneath it is still drawn.
    EXPECT_TRUE(sheet->opsIn(QRect(0, 320, 2878, 1)).empty());
    EXPECT_EQ(linesAt(*sheet, 950, 2350, 410).size(), 1u);
}

TEST(SmallReceipt, LongCompanyNameShrinksOnTheStubOnly) {
    const QString name = QString("株式会社みるそか総合印刷サービス").repeated(2);
    const auto sheet = smallReceipt(receiptValue(), "[社名]=" + name + "\r\n");
    const auto names = sheet->all(name);
    ASSERT_EQ(names.size(), 2u);
    // The stub's copy starts at 10 points and must shrink to fit 800, while the receipt's copy
    // keeps its 15 points at any length.
    EXPECT_GT(names[0].font.height, pixelsOf(10));
    EXPECT_LE(sheet->rightEdge(names[0]) - names[0].at.x(), 800);
    EXPECT_EQ(names[1].font.height, pixelsOf(15));
}

TEST(SmallReceipt, PositionSettingMovesEverythingAndTheMarginShortensTheBox) {
    const auto moved =
        smallReceipt(receiptValue(), receipt_fixture::kSenderIni + "[s領収証y位置]=97\r\n", 40);
    // The setting is in millimetres at 14 page units each, so 97 moves everything down by 97 x 14
    // = 1358. A caption, a cut mark and the sender's name are sampled, as each could miss the
    // shift on its own.
    EXPECT_EQ(moved->find("領")->at, QPoint(1485, 130 + 1358));
    EXPECT_EQ(linesAt(*moved, 0, 200, 1355 + 1358).size(), 1u);
    EXPECT_EQ(moved->all("株式会社みるそか").at(1).at, QPoint(1760, 840 + 1358));
    const auto boxes = moved->rects();
    ASSERT_EQ(boxes.size(), 1u);
    // The margin of 40 comes off the height only, giving 1315. The top edge stays at the shift,
    // and the right edge stays at the page's: 820 + 2058 = 2878.
    EXPECT_EQ(boxes[0].rect, QRect(820, 1358, 2058, 1355 - 40));
    // Without a picture the frame does not show.
    EXPECT_EQ(boxes[0].pen.color, QColor(Qt::white));
    EXPECT_EQ(boxes[0].corner, QSize(30, 30));

    // Settings out of range or unreadable do not stop the printing. The position is capped at
    // 1000, which gives 1000 x 14 = 14000, a negative corner becomes 0, and a frame width that is
    // no number falls back to 8.
    const auto wild =
        smallReceipt(receiptValue(), "[s領収証y位置]=99999999\r\n[角丸]=-5\r\n[枠太さ]=junk\r\n");
    EXPECT_EQ(wild->find("領")->at, QPoint(1485, 130 + 14000)) << "held to 1000 mm";
    EXPECT_EQ(wild->rects().at(0).corner, QSize(0, 0));
    EXPECT_EQ(wild->rects().at(0).pen.width, 8);
}

TEST(SmallReceipt, PictureFrameShowsInTheReceiptColour) {
    testing_support::TempFolder folder;
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::yellow);
    // The picture must be on disk before the receipt is laid out, since the setting names it
    // relative to the folder passed below.
    ASSERT_TRUE(tile.save(folder.file("tile.bmp")));
    const auto sheet =
        smallReceipt(receiptValue(), "[領収証BMP]=tile.bmp\r\n[領収証色]=$0000FF\r\n", 0, folder.path());
    const auto box = sheet->rects().at(0);
    EXPECT_EQ(box.brush.style, platform::BrushStyle::Pattern);
    // The colour setting holds red in its lowest byte, so $0000FF is pure red and not blue.
    EXPECT_EQ(box.pen.color, QColor(255, 0, 0));
    EXPECT_EQ(sheet->find("領")->font.color, QColor(255, 0, 0));
    // The pattern fills the box only; texts drawn with it keep a solid brush.
    EXPECT_EQ(sheet->find("領")->brush.style, platform::BrushStyle::Solid);
}

TEST(SmallReceipt, Picture) {
    auto v = receiptValue();
    v.proviso = "工事代金として(内金)";
    const auto sheet = smallReceipt(v, receipt_fixture::kSenderIni + "[クロス模様]=1\r\n");
    // Saves the sheet as a picture to look at. Only a lower bound on the result is tested, so a
    // change in the layout does not fail here.
    EXPECT_GT(sheet->savePicture("small_receipt.png"), 1000);
}

} // namespace
