// The tool bar and the function-key bar on a running window: the windows
// the commands open through their links, the settings command's follow-up,
// the manual, the keys the window takes first, the lists' add and delete.
#include "controls/string_grid.h"
#include "grid_fixture.h"
#include "platform/file_faults.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cerrno>

using grid_fixture::ActiveWindow;
using grid_fixture::focused;
using grid_fixture::press;
using testing_support::ScriptedDialogs;

namespace {

// A window behind a link that records what was asked of it.
struct FakeWindow {
    // A test sets these two flags directly to begin with a window that exists but is hidden.
    // Setting them adds nothing to calls, so the log holds just what the command under test did.
    bool created = false, shown = false;
    // The names of the steps in the order they ran. The exists and visible queries are not logged,
    // so a command may ask them as often as it likes without changing an expected list.
    QStringList calls;
    // Fills the steps every window link has.
    void linkInto(mainwindow::WindowLink& l) {
        // The lambdas hold a pointer to this object, so it has to stay in place while the link is
        // in use. A copy would not be linked: the steps would go on writing to the first object.
        l.exists = [this] { return created; };
        l.visible = [this] { return created && shown; };
        // Creating also shows, so a command that creates a window finds it visible on the next
        // call without a separate show.
        l.create = [this] { created = shown = true, calls << "create"; };
        l.show = [this] { shown = true, calls << "show"; };
        l.hide = [this] { shown = false, calls << "hide"; };
        // Like hide, close leaves created set, so exists stays true afterwards. The two differ
        // just in the word they log, which is how a test tells which one a command used.
        l.close = [this] { shown = false, calls << "close"; };
        l.focusGrid = [this] { calls << "focusGrid"; };
        l.bringToFront = [this] { calls << "front"; };
        l.refresh = [this] { calls << "refresh"; };
    }
};

// The buttons are found by position, not by name, so moving one along the bar, or adding one to
// it, shifts the comparison with the table and fails here.
TEST(ToolBar, CaptionsHintsLeftToRightAllEnabled) {
    const std::pair<const char*, const char*> expected[] = {
        {"終了", "プログラムを終了します。"},
        {"変換", "MIRUSOKA請求書・見積書データの変換読込み"},
        {"伝票登録", "表示している売上げ伝票を保存します。"},
        {"印刷", "伝票を印刷します。"},
        {"白紙", "表示しているデータを白紙に戻します。(保存デーは残ります)"},
        {"先頭", ""},
        {"前", ""},
        {"次", ""},
        {"最後", ""},
        {"削除", "売上げ伝票の削除"},
        {"設定", "印刷の諸設定を行います。"},
        {"領収証", "領収証を印刷します。　右クリックでプレビュー"},
        {"封筒", "封筒にあて先を印字します。右クリックでプレビュー"},
        {"請求", "請求明細書"},
        {"集計", "集計の表示"},
        {"年間", "集計の表示"},
        {"売上", "一覧表の表示"},
        {"ﾌﾟﾚﾋﾞｭｰ", "印刷のプレビュー"},
        {"部品", "部品の表示"},
        {"顧客", "顧客一覧表の表示"},
        {"50音", "50音ボタンの表示"},
        {"検索", ""},
        {"説明", "機能の補足説明"},
    };
    ScriptedDialogs dialogs;
    window_fixture::StartedWindow w;
    QList<QToolButton*> bar;
    // The top edge at y 2 picks out the bar from the other tool buttons. findChildren returns them
    // in object-tree order, which says nothing about their place on screen, hence the sort by x.
    for (QToolButton* b : w->findChildren<QToolButton*>())
        if (b->y() == 2) bar << b;
    std::sort(bar.begin(), bar.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    // The loop below indexes the table by the bar's position, so a different count has to end the
    // test before it can run past the table's end.
    ASSERT_EQ(bar.size(), int(std::size(expected)));
    for (int i = 0; i < bar.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(bar[i]->text(), QString::fromUtf8(expected[i].first));
        EXPECT_EQ(bar[i]->toolTip(), QString::fromUtf8(expected[i].second));
        EXPECT_TRUE(bar[i]->isEnabled());
    }
    // This button is looked up by its member name because its hint has no row in the table.
    EXPECT_EQ(w->SpeedButton31->toolTip(), "顧客の販売履歴を表示します。");
    EXPECT_TRUE(w->SpeedButton31->isEnabled());
}

// ---------------------------------------------------------------- settings

// The settings window, as the user leaves it: PRINT.ixi rewritten.
struct SettingsCase {
    const char* description;
    QStringList printBefore;
    // A pointer to member lets the table name a radio button before any window exists. It is
    // applied to the new window that is built for each case.
    QRadioButton* mainwindow::TMIRUSOKA::*slipMode;
    QStringList printAfter;
    QString notice; // empty: no box
    QRadioButton* mainwindow::TMIRUSOKA::*modeAfter;
};

// Each case starts with a tax mode checked on the slip, runs the command while PRINT.ixi is
// rewritten under it, and checks the mode afterwards. In the first row 内税 is checked and the file
// comes back with [SOTO_CHK]=1, so 外税 ends up checked and one box says so. A key set to 0 counts
// as no default, and a default equal to the slip's mode changes nothing and stays silent.
TEST(SettingsCommand, TaxModeFollowsTheNewDefault) {
    using W = mainwindow::TMIRUSOKA;
    const SettingsCase cases[] = {
        {"内税 slip, 外税 default",
         {},
         &W::UTIZEI,
         {"[SOTO_CHK]=1"},
         "課税方法を外税に変更しました。",
         &W::SOTOZEI},
        {"外税 slip, 内税 default",
         {},
         &W::SOTOZEI,
         {"[UTI_CHK]=1"},
         "課税方法を内税に変更しました。",
         &W::UTIZEI},
        {"外税 slip, 非課税 default",
         {},
         &W::SOTOZEI,
         {"[HIKAZEI_CHK]=1"},
         "課税方法を非課税に変更しました。",
         &W::HIKAZEI},
        {"no default key: nothing changes", {"[SOTO_CHK]=1"}, &W::UTIZEI, {"[SOTO_CHK]=0"}, "", &W::UTIZEI},
        {"the default is the slip's mode", {}, &W::UTIZEI, {"[UTI_CHK]=1"}, "", &W::UTIZEI},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.description);
        // One scripted answer for a case that expects a box, none for a case that expects silence.
        ScriptedDialogs dialogs(c.notice.isEmpty() ? QList<int>{} : QList<int>{6});
        window_fixture::StartedWindow w(
            [&](const QString& folder) { platform::writeLinesCp932(folder + "PRINT.ixi", c.printBefore); });
        (w.w.get()->*c.slipMode)->setChecked(true);
        int opened = 0;
        // The file is rewritten inside this call, as it would be while the user has the settings
        // open. What the command read beforehand is therefore out of date when the call returns.
        w->runSettingsWindow = [&] {
            ++opened;
            platform::writeLinesCp932(w.folder + "PRINT.ixi", c.printAfter);
        };
        w->SpeedButton1Click();
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE((w.w.get()->*c.modeAfter)->isChecked());
        EXPECT_EQ(dialogs.messages(), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
    }
}

TEST(SettingsCommand, ZeroPrintingAndKindColumnTakeEffectAtOnce) {
    ScriptedDialogs dialogs;
    // The file is written before the window starts, so the two assertions below confirm that it
    // began with both settings off. Without them the later checks could pass with no change at
    // all.
    window_fixture::StartedWindow w([](const QString& folder) {
        platform::writeLinesCp932(folder + "PRINT.ixi", {"[ゼロ印字]=0", "[RUI_CHK]=0"});
    });
    ASSERT_FALSE(w->ZERO_PRN);
    ASSERT_EQ(w->SG1->colWidth(1), -1);
    w->runSettingsWindow = [&] {
        platform::writeLinesCp932(w.folder + "PRINT.ixi", {"[ゼロ印字]=1", "[RUI_CHK]=1"});
    };
    w->SpeedButton1Click();
    EXPECT_TRUE(w->ZERO_PRN);
    EXPECT_TRUE(w->RUI_FLG);
    EXPECT_EQ(w->SG1->colWidth(1), 20);
    // A zero price is kept (and printed) from the next computation on.
    w->SG1->setCells(2, 1, "ねじ");
    // Row 1 now has 3 in column 5 and 0 in column 7. Keisan leaves "0" in column 9 while zero
    // printing is on, and an empty cell for the same input once it is off.
    w->SG1->setCells(5, 1, "3");
    w->SG1->setCells(7, 1, "0");
    w->Keisan();
    EXPECT_EQ(w->SG1->cells(9, 1), "0");
    EXPECT_TRUE(w->printSnapshot().zeroPrn);

    w->runSettingsWindow = [&] {
        platform::writeLinesCp932(w.folder + "PRINT.ixi", {"[ゼロ印字]=0", "[RUI_CHK]=0"});
    };
    // No cell is typed again after this, so the emptied column 9 below can come only from the
    // setting and the new computation.
    w->SpeedButton1Click();
    EXPECT_FALSE(w->ZERO_PRN);
    EXPECT_EQ(w->SG1->colWidth(1), -1);
    w->Keisan();
    EXPECT_EQ(w->SG1->cells(9, 1), "");
}

TEST(SettingsCommand, OpensAtStartWithoutAFiscalYear) {
    // The case with a year is the control: it shows that the settings open because of the zeroed
    // date and not on every start.
    for (const bool withYear : {true, false}) {
        SCOPED_TRACE(withYear ? "fiscal year set" : "no fiscal year");
        ScriptedDialogs dialogs;
        testing_support::TempFolder home;
        const QString folder = window_fixture::settingsFolderWithDatabase(home);
        // The temporary database object is destroyed at the end of this statement, so the zeroed
        // date is in place before the window is constructed.
        if (!withYear) store::SqliteDatabase(folder + "Tamv.tvd").execSQL("UPDATE kaisi_date SET date=0");
        mainwindow::TMIRUSOKA w;
        int opened = 0;
        // Set before FormActivate, because that is the call expected to open the settings. The
        // window is built by hand here to leave room for this step.
        w.runSettingsWindow = [&] { ++opened; };
        w.FormActivate();
        EXPECT_EQ(opened, withYear ? 0 : 1);
    }
}

TEST(SettingsCommand, PutsOtherWindowsAwayAndForgetsTheParts) {
    ScriptedDialogs dialogs;
    window_fixture::StartedWindow w;
    FakeWindow kana, customers, search;
    // These three exist but are not shown. A hide or close is still expected for them, so the
    // command must go by exists and not by visible.
    kana.created = customers.created = search.created = true;
    kana.linkInto(w->kanaPalette);
    customers.linkInto(w->customerList);
    search.linkInto(w->itemSearch);
    QStringList closed;
    w->slipList.exists = [] { return true; };
    w->slipList.close = [&] { closed << "slip list"; };
    // The history reports that it does not exist, so its close must not run. It would turn up in
    // the closed list if it did.
    w->history.exists = [] { return false; };
    w->history.close = [&] { closed << "history"; };
    w->partsWindow.exists = [] { return true; };
    // The parts window is put away through closeAndForget instead of plain close. Both lambdas
    // write to one list, so the check below also fixes the order: slip list first, then parts.
    w->partsWindow.closeAndForget = [&] { closed << "parts"; };
    w->SpeedButton1Click();
    EXPECT_EQ(kana.calls, QStringList{"hide"});
    EXPECT_EQ(customers.calls, QStringList{"hide"});
    EXPECT_EQ(search.calls, QStringList{"close"});
    EXPECT_EQ(closed, (QStringList{"slip list", "parts"}));
}

TEST(SettingsCommand, NewLogoIsLoadedAndAMissingOneDropped) {
    ScriptedDialogs dialogs;
    window_fixture::StartedWindow w;
    // The uncommon size of 8 by 4 identifies the picture, so comparing sizes is enough to show
    // that this one was loaded.
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(w.folder + "logo.png"));
    w->runSettingsWindow = [&] { platform::writeLinesCp932(w.folder + "PRINT.ixi", {"[ロゴ]=logo.png"}); };
    w->SpeedButton1Click();
    EXPECT_EQ(w->LOGO.size(), QSize(8, 4));
    // No file of this name is written. The logo loaded a moment ago must give way to a null image
    // and not stay on.
    w->runSettingsWindow = [&] { platform::writeLinesCp932(w.folder + "PRINT.ixi", {"[ロゴ]=gone.png"}); };
    w->SpeedButton1Click();
    EXPECT_TRUE(w->LOGO.isNull());
}

// The settings window's effects on this one come of one read of PRINT.ixi
// before it and one after. Where the read after fails the window keeps the
// logo, the printing choices and the tax mode it has, and says so once;
// where the read before fails the one after decides alone, unsaid, as
// nothing of the failed one is used.
TEST(SettingsCommand, AFailedReadOfThePrintSettingsKeepsWhatTheWindowHas) {
    using W = mainwindow::TMIRUSOKA;
    struct Case {
        const char* what;
        // Chooses which of the two reads gets the error: true for the one after the settings
        // window, false for the one before it.
        bool afterFails;
        QRadioButton* W::*modeAfter;
        QStringList messages;
    };
    // The {folder} mark is filled in later, because the folder is not known until the case's
    // window has been started.
    const QString unread = "設定ファイル [ {folder}PRINT.ixi ] を読み込めませんでした。\r\n" +
                           platform::errnoWords(EIO) +
                           "\r\n\r\n既定の値で続けます。このファイルは上書きしません。";
    // The file's default is 内税 while the slip is set to 外税. If the second read fails, 外税 stays and
    // the unread notice appears. If the first fails, the second still finds 内税, so the mode
    // changes with the usual notice.
    const Case cases[] = {
        {"the read after fails", true, &W::SOTOZEI, {unread}},
        {"the read before fails", false, &W::UTIZEI, {"課税方法を内税に変更しました。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_fixture::StartedWindow w([](const QString& folder) {
            QImage picture(8, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            picture.save(folder + "logo.png");
            platform::writeLinesCp932(folder + "PRINT.ixi",
                                      {"[ゼロ印字]=1", "[RUI_CHK]=1", "[ロゴ]=logo.png", "[UTI_CHK]=1"});
        });
        ASSERT_TRUE(w->ZERO_PRN);
        ASSERT_EQ(w->SG1->colWidth(1), 20);
        ASSERT_EQ(w->LOGO.size(), QSize(8, 4));
        // The slip is set against the file's default, so the mode at the end tells whether the
        // file was applied.
        w->SOTOZEI->setChecked(true);
        // The bytes are kept for a comparison at the end, since the command must leave the file
        // unchanged whether or not a read failed.
        const QByteArray settings = testing_support::readBytes(w.folder + "PRINT.ixi");
        bool settingsShown = false;
        int opens = 0;
        // Installed after the window has started, so the reads made at start neither fail nor
        // count. Returning 0 means no fault, which is what other files get.
        platform::setFileFaultHook([&](platform::FileOp op) {
            if (platform::faultName() != "PRINT.ixi") return 0;
            if (op == platform::FileOp::Open) ++opens;
            // settingsShown turns true when the settings call runs and so separates the two reads.
            // With afterFails true, the first read sees false and succeeds, and the second sees
            // true and gets EIO. With afterFails false it is the other way round.
            const bool failing = c.afterFails ? settingsShown : !settingsShown;
            return op == platform::FileOp::Read && failing ? EIO : 0;
        });
        // The hook refers to locals of this loop turn, so it has to go before they do. The guard
        // removes it on every way out of the turn.
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        w->runSettingsWindow = [&] { settingsShown = true; };
        ScriptedDialogs dialogs(QList<int>(c.messages.size(), 6));
        w->SpeedButton1Click();
        // One open before the settings window and one after. Just the read step is made to fail,
        // so the failing pass is counted too.
        EXPECT_EQ(opens, 2);
        QStringList expected;
        // The loop variable is a copy, because replace changes the string in place and the case
        // table is const.
        for (QString m : c.messages)
            expected << m.replace("{folder}", w.folder);
        EXPECT_EQ(dialogs.messages(), expected);
        EXPECT_TRUE(w->ZERO_PRN);
        EXPECT_TRUE(w->RUI_FLG);
        EXPECT_EQ(w->SG1->colWidth(1), 20);
        EXPECT_EQ(w->LOGO.size(), QSize(8, 4));
        EXPECT_TRUE((w.w.get()->*c.modeAfter)->isChecked());
        EXPECT_EQ(testing_support::readBytes(w.folder + "PRINT.ixi"), settings);
    }
}

// ---------------------------------------------------------------- windows

TEST(WindowCommands, SlipListRightButtonNeedsACustomerAndToggles) {
    ScriptedDialogs dialogs({6});
    window_fixture::StartedWindow w;
    FakeWindow list;
    QList<bool> created;
    list.linkInto(w->slipList);
    // This replaces the create step that linkInto has just set, so it must come after it. The list
    // records false for a plain creation and true for one made for a customer, while list.calls
    // holds the other steps.
    w->slipList.create = [&] {
        created << false;
        list.created = list.shown = true;
    };
    w->slipList.createForCustomer = [&] {
        created << true;
        list.created = list.shown = true;
    };
    w->SpeedButton45MouseUp();
    EXPECT_EQ(dialogs.messages(), QStringList{"顧客コードの指定がありません。"});
    EXPECT_TRUE(created.isEmpty());
    w->KCODE->setText("1001");
    w->SpeedButton45MouseUp();
    EXPECT_EQ(created, QList<bool>{true});
    // The list is visible by now, so the same button closes it.
    w->SpeedButton45MouseUp();
    EXPECT_EQ(list.calls, QStringList{"close"});
    // Hidden again: a new list of the customer replaces it.
    w->SpeedButton45MouseUp();
    EXPECT_EQ(created, (QList<bool>{true, true}));
    // The left button only focuses a visible list, and shows a hidden one.
    w->SpeedButton45Click();
    list.shown = false;
    w->SpeedButton45Click();
    EXPECT_EQ(list.calls, (QStringList{"close", "focusGrid", "show"}));
}

TEST(WindowCommands, CreatedOnceThenShownToggledOrFocused) {
    ScriptedDialogs dialogs;
    window_fixture::StartedWindow w;
    FakeWindow customers, kana, search, parts;
    customers.linkInto(w->customerList);
    kana.linkInto(w->kanaPalette);
    search.linkInto(w->slipSearch);
    parts.linkInto(w->partsWindow);
    // The first round creates all four windows, and the next two show how each command treats one
    // that is already visible: the customer list gets the focus, the palette comes to the front,
    // the search is shown again, and the parts window toggles.
    for (int i = 0; i < 3; ++i) {
        w->NAME1DblClick();
        w->SpeedButton38Click();
        w->SpeedButton28Click();
        w->SpeedButton23Click();
    }
    EXPECT_EQ(customers.calls, (QStringList{"create", "focusGrid", "focusGrid"}));
    EXPECT_EQ(kana.calls, (QStringList{"create", "front", "front"}));
    EXPECT_EQ(search.calls, (QStringList{"create", "show", "show"}));
    EXPECT_EQ(parts.calls, (QStringList{"create", "hide", "show"}));
    // The flags are cleared directly, so the windows count as hidden with no extra entry in their
    // logs. Both commands must then show them rather than create them again.
    customers.shown = kana.shown = false;
    w->SpeedButton25Click();
    w->SpeedButton38Click();
    EXPECT_EQ(customers.calls.last(), "show");
    EXPECT_EQ(kana.calls.last(), "show");
}

TEST(WindowCommands, HistoryNeedsACustomerAndReloads) {
    ScriptedDialogs dialogs({6});
    window_fixture::StartedWindow w;
    FakeWindow history;
    history.linkInto(w->history);
    w->SpeedButton31Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"顧客コードの指定がありません。"});
    w->KCODE->setText("1001");
    w->SpeedButton31Click();
    // The history already exists at this second click, so it is refreshed first and shown
    // afterwards. The log has no refresh straight after the creation.
    w->SpeedButton31Click();
    EXPECT_EQ(history.calls, (QStringList{"create", "refresh", "show"}));
}

TEST(WindowCommands, TalliesAndStatementsTakeTheWindowsPlace) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    // Without its window a command leaves everything as it is.
    w->SpeedButton8Click();
    w->SpeedButton111Click();
    EXPECT_TRUE(w->isVisible());

    FakeWindow search, customers;
    // The search exists but is hidden and is still expected to be closed. The customer list is
    // visible and is hidden, not closed.
    search.created = customers.created = customers.shown = true;
    search.linkInto(w->slipSearch);
    customers.linkInto(w->customerList);
    int tallies = 0, statements = 0;
    w->openSalesTally = [&] { ++tallies; };
    w->openStatements = [&] { ++statements; };
    w->SpeedButton8Click();
    EXPECT_EQ(tallies, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(search.calls, QStringList{"close"});
    EXPECT_EQ(customers.calls, QStringList{"hide"});
    w->show();
    w->SpeedButton111Click();
    EXPECT_EQ(statements, 1);
    EXPECT_FALSE(w->isVisible());
    // The statement leaves the slip search alone.
    EXPECT_EQ(search.calls, QStringList{"close"});
    // A window that cannot open shows this one again, and it stays.
    w->show();
    // The command hides the window before it makes this call, so the show here must be the last
    // word. Hiding after the call would fail the check below.
    w->openStatements = [&] { w->show(); };
    w->SpeedButton111Click();
    EXPECT_TRUE(w->isVisible());
}

TEST(WindowCommands, ConversionHidesTheWindowAndMarksALoadedSlip) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    for (const bool loaded : {false, true}) {
        bool hiddenMeanwhile = false;
        w->runConversionWindow = [&] {
            // Visibility is sampled inside the call, because the window is back on screen by the
            // time the command returns.
            hiddenMeanwhile = !w->isVisible();
            return loaded;
        };
        // Cleared on each turn so that the flag checked below can come only from this call's
        // return value.
        w->EDIT_FLG = false;
        w->SpeedButton3Click();
        EXPECT_TRUE(hiddenMeanwhile);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->EDIT_FLG, loaded);
    }
}

TEST(Manual, OpenedWhenPresentNoticeWhenMissing) {
    ScriptedDialogs dialogs({6});
    window_fixture::StartedWindow w;
    QStringList opened;
    // Installed before the first click, so an attempt to open the absent manual would be recorded
    // and caught.
    platform::setShellOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    w->SpeedButton26Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"説明書ファイルは組み込まれていません。"});
    EXPECT_TRUE(opened.isEmpty());
    testing_support::writeBytes(w.folder + "kvo_2020_manual.html", "<html></html>");
    w->SpeedButton26Click();
    EXPECT_EQ(opened, QStringList{w.folder + "kvo_2020_manual.html"});
    // The handler refers to the local list opened and is not tied to the window, so it is taken
    // out before the test ends.
    platform::setShellOpenHandler(nullptr);
}

// ---------------------------------------------------------------- lists

TEST(Lists, AddAndDelete) {
    struct Case {
        const char* description;
        QString text; // typed, or an item's text when select >= 0
        // With -1 no item is selected and the text is typed in. From 0 up, selecting the item puts
        // its text into the field.
        int select;
        bool add;
        QStringList after;
        QString notice;
    };
    const QStringList start = {"様", "御中", "殿"};
    // Deleting goes by the selection and not by the text. With 御中 selected at index 1 the list
    // becomes 様, 殿. With 殿 merely typed, the item of that name stays and the notice appears.
    const Case cases[] = {
        {"add a typed text at the top", "先生", -1, true, {"先生", "様", "御中", "殿"}, ""},
        {"add nothing for an empty text", "", -1, true, start, ""},
        {"delete the selected item", "御中", 1, false, {"様", "殿"}, ""},
        {"delete a typed text that is no item", "先生", -1, false, start, "先生は登録がありません。"},
        {"delete a typed text equal to an item that is not selected", "殿", -1, false, start,
         "殿は登録がありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ScriptedDialogs dialogs(c.notice.isEmpty() ? QList<int>{} : QList<int>{6});
        window_fixture::StartedWindow w;
        for (QComboBox* box : {w->KEISYOU, w->Tanto}) {
            box->clear();
            box->addItems(start);
            // Adding items to an empty combo box selects the first, so -1 has to be set
            // explicitly. The text is typed after this, because changing the index also changes
            // the edit text.
            box->setCurrentIndex(c.select);
            if (c.select < 0) box->setEditText(c.text);
        }
        // Only the list being typed in changes.
        if (c.add)
            w->listAdd(w->Tanto);
        else
            w->listDelete(w->Tanto);
        QStringList items, other;
        for (int i = 0; i < w->Tanto->count(); ++i)
            items << w->Tanto->itemText(i);
        for (int i = 0; i < w->KEISYOU->count(); ++i)
            other << w->KEISYOU->itemText(i);
        EXPECT_EQ(items, c.after);
        EXPECT_EQ(other, start);
        EXPECT_EQ(dialogs.messages(), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
    }
}

TEST(Lists, TheMenuActsOnTheListClickedInto) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    // Keyboard focus follows the active window, so the checks below would mean nothing without it.
    ASSERT_TRUE(w.active);
    // A text that the menu would add if it acted on the wrong list. The last check looks for it.
    w->KEISYOU->setEditText("先生");
    w->Tanto->clear();
    w->Tanto->setEditText("山田");
    w->NAME1->setFocus();
    // A right click gives the list the focus (and its colour), then its menu opens.
    QWidget* field = w->Tanto->lineEdit();
    QTest::mousePress(field, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // The open menu holds up the sendEvent call below, so its keys have to be scheduled
    // beforehand. The timer fires while the menu is running, then Down picks the first entry and
    // Return triggers it.
    QTimer::singleShot(50, [&] {
        QTest::keyClick(w->ListMenu, Qt::Key_Down);
        QTest::keyClick(w->ListMenu, Qt::Key_Return);
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field, &menu);
    QTest::mouseRelease(field, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(w->Tanto->count(), 1);
    EXPECT_EQ(w->Tanto->itemText(0), "山田");
    EXPECT_EQ(w->KEISYOU->findText("先生"), -1);
}

TEST(Lists, EnterAddsNothing) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    const int before = w->Tanto->count();
    w->Tanto->setFocus();
    // An editable Qt combo box by default inserts typed text as a new item on Enter. The unchanged
    // count shows that this does not happen here.
    w->Tanto->setEditText("山田");
    press(Qt::Key_Return);
    EXPECT_EQ(w->Tanto->count(), before);
}

// ---------------------------------------------------------------- keys

TEST(WindowKeys, EnterMovesOnShiftEnterBackExceptInTheName) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    w->NAME2->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), w->YUBIN);
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(focused(), w->NAME2);
    // KEY_SHIFT holds the modifiers of the latest key. It is Shift here and is back to none after
    // the plain Enters at the end.
    EXPECT_EQ(w->KEY_SHIFT, Qt::ShiftModifier);
    w->NAME1->setFocus();
    // In NAME1 Shift+Enter must leave the focus where it is, while the plain Enter that follows
    // moves on.
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(focused(), w->NAME1);
    press(Qt::Key_Return);
    EXPECT_NE(focused(), w->NAME1);
    // The date picker and a combo box move on as well.
    w->DTP1->setFocus();
    press(Qt::Key_Return);
    EXPECT_NE(focused(), static_cast<QWidget*>(w->DTP1));
    w->IKKATU->setFocus();
    press(Qt::Key_Return);
    EXPECT_NE(focused(), static_cast<QWidget*>(w->IKKATU));
    EXPECT_EQ(w->KEY_SHIFT, Qt::NoModifier);
}

TEST(WindowKeys, HomeAndEndGoToTheGrid) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    w->NAME1->setFocus();
    press(Qt::Key_End);
    EXPECT_EQ(w->SG1->Row(), w->SG1->RowCount() - 1);
    EXPECT_EQ(w->SG1->Col(), 8);
    // The focus may land on the grid, on a child of it or inside NumP, and any of these counts as
    // having reached the grid.
    EXPECT_TRUE(w->SG1->isAncestorOf(focused()) || focused() == w->SG1 || w->NumP->isAncestorOf(focused()));
    w->NAME1->setFocus();
    press(Qt::Key_Home);
    EXPECT_EQ(w->SG1->Row(), 1);
    EXPECT_EQ(w->SG1->Col(), 2);
    EXPECT_NE(focused(), w->NAME1);
}

TEST(WindowKeys, ArrowsLeaveTheListsAlone) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    for (QComboBox* box : {w->KEISYOU, w->Tanto}) {
        box->clear();
        box->addItems({"a", "b", "c"});
        // The middle of three items leaves room to move both ways. If the list took the keys, the
        // index would go 1, 2, 1, 0. A single Up would bring it back to 1 and hide the fault.
        box->setCurrentIndex(1);
        box->setFocus();
        press(Qt::Key_Down);
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        EXPECT_EQ(box->currentIndex(), 1);
    }
}

// ---------------------------------------------------------------- function keys

TEST(FunctionKeyBar, SlotsLabelsAndStoredHints) {
    ScriptedDialogs dialogs;
    window_fixture::StartedWindow w([](const QString& folder) {
        platform::writeLinesCp932(folder + "SET2.ixi", {"[ST12_HINT]=自分の説明"});
    });
    const char* captions[] = {"1 終了", "2 売上",   "3 登録",   "4 印刷",  "5 部品", "6 白紙",
                              "7 顧客", "8 行挿入", "9 行削除", "0 ﾌｫｰｶｽ", "- 設定", "￥ 掛率"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(w->slotLabels[i]->text(), QString::fromUtf8(captions[i]));
        EXPECT_EQ(w->slotLabels[i]->width(), 73);
    }
    // The stored hint replaces the built-in one on this label alone. The fifth label keeps its
    // built-in hint, and the first has none.
    EXPECT_EQ(w->slotLabels[5]->toolTip(), "自分の説明");
    EXPECT_EQ(w->slotLabels[4]->toolTip(), "部品表示のON/OFF");
    EXPECT_EQ(w->slotLabels[0]->toolTip(), "");
}

TEST(FunctionKeyBar, StoredKeysOutOfRangeAreLeftOut) {
    ScriptedDialogs dialogs;
    window_fixture::StartedWindow w([](const QString& folder) {
        // The highest item accepted is 24, so 25 and 99999 are dropped while F7 keeps 24. F13 is
        // in range by its item but is not taken up as a key.
        platform::writeLinesCp932(folder + "SET2.ixi",
                                  {"[F3]=25", "[F4]=99999", "[F5]=abc", "[F7]=24", "[F8]=", "[F13]=20"});
    });
    EXPECT_EQ(w->menuKeys.itemOf(Qt::Key_F3), -1);
    EXPECT_EQ(w->menuKeys.itemOf(Qt::Key_F4), -1);
    // Not a number reads as item 0, then "[F8]=" (empty) takes it over.
    EXPECT_EQ(w->menuKeys.itemOf(Qt::Key_F5), -1);
    EXPECT_EQ(w->menuKeys.itemOf(Qt::Key_F8), 0);
    EXPECT_EQ(w->menuKeys.itemOf(Qt::Key_F7), 24);
    // Two assignments are left of the six lines. Item 0 comes before item 24, although F7 stands
    // before F8 in the file.
    EXPECT_EQ(w->menuKeys.stored(), (QList<mainwindow::FunctionKeyAssignment>{{8, 0}, {7, 24}}));
}

TEST(FunctionKeyBar, AssignedKeysRunTheirSlotAndMarkTheSlip) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    int markUps = 0;
    w->markUpCurrentRow = [&] { ++markUps; };
    const int rows = w->SG1->RowCount();

    // The bar and Ctrl+8 insert without marking the slip; F8 marks it.
    w->slotClick(8);
    EXPECT_EQ(w->SG1->RowCount(), rows + 1);
    w->NAME2->setFocus();
    press(Qt::Key_8, Qt::ControlModifier);
    EXPECT_EQ(w->SG1->RowCount(), rows + 2);
    EXPECT_FALSE(w->EDIT_FLG);
    // The field had the focus during Ctrl+8, so its empty text shows that the window took the key
    // before the field could.
    EXPECT_EQ(w->NAME2->text(), "");

    // EDIT_FLG was still false after the two insertions above, so the true value below comes from
    // the assigned key.
    w->MENU_ITEM(8, 0x72); // F3 to "8 行挿入"
    EXPECT_EQ(w->slotLabels[7]->toolTip(), "F-3");
    press(Qt::Key_F3);
    EXPECT_EQ(w->SG1->RowCount(), rows + 3);
    EXPECT_TRUE(w->EDIT_FLG);

    w->MENU_ITEM(12, 0x72); // F3 moves to "￥ 掛率"
    press(Qt::Key_F3);
    // A key belongs to one slot at a time: F3 now raises markUps, and the row count stays at rows
    // + 3.
    EXPECT_EQ(markUps, 1);
    EXPECT_EQ(w->SG1->RowCount(), rows + 3);
    EXPECT_EQ(w->slotLabels[7]->toolTip(), "F-3");
    EXPECT_EQ(w->slotLabels[11]->toolTip(), "F-3");
    press(Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_EQ(markUps, 2);

    // Hidden (a tally window open), the menu does nothing.
    w->hide();
    // The menu is called directly, as a hidden window would get no key press. The first call is
    // the Ctrl+8 item and the second, 24, is slot 12's function-key item, counted as 12 + 12.
    w->menuItemClick(w->menuKeys.itemOf(int(Qt::ControlModifier) | Qt::Key_8));
    w->menuItemClick(24);
    EXPECT_EQ(w->SG1->RowCount(), rows + 3);
    EXPECT_EQ(markUps, 2);
}

TEST(FunctionKeyBar, RightButtonChoosesTheSlotOfTheMenu) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    QTest::mouseClick(w->slotLabels[4], Qt::RightButton);
    EXPECT_EQ(w->FKEY_SLOT, 5);
    const QList<QAction*> items = w->PopupMenu13->actions();
    // The entries are indexed below, so a wrong count must stop the test. Index 8 is F9, and the
    // last entry removes the assignment.
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.last()->text(), "設定しない");
    items[8]->trigger(); // F9
    // Triggering an action from code does not close its menu, so the menu is hidden by hand before
    // the next right click.
    w->PopupMenu13->hide();
    // The item number of a function key is the slot plus 12, so slot 5 gives 17.
    EXPECT_EQ(w->menuKeys.itemOf(Qt::Key_F9), 17);
    EXPECT_EQ(w->slotLabels[4]->toolTip(), "F-9");
    QTest::mouseClick(w->slotLabels[4], Qt::RightButton);
    items.last()->trigger();
    w->PopupMenu13->hide();
    EXPECT_EQ(w->menuKeys.itemOf(Qt::Key_F9), -1);
    EXPECT_EQ(w->slotLabels[4]->toolTip(), "");
}

TEST(FunctionKeyBar, ClearingAsksOnceFromKeyAndBar) {
    // One answer is used up per box: yes for Ctrl+6, no for the bar, yes for F6. A command that
    // asked twice would take the next one's answer and lengthen the message list checked at the
    // end.
    ScriptedDialogs dialogs({6, 7, 6});
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    w->MENU_ITEM(6, 0x75); // F6
    w->TITLE->setText("件名");
    w->NAME2->setFocus();
    press(Qt::Key_6, Qt::ControlModifier);
    EXPECT_EQ(w->TITLE->text(), "");
    w->TITLE->setText("件名");
    w->slotClick(6); // answered No
    EXPECT_EQ(w->TITLE->text(), "件名");
    w->NAME2->setFocus();
    press(Qt::Key_F6);
    EXPECT_EQ(w->TITLE->text(), "");
    EXPECT_EQ(dialogs.messages(), (QStringList{"白紙に戻します。", "白紙に戻します。", "白紙に戻します。"}));
}

TEST(FunctionKeyBar, CtrlZeroSwitchesBetweenEditorAndName) {
    ScriptedDialogs dialogs;
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    // The test has to start with the cell editor open, because what Ctrl+0 does depends on where
    // the focus is. From the editor it closes it and goes to NAME1, and from there it opens it
    // again.
    grid_fixture::arrive(w, 2, 1);
    ASSERT_TRUE(w->editShowing());
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(focused(), w->NAME1);
    EXPECT_FALSE(w->editShowing());
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(w->editShowing());
}

} // namespace
