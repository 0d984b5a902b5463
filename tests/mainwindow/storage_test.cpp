// The main window saving, reopening, walking, comparing and deleting
// stored slips, with every box answered from a script.
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "store/planted_files.h"
#include "store/slip_record.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <sqlite3.h>
#include <unistd.h>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

using window_fixture::value;

namespace {

// Both texts are compared whole with what the window shows, so a changed wording, bracket or space
// in the program must be changed here too.
const QString kSaved = "『 売上げ伝票 』 を登録しました。";
const QString kNoMore = "これ以上有りません。";

// A slip of one line per price, dated 2023-02-15 at 10 %, net total as
// computed unless net is given.
void storeSlip(const QString& dbPath, int num, const QString& name, QList<int> prices, int kcode = 999,
               const QString& rate = "2", int net = -1) {
    // The slip goes straight into the file through the store layer, with its number fixed by the
    // caller and no window or dialog involved. The connection closes when the helper returns.
    store::SqliteDatabase db(dbPath);
    store::SlipToSave s;
    // A day count from 1899-12-30: 44927 is 2023-01-01, and 45 days more give 2023-02-15, the date
    // the walk tests expect on screen.
    s.header.date = 44972;
    s.header.kcode = kcode;
    s.header.name1 = name;
    // The rate is stored as the position in the rate box, as text: "1" is 8 % and "2" is 10 %.
    s.header.zeiritu = rate;
    int sum = 0;
    for (int p : prices) {
        // These cells sit one column further left than in the grid: c[1] comes back in grid column
        // 2, c[6] in column 7. With a quantity of 1 the amount in c[8] equals the price.
        store::SlipLineCells c;
        c[1] = "品" + QString::number(p);
        c[4] = "1";
        c[6] = QString::number(p);
        c[8] = QString::number(p);
        s.lines.append(c);
        sum += p;
    }
    // Any negative net means "use the sum", so 0 can still be given as a real net. Prices 200 and
    // 300 store 500, or 999 when net is 999.
    s.header.zeinuki = slip::moneyFromWhole(net < 0 ? sum : net);
    // ASSERT in a helper leaves only the helper: the calling test is marked as failed but runs on.
    ASSERT_TRUE(store::saveSlip(db, s, false, num).saved);
}

// The read test leaves the same file behind once it has run. Putting it there beforehand lets a
// window start on stored slips without walking through them first.
void markReadTestDone(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
}

// Slips 3, 7 and 12; 7 at 8 % for customer 1001.
void threeSlips(const QString& folder) {
    // The nets become 300, 700 and 1203, on 2 + 1 + 3 = 6 lines. The gaps between the numbers show
    // that walking goes to the next stored slip, not to the next integer.
    markReadTestDone(folder);
    const QString db = folder + "Tamv.tvd";
    storeSlip(db, 3, "三", {100, 200});
    storeSlip(db, 7, "七", {700}, 1001, "1");
    storeSlip(db, 12, "十二", {1200, 1, 2});
    store::SqliteDatabase file(db);
    // Without this row, loading slip 7 would report missing customer data. The closing day 20 and
    // the balance 5000 are what the walk tests look for.
    file.execSQL("INSERT INTO kokyaku (kcode, kname1, hasuu, zeisyori, sime, kzan, szan, kaisi, ikatu) "
                 "VALUES (1001, '七', 0, 0, 20, 5000, 0, 0, 'false')");
    // The highest id in kvo_bangou is the number the next new slip gets, here one above slip 12.
    file.execSQL("INSERT INTO kvo_bangou VALUES(13, 'd')");
}

void fillNewSlip(mainwindow::TMIRUSOKA& w) {
    w.NAME1->setText("新しい顧客");
    w.SG1->setCells(2, 1, "品物");
    w.SG1->setCells(5, 1, "2");
    w.SG1->setCells(7, 1, "1500");
    w.Keisan();
}

// The same window saves three times: as a new slip, as an overwrite, and as an overwrite that is
// declined. The second and third depend on the number the first one got.
TEST(SlipWindowSave, NewSlipWithoutCodeIsSundryThenOverwritten) {
    StartedWindow w;
    const QString db = w.folder + "Tamv.tvd";
    fillNewSlip(*w.w);
    // Set by hand so that the check after the save proves that saving clears it.
    w->EDIT_FLG = true;
    {
        // One answer for each box, in order: 6 agrees or closes a notice, 7 declines. The messages
        // are collected in the order shown, so the comparison also catches a missing or additional
        // box.
        ScriptedDialogs dialogs({6});
        w->SpeedButton5Click();
        EXPECT_EQ(dialogs.messages(), QStringList{kSaved});
    }
    EXPECT_EQ(w->Bangou->text(), "1");
    EXPECT_EQ(w->KCODE->text(), "999");
    EXPECT_FALSE(w->SINKI_FLG);
    EXPECT_FALSE(w->EDIT_FLG);
    // Neither the flag nor the lock folder may outlast a save. The test with the locked database
    // asks the same of a failed one.
    EXPECT_FALSE(w->BUSY_LOCK);
    EXPECT_FALSE(QDir(w.folder + "__BUSY__").exists());
    // The code 999 and the title were never typed: an empty code becomes the sundry customer, and
    // the title is taken from the item name of the first line.
    EXPECT_EQ(value(db, "SELECT kcode || '/' || title || '/' || zeinuki || '/' || zeiritu FROM kvo1"),
              "999/品物/3000/2");
    EXPECT_EQ(value(db, "SELECT group_concat(skcode || ':' || hinmei || ':' || skin) FROM kvo2"),
              "999:品物:3000");
    // The slip took number 1, so 2 is the next.
    EXPECT_EQ(value(db, "SELECT MAX(id) FROM kvo_bangou"), "2");

    // The test does not call Keisan this time. The stored 2 x 2000 = 4000 shows that the total is
    // brought up to date on the way to the store.
    w->SG1->setCells(7, 1, "2000");
    {
        ScriptedDialogs dialogs({6, 6});
        w->SpeedButton5Click();
        EXPECT_EQ(dialogs.messages(), QStringList({"上書きしますか？", kSaved}));
    }
    EXPECT_EQ(value(db, "SELECT COUNT(*) || '/' || MAX(zeinuki) FROM kvo1"), "1/4000");
    // Overwriting keeps the slip's number and uses up no new one.
    EXPECT_EQ(value(db, "SELECT MAX(id) FROM kvo_bangou"), "2");
    {
        // Not confirmed: nothing is written.
        ScriptedDialogs dialogs({7});
        // Had this been written, the net would be 2 x 1 = 2; the stored 4000 shows it was not.
        w->SG1->setCells(7, 1, "1");
        w->SpeedButton5Click();
    }
    EXPECT_EQ(value(db, "SELECT zeinuki FROM kvo1"), "4000");
}

// A shared database that another program altered (its tables' columns in
// reverse order, one column more) gets the slip as typed, each value in
// its column.
TEST(SlipWindowSave, ASharedDatabaseWithItsColumnsInAnotherOrderGetsTheSlipAsTyped) {
    // Declared before the window, so the folder is removed only after the window is gone.
    testing_support::TempFolder share;
    const QString db = share.file("Tamv.tvd");
    // The file is prepared and named in NETWORK.ixi by the setup function, because the window has
    // to find both when it starts.
    StartedWindow w([&](const QString& folder) {
        window_fixture::createCurrentSchema(db);
        store::SqliteDatabase file(db);
        window_fixture::reverseEveryTable(file, true);
        testing_support::writeBytes(folder + "NETWORK.ixi", testing_support::cp932Lines({"[NETWORK]=" + db}));
    });
    // If the window had opened another file, the queries below would look in the wrong place, so
    // the test stops here.
    ASSERT_EQ(w->CALL_DB_PATH(), db);
    fillNewSlip(*w.w);
    w->EDIT_FLG = true;
    ScriptedDialogs dialogs({6});
    w->SpeedButton5Click();
    EXPECT_EQ(dialogs.messages(), QStringList{kSaved});
    // Reading by column name exposes an insert that relies on column positions: with the columns
    // reversed its values would land in the wrong ones.
    EXPECT_EQ(
        value(db, "SELECT hinmei || '/' || skazu || '/' || tanka || '/' || skin || '/' || skcode FROM kvo2"),
        "品物/2/1500/3000/999");
    EXPECT_EQ(value(db, "SELECT num || '/' || name1 || '/' || zeinuki || '/' || kcode FROM kvo1"),
              "1/新しい顧客/3000/999");
    EXPECT_EQ(value(db, "SELECT MAX(id) FROM kvo_bangou"), "2");
}

// The refusals are tried one after the other on the same window: first a blank slip, then a filled
// one whose rate does not fit its date.
TEST(SlipWindowSave, RefusedWithoutNameOrWithInvalidTotals) {
    StartedWindow w;
    const QString db = w.folder + "Tamv.tvd";
    {
        ScriptedDialogs dialogs({6});
        w->SpeedButton5Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"顧客名が未入力です。"});
    }
    fillNewSlip(*w.w);
    // 5 % for a slip of 2024: the computation refuses the rate.
    w->DTP1->setDate(QDate(2024, 4, 1));
    // Position 0 of the rate box is 5 %. Date and rate are set before the dialogs are scripted,
    // and both messages are collected during the click below.
    w->ZEI_RITU->setCurrentIndex(0);
    {
        // The first message comes from the computation, the second from the save that finds no
        // valid totals.
        ScriptedDialogs dialogs({6, 6});
        w->SpeedButton5Click();
        EXPECT_EQ(
            dialogs.messages(),
            QStringList(
                {"税率５％は設定きません。",
                 "消費税率が伝票の日付に合わないため、合計が計算されていません。\r\n\r\n登録できません。"}));
    }
    // A refused slip stays new and without a number, and no header row is written.
    EXPECT_TRUE(w->Bangou->text().isEmpty());
    EXPECT_TRUE(w->SINKI_FLG);
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo1"), "0");
}

TEST(SlipWindowSave, LockedDatabaseKeepsTheSlipOnScreen) {
    StartedWindow w;
    const QString db = w.folder + "Tamv.tvd";
    fillNewSlip(*w.w);
    w->EDIT_FLG = true;
    // The wait is a static member shared by all windows of the test program, so it is put back
    // below. Shortened to 100 ms, the save gives up on the lock quickly.
    const int oldWait = mainwindow::TMIRUSOKA::saveBusyWaitMs;
    mainwindow::TMIRUSOKA::saveBusyWaitMs = 100;
    store::SqliteDatabase other(db);
    // A second connection holds the file exclusively, as another computer would in the middle of a
    // write.
    other.execSQL("BEGIN EXCLUSIVE");
    {
        ScriptedDialogs dialogs({6, 6});
        w->SpeedButton5Click();
        EXPECT_EQ(dialogs.messages(),
                  QStringList(
                      {"SQL Error(002)\r\n\r\n他のパソコンがデータベースを使用中です（ロックされています）。",
                       "登録エラー(R202)"}));
    }
    // The lock has to go before value() reads the same file further down.
    other.execSQL("ROLLBACK");
    mainwindow::TMIRUSOKA::saveBusyWaitMs = oldWait;
    // After the failure the slip must still be new, unnumbered and marked as edited, so that the
    // user can simply save again.
    EXPECT_TRUE(w->Bangou->text().isEmpty());
    EXPECT_TRUE(w->SINKI_FLG);
    EXPECT_TRUE(w->EDIT_FLG);
    EXPECT_EQ(w->NAME1->text(), "新しい顧客");
    EXPECT_EQ(w->SG1->cells(2, 1), "品物");
    EXPECT_FALSE(w->BUSY_LOCK);
    EXPECT_FALSE(QDir(w.folder + "__BUSY__").exists());
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo1"), "0");
    // Still 1, where a successful first save leaves 2: the failed save used up no number.
    EXPECT_EQ(value(db, "SELECT MAX(id) FROM kvo_bangou"), "1");
}

// Presses of the walking buttons, one after the other.
TEST(SlipWindowWalk, ButtonsInSequence) {
    // The steps share one window, so each starts from the slip the step before left on screen.
    // Reordering them changes the expected numbers.
    StartedWindow w(threeSlips);
    const struct {
        const char* button;
        QString bangou;
        QStringList messages;
    } steps[] = {
        {"前", "", {kNoMore}}, // nothing loaded yet
        {"次", "3", {}},       // from 0: the lowest number
        {"前", "3", {kNoMore}}, {"最後", "12", {}}, {"次", "12", {kNoMore}},
        {"前", "7", {}},        {"先頭", "3", {}},  {"次", "7", {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button);
        // One answer for each expected message; a step without messages gets an empty script.
        ScriptedDialogs dialogs(QList<int>(s.messages.size(), 6));
        const QString b = s.button;
        if (b == "先頭") w->SpeedButton40Click();
        if (b == "前") w->SpeedButton41Click();
        if (b == "次") w->SpeedButton42Click();
        if (b == "最後") w->SpeedButton43Click();
        EXPECT_EQ(dialogs.messages(), s.messages);
        EXPECT_EQ(w->Bangou->text(), s.bangou);
        // Loading fills the same fields a user types into, but must not count as an edit, or the
        // next step would ask whether to save.
        EXPECT_FALSE(w->EDIT_FLG);
    }
    // Slip 7: its customer, its 8 % against the date's 10 %, one line.
    EXPECT_EQ(w->KCODE->text(), "1001");
    EXPECT_EQ(w->NAME1->text(), "七");
    // The box shows the rate stored with the slip: position 1 is 8 %.
    EXPECT_EQ(w->ZEI_RITU->currentIndex(), 1);
    EXPECT_EQ(w->SG1->cells(2, 1), "品700");
    EXPECT_EQ(w->SG1->cells(2, 2), "");
    // END_GYO gives the last filled grid line: 1 for slip 7, 2 for slip 3.
    EXPECT_EQ(mainwindow::TMIRUSOKA::END_GYO(w->SG1), 1);
    EXPECT_FALSE(w->SINKI_FLG);
    EXPECT_EQ(w->totals.ZEINUKI_KEI, slip::moneyFromWhole(700));
    // Its customer's current row gives the closing day and the balance.
    EXPECT_EQ(w->SIMEBI->text(), "20");
    EXPECT_EQ(w->KyakuRec.kcode, 1001);
    EXPECT_EQ(w->KyakuRec.kzan, slip::moneyFromWhole(5000));

    ScriptedDialogs dialogs;
    // From slip 7 back to slip 3, so everything customer 1001 brought in has to be replaced.
    w->SpeedButton40Click();
    // The sundry customer: empty code, closing day 31, its record taken
    // from the slip itself.
    EXPECT_EQ(w->KCODE->text(), "");
    EXPECT_EQ(w->SIMEBI->text(), "31");
    EXPECT_EQ(w->KyakuRec.kcode, 999);
    EXPECT_EQ(w->KyakuRec.kname1, "三");
    EXPECT_EQ(w->KyakuRec.sime, 31);
    EXPECT_EQ(w->KyakuRec.kzan, 0);
    EXPECT_EQ(w->SG1->cells(7, 2), "200");
}

// Counts the style changes a widget receives.
struct StyleChanges : QObject {
    // Watches from outside as an event filter; returning false in eventFilter lets the widget
    // handle every event as usual.
    explicit StyleChanges(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::StyleChange) ++count;
        return false;
    }
    int count = 0;
};

// The statements run on a connection whose text contains a word.
struct StatementCount {
    StatementCount(sqlite3* db, const char* word) : word_(word) {
        // SQLite calls back whenever a statement starts on this connection. Statements run through
        // other connections to the same file are not counted.
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementCount::traced, this);
    }
    static int traced(unsigned, void* self, void*, void* sql) {
        auto* me = static_cast<StatementCount*>(self);
        // The last argument is the statement's text. The search is case sensitive, so the word
        // must be written as in the program's SQL.
        if (QByteArray(static_cast<const char*>(sql)).contains(me->word_)) ++me->count;
        return 0;
    }
    QByteArray word_;
    int count = 0;
};

// Slips 3 and 12 at 10 % give the green fill, slip 7 at 8 % the yellow one. The fourth step shows
// slip 12 again while it is already on screen.
TEST(SlipWindowWalk, ShowingASlipRecoloursTheRateBoxWithoutRestylingIt) {
    StartedWindow w(threeSlips);
    ScriptedDialogs dialogs;
    const struct {
        const char* button;
        QString bangou;
        const char* colour;
    } steps[] = {{"先頭", "3", "#80ff80"},
                 {"次", "7", "#ffffbb"},
                 {"次", "12", "#80ff80"},
                 {"最後", "12", "#80ff80"},
                 {"前", "7", "#ffffbb"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        // A restyle of the box costs more than the rest of a step.
        StyleChanges seen(w->ZEI_RITU);
        // The counter above is made anew for each step, so it covers just the one click that
        // follows.
        const QString b = step.button;
        if (b == "先頭") w->SpeedButton40Click();
        if (b == "前") w->SpeedButton41Click();
        if (b == "次") w->SpeedButton42Click();
        if (b == "最後") w->SpeedButton43Click();
        EXPECT_EQ(w->Bangou->text(), step.bangou);
        EXPECT_EQ(seen.count, 0);
        // Together with the count of 0 this shows that the colour did change, but by another way
        // than the style.
        EXPECT_EQ(w->ZEI_RITU->fill().name(), step.colour);
    }
}

// Fields and cells that a step does not empty first are put in whole: a
// slip shown after a longer one, or after one with a customer, keeps
// nothing of it, also where the user had typed.
TEST(SlipWindowWalk, AStepLeavesNothingOfTheSlipBefore) {
    // The route 12, 7, 3 goes from three lines to one and then to two, and from a sundry slip to a
    // customer's and back.
    StartedWindow w(threeSlips);
    ScriptedDialogs dialogs;
    w->SpeedButton43Click(); // 12: three lines, sundry
    ASSERT_EQ(w->SG1->cells(2, 3), "品2");
    w->SpeedButton41Click(); // 7: one line, customer 1001
    EXPECT_EQ(w->Bangou->text(), "7");
    EXPECT_EQ(w->KCODE->text(), "1001");
    EXPECT_EQ(w->SIMEBI->text(), "20");
    for (int c = 1; c <= 11; ++c) {
        EXPECT_EQ(w->SG1->cells(c, 2), "") << c;
        EXPECT_EQ(w->SG1->cells(c, 3), "") << c;
    }
    // Typed and typed back: the same text, yet the user's.
    w->NAME2->insert("x");
    w->NAME2->backspace();
    w->SpeedButton41Click(); // 3: two lines, sundry
    EXPECT_EQ(w->Bangou->text(), "3");
    EXPECT_EQ(w->KCODE->text(), "");
    EXPECT_EQ(w->NAME1->text(), "三");
    EXPECT_EQ(w->NAME2->text(), "");
    // QLineEdit drops its undo history when the text is set as a whole. The text was empty before
    // and after, so only the history can tell whether the field was really set again.
    EXPECT_FALSE(w->NAME2->isUndoAvailable());
    EXPECT_FALSE(w->NAME2->isRedoAvailable());
    EXPECT_EQ(w->SG1->cells(2, 1), "品100");
    EXPECT_EQ(w->SG1->cells(2, 2), "品200");
    EXPECT_EQ(w->SG1->cells(2, 3), "");
    EXPECT_EQ(w->SIMEBI->text(), "31");
}

// A step goes straight from one slip to the next: the date control never
// shows today's date on the way, and the totals of the emptied slip never
// reach the screen.
TEST(SlipWindowWalk, AStepShowsNoEmptySlipOnTheWay) {
    StartedWindow w(threeSlips);
    ScriptedDialogs dialogs;
    // Slips 3 and 7 have the same date, so any date change seen during the next step would be a
    // detour. The recorders are connected after this click and see only the step from 3 to 7.
    w->SpeedButton40Click(); // slip 3, dated as slip 7
    QStringList dates, totals;
    QObject::connect(w->DTP1, &QDateEdit::dateChanged,
                     [&](const QDate& d) { dates << d.toString(Qt::ISODate); });
    QObject::connect(w->TOTALKIN, &QLineEdit::textChanged, [&](const QString& t) { totals << t; });
    w->SpeedButton42Click();
    ASSERT_EQ(w->Bangou->text(), "7");
    EXPECT_EQ(dates, QStringList{});
    EXPECT_EQ(w->DTP1->date(), QDate(2023, 2, 15));
    EXPECT_EQ(w->DATE_TXT->text(), "2023年02月15日");
    const QString shown = w->TOTALKIN->text();
    EXPECT_FALSE(shown.isEmpty());
    // Emptying the field on the way is allowed. Of the texts that are not empty, only the final
    // total of slip 7 may have appeared, and only once.
    totals.removeAll(QString());
    EXPECT_EQ(totals, QStringList{shown});
}

TEST(SlipWindowWalk, ASlipsCustomerRowIsReadOnce) {
    StartedWindow w(threeSlips);
    ScriptedDialogs dialogs;
    // Counts on the window's own connection, from just before the slip is loaded. The closing day
    // 20 proves that the customer row was read, the count that one statement was enough.
    StatementCount customerReads(w->DB->handle(), "kokyaku");
    w->leaveForStoredSlip(QString(), "7");
    EXPECT_EQ(w->KCODE->text(), "1001");
    EXPECT_EQ(w->SIMEBI->text(), "20");
    EXPECT_EQ(customerReads.count, 1);
}

TEST(SlipWindowWalk, ACustomerRowGoneOrUnreadableIsReported) {
    StartedWindow w(threeSlips);
    {
        store::SqliteDatabase file(w->DB_PATH);
        file.execSQL("DELETE FROM kokyaku WHERE kcode=1001");
    }
    ScriptedDialogs gone({6, 6});
    // The missing row costs two messages, yet slip 7 itself is still shown.
    w->leaveForStoredSlip(QString(), "7");
    EXPECT_EQ(gone.messages(), (QStringList{"顧客データが取得できませんでした。", "Read Error(102)"}));
    EXPECT_EQ(w->Bangou->text(), "7");
    {
        store::SqliteDatabase file(w->DB_PATH);
        // SQLite keeps the text 'x' even in a number column, so the row exists but its closing day
        // cannot be read as a number.
        file.execSQL("INSERT INTO kokyaku (kcode, kname1, hasuu, zeisyori, sime, kzan, szan, kaisi, ikatu) "
                     "VALUES (1001, '七', 0, 0, 'x', 5000, 0, 0, 'false')");
    }
    ScriptedDialogs unreadable({6, 6, 6});
    // Slip 3 is shown in between so that slip 7 is loaded afresh. It belongs to the sundry
    // customer and needs no row, so all three messages come from slip 7.
    w->leaveForStoredSlip(QString(), "3");
    w->leaveForStoredSlip(QString(), "7");
    EXPECT_EQ(unreadable.messages(),
              (QStringList{"Read Error(178)", "顧客データが取得できませんでした。", "Read Error(102)"}));
}

// Walks 3, 7, 12 and back to 7, leaving each slip in a different state: title changed, name
// changed but declined, name changed and saved.
TEST(SlipWindowWalk, ChangedSlipIsOfferedForSavingBeforeLeaving) {
    StartedWindow w(threeSlips);
    const QString db = w.folder + "Tamv.tvd";
    {
        ScriptedDialogs dialogs;
        w->SpeedButton40Click();
    }
    // Title only: not a change.
    w->TITLE->setText("別題");
    {
        ScriptedDialogs dialogs;
        w->SpeedButton42Click();
        EXPECT_EQ(w->Bangou->text(), "7");
    }
    w->NAME1->setText("七 改");
    {
        // Declining drops the change but not the step: slip 12 is shown and slip 7 keeps its
        // stored name.
        ScriptedDialogs dialogs({7});
        w->SpeedButton42Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"変更を登録しますか？"});
        EXPECT_EQ(w->Bangou->text(), "12");
    }
    EXPECT_EQ(value(db, "SELECT name1 FROM kvo1 WHERE num=7"), "七");
    w->NAME1->setText("十二 改");
    {
        // The offer to save, the overwrite question and the saved notice each take an answer, and
        // then the step asked for is still carried out.
        ScriptedDialogs dialogs({6, 6, 6});
        w->SpeedButton41Click();
        EXPECT_EQ(dialogs.messages(), QStringList({"変更を登録しますか？", "上書きしますか？", kSaved}));
        EXPECT_EQ(w->Bangou->text(), "7");
    }
    EXPECT_EQ(value(db, "SELECT name1 FROM kvo1 WHERE num=12"), "十二 改");
    // The lines are replaced, not added again: still 3, not 6.
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo2 WHERE num=12"), "3");
}

TEST(SlipWindowWalk, SlipDeletedOrChangedElsewhereOnASharedFile) {
    // The database lies in a subfolder and is named in NETWORK.ixi, which makes the window treat
    // it as shared. The slips are stored after the start, directly in that file.
    StartedWindow w([](const QString& folder) {
        QDir().mkpath(folder + "net");
        window_fixture::createCurrentSchema(folder + "net/Tamv.tvd");
        platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + folder + "net/Tamv.tvd"});
        markReadTestDone(folder);
    });
    const QString db = w.folder + "net/Tamv.tvd";
    ASSERT_EQ(w->DB_PATH, db);
    ASSERT_TRUE(w->databaseIsShared());
    storeSlip(db, 3, "三", {100, 200});
    storeSlip(db, 7, "七", {700});
    {
        ScriptedDialogs dialogs;
        w->SpeedButton40Click();
    }
    // Another installation changes a price of the slip on screen.
    store::SqliteDatabase(db).execSQL("UPDATE kvo2 SET tanka='250' WHERE num=3 AND gyo=2");
    {
        ScriptedDialogs dialogs({6, 7});
        w->SpeedButton42Click();
        EXPECT_EQ(dialogs.messages(),
                  QStringList({"この伝票は、他のユーザーにより変更されています。", "変更を登録しますか？"}));
        EXPECT_EQ(w->Bangou->text(), "7");
    }
    // ... or deletes it.
    store::SqliteDatabase(db).execSQL("DELETE FROM kvo1 WHERE num=7");
    {
        // The missing header row alone makes slip 7 count as deleted. The step back still works
        // from its number, although that number is no longer stored.
        ScriptedDialogs dialogs({6, 7});
        w->SpeedButton41Click();
        EXPECT_EQ(dialogs.messages(),
                  QStringList({"この伝票データは削除されています。", "変更を登録しますか？"}));
        EXPECT_EQ(w->Bangou->text(), "3");
    }
}

// A column lost while the program runs (the file replaced behind it): the
// walk reports its read error, the program goes on and the slip on screen
// stays with its lines: a header shown without its lines would count as
// stored, and saving it would overwrite the stored lines.
TEST(SlipWindowWalk, ColumnLostMeanwhileIsAReadError) {
    const struct {
        const char* column;
        bool shared;
        QStringList messages;
    } cases[] = {
        // The header cannot be read.
        {"kvo1.name1", false, {"Read Error(1022)", "Read Error(102)"}},
        // The header of 7 can be read, its lines cannot.
        {"kvo2.ritu", false, {"Read Error(102)"}},
        // On a shared file the comparison reads the lines first.
        {"kvo2.tanka", true, {"Read Error(172)", "照合ができませんでした。(S001)", "Read Error(102)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.shared ? " shared" : ""));
        // Without sharing, the database in the program folder is used; the shared case puts its
        // own below net and names it in NETWORK.ixi.
        StartedWindow w([&](const QString& folder) {
            markReadTestDone(folder);
            if (!c.shared) return;
            QDir().mkpath(folder + "net");
            window_fixture::createCurrentSchema(folder + "net/Tamv.tvd");
            platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + folder + "net/Tamv.tvd"});
        });
        const QString db = w->DB_PATH;
        storeSlip(db, 3, "三", {100, 200});
        storeSlip(db, 7, "七", {700});
        {
            // Slip 3 must be on screen before the column goes, since the test is about what
            // remains of it after the failed step.
            ScriptedDialogs dialogs;
            w->SpeedButton40Click();
            ASSERT_EQ(w->Bangou->text(), "3");
        }
        // "kvo2.ritu" splits into the table and the column to drop. The change runs on a
        // connection of its own that closes at once, while the window keeps its own open.
        const QStringList parts = QString(c.column).split('.');
        store::SqliteDatabase(db).execSQL("ALTER TABLE " + parts[0] + " DROP COLUMN " + parts[1]);
        ScriptedDialogs dialogs(QList<int>(c.messages.size(), 6));
        w->SpeedButton42Click();
        EXPECT_EQ(dialogs.messages(), c.messages);
        // Number, name, record and both lines still belong to slip 3: the failed load of slip 7
        // replaced none of them, and the window still takes input.
        EXPECT_EQ(w->Bangou->text(), "3");
        EXPECT_EQ(w->NAME1->text(), "三");
        EXPECT_EQ(w->DataRec.num, 3);
        EXPECT_EQ(mainwindow::TMIRUSOKA::END_GYO(w->SG1), 2);
        EXPECT_TRUE(w->isEnabled());
    }
}

// Goes through the delete button's cases in order: a new slip, a declined question, an agreed one.
TEST(SlipWindowDelete, AsksRemovesAndClears) {
    StartedWindow w(threeSlips);
    const QString db = w.folder + "Tamv.tvd";
    {
        ScriptedDialogs none;
        w->SpeedButton44Click(); // a new slip: nothing to delete
    }
    {
        ScriptedDialogs dialogs;
        w->SpeedButton43Click();
    }
    {
        ScriptedDialogs dialogs({7});
        w->SpeedButton44Click();
    }
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo1 WHERE num=12"), "1");
    {
        // The first answer agrees to the deletion, the second closes the notice that it is done.
        ScriptedDialogs dialogs({6, 6});
        w->SpeedButton44Click();
        EXPECT_EQ(
            dialogs.messages(),
            QStringList({"請求№ [ 12 ] 十二\r\n\r\nの『 売上げ伝票 』を削除します。", "削除しました。"}));
    }
    // The header and all three lines are gone; lines left behind would belong to no slip.
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo1 WHERE num=12") + "/" +
                  value(db, "SELECT COUNT(*) FROM kvo2 WHERE num=12"),
              "0/0");
    // The number 12 is not given out again: the next new slip still gets 13.
    EXPECT_EQ(value(db, "SELECT MAX(id) FROM kvo_bangou"), "13");
    EXPECT_TRUE(w->Bangou->text().isEmpty());
    EXPECT_TRUE(w->NAME1->text().isEmpty());
    EXPECT_TRUE(w->SINKI_FLG);
}

// Button 12 detaches the slip on screen from its stored number. Saving it then makes a copy, and
// the original stays.
TEST(SlipWindowNewNumber, StoredSlipIsSavedAgainUnderANewNumber) {
    StartedWindow w(threeSlips);
    const QString db = w.folder + "Tamv.tvd";
    {
        ScriptedDialogs dialogs;
        w->SpeedButton40Click();
    }
    {
        ScriptedDialogs dialogs({7});
        w->SpeedButton12Click();
        EXPECT_EQ(w->Bangou->text(), "3");
        EXPECT_FALSE(w->SINKI_FLG);
    }
    {
        // The second answer is for the saved notice. No overwrite question comes in between,
        // because the slip now counts as new.
        ScriptedDialogs dialogs({6, 6});
        w->SpeedButton12Click();
        EXPECT_TRUE(w->Bangou->text().isEmpty());
        EXPECT_TRUE(w->SINKI_FLG);
        w->SpeedButton5Click();
        EXPECT_EQ(dialogs.messages(), QStringList({"表示データを新規請求№に変換移行します。", kSaved}));
    }
    EXPECT_EQ(w->Bangou->text(), "13");
    // The inner query sorts first, since group_concat by itself promises no order.
    EXPECT_EQ(value(db, "SELECT group_concat(num) FROM (SELECT num FROM kvo1 ORDER BY num)"), "3,7,12,13");
    EXPECT_EQ(value(db, "SELECT COUNT(*) FROM kvo2 WHERE num=13"), "2");
}

// Both setters return true, and the window starts out unedited, so the change seen by CALL_EDIT
// comes from SET_EDIT.
TEST(SlipWindowFlags, Accessors) {
    StartedWindow w;
    w->SINKI_FLG = false;
    EXPECT_TRUE(w->SET_SINKI_FLG());
    EXPECT_TRUE(w->SINKI_FLG);
    EXPECT_FALSE(w->CALL_EDIT());
    EXPECT_TRUE(w->SET_EDIT());
    EXPECT_TRUE(w->CALL_EDIT());
}

// The read test at start: every stored slip recomputed against its net.
TEST(SlipReadTest, WalksEverySlipOnceAndReportsMismatches) {
    for (const bool mismatch : {false, true}) {
        SCOPED_TRACE(mismatch ? "mismatch" : "all right");
        testing_support::TempFolder home;
        const QString folder = window_fixture::settingsFolderWithDatabase(home);
        storeSlip(folder + "Tamv.tvd", 1, "一", {100});
        // The lines add up to 500. A stored net of 999 is the mismatch the walk has to find.
        storeSlip(folder + "Tamv.tvd", 4, "四", {200, 300}, 999, "2", mismatch ? 999 : 500);
        storeSlip(folder + "Tamv.tvd", 5, "五", {50});
        store::SqliteDatabase(folder + "Tamv.tvd").execSQL("INSERT INTO kvo_bangou VALUES(6, 'd')");
        // The script must be in place before FormActivate, because the read test shows its boxes
        // from there. The window is made directly here so that these start messages can be
        // checked.
        ScriptedDialogs dialogs({6, 6});
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        QStringList expected = {"伝票の読込みテストを行います。\r\n\r\n処理件数は [ 3 ]件です"};
        expected << (mismatch ? "伝票№[ 4 ]のデータに誤りがあります。"
                              : "全ての読込みを完了しました。\r\n\r\n異常は見つかりませんでした。");
        EXPECT_EQ(dialogs.messages(), expected);
        // The file is written after a mismatch as well as after a clean run.
        EXPECT_TRUE(QFile::exists(folder + "KIDOU_CHK"));
        EXPECT_FALSE(w.TEST_FLG);
        EXPECT_TRUE(w.Bangou->text().isEmpty()) << "the window ends blank";
        // The last record read is slip 5, so the walk does not stop at the faulty slip 4.
        EXPECT_EQ(w.DataRec.num, 5);
    }
}

// A journal of another database that another user puts beside the
// database while the window runs: the next read and the next save are
// refused, their notice names it below "SQL Error", and every line stays.
TEST(SlipWindowWalk, AForeignJournalPutBesideTheDatabaseIsNamedAndNotPlayed) {
    // Giving a file to another user takes root rights, so the test is skipped for other users.
    if (::geteuid() != 0) GTEST_SKIP() << "needs files of another user";
    StartedWindow w(threeSlips);
    const QString database = w.folder + "Tamv.tvd";
    {
        ScriptedDialogs dialogs;
        w->SpeedButton42Click();
        ASSERT_EQ(w->Bangou->text(), "3");
    }
    const QByteArray journal = testing_support::journalOfAnotherDatabase(w.home.path());
    // SQLite looks for a rollback journal under the database's name plus "-journal" and would play
    // a leftover one back into the database.
    testing_support::writeBytes(database + "-journal", journal);
    ASSERT_EQ(::lchown(QFile::encodeName(database + "-journal").constData(), 65534, 65534), 0);
    // Taken after the journal is in place, so that the comparison at the end shows any byte
    // written since.
    const QByteArray before = testing_support::readBytes(database);
    const QString cause = "ファイルを開けません（ジャーナル [ Tamv.tvd-journal ] が"
                          "データベースに書き込めないユーザーのファイルです）。";
    // The slip on screen is compared with its stored form, then the last is
    // read: each read says why it failed.
    const QString refused = "SQL Error(001)\r\n\r\n" + cause;
    {
        ScriptedDialogs dialogs({6, 6});
        w->SpeedButton43Click();
        EXPECT_EQ(dialogs.messages(), (QStringList{refused, refused}));
        EXPECT_EQ(w->Bangou->text(), "3");
    }
    {
        ScriptedDialogs dialogs({6, 6});
        // After this click the slip counts as new: no overwrite question comes before the two
        // error messages.
        w->SpeedButton11Click(nullptr);
        fillNewSlip(*w.w);
        w->SpeedButton5Click();
        EXPECT_EQ(dialogs.messages(), (QStringList{"SQL Error(002)\r\n\r\n" + cause, "登録エラー(R202)"}));
    }
    EXPECT_EQ(testing_support::readBytes(database), before);
    // The journal has to go before value() can read the file. The 6 lines are the 2 + 1 + 3 stored
    // at the start.
    ASSERT_TRUE(QFile::remove(database + "-journal"));
    EXPECT_EQ(value(database, "SELECT COUNT(*) FROM kvo2"), "6");
}

} // namespace
