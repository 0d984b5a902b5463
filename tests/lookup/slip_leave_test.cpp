// Leaving an edited slip for another one, from the main window and from
// every window that opens a stored slip, with each answer to the save
// offer; and what a stored slip shows once it is opened.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "lookup/tf50on.h"
#include "lookup/tfkensaku.h"
#include "lookup/tfrireki.h"
#include "lookup/tserch.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_file.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <functional>
#include <memory>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;
using window_fixture::value;

namespace {

// The tests compare these texts whole and in order with the boxes that came up, so a change of
// wording in the program has to be made here too.
const QString kOffer = "変更を登録しますか？";
const QString kOverwrite = "上書きしますか？";
const QString kSaved = "『 売上げ伝票 』 を登録しました。";
const QString kNoName = "顧客名が未入力です。";
const QString kNoMore = "これ以上有りません。";
const QString kClose = "終了します。";
// {folder} is a placeholder. The settings folder differs for each started window, so the test puts
// it in just before comparing.
const QString kBackup =
    "バックアップを開始します。\r\n\r\n『 {folder} 』 → 『 BACKUP 』 フォルダに保存します。";

// Filled by position, as in {7, "七", {"品700"}, 1001, zeisyori, ikatu}, so the order of the fields
// must stay. The last three can be left out for an ordinary slip of customer 1001.
struct StoredSlip {
    int num;
    QString name;
    QStringList items; // one line of 1,000 yen each
    int kcode = 1001;
    int zeisyori = 0;
    bool ikatu = false;
};

// Writes the slip straight into the database under the number given, without a window. The
// assertion at the end leaves just this function, so a caller goes on after a failed save with the
// failure recorded.
void store(store::SqliteDatabase& db, const StoredSlip& f) {
    store::SlipToSave s;
    s.header.date = 44972; // 2023-02-15
    s.header.kcode = f.kcode;
    s.header.name1 = f.name;
    s.header.zeiritu = "2";
    s.header.zeisyori = f.zeisyori;
    s.header.ikatu = f.ikatu;
    for (const QString& item : f.items) {
        // The cells count from 0 and the window's grid has one more column in front: the item set
        // at index 1 here is read back from column 2 of SG1.
        store::SlipLineCells c;
        c[1] = item;
        c[4] = "1";
        c[6] = "1000";
        c[8] = "1000";
        s.lines.append(c);
    }
    // The totals are worked out here to agree with the lines: one item gives 1000 before tax and
    // 100 tax, no items give 0 and 0. With a zeisyori other than 0 the tax is stored as 0.
    s.header.zeinuki = slip::moneyFromWhole(1000 * f.items.size());
    s.header.zei = f.zeisyori == 0 ? slip::moneyFromWhole(100 * f.items.size()) : 0;
    ASSERT_TRUE(store::saveSlip(db, s, false, f.num).saved);
}

// Customer 1001 and its slips 3, 7 and 12, one line each.
void threeSlips(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    db.execSQL("INSERT INTO kokyaku (kcode, kname1, hasuu, zeisyori, sime, kzan, szan, kaisi, ikatu) "
               "VALUES (1001, '七商店', 0, 0, 31, 0, 0, 0, 'false')");
    // Each item is the slip's number followed by 00, and the leaving test builds its expected item
    // from that. Names and items differ from slip to slip, so a search for one of them can match a
    // single slip.
    store(db, {3, "三", {"品300"}});
    store(db, {7, "七", {"品700"}});
    store(db, {12, "十二", {"品1200"}});
    // 13 is one above the highest number stored, 12.
    db.execSQL("INSERT INTO kvo_bangou VALUES(13, 'd')");
}

// The main window and whichever other window a path leaves the slip from.
struct Desk {
    // Declared first so that it is destroyed last: the windows below are made on the main window
    // and have to go before it does.
    StartedWindow w;
    std::unique_ptr<lookup::TF50ON> palette;
    std::unique_ptr<lookup::TFKENSAKU> itemSearch;
    std::unique_ptr<lookup::TFRIREKI> history;
    std::unique_ptr<lookup::TSERCH> slipSearch;
    // What close() returned. The closing path sets it; on the other paths it stays false.
    bool closed = false;

    explicit Desk(const std::function<void(const QString&)>& prepare = threeSlips) : w(prepare) { w->show(); }
    // The checks query the database file through this path, apart from what the window shows, so a
    // slip that looks right on screen but was not written is noticed.
    QString db() const { return w.folder + "Tamv.tvd"; }

    // Brings up the starting slip before anything is edited, so no box is expected and no answer
    // is scripted.
    void open(const QString& num) {
        ScriptedDialogs none;
        ASSERT_EQ(w->leaveForStoredSlip(QString(), num), mainwindow::TMIRUSOKA::SlipLeave::Loaded);
    }
    // The slip on screen as the user left it: a line typed below its own,
    // and the customer's name changed or, for a save that must fail,
    // emptied.
    void edit(bool emptyName) {
        // Row 2 is the first free row, as the slips edited here have one line on row 1. The new
        // line is 1 at 500. Values set from code are followed by an explicit Keisan for the totals
        // and SET_EDIT for the edited mark that the tests look at later.
        w->SG1->setCells(2, 2, "追加品");
        w->SG1->setCells(5, 2, "1");
        w->SG1->setCells(7, 2, "500");
        w->Keisan();
        w->SET_EDIT();
        w->NAME1->setText(emptyName ? QString() : QStringLiteral("七 改"));
    }

    // The other windows, each made and shown on first use.
    lookup::TF50ON& kanaPalette() {
        // Later calls give back the same window, so setting a field and running its handler
        // through two calls reaches one palette.
        if (!palette) palette = std::make_unique<lookup::TF50ON>(*w.w, [] { return nullptr; });
        activate(*palette);
        return *palette;
    }
    // Searches the items of the slips for the text of the slip's item editor.
    lookup::TFKENSAKU& items(const QString& text) {
        {
            // The item search path comes through here a second time after the slip was edited.
            // With the signals blocked, putting the search text into the editor does not set off
            // what typing there would. The inner block ends the silence before the window is made.
            const QSignalBlocker quiet(w->Edit1);
            w->Edit1->setText(text);
        }
        if (!itemSearch) itemSearch = std::make_unique<lookup::TFKENSAKU>(*w.w);
        // The text must already be in the editor here, since the first showing runs FormActivate.
        // A call with the window already visible changes nothing in it, so a different text would
        // not be searched for.
        activate(*itemSearch);
        return *itemSearch;
    }
    // The history of the customer on screen.
    lookup::TFRIREKI& customerHistory() {
        if (!history) history = std::make_unique<lookup::TFRIREKI>(*w.w);
        activate(*history);
        return *history;
    }
    lookup::TSERCH& search() {
        if (!slipSearch) slipSearch = std::make_unique<lookup::TSERCH>(*w.w);
        activate(*slipSearch);
        return *slipSearch;
    }

    // The finds and lists that open a slip.
    void paletteNumber(const QString& num) {
        kanaPalette().S_BAN->setText(num);
        kanaPalette().S_BANEnter();
    }
    void paletteName(const QString& name) {
        kanaPalette().Edit4->setText(name);
        kanaPalette().Edit4Enter();
    }
    void itemSearchOpen(const QString& item) {
        controls::StringGrid& g = *items(item).SGS;
        // Stops before anything is opened if the first result is not the item asked for; otherwise
        // the menu command would act on some other row.
        ASSERT_EQ(g.cells(2, 1), item);
        g.setCurrentCell(1, 1);
        itemSearch->MenuItem8Click();
    }
    void historyOpen(const QString& num) {
        controls::StringGrid& g = *customerHistory().SGR;
        int row = 1;
        // Row 0 holds the headings, so the search starts at 1. An absent number ends the loop at
        // RowCount, which the assertion below turns into a failure instead of selecting a row that
        // does not exist.
        while (row < g.RowCount() && g.cells(2, row) != num)
            ++row;
        ASSERT_LT(row, g.RowCount());
        g.setCurrentCell(1, row);
        history->N1Click();
    }
    void slipSearchByItem(const QString& item) {
        // No result row is picked here: the search itself is expected to open the slip when a
        // single one matches, as with 品1200 and slip 12.
        search().HINMEI->setText(item);
        slipSearch->SEARCH();
    }

private:
    template <typename Window> static void activate(Window& window) {
        // A visible window is left as it is, so what prepare set up before the edit is still there
        // when leave uses it. FormActivate therefore runs once for each showing.
        if (window.isVisible()) return;
        window.show();
        window.FormActivate();
    }
};

// A way off slip 7: prepare makes its window ready before the slip is
// edited, leave starts it towards slip 12 or 3.
struct LeavingPath {
    const char* name;
    // Null for the paths that start in the main window; the test checks for that before calling
    // it.
    std::function<void(Desk&)> prepare;
    std::function<void(Desk&)> leave;
    const char* target;                  // "" when the program closes
    QList<int> firstAnswers = {};        // boxes before the save offer
    QStringList first = {};              // their texts
    QList<int> afterLeavingAnswers = {}; // boxes once the slip is left
    QStringList afterLeaving = {};       // {folder}: the settings folder
};

// The member pointer is applied to the plain pointer from get(), because a smart pointer's arrow
// does not take one.
void walkTo(Desk& d, void (mainwindow::TMIRUSOKA::*button)()) {
    (d.w.w.get()->*button)();
}

// Slip 7 stands between 3 and 12, so first and previous both end at 3, next and last both at 12.
// Closing puts its own question before the save offer, and the backup question, answered no, after
// it.
const LeavingPath kPaths[] = {
    {"先頭", nullptr, [](Desk& d) { walkTo(d, &mainwindow::TMIRUSOKA::SpeedButton40Click); }, "3"},
    {"前", nullptr, [](Desk& d) { walkTo(d, &mainwindow::TMIRUSOKA::SpeedButton41Click); }, "3"},
    {"次", nullptr, [](Desk& d) { walkTo(d, &mainwindow::TMIRUSOKA::SpeedButton42Click); }, "12"},
    {"最後", nullptr, [](Desk& d) { walkTo(d, &mainwindow::TMIRUSOKA::SpeedButton43Click); }, "12"},
    {"closing", nullptr, [](Desk& d) { d.closed = d.w->close(); }, "", {6}, {kClose}, {7}, {kBackup}},
    {"palette, slip number", [](Desk& d) { d.kanaPalette(); }, [](Desk& d) { d.paletteNumber("12"); }, "12"},
    {"palette, customer name", [](Desk& d) { d.kanaPalette(); }, [](Desk& d) { d.paletteName("三"); }, "3"},
    {"item search", [](Desk& d) { d.items("品1200"); }, [](Desk& d) { d.itemSearchOpen("品1200"); }, "12"},
    {"history", [](Desk& d) { d.customerHistory(); }, [](Desk& d) { d.historyOpen("12"); }, "12"},
    {"slip search", [](Desk& d) { d.search(); }, [](Desk& d) { d.slipSearchByItem("品1200"); }, "12"},
};

// One way through the save offer. Each entry in answers replies to the text at the same place in
// shown, so the two lists must stay equally long. 6 is yes and 7 is no, the Windows message box
// codes.
struct Answer {
    const char* name;
    bool emptyName;
    QList<int> answers;
    QStringList shown;
    bool leaves, saved;
};

// An empty name ends the save before the overwrite question is reached, so that row has two boxes.
// In both rows where a yes does not end in a save, the slip must stay on screen.
const Answer kAnswers[] = {
    {"no", false, {7}, {kOffer}, true, false},
    {"yes, saved", false, {6, 6, 6}, {kOffer, kOverwrite, kSaved}, true, true},
    {"yes, the save fails", true, {6, 6}, {kOffer, kNoName}, false, false},
    {"yes, no to overwriting", false, {6, 7}, {kOffer, kOverwrite}, false, false},
};

// Ten paths with four answers make forty runs. Each has a Desk of its own, because a saved slip or
// a closed window would change the start of the next run.
TEST(LeavingAnEditedSlip, EveryPathWithEveryAnswer) {
    for (const LeavingPath& path : kPaths)
        for (const Answer& a : kAnswers) {
            SCOPED_TRACE(std::string(path.name) + " / " + a.name);
            Desk d;
            d.open("7");
            if (path.prepare) path.prepare(d);
            d.edit(a.emptyName);
            QList<int> answers = path.firstAnswers + a.answers;
            QStringList expected = path.first + a.shown;
            // Boxes that follow the leaving are expected only if it happens. Closing with "yes,
            // saved" is answered 6, 6, 6, 6, 7: close, offer, overwrite, saved, backup. Closing
            // with a failed save stops after 6, 6, 6, with no backup question.
            if (a.leaves) {
                answers += path.afterLeavingAnswers;
                // Taken by value because replace changes the string in place and the table is
                // const.
                for (QString m : path.afterLeaving)
                    expected << m.replace("{folder}", d.w.folder);
            }
            {
                ScriptedDialogs dialogs(answers);
                path.leave(d);
                // Compares the whole list, so an extra, missing or reordered box fails as well as
                // a wrong text.
                EXPECT_EQ(dialogs.messages(), expected);
            }
            // An empty target marks the closing path, which has no slip to arrive at and is judged
            // by the window instead.
            if (!*path.target) {
                EXPECT_EQ(d.closed, a.leaves);
                EXPECT_EQ(d.w->isVisible(), !a.leaves);
            }
            if (a.leaves && *path.target) {
                EXPECT_EQ(d.w->Bangou->text(), path.target);
                // For target 12 this expects 品1200. The empty row below it shows that the line
                // typed into slip 7 was not carried over to the slip opened.
                EXPECT_EQ(d.w->SG1->cells(2, 1), "品" + QString(path.target) + "00");
                EXPECT_EQ(d.w->SG1->cells(2, 2), "");
                EXPECT_FALSE(d.w->EDIT_FLG);
                EXPECT_FALSE(d.w->SINKI_FLG);
            }
            if (!a.leaves) {
                // Nothing typed is lost, and the slip is still marked edited.
                EXPECT_EQ(d.w->Bangou->text(), "7");
                EXPECT_EQ(d.w->NAME1->text(), a.emptyName ? "" : "七 改");
                EXPECT_EQ(d.w->SG1->cells(2, 1), "品700");
                EXPECT_EQ(d.w->SG1->cells(2, 2), "追加品");
                EXPECT_TRUE(d.w->EDIT_FLG);
                EXPECT_FALSE(d.w->SINKI_FLG);
            }
            // A no leaves the slip without saving, so the stored name and lines must be the old
            // ones even though the window moved on.
            EXPECT_EQ(value(d.db(), "SELECT name1 FROM kvo1 WHERE num=7"), a.saved ? "七 改" : "七");
            EXPECT_EQ(value(d.db(), "SELECT group_concat(hinmei) FROM kvo2 WHERE num=7"),
                      a.saved ? "品700,追加品" : "品700");
            // Still three: saving overwrote slip 7 and did not add a slip under a new number.
            EXPECT_EQ(value(d.db(), "SELECT COUNT(*) FROM kvo1"), "3");
        }
}

// A walk past either end finds nothing: the slip on screen stays, edited
// or saved as the answer made it.
TEST(LeavingAnEditedSlip, AWalkThatFindsNothingKeepsTheEditedMarkAsItWas) {
    // The offer comes before the walk looks for a neighbour, so a yes saves the slip even though
    // there is nowhere to go. The last 6 in each list answers the notice that there are no more
    // slips.
    const struct {
        const char* name;
        const char* onScreen;
        void (mainwindow::TMIRUSOKA::*button)();
        QList<int> answers;
        QStringList shown;
        bool saved;
    } cases[] = {
        {"次 on the last, no",
         "12",
         &mainwindow::TMIRUSOKA::SpeedButton42Click,
         {7, 6},
         {kOffer, kNoMore},
         false},
        {"前 on the first, no",
         "3",
         &mainwindow::TMIRUSOKA::SpeedButton41Click,
         {7, 6},
         {kOffer, kNoMore},
         false},
        {"次 on the last, saved",
         "12",
         &mainwindow::TMIRUSOKA::SpeedButton42Click,
         {6, 6, 6, 6},
         {kOffer, kOverwrite, kSaved, kNoMore},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk d;
        d.open(c.onScreen);
        d.edit(false);
        {
            ScriptedDialogs dialogs(c.answers);
            walkTo(d, c.button);
            EXPECT_EQ(dialogs.messages(), c.shown);
        }
        EXPECT_EQ(d.w->Bangou->text(), c.onScreen);
        EXPECT_EQ(d.w->NAME1->text(), "七 改");
        EXPECT_EQ(d.w->SG1->cells(2, 2), "追加品");
        // Answering no does not drop the edits when the walk finds nothing: they are still on
        // screen and unsaved, so the mark must stay. After a save it must be gone.
        EXPECT_EQ(d.w->EDIT_FLG, !c.saved);
        EXPECT_EQ(value(d.db(), QString("SELECT COUNT(*) FROM kvo2 WHERE num=%1").arg(c.onScreen)),
                  c.saved ? "2" : "1");
    }
}

// ---------------------------------------------------------------- opening

// Slip 5 without lines beside the slips 3, 7 and 12.
void withSlipWithoutLines(const QString& folder) {
    // Has to come first, as it adds the customer that slip 5 refers to. Number 5 puts the slip
    // right after 3, where the next button finds it.
    threeSlips(folder);
    store::SqliteDatabase db(folder + "Tamv.tvd");
    store(db, {5, "五", {}});
}

// A slip with no lines could be mistaken for a new one. Each path must open it as stored, and
// saving it must ask to overwrite and keep number 5.
TEST(OpeningAStoredSlip, WithoutLinesItIsStoredAndSavingOverwritesIt) {
    const struct {
        const char* name;
        std::function<void(Desk&)> open;
    } paths[] = {
        {"次", [](Desk& d) { walkTo(d, &mainwindow::TMIRUSOKA::SpeedButton42Click); }},
        {"palette, slip number", [](Desk& d) { d.paletteNumber("5"); }},
        {"palette, customer name", [](Desk& d) { d.paletteName("五"); }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        Desk d(withSlipWithoutLines);
        d.open("3");
        {
            ScriptedDialogs none;
            p.open(d);
        }
        ASSERT_EQ(d.w->Bangou->text(), "5");
        EXPECT_FALSE(d.w->SINKI_FLG);
        EXPECT_EQ(mainwindow::TMIRUSOKA::END_GYO(d.w->SG1), 0);
        // Changes something that can be read back from the database, so the save is proved by more
        // than its message.
        d.w->TITLE->setText("題");
        {
            ScriptedDialogs dialogs({6, 6});
            d.w->SpeedButton5Click();
            EXPECT_EQ(dialogs.messages(), (QStringList{kOverwrite, kSaved}));
        }
        EXPECT_EQ(d.w->Bangou->text(), "5");
        // The inner query sorts the numbers before they are joined. A save under a new number
        // would show up as a fifth entry.
        EXPECT_EQ(value(d.db(), "SELECT group_concat(num) FROM (SELECT num FROM kvo1 ORDER BY num)"),
                  "3,5,7,12");
        EXPECT_EQ(value(d.db(), "SELECT title FROM kvo1 WHERE num=5"), "題");
    }
}

// Each case sets the customer's flag opposite to the slip's own, so a window that took its
// taxation from the customer row would show the wrong mode.
TEST(OpeningAStoredSlip, KeepsItsTaxationWhenTheCustomerRowChangedSince) {
    const struct {
        const char* name;
        int zeisyori;
        bool ikatu;
        const char* customerNow; // kokyaku.ikatu
        // The radio button expected to be checked, named as a member pointer because each run has
        // a new window.
        QRadioButton* mainwindow::TMIRUSOKA::*mode;
        int tax; // -1: not looked at
    } cases[] = {
        {"per slip, customer now bulk-taxed", 0, false, "true", &mainwindow::TMIRUSOKA::SOTOZEI, 100},
        {"tax included, customer now bulk-taxed", 1, false, "true", &mainwindow::TMIRUSOKA::UTIZEI, -1},
        {"bulk-taxed, customer no longer", 2, true, "false", &mainwindow::TMIRUSOKA::HIKAZEI, 0},
    };
    const struct {
        const char* name;
        std::function<void(Desk&)> open;
    } paths[] = {
        {"次", [](Desk& d) { walkTo(d, &mainwindow::TMIRUSOKA::SpeedButton42Click); }},
        {"palette", [](Desk& d) { d.paletteNumber("7"); }},
        {"history", [](Desk& d) { d.historyOpen("7"); }},
    };
    for (const auto& c : cases)
        for (const auto& p : paths) {
            SCOPED_TRACE(std::string(c.name) + " / " + p.name);
            Desk d([&c](const QString& folder) {
                threeSlips(folder);
                store::SqliteDatabase db(folder + "Tamv.tvd");
                // Slip 7 is removed, lines and header, and stored again under its number with the
                // taxation of the case. The customer row is changed after that, so the stored slip
                // is older than the change.
                db.execSQL("DELETE FROM kvo2 WHERE num=7");
                db.execSQL("DELETE FROM kvo1 WHERE num=7");
                store(db, {7, "七", {"品700"}, 1001, c.zeisyori, c.ikatu});
                db.execSQL("UPDATE kokyaku SET ikatu=? WHERE kcode=1001", {QString(c.customerNow)});
            });
            // Slip 3 belongs to the same customer and comes just before 7, so the next button, the
            // palette and the customer's history can all reach 7 from it.
            d.open("3");
            {
                ScriptedDialogs none;
                p.open(d);
            }
            ASSERT_EQ(d.w->Bangou->text(), "7");
            EXPECT_TRUE((d.w.w.get()->*c.mode)->isChecked());
            EXPECT_EQ(d.w->IKKATU->currentIndex(), c.ikatu ? 1 : 0);
            // One line of 1000 gives 100 tax in the per-slip case; the bulk-taxed slip must show
            // 0.
            if (c.tax >= 0) {
                EXPECT_EQ(d.w->totals.ZEI_KEI, slip::moneyFromWhole(c.tax));
            }
            // The slip is as it was stored: leaving it asks nothing.
            ScriptedDialogs none;
            walkTo(d, &mainwindow::TMIRUSOKA::SpeedButton42Click);
            EXPECT_EQ(d.w->Bangou->text(), "12");
        }
}

} // namespace
