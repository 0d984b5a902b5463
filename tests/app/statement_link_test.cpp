// 請求 in the program: the statement window takes the main window's place,
// its 顧客 and 50音 buttons reach the program's customer list and kana
// palette, the list hands its customer to it, and closing it brings the
// main window back.
#include "app/program_windows.h"
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "lookup/tf50on.h"
#include "lookup/tfkokyaku.h"
#include "mainwindow/real_boxes.h"
#include "mainwindow/window_fixture.h"
#include "statements/statement_fixture.h"
#include "statements/tkvo.h"
#include "test_support.h"

#include <QTimer>
#include <QToolButton>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

TEST(StatementWindowLink, TakesTheMainWindowsPlaceAndTheListsCustomer) {
    StartedWindow w(statement_fixture::addCustomerWithSlipThisMonth);
    w->show();
    app::ProgramWindows others(*w.w);
    ScriptedDialogs dialogs;
    w->SpeedButton111Click();
    statements::TKVO* kvo = others.statementWindow();
    ASSERT_NE(kvo, nullptr);
    EXPECT_TRUE(kvo->isVisible());
    EXPECT_FALSE(w->isVisible());
    kvo->FormActivate();

    kvo->SpeedButton111->click();
    lookup::TFKOKYAKU* list = others.customerList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    int row = 0;
    for (int r = 1; r < list->SG_K->RowCount(); ++r)
        if (list->SG_K->cells(0, r) == "1001") row = r;
    ASSERT_GT(row, 0);
    list->SG_K->setCurrentCell(1, row);
    list->SG_KDblClick();
    EXPECT_EQ(kvo->KCODE->text(), "1001");
    EXPECT_EQ(kvo->KNAME->text(), "山田商店");
    EXPECT_EQ(kvo->statement().amounts[statements::kBilled], slip::moneyFromWhole(5060));
    // The main window was not handed the customer.
    EXPECT_EQ(w->KCODE->text(), "");

    kvo->SpeedButton38->click();
    ASSERT_NE(others.kanaPalette(), nullptr);
    EXPECT_TRUE(others.kanaPalette()->isVisible());

    kvo->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Every 請求 makes a new window, which starts without a customer.
    w->SpeedButton111Click();
    ASSERT_NE(others.statementWindow(), nullptr);
    EXPECT_TRUE(others.statementWindow()->isVisible());
    EXPECT_EQ(others.statementWindow()->KCODE->text(), "");
    EXPECT_FALSE(w->isVisible());
    others.statementWindow()->close();
    EXPECT_TRUE(w->isVisible());
}

// The main window is hidden behind the statement window, so the box is the
// only window without an owner: its going must not end the program.
TEST(StatementWindowLink, SundryNoticeAnsweredLeavesTheWindowsOpen) {
    StartedWindow w;
    w->show();
    app::ProgramWindows others(*w.w);
    w->SpeedButton111Click();
    statements::TKVO* kvo = others.statementWindow();
    ASSERT_NE(kvo, nullptr);
    kvo->FormActivate();
    kvo->SpeedButton111->click();
    lookup::TFKOKYAKU* list = others.customerList();
    ASSERT_NE(list, nullptr);
    int row = 0;
    for (int r = 1; r < list->SG_K->RowCount(); ++r)
        if (list->SG_K->cells(0, r) == QString::number(store::kSundryCustomer)) row = r;
    ASSERT_GT(row, 0);
    list->SG_K->setCurrentCell(1, row);

    // Picked and answered inside the program's own event loop, where the
    // last window's closing ends it.
    real_boxes::RealBoxes boxes({1});
    QTimer::singleShot(0, list, [list] {
        list->SG_KDblClick();
        QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(0); });
    });
    QCoreApplication::exec();

    EXPECT_EQ(boxes.messages(), QStringList{statements::kSundryStatementNotice});
    EXPECT_TRUE(kvo->isVisible());
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(kvo->KCODE->text(), "");
}

TEST(StatementWindowLink, WithoutAFiscalYearTheMainWindowStays) {
    StartedWindow w([](const QString& folder) {
        store::SqliteDatabase db(folder + "Tamv.tvd");
        db.execSQL("UPDATE kaisi_date SET date=0");
    });
    w->show();
    app::ProgramWindows others(*w.w);
    ScriptedDialogs dialogs({6});
    w->SpeedButton111Click();
    EXPECT_EQ(others.statementWindow(), nullptr);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith("会計年度を取得できませんでした。"));
}

} // namespace
