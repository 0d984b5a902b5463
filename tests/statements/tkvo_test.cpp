// The statement window offscreen: creation, loading a customer, the month
// buttons, the custom period, the amount boxes, focus colours and the grid.
#include "controls/aligned_edits.h"
#include "controls/window_state.h"
#include "kvo_fixture.h"
#include "mainwindow/main_settings.h"
#include "platform/day_number.h"
#include "platform/picture_format.h"
#include "platform/text_codec.h"
#include "store/planted_files.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using kvo_fixture::Window;
using statement_fixture::day;
using testing_support::ScriptedDialogs;

namespace {

// Reads the fill colour from the palette's Base role. The focus and custom period tests compare
// this, so a colour set by any other means, such as a style sheet, would not be seen here.
QColor base(const QWidget* w) {
    return w->palette().color(QPalette::Base);
}

// Constructing Window with no arguments also opens the statement window, so the checks start at
// once on its opening state. Tests that must change the database or the fonts first pass false as
// the second argument and call open() themselves.
TEST(StatementWindow, CreationShowsTheFiscalYearAndTodaysMonth) {
    ScriptedDialogs dialogs;
    Window w;
    EXPECT_EQ(w->windowTitle(), "請求明細書");
    EXPECT_FALSE(w->creationFailed());
    EXPECT_EQ(w->BEGIN_TXT->text(), "2020/04/01");
    EXPECT_EQ(w->END_TXT->text(), "2021/03/31");
    const QDate today = QDate::currentDate();
    EXPECT_EQ(w->SENTAKU_TUKI, today.month());
    // The month buttons are stored from index 0, months count from 1: May is SP[4], December
    // SP[11].
    EXPECT_TRUE(w->SP[today.month() - 1]->isChecked());
    // Without a customer the period is the calendar month of the fiscal year.
    const statements::BillingPeriod p = statements::monthPeriod(QDate(2020, 4, 1), today.month(), 31);
    // The expected dates come from monthPeriod because the month depends on the day the test runs.
    // With the year starting 2020/04/01, May lies in 2020 but February in 2021.
    EXPECT_EQ(w->DATE1->text(), statement_fixture::dayText(p.start));
    EXPECT_EQ(w->DATE2->text(), statement_fixture::dayText(p.end));
    EXPECT_EQ(w->DATE_TXT->text(), statement_fixture::dayText(p.start));
    EXPECT_EQ(w->DATE_TXT2->text(), statement_fixture::dayText(p.end));
    EXPECT_EQ(w->DATE_TXT5->text(), today.toString("yyyy/MM/dd"));
    EXPECT_EQ(w->DATE_TXT6->text(), today.toString("yyyy/MM/dd"));
    const QStringList captions = {"№",    "日付", "伝票№",  "",     "品名",   "形状・寸法", "数量",
                                  "単位", "単価", "原単価", "金額", "原価計", "率",         ""};
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ(w.cell(c, 0), captions[c]) << c;
    // Columns 3 and 13 have no caption and a width of -1, but they still count as columns. Column
    // 3 even carries values, which the loading test reads from rows 3 and 4, so indexes must not
    // be closed up over them.
    EXPECT_EQ(w->SG0->colWidth(3), -1);
    EXPECT_EQ(w->SG0->colWidth(13), -1);
    EXPECT_EQ(w->SG0->colWidth(4), 286);
    EXPECT_GE(w->gridRows(), 23);
    // Row 0 holds the captions, so data rows start at 1 and column 0 shows the row's own number,
    // on empty rows too.
    for (int r = 1; r < w->gridRows(); ++r)
        EXPECT_EQ(w.cell(0, r), QString::number(r));
    EXPECT_EQ(w->statusPanels[1]->text(), platform::statusBarDate(today));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(StatementWindow, CaptionsOfItemAndShapeFromThePrintSettings) {
    ScriptedDialogs dialogs;
    // The callback receives the folder and plants the settings file there before the captions are
    // read. The text is written in code page 932, and its two entries replace the captions of
    // columns 4 and 5.
    Window w([](const QString& folder) {
        testing_support::writeBytes(folder + "PRINT.ixi",
                                    platform::toCp932("[品名の変更]=商品名\r\n[形状]=規格\r\n"));
    });
    EXPECT_EQ(w.cell(4, 0), "商品名");
    EXPECT_EQ(w.cell(5, 0), "規格");
}

// A file another user put beside the database stops the fiscal year's
// read: the window closes after the one box that names the file, without
// the notice of a year never set.
TEST(StatementWindow, ARefusedFileBesideTheDatabaseIsTheOneNoticeOfItsOpening) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        SCOPED_TRACE(testing::PrintToString(kind));
        // The window is left unopened so that the journal can be planted beside the database
        // first. The planting also yields the text of the box expected later.
        Window w(nullptr, false);
        const QString refused =
            testing_support::refusedReadBox(testing_support::plantRefusedJournal(w.main.dbPath(), kind));
        // One scripted answer for the one box expected. The list of boxes is compared whole, so a
        // second notice about the fiscal year would fail the test.
        ScriptedDialogs dialogs({6});
        w.open();
        EXPECT_TRUE(w->creationFailed());
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w.closed, 1);
        EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + refused});
    }
}

// Each way of having no usable start date must end alike: one notice, creationFailed() set, the
// window never visible and closed exactly once. Zero, a negative number, a missing row, text and a
// missing table all count as no date.
TEST(StatementWindow, NoFiscalYearStartClosesTheWindowAtOnce) {
    const struct {
        const char* what;
        QStringList sql;
    } cases[] = {{"never set", {"UPDATE kaisi_date SET date=0"}},
                 {"negative", {"UPDATE kaisi_date SET date=-5"}},
                 {"no row", {"DELETE FROM kaisi_date"}},
                 {"not a number",
                  {"DROP TABLE kaisi_date", "CREATE TABLE kaisi_date (date text)",
                   "INSERT INTO kaisi_date VALUES('abc')"}},
                 {"no table", {"DROP TABLE kaisi_date"}}};
    for (const auto& c : cases) {
        // A fresh unopened window for every case, because the statements below damage its
        // database. They run in the order listed: the "not a number" case has to drop the table
        // before it can create it again with a text column.
        Window w(nullptr, false);
        for (const QString& sql : c.sql)
            w.main.db->execSQL(sql);
        ScriptedDialogs dialogs({6});
        w.open();
        EXPECT_TRUE(w->creationFailed()) << c.what;
        EXPECT_FALSE(w->isVisible()) << c.what;
        EXPECT_EQ(w.closed, 1) << c.what;
        EXPECT_EQ(
            dialogs.shown(),
            QStringList{"確認|会計年度を取得できませんでした。\r\n\r\n『 設定 』→『 消費税・領収証他 』→『 "
                        "会計年度設定登録 』を行ってください。\r\n\r\n戻ります。"})
            << c.what;
        // The window is destroyed before the files are looked for, so that a settings file written
        // during destruction would be caught as well.
        w.w.reset();
        // A window that never showed writes none of its files.
        EXPECT_FALSE(QFile::exists(w.main.folder + "KVO.ixi")) << c.what;
        EXPECT_FALSE(QFile::exists(w.main.folder + "KVO2.SET")) << c.what;
    }
}

TEST(StatementWindow, LoadingACustomerFillsHeaderAmountsAndGrid) {
    ScriptedDialogs dialogs;
    Window w;
    // The month is chosen before the customer is loaded. Otherwise the period would follow today's
    // date and the fixed figures below would not hold.
    w->SP1Click(5);
    w->takeCustomer("1001");
    EXPECT_EQ(w->KCODE->text(), "1001");
    EXPECT_EQ(w->KNAME->text(), "山田商店");
    EXPECT_EQ(w->SIME->text(), "20");
    EXPECT_EQ(w->ZEISYORI->text(), "外税処理");
    EXPECT_EQ(w->CenterEdit2->text(), "伝票毎課税");
    EXPECT_EQ(w->SZAN->Text(), "0");
    // The May period of closing day 20: 04/21 .. 05/20, paid a month after.
    EXPECT_EQ(w->DATE1->text(), "2020/04/21");
    EXPECT_EQ(w->DATE2->text(), "2020/05/20");
    EXPECT_EQ(w->DATE_TXT5->text(), "2020/06/20");
    // The six amounts stand in the order of the KIN boxes: previous billing, paid, carry-over,
    // sales, tax and billed. Here 3500 + 350 = 3850, and the boxes with nothing to show stay empty
    // instead of showing 0.
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "3500", "350", "3850"}));
    EXPECT_EQ(w.cell(1, 1), "2020/04/25");
    EXPECT_EQ(w.cell(4, 1), "品目1");
    EXPECT_EQ(w.cell(3, 3), "999998");
    EXPECT_EQ(w.cell(3, 4), "9999999");
    // The amounts in rows 4 and 7 add up to the billed figure: 3300 + 550 = 3850.
    EXPECT_EQ(w.cell(10, 4), "3300");
    EXPECT_EQ(w.cell(4, 5), "品目1");
    EXPECT_EQ(w.cell(10, 7), "550");
    EXPECT_TRUE(w.cell(1, 8).isEmpty());
    // Row 8 is past the data but keeps its number in column 0. KARA_CHK therefore has to call a
    // row empty in spite of that number, and END_GYO gives 7, the last row filled.
    EXPECT_EQ(w.cell(0, 8), "8");
    EXPECT_EQ(w->END_GYO(), 7);
    EXPECT_TRUE(w->KARA_CHK(8));
    EXPECT_FALSE(w->KARA_CHK(7));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The billed amount shows the yen sign, as the main window's total and the
// paper do, though its mark stays the code page's backslash.
TEST(StatementWindow, TheBilledAmountShowsTheYenSign) {
    ScriptedDialogs dialogs;
    Window w;
    // The tax row of a slip taxed inside: its mark shows as the yen sign,
    // in a font whose backslash is none.
    w->SG0->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const int row = 10;
    // Fills the grid so that only column 4 of the chosen row has text, then returns a picture of
    // that cell as painted. The model index uses row - 1 because the model does not count the
    // caption row.
    const auto cell = [&](const QString& text) {
        w->SG0->setRowTexts(w->gridRows(),
                            [&](int col, int r) { return col == 4 && r == row ? text : QString(); });
        const QRect r = w->SG0->visualRect(w->SG0->model()->index(row - 1, 4));
        return w->SG0->viewport()->grab(r).toImage();
    };
    const QImage shown = cell(QStringLiteral("消　費　税　( 内税　¥350 )"));
    // Guards the comparison after it: were the cell scrolled out of view, two blank pictures would
    // match and prove nothing about the sign.
    EXPECT_NE(shown, cell(QString())) << "the cell is in view";
    // The same text with a backslash must paint the same pixels as with the yen sign, so the
    // replacement happens in drawing and the stored text may keep its backslash.
    EXPECT_EQ(cell(QStringLiteral("消　費　税　( 内税　\\350 )")), shown);

    w->SP1Click(5);
    w->takeCustomer("1001");
    const statements::AmountBox* billed = w->KIN[statements::kBilled];
    EXPECT_EQ(billed->DisplayText(), QStringLiteral("¥3,850"));
    // The stored mark and the shown text differ on purpose: LeftMark() stays a backslash while
    // DisplayText() gives the yen sign. Code that compares or saves the mark must not expect the
    // sign.
    EXPECT_EQ(billed->LeftMark(), QStringLiteral("\\"));
    for (const statements::AmountBox* box : w->KIN)
        EXPECT_FALSE(box->DisplayText().contains(QLatin1Char('\\'))) << box->DisplayText().toStdString();
}

// The boxes take the size of the main window's customer-name font (the
// grid keeps the grid's); from 10 points on the dates get room for it and
// what stands beside them moves along.
TEST(StatementWindow, BoxesFollowTheMainWindowsNameFontSize) {
    // The sizes lie on both sides of the two steps checked below: the dates get their minimum
    // width from 10 points, CenterEdit2 its larger width only at 11.
    for (const int size : {9, 10, 11}) {
        SCOPED_TRACE(size);
        ScriptedDialogs dialogs;
        Window w(nullptr, false);
        w.main.nameFont = QFont(QStringLiteral("IPAGothic"));
        w.main.nameFont.setPointSize(size);
        // The grid gets 14 points, a size none of the boxes uses, so that a mix-up of the two
        // fonts would show. Both fonts are set before open(), which is when the window takes them
        // over.
        w.main.gridFont.setPointSize(14);
        w.open();
        ASSERT_FALSE(w->creationFailed());
        QList<const QWidget*> boxes = {w->BEGIN_TXT,   w->END_TXT,   w->SIME,     w->ZEISYORI,
                                       w->CenterEdit2, w->DATE1,     w->DATE2,    w->DATE_TXT,
                                       w->DATE_TXT2,   w->DATE_TXT5, w->DATE_TXT6};
        for (const statements::AmountBox* box : w->KIN)
            boxes << box;
        for (const QWidget* box : boxes)
            EXPECT_EQ(box->font().pointSize(), size) << box->metaObject()->className();
        EXPECT_EQ(w->KNAME->font().pointSize(), w->font().pointSize()) << "the name keeps the window's";
        EXPECT_EQ(w->SG0->font().pointSize(), 14);

        // 82 pixels hold up to 10 points; at 11 the box grows to 92, and the boxes to its right
        // have to make way.
        EXPECT_EQ(w->CenterEdit2->width(), size <= 10 ? 82 : 92);
        for (const QLineEdit* date : {w->BEGIN_TXT, w->END_TXT, w->DATE1, w->DATE2}) {
            EXPECT_GE(date->width(), size <= 9 ? 0 : 85);
            // Whatever the minimum, the date as written must fit, with 4 pixels to spare. The
            // width is measured in the box's own font, so the check follows the font size.
            EXPECT_GE(date->width(), date->fontMetrics().horizontalAdvance(date->text()) + 4);
        }
        // Left to right without overlap on each row.
        const QList<const QWidget*> header = {w->CenterEdit2, w->BEGIN_TXT, w->END_TXT, w->SpeedButton1};
        // Each box is compared with its left neighbour, hence the start at 1. It may touch the
        // neighbour's right edge but not lie over it.
        for (qsizetype i = 1; i < header.size(); ++i)
            EXPECT_GE(header[i]->x(), header[i - 1]->x() + header[i - 1]->width()) << i;
        EXPECT_GE(w->DATE2->x(), w->DATE1->x() + w->DATE1->width());
        EXPECT_GE(w->CUSTOM_DATE->x(), w->DATE2->x() + w->DATE2->width());
    }
}

TEST(StatementWindow, MonthButtonsReloadTheCustomerForTheirPeriod) {
    ScriptedDialogs dialogs;
    Window w;
    w->SP1Click(5);
    w->KVO_CALL("1001");
    // A click with a customer loaded reloads that customer, with no further call from the test.
    // The closing day 20 turns June into 05/21 to 06/20.
    w->SP[5]->click(); // 6月: 05/21 .. 06/20
    EXPECT_EQ(w->SENTAKU_TUKI, 6);
    EXPECT_EQ(w->DATE1->text(), "2020/05/21");
    EXPECT_EQ(w->DATE2->text(), "2020/06/20");
    // 7000 + 700 = 7700. Row 5, which held an item in the May statement, must be empty after this
    // shorter one, so the reload has to clear the rows left over.
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "7000", "700", "7700"}));
    EXPECT_EQ(w.cell(1, 1), "2020/05/28");
    // The grid never shrinks: the rows of the longer statement are empty now.
    EXPECT_TRUE(w->KARA_CHK(5));
    EXPECT_EQ(w->SG0->Row(), 1);
}

TEST(StatementWindow, AMonthWithoutACustomerOnlyNotesTheMonth) {
    ScriptedDialogs dialogs;
    Window w;
    const QString before1 = w->DATE1->text(), before2 = w->DATE2->text();
    // Picks the month after today's, so the click always changes something: in May 5 % 12 + 1 = 6,
    // in December 12 % 12 + 1 = 1.
    const int month = QDate::currentDate().month() % 12 + 1;
    w->SP[month - 1]->click();
    EXPECT_EQ(w->SENTAKU_TUKI, month);
    // Without a customer the click changes SENTAKU_TUKI alone. The period boxes keep the old dates
    // until a load works out the new period.
    EXPECT_EQ(w->DATE1->text(), before1);
    EXPECT_EQ(w->DATE2->text(), before2);
    // The next load takes the month noted.
    w->KVO_CALL("1002");
    EXPECT_EQ(w->DATE1->text(),
              statement_fixture::dayText(statements::monthPeriod(QDate(2020, 4, 1), month, 31).start));
}

TEST(StatementWindow, ABulkCustomerIsTaxedOnThePeriod) {
    ScriptedDialogs dialogs;
    Window w;
    w->SP1Click(5);
    w->KVO_CALL("1002");
    EXPECT_EQ(w->CenterEdit2->text(), "一括課税");
    EXPECT_EQ(w->ZEISYORI->text(), "非課税処理");
    // The tax is taken on the sum of the period: a tenth of 12345 is 1234.5, which comes out as
    // 1235, and 12345 + 1235 = 13580.
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "12345", "1235", "13580"}));
    EXPECT_EQ(w.cell(3, 2), "9999999");
    // A month-end customer is paid at the end of the month after.
    EXPECT_EQ(w->DATE_TXT5->text(), "2020/06/30");
}

TEST(StatementWindow, ACustomerNotFoundLeavesTheStatementAsItWas) {
    Window w;
    {
        // The inner block ends the first set of scripted dialogs before the second is made, so
        // each set is checked against its own boxes.
        ScriptedDialogs dialogs({6});
        w->SP1Click(5);
        w->KVO_CALL("1001");
        // The sundry customer (after saying why) and an empty code do nothing.
        w->KVO_CALL("999");
        w->KVO_CALL("");
        // One message from three calls: 1001 loads quietly, 999 gives its notice, and the empty
        // code returns without a word.
        EXPECT_EQ(dialogs.messages(), QStringList{statements::kSundryStatementNotice});
    }
    ScriptedDialogs dialogs({6, 6});
    // The unknown code brings up two boxes, hence two scripted answers. The customer must be
    // looked up before anything on the window is cleared, since all of the statement for 1001 has
    // to survive.
    w->KVO_CALL("4711");
    EXPECT_EQ(dialogs.messages(), QStringList({"Read Error(178)", "顧客が見つかりませんでした。"}));
    EXPECT_EQ(w->KCODE->text(), "1001");
    EXPECT_EQ(w->KNAME->text(), "山田商店");
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "3500", "350", "3850"}));
    EXPECT_EQ(w.cell(4, 1), "品目1");
}

TEST(StatementWindow, AFailedLoadClearsTheStatementWhole) {
    Window w;
    {
        ScriptedDialogs dialogs;
        w->SP1Click(5);
        // Customer 1002 is loaded first so that there is a statement to clear. On an empty window
        // the checks below would pass without any clearing.
        w->KVO_CALL("1002");
    }
    // Text in a tax column makes the detail rows unreadable while the customer can still be found.
    // The load therefore fails after the lookup, unlike that of an unknown code, and must not
    // leave header and amounts of different customers together.
    w.main.db->execSQL("UPDATE kvo1 SET tax8='x' WHERE num=2");
    ScriptedDialogs dialogs({6});
    w->KVO_CALL("1001");
    EXPECT_EQ(dialogs.messages(), QStringList{"明細データ読込みエラー(ME007)"});
    EXPECT_EQ(w->KCODE->text(), "");
    EXPECT_EQ(w->KNAME->text(), "");
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "", "", ""}));
    EXPECT_TRUE(w->KARA_CHK(1));
    // The period of the month chosen stands, with the customer's closing day.
    EXPECT_EQ(w->DATE1->text(), "2020/04/21");
}

TEST(StatementWindow, TheCustomPeriodBoxDropsTheCustomerAndTheNextLoadUsesIt) {
    ScriptedDialogs dialogs;
    Window w;
    w->SP1Click(5);
    w->KVO_CALL("1001");
    // The picked dates reach DATE_TXT and DATE_TXT2 at once, but they take effect only when the
    // box is ticked and a customer is loaded.
    w->DTP1->pick(QDate(2020, 5, 1));
    w->DTP2->pick(QDate(2020, 5, 31));
    EXPECT_EQ(w->DATE_TXT->text(), "2020/05/01");
    EXPECT_EQ(w->DATE_TXT2->text(), "2020/05/31");
    // A changed picker does not load anything by itself.
    EXPECT_EQ(w->KCODE->text(), "1001");
    const QString date1 = w->DATE1->text();

    // A real mouse click is sent because the mouse and the keyboard act differently on this box:
    // the mouse also drops the customer. Events still waiting are handled before the result is
    // checked.
    QTest::mouseClick(w->CUSTOM_DATE, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->CUSTOM_DATE->isChecked());
    EXPECT_EQ(w->KCODE->text(), "");
    EXPECT_EQ(w->KNAME->text(), "");
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "", "", ""}));
    EXPECT_TRUE(w->KARA_CHK(1));
    EXPECT_EQ(w.cell(0, 1), "1");
    // Ticking the box leaves the month's period in DATE1 and DATE2. Only the colour moves: the
    // dates in force turn yellow and the others are white.
    EXPECT_EQ(w->DATE1->text(), date1);
    EXPECT_EQ(base(w->DATE_TXT), QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(base(w->DATE1), QColor(Qt::white));

    w->KVO_CALL("1001");
    // 7500 + 750 = 8250 for 05/01 to 05/31. The first row is now dated 05/12, because 04/25, first
    // in the May period by closing day, lies before the picked start.
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "7500", "750", "8250"}));
    EXPECT_EQ(w.cell(1, 1), "2020/05/12");

    // With the keyboard the box only changes its mark.
    w->CUSTOM_DATE->setFocus();
    QTest::keyClick(w->CUSTOM_DATE, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->CUSTOM_DATE->isChecked());
    // The customer stays loaded, where the mouse click above emptied the code and the name.
    EXPECT_EQ(w->KCODE->text(), "1001");
}

TEST(StatementWindow, TypedAmountsCarryOverAndBill) {
    ScriptedDialogs dialogs;
    Window w;
    w->SP1Click(5);
    w->KVO_CALL("1001");
    kvo_fixture::typeInto(w->KIN[0], "50000");
    kvo_fixture::typeInto(w->KIN[1], "30000");
    // The carry-over is previous billing less paid, 50000 - 30000 = 20000, and the billed amount
    // adds sales and tax: 20000 + 3500 + 350 = 23850. Both follow from typing into the first two
    // boxes alone.
    EXPECT_EQ(w.amounts(), QStringList({"50000", "30000", "20000", "3500", "350", "23850"}));
    EXPECT_EQ(w->KIN[2]->DisplayText(), "20,000");
    EXPECT_EQ(w->KIN[5]->DisplayText(), "¥23,850");
    // A carry-over typed over is billed as typed.
    w->KIN[2]->SelectAll();
    kvo_fixture::typeInto(w->KIN[2], "100");
    // 100 + 3500 + 350 = 3950. The typed carry-over is used as it stands and is not worked out
    // again from the first two boxes.
    EXPECT_EQ(w.amounts()[5], "3950");
    // Emptying the previous billing makes the carry-over negative: "▲".
    w->KIN[0]->SelectAll();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(w->KIN[0], &del);
    // A change in the first two boxes works the carry-over out anew and replaces the 100 typed
    // before. An empty box counts as 0: 0 - 30000 = -30000, and -30000 + 3500 + 350 = -26150.
    w->KIN_1Change();
    EXPECT_EQ(w.amounts(), QStringList({"", "30000", "-30000", "3500", "350", "-26150"}));
    EXPECT_EQ(w->KIN[2]->DisplayText(), "▲30,000");
    EXPECT_EQ(w->KIN[5]->DisplayText(), "¥▲26,150");
    // The statement behind the window must hold the same carry-over as the box, as money and with
    // its sign.
    EXPECT_EQ(w->statement().amounts[statements::kCarryOver], slip::moneyFromWhole(-30000));
}

// Enter takes a typed amount and goes on to the next box, as Tab does: the
// next figure typed is not joined to the one before.
TEST(StatementWindow, EnterInAnAmountGoesOnToTheNextBox) {
    ScriptedDialogs dialogs;
    Window w;
    w->SP1Click(5);
    w->KVO_CALL("1001");
    w->activateWindow();
    // The keys below go to QApplication::focusWidget(), which is null while no window is active,
    // so the test has to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.w.get()));
    // Types into whichever widget has the focus instead of a named box. If Enter did not move on,
    // the next figures would join the ones before, and the amounts would show it.
    const auto typeThenEnter = [](const char* figures) {
        QTest::keyClicks(QApplication::focusWidget(), figures);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    };
    w->KIN[0]->setFocus();
    typeThenEnter("1000");
    EXPECT_EQ(QApplication::focusWidget(), w->KIN[1]);
    typeThenEnter("500");
    EXPECT_EQ(QApplication::focusWidget(), w->KIN[2]);
    EXPECT_EQ(w->KIN[0]->DisplayText(), "1,000");
    EXPECT_EQ(w->KIN[1]->DisplayText(), "500");
    // 1000 - 500 = 500 carried over, and 500 + 3500 + 350 = 4350. Passing through the boxes with
    // Enter must not alter a figure.
    EXPECT_EQ(w.amounts(), QStringList({"1000", "500", "500", "3500", "350", "4350"}));
    // The keypad's Enter too, and from the carry-over on.
    w->KIN[2]->SelectAll();
    QTest::keyClicks(QApplication::focusWidget(), "700");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), w->KIN[2]);
    EXPECT_EQ(w.amounts(), QStringList({"1000", "500", "700", "3500", "350", "4550"}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(StatementWindow, TypedAmountsTakeOnlyFigures) {
    const struct {
        const char* typed;
        const char* value;
        const char* shown;
    } cases[] = {
        {"12a3", "123", "123"},
        {"1,234", "1234", "1,234"},
        {"▲500", "-500", "▲500"},
        {"１２３", "123", "123"},
        // Twelve digits at most; the rest is refused.
        {"123456789012345", "123456789012", "123,456,789,012"},
        {"12.5", "125", "125"},
    };
    // Each case gets a new window, so the first box starts empty. Characters that are no figures
    // are skipped one by one and the rest is kept: "12.5" becomes 125, not 12. A leading ▲ is
    // stored as a minus, and full-width figures become plain ones.
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        Window w;
        kvo_fixture::typeInto(w->KIN[0], QString::fromUtf8(c.typed));
        EXPECT_EQ(w->KIN[0]->Text(), c.value) << c.typed;
        EXPECT_EQ(w->KIN[0]->DisplayText(), QString::fromUtf8(c.shown)) << c.typed;
        // Carried over as money: 0 paid.
        EXPECT_EQ(w->KIN[2]->Text(), c.value) << c.typed;
    }
}

TEST(StatementWindow, FocusColourOnTheCustomerAndYearBoxes) {
    ScriptedDialogs dialogs;
    Window w;
    w->activateWindow();
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* box : {static_cast<QWidget*>(w->SIME), static_cast<QWidget*>(w->BEGIN_TXT),
                         static_cast<QWidget*>(w->END_TXT)}) {
        // The focus events are sent straight to the box, so the colour change is tested without
        // the window having to be active.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(box, &in);
        EXPECT_EQ(base(box), mainwindow::toQColor(mainwindow::gridColours().focus));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
        EXPECT_EQ(base(box), QColor(Qt::white));
    }
}

TEST(StatementWindow, TheGridFitsWholeRowsBelowTheBevel) {
    ScriptedDialogs dialogs;
    Window w;
    for (const int height : {400, 523, 617, 800}) {
        w->resize(w->width(), height);
        // One row takes its height plus one pixel for the grid line. With a pitch of 21, an inner
        // height of 210 holds ten whole rows, while 215 would leave a strip of an eleventh.
        const int pitch = w->SG0->defaultRowHeight() + 1;
        // A window narrower than the columns scrolls them under the rows.
        const int bar =
            w->SG0->horizontalScrollBar()->isVisible() ? w->SG0->horizontalScrollBar()->height() : 0;
        EXPECT_EQ(w->SG0->y(), w->Bevel60->y() + 5) << height;
        // The frame's 2 pixels and a visible scroll bar take no part in showing rows, so they come
        // off before the remainder is taken.
        EXPECT_EQ((w->SG0->height() - 2 - bar) % pitch, 0) << height;
        EXPECT_LE(w->SG0->geometry().bottom(), height - w->StatusBar1->height()) << height;
        // Rows enough to fill it.
        EXPECT_GT(w->gridRows(), (w->SG0->height() - 2) / pitch + 2) << height;
    }
}

TEST(StatementWindow, TheGridFollowsItsColumnsAndTheWindowTheGrid) {
    ScriptedDialogs dialogs;
    Window w;
    const int before = controls::gridWidthForShownColumns(*w->SG0);
    w->SG0->setColWidth(4, w->SG0->colWidth(4) + 40);
    const int columns = controls::gridWidthForShownColumns(*w->SG0);
    ASSERT_EQ(columns, before + 40);
    // Window and work area are compared with the frame included, because width() leaves the frame
    // out.
    const int frame = controls::frameExtent(w.w.get()).width();
    // The window wants 39 pixels more than its columns, up to the width of the work area. Without
    // a frame, columns of 900 make a window of 939; on a work area of 800 it stops there, the grid
    // gets 800 - 39 = 761 and the scroll bar appears.
    EXPECT_EQ(w->width() + frame, std::min(columns + 39 + frame, controls::workAreaSize().width()));
    // Within the window: cut by the screen, it scrolls its columns.
    EXPECT_EQ(w->SG0->width(), std::min(columns, w->width() - 39));
    EXPECT_EQ(w->SG0->horizontalScrollBar()->isVisible(), w->SG0->width() < columns);
}

TEST(StatementWindow, FirstAndLastRowButtons) {
    ScriptedDialogs dialogs;
    Window w;
    // Each button is pressed twice, since a second press at the end must stay there. The first
    // button stops at row 1, below the captions, and the last row is gridRows() - 1 because the
    // count includes the caption row.
    w->SpeedButton7Click();
    EXPECT_EQ(w->SG0->Row(), w->gridRows() - 1);
    w->SpeedButton7Click();
    EXPECT_EQ(w->SG0->Row(), w->gridRows() - 1);
    w->SpeedButton3Click();
    EXPECT_EQ(w->SG0->Row(), 1);
    w->SpeedButton3Click();
    EXPECT_EQ(w->SG0->Row(), 1);
}

TEST(StatementWindow, GridCellsShowFiguresGroupedTotalsInTheirColour) {
    ScriptedDialogs dialogs;
    Window w;
    w->SP1Click(5);
    w->KVO_CALL("1002");
    // The current cell is put outside rows 2 to 4, whose colours are checked next.
    w->SG0->setCurrentCell(1, 5);
    // Row 2 is the slip total row: light orange, whatever its row number.
    EXPECT_EQ(lookup_fixture::cellBackground(*w->SG0, 4, 2), QColor(0xFF, 0xEE, 0xDD));
    // Row 4 has the blue of even rows and row 3 the white of odd ones. Row 2 would be blue as well
    // if its being a total did not come first.
    EXPECT_EQ(lookup_fixture::cellBackground(*w->SG0, 4, 4), QColor(0xDF, 0xDF, 0xFF));
    EXPECT_EQ(lookup_fixture::cellBackground(*w->SG0, 4, 3), QColor(Qt::white));
}

TEST(StatementWindow, CustomerListAndPaletteButtons) {
    ScriptedDialogs dialogs;
    Window w;
    w->SpeedButton111->click();
    EXPECT_EQ(w.customers.calls, QStringList{"create"});
    w->SpeedButton111->click();
    // The list is marked as hidden by hand. The three clicks then cover the three cases: not yet
    // made, it is created; shown, it comes to the front; hidden, it is shown again.
    w.customers.shown = false;
    w->SpeedButton111->click();
    EXPECT_EQ(w.customers.calls, QStringList({"create", "front", "show"}));
    w->SpeedButton38->click();
    w->SpeedButton38->click();
    // The palette has no "front" call here: the second click asks for "show" straight after
    // "create".
    EXPECT_EQ(w.palette.calls, QStringList({"create", "show"}));
}

// Commas are set from the right, after every third figure, and only between figures: "123456" gets
// no comma in front, and neither a minus nor letters count as figures, so "-1234" gives "-1,234".
// CAMMA is called on the class, so no window is needed.
TEST(StatementMisc, DigitGroupingOfReceiptTexts) {
    const struct {
        const char *in, *out;
    } cases[] = {{"999", "999"}, {"1000", "1,000"},   {"1234567", "1,234,567"}, {"123456", "123,456"},
                 {"", ""},       {"-1234", "-1,234"}, {"ab1234", "ab1,234"}};
    for (const auto& c : cases)
        EXPECT_EQ(statements::TKVO::CAMMA(c.in), c.out) << c.in;
}

} // namespace
