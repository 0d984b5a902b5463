/*
 * Draws five-row slips onto a recording sheet and checks the texts, rectangles, lines and pictures
 * that result. Settings text becomes a PrintIni, from which the SheetRun is read; together with a
 * slip snapshot and a job (form kind, row group, place on the sheet) they go to the layout, and
 * the recorded operations are then looked up by text or by place. The tests go from the header
 * through the table and its totals to the marks on the sheet's edge. Coordinates are in units of
 * 14 to the millimetre, so offsets given in the settings can be worked out by hand.
 */
#include "print/five_line.h"

#include "print/slip_blocks.h"
#include "print_fixture.h"
#include "test_support.h"

#include <memory>
#include <stdexcept>

using print_fixture::Line;
using print_fixture::Sheet;

namespace {

using print_fixture::baseSlip;
using print_fixture::pixelsOf;

// The kind '1' to '6' selects the form, such as delivery slip or invoice; group is the 1-based
// block of five rows; position is 0 for the upper slip of a sheet and 1 for the lower.
struct Job {
    QChar kind = '1';
    int group = 1;
    int position = 0;
};

// Runs the settings through the same steps for every test that uses it. The first row follows from
// the group: group 2 starts at row 1 + (2 - 1) x 5 = 6. The page origin stays at the top even for
// position 1, so a lower slip is recorded at the upper one's coordinates and differs just in what
// the layout itself decides by position.
std::unique_ptr<Sheet> draw(const print::SlipSnapshot& slip, const QString& ini = {}, Job job = {}) {
    auto sheet = std::make_unique<Sheet>();
    const auto printIni = print::PrintIni::fromText(ini);
    print::SheetRun run = print::readSheetRun(printIni);
    // A5 can come from the settings or from the slip; either one is enough.
    run.a5Ticked = run.a5Ticked || slip.a5;
    print::SlipJob j;
    j.kind = job.kind;
    j.groupNo = job.group;
    j.rowStart = 1 + (job.group - 1) * 5;
    j.position = job.position;
    print::drawFiveLineSlip(sheet->canvas, sheet->logical, printIni, run, slip, j);
    return sheet;
}

// Numbers are set flush right, so their right edge is the fixed place to check; the left one moves
// with the number of digits and the font.
int rightEdge(const Sheet& sheet, const preview::TextOp& t) {
    return sheet.rightEdge(t);
}

// Each kind has its own default title and colour. The title is centred on x = 870 whatever its
// length, so the check takes the middle of the measured text and allows one unit for rounding.
TEST(FiveLineHeader, TitleByKind) {
    const struct {
        QChar kind;
        const char* title;
        QColor colour;
    } cases[] = {
        {'1', "納　品　書", QColor(0, 128, 0)},    {'2', "請　求　書", QColor(0, 0, 128)},
        {'3', "受　領　書", QColor(255, 128, 64)}, {'4', "伝　票　控", QColor(0, 0, 0)},
        {'5', "発注書", QColor(0, 0, 128)},        {'6', "見積依頼書", QColor(0, 128, 0)},
    };
    for (const auto& c : cases) {
        const auto sheet = draw(baseSlip(), {}, Job{c.kind});
        const auto t = sheet->find(c.title);
        ASSERT_TRUE(t) << c.title;
        EXPECT_EQ(t->font.color, c.colour) << c.title;
        EXPECT_EQ(t->font.height, pixelsOf(18));
        EXPECT_EQ(t->at.y(), 137);
        EXPECT_NEAR(t->at.x() + (rightEdge(*sheet, *t) - t->at.x()) / 2.0, 870, 1) << c.title;
        // The number label and the phrase share the kind colour.
        EXPECT_EQ(sheet->find("伝票№")->font.color, c.colour);
    }
}

// The slip's own caption replaces the title of kind '5' and also changes the verb of the phrase
// below it. The colour is still looked up under the form's standard name, and 255 is red because
// red is the lowest byte. A title can also come from the settings, and [下記]=1 drops the phrase.
TEST(FiveLineHeader, TitleAndColourSettingsAndRenamedOrderForm) {
    auto slip = baseSlip();
    slip.hatyuuCaption = "注文書";
    const auto sheet = draw(slip, "[発注書色]=255\r\n", Job{'5'});
    ASSERT_TRUE(sheet->has("注文書"));
    EXPECT_EQ(sheet->find("注文書")->font.color, QColor(255, 0, 0));
    EXPECT_EQ(sheet->find("下記の通り注文いたします。")->at, QPoint(300, 770));

    const auto titled = draw(baseSlip(), "[納品書]=お届け明細\r\n[下記]=1\r\n");
    EXPECT_TRUE(titled->has("お届け明細"));
    EXPECT_FALSE(titled->has("下記の通り納品申し上げます。"));
}

// The suffix with the group number appears from group 2 on. An old number replaces the slip's
// number and takes no prefix, but it does take the suffix: X-12 in group 2 gives X-12-2. Months
// and days of two digits start 20 units further left than those of one digit, at 2390 and 2540
// instead of 2410 and 2560.
TEST(FiveLineHeader, NumberAndDate) {
    const struct {
        QDate date;
        int group;
        const char* prefixIni;
        const char* oldNum;
        const char* number;
        int monthX, dayX;
    } cases[] = {
        {QDate(2020, 3, 5), 1, "", "", "1024", 2410, 2560},
        {QDate(2020, 11, 25), 2, "", "", "1024-2", 2390, 2540},
        {QDate(2021, 10, 1), 3, "[番号付加]=A\r\n", "", "A1024-3", 2390, 2560},
        {QDate(2021, 1, 31), 2, "[番号付加]=A\r\n", "X-12", "X-12-2", 2410, 2540},
    };
    for (const auto& c : cases) {
        auto slip = baseSlip();
        slip.date = c.date;
        slip.oldNum = c.oldNum;
        const auto sheet = draw(slip, c.prefixIni, Job{'1', c.group});
        const auto number = sheet->find(c.number);
        ASSERT_TRUE(number) << c.number;
        EXPECT_EQ(number->at, QPoint(2360, 137));
        EXPECT_EQ(number->font.height, pixelsOf(11));
        EXPECT_EQ(sheet->find(QString::number(c.date.year()))->at, QPoint(2180, 220));
        const QStringList dateTexts = sheet->textsIn(QRect(2380, 220, 200, 1));
        EXPECT_EQ(sheet->find(QString::number(c.date.month()))->at.x(), c.monthX) << c.number;
        EXPECT_EQ(sheet->find(QString::number(c.date.day()))->at.x(), c.dayX) << c.number;
    }
}

// Without a date the form keeps its labels, era name included, so that the date can be written in
// by hand. The era needs the setting as well: the same slip drawn without it shows 2020 and no era
// name.
TEST(FiveLineHeader, NoDateKeepsTheLabelsAndEraPrinting) {
    auto slip = baseSlip();
    slip.noDate = true;
    slip.gengou = "令和";
    slip.gengouNen = "2";
    const auto none = draw(slip, "[年号印刷]=1\r\n");
    for (const char* label : {"令和", "年", "月", "日"})
        EXPECT_TRUE(none->has(label)) << label;
    // The match has to be on whole texts, since the slip number 1024 also contains a 2.
    EXPECT_FALSE(none->has("2"));
    EXPECT_FALSE(none->has("3"));
    EXPECT_EQ(none->find("令和")->at, QPoint(2090, 220));
    EXPECT_EQ(none->find("年")->at, QPoint(2300, 220));

    slip.noDate = false;
    const auto era = draw(slip, "[年号印刷]=1\r\n");
    EXPECT_EQ(era->find("2")->at, QPoint(2230, 220));
    EXPECT_FALSE(era->has("2020"));
    const auto plain = draw(slip);
    EXPECT_FALSE(plain->has("令和"));
    EXPECT_TRUE(plain->has("2020"));

    // The lower slip's labels are one point smaller.
    const auto lower = draw(baseSlip(), {}, Job{'1', 1, 1});
    EXPECT_EQ(lower->find("伝票№")->font.height, pixelsOf(10));
    EXPECT_EQ(lower->find("年")->font.height, pixelsOf(10));
}

// A second name adds a line, and the lines close up from steps of 80 to steps of 70 units to make
// room; the honorific moves to the last name. The postal mark is put before 123-4567 and 1234567,
// is not doubled when already there, and is left off 123-45678, which does not have the form of a
// postal code.
TEST(FiveLineHeader, CustomerBlock) {
    const struct {
        const char* yubin;
        const char* name2;
        std::vector<std::pair<QString, QPoint>> expected;
    } cases[] = {
        {"123-4567",
         "",
         {{"〒123-4567", {300, 340}},
          {"東京都千代田区丸の内1-1", {300, 430}},
          {"みるそかビル", {320, 510}},
          {"株式会社山田商店   御中", {320, 590}}}},
        {"〒123-4567",
         "営業部",
         {{"〒123-4567", {300, 340}},
          {"東京都千代田区丸の内1-1", {300, 410}},
          {"みるそかビル", {320, 480}},
          {"株式会社山田商店", {320, 550}},
          {"営業部   御中", {320, 620}}}},
        {"1234567", "", {{"〒1234567", {300, 340}}}},
        {"123-45678", "", {{"123-45678", {300, 340}}}},
    };
    for (const auto& c : cases) {
        auto slip = baseSlip();
        slip.yubin = c.yubin;
        slip.name2 = c.name2;
        // 16711680 is 0xFF0000; blue is the highest byte of a colour number, so the texts come out
        // as pure blue.
        const auto sheet = draw(slip, "[顧客名SIZE]=12\r\n[データ文字色]=16711680\r\n");
        for (const auto& [text, at] : c.expected) {
            const auto t = sheet->find(text);
            ASSERT_TRUE(t) << text.toStdString();
            EXPECT_EQ(t->at, at) << text.toStdString();
            EXPECT_EQ(t->font.height, pixelsOf(12));
            EXPECT_EQ(t->font.color, QColor(0, 0, 255));
        }
    }
}

// An x offset of 10 mm moves the texts from 300 to 440, and a text offset of 2 mm moves them down
// from 340 to 368. A positive y offset of the frame works the other way and raises its top: 3 mm
// is 42 units, 274 - 42 = 232, while the height grows from 486 to 528, so the bottom edge stays at
// 760.
TEST(FiveLineHeader, WindowEnvelopeOffsets) {
    const auto moved = draw(baseSlip(), "[住所枠窓付き封筒用]=1\r\n[住所枠x位置]=10\r\n[住所枠y位置]=0\r\n"
                                        "[住所文字y位置]=2\r\n");
    // The frame moves with the customer block, also with no y offset; the
    // title sits between the moved frame's edge and 2180, higher.
    const auto frame = moved->rects().front();
    // front() relies on the address frame being the first rectangle drawn; drawing another one
    // before it would break these checks.
    EXPECT_EQ(frame.rect, QRect(390, 274, 1240, 486));
    EXPECT_EQ(moved->find("〒123-4567")->at, QPoint(440, 368));
    const auto title = moved->find("納　品　書");
    EXPECT_EQ(title->at.y(), 110);
    // The moved frame ends at 390 + 1240 = 1630, which leaves the title the space up to 2180 with
    // its middle at 1905.
    EXPECT_NEAR((title->at.x() + rightEdge(*moved, *title)) / 2.0, (1630 + 2180) / 2.0, 1);

    const auto raised = draw(baseSlip(), "[住所枠窓付き封筒用]=1\r\n[住所枠x位置]=10\r\n[住所枠y位置]=3\r\n");
    EXPECT_EQ(raised->rects().front().rect, QRect(390, 232, 1240, 528));

    const auto frameless = draw(baseSlip(), "[住所枠印刷]=無し\r\n");
    EXPECT_NE(frameless->rects().front().rect.top(), 274);

    // Offsets count only in window-envelope mode.
    const auto off = draw(baseSlip(), "[住所枠x位置]=10\r\n[住所文字y位置]=2\r\n");
    EXPECT_EQ(off->find("〒123-4567")->at, QPoint(300, 340));
}

// The company name takes the colour of the form, here that of kind '2'. The logo's offsets are
// millimetres from (1700, 200): 2 mm right gives 1728 and 1 mm up gives 186. The picture keeps its
// own size of 300 x 100.
TEST(FiveLineHeader, CompanyBlockFreeTextsAndLogo) {
    auto slip = baseSlip();
    slip.logo = QImage(300, 100, QImage::Format_RGB32);
    slip.logo.fill(Qt::blue);
    const auto sheet = draw(slip,
                            "[社名]=株式会社みるそか\r\n[支店]=本店\r\n[tel]=03-1234-5678\r\n"
                            "[TEXT1]=産地直送\r\n[ロゴLEFT]=2\r\n[ロゴTOP]=-1\r\n",
                            Job{'2'});
    EXPECT_EQ(sheet->find("株式会社みるそか")->at, QPoint(1700, 360));
    EXPECT_TRUE(sheet->find("株式会社みるそか")->font.bold);
    EXPECT_EQ(sheet->find("株式会社みるそか")->font.color, QColor(0, 0, 128));
    EXPECT_EQ(sheet->find("本店")->at, QPoint(1700, 440));
    EXPECT_EQ(sheet->find("03-1234-5678")->at, QPoint(1700, 680));
    EXPECT_EQ(sheet->find("産地直送")->at, QPoint(1700, 280));
    EXPECT_EQ(sheet->images(), std::vector<QRect>{QRect(1728, 186, 300, 100)});
}

// The receipt, kind '3', has a stamp column in place of prices and totals. The request for a
// quotation, kind '6', keeps those heads and boxes but leaves the values blank for the supplier to
// fill in.
TEST(FiveLineTable, HeadsByKind) {
    const struct {
        QChar kind;
        std::vector<const char*> present, absent;
    } cases[] = {
        {'1',
         {"品　　  　　　　　名", "数 量", "単位", "単　価", "金　額", "税抜合計", "消費税額", "税込合計"},
         {"受　領　印"}},
        {'3', {"受　領　印", "数 量"}, {"単　価", "金　額", "税抜合計", "消費税額", "税込合計", "1,200"}},
        {'6', {"単　価", "金　額", "税抜合計", "消費税額", "税込合計"}, {"120", "1,200"}},
    };
    for (const auto& c : cases) {
        const auto sheet = draw(baseSlip(), {}, Job{c.kind});
        for (const char* t : c.present)
            EXPECT_TRUE(sheet->has(t)) << c.kind.toLatin1() << " " << t;
        for (const char* t : c.absent)
            EXPECT_FALSE(sheet->has(t)) << c.kind.toLatin1() << " " << t;
        int totalBoxes = 0;
        for (const auto& r : sheet->rects())
            if (r.rect.left() == 2340) ++totalBoxes;
        EXPECT_EQ(totalBoxes, c.kind == '3' ? 0 : 3) << c.kind.toLatin1();
    }
    // A shape width of 20 mm adds the shape column, and the head of the name column is set with
    // fewer blanks because its column is narrower.
    const auto head = draw(baseSlip(), "[単価]=売価\r\n[形状幅]=20\r\n");
    EXPECT_TRUE(head->has("売価"));
    EXPECT_TRUE(head->has("形状・寸法"));
    EXPECT_TRUE(head->has("品　　 　　　名"));
    EXPECT_NEAR((head->find("単位")->at.x() + rightEdge(*head, *head->find("単位"))) / 2.0, 1927, 1);
}

// Negative values are shown with ▲ instead of a minus sign, and thousands are separated by commas.
// A positive amount is padded to ten characters, which is why 6,172,839 has a blank in front,
// while quantities and unit prices are not padded. Row n lies between y = 950 + 120n and 1070 +
// 120n.
TEST(FiveLineTable, RowCells) {
    auto slip = baseSlip({{"", "　　返品 ボルト", "", "-2.5", "個", "1234.5", "", "-3000", ""},
                          {"", "ナット", "", "12345678", "kg", "0.5", "", "6172839", ""}});
    const auto sheet = draw(slip);
    const struct {
        const char* text;
        int right;
        int row;
    } cells[] = {{"▲2.5", 1834, 0},       {"1,234.5", 2320, 0}, {"▲3,000", 2670, 0},
                 {"12,345,678", 1834, 1}, {"0.5", 2320, 1},     {" 6,172,839", 2670, 1}};
    for (const auto& c : cells) {
        const auto t = sheet->find(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(rightEdge(*sheet, *t), c.right) << c.text;
        EXPECT_GT(t->at.y(), 950 + 120 * c.row) << c.text;
        EXPECT_LT(t->at.y(), 1070 + 120 * c.row) << c.text;
        EXPECT_EQ(t->font.height, pixelsOf(12));
    }
    // Leading full-width blanks are not drawn but turned into an indent: the two blanks of the
    // first name move it right by their width. The canvas is set to the name column's font to
    // measure that width.
    sheet->canvas.font.name = print::kPGothic;
    sheet->canvas.setFontSize(10);
    EXPECT_EQ(sheet->find("返品 ボルト")->at.x(), 260 + 2 * sheet->canvas.textWidth("　"));
    EXPECT_TRUE(sheet->has("個"));
}

// The cell holds the letter O between two digits. Quantity, unit price and amount must each refuse
// it, as counting it as 0 would print a wrong slip without notice.
TEST(FiveLineTable, CellThatIsNoNumberThrows) {
    for (int col : {slip::SlipCells::skazu, slip::SlipCells::tanka, slip::SlipCells::skin}) {
        auto slip = baseSlip();
        slip.rows.setCell(col, 1, "1O0");
        EXPECT_THROW(draw(slip), std::invalid_argument) << col;
    }
}

// One slip and the three totals expected on it, in the order net, tax and gross. An unmarked line
// is taxed at the rate of rateIndex, 8 % for 1 and 10 % for 2; the mark "8" means 8 % and the mark
// "1" means untaxed. The name becomes part of the test's name, so it has to be unique and made of
// letters, digits and underscores.
struct TotalsCase {
    const char* name;
    QChar kind;
    int taxMode;
    int rateIndex;
    std::vector<Line> lines;
    const char* ini;
    bool zeroPrn;
    int position;
    std::array<const char*, 3> boxes; // "" none
};
// GoogleTest finds this overload through the parameter's namespace and prints the case's name in
// its messages instead of the raw bytes of the struct.
void PrintTo(const TotalsCase& c, std::ostream* os) {
    *os << c.name;
}

class FiveLineTotals : public testing::TestWithParam<TotalsCase> {};

// With a quantity of 1 the unit price equals the amount, so the case's figure fills both cells.
// The order form's case fills the seventh and ninth cells instead and builds its line itself.
Line amountLine(const char* mark, const char* amount) {
    return Line{mark, "品", "", "1", "", amount, "", amount, ""};
}

TEST_P(FiveLineTotals, Boxes) {
    const TotalsCase& c = GetParam();
    auto slip = baseSlip(c.lines);
    slip.taxMode = c.taxMode;
    slip.rateIndex = c.rateIndex;
    slip.zeroPrn = c.zeroPrn;
    // Set for every case but shown just by the order form, kind '5', which takes its totals from
    // these fields. The other kinds add up their rows, as their expected figures show.
    slip.orderNet = slip::moneyFromWhole(1000);
    slip.orderTax = 0;
    slip.orderGross = slip::moneyFromWhole(1000);
    const auto sheet = draw(slip, c.ini, Job{c.kind, 1, c.position});
    const int ys[] = {1580, 1700, 1820};
    for (int b = 0; b < 3; ++b) {
        // The area begins one unit inside the boxes' left edge at 2340, so the labels to the left
        // of it are not picked up.
        const auto in = sheet->opsIn(QRect(2341, ys[b], 400, 1));
        if (QString(c.boxes[std::size_t(b)]).isEmpty()) {
            // The streamed part is evaluated just when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(in.empty()) << b << " " << in.front().text.toStdString();
            continue;
        }
        ASSERT_EQ(in.size(), 1u) << b;
        EXPECT_EQ(in[0].text, QString(c.boxes[std::size_t(b)])) << b;
        EXPECT_EQ(rightEdge(*sheet, in[0]), 2670);
    }
}

// Tax included: 11000 at 10 % holds 1000, 10800 at 8 % holds 800, and 500 is untaxed, giving
// 20,500 net and 1,800 tax of 22,300. Tax on top: 11000 gives 1100 and 1080 gives 86.4, cut to 86,
// so 1,186. Without tax the single sum moves to the first box. A zero total stays blank unless
// zeros are to be printed, and an untaxed return shows a tax of ▲0 on the upper slip but none on
// the lower.
INSTANTIATE_TEST_SUITE_P(
    Cases, FiveLineTotals,
    testing::Values(TotalsCase{"internal_brackets",
                               '1',
                               slip::kUtizei,
                               1,
                               {amountLine("", "10800")},
                               "[かっこ]=1\r\n",
                               false,
                               0,
                               {"    10,000", "(       800)", "\\10,800"}},
                    TotalsCase{"internal_mixed_rates",
                               '2',
                               slip::kUtizei,
                               2,
                               {amountLine("", "11000"), amountLine("8", "10800"), amountLine("1", "500")},
                               "",
                               false,
                               0,
                               {"    20,500", "     1,800", "\\22,300"}},
                    TotalsCase{"internal_return",
                               '4',
                               slip::kUtizei,
                               2,
                               {amountLine("", "-1100"), amountLine("8", "-108")},
                               "[かっこ]=1\r\n",
                               false,
                               0,
                               {"▲1,100", "(▲108)", "\\▲1,208"}},
                    TotalsCase{"external_mixed_rates",
                               '1',
                               slip::kSotozei,
                               2,
                               {amountLine("", "11000"), amountLine("8", "1080")},
                               "",
                               false,
                               0,
                               {"    12,080", "1,186", "\\13,266"}},
                    TotalsCase{"external_return",
                               '2',
                               slip::kSotozei,
                               2,
                               {amountLine("", "-3000"), amountLine("8", "-100")},
                               "",
                               false,
                               0,
                               {"▲3,100", "▲308", "\\▲3,408"}},
                    TotalsCase{"external_return_untaxed_upper",
                               '1',
                               slip::kSotozei,
                               2,
                               {amountLine("1", "-500")},
                               "",
                               false,
                               0,
                               {"▲500", "▲0", "\\▲500"}},
                    TotalsCase{"external_return_untaxed_lower",
                               '1',
                               slip::kSotozei,
                               2,
                               {amountLine("1", "-500")},
                               "",
                               false,
                               1,
                               {"▲500", "", "\\▲500"}},
                    TotalsCase{"non_taxable",
                               '1',
                               slip::kHikazeiMode,
                               2,
                               {amountLine("", "5000")},
                               "",
                               false,
                               0,
                               {"\\5,000", "", ""}},
                    TotalsCase{"non_taxable_return",
                               '2',
                               slip::kHikazeiMode,
                               2,
                               {amountLine("", "-5000")},
                               "",
                               false,
                               0,
                               {"\\▲5,000", "", ""}},
                    TotalsCase{"order_form_zero_tax_skipped",
                               '5',
                               slip::kSotozei,
                               2,
                               {Line{"", "品", "", "1", "", "", "1000", "", "1000"}},
                               "",
                               false,
                               0,
                               {"     1,000", "", "\\1,000"}},
                    TotalsCase{"zero_total_prints_nothing",
                               '1',
                               slip::kSotozei,
                               2,
                               {amountLine("", "")},
                               "",
                               false,
                               0,
                               {"", "", ""}},
                    TotalsCase{"zero_total_with_zero_printing",
                               '1',
                               slip::kSotozei,
                               2,
                               {amountLine("", "0")},
                               "",
                               true,
                               0,
                               {"         0", "0", "\\0"}}),
    [](const testing::TestParamInfo<TotalsCase>& info) { return std::string(info.param.name); });

// On a slip that is one row group the external tax boxes show what the
// slip computation shows.
TEST(FiveLineTotalsWholeSlip, ExternalTaxEqualsTheSlipTotals) {
    // The amounts start out blank, and the totals compared below come from Keisan, so it has to
    // run before the slip is drawn. The second line, 2 x 777 = 1,554 at 8 %, gives 124.32, so
    // rounding matters; the same mode goes to the computation and to the slip, or the two could
    // differ by one yen.
    auto slip = baseSlip({{"", "a", "", "3", "", "1999", "", "", ""},
                          {"8", "b", "", "2", "", "777", "", "", ""},
                          {"1", "c", "", "1", "", "5000", "", "", ""}});
    slip::KeisanSettings settings;
    settings.date = 44000;
    settings.hasuu = slip::kKiriage;
    slip.hasuu = settings.hasuu;
    testing_support::ScriptedDialogs none;
    slip::Keisan(slip.rows, settings, slip.totals);
    const auto sheet = draw(slip);
    EXPECT_EQ(sheet->textsIn(QRect(2341, 1700, 400, 1)), QStringList{slip::ZEIKIN(slip.totals)});
    EXPECT_EQ(sheet->textsIn(QRect(2341, 1820, 400, 1)), QStringList{"\\" + slip::KOMI(slip.totals)});
}

// Bank details appear on kinds '2' and '4', but the dotted box for them is drawn on the other
// kinds as well. On A5 the stamp boxes and the bottom of the bank box move up by 120 units and the
// bank lines by 115.
TEST(FiveLineTable, BankTextAndStampBoxes) {
    const char* bank = "[振込先]=みるそか銀行 本店\r\n[口座番号]=普通 1234567\r\n[名義]=ﾐﾙｿｶ\r\n";
    const struct {
        QChar kind;
        bool a5;
        int bankY; // 0: no bank lines
        int stampTop;
    } cases[] = {
        {'2', false, 1920, 1710}, {'4', true, 1805, 1590}, {'1', false, 0, 1710}, {'3', true, 0, 1710}};
    for (const auto& c : cases) {
        auto slip = baseSlip();
        slip.a5 = c.a5;
        const auto sheet = draw(slip, bank, Job{c.kind});
        const auto line = sheet->find("みるそか銀行 本店　普通 1234567");
        EXPECT_EQ(line.has_value(), c.bankY != 0) << c.kind.toLatin1();
        if (line) {
            EXPECT_EQ(line->at, QPoint(260, c.bankY));
            EXPECT_EQ(line->font.height, pixelsOf(9));
            EXPECT_EQ(sheet->find("ﾐﾙｿｶ")->at.x(), 260);
            EXPECT_GT(sheet->find("ﾐﾙｿｶ")->at.y(), c.bankY);
        }
        bool stamp = false, bankBox = false;
        for (const auto& r : sheet->rects()) {
            if (r.rect.left() == 1380) stamp = r.rect.top() == c.stampTop;
            if (r.rect.left() == 250 && r.rect.top() == 1580)
                bankBox = r.rect.bottom() + 1 == 1910 - (1710 - c.stampTop) &&
                          r.pen.style == platform::PenStyle::Dot;
        }
        EXPECT_TRUE(stamp) << c.kind.toLatin1();
        EXPECT_TRUE(bankBox) << c.kind.toLatin1();
    }
}

// Settings are typed by users, so numbers that are too large, negative or no numbers at all must
// still give a page that can be drawn. The first half checks what was drawn, the second the values
// held in the SheetRun.
TEST(FiveLineSettings, AbsurdNumbersAreHeld) {
    const char* ini =
        "[ﾃﾞｰﾀ文字ﾌｫﾝﾄSIZE]=99999999\r\n[ﾃﾞｰﾀ数値ﾌｫﾝﾄSIZE]=-40\r\n[顧客名SIZE]=0\r\n"
        "[TEXT1]=あ\r\n[TEXT1SIZE]=abc\r\n[社名]=社\r\n[社名SIZE]=100000\r\n[枠太さ]=-9\r\n"
        "[角丸]=99999999\r\n[形状幅]=1e300\r\n[住所枠窓付き封筒用]=1\r\n[住所枠x位置]=2147483647\r\n"
        "[ロゴLEFT]=-99999999\r\n";
    auto slip = baseSlip({{"", QString("長い品名").repeated(80), "大きさ", "1", "個", "1", "", "1", ""}});
    slip.sunpou = true;
    const auto sheet = draw(slip, ini);
    // An empty sheet would pass the loops below without checking anything.
    ASSERT_FALSE(sheet->texts().empty());
    for (const auto& t : sheet->texts()) {
        // Font heights are negative, so the sign is turned to compare pixels: at least 1 and at
        // most the height of the largest size allowed.
        EXPECT_LE(-t.font.height, -pixelsOf(print::kMaxFontSize)) << t.text.toStdString();
        EXPECT_GE(-t.font.height, 1) << t.text.toStdString();
    }
    for (const auto& r : sheet->rects()) {
        EXPECT_LE(r.pen.width, 200);
        EXPECT_LE(r.corner.width(), 1000);
    }
    const print::SheetRun run = print::readSheetRun(print::PrintIni::fromText(ini));
    // The offset is held to 1000 mm before it is turned into units; multiplying 2147483647 by the
    // units of a millimetre would overflow an int.
    EXPECT_EQ(run.frameX, 1000 * print::kUnitsPerMm);
    EXPECT_EQ(run.frameWidth, 0);
    EXPECT_EQ(run.corner, 1000);
    EXPECT_LE(run.shapeWidthMm, 90);
}

// The upper mark is at a quarter of the sheet's height, 4066 / 4 = 1016, the lower at three
// quarters, 3049, and with [A5縦] it is at the middle, 2033. Each position has an offset setting of
// its own in millimetres: 2.5 mm adds 35 units, -1 takes off 14.
TEST(FiveLineMarks, PunchMarkAndTearLine) {
    const struct {
        const char* ini;
        int position;
        int y; // -1: no mark
    } cases[] = {
        {"", 0, -1},
        {"[パンチ穴線]=1\r\n", 0, 4066 / 4},
        {"[パンチ穴線]=1\r\n[パンチ穴位置]=2.5\r\n", 0, 4066 / 4 + 35},
        {"[パンチ穴線]=1\r\n[パンチ穴位置2]=-1\r\n", 1, 4066 * 3 / 4 - 14},
        {"[パンチ穴線]=1\r\n[A5縦]=1\r\n", 0, 4066 / 2},
    };
    for (const auto& c : cases) {
        Sheet sheet;
        const auto ini = print::PrintIni::fromText(c.ini);
        // A pen of another colour is left on the canvas to show that the mark sets its own and
        // does not depend on what was drawn before.
        sheet.canvas.pen.color = Qt::green;
        print::drawPunchMark(sheet.canvas, sheet.logical, ini, print::readSheetRun(ini), c.position);
        const auto lines = sheet.lines();
        if (c.y < 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.ini;
        EXPECT_EQ(lines[0].from, QPoint(0, c.y)) << c.ini;
        EXPECT_EQ(lines[0].to, QPoint(110, c.y));
        EXPECT_EQ(lines[0].pen, (platform::CanvasPen{Qt::black, 1, platform::PenStyle::Dot}));
    }

    Sheet sheet;
    sheet.canvas.pen.color = Qt::green;
    // A page origin moved by 28 shifts both strokes to the right: the left one begins at 28 and
    // the right one ends at 2878 + 28 = 2906. The height is half the sheet less 1.5 mm, 2033 - 21
    // = 2012.
    sheet.logical.xBase = 28;
    print::drawTearLine(sheet.canvas, sheet.logical, print::PrintIni::fromText("[切取位置]=-1.5\r\n"));
    const auto lines = sheet.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].from, QPoint(28, 2012));
    EXPECT_EQ(lines[0].to, QPoint(228, 2012));
    EXPECT_EQ(lines[1].from, QPoint(2706, 2012));
    EXPECT_EQ(lines[1].to, QPoint(2906, 2012));
    for (const auto& l : lines)
        EXPECT_EQ(l.pen, (platform::CanvasPen{Qt::black, 1, platform::PenStyle::Dot}));
}

// A full A4 sheet for a person to look at: an invoice above, a slip copy
// of the second row group below.
TEST(FiveLineSheet, RendersAPictureOfASheet) {
    const auto slip = print_fixture::pictureSlip();
    const QString ini = print_fixture::kPictureIni;
    const auto printIni = print::PrintIni::fromText(ini);
    const print::SheetRun run = print::readSheetRun(printIni);
    Sheet sheet;
    print::SlipJob upper;
    upper.kind = '2';
    print::drawFiveLineSlip(sheet.canvas, sheet.logical, printIni, run, slip, upper);
    print::drawPunchMark(sheet.canvas, sheet.logical, printIni, run, 0);
    print::drawTearLine(sheet.canvas, sheet.logical, printIni);
    print::SlipJob lower;
    lower.kind = '4';
    // Row start and group number are set separately here and have to agree: group 2 begins at row
    // 6.
    lower.rowStart = 6;
    lower.groupNo = 2;
    lower.position = 1;
    // The lower slip gets a copy of the page with its origin moved down, so the upper page stays
    // as it is. At scale 1 a title at y = 137 lands at 1950 + 137 = 2087, below the middle of the
    // sheet at 2033.
    print::LogicalPage lowerPage = sheet.logical;
    lowerPage.yBase = int(lowerPage.yScale * 1950);
    print::drawFiveLineSlip(sheet.canvas, lowerPage, printIni, run, slip, lower);
    print::drawPunchMark(sheet.canvas, lowerPage, printIni, run, 1);

    EXPECT_GT(sheet.savePicture("five_line_sheet.png"), 1000);
    // This number carries the suffix of the second group, so finding it shows that the lower slip
    // was drawn too.
    EXPECT_TRUE(sheet.has("1024-2"));
}

} // namespace
