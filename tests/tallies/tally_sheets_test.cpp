// The page engine and the two tally sheets drawn on a recorder whose page
// is the logical page itself (scale 1: pixels are units, at the resolution
// of an A4 sheet 4066 pixels across): rows a page, the figures, the shrinking and wrapping,
// the bold rules, the printer step, PDF output without a printer, and a
// picture of each sheet for a person to look at.
#include "fake_printer_wrapper.h"
#include "platform/canvas.h"
#include "platform/printer_wrapper.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/print_fixture.h"
#include "sheet_fixture.h"
#include "tallies/tally_page.h"
#include "tallies/tally_sheets.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

using tallies::TallyList;

namespace {

using sheet_fixture::kDpi;
using sheet_fixture::px;

QStringList emptyRow() {
    return QStringList(tallies::kTallyColumns, QString());
}

QStringList captions() {
    QStringList c = emptyRow();
    c[12] = "原価率";
    return c;
}

QStringList lineRow(int n, const QString& item = {}) {
    QStringList r = emptyRow();
    r[0] = QString::number(n);
    r[1] = "2020/04/01";
    r[2] = QString::number(1000 + n);
    r[3] = item.isEmpty() ? QString("L%1").arg(n) : item;
    r[5] = "1";
    r[6] = "個";
    r[9] = "100";
    r[10] = "70";
    r[11] = "30";
    r[12] = "70.0";
    r[13] = "1001";
    r[14] = "山田商店";
    r[15] = "外税";
    r[16] = "佐藤";
    return r;
}

TallyList listOf(int lines, int persons = 0) {
    TallyList l;
    QStringList total = emptyRow();
    total[3] = tallies::kGrandTotalLabel;
    total[9] = "1234567";
    total[10] = "-1500";
    total[11] = "1234.5678";
    total[12] = "45.5";
    l.rows << captions() << total;
    for (int p = 1; p <= persons; ++p) {
        QStringList r = emptyRow();
        r[3] = QString("担当%1").arg(p);
        r[9] = "10";
        l.rows << r;
    }
    l.fixedRows = 2 + persons;
    for (int n = 1; n <= lines; ++n)
        l.rows << lineRow(n);
    // Empty rows below the list, as the grid has them.
    for (int i = 0; i < 5; ++i)
        l.rows << emptyRow();
    return l;
}

using sheet_fixture::inputOf;

struct Sheet : sheet_fixture::RecordedSheet {
    explicit Sheet(const tallies::SheetInput& in, bool items = false)
        : RecordedSheet([&](print::PageSink& sink, const QSize& size) {
              return items ? tallies::drawItemTallySheet(sink, size, in)
                           : tallies::drawSalesListSheet(sink, size, in);
          }) {}
    // The texts whose top-left corner lies in the column [x1, x2) of the
    // page's rows.
    QStringList column(int page, int x1, int x2) const {
        return RecordedSheet::column(page, x1, x2, 330, 2810);
    }
};

// The sales list's number column lies at 100-225, moved 70 units left;
// the date's span begins at 250.
QStringList numbers(const Sheet& s, int page) {
    return s.column(page, 30, 150);
}

TEST(SheetFigure, FormatsOfTheNumberCells) {
    const struct {
        QString cell, printed;
    } cases[] = {
        {"-1500", "▲1,500"}, {"1234.5678", "1,234.568"}, {"2.5", "2.5"},   {"1234567", "1,234,567"},
        {"0", "0"},          {"-0.0004", "▲0"},          {"", ""},         {"abc", ""},
        {"0.0005", "0.001"}, {"100.100", "100.1"},       {"-2.5", "▲2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tallies::sheetFigure(c.cell), c.printed) << c.cell.toStdString();
}

TEST(SalesListSheet, ThirtyOneRowsAPageAndPagesFollowTheRows) {
    const struct {
        int lines;
        int pages;
        QStringList firstOfLastPage;
    } cases[] = {
        {0, 1, {}}, {29, 1, {"1"}}, {30, 1, {"1"}}, {31, 2, {"31"}}, {61, 2, {"31"}}, {62, 3, {"62"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const Sheet s(inputOf(listOf(c.lines)));
        ASSERT_EQ(s.pages(), c.pages);
        const QStringList last = numbers(s, c.pages - 1);
        EXPECT_EQ(last.mid(0, 1), c.firstOfLastPage);
        // Every line once, in order.
        QStringList all;
        for (int p = 0; p < s.pages(); ++p)
            all += numbers(s, p);
        QStringList expected;
        for (int n = 1; n <= c.lines; ++n)
            expected << QString::number(n);
        EXPECT_EQ(all, expected);
        EXPECT_TRUE(s.find(c.pages - 1, QString("Page-%1").arg(c.pages)));
    }
}

TEST(SalesListSheet, HeaderCaptionsAndGrandTotal) {
    const Sheet s(inputOf(listOf(3)));
    for (const char* t : {"売 上 一 覧 表", "対象期間　2020年 04月 01日 ～ 2020年 04月 30日", "Page-1",
                          "2020年 05月 07日", "品名 / 形状・寸法", "粗　利", "原価率", "code", "顧　客　名",
                          "税", "担当者", "請求№", "日付", "№"})
        EXPECT_TRUE(s.find(0, t)) << t;
    // The grand total first: its label centred over the item span, its figures.
    const auto label = s.find(0, tallies::kGrandTotalLabel);
    ASSERT_TRUE(label);
    EXPECT_GT(label->at.y(), 330);
    EXPECT_LT(label->at.y(), 410);
    for (const char* t : {"1,234,567", "▲1,500", "1,234.568", "45.5%"}) {
        const auto op = s.find(0, t);
        ASSERT_TRUE(op) << t;
        EXPECT_LT(op->at.y(), 410);
    }
    // Figures end at their right edges less the offset of 70; the amount at 2490.
    const auto amount = s.find(0, "1,234,567");
    EXPECT_LE(amount->at.x(), 2490 - 70);
    EXPECT_GT(amount->at.x(), 2250 - 70);
    // The tax mark is the first character at 6 points.
    const auto mark = s.find(0, "外");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->font.height, px(6));
    EXPECT_FALSE(s.find(0, "%"));
}

// The rate prints as the grid shows it: one decimal and "%", a whole rate
// too; a cell that is no number prints nothing.
TEST(SalesListSheet, RatesPrintAsTheGridShowsThem) {
    TallyList l = listOf(4);
    const QStringList cells = {"50", "61.75", "0.1", "abc"};
    for (int i = 0; i < cells.size(); ++i)
        l.rows[2 + i][12] = cells[i];
    const Sheet s(inputOf(l));
    // The rate spans 3000-3150, moved 70 units left.
    EXPECT_EQ(s.column(0, 2930, 3080), (QStringList{"45.5%", "50.0%", "61.8%", "0.1%"}));
}

TEST(SalesListSheet, BoldRuleUnderTheFixedRowsOnPageOneOnly) {
    tallies::SheetInput in = inputOf(listOf(40));
    in.ini = print::PrintIni::fromText("[枠太さ]=6\r\n[角丸]=20\r\n");
    const Sheet s(in);
    ASSERT_EQ(s.pages(), 2);
    const auto widthAt = [&](int page, int y) {
        const auto rules = s.rulesAt(page, y);
        return rules.empty() ? -1 : rules.front().pen.width;
    };
    EXPECT_EQ(widthAt(0, 330), 6);
    EXPECT_EQ(widthAt(0, 410), 6);
    EXPECT_EQ(widthAt(0, 490), 1);
    EXPECT_EQ(s.rulesAt(0, 490).front().pen.style, platform::PenStyle::Dot);
    EXPECT_EQ(widthAt(1, 330), 6);
    EXPECT_EQ(widthAt(1, 410), 1);
    // The frame's corners come from the settings.
    bool frame = false;
    for (const auto& op : s.recorder.GetPage(0).ops())
        if (const auto* r = std::get_if<preview::RectOp>(&op)) frame = r->corner == QSize(20, 20);
    EXPECT_TRUE(frame);
}

TEST(PerPersonSheet, MoreThanThirtyPersonsPrintEveryRow) {
    const Sheet s(inputOf(listOf(10, 35)));
    // Grand total, 35 persons and 10 lines: 46 rows on two pages.
    ASSERT_EQ(s.pages(), 2);
    EXPECT_TRUE(s.find(0, "担当30"));
    EXPECT_TRUE(s.find(1, "担当31"));
    EXPECT_TRUE(s.find(1, "担当35"));
    EXPECT_EQ(numbers(s, 1), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // The rule under the person rows lies beyond page 1: only the caption rule is bold.
    int bold = 0;
    for (int i = 0; i <= 30; ++i)
        for (const auto& l : s.rulesAt(0, 330 + 80 * i))
            bold += l.pen.width == 8;
    EXPECT_EQ(bold, 1);
    // Persons stand left in the item span.
    EXPECT_EQ(s.find(0, "担当1")->at.x(), 620 - 70);
}

TEST(PerPersonSheet, BoldRuleUnderTheLastPersonRow) {
    const Sheet s(inputOf(listOf(3, 2)));
    EXPECT_EQ(s.rulesAt(0, 330 + 80 * 3).front().pen.width, 8);
    EXPECT_EQ(s.rulesAt(0, 330 + 80 * 1).front().pen.width, 1);
}

TEST(SalesListSheet, SlipNumberShrinksToTwoPointsAtMost) {
    TallyList l = listOf(3);
    l.rows[2][2] = "12";
    l.rows[3][2] = "123456789012345";
    l.rows[4][2] = QString(200, '8');
    const Sheet s(inputOf(l));
    EXPECT_EQ(s.find(0, "12")->font.height, px(8));
    const int mid = s.find(0, "123456789012345")->font.height;
    EXPECT_LT(mid, px(2));
    EXPECT_GT(mid, px(8));
    EXPECT_EQ(s.find(0, QString(200, '8'))->font.height, px(2));
}

TEST(SalesListSheet, LongTextsWrapOntoTwoSixPointLines) {
    TallyList l = listOf(2);
    const QString longItem = QString("非常に長い品名の例で二行に分かれる商品説明テキスト").repeated(3);
    l.rows[2][3] = longItem;
    l.rows[2][4] = "M8";
    l.rows[3][3] = QString("長").repeated(400);
    const Sheet s(inputOf(l));
    std::vector<preview::TextOp> parts;
    for (const auto& t : s.texts(0))
        if (t.at.x() == 620 - 70 && t.at.y() > 410 && t.at.y() < 490) parts.push_back(t);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].text + parts[1].text, longItem + " / M8");
    EXPECT_EQ(parts[0].font.height, px(6));
    EXPECT_EQ(parts[1].font.height, px(6));
    EXPECT_LT(parts[0].at.y(), parts[1].at.y());
    // The second line of a text never holds more than 100 characters.
    std::vector<preview::TextOp> second;
    for (const auto& t : s.texts(0))
        if (t.at.x() == 620 - 70 && t.at.y() > 490 && t.at.y() < 570) second.push_back(t);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].text.size(), 100);
    // A short unit is centred at 8 points.
    EXPECT_EQ(s.find(0, "個")->font.height, px(8));
}

TEST(WrapPoint, CutsAtTheCharacterThatReachesTheLimit) {
    preview::RecordedPage page(QSize(100, 100), kDpi, kDpi);
    preview::RecordingCanvas canvas(page);
    canvas.font.name = "ＭＳＰ ゴシック";
    canvas.setFontSize(6);
    const QString text = "あいうえおかきくけこ";
    const int w = canvas.textWidth("あいう");
    EXPECT_EQ(tallies::wrapPoint(canvas, text, w), 2);
    EXPECT_EQ(tallies::wrapPoint(canvas, text, w + 1), 3);
    EXPECT_EQ(tallies::wrapPoint(canvas, text, canvas.textWidth(text) + 1), std::nullopt);
    // A character outside the basic plane is never split.
    const QString wide = QString::fromUtf8("𠀋𠀋𠀋𠀋");
    const std::optional<int> cut = tallies::wrapPoint(canvas, wide, canvas.textWidth(wide.left(4)));
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut % 2, 0);
}

TEST(ItemTallySheet, ItsColumnsTitleAndRate) {
    TallyList l = listOf(3);
    l.rows[2][12] = "33.3";
    const Sheet s(inputOf(l), true);
    for (const char* t : {"商品別売上集計表", "品名 / 形状・寸法", "数量", "単位", "金額", "原価計", "原価率",
                          "税", "33.3%", "45.5%", "L1"})
        EXPECT_TRUE(s.find(0, t)) << t;
    // No slip number, date, customer or person on the item tally.
    for (const char* t : {"1001", "2020/04/01", "山田商店", "佐藤", "粗　利", "請求№"})
        EXPECT_FALSE(s.find(0, t)) << t;
    // Moved 28 units left: the item starts at 592.
    EXPECT_EQ(s.find(0, "L1")->at.x(), 620 - 28);
}

TEST(SheetPrinting, CancelledDialogDrawsNothingAndKeepsTheRecordedPages) {
    platform::FakePrinterWrapper printer;
    preview::TPrintPreview recorder([&] { return print::printerPageInfo(printer); });
    {
        print::RecorderSink sink(recorder);
        ASSERT_EQ(tallies::printSalesListSheet(printer, sink, nullptr, inputOf(listOf(40))),
                  tallies::SheetOutcome::Printed);
    }
    ASSERT_EQ(recorder.PageCount(), 2);
    printer.setDialogAnswer([](platform::PrinterSettings&) { return false; });
    print::RecorderSink sink(recorder);
    EXPECT_EQ(tallies::printItemTallySheet(printer, sink, nullptr, inputOf(listOf(1))),
              tallies::SheetOutcome::Cancelled);
    EXPECT_EQ(recorder.PageCount(), 2);
    EXPECT_EQ(recorder.GetPage(1).texts().front().text.isEmpty(), false);
    EXPECT_EQ(printer.orientation(), platform::PageOrientation::Landscape);
}

// Only the printer's dialog is one for output, which may ask about the PDF
// file; the preview's writes and asks nothing about it.
TEST(SheetPrinting, ThePreviewsDialogIsForThePreviewOnly) {
    platform::FakePrinterWrapper printer;
    preview::TPrintPreview recorder([&] { return print::printerPageInfo(printer); });
    print::RecorderSink preview(recorder);
    print::PrinterSink paper(printer);
    ASSERT_EQ(tallies::printSalesListSheet(printer, preview, nullptr, inputOf(listOf(3))),
              tallies::SheetOutcome::Printed);
    ASSERT_EQ(tallies::printSalesListSheet(printer, paper, nullptr, inputOf(listOf(3))),
              tallies::SheetOutcome::Printed);
    EXPECT_EQ(printer.dialogUses(),
              (QList<platform::DialogFor>{platform::DialogFor::Preview, platform::DialogFor::Output}));
}

// Both sheets switch a printer that prints colour to colour before the
// pages go to it, and leave a black-only one alone.
TEST(SheetPrinting, ColourOnAColourPrinterOnly) {
    const struct {
        const char* queue;
        bool colour;
    } printers[] = {{"Colour", true}, {"Mono", false}};
    for (const auto& p : printers) {
        for (const bool items : {false, true}) {
            SCOPED_TRACE(std::string(p.queue) + (items ? " item tally" : " sales list"));
            platform::FakePrinterWrapper printer{QStringList{QString::fromUtf8(p.queue)}};
            printer.setColorQueues({"Colour"});
            print::PrinterSink sink(printer);
            const auto run = items ? tallies::printItemTallySheet : tallies::printSalesListSheet;
            ASSERT_EQ(run(printer, sink, nullptr, inputOf(listOf(3))), tallies::SheetOutcome::Printed);
            ASSERT_EQ(printer.jobs().size(), 1);
            EXPECT_EQ(printer.jobs().first().color, p.colour);
            EXPECT_EQ(printer.log().contains("setColor on"), p.colour);
            // Switched on after the dialog and applied before the document.
            const qsizetype dialog = printer.log().indexOf("setupDialog OK");
            const qsizetype applied = printer.log().lastIndexOf("applySettings");
            EXPECT_GT(applied, dialog);
            EXPECT_LT(applied, printer.log().indexOf(QRegularExpression("beginDoc .*")));
        }
    }
}

TEST(SheetPrinting, WithoutAnyPrinterThePdfIsWritten) {
    testing_support::TempFolder folder;
    platform::FakePrinterWrapper printer{QStringList{}};
    EXPECT_FALSE(printer.hasInstalledPrinters());
    printer.setPdfFileName(folder.file("sheet.pdf"));
    print::PrinterSink sink(printer);
    ASSERT_EQ(tallies::printSalesListSheet(printer, sink, nullptr, inputOf(listOf(35))),
              tallies::SheetOutcome::Printed);
    EXPECT_EQ(printer.pagesBegun(), 2);
    const QByteArray pdf = testing_support::readBytes(folder.file("sheet.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Landscape on the paper: wider than high.
    EXPECT_GT(printer.pageSizePixels().width(), printer.pageSizePixels().height());
}

TEST(SheetPictures, OneOfEachSheet) {
    TallyList l = listOf(28, 2);
    l.rows[4][3] = QString("非常に長い品名の例で二行に分かれる商品説明テキスト").repeated(3);
    l.rows[5][9] = "-123456789";
    l.rows[6][2] = "K-20200401-0007";
    const Sheet sales(inputOf(l));
    EXPECT_GT(sales.savePicture("tally_sales_list.png"), 1000);
    const Sheet items(inputOf(listOf(12)), true);
    EXPECT_GT(items.savePicture("tally_item_tally.png"), 1000);
}

} // namespace
