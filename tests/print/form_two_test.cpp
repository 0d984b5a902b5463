// Form No. 2: the pages of a job as tables, single pages drawn on a page
// of the logical size, and whole runs on the fake printer and the recorder.
#include "print/form_two.h"

#include "platform/printer_wrapper.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/slip_blocks.h"
#include "print/slip_layout.h"
#include "print_fixture.h"
#include "run_fixture.h"
#include "slip/rows_tax.h"
#include "slip/subtotals.h"
#include "test_support.h"

#include <QFile>
#include <memory>

using print_fixture::baseSlip;
using print_fixture::Line;
using print_fixture::linesOf;
using print_fixture::Sheet;
using testing_support::TempFolder;

namespace {

// Body origins on the logical page with no margin file: 4 mm below the
// slip origin on the first page of a kind, 160 units on later pages.
constexpr int kFirstBody = 56, kLaterBody = 160;

QString planText(const std::vector<print::FormTwoPage>& pages) {
    QStringList out;
    for (const auto& p : pages)
        out << QStringLiteral("%1:%2/%3 %4-%5")
                   .arg(p.kind)
                   .arg(p.pageNo)
                   .arg(p.pageCount)
                   .arg(p.firstLine)
                   .arg(p.lastLine);
    return out.join("; ");
}

TEST(FormTwoPlan, PageCountByLines) {
    const struct {
        int lines, pages;
    } cases[] = {{0, 1}, {1, 1}, {23, 1}, {24, 2}, {52, 2}, {53, 3}, {81, 3}, {82, 4}, {1003, 35}};
    for (const auto& c : cases)
        EXPECT_EQ(print::formTwoPageCount(c.lines), c.pages) << c.lines << " lines";
}

TEST(FormTwoPlan, PagesAndBreaks) {
    const struct {
        const char* description;
        const char* kinds;
        // The tail is the number of total rows below the last row. The cases pass it for kind 3 as
        // well, where it must be ignored: 23 rows with a tail of 3 stay on one page, while kind 1
        // would need two.
        int lastRow, tail;
        // An empty page is written with its last line before its first, as in "3:1/1 1-0". Loops
        // from first to last then draw no line, yet the page itself is still printed.
        const char* plan;
    } cases[] = {
        {"20 rows and 3 totals fill one page", "1", 20, 3, "1:1/1 1-23"},
        {"21 rows: the third total on page 2", "1", 21, 3, "1:1/2 1-23; 1:2/2 24-24"},
        {"22 rows: two totals move on", "2", 22, 3, "2:1/2 1-23; 2:2/2 24-25"},
        {"non-taxable 22 rows", "4", 22, 1, "4:1/1 1-23"},
        {"non-taxable 23 rows: the total alone", "4", 23, 1, "4:1/2 1-23; 4:2/2 24-24"},
        {"49 rows: 52 lines on two pages", "1", 49, 3, "1:1/2 1-23; 1:2/2 24-52"},
        {"50 rows: 53 lines on three", "1", 50, 3, "1:1/3 1-23; 1:2/3 24-52; 1:3/3 53-53"},
        {"receipt, 23 rows: no empty extra page", "3", 23, 3, "3:1/1 1-23"},
        {"receipt, 52 rows", "3", 52, 3, "3:1/2 1-23; 3:2/2 24-52"},
        {"each kind counts its own pages", "13", 50, 3,
         "1:1/3 1-23; 1:2/3 24-52; 1:3/3 53-53; 3:1/2 1-23; 3:2/2 24-50"},
        {"no line: every kind still prints", "123", 0, 3, "1:1/1 1-3; 2:1/1 1-3; 3:1/1 1-0"},
        {"no kind", "", 10, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(planText(print::planFormTwo(c.kinds, c.lastRow, c.tail)), c.plan);
    }
}

// The last row is the last one with content, so the blank row 2 between filled rows counts and the
// blank row 5 at the end does not. Subtotal rows put in later push the result down, and the page
// plan must be made from the new value.
TEST(FormTwoPlan, LastRowCountsSubtotalRows) {
    auto rows = print_fixture::rowsOf({{"", "A", "", "1", "個", "100", "", "100", ""},
                                       {"", "", "", "", "", "", "", "", ""},
                                       {"", "B", "", "1", "個", "100", "", "100", ""},
                                       {"", "B", "", "1", "個", "100", "", "100", ""},
                                       {"", "", "", "", "", "", "", "", ""}});
    for (int r = 1; r <= 5; ++r)
        rows.setCell(0, r, QString()); // line numbers do not count
    EXPECT_EQ(print::formTwoLastRow(rows), 4);
    // Row 2 gets no category and stays with A. The rows become A, blank, 計, B, B, 計, which is why
    // the marks are expected in rows 3 and 6.
    rows.setCell(slip::SlipCells::rui, 1, "A");
    rows.setCell(slip::SlipCells::rui, 3, "B");
    rows.setCell(slip::SlipCells::rui, 4, "B");
    slip::SYOKEI_MAKE(rows, 4);
    // A 計 row after each category: the one after B is the last row.
    EXPECT_EQ(rows.cell(slip::SlipCells::rui, 3), "計");
    EXPECT_EQ(rows.cell(slip::SlipCells::rui, 6), "計");
    EXPECT_EQ(print::formTwoLastRow(rows), 6);
}

// One page of Form No. 2 on the logical page.
std::unique_ptr<Sheet> drawPage(const print::SlipSnapshot& slip, const QString& ini, print::FormTwoPage form,
                                print::PageFigures figures = {}) {
    // The folder, the settings and the run data are locals that stay alive until the drawing call
    // has returned. What goes back to the caller is the sheet alone, which must not depend on
    // them.
    TempFolder folder;
    auto sheet = std::make_unique<Sheet>();
    const auto printIni = print::PrintIni::fromText(ini);
    const auto run = print::readSlipRun(printIni);
    // The last row is counted from the rows of the slip, subtotal rows included, so the tests
    // below need not set it. The page's line range, however, comes from the caller and has to
    // agree with it.
    const print::FormTwoJob job{printIni, run,          slip, print::formTwoLastRow(slip.rows),
                                figures,  folder.path()};
    print::drawFormTwoPage(sheet->canvas, sheet->logical, job, form);
    return sheet;
}

print::FormTwoPage pageOf(int kind, int pageNo, int pageCount, int first, int last) {
    print::FormTwoPage p;
    p.kind = kind;
    p.pageNo = pageNo;
    p.pageCount = pageCount;
    p.firstLine = first;
    p.lastLine = last;
    return p;
}

// The third figure is the sum of the other two, so a return slip given as -1,000 and -100 has a
// total of -1,100.
print::PageFigures figuresOf(qint64 net, qint64 tax) {
    return {slip::moneyFromWhole(net), slip::moneyFromWhole(tax), slip::moneyFromWhole(net + tax)};
}

TEST(FormTwoContinuation, CustomerLineAndStrip) {
    auto slip = baseSlip(linesOf(60));
    const auto sheet = drawPage(slip, {}, pageOf(2, 2, 3, 24, 52));
    const auto customer = sheet->find("株式会社山田商店 御中");
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->at, QPoint(250, kLaterBody));
    // The strip: its box, its captions centred in their cells.
    bool box = false;
    // The rectangle's right() is one less than its left edge plus its width, so a box from 250 to
    // 2700 reports 2699.
    for (const auto& r : sheet->rects())
        box |= r.rect.topLeft() == QPoint(250, kLaterBody + 70) && r.rect.right() >= 2699;
    EXPECT_TRUE(box);
    // Gives the middle of a drawn text, or -1 if it is missing, so the comparison fails instead of
    // reading an empty result. The expected values are a cell's left edge plus half its width: the
    // page count's cell runs from 2260 to 2700, so its middle is 2260 + 220 = 2480.
    const auto centre = [&](const QString& text) {
        const auto t = sheet->find(text);
        return t ? (t->at.x() + sheet->rightEdge(*t)) / 2 : -1;
    };
    EXPECT_NEAR(centre("伝票№"), 250 + 165, 2);
    EXPECT_NEAR(centre("1024"), 580 + 200, 2);
    EXPECT_NEAR(centre("ページ"), 1930 + 165, 2);
    EXPECT_NEAR(centre("2 / 3"), 2260 + 220, 2);
    EXPECT_EQ(sheet->find("伝票№")->font.color, print::kindColour(print::PrintIni(), 2));
    EXPECT_EQ(sheet->find("2 / 3")->font.color, QColor(Qt::black));
    // The date's pieces one after the other, labels in the kind colour.
    QStringList date;
    // Holds the right edge of the piece before. Each new piece must start there or further right,
    // which proves that the pieces are in reading order and do not overlap.
    int x = 0;
    for (const auto& t : sheet->opsIn(QRect(1310, kLaterBody + 70, 620, 140))) {
        date << t.text;
        EXPECT_GE(t.at.x(), x);
        x = sheet->rightEdge(t);
    }
    EXPECT_EQ(date.join('|'), "2020|年| 3|月| 5|日");
    // No slip head and no amount box on a later page; captions under the strip.
    EXPECT_FALSE(sheet->has("納　品　書"));
    EXPECT_FALSE(sheet->has("ご請求金額"));
    const auto caption = sheet->find("単　価");
    ASSERT_TRUE(caption);
    EXPECT_GE(caption->at.y(), kLaterBody + 230);
    EXPECT_LT(caption->at.y(), kLaterBody + 350);
    // The lines at both ends of the page must be there and their neighbours on pages 1 and 3 must
    // not, so a range wrong by one line at either end is caught.
    EXPECT_TRUE(sheet->has("L24"));
    EXPECT_TRUE(sheet->has("L52"));
    EXPECT_FALSE(sheet->has("L53"));
    EXPECT_FALSE(sheet->has("L23"));
}

// Goes through the texts of the strip that depend on the slip or the settings. A slip with its own
// number shows that number without the prefix: "X-9", not "A-X-9". A second name stands between
// the company and 御中.
TEST(FormTwoContinuation, NumberNameAndDateVariants) {
    const struct {
        const char* description;
        const char* ini;
        QString oldNum, name2;
        bool noDate;
        QString number, customer, date;
    } cases[] = {
        {"prefix before the number", "[番号付加]=A-", "", "", false, "A-1024", "株式会社山田商店 御中",
         "2020|年| 3|月| 5|日"},
        {"own number alone", "[番号付加]=A-", "X-9", "購買部", false, "X-9", "株式会社山田商店 購買部 御中",
         "2020|年| 3|月| 5|日"},
        {"era", "[年号印刷]=1", "", "", false, "1024", "株式会社山田商店 御中", "令和|2|年| 3|月| 5|日"},
        {"no date", "", "", "", true, "1024", "株式会社山田商店 御中", "     年   月   日"},
        {"no date with era", "[年号印刷]=1", "", "", true, "1024", "株式会社山田商店 御中",
         "令和   年   月   日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto slip = baseSlip(linesOf(30));
        slip.oldNum = c.oldNum;
        slip.name2 = c.name2;
        slip.noDate = c.noDate;
        // The era is filled in for every case, so whether it appears is decided by the setting
        // alone and not by the slip having one.
        slip.gengou = "令和";
        slip.gengouNen = "2";
        // The 30 rows and 3 totals make 33 lines, which leaves 24 to 33 for page 2.
        const auto sheet = drawPage(slip, QString(c.ini) + "\r\n", pageOf(1, 2, 2, 24, 33));
        EXPECT_TRUE(sheet->has(c.number));
        EXPECT_TRUE(sheet->has(c.customer));
        QStringList date;
        for (const auto& t : sheet->opsIn(QRect(1310, kLaterBody + 70, 620, 140)))
            date << t.text;
        // With a date, figures and labels are separate pieces, joined here by bars. Without one,
        // the blanks and labels are a single text, so no bar appears in the expected string.
        EXPECT_EQ(date.join('|'), c.date);
        EXPECT_TRUE(sheet->has("2 / 2"));
    }
}

// Checks the amount box and the phrases beside it. An invoice is labelled ご請求金額 as long as its
// title contains 請; a changed title such as 御見積書 brings back 合計金額, the label of the other kinds
// tested here. The small text drops from size 7 to 5 for the nine-digit amount to leave it room.
TEST(FormTwoFirstPage, AmountBoxLabelsSizesAndPhrases) {
    const struct {
        const char* description;
        int kind;
        int taxMode;
        const char* ini;
        qint64 net, tax;
        QString label, amount;
        int smallSize; // 0: no tax line
        QString phrase1, phrase2;
    } cases[] = {
        {"delivery", 1, slip::kSotozei, "", 12000, 1200, "合計金額", "\\13,200-", 7,
         "この度はお買い上げ頂き誠にありがとうございます。", "下記の通り、納品申し上げます。"},
        {"invoice", 2, slip::kSotozei, "", 12000, 1200, "ご請求金額", "\\13,200-", 7,
         "この度はお買い上げ頂き誠にありがとうございます。", "下記の通り、ご請求申し上げます。"},
        {"invoice titled without 請", 2, slip::kSotozei, "[請求書]=御見積書\r\n", 1, 0, "合計金額", "\\1-", 7,
         "", ""},
        {"a hundred million and more", 4, slip::kUtizei, "", 100000000, 0, "合計金額", "\\100,000,000-", 5,
         "", ""},
        {"return slip", 1, slip::kSotozei, "", -1000, -100, "合計金額", "\\▲1,100-", 7, "", ""},
        {"non-taxable: no tax line", 2, slip::kHikazeiMode, "", 5000, 0, "ご請求金額", "\\5,000-", 0, "", ""},
        {"own phrases, greeting not printed", 1, slip::kSotozei,
         "[納品書2文言2]=いつもありがとうございます。\r\n[お買い上げ]=1\r\n", 1, 0, "合計金額", "\\1-", 7,
         "毎度、ありがとうございます。", "いつもありがとうございます。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto slip = baseSlip();
        slip.taxMode = c.taxMode;
        const auto sheet = drawPage(slip, c.ini, pageOf(c.kind, 1, 1, 1, 4), figuresOf(c.net, c.tax));
        const auto label = sheet->find(c.label);
        ASSERT_TRUE(label);
        // The label is centred in a cell 450 wide that starts at 250, so its middle is at 475. The
        // amount is set flush left at 800 and is not centred.
        EXPECT_NEAR((label->at.x() + sheet->rightEdge(*label)) / 2, 250 + 225, 2);
        const auto amount = sheet->find(c.amount);
        ASSERT_TRUE(amount);
        EXPECT_EQ(amount->at.x(), 800);
        EXPECT_EQ(amount->font.color, QColor(Qt::black));
        const auto included = sheet->find("(消費税込み)");
        EXPECT_EQ(included.has_value(), c.smallSize != 0);
        if (included) {
            // The note starts 60 units after the end of the amount and therefore moves with its
            // width. As the amount starts at 800, 860 plus its width is its right edge plus 60.
            EXPECT_EQ(included->at.x(), 860 + sheet->rightEdge(*amount) - amount->at.x());
            EXPECT_EQ(included->font.height, print_fixture::pixelsOf(c.smallSize));
            // A rectangle of one unit picks the text by its exact starting point. Only the first
            // eight characters are compared, since the figures after them differ from case to
            // case.
            const auto taxLine = sheet->opsIn(QRect(1600, kFirstBody + 930, 1, 1));
            ASSERT_EQ(taxLine.size(), 1u);
            EXPECT_EQ(taxLine[0].text.left(8), "( 税抜き金額 ");
        }
        const int o = c.taxMode == slip::kHikazeiMode ? 35 : 0;
        if (!c.phrase2.isEmpty()) {
            EXPECT_EQ(sheet->find(c.phrase1)->at, QPoint(1600, kFirstBody + 820 + o));
            EXPECT_EQ(sheet->find(c.phrase2)->at, QPoint(1600, kFirstBody + 870 + o));
        }
        // The expected title is read from the same settings as the page, so the renamed invoice is
        // checked with its new title.
        EXPECT_TRUE(sheet->has(print::kindTitle(print::PrintIni::fromText(c.ini), c.kind, slip)));
        EXPECT_FALSE(sheet->has("ページ"));
    }
}

// A total of zero takes away the amount box and the rule at 795 below the body origin, but not the
// greeting. The receipt is the other way round: it keeps the rule and shows no amount, even though
// its total here is 110.
TEST(FormTwoFirstPage, NoTotalNoBoxAndTheReceiptsRuleOnly) {
    const auto none = drawPage(baseSlip(), {}, pageOf(2, 1, 1, 1, 4), figuresOf(0, 0));
    EXPECT_FALSE(none->has("ご請求金額"));
    EXPECT_TRUE(none->has("この度はお買い上げ頂き誠にありがとうございます。"));
    for (const auto& l : none->lines())
        EXPECT_NE(l.from.y(), kFirstBody + 795);

    const auto receipt = drawPage(baseSlip(), {}, pageOf(3, 1, 1, 1, 1), figuresOf(100, 10));
    EXPECT_FALSE(receipt->has("合計金額"));
    EXPECT_EQ(receipt->find("※下記受領いたしました。")->at, QPoint(1600, kFirstBody + 870));
    int rules = 0;
    // Counts full-width rules with both ends exact, so a rule drawn twice fails as well as a
    // missing one.
    for (const auto& l : receipt->lines())
        rules += l.from == QPoint(250, kFirstBody + 795) && l.to == QPoint(2700, kFirstBody + 795);
    EXPECT_EQ(rules, 1);
    // The receipt's table: stamp caption, short row lines, no price column.
    EXPECT_TRUE(receipt->has("受　領　印"));
    EXPECT_FALSE(receipt->has("単　価"));
    // The receipt's row lines stop at x 2100 to leave the stamp area free. The 23 rows of a first
    // page have 22 lines between them. A vertical line at 2400 would be the edge of the price
    // column, which a receipt does not have.
    int shortRows = 0, priceColumn = 0;
    for (const auto& l : receipt->lines()) {
        shortRows += l.from.y() == l.to.y() && l.to.x() == 2100;
        priceColumn += l.from.x() == 2400 && l.to.x() == 2400;
    }
    EXPECT_EQ(shortRows, 22);
    EXPECT_EQ(priceColumn, 0);
}

// Checks that texts keep 10 units from the edges of their columns: items start at 260 in a column
// from 250, and amounts end at 2690 before the edge at 2700. A minus sign becomes ▲, thousands get
// commas and 12.5 keeps its decimal.
TEST(FormTwoLines, CellsInTheirColumns) {
    auto slip = baseSlip({{"", "六角ボルト", "", "-2", "本", "120", "", "-240", ""},
                          {"", "ナット", "", "1000", "個", "12.5", "", "12500", ""}});
    const auto sheet = drawPage(slip, "[DATA色]=255\r\n", pageOf(1, 1, 1, 1, 5), figuresOf(12260, 1226));
    const int firstRowTop = kFirstBody + 1120;
    const auto item = sheet->find("六角ボルト");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->at.x(), 260);
    EXPECT_GE(item->at.y(), firstRowTop);
    EXPECT_LT(item->at.y(), firstRowTop + 120);
    EXPECT_EQ(item->font.color, QColor(Qt::red));
    EXPECT_EQ(sheet->rightEdge(*sheet->find("▲2")), 1940);
    EXPECT_EQ(sheet->rightEdge(*sheet->find("1,000")), 1940);
    EXPECT_EQ(sheet->rightEdge(*sheet->find("12.5")), 2390);
    EXPECT_EQ(sheet->rightEdge(*sheet->find("▲240")), 2690);
    // A positive amount is filled with blanks on the left to ten characters, and the search needs
    // them: "12,500" has six characters and so four blanks in front. The negative amount above has
    // no such filling.
    EXPECT_EQ(sheet->rightEdge(*sheet->find("    12,500")), 2690);
    const auto nut = sheet->find("ナット");
    EXPECT_EQ(nut->at.y() - item->at.y(), 120);
    const auto unit = sheet->find("個");
    EXPECT_NEAR((unit->at.x() + sheet->rightEdge(*unit)) / 2, 2030, 2);
}

// The shape column needs both the ticked box and a width above zero. It is cut from the right end
// of the item column: at 14 units per millimetre, 20 mm are 280 units, and 1750 - 280 = 1470.
TEST(FormTwoLines, ShapeColumnWhenTickedAndWide) {
    const struct {
        const char* description;
        bool sunpou;
        const char* ini;
        int dotted; // x of the dotted line, 0 none
    } cases[] = {
        {"20 mm", true, "[形状幅]=20\r\n", 1470},
        {"width empty", true, "", 0},
        {"width 0", true, "[形状幅]=0\r\n", 0},
        {"box not ticked", false, "[形状幅]=20\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto slip = baseSlip({{"", "ボルト", "M8×30", "1", "本", "10", "", "10", ""}});
        slip.sunpou = c.sunpou;
        const auto sheet = drawPage(slip, c.ini, pageOf(1, 1, 1, 1, 4));
        // Looks for a vertical dotted line and skips those at x 200 or less, which lie outside the
        // table. Zero means that none was found.
        int dotted = 0;
        for (const auto& l : sheet->lines())
            if (l.pen.style == platform::PenStyle::Dot && l.from.x() == l.to.x() && l.from.x() > 200)
                dotted = l.from.x();
        EXPECT_EQ(dotted, c.dotted);
        // The item caption is spaced differently for the narrow and the full column, so exactly
        // one of the two spellings may appear. They differ only in their blanks, which must be
        // kept as they are.
        EXPECT_EQ(sheet->has("形状・寸法"), c.dotted != 0);
        EXPECT_EQ(sheet->has("品　　 　　　名"), c.dotted != 0);
        EXPECT_EQ(sheet->has("品　　  　　　　　名"), c.dotted == 0);
        if (c.dotted) {
            EXPECT_EQ(sheet->find("M8×30")->at.x(), 1480);
        }
    }
}

// Checks subtotal rows for the four kinds. Kinds 1, 2 and 4 show the label in the price column and
// the sum in the amount column, both blue; the receipt shows neither, since it has no prices.
TEST(FormTwoLines, SubtotalRowsInBlue) {
    auto slip = baseSlip({{"", "A1", "", "1", "個", "100", "", "100", ""},
                          {"", "A2", "", "1", "個", "200", "", "200", ""},
                          {"", "B1", "", "1", "個", "50", "", "50", ""},
                          {"", "B2", "", "1", "個", "25", "", "25", ""}});
    // The second row of each pair has no category and belongs to the one above it, so the sums are
    // 100 + 200 = 300 and 50 + 25 = 75.
    slip.rows.setCell(slip::SlipCells::rui, 1, "A");
    slip.rows.setCell(slip::SlipCells::rui, 3, "B");
    slip::SYOKEI_MAKE(slip.rows, 4);
    // A1 A2 計 B1 B2 計.
    ASSERT_EQ(print::formTwoLastRow(slip.rows), 6);
    for (const int kind : {1, 2, 4, 3}) {
        SCOPED_TRACE(kind);
        const auto sheet = drawPage(slip, {}, pageOf(kind, 1, 1, 1, kind == 3 ? 6 : 9));
        const auto labels = sheet->all("-小計-");
        if (kind == 3) {
            EXPECT_TRUE(labels.empty());
            EXPECT_FALSE(sheet->has("       300"));
            continue;
        }
        ASSERT_EQ(labels.size(), 2u);
        for (const auto& l : labels) {
            EXPECT_EQ(l.font.color, QColor(Qt::blue));
            EXPECT_NEAR((l.at.x() + sheet->rightEdge(l)) / 2, 2250, 2);
        }
        for (const char* sum : {"       300", "        75"}) {
            const auto amount = sheet->find(sum);
            ASSERT_TRUE(amount) << sum;
            EXPECT_EQ(amount->font.color, QColor(Qt::blue));
            EXPECT_EQ(sheet->rightEdge(*amount), 2690);
        }
        // The lines' own amounts stay in the row colour.
        EXPECT_EQ(sheet->find("       100")->font.color, QColor(Qt::black));
        // The subtotal of A sits in the row after A2.
        EXPECT_EQ(labels[0].at.y() - sheet->find("A2")->at.y(), 120);
    }
}

// Feeds the drawing with sizes, border widths and item texts far outside normal use; it must
// finish and still place its captions. The total caption shows which layout was taken: it starts
// at 260 in the item column for the small sizes and is centred at 2250 in the price column for the
// larger ones.
TEST(FormTwoLines, AbsurdSizesAndLongOrEmptyItems) {
    const struct {
        const char* description;
        const char* size;
        bool captionInItemColumn; // below 8 points the caption goes where items go
    } cases[] = {
        {"size 0", "0", true},    {"size 1", "1", true},    {"size 2", "2", true},
        {"size 10", "10", false}, {"huge", "99999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        auto slip = baseSlip({{"", "", "", "1", "個", "10", "", "10", ""},
                              {"", QString("長い品名").repeated(500), "", "1", "個", "10", "", "10", ""}});
        // The border width and the corner radius are out of range in every case, so the extreme
        // font sizes are tried together with them.
        const QString ini = QString("[ﾃﾞｰﾀ文字ﾌｫﾝﾄSIZE]=%1\r\n[枠太さ]=99999\r\n[角丸]=-5\r\n").arg(c.size);
        const auto sheet = drawPage(slip, ini, pageOf(1, 1, 1, 1, 5), figuresOf(20, 2));
        const auto caption = sheet->find("税抜合計");
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->at.x() == 260, c.captionInItemColumn);
        if (!c.captionInItemColumn) {
            EXPECT_NEAR((caption->at.x() + sheet->rightEdge(*caption)) / 2, 2250, 2);
        }
    }
    // A long item: two lines at the smallest size, 15 and 65 below the row
    // top, both inside the item column; an empty one draws nothing.
    auto slip = baseSlip({{"", "", "", "1", "個", "10", "", "10", ""},
                          {"", QString("長い品名").repeated(500), "", "1", "個", "10", "", "10", ""}});
    const auto sheet = drawPage(slip, {}, pageOf(1, 1, 1, 1, 5), figuresOf(20, 2));
    const int secondRowTop = kFirstBody + 1120 + 120;
    // The rectangle covers the item column of the second row, from 250 to 1750. Exactly two texts
    // are expected although the item has 2,000 characters, so the rest is not carried on into the
    // next row.
    const auto parts = sheet->opsIn(QRect(250, secondRowTop, 1500, 120));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].at, QPoint(260, secondRowTop + 15));
    EXPECT_EQ(parts[1].at, QPoint(260, secondRowTop + 65));
    EXPECT_EQ(parts[0].font.height, print_fixture::pixelsOf(8));
    EXPECT_LE(sheet->rightEdge(parts[0]), 1750);
    // An operation with an empty text is accepted here; what matters is that no character appears
    // in the first row.
    for (const auto& t : sheet->opsIn(QRect(250, secondRowTop - 120, 1500, 120)))
        EXPECT_EQ(t.text, "");
}

// Whole runs.
using FormRun = print_fixture::LayoutRun;

// The amount drawn right of a total row's caption on a page, trimmed.
QStringList totalRows(const preview::RecordedPage& page) {
    // Collects the totals of a page as "caption=amount" in the order they were drawn, so one
    // comparison covers their number, order and values.
    QStringList out;
    const auto texts = page.texts();
    for (const auto& caption : texts) {
        if (caption.text != "合計金額" && caption.text != "税抜合計" && caption.text != "消 費 税" &&
            caption.text != "税込合計")
            continue;
        // The box label of the first page stands above the table.
        if (caption.at.x() < page.size().width() / 2) continue;
        // Takes a text to the right of the caption at nearly the same height, the last one if
        // several fit. With no such text the amount stays empty, as in "合計金額=" for a slip with
        // nothing to pay.
        QString amount;
        for (const auto& t : texts)
            if (t.at.x() > caption.at.x() + 10 && std::abs(t.at.y() - caption.at.y()) < 60) amount = t.text;
        out << caption.text + "=" + amount.trimmed();
    }
    return out;
}

// Checks the arithmetic and the order of the total rows. External tax is added: 1,200 + 120 =
// 1,320. Internal tax is taken out: 1,080 at 8 % contains 1,080 x 8 / 108 = 80, and with 100 from
// the 10 % line the tax is 180 and the net 2,000. A non-taxable slip has one total row.
TEST(FormTwoRun, TotalsBySignAndTaxMode) {
    const struct {
        const char* description;
        int taxMode;
        std::vector<Line> lines;
        QString totals;
    } cases[] = {
        {"external tax",
         slip::kSotozei,
         {{"", "A", "", "1", "", "1000", "", "1000", ""}, {"", "B", "", "1", "", "200", "", "200", ""}},
         "税抜合計=1,200 消 費 税=120 税込合計=1,320"},
        {"internal tax",
         slip::kUtizei,
         {{"", "A", "", "1", "", "1100", "", "1100", ""}},
         "合計金額=1,100 税抜合計=1,000 消 費 税=100"},
        {"internal tax, mixed rates: a reduced line at 8 %",
         slip::kUtizei,
         {{"", "A", "", "1", "", "1100", "", "1100", ""}, {"8", "B", "", "1", "", "1080", "", "1080", ""}},
         "合計金額=2,180 税抜合計=2,000 消 費 税=180"},
        {"return slip",
         slip::kSotozei,
         {{"", "A", "", "-1", "", "1000", "", "-1000", ""}},
         "税抜合計=▲1,000 消 費 税=▲100 税込合計=▲1,100"},
        {"non-taxable", slip::kHikazeiMode, {{"", "A", "", "1", "", "500", "", "500", ""}}, "合計金額=500"},
        {"non-taxable, nothing to pay",
         slip::kHikazeiMode,
         {{"", "A", "", "", "", "", "", "", ""}},
         "合計金額="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        FormRun run;
        auto request = run.request(1, "1");
        request.slip.rows = print_fixture::rowsOf(c.lines);
        request.slip.taxMode = c.taxMode;
        // The caller's last line does not decide what is added up: the
        // window's Form No. 2 path has not counted its lines.
        for (const int lastRow : {int(c.lines.size()), 0}) {
            // Zero must give the same totals as the true count, so the run has to count the rows
            // itself.
            request.slip.lastRow = lastRow;
            const auto result = print::printFormTwo(run.printer, run.previewSink, request, request.slip.rows);
            ASSERT_EQ(result.outcome, print::LayoutOutcome::Printed) << result.error.toStdString();
            // The same recorder serves both passes, so a count of one also shows that a new run
            // replaces the pages of the one before.
            ASSERT_EQ(run.recorder.PageCount(), 1);
            EXPECT_EQ(totalRows(run.recorder.GetPage(0)).join(' '), c.totals);
        }
    }
}

// With two tax rates, the explanations stand in the item column beside the totals they belong to:
// the mark's meaning, the taxable bases and the taxes. The 8 in the first cell of a line marks the
// reduced rate.
TEST(FormTwoRun, TwoRateTextsInTheItemColumn) {
    FormRun run;
    auto request = run.request(1, "1");
    request.slip.rows = print_fixture::rowsOf(
        {{"", "A", "", "1", "", "1100", "", "1100", ""}, {"8", "B", "", "1", "", "1080", "", "1080", ""}});
    request.slip.lastRow = 2;
    request.slip.taxMode = slip::kUtizei;
    // These figures agree with the two lines: 1,100 is 1,000 plus 100 at 10 %, and 1,080 is 1,000
    // plus 80 at 8 %.
    request.slip.totals.KAZEI10 = slip::moneyFromWhole(1000);
    request.slip.totals.KAZEI8 = slip::moneyFromWhole(1000);
    request.slip.totals.TAX10 = slip::moneyFromWhole(100);
    request.slip.totals.TAX8 = slip::moneyFromWhole(80);
    testing_support::writeBytes(run.dir.file("PRINT.ixi"), "[KEIGEN_MARK]=\x81\x9a\r\n"); // ★ in CP932
    ASSERT_EQ(print::printFormTwo(run.printer, run.previewSink, request, request.slip.rows).outcome,
              print::LayoutOutcome::Printed);
    const auto& page = run.recorder.GetPage(0);
    // The texts in the table's half of the page (the box label is left).
    const auto at = [&](const QString& text, int fromX = 0) {
        // A missing text gives -1 for both coordinates, which the check of the left edge below
        // turns into a failure.
        for (const auto& t : page.texts())
            if (t.text == text && t.at.x() >= fromX) return t.at;
        return QPoint(-1, -1);
    };
    // 合計金額 is drawn twice on this page, as the label of the box and as the caption of a total row.
    // Starting the search at the middle finds the one in the table.
    const int half = page.size().width() / 2;
    const QString note = "★は軽減税率8%の対象です。";
    const QString bases = "消費税10%課税対象額 (1,000円)　消費税8%課税対象額 (1,000円)";
    const QString taxes = "消費税10% (100円)　消費税8% (80円)";
    // Recorded pages have their own size, so the logical x of 260 is scaled by the page width over
    // the logical width of 2878. Rounding may shift it by one.
    const int x260 = int(260 * page.size().width() / 2878.0);
    for (const QString& t : {note, bases, taxes})
        EXPECT_NEAR(at(t).x(), x260, 1) << t.toStdString();
    // Each on its caption's line.
    EXPECT_EQ(at(note).y(), at("合計金額", half).y());
    EXPECT_EQ(at(bases).y(), at("税抜合計", half).y());
    EXPECT_EQ(at(taxes).y(), at("消 費 税", half).y());
}

TEST(FormTwoRun, PrinterStepAndOutcomes) {
    {
        SCOPED_TRACE("the dialog is shown in continuous printing too; the choice is kept");
        FormRun run;
        auto request = run.request(30, "12");
        // The request asks for no dialog, yet one must be counted below: this form does not follow
        // the flag.
        request.noPrnDialog = true;
        const auto result = print::printFormTwo(run.printer, run.printerSink, request, request.slip.rows);
        ASSERT_EQ(result.outcome, print::LayoutOutcome::Printed) << result.error.toStdString();
        EXPECT_EQ(run.dialogs, 1);
        EXPECT_TRUE(QFile::exists(run.dir.file("PRINT24.ixi")));
        // 33 lines: two pages per kind.
        EXPECT_EQ(run.printer.pagesBegun(), 4);
        // Both kinds go into a single print job; a new kind starts a new page and not a new
        // document.
        EXPECT_EQ(run.printer.log().filter("beginDoc").size(), 1);
        EXPECT_EQ(run.printer.log().filter("endDoc").size(), 1);
    }
    {
        SCOPED_TRACE("cancelled: nothing drawn, nothing written");
        FormRun run;
        // Makes the dialog answer no. The outcome is Cancelled and not Failed, so a caller can
        // tell a user's choice from an error.
        run.answer = false;
        const auto request = run.request(5, "1");
        EXPECT_EQ(print::printFormTwo(run.printer, run.printerSink, request, request.slip.rows).outcome,
                  print::LayoutOutcome::Cancelled);
        EXPECT_EQ(run.dialogs, 1);
        EXPECT_TRUE(run.printer.log().filter("beginDoc").isEmpty());
        EXPECT_FALSE(QFile::exists(run.dir.file("PRINT24.ixi")));
    }
    {
        SCOPED_TRACE("only kinds 5 and 6: refused before the dialog");
        FormRun run;
        // Kinds 5 and 6 are not part of this form, so nothing is left to print. The zero dialog
        // count shows that this is found before the user is asked.
        const auto request = run.request(5, "56");
        const auto result = print::printFormTwo(run.printer, run.previewSink, request, request.slip.rows);
        EXPECT_EQ(result.outcome, print::LayoutOutcome::Failed);
        EXPECT_EQ(result.error, "伝票の種類の指定がありません。");
        EXPECT_EQ(run.dialogs, 0);
        EXPECT_EQ(run.recorder.PageCount(), 0);
    }
    {
        SCOPED_TRACE("a cell that is not a number: a message, the sink left closed");
        FormRun run;
        auto request = run.request(5, "1");
        // The bad cell must be found before the document is opened. If it came up while drawing, a
        // job would already have begun on the printer.
        request.slip.rows.setCell(slip::SlipCells::tanka, 4, "12x");
        const auto result = print::printFormTwo(run.printer, run.printerSink, request, request.slip.rows);
        EXPECT_EQ(result.outcome, print::LayoutOutcome::Failed);
        EXPECT_EQ(result.error, print::badNumberMessage(request.slip, 1, 5));
        EXPECT_TRUE(run.printer.log().filter("beginDoc").isEmpty());
    }
    {
        SCOPED_TRACE("all six kinds: kinds 1 to 4 only, one page each");
        FormRun run;
        const auto request = run.request(3, "123456");
        ASSERT_EQ(print::printFormTwo(run.printer, run.previewSink, request, request.slip.rows).outcome,
                  print::LayoutOutcome::Printed);
        // Three rows and three totals fit on one page, so the page index follows the order of the
        // kinds and can be compared with the titles one by one.
        ASSERT_EQ(run.recorder.PageCount(), 4);
        const QStringList titles = {"納　品　書", "請　求　書", "受　領　書", "伝　票　控"};
        for (int p = 0; p < 4; ++p) {
            bool found = false;
            for (const auto& t : run.recorder.GetPage(p).texts())
                found |= t.text == titles[p];
            EXPECT_TRUE(found) << p;
        }
    }
}

// A long run through both kinds shows that no row is lost, repeated or moved at any of the page
// breaks.
TEST(FormTwoRun, AThousandLines) {
    FormRun run;
    auto request = run.request(1000, "13");
    const auto result = print::printFormTwo(run.printer, run.previewSink, request, request.slip.rows);
    ASSERT_EQ(result.outcome, print::LayoutOutcome::Printed) << result.error.toStdString();
    // Kind 1: 1,003 lines on 35 pages; the receipt: 1,000 lines on 35 pages.
    ASSERT_EQ(run.recorder.PageCount(), 70);
    // Kind 1 fills pages 0 to 34 and the receipt starts at page 35. The row marks of a kind are
    // joined over its pages and must run from L1 to L1000 without a gap.
    for (const int start : {0, 35}) {
        QStringList lines;
        for (int p = start; p < start + 35; ++p)
            for (const QString& m : run.marks(p))
                if (m.startsWith('L')) lines << m;
        // Stops the test on a wrong count, because the loop below reads 1,000 entries by index.
        ASSERT_EQ(lines.size(), 1000);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(lines[i], QStringLiteral("L%1").arg(i + 1));
    }
    const auto hasText = [&](int page, const QString& text) {
        for (const auto& t : run.recorder.GetPage(page).texts())
            if (t.text == text) return true;
        return false;
    };
    EXPECT_TRUE(hasText(34, "35 / 35"));
    EXPECT_TRUE(hasText(1, "2 / 35"));
    EXPECT_TRUE(hasText(69, "35 / 35"));
    // 1,000 lines at 100 with 10 % on top.
    EXPECT_EQ(totalRows(run.recorder.GetPage(34)).join(' '),
              "税抜合計=100,000 消 費 税=10,000 税込合計=110,000");
    // The amount box on the first page already shows the total of the whole slip, though most rows
    // come on later pages. The sum must therefore be known before drawing starts.
    EXPECT_TRUE(hasText(0, "\\110,000-"));
}

// Sends one request to the preview and then to the printer and compares the page counts. Both
// sinks must get the same pages, or the preview would not show what is printed.
TEST(FormTwoRun, PrinterAndPreviewTakeTheSamePages) {
    for (const char* kinds : {"2", "34", "1234"}) {
        SCOPED_TRACE(kinds);
        FormRun run;
        const auto request = run.request(40, kinds);
        ASSERT_EQ(print::printFormTwo(run.printer, run.previewSink, request, request.slip.rows).outcome,
                  print::LayoutOutcome::Printed);
        ASSERT_EQ(print::printFormTwo(run.printer, run.printerSink, request, request.slip.rows).outcome,
                  print::LayoutOutcome::Printed);
        EXPECT_EQ(run.recorder.PageCount(), run.printer.pagesBegun());
        // One dialog for each run: the preview asks as well as the printer.
        EXPECT_EQ(run.dialogs, 2);
    }
}

// Draws a first and a later page with subtotals, a shape column and many rows, and saves them as
// pictures for checking by eye.
TEST(FormTwoPictures, FirstAndContinuationPage) {
    auto slip = print_fixture::pictureSlip();
    // Adds the empty rows first, since the next loop writes into rows 7 to 40 by index. The
    // picture slip supplies the rows before them.
    for (int i = 7; i <= 40; ++i)
        slip.rows.insertRow(slip.rows.rowCount());
    for (int r = 7; r <= 40; ++r) {
        slip.rows.setCell(0, r, QString::number(r));
        slip.rows.setCell(2, r, QStringLiteral("追加部品 %1").arg(r));
        slip.rows.setCell(slip::SlipCells::skazu, r, "3");
        slip.rows.setCell(6, r, "個");
        slip.rows.setCell(slip::SlipCells::tanka, r, "150");
        slip.rows.setCell(slip::SlipCells::skin, r, "450");
    }
    slip.lastRow = 40;
    // The tax is worked out before the subtotal rows are put in. Afterwards the rows move down,
    // and the range 1 to 40 would no longer cover exactly the items.
    const auto sums = slip::rowsTax(slip.rows, 1, 40, 2, slip::kSotozei, slip::kKirisute);
    slip.rows.setCell(slip::SlipCells::rui, 1, "A");
    slip.rows.setCell(slip::SlipCells::rui, 4, "B");
    slip::SYOKEI_MAKE(slip.rows, 40);
    const QString ini = print_fixture::kPictureIni + "[形状幅]=20\r\n";
    slip.sunpou = true;
    // The two categories add two subtotal rows, so 42 rows and 3 totals make 45 lines. This is
    // more than 23 and no more than 52, hence two pages.
    const auto pages = print::planFormTwo("2", print::formTwoLastRow(slip.rows), 3);
    ASSERT_EQ(pages.size(), 2u);
    const auto first = drawPage(slip, ini, pages[0], print::pageFigures(slip, sums));
    const auto later = drawPage(slip, ini, pages[1], print::pageFigures(slip, sums));
    EXPECT_GT(first->savePicture("form_two_first_page.png"), 1000);
    EXPECT_GT(later->savePicture("form_two_continuation_page.png"), 1000);
}

} // namespace
