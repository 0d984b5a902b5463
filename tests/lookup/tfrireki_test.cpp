// The customer history offscreen over a fixture database: order and
// columns of the lines, the sundry customer, codes without slips or with
// letters, opening a slip over an edited one, copying a line, and the
// window's files.
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/fake_slip_window.h"
#include "lookup/tfrireki.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_file.h"
#include "platform/window_files.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <memory>

using lookup::TFRIREKI;
using lookup_fixture::FakeSlipWindow;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// Runs the customer history window without a person at it and checks what its grid shows and what
// it does to the slip window behind it. A test builds a HistoryOver, whose base supplies a fake or
// real main window over the filled database before the history is created. It then sets up
// ScriptedDialogs to answer the boxes, calls open(), and reads the grid, the boxes or the main
// window. Later loads call FormShow(), which takes the customer code the main window holds at that
// moment. Grid calls take column before row, and row 0 holds the captions.
struct Line {
    const char *item, *shape, *qty, *unit, *price, *cost;
};

// Saves one slip under a number the caller picks, so the tests can name slips by fixed numbers.
// The date is a day serial: 45000 appears in the grid as 2023/03/15 and 45010 as 2023/03/25.
void addSlip(store::SqliteDatabase& db, int num, int date, int kcode, const QString& name,
             const QString& oldNum, const QList<Line>& lines) {
    store::SlipToSave s;
    s.header.date = date;
    s.header.kcode = kcode;
    s.header.name1 = name;
    s.header.old_num = oldNum;
    s.header.zeiritu = "2";
    for (const Line& l : lines) {
        store::SlipLineCells c;
        c[0] = "*";
        c[1] = QString::fromUtf8(l.item);
        c[3] = QString::fromUtf8(l.shape);
        c[4] = l.qty;
        c[5] = QString::fromUtf8(l.unit);
        c[6] = l.price;
        c[7] = l.cost;
        // The two amounts are worked out here, so a Line cannot disagree with itself: 3 at price
        // 1000 and cost 800 stores 3000 and 2400. Quantity, price and cost must be whole numbers,
        // because toLongLong() gives 0 for other text.
        c[8] = QString::number(QString(l.qty).toLongLong() * QString(l.price).toLongLong());
        c[9] = QString::number(QString(l.qty).toLongLong() * QString(l.cost).toLongLong());
        s.lines.append(c);
    }
    // A fatal assertion in a helper returns from the helper alone. The failure is recorded, but
    // the calling test runs on without this slip.
    ASSERT_TRUE(store::saveSlip(db, s, false, num).saved);
}

// Customer 1001: slips 1 and 2 on the same day (45000), slip 3 later;
// slips 4 and 5 of sundry customers; slip 6 of customer 1002.
void fixture(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    // Each text supplies the first four values of the row through %1. Customer 999 gets no row
    // here, although slips 4 and 5 are stored under that code.
    for (const char* c :
         {"1001, null, 'ﾔﾏﾀﾞ', '山田商店'", "1002, null, 'ｽｽﾞｷ', '鈴木'", "1003, null, 'ｻﾄｳ', '佐藤'"})
        db.execSQL(
            QString("INSERT INTO kokyaku VALUES(%1, '', '', '', '', '様', '', '', '', 0, 0, 31, 0, 0, 0, "
                    "'', '', '')")
                .arg(QString::fromUtf8(c)));
    // Two lines on one slip make the line order visible, and sharing a date with slip 2 leaves the
    // slip number to decide between them.
    addSlip(db, 1, 45000, 1001, "山田商店", "",
            {{"品A", "寸A", "2", "個", "100", "70"}, {"品B", "", "1", "本", "50", "30"}});
    // The old number differs from the slip number, so a test can tell which of the two was used.
    // The backslash in the item checks that such text survives the way through the database and
    // the grid.
    addSlip(db, 2, 45000, 1001, "山田商店", "K-7", {{"C:\\品C", "寸C", "3", "枚", "1000", "800"}});
    addSlip(db, 3, 45010, 1001, "山田商店", "", {{"品D", "", "1", "式", "12345678", "0"}});
    addSlip(db, 4, 45005, 999, "諸口様A", "", {{"品E", "寸E", "1", "", "10", "5"}});
    // The apostrophe in the name would end a quoted SQL text early if the name were ever pasted
    // into a statement.
    addSlip(db, 5, 45006, 999, "諸口'様B", "", {{"品F", "寸F", "1", "", "20", "5"}});
    addSlip(db, 6, 45020, 1002, "鈴木", "", {{"品G", "", "1", "", "30", "5"}});
}

// The history over the fake main window.
struct OverFake {
    // The fake runs the fixture function while it is constructed, so the slips are stored before a
    // history can load. The code is set afterwards, which is early enough because the history is
    // built later still.
    FakeSlipWindow main{fixture};
    explicit OverFake(const QString& code) { main.code = code; }
    mainwindow::SlipWindow& slipWindow() { return main; }
    void linked(std::unique_ptr<TFRIREKI>&) {}
};

// The history over a real main window, where the point is what happens
// to the slip; loading a slip header closes the history, as the program
// links them.
struct OverRealWindow {
    StartedWindow w{fixture};
    explicit OverRealWindow(const QString& code) {
        w->show();
        w->KCODE->setText(code);
    }
    mainwindow::SlipWindow& slipWindow() { return *w.w; }
    // Both hooks capture the unique_ptr itself by reference, not the window it holds, so they see
    // its state at the time of the call. The pointer must therefore stay in place while the main
    // window can still call them.
    void linked(std::unique_ptr<TFRIREKI>& h) {
        w->history.exists = [&h] { return h != nullptr; };
        w->history.close = [&h] { h->close(); };
    }
};

// Joins a main window with the history opened over it. The base is constructed first and destroyed
// last, so the main window outlives the history that refers to it. The members of Over are reached
// through this-> because the base depends on the template argument.
template <typename Over> struct HistoryOver : Over {
    std::unique_ptr<TFRIREKI> h;
    explicit HistoryOver(const QString& code = "1001") : Over(code) {
        h = std::make_unique<TFRIREKI>(this->slipWindow());
        this->linked(h);
    }
    // Activation is called by hand, so the tests do not depend on a window system delivering it.
    // It matters beyond the loading: a history closed before its first activation writes no files.
    // Calling this again after a close brings the same window back.
    void open() {
        h->show();
        h->FormActivate();
    }
    controls::StringGrid& grid() const { return *h->SGR; }
    // The filled rows, each as the cells of the columns given.
    QStringList rows(std::initializer_list<int> cols) const {
        QStringList out;
        // Reading stops at the first row with an empty date column, since the grid keeps blank
        // rows below the data. A gap in the middle would hide the rows after it and make the
        // comparison fail.
        for (int r = 1; r < grid().RowCount() && !grid().cells(1, r).isEmpty(); ++r) {
            QStringList cells;
            for (int c : cols)
                cells << grid().cells(c, r);
            out << cells.join('|');
        }
        return out;
    }
    // Finds the first row with this item in column 3, or -1 if there is none. Callers pass the
    // result straight to setCurrentCell, so the item should occur once in the loaded list.
    int rowOfItem(const QString& item) const {
        for (int r = 1; r < grid().RowCount(); ++r)
            if (grid().cells(3, r) == item) return r;
        return -1;
    }
};
using History = HistoryOver<OverFake>;
using RealHistory = HistoryOver<OverRealWindow>;

TEST(CustomerHistory, NewestSlipFirstThenHigherNumberThenLineOrder) {
    History p;
    ScriptedDialogs dialogs;
    p.open();
    // Column 2 shows the old number where the slip has one, as K-7 does, and the slip number
    // otherwise. Column 12 carries the real slip number in both cases, 2 for that row.
    EXPECT_EQ(p.rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}),
              (QStringList{
                  "1|2023/03/25|3|品D||1|式|12345678|0|12345678|0|3",
                  "2|2023/03/15|K-7|C:\\品C|寸C|3|枚|1000|800|3000|2400|2",
                  "3|2023/03/15|1|品A|寸A|2|個|100|70|200|140|1",
                  "4|2023/03/15|1|品B||1|本|50|30|50|30|1",
              }));
    EXPECT_EQ(p.grid().Row(), 1);
    // The caption indexes do not all match the columns here: the item caption comes from index 2
    // but stands over column 3. From column 4 to 10 index and column are the same.
    p.main.captions[2] = "商品";
    p.main.captions[4] = "寸法";
    p.main.captions[7] = "売価";
    p.h->FormShow();
    EXPECT_EQ(p.grid().cells(3, 0), "商品");
    EXPECT_EQ(p.grid().cells(4, 0), "寸法");
    for (int c = 5; c <= 10; ++c)
        EXPECT_EQ(p.grid().cells(c, 0), p.main.captions[c]);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(CustomerHistory, SundryCustomerShowsTheNameOfEachLinesSlip) {
    History p("999");
    ScriptedDialogs dialogs;
    p.open();
    EXPECT_EQ(p.grid().cells(4, 0), "顧客名");
    // Slip 5 comes first because its date, 45006, is a day later than that of slip 4. Column 4
    // gives the header name in place of the stored shapes 寸E and 寸F.
    EXPECT_EQ(p.rows({2, 3, 4}), (QStringList{"5|品F|諸口'様B", "4|品E|諸口様A"}));
    // Back to a customer of its own: the shape caption returns.
    p.main.code = "1002";
    p.h->FormShow();
    EXPECT_EQ(p.grid().cells(4, 0), "形状・寸法");
    EXPECT_EQ(p.rows({3, 4}), QStringList{"品G|"});
}

TEST(CustomerHistory, CodesWithoutSlipsOrWithLettersGiveAnEmptyList) {
    // Customer 1003 exists but has no slips. The others are not plain numbers in range: letters, a
    // condition that would match every slip if it reached the SQL as text, full-width digits, and
    // twenty nines, which overflow 64 bits. None of them may raise a box.
    for (const char* code : {"1003", "12a", "1001 OR 1=1", "１００１", "99999999999999999999"}) {
        SCOPED_TRACE(code);
        History p(QString::fromUtf8(code));
        ScriptedDialogs dialogs;
        p.open();
        EXPECT_TRUE(p.rows({3}).isEmpty());
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
}

TEST(CustomerHistory, AnEmptyCodeIsReported) {
    History p("");
    // Opening uses two of the answers, one for the missing code and one for the failed load. The
    // third is for the direct call below, which shows one box and returns false.
    ScriptedDialogs dialogs({6, 6, 6});
    p.open();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"顧客コードがありません。", "データの読込みができませんでした。"}));
    EXPECT_FALSE(p.h->KOKYAKU_RIREKI(""));
    EXPECT_EQ(dialogs.messages().size(), 3);
}

TEST(CustomerHistory, ReloadEmptiesTheEarlierRows) {
    History p;
    ScriptedDialogs dialogs;
    p.open();
    ASSERT_EQ(p.rows({3}).size(), 4);
    p.main.code = "1002";
    p.h->FormShow();
    EXPECT_EQ(p.rows({3}), QStringList{"品G"});
    // Column 12 is checked because it holds the slip number. A value left from the earlier four
    // rows would tie a blank row to a slip of the previous customer.
    for (int r = 2; r < p.grid().RowCount(); ++r)
        EXPECT_EQ(p.grid().cells(12, r), "") << r;
}

// The current row carries its yellow bar in a text column too: the grid's
// selection colour does not show through it.
TEST(CustomerHistory, CurrentRowShowsTheYellowBar) {
    History p;
    ScriptedDialogs dialogs;
    p.open();
    // Column 3 of row 2 becomes current; the same column one row down serves as the counter-check
    // that the bar covers one row.
    p.grid().setCurrentCell(3, 2);
    EXPECT_EQ(lookup_fixture::cellBackground(p.grid(), 3, 2), QColor(Qt::yellow));
    EXPECT_NE(lookup_fixture::cellBackground(p.grid(), 3, 3), QColor(Qt::yellow));
}

TEST(CustomerHistory, NumberColumnShowsOnlyForWideNumbers) {
    History p;
    ScriptedDialogs dialogs;
    p.open();
    // A width of -1 means the column is hidden. With four rows the numbers have one digit and the
    // item column keeps its full 280.
    EXPECT_EQ(p.grid().colWidth(0), -1);
    EXPECT_EQ(p.grid().colWidth(3), 280);
    {
        store::SqliteDatabase db(p.main.dbPath());
        QList<Line> many;
        // 120 more lines on top of the four in the fixture push the row numbers to three digits.
        for (int i = 0; i < 120; ++i)
            many.append({"品", "", "1", "", "1", "1"});
        addSlip(db, 7, 45030, 1001, "山田商店", "", many);
    }
    p.h->FormShow();
    const int width = p.grid().colWidth(0);
    EXPECT_GT(width, 25);
    // The item column gives up what the number column takes beyond 25. If the number column became
    // 40 wide, the item column would be 280 - 15 = 265.
    EXPECT_EQ(p.grid().colWidth(3), 280 - (width - 25));
}

TEST(CustomerHistory, ReloadsNeverNarrowTheItemColumnFurther) {
    History p;
    ScriptedDialogs dialogs;
    {
        store::SqliteDatabase db(p.main.dbPath());
        QList<Line> many;
        for (int i = 0; i < 120; ++i)
            many.append({"品", "", "1", "", "1", "1"});
        addSlip(db, 7, 45030, 1001, "山田商店", "", many);
    }
    p.open();
    const int number = p.grid().colWidth(0);
    ASSERT_GT(number, 25);
    // The loads run in this order on one window, each starting from the widths the one before
    // left. With a number column of 40, the long list gives 265 however often it is loaded.
    // Narrowed by hand to 200 it stays at 200, and the next short list hands back the 15, giving
    // 215.
    const struct {
        const char* what;
        std::function<void()> before;
        const char* code;
        int col0, col3;
    } loads[] = {
        {"again", [] {}, "1001", number, 280 - (number - 25)},
        {"and again", [] {}, "1001", number, 280 - (number - 25)},
        {"a short list", [] {}, "1002", -1, 280},
        {"the long list again", [] {}, "1001", number, 280 - (number - 25)},
        {"after the user narrowed the item column", [&p] { p.grid().setColWidth(3, 200); }, "1001", number,
         200},
        {"a short list after that", [] {}, "1002", -1, 200 + (number - 25)},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.what);
        l.before();
        p.main.code = l.code;
        p.h->FormShow();
        EXPECT_EQ(p.grid().colWidth(0), l.col0);
        EXPECT_EQ(p.grid().colWidth(3), l.col3);
    }
    // Widths written with the number column shown read back to the same
    // item column at the next run's load.
    p.main.code = "1001";
    p.h->FormShow();
    p.h->close();
    // A second window over the same folder reads the widths written by the close above. It must
    // arrive at 200 again; taking the excess off the stored width once more would make the column
    // narrower at every run.
    TFRIREKI next(p.main);
    next.show();
    next.FormActivate();
    EXPECT_EQ(next.SGR->colWidth(3), 200);
}

TEST(CustomerHistory, OpeningASlipUsesItsNumberAndClosesTheHistory) {
    RealHistory p;
    ScriptedDialogs dialogs;
    p.open();
    p.grid().setCurrentCell(3, p.rowOfItem("C:\\品C"));
    p.h->N1Click();
    // The number comes from column 12, not from the K-7 shown in column 2. The history closes
    // through the hook set in linked(), which runs when the slip header is loaded.
    EXPECT_EQ(p.w->Bangou->text(), "2");
    EXPECT_EQ(p.w->OLD_NUM->text(), "K-7");
    EXPECT_EQ(p.w->SG1->cells(2, 1), "C:\\品C");
    EXPECT_FALSE(p.w->SINKI_FLG);
    EXPECT_FALSE(p.h->isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(CustomerHistory, OpeningOverAnEditedSlipOffersToSaveIt) {
    const QString db = "Tamv.tvd";
    RealHistory p;
    ScriptedDialogs first;
    p.open();
    p.grid().setCurrentCell(3, p.rowOfItem("品A"));
    p.h->N1Click();
    ASSERT_EQ(p.w->Bangou->text(), "1");
    {
        // A save that fails: the open stops and the edited slip stays.
        p.w->NAME1->clear();
        p.open();
        p.grid().setCurrentCell(3, p.rowOfItem("品D"));
        ScriptedDialogs dialogs({6, 6});
        p.h->N1Click();
        EXPECT_EQ(dialogs.messages(), (QStringList{"変更を登録しますか？", "顧客名が未入力です。"}));
        EXPECT_EQ(p.w->Bangou->text(), "1");
        EXPECT_EQ(p.w->NAME1->text(), "");
    }
    {
        // No: the changes are dropped.
        ScriptedDialogs dialogs({7});
        // No new open() is needed: the failed save left the history up with 品D still selected, so
        // the same click now leads to slip 3.
        p.h->N1Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"変更を登録しますか？"});
        EXPECT_EQ(p.w->Bangou->text(), "3");
        EXPECT_EQ(window_fixture::value(p.w.folder + db, "SELECT name1 FROM kvo1 WHERE num=1"), "山田商店");
    }
    {
        // Yes: saved, then opened.
        p.w->NAME1->setText("山田商店 改");
        p.open();
        p.grid().setCurrentCell(3, p.rowOfItem("品A"));
        // One answer each for the offer to save, the question about overwriting, and the notice
        // that the slip was registered.
        ScriptedDialogs dialogs({6, 6, 6});
        p.h->N1Click();
        EXPECT_EQ(dialogs.messages(), (QStringList{"変更を登録しますか？", "上書きしますか？",
                                                   "『 売上げ伝票 』 を登録しました。"}));
        EXPECT_EQ(p.w->Bangou->text(), "1");
        EXPECT_EQ(window_fixture::value(p.w.folder + db, "SELECT name1 FROM kvo1 WHERE num=3"),
                  "山田商店 改");
    }
}

TEST(CustomerHistory, ASlipDeletedMeanwhileLeavesTheScreen) {
    History p;
    ScriptedDialogs dialogs({6});
    p.open();
    {
        store::SqliteDatabase other(p.main.dbPath());
        // The history has already loaded its rows, so slip 2 is still listed after it has gone
        // from the database.
        ASSERT_TRUE(store::deleteSlip(other, 2).saved);
    }
    p.main.edited = true;
    p.grid().setCurrentCell(3, p.rowOfItem("C:\\品C"));
    p.h->N1Click();
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|この伝票は削除されています。"});
    // The slip is looked up before the offer to save. Otherwise the user would be asked about the
    // edited slip for an open that cannot happen.
    EXPECT_EQ(p.main.saveOffers, 0);
    EXPECT_TRUE(p.main.slipsShown.isEmpty());
    EXPECT_TRUE(p.main.edited);
}

TEST(CustomerHistory, EmptyRowsOpenAndCopyNothing) {
    History p("1002");
    ScriptedDialogs dialogs;
    p.open();
    // Customer 1002 has a single line, so row 3 lies in the blank part of the grid.
    p.grid().setCurrentCell(3, 3);
    p.h->N1Click();
    p.h->N55Click();
    EXPECT_TRUE(p.main.slipsShown.isEmpty());
    EXPECT_TRUE(p.main.lines.isEmpty());
    EXPECT_FALSE(p.main.CALL_EDIT());
}

TEST(CustomerHistory, CopyingALineLeavesTheQuantityToTheUser) {
    RealHistory p;
    ScriptedDialogs dialogs;
    controls::StringGrid& sg = *p.w->SG1;
    // A line already on the slip moves down under the copied one.
    sg.setCells(2, 1, "既存");
    sg.setCells(5, 1, "4");
    sg.setCells(7, 1, "250");
    // Recalculates after the cells were set from code: 4 at 250 makes the total of 1000 that the
    // copy must leave unchanged.
    p.w->Keisan();
    sg.setCurrentCell(2, 1);
    p.open();
    p.grid().setCurrentCell(3, p.rowOfItem("C:\\品C"));
    p.h->N55Click();
    EXPECT_EQ(sg.cells(2, 1), "C:\\品C");
    EXPECT_EQ(sg.cells(4, 1), "寸C");
    EXPECT_EQ(sg.cells(6, 1), "枚");
    EXPECT_EQ(sg.cells(7, 1), "1000");
    EXPECT_EQ(sg.cells(8, 1), "800");
    // Kind mark, tax mark and quantity are not copied; no amount without a quantity.
    EXPECT_EQ(sg.cells(1, 1), "");
    EXPECT_EQ(sg.cells(3, 1), "");
    EXPECT_EQ(sg.cells(5, 1), "");
    // The amount is tested with and without the thousands separator, so neither way of writing 3 ×
    // 1000 can slip in from the history.
    EXPECT_NE(sg.cells(9, 1), "3,000");
    EXPECT_NE(sg.cells(9, 1), "3000");
    EXPECT_EQ(sg.cells(2, 2), "既存");
    EXPECT_EQ(p.w->totals.KINGAKU_KEI, slip::moneyFromWhole(1000));
    EXPECT_EQ(sg.Row(), 1);
    // The cursor waits in column 5, the quantity, which is the one figure the user still has to
    // type.
    EXPECT_EQ(sg.Col(), 5);
    EXPECT_TRUE(p.w->CALL_EDIT());
    // A quantity typed afterwards makes the amount.
    sg.setCells(5, 1, "3");
    p.w->Keisan();
    // 3 × 1000 for the copied line plus the 1000 of the line below it.
    EXPECT_EQ(p.w->totals.KINGAKU_KEI, slip::moneyFromWhole(4000));
}

// The quantity typed after a copy reaches the slip, not the history the
// user picked the line from.
TEST(CustomerHistory, CopyingALineBringsTheSlipUp) {
    RealHistory p;
    ScriptedDialogs dialogs;
    p.open();
    p.h->activateWindow();
    // Activation and focus changes arrive as events, so they are let through before the click and
    // again after it.
    QApplication::processEvents();
    p.grid().setCurrentCell(3, p.rowOfItem("C:\\品C"));
    p.h->N55Click();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), p.w.w.get());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), p.w.w.get());
}

TEST(CustomerHistory, SundryLinesCopyTheCustomerNameAsShape) {
    History p("999");
    ScriptedDialogs dialogs;
    p.open();
    p.grid().setCurrentCell(3, p.rowOfItem("品E"));
    p.h->N55Click();
    ASSERT_EQ(p.main.lines.size(), 1);
    // The keys are columns of the slip grid. Quantity, column 5, is absent from the map, while the
    // empty unit is passed as an empty text.
    EXPECT_EQ(p.main.lines.first(),
              (mainwindow::LineCells{{2, "品E"}, {4, "諸口様A"}, {6, ""}, {7, "10"}, {8, "5"}}));
}

TEST(CustomerHistory, FilesWrittenAtCloseAfterTheFirstActivation) {
    History p;
    const QString geometry = p.main.folder + "RIREKI.ixi";
    const QString widths = p.main.folder + "rireki_cell.ixi";
    ScriptedDialogs dialogs;
    // This history was never activated, so closing it must not leave files behind.
    p.h->close();
    EXPECT_FALSE(QFile::exists(geometry));
    EXPECT_FALSE(QFile::exists(widths));
    p.open();
    p.grid().setColWidth(3, 300);
    p.h->N10Click();
    EXPECT_FALSE(p.h->isVisible());
    ASSERT_TRUE(QFile::exists(geometry));
    EXPECT_TRUE(testing_support::readBytes(geometry).startsWith("[TOP]="));
    const platform::CellWidthRead read = platform::readCellWidthFile(widths, TFRIREKI::kColumns, 4000);
    ASSERT_EQ(read.widths.size(), TFRIREKI::kColumns);
    EXPECT_EQ(read.widths.at(3), 300);
    EXPECT_EQ(read.widths.at(12), -1);
    // Both at every close: the geometry where the person moved the window.
    p.open();
    p.h->move(p.h->pos() + QPoint(7, 5));
    // The position is taken before the window closes, as the file is compared with it afterwards.
    const QPoint moved = controls::outerRect(p.h.get()).topLeft();
    p.grid().setColWidth(5, 77);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(p.h->SGR, &esc);
    EXPECT_FALSE(p.h->isVisible());
    // A file that cannot be read becomes an empty list, and value() then gives an empty text, so
    // the checks fail without reading past the end.
    const QStringList lines = platform::readLinesCp932(geometry).valueOrDefaults(QStringList());
    EXPECT_EQ(lines.value(0), "[TOP]=" + QString::number(moved.y()));
    EXPECT_EQ(lines.value(1), "[LEFT]=" + QString::number(moved.x()));
    EXPECT_EQ(platform::readCellWidthFile(widths, TFRIREKI::kColumns, 4000).widths.at(5), 77);
}

TEST(CustomerHistory, WidthFileReadWhole) {
    const struct {
        const char* what;
        QVector<int> stored;
        int col3;
    } cases[] = {
        {"all thirteen", {25, 70, 50, 333, 174, 50, 40, 60, 60, 70, 70, -1, -1}, 333},
        {"short file: defaults", {25, 70, 50, 333}, 280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSlipWindow main(fixture);
        // The file must be in place before the history is built, because the constructor reads it.
        // In the short case the 333 is present at index 3 but still not used: a file without all
        // thirteen widths is dropped as a whole, and the column gets 280.
        ASSERT_TRUE(platform::writeCellWidthFile(main.folder + "rireki_cell.ixi", c.stored));
        TFRIREKI h(main);
        EXPECT_EQ(h.SGR->colWidth(3), c.col3);
        EXPECT_EQ(h.SGR->colWidth(11), -1);
    }
}

} // namespace
