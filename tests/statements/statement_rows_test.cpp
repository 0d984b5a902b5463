// The detail rows of a statement over a fixture database: their order,
// kinds and texts for customers taxed per slip and in bulk, with and
// without slip totals and the blank row between slips; zero printing, own
// numbers, reduced-rate items and unescaped texts; and the sort by item.
#include "lookup/fake_slip_window.h"
#include "statement_fixture.h"
#include "statements/statement.h"
#include "test_support.h"

#include <QCollator>

using lookup_fixture::FakeSlipWindow;
using statement_fixture::day;
using statements::RowKind;
using testing_support::ScriptedDialogs;

namespace {

// Slips 3 and 7 on 05/10 (3 first), slip 9 on 05/20, of the customer code.
void addSlips(store::SqliteDatabase& db, int code) {
    // The slip with two tax rates: 500 at 10% gives 50 and 800 at 8% gives 64, so the tax is 114
    // and the total 1300 + 114 = 1414.
    statement_fixture::Slip s3;
    s3.num = 3;
    s3.date = day(2020, 5, 10);
    s3.kcode = code;
    // A line holds item, rate, quantity, price and amount, with the shape as an optional sixth
    // text. The rate "8" is what brings the reduced-rate mark.
    s3.lines = {{"ボルト", "", "2", "250", "500"}, {"お茶", "8", "1", "800", "800"}};
    s3.zeinuki = 1300;
    s3.kazei10 = 500;
    s3.tax10 = 50;
    s3.kazei8 = 800;
    s3.tax8 = 64;
    s3.zei = 114;
    s3.zeikomi = 1414;
    statement_fixture::Slip s7;
    s7.num = 7;
    s7.date = day(2020, 5, 10);
    s7.kcode = code;
    // The slip's own number, which the rows show in place of 7.
    s7.oldNum = "A-1";
    // The middle line is all zeros to test how zeros print; it adds nothing to 1000 + 2000 = 3000.
    s7.lines = {{"座金", "", "10", "100", "1000"},
                {"値引なし", "", "0", "0", "0"},
                {"工賃", "", "1", "2000", "2000"}};
    s7.zeinuki = s7.kazei10 = 3000;
    s7.tax10 = s7.zei = 300;
    s7.zeikomi = 3300;
    statement_fixture::Slip s9;
    s9.num = 9;
    s9.date = day(2020, 5, 20);
    s9.kcode = code;
    // Makes this the slip whose prices include the tax: the line's 1100 already holds the 100, so
    // the net is 1000 and the total stays 1100.
    s9.zeisyori = 1;
    s9.lines = {{"C:\\dir", "", "1", "1100", "1100", "W\\H"}};
    s9.zeinuki = 1000;
    s9.kazei10 = 1100;
    s9.tax10 = s9.zei = 100;
    s9.zeikomi = 1100;
    // Stored in another order than they are listed.
    for (const statement_fixture::Slip& s : {s9, s7, s3})
        statement_fixture::addSlip(db, s);
    // A slip of the month before and one of another customer stay out.
    statement_fixture::addSlip(db, statement_fixture::taxedSlip(1, day(2020, 4, 30), {5}, code));
    statement_fixture::addSlip(db, statement_fixture::taxedSlip(2, day(2020, 5, 15), {5}, 4711));
}

// A row as "kind:date|slip|marker|item|amount".
QString described(const statements::StatementRow& r) {
    // The letters are looked up by the enum's numeric value, so they must stand in the order of
    // RowKind: Line, Tax, SlipTotal, Blank.
    const char kinds[] = {'L', 'T', 'S', 'B'};
    const auto& c = r.cells;
    // The running number in cell 0 is left out, because it shifts with the layout; DetailRows
    // checks it by itself.
    return QString(QLatin1Char(kinds[static_cast<int>(r.kind)])) + ':' + c[1] + '|' + c[2] + '|' + c[3] +
           '|' + c[4] + '|' + c[10];
}

// A slip total carries neither date nor slip number. The text ends with the separator so that the
// amount can be appended directly.
const QString kTotal = "S:||9999999|-　伝　票　計　-|";

// Builds the expected rows for a customer taxed per slip. The three tax rows differ on purpose:
// two rates are itemised, a single rate has the plain label, and included tax stands inside the
// text with the amount left empty.
QStringList perSlipRows(bool totals, bool blanks) {
    QStringList rows = {"L:2020/05/10|3||ボルト|500", "L:2020/05/10|3||お茶 [※]|800",
                        "T:2020/05/10|3|999998|消費税(10%) 50円　(8%) 64円|114"};
    if (totals) rows << kTotal + "1414";
    // A blank row depends on a total before it, so asking for blanks without totals changes
    // nothing.
    if (totals && blanks) rows << "B:||||";
    rows << "L:2020/05/10|A-1||座金|1000"
         << "L:2020/05/10|A-1||値引なし|"
         << "L:2020/05/10|A-1||工賃|2000"
         << "T:2020/05/10|A-1|999998|消　費　税|300";
    if (totals) rows << kTotal + "3300";
    if (totals && blanks) rows << "B:||||";
    rows << "L:2020/05/20|9||C:\\dir|1100"
         << "T:2020/05/20|9|999998|消　費　税　( 内税　\\100 )|";
    // No blank row follows the last slip, as blanks only separate slips. With totals this makes 6
    // lines, 3 tax rows and 3 totals, so 12 rows, or 14 with the two blanks.
    if (totals) rows << kTotal + "1100";
    return rows;
}

// In bulk only the tax rows disappear, so the list is filtered from the per-slip one. The totals
// keep their figures with tax, 1414 for slip 3.
QStringList bulkRows(bool totals, bool blanks) {
    QStringList rows;
    for (const QString& r : perSlipRows(totals, blanks))
        if (!r.startsWith("T:")) rows << r;
    return rows;
}

struct LayoutCase {
    const char* what;
    bool bulk;
    bool noSlipTotal;
    bool blankAfterTotal;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.what;
}

class DetailRows : public ::testing::TestWithParam<LayoutCase> {};

// Goes through loadStatement, so the choice of the period and the customer's kind of taxation are
// tested along with the rows.
TEST_P(DetailRows, OrderKindsAndTexts) {
    const LayoutCase& c = GetParam();
    FakeSlipWindow main;
    statement_fixture::addCustomer(*main.db, {1001, "山田商店", 31, c.bulk});
    addSlips(*main.db, 1001);
    // The helper gets a function that returns the database, not the pointer itself; main is
    // captured by reference and must outlive q.
    store::QueryHelper q([&main] { return main.db.get(); });
    statements::RowLayout layout;
    layout.noSlipTotal = c.noSlipTotal;
    layout.blankAfterTotal = c.blankAfterTotal;
    statements::PeriodChoice month;
    // Month 5 in the fiscal year from April 2020 is May 2020, which leaves out the slip of 30
    // April.
    month.fiscalStart = QDate(2020, 4, 1);
    month.month = 5;
    ScriptedDialogs dialogs;
    const statements::LoadResult r = statements::loadStatement(q, "1001", QString(), month, layout);
    // Without a loaded statement the comparisons below would only repeat the failure, so the test
    // stops here.
    ASSERT_EQ(r.status, statements::LoadStatus::Loaded);
    QStringList rows;
    for (const statements::StatementRow& row : r.statement.rows)
        rows << described(row);
    const bool totals = !c.noSlipTotal;
    EXPECT_EQ(rows, c.bulk ? bulkRows(totals, c.blankAfterTotal) : perSlipRows(totals, c.blankAfterTotal));
    // Rows are numbered from 1 in order.
    for (int i = 0; i < r.statement.rows.size(); ++i)
        EXPECT_EQ(r.statement.rows[i].cells[statements::kNumber], QString::number(i + 1));
}

// The eight cases are all combinations of the three flags, including those where a blank row is
// asked for but totals are off.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DetailRows,
    ::testing::Values(LayoutCase{"per slip", false, false, false},
                      LayoutCase{"per slip blank row", false, false, true},
                      LayoutCase{"per slip no totals", false, true, false},
                      LayoutCase{"per slip no totals blank row asked", false, true, true},
                      LayoutCase{"bulk", true, false, false}, LayoutCase{"bulk blank row", true, false, true},
                      LayoutCase{"bulk no totals", true, true, false},
                      LayoutCase{"bulk no totals blank row asked", true, true, true}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        return testing_support::testNameOf(info.param.what);
    });

struct Fixture {
    FakeSlipWindow main;
    // The lambda captures this, so a copied or moved Fixture would keep a helper that asks the old
    // object.
    store::QueryHelper q{[this] { return main.db.get(); }};
    Fixture() {
        statement_fixture::addCustomer(*main.db, {});
        addSlips(*main.db, 1001);
    }
    // A failed read comes back as an empty list, the same as a period without slips, so a check of
    // the size is what tells a test that rows arrived.
    QVector<statements::StatementRow> rows(const statements::RowLayout& layout = {}) {
        const auto r =
            statements::readDetailRows(q, 1001, {day(2020, 5, 1), day(2020, 5, 31)}, false, layout);
        return r.value_or(QVector<statements::StatementRow>());
    }
};

TEST(DetailRowCells, LineColumnsAndZeroPrinting) {
    Fixture f;
    const auto plain = f.rows();
    // Pins the positions used below: 0 and 1 are slip 3's lines, 2 its tax, 3 its total, 4 to 6
    // slip 7's lines, 7 and 8 its tax and total, and 9 the line of slip 9.
    ASSERT_EQ(plain.size(), 12);
    const auto& bolt = plain[0].cells;
    EXPECT_EQ(QStringList({bolt[5], bolt[6], bolt[7], bolt[8], bolt[10], bolt[12], bolt[13]}),
              QStringList({"", "2", "個", "250", "500", "", ""}));
    // The zero line: quantity, price and amount of 0 shown empty.
    const auto& zero = plain[5].cells;
    EXPECT_EQ(QStringList({zero[6], zero[8], zero[10]}), QStringList({"", "", ""}));
    statements::RowLayout zeros;
    zeros.zeroPrint = true;
    const auto withZeros = f.rows(zeros);
    const auto& shown = withZeros[5].cells;
    // With zeros printed the prices and amounts show 0; the quantity never does.
    EXPECT_EQ(QStringList({shown[6], shown[8], shown[10]}), QStringList({"", "0", "0"}));
    // Stored doubled backslashes are shown once.
    EXPECT_EQ(plain[9].cells[4], "C:\\dir");
    EXPECT_EQ(plain[9].cells[5], "W\\H");
}

TEST(DetailRowCells, TheReducedRateMarkIsTheSettingsOne) {
    Fixture f;
    statements::RowLayout star;
    // Replaces the default [※]. The mark follows the item after one blank, and a line at the full
    // rate stays without it.
    star.reducedMark = "★";
    const auto rows = f.rows(star);
    EXPECT_EQ(rows[1].cells[4], "お茶 ★");
    EXPECT_EQ(rows[0].cells[4], "ボルト");
}

// Each line's cells come from its own stored values, whatever the line
// before held and however the engine holds a figure: whole, decimal,
// negative, in the millions, a text that is no number.
TEST(DetailRowCells, EachLineShowsItsOwnStoredValues) {
    FakeSlipWindow main;
    statement_fixture::addCustomer(*main.db, {});
    statement_fixture::Slip s;
    s.num = 4;
    s.date = day(2020, 5, 12);
    // Neighbouring lines share some texts and differ in others, so a cell carried over from the
    // line before would show up. The fourth line has no item but does have the reduced rate, which
    // leaves a blank and the mark alone.
    s.lines = {{"ボルト", "", "2", "250", "500"},
               {"ボルト", "8", "1", "1234567.25", "1234567.25", "W\\H"},
               {"ボルト", "", "-3", "12345678", "-37037034", "W\\H"},
               {"", "8", "0", "0.0", "0"},
               {"ナット", "", "1.5", "abc", "", ""},
               {"ナット", "", "-0.25", "-98765432", "24691358"}};
    statement_fixture::addSlip(*main.db, s);
    store::QueryHelper q([&main] { return main.db.get(); });
    statements::RowLayout layout;
    layout.reducedMark = "[軽]";
    ScriptedDialogs dialogs;
    const auto rows = statements::readDetailRows(q, 1001, {day(2020, 5, 1), day(2020, 5, 31)}, false, layout);
    ASSERT_TRUE(rows);
    // Six lines, then the slip's tax row and total.
    ASSERT_EQ(rows->size(), 8);
    // item|shape|quantity|price|amount
    const QStringList expected = {"ボルト||2|250|500",
                                  "ボルト [軽]|W\\H|1|1234567.25|1234567.25",
                                  "ボルト|W\\H|-3|12345678|-37037034",
                                  " [軽]||||",
                                  "ナット||1.5|abc|",
                                  "ナット||-0.25|-98765432|24691358"};
    // Runs over the expected texts only, so the tax and total rows at the end are not compared.
    for (int i = 0; i < expected.size(); ++i) {
        const auto& c = (*rows)[i].cells;
        EXPECT_EQ(QStringList({c[statements::kItem], c[statements::kShape], c[statements::kQuantity],
                               c[statements::kPrice], c[statements::kAmount]})
                      .join('|'),
                  expected[i])
            << "line " << i + 1;
    }
}

// Figures repeat from line to line and the rows share their texts; a long
// statement runs through far more distinct figures than are kept at once,
// and every line still shows its own.
TEST(DetailRowCells, ManyDistinctFiguresEachShowItsOwn) {
    FakeSlipWindow main;
    statement_fixture::addCustomer(*main.db, {});
    statement_fixture::Slip s;
    s.num = 7;
    s.date = day(2020, 5, 12);
    const int lines = 12000;
    // Cycles through 1, 2 and 3, so quantities repeat while the prices keep changing.
    const auto qty = [](int i) { return qint64(i % 3 + 1); };
    // Odd lines have positive thousands and even ones negative multiples of 31: line index 1 gives
    // 2000 and index 2 gives -62. Index 0 is the one price of 0.
    const auto price = [](int i) { return i % 2 ? qint64(1000) * (i + 1) : -qint64(i) * 31; };
    // Each fifth amount is raised by 5,000,000,000, beyond 32 bits. That includes index 0, whose
    // product would be 0, so no amount here is zero.
    for (int i = 0; i < lines; ++i)
        s.lines.append({"品", "", QString::number(qty(i)), QString::number(price(i)),
                        QString::number(qty(i) * price(i) + 5000000000LL * (i % 5 == 0))});
    // One transaction around the inserts spares SQLite a commit for each of the 12,000 lines.
    main.db->execSQL("BEGIN");
    statement_fixture::addSlip(*main.db, s);
    main.db->execSQL("COMMIT");
    store::QueryHelper q([&main] { return main.db.get(); });
    ScriptedDialogs dialogs;
    const auto rows = statements::readDetailRows(q, 1001, {day(2020, 5, 1), day(2020, 5, 31)}, false, {});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), lines + 2);
    int wrong = 0;
    for (int i = 0; i < lines; ++i) {
        const auto& c = (*rows)[i].cells;
        // The price of 0 is expected as an empty text because zero printing is off; amounts need
        // no such case. The row number is i + 1 since the lines come before the tax row and the
        // total.
        const QString expected = QString::number(qty(i)) + '|' + (price(i) ? QString::number(price(i)) : "") +
                                 '|' + QString::number(qty(i) * price(i) + 5000000000LL * (i % 5 == 0)) +
                                 '|' + QString::number(i + 1);
        const QString shown = c[statements::kQuantity] + '|' + c[statements::kPrice] + '|' +
                              c[statements::kAmount] + '|' + c[statements::kNumber];
        // Counts all mismatches but reports just the first three, so a general failure doesn't
        // flood the output with thousands of lines.
        if (shown != expected && ++wrong <= 3)
            ADD_FAILURE() << "line " << i + 1 << ": " << shown.toStdString();
    }
    EXPECT_EQ(wrong, 0);
}

// The rows of the statement before make room for the next one: none of
// them is left among the new rows, their memory is used again, and a long
// statement's room is not kept for a short one.
TEST(DetailRowCells, TheRowsBeforeLeaveOnlyTheirRoom) {
    Fixture f;
    // Flattens the kind and all cells of each row, so any leftover from the earlier rows makes the
    // lists differ.
    const auto texts = [](const QVector<statements::StatementRow>& rows) {
        QStringList t;
        for (const statements::StatementRow& r : rows)
            t << QString::number(int(r.kind)) + ':' + QStringList(r.cells.begin(), r.cells.end()).join('|');
        return t;
    };
    const QStringList fresh = texts(f.rows());
    ASSERT_EQ(fresh.size(), 12);
    const auto before = [](qsizetype n) {
        QVector<statements::StatementRow> rows(n);
        for (statements::StatementRow& r : rows) {
            r.kind = statements::RowKind::Line;
            // Fills each cell with a text that no fixture row contains, so a cell that was not
            // overwritten is noticed.
            r.cells.fill("old");
        }
        return rows;
    };
    const statements::BillingPeriod may{day(2020, 5, 1), day(2020, 5, 31)};
    QVector<statements::StatementRow> room = before(40);
    // Remembers the address of the rows before they are moved away. constData is used because it
    // can't detach the vector and so change the address.
    const statements::StatementRow* block = room.constData();
    // Moving hands over the only reference; with a second one the implicitly shared vector would
    // have to copy before writing, and the block would not be the same.
    const auto reused = statements::readDetailRows(f.q, 1001, may, false, {}, std::move(room));
    ASSERT_TRUE(reused);
    EXPECT_EQ(texts(*reused), fresh);
    // The 12 new rows fit into the room for 40, so the same address shows that nothing was
    // allocated again.
    EXPECT_EQ(reused->constData(), block) << "the room was made anew";
    const auto afterLong = statements::readDetailRows(f.q, 1001, may, false, {}, before(50000));
    ASSERT_TRUE(afterLong);
    EXPECT_EQ(texts(*afterLong), fresh);
    // The opposite case: keeping room for 50,000 rows would tie up memory for a statement of 12.
    EXPECT_LT(afterLong->capacity(), 50000);
}

TEST(DetailRowCells, NoSlipsNoRows) {
    Fixture f;
    ScriptedDialogs dialogs;
    const auto r = statements::readDetailRows(f.q, 1001, {day(2021, 5, 1), day(2021, 5, 31)}, false, {});
    // A period without slips is a successful read with an empty list, and must stay distinct from
    // the empty optional of a failed one.
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isEmpty());
}

TEST(DetailRowCells, SortByItemKeepsEachRowWholeAndBlankRowsLast) {
    Fixture f;
    statements::RowLayout blanks;
    blanks.blankAfterTotal = true;
    auto rows = f.rows(blanks);
    ASSERT_EQ(rows.size(), 14);
    // Sorts in place, and each row has to move with its kind and all its cells.
    statements::sortRows(rows, statements::kItem);
    QStringList items, numbers;
    for (const auto& r : rows) {
        items << r.cells[4];
        numbers << r.cells[0];
    }
    // Collated as the user's locale orders texts, case-insensitive.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Covers the 12 filled rows only. The blank rows' empty items would collate first, but
    // sortRows puts them last, so they are checked separately.
    for (int i = 1; i < 12; ++i)
        EXPECT_LE(collator.compare(items[i - 1], items[i]), 0) << i;
    EXPECT_EQ(items.mid(12), QStringList({"", ""}));
    EXPECT_EQ(rows[12].kind, RowKind::Blank);
    EXPECT_EQ(rows[13].kind, RowKind::Blank);
    // Every row is still there once, kinds following their markers.
    QStringList sortedNumbers = numbers;
    // Compares as numbers, since as text "10" would come before "2".
    std::sort(sortedNumbers.begin(), sortedNumbers.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    QStringList all;
    for (int i = 1; i <= 14; ++i)
        all << QString::number(i);
    EXPECT_EQ(sortedNumbers, all);
    for (const auto& r : rows) {
        // Works the kind out again from the cells: the marker decides between total and tax, and
        // an empty item means a blank row. A kind that didn't travel with its cells would
        // contradict this.
        const RowKind kind = r.cells[3] == statements::kTotalRowMarker ? RowKind::SlipTotal
                             : r.cells[3] == statements::kTaxRowMarker ? RowKind::Tax
                             : r.cells[4].isEmpty()                    ? RowKind::Blank
                                                                       : RowKind::Line;
        EXPECT_EQ(r.kind, kind) << r.cells[4].toStdString();
    }
    // The two blank rows at the end don't count, which leaves 12 of the 14 rows.
    EXPECT_EQ(statements::lastFilledRow(rows), 12);
}

} // namespace
