// The receivables sheet on a recorder whose page is the logical page: the
// month's window of columns, rows a page, the rows skipped, the figures,
// the names, the title, and a picture of a page for a person to look at.
#include "fake_printer_wrapper.h"
#include "platform/printer_wrapper.h"
#include "sheet_fixture.h"
#include "tallies/receivables_sheet.h"
#include "test_support.h"

using sheet_fixture::px;
using tallies::GridRows;

namespace {

// Top of the first row band and the height of one band, in logical page units: the rule under the
// first band lies at 260 + 120 = 380.
constexpr int kRowTop = 260, kPitch = 120;

// The row starts as number 0, and grid() writes the real number over it later. A column given in
// cells must already exist in the row, as r[col] does not lengthen the list.
QStringList customer(int code, const QString& name, std::initializer_list<std::pair<int, QString>> cells) {
    QStringList r = tallies::numberedRow(0);
    r[1] = QString::number(code);
    r[2] = "ﾔﾏ";
    r[3] = name;
    for (const auto& [col, text] : cells)
        r[col] = text;
    return r;
}

// Captions of an April year, a grand total with every column, customers.
GridRows grid(const QVector<QStringList>& customers, bool totals = true) {
    GridRows rows{tallies::annualCaptions(4), tallies::totalsCells(std::nullopt)};
    // A grand total of zeros but for 1 in every balance: printed in every window.
    if (totals)
        for (int c = 4; c <= 53; ++c)
            rows[1][c] = c % 4 == 0 && c > 4 ? "1" : "0";
    for (const QStringList& c : customers)
        rows << c;
    // Three rows without a customer follow the customers. They have to stay off the sheet: the
    // codes and page counts expected below are those of the customers and the grand total.
    for (int i = 0; i < 3; ++i)
        rows << tallies::numberedRow(int(rows.size()) - 1);
    for (int r = 2; r < rows.size(); ++r)
        rows[r][0] = QString::number(r - 1);
    return rows;
}

// The month picks the window of columns, while item is the text shown in the title. The two are
// independent, so the default 4月 can stand over another window. A fixed today gives the date line
// a known text.
tallies::ReceivablesInput inputOf(const GridRows& rows, int month, const QString& item = "4月") {
    tallies::ReceivablesInput in;
    in.setRows(rows);
    in.prnCol = tallies::printWindowColumn(month);
    in.monthItem = item;
    in.today = QDate(2020, 5, 7);
    return in;
}

// The lambda holds in by reference and some tests pass a temporary, so the drawing has to be done
// before that temporary ends.
struct Sheet : sheet_fixture::RecordedSheet {
    explicit Sheet(const tallies::ReceivablesInput& in)
        : RecordedSheet([&](print::PageSink& sink, const QSize& size) {
              return tallies::drawReceivablesSheet(sink, size, in);
          }) {}
    // Texts of the row bands in the column [x1, x2).
    QStringList column(int page, int x1, int x2) const {
        // The lower limit of 2780 keeps out the note at y 2790, whose x of 100 lies within the
        // code column.
        return RecordedSheet::column(page, x1, x2, kRowTop, 2780);
    }
    QStringList captions(int page) const { return RecordedSheet::column(page, 1080, 4040, 170, 200); }
};

// Column 4 is the balance brought forward; from 5 on each month takes four grid columns: sales,
// tax, payment, balance. The window ends on the asked month's balance, 4 * month + 4, and starts
// 12 columns earlier: month 3 prints 4 to 16, month 12 prints 40 to 52.
TEST(ReceivablesSheet, TheMonthsWindowOfColumns) {
    const struct {
        int month;
        QStringList captions; // of printed columns 1 to 10, blank ones left out
        // For months 1 and 2 the window begins before column 4. The printed columns that fall
        // there stay blank instead of showing the captions of the number, code and name.
        int first, lastUpper; // grid columns of printed columns 1 and 10
    } cases[] = {
        {1, {"繰越", "4月売上", "4月入金", "4月累計"}, -4, 8},
        {2, {"繰越", "4月売上", "4月入金", "4月累計", "5月売上", "5月入金", "5月累計"}, 0, 12},
        {3,
         {"繰越", "4月売上", "4月入金", "4月累計", "5月売上", "5月入金", "5月累計", "6月売上", "6月入金",
          "6月累計"},
         4,
         16},
        {4,
         {"4月累計", "5月売上", "5月入金", "5月累計", "6月売上", "6月入金", "6月累計", "7月売上", "7月入金",
          "7月累計"},
         8,
         20},
        {12,
         {"12月累計", "1月売上", "1月入金", "1月累計", "2月売上", "2月入金", "2月累計", "3月売上", "3月入金",
          "3月累計"},
         40,
         52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        const tallies::ReceivablesInput in = inputOf(grid({}), c.month);
        EXPECT_EQ(tallies::upperColumn(in.prnCol, 1), c.first);
        EXPECT_EQ(tallies::upperColumn(in.prnCol, 10), c.lastUpper);
        // Printed column 8 is the last month's sales, and the figure under it is the tax: 16 - 2 =
        // 14 for month 3. Printed column 9, the payment, has no second figure and gives -1.
        EXPECT_EQ(tallies::lowerColumn(in.prnCol, 8), c.lastUpper - 2);
        EXPECT_EQ(tallies::lowerColumn(in.prnCol, 9), -1);
        const Sheet s(in);
        EXPECT_EQ(s.captions(0), c.captions);
    }
}

TEST(ReceivablesSheet, MonthOnePrintsItsOwnColumnsOnly) {
    // Sales in month 3 only: nothing of it under "4月分".
    const GridRows rows = grid({customer(1001, "三月だけ", {{13, "500"}, {14, "50"}, {16, "500"}}),
                                customer(1002, "四月", {{5, "300"}, {6, "30"}, {8, "300"}})},
                               false);
    const Sheet first(inputOf(rows, 1));
    // Customer 1001 has figures in columns 13 to 16, beyond this window's end at 8, so the whole
    // row is left out.
    EXPECT_EQ(first.column(0, 80, 217), QStringList{"1002"});
    // The range spans printed columns 8 to 10: sales and balance on the upper line, then the tax
    // in brackets.
    EXPECT_EQ(first.column(0, 3145, 4040), (QStringList{"300", "300", "(30)"}));
    const Sheet third(inputOf(rows, 3, "6月"));
    EXPECT_EQ(third.column(0, 80, 217), (QStringList{"1001", "1002"}));
}

TEST(ReceivablesSheet, RowsAPageAndTheBoldRules) {
    const struct {
        int customers;
        int pages;
        // A page holds 21 rows, and the grand total takes one on page one: 20 customers fill it,
        // 41 fill two pages (20 + 21), and the 42nd opens a third.
        int lastPageRows;
    } cases[] = {{19, 1, 20}, {20, 1, 21}, {21, 2, 1}, {41, 2, 21}, {42, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customers);
        QVector<QStringList> customers;
        for (int i = 0; i < c.customers; ++i)
            customers << customer(1001 + i, "客", {{8, "100"}});
        const Sheet s(inputOf(grid(customers), 3));
        ASSERT_EQ(s.pages(), c.pages);
        // The grand total has no text in the code column, so a one-page sheet needs 1 added to the
        // codes found.
        EXPECT_EQ(s.column(c.pages - 1, 80, 217).size() + (c.pages == 1 ? 1 : 0), c.lastPageRows);
        // The grand total first, its name centred in the name column.
        const auto total = s.find(0, tallies::kGrandTotalLabel);
        ASSERT_TRUE(total.has_value());
        EXPECT_EQ(total->at.y(), kRowTop + 30);
        EXPECT_EQ(s.column(0, 80, 217).value(0), "1001");
        for (int p = 0; p < s.pages(); ++p) {
            EXPECT_EQ(s.find(p, QString("Page.%1").arg(p + 1))->at, QPoint(3800, 70));
            EXPECT_EQ(s.rulesAt(p, kRowTop).at(0).pen.width, 5);
            // On the first page this rule closes the grand total's band and is heavy; on later
            // pages it parts two customers.
            EXPECT_EQ(s.rulesAt(p, kRowTop + kPitch).at(0).pen.width, p == 0 ? 5 : 1);
        }
    }
}

// The window is columns 4 to 16. The text "0" does not bring a row in, but "0.0" and "abc" do, so
// the skip does not go by the numeric value. Customer 1008 has its figure in column 20, outside
// the window.
TEST(ReceivablesSheet, SkippedRowsAndFigures) {
    const GridRows rows = grid({
        customer(1001, "全部ゼロ", {{4, "0"}, {5, "0"}, {8, "0"}, {16, "0"}}),
        customer(1002, "小数のゼロ", {{8, "0.0"}}),
        customer(1003, "最初の列だけ", {{4, "7"}}),
        customer(1004, "負の残高", {{8, "-5000"}, {12, "-5000"}, {16, "-5000"}}),
        customer(1005, "税", {{13, "12340"}, {14, "1234"}, {16, "12340"}}),
        customer(1006, "端数", {{13, "1234.5"}, {16, "-0.4"}}),
        customer(1007, "数でない", {{13, "abc"}}),
        customer(1008, "他の月だけ", {{20, "999"}}),
    });
    const Sheet s(inputOf(rows, 3, "6月"));
    EXPECT_EQ(s.column(0, 80, 217), (QStringList{"1002", "1003", "1004", "1005", "1006", "1007"}));
    // The first 0 and (0) belong to the grand total. 1234.5 rounds up to 1,235, and abc prints no
    // figure although its row is there.
    EXPECT_EQ(s.column(0, 3145, 3440), (QStringList{"0", "(0)", "12,340", "(1,234)", "1,235"}));
    EXPECT_EQ(s.column(0, 3735, 4040), (QStringList{"1", "▲5,000", "12,340", "0"}));
    EXPECT_EQ(s.column(0, 1080, 1375), (QStringList{"0", "7"}));
    EXPECT_EQ(s.column(0, 1965, 2260), (QStringList{"1", "0", "▲5,000"}));
}

TEST(ReceivablesSheet, TitleDateNoteAndNames) {
    const QString wide = QString("株式会社").repeated(5);
    const QString wider = QString("有限会社").repeated(30);
    const Sheet s(inputOf(grid({customer(1001, "山田商店", {{16, "1"}}), customer(1002, wide, {{16, "1"}}),
                                customer(1003, wider, {{16, "1"}})}),
                          3, "1月"));
    const auto title = s.find(0, "売掛管理表 (1月分)");
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->at, QPoint(1800, 50));
    EXPECT_EQ(title->font.height, px(16));
    EXPECT_EQ(s.find(0, "2020年 5月 7日")->at, QPoint(3300, 70));
    EXPECT_EQ(s.find(0, "※金額は税込み ()内は消費税")->at, QPoint(100, 2790));
    EXPECT_EQ(s.find(0, "顧     客     名")->at.y(), 176);
    const auto plain = s.find(0, "山田商店");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->at.x(), 305);
    EXPECT_EQ(plain->font.height, px(9));
    EXPECT_EQ(plain->font.name, "ＭＳ Ｐゴシック");
    const auto small = s.find(0, wide);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->font.height, px(6));
    // Too wide even at 6 points: two lines, no character split.
    const QStringList names = s.column(0, 300, 1070);
    qsizetype at = 0;
    // Looks for the first line of the divided name, a proper prefix of the whole. The length test
    // rules out empty text, with which any string starts.
    while (at < names.size() && !(wider.startsWith(names[at]) && names[at].size() > 5 && names[at] != wider))
        ++at;
    ASSERT_LT(at, names.size());
    EXPECT_EQ(names.at(at) + names.value(at + 1), wider);
    EXPECT_EQ(s.find(0, names.at(at))->font.height, px(6));
    // The second line is drawn narrower rather than into the amounts.
    EXPECT_LT(s.find(0, names.value(at + 1))->font.widthScale, 1);
}

TEST(ReceivablesSheet, NothingPrintableStillGivesOnePage) {
    const Sheet s(inputOf(grid({customer(1001, "ゼロ", {{8, "0"}})}, false), 3));
    EXPECT_EQ(s.pages(), 1);
    EXPECT_TRUE(s.find(0, "売掛管理表 (4月分)").has_value());
    EXPECT_TRUE(s.column(0, 80, 217).isEmpty());
}

TEST(ReceivablesSheet, PrinterStepAndACancelledDialog) {
    platform::FakePrinterWrapper printer({"office"});
    testing_support::TempFolder folder;
    printer.setPdfFileName(folder.file("sheet.pdf"));
    preview::TPrintPreview recorder(sheet_fixture::logicalPage);
    const tallies::ReceivablesInput in = inputOf(grid({customer(1001, "山田", {{8, "100"}})}), 3);
    {
        print::RecorderSink sink(recorder);
        EXPECT_EQ(tallies::printReceivablesSheet(printer, sink, nullptr, in), tallies::SheetOutcome::Printed);
    }
    EXPECT_EQ(printer.orientation(), platform::PageOrientation::Landscape);
    EXPECT_EQ(recorder.PageCount(), 1);
    // From here on the dialog is answered with false, a cancel. The recorder still holds the first
    // run's page, so a count that stays 1 shows that nothing more was drawn.
    printer.setDialogAnswer([](platform::PrinterSettings&) { return false; });
    print::RecorderSink again(recorder);
    EXPECT_EQ(tallies::printReceivablesSheet(printer, again, nullptr, in), tallies::SheetOutcome::Cancelled);
    EXPECT_EQ(recorder.PageCount(), 1);
}

TEST(ReceivablesSheet, PictureOfAPage) {
    QVector<QStringList> customers;
    const QStringList names = {"山田商店", "鈴木工業株式会社 営業部", "ｲﾛﾊ商会",
                               QString("東京").repeated(40)};
    for (int i = 0; i < 25; ++i) {
        // The product needs 64 bits: the last customer's balance is 123456 * 25 * 1005 =
        // 3,101,832,000, past the range of a 32-bit int.
        const qint64 sales = 123456LL * (i + 1);
        customers << customer(1001 + i, names[i % names.size()],
                              {{32, QString::number(sales * 3)},
                               {33, QString::number(sales)},
                               {34, QString::number(sales / 11)},
                               {36, QString::number(i == 3 ? -sales : sales * 4)},
                               {37, QString::number(sales)},
                               {38, QString::number(sales / 11)},
                               {40, QString::number(sales * 5)},
                               {41, QString::number(sales * 1000)},
                               {42, QString::number(sales * 90)},
                               {44, QString::number(sales * 1005)}});
    }
    GridRows rows = grid(customers);
    rows[1][41] = "3086400000000";
    // Month 10 prints grid columns 32 to 44, the ones filled above. The 25 customers take two
    // pages, 20 on the first and 5 on the second.
    const Sheet s(inputOf(rows, 10, "1月"));
    EXPECT_GT(s.savePicture("receivables_sheet.png"), 1000);
}

} // namespace
