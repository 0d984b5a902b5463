// The slip list and the period tally as the program links them to the
// real main window: the 売上 and 集計 buttons, a save closing the list,
// a deleted slip on screen, and the customer list's hand-over.
#include "app/program_windows.h"
#include "controls/string_grid.h"
#include "fake_printer_wrapper.h"
#include "lookup/tfkokyaku.h"
#include "mainwindow/window_fixture.h"
#include "platform/printer_wrapper.h"
#include "platform/text_file.h"
#include "tallies/tally_files.h"
#include "tallies/tfuriage.h"
#include "tallies/tsyuukei.h"
#include "tallies/tsyuukei2.h"
#include "tally_fixture.h"
#include "test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

using tally_fixture::day;
using tally_fixture::slipOf;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// Customer 1001 has slips 1 and 2. Slip 3 belongs to code 999, which gets no customer record here.
// The folder must end with a separator, since file names are appended to it directly.
void fixture(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    db.execSQL("INSERT INTO kokyaku(kcode, furi, kname1, keisyou, hasuu, zeisyori, sime, kzan, szan, kaisi, "
               "ikatu, mei_prn) VALUES(1001, 'ﾔﾏﾀﾞ', '山田商店', '様', 0, 0, 31, 0, 0, 0, '', '')");
    db.execSQL("UPDATE kaisi_date SET date=?", {day(2020, 4, 1)});
    const tally_fixture::Line one{"ボルト", "", "1", "本", "100", "70", "100", "70", "70.0"};
    tally_fixture::addSlip(db, slipOf(1, day(2020, 4, 1), 1001, "山田商店", "", "", 0, {one}));
    tally_fixture::addSlip(db, slipOf(2, day(2020, 4, 2), 1001, "山田商店", "", "", 0, {one}));
    tally_fixture::addSlip(db, slipOf(3, day(2020, 4, 3), 999, "諸口", "", "", 0, {one}));
    // The period covers April 2020, so all three slip dates fall inside it.
    tallies::writePeriodFile(folder + "DATE2.ixi", day(2020, 4, 1), day(2020, 4, 30));
}

// The started main window with the other windows linked to it. These are built on the main window,
// so it is declared first and they are released before it.
struct Program {
    StartedWindow w{fixture};
    std::unique_ptr<app::ProgramWindows> others;
    Program() {
        w->show();
        others = std::make_unique<app::ProgramWindows>(*w.w);
    }
    ~Program() { others.reset(); }
    tallies::TFURIAGE* list() const { return others->slipList(); }
    // The slip numbers in the order of the list. The list must have been opened before, because
    // its pointer is used without a check.
    QStringList listed() const {
        QStringList out;
        for (const tallies::SlipListRow& r : list()->rows())
            out << QString::number(r.num);
        return out;
    }
};

// The left button opens the unfiltered list, and a second press keeps the same window. The right
// button filters by the customer on screen, and pressed again while the list is visible, it closes
// it.
TEST(SlipListLink, ButtonsOpenFocusFilterAndClose) {
    Program p;
    ScriptedDialogs dialogs({6});
    p.w->SpeedButton45Click();
    ASSERT_NE(p.list(), nullptr);
    EXPECT_TRUE(p.list()->isVisible());
    EXPECT_FALSE(p.list()->KOKYAKU_SIBORI);
    EXPECT_EQ(p.listed(), (QStringList{"3", "2", "1"}));
    tallies::TFURIAGE* first = p.list();
    p.w->SpeedButton45Click();
    EXPECT_EQ(p.list(), first);

    // Right button: the customer on screen, or a notice without one.
    p.list()->close();
    // Without a customer code the right button ends in the notice, the single dialog this test has
    // an answer for.
    p.w->KCODE->clear();
    p.w->SpeedButton45MouseUp();
    EXPECT_EQ(dialogs.messages(), QStringList{"顧客コードの指定がありません。"});
    p.w->KCODE->setText("1001");
    p.w->SpeedButton45MouseUp();
    ASSERT_NE(p.list(), nullptr);
    EXPECT_TRUE(p.list()->KOKYAKU_SIBORI);
    EXPECT_EQ(p.listed(), (QStringList{"2", "1"}));
    p.w->SpeedButton45MouseUp();
    EXPECT_FALSE(p.list()->isVisible());
}

TEST(SlipListLink, OpeningASlipAndSavingItClosesTheList) {
    Program p;
    ScriptedDialogs dialogs({6, 6});
    p.w->SpeedButton45Click();
    // Row 0 is the heading and the list runs 3, 2, 1, so row 2 holds slip 2.
    p.list()->SGG->setCurrentCell(1, 2);
    // Opening the slip leaves the list visible; it is the save further down that closes it.
    p.list()->SGGDblClick();
    EXPECT_EQ(p.w->Bangou->text(), "2");
    EXPECT_TRUE(p.list()->isVisible());
    // 上書きしますか？ and the saved notice.
    p.w->SpeedButton5Click();
    EXPECT_EQ(dialogs.messages(), (QStringList{"上書きしますか？", "『 売上げ伝票 』 を登録しました。"}));
    EXPECT_FALSE(p.list()->isVisible());
}

// Deleting the slip that is on screen takes its number away and sets SINKI_FLG in both runs. An
// unedited slip is cleared as well, while an edited one keeps its names, so that the typed changes
// are not lost.
TEST(SlipListLink, DeletedSlipOnScreenIsClearedOrMarkedNew) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "unedited");
        Program p;
        ScriptedDialogs dialogs({6, 6, 6});
        p.w->leaveForStoredSlip(QString(), "1");
        ASSERT_EQ(p.w->Bangou->text(), "1");
        if (edited) p.w->NAME2->setText("購買部");
        p.w->SpeedButton45Click();
        // Slip 1 is at index 2 of 3, 2, 1, and one more for the heading makes row 3.
        const int row = p.listed().indexOf("1") + 1;
        p.list()->SGG->setCurrentCell(1, row);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        // The space key marks the current row. sendEvent returns only after the grid has handled
        // the key, so the mark is set before N4Click deletes the marked slips.
        QApplication::sendEvent(p.list()->SGG, &space);
        p.list()->N4Click();
        EXPECT_EQ(dialogs.messages().last(), "1 / 1 の伝票を削除しました。\r\n\r\n");
        EXPECT_EQ(p.listed(), (QStringList{"3", "2"}));
        EXPECT_EQ(p.w->Bangou->text(), "");
        EXPECT_TRUE(p.w->SINKI_FLG);
        EXPECT_EQ(p.w->NAME1->text(), edited ? "山田商店" : "");
        EXPECT_EQ(p.w->NAME2->text(), edited ? "購買部" : "");
    }
}

TEST(SalesTallyLink, OpensInsteadOfTheMainWindowAndTakesCustomers) {
    Program p;
    ScriptedDialogs none;
    // The factory is static and shared by the whole test program. It is replaced before the button
    // makes the window, and the real one is put back at the end for the tests that follow.
    tallies::TSYUUKEI2::makePrinter = [] { return std::make_unique<platform::FakePrinterWrapper>(); };
    p.w->SpeedButton8Click();
    tallies::TSYUUKEI2* tally = p.others->salesTally();
    ASSERT_NE(tally, nullptr);
    EXPECT_TRUE(tally->isVisible());
    EXPECT_FALSE(p.w->isVisible());
    tally->FormActivate();

    // 顧客 brings up the customer list; its Enter hands the customer over.
    tally->SpeedButton1Click();
    lookup::TFKOKYAKU* customers = p.others->customerList();
    ASSERT_NE(customers, nullptr);
    customers->FormActivate();
    // Looks for the customer by the code in column 0, starting below the heading, and makes that
    // row current for the double click.
    for (int r = 1; r < customers->SG_K->RowCount(); ++r)
        if (customers->SG_K->cells(0, r) == "1001") customers->SG_K->setCurrentCell(2, r);
    customers->SG_KDblClick();
    EXPECT_TRUE(tally->URI_BTN->isChecked());
    // Customer 1001 has two slips of one line each; slip 3 of code 999 is not among them.
    EXPECT_EQ(tally->salesList().lineCount(), 2);

    // Closing the tally brings the main window back and takes the customer list off the screen
    // with it.
    tally->close();
    EXPECT_TRUE(p.w->isVisible());
    EXPECT_FALSE(customers->isVisible());
    // Every press makes a new window.
    p.w->SpeedButton8Click();
    EXPECT_NE(p.others->salesTally(), nullptr);
    EXPECT_TRUE(p.others->salesTally()->isVisible());
    p.others->salesTally()->close();
    tallies::TSYUUKEI2::makePrinter = [] { return std::make_unique<platform::QtPrinterWrapper>(); };
}

TEST(AnnualTallyLink, OpensInsteadOfTheMainWindowAndShowsItAgain) {
    Program p;
    ScriptedDialogs none;
    tallies::TSYUUKEI::makePrinter = [] { return std::make_unique<platform::FakePrinterWrapper>(); };
    // The slip list is opened first so that the test can see it disappear when the annual tally
    // takes over.
    p.w->SpeedButton45Click();
    p.w->SpeedButton7Click();
    tallies::TSYUUKEI* annual = p.others->annualTally();
    ASSERT_NE(annual, nullptr);
    EXPECT_TRUE(annual->isVisible());
    EXPECT_FALSE(p.w->isVisible());
    EXPECT_FALSE(p.list()->isVisible());
    annual->FormActivate();
    // The fixture stores its slips with zero totals. Each gets 110 including 10 tax here, and this
    // must happen before the button below computes the tally.
    p.w->DB_CALL()->execSQL("UPDATE kvo1 SET zeikomi = 110, zei = 10");
    annual->SpeedButton2Click();
    EXPECT_EQ(annual->rows()[2][1], "1001");
    // Customer 1001 has two slips, so 110 + 110 gives 220. Slip 3 goes into the next row under its
    // own name.
    EXPECT_EQ(annual->rows()[2][5], "220");
    EXPECT_EQ(annual->rows()[3][3], "諸口");
    annual->close();
    EXPECT_TRUE(p.w->isVisible());
    // Every press makes a new window.
    p.w->SpeedButton7Click();
    EXPECT_NE(p.others->annualTally(), nullptr);
    EXPECT_TRUE(p.others->annualTally()->isVisible());
    p.others->annualTally()->close();
    tallies::TSYUUKEI::makePrinter = [] { return std::make_unique<platform::QtPrinterWrapper>(); };
}

} // namespace
