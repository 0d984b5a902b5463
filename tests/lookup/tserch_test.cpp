// The slip search offscreen over a fixture database: the filters alone and
// combined, stepping through the matches, clearing, the labels, the
// position file, and opening a slip over an edited one.
#include "controls/window_state.h"
#include "lookup/fake_slip_window.h"
#include "lookup/tserch.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_file.h"
#include "store/planted_files.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using lookup::TSERCH;
using lookup_fixture::FakeSlipWindow;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// Runs the slip search window over five stored slips and checks which ones it finds, how it steps
// through them and which boxes it raises. Most tests build a Search, fill its fields, call
// SEARCH(), NEXT() or PRIOR(), and compare the result list, the position in it and the slip number
// the fake main window received. ScriptedDialogs must be set up before a step that raises a box;
// it answers the box and records it as title and message joined by a bar. The last test uses the
// real main window, because saving an edited slip happens there.
const QString kNotFound = "確認|見つかりませんでした。";
const QString kNoMore = "確認|これ以上ありません。";

struct FixtureSlip {
    int num;
    const char *name1, *zip, *add1, *tel, *mail, *ktanto;
    QList<QPair<QString, QString>> lines; // item, shape
};

// Stores one slip under the given number. The date rises with the number, so newest first is the
// same as highest number first, and the expected lists can be read as 4, 3, 2, 1.
void addSlip(store::SqliteDatabase& db, const FixtureSlip& f) {
    store::SlipToSave s;
    s.header.date = 45000 + f.num;
    s.header.kcode = 999;
    s.header.name1 = QString::fromUtf8(f.name1);
    s.header.zip = QString::fromUtf8(f.zip);
    s.header.add1 = QString::fromUtf8(f.add1);
    s.header.tel = QString::fromUtf8(f.tel);
    s.header.mail = QString::fromUtf8(f.mail);
    s.header.ktanto = QString::fromUtf8(f.ktanto);
    s.header.zeiritu = "2";
    // Quantity, price and amount are the same for every line, 1 at 100, because the searches look
    // at item and shape. A slip with an empty list is saved with its header alone.
    for (const auto& l : f.lines) {
        store::SlipLineCells c;
        c[1] = l.first;
        c[3] = l.second;
        c[4] = "1";
        c[6] = "100";
        c[8] = "100";
        s.lines.append(c);
    }
    ASSERT_TRUE(store::saveSlip(db, s, false, f.num).saved);
}

// Slip 5 has no line; slip 2 has two lines that match "ボルト".
void fixture(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    // The texts are chosen for the awkward searches: an apostrophe in slip 2, a backslash, a
    // percent sign and an underscore in slip 3, and in slip 4 the shape axb, which a_b matches
    // when the underscore stands for one character.
    const FixtureSlip slips[] = {
        {1,
         "山田商店",
         "100-0001",
         "東京都千代田区",
         "03-1111-2222",
         "yamada@example.jp",
         "佐藤",
         {{"ボルト", "M8x20"}, {"ナット", "M8"}}},
        {2,
         "山田'商事",
         "150-0002",
         "東京都渋谷区",
         "03-3333",
         "",
         "鈴木",
         {{"ボルト", "M10x30"}, {"ボルト", "M10x40"}}},
        {3,
         "C:\\dir 工業",
         "530-0001",
         "大阪府大阪市",
         "06-1234",
         "OSAKA@Example.JP",
         "佐藤",
         {{"100%ジュース", "a_b"}}},
        {4, "Abc商会", "", "京都府", "", "", "", {{"ＡＢＣ部品", "axb"}}},
        {5, "山田工務店", "", "東京都", "", "", "", {}},
    };
    for (const FixtureSlip& f : slips)
        addSlip(db, f);
}

// The fake main window is declared before the search, so it exists when the search is built on it
// and is destroyed after it. Activation is called by hand, which keeps the tests independent of
// the window system.
struct Search {
    FakeSlipWindow main{fixture};
    std::unique_ptr<TSERCH> s;
    Search() {
        s = std::make_unique<TSERCH>(main);
        s->show();
        s->FormActivate();
    }
    // The order matters: the filter test picks a field by its enum value, so this list and that
    // enum must be changed together.
    QList<QLineEdit*> fields() const {
        return {s->KNAME, s->UBIN, s->ADD1, s->TEL, s->MAIL, s->KTANTO, s->HINMEI, s->SUNPOU};
    }
    QString onScreen() const { return main.number; }
};

// Delivers the key straight to the widget and returns once it has been handled, so the target
// needs no focus.
void press(QWidget* target, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

TEST(SlipSearch, FiltersAloneAndCombined) {
    // The values are indexes into Search::fields().
    enum F { Name, Zip, Add, Tel, Mail, Person, Item, Shape };
    const QString longNeedle(5000, QChar(0x5C71));
    // Percent and underscore work as wildcards, so 1%ジ finds 100%ジュース and 1_0 finds its 100, while
    // a backslash stands for itself. Item and shape must match on the same line: ナット with M8x20
    // finds nothing, although slip 1 has both on different lines. In the last case the empty mail
    // field sets no condition; slip 2, which has no mail address, is still found.
    const struct {
        const char* what;
        QList<QPair<int, QString>> fields;
        QStringList found; // newest first; empty: not found
    } cases[] = {
        {"name", {{Name, "山田"}}, {"2", "1"}}, // slip 5 has no line
        {"quote", {{Name, "'"}}, {"2"}},
        {"doubled quote", {{Name, "''"}}, {}},
        {"backslash", {{Name, "C:\\"}}, {"3"}},
        {"doubled backslash", {{Name, "C:\\\\"}}, {}},
        {"statement text", {{Name, "'; DROP TABLE kvo1; --"}}, {}},
        {"zip", {{Zip, "100-"}}, {"1"}},
        {"address", {{Add, "東京"}}, {"2", "1"}},
        {"telephone", {{Tel, "03-"}}, {"2", "1"}},
        {"mail in any case", {{Mail, "EXAMPLE"}}, {"3", "1"}},
        {"person", {{Person, "佐藤"}}, {"3", "1"}},
        {"item listed once", {{Item, "ボルト"}}, {"2", "1"}},
        {"shape", {{Shape, "M8"}}, {"1"}},
        {"percent is any text", {{Item, "%"}}, {"4", "3", "2", "1"}},
        {"percent inside", {{Item, "1%ジ"}}, {"3"}},
        {"underscore is one character", {{Shape, "a_b"}}, {"4", "3"}},
        {"underscore in an item", {{Item, "1_0"}}, {"3"}},
        {"latin letters ignore case", {{Name, "aBC"}}, {"4"}},
        {"full-width letters as typed", {{Item, "ＡＢＣ"}}, {"4"}},
        {"full-width letters keep case", {{Item, "ａｂｃ"}}, {}},
        {"line breaks removed", {{Name, "山田\r\n商店"}}, {"1"}},
        {"tab removed", {{Name, "山田\t商"}}, {"1"}},
        {"very long", {{Name, longNeedle}}, {}},
        {"name and item", {{Name, "山田"}, {Item, "ナット"}}, {"1"}},
        {"three filters", {{Name, "山田"}, {Person, "佐藤"}, {Shape, "M8"}}, {"1"}},
        {"item and shape on one line", {{Item, "ボルト"}, {Shape, "M8x"}}, {"1"}},
        {"item and shape on different lines", {{Item, "ナット"}, {Shape, "M8x20"}}, {}},
        {"header and line of another slip", {{Add, "大阪"}, {Item, "ボルト"}}, {}},
        {"every field",
         {{Name, "山"},
          {Zip, "1"},
          {Add, "東"},
          {Tel, "3"},
          {Mail, ""},
          {Person, "鈴"},
          {Item, "ボ"},
          {Shape, "40"}},
         {"2"}},
    };
    // One window serves all the cases, so each starts with CLEAR() and the slip on screen is the
    // one the previous successful case left there.
    Search p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString screenBefore = p.onScreen();
        p.s->CLEAR();
        for (const auto& f : c.fields)
            p.fields().at(f.first)->setText(f.second);
        // A box is expected only when nothing is found, so an answer is prepared for that case
        // alone.
        ScriptedDialogs dialogs(c.found.isEmpty() ? QList<int>{6} : QList<int>());
        p.s->SEARCH();
        if (c.found.isEmpty()) {
            EXPECT_EQ(dialogs.shown(), QStringList{kNotFound});
            // クリア emptied the list; the slip on screen stays.
            EXPECT_TRUE(p.s->results().isEmpty());
            EXPECT_EQ(p.onScreen(), screenBefore);
        } else {
            EXPECT_TRUE(dialogs.shown().isEmpty());
            EXPECT_EQ(p.s->results(), c.found);
            // A successful search opens its first, newest match at once.
            EXPECT_EQ(p.s->position(), 0);
            EXPECT_EQ(p.onScreen(), c.found.first());
        }
    }
    // Nothing was written or dropped on the way.
    EXPECT_EQ(window_fixture::value(p.main.dbPath(), "SELECT COUNT(*) FROM kvo1"), "5");
}

// Checks the query without a window or a database. Each filled field adds one placeholder and one
// parameter, and the needle itself never becomes part of the SQL.
TEST(SlipSearch, NeedlesAreBoundNotWritten) {
    lookup::SlipSearchFields f;
    f[0] = "O'K";
    f[7] = "a\\b\r\n";
    const lookup::SlipSearchQuery q = lookup::slipSearchQuery(f);
    EXPECT_FALSE(q.sql.contains("O'K"));
    EXPECT_EQ(q.sql.count('?'), 2);
    ASSERT_EQ(q.params.size(), 2);
    EXPECT_EQ(q.params.at(0).toString(), "%O'K%");
    // The line break is gone and the backslash is doubled as an escape for the pattern: the four
    // in this literal are two characters. The percent signs around it make the needle match
    // anywhere in the text.
    EXPECT_EQ(q.params.at(1).toString(), "%a\\\\b%");
    // With no field filled there is no statement at all, rather than one that matches every slip.
    EXPECT_TRUE(lookup::slipSearchQuery({}).sql.isEmpty());
}

TEST(SlipSearch, NothingFilledDoesNothing) {
    Search p;
    ScriptedDialogs dialogs;
    // An empty search is silent: it raises no box, not even the one for nothing found.
    p.s->SEARCH();
    EXPECT_TRUE(p.s->results().isEmpty());
    EXPECT_EQ(p.onScreen(), "");
}

TEST(SlipSearch, EnterInAnyFieldSearchesAndIsSwallowed) {
    Search p;
    for (QLineEdit* e : p.fields()) {
        p.s->CLEAR();
        // The number is reset each round, so the 4 below must come from this field's search and
        // not from the one before.
        p.main.number.clear();
        e->setText("%");
        ScriptedDialogs dialogs;
        press(e, Qt::Key_Return);
        // A lone % matches empty texts too, which is why slip 4 comes first even for the zip,
        // telephone, mail and person fields it leaves blank. Slip 5 is newer but has no line.
        EXPECT_EQ(p.onScreen(), "4") << e->objectName().toStdString();
        EXPECT_EQ(e->text(), "%");
    }
}

TEST(SlipSearch, NextAndPriorStopAtEitherEnd) {
    Search p;
    {
        // Before any search there is nothing to step to.
        ScriptedDialogs dialogs({6, 6});
        // With an empty list both directions end in the same notice, and no slip is opened.
        p.s->NEXT();
        p.s->PRIOR();
        EXPECT_EQ(dialogs.shown(), (QStringList{kNoMore, kNoMore}));
        EXPECT_EQ(p.onScreen(), "");
    }
    p.s->HINMEI->setText("%");
    ScriptedDialogs dialogs;
    p.s->SEARCH();
    ASSERT_EQ(p.onScreen(), "4");
    // NEXT() walks towards older slips, PRIOR() back towards newer ones. The position counts from
    // 0, so the last of four matches is 3.
    for (const char* n : {"3", "2", "1"}) {
        p.s->NEXT();
        EXPECT_EQ(p.onScreen(), n);
    }
    EXPECT_EQ(p.s->position(), 3);
    // Each step opens exactly one slip; the fake lists them in the order they were shown.
    EXPECT_EQ(p.main.slipsShown, (QList<qint64>{4, 3, 2, 1}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    {
        ScriptedDialogs end({6});
        p.s->NEXT();
        EXPECT_EQ(end.shown(), QStringList{kNoMore});
        EXPECT_EQ(p.onScreen(), "1");
        // A step past the end changes neither the slip nor the position, so PRIOR() below
        // continues from slip 1 to slip 2.
        EXPECT_EQ(p.s->position(), 3);
    }
    for (const char* n : {"2", "3", "4"}) {
        p.s->PRIOR();
        EXPECT_EQ(p.onScreen(), n);
    }
    {
        ScriptedDialogs end({6});
        p.s->PRIOR();
        EXPECT_EQ(end.shown(), QStringList{kNoMore});
        EXPECT_EQ(p.s->position(), 0);
    }
    // The buttons run the same steps.
    p.s->NEXT_BUTTON->click();
    EXPECT_EQ(p.onScreen(), "3");
    p.s->PRIOR_BUTTON->click();
    EXPECT_EQ(p.onScreen(), "4");
}

TEST(SlipSearch, ClearEmptiesFieldsAndList) {
    Search p;
    p.s->HINMEI->setText("%");
    {
        ScriptedDialogs dialogs;
        p.s->SEARCH();
    }
    // Every field gets text first, as the search above filled only one and the others would pass
    // the check without being cleared.
    for (QLineEdit* e : p.fields())
        e->setText("x");
    p.s->CLEAR_BUTTON->click();
    for (QLineEdit* e : p.fields())
        EXPECT_EQ(e->text(), "");
    EXPECT_TRUE(p.s->results().isEmpty());
    ScriptedDialogs dialogs({6, 6});
    p.s->NEXT();
    p.s->PRIOR();
    EXPECT_EQ(dialogs.shown(), (QStringList{kNoMore, kNoMore}));
    // Clearing affects the search window alone; the slip found earlier stays on screen.
    EXPECT_EQ(p.onScreen(), "4");
}

// A file another user put beside the database stops the search: the one
// box names the file, no "not found" follows it, and the earlier list and
// the slip on screen stay.
TEST(SlipSearch, ARefusedFileBesideTheDatabaseIsTheOneNoticeOfTheSearch) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        SCOPED_TRACE(testing::PrintToString(kind));
        Search p;
        {
            ScriptedDialogs none;
            p.s->KNAME->setText("山田");
            press(p.s->KNAME, Qt::Key_Return);
            // The first search has to succeed, so that there is a list and a slip on screen for
            // the refused search to leave alone.
            ASSERT_EQ(p.s->results(), (QStringList{"2", "1"}));
        }
        // Planted only now, after the first search has read the database. The helper returns the
        // wording expected in the box.
        const QString refused =
            testing_support::refusedReadBox(testing_support::plantRefusedJournal(p.main.dbPath(), kind));
        ScriptedDialogs dialogs({6});
        // No slip has this name, so a search that carried on past the refusal would add the notice
        // for nothing found. Only one answer is prepared and only one box is accepted.
        p.s->KNAME->setText("ない");
        press(p.s->KNAME, Qt::Key_Return);
        EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + refused});
        EXPECT_EQ(p.s->results(), (QStringList{"2", "1"}));
        EXPECT_EQ(p.onScreen(), "2");
        testing_support::removeRefusedJournal(p.main.dbPath());
    }
}

TEST(SlipSearch, ANotFoundKeepsTheEarlierList) {
    Search p;
    ScriptedDialogs dialogs({6});
    p.s->KNAME->setText("山田");
    p.s->SEARCH();
    p.s->NEXT();
    ASSERT_EQ(p.onScreen(), "1");
    p.s->KNAME->setText("ない");
    p.s->SEARCH();
    EXPECT_EQ(dialogs.shown(), QStringList{kNotFound});
    // A search without matches replaces nothing: the user can go on stepping from position 1 of
    // the earlier list. Emptying the list takes CLEAR().
    EXPECT_EQ(p.s->results(), (QStringList{"2", "1"}));
    EXPECT_EQ(p.s->position(), 1);
    EXPECT_EQ(p.onScreen(), "1");
}

TEST(SlipSearch, ItemAndShapeLabelsFollowTheSlipGridCaptions) {
    Search p;
    EXPECT_EQ(p.s->HINMEI_LABEL->text(), "品名");
    EXPECT_EQ(p.s->SUNPOU_LABEL->text(), "形状・寸法");
    // The item label follows caption 2 and the shape label caption 4. They are read at activation,
    // so a caption changed in the meantime shows the next time the window is activated.
    p.main.captions[2] = "商品名";
    p.main.captions[4] = "規格";
    p.s->FormActivate();
    EXPECT_EQ(p.s->HINMEI_LABEL->text(), "商品名");
    EXPECT_EQ(p.s->SUNPOU_LABEL->text(), "規格");
}

TEST(SlipSearch, StaysOnTopAndCloseOnlyHides) {
    Search p;
    EXPECT_TRUE(p.s->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(p.s->windowTitle(), "伝票検索");
    p.s->CLOSE_BUTTON->click();
    EXPECT_FALSE(p.s->isVisible());
    // The same object is shown again, which works only because closing does not delete it.
    p.s->show();
    EXPECT_TRUE(p.s->isVisible());
}

TEST(SlipSearch, PositionFileWrittenOnEveryCloseAfterTheFirstActivation) {
    // Both windows below share this folder, so a file left by the first would be seen by the check
    // after it.
    FakeSlipWindow main(fixture);
    const QString file = main.folder + "SERCHFORM.ixi";
    {
        TSERCH s(main);
        s.show();
        // Shown but not activated, so closing writes nothing.
        s.close();
        EXPECT_FALSE(QFile::exists(file));
    }
    TSERCH s(main);
    s.show();
    s.FormActivate();
    // A place where the window stands whole on any screen the tests run on.
    s.move(100, 50);
    s.close();
    EXPECT_EQ(testing_support::readBytes(file), "[TOP]=50\r\n[LEFT]=100\r\n");
    // Unmoved, it is written again.
    QFile::remove(file);
    s.show();
    s.close();
    EXPECT_EQ(testing_support::readBytes(file), "[TOP]=50\r\n[LEFT]=100\r\n");
}

TEST(SlipSearch, PositionFileReadWithTheClamps) {
    // The screen differs between machines, so the right edge is worked out at run time. On a work
    // area 800 wide, a stored left of 99999 becomes 800 - 509 = 291, which keeps the whole window
    // visible.
    const int areaWidth = controls::workAreaSize().width();
    const struct {
        const char* what;
        const char* bytes; // nullptr: no file
        int top, left;
    } cases[] = {
        {"no file", nullptr, 133, 203},
        {"stored", "[TOP]=40\r\n[LEFT]=60\r\n", 40, 60},
        {"negative", "[TOP]=-5\r\n[LEFT]=-7\r\n", 0, 0},
        {"unreadable", "[TOP]=abc\r\n[LEFT]=x1\r\n", 0, 0},
        {"top only", "[TOP]=50\r\n", 50, 203},
        {"past the right edge", "[TOP]=10\r\n[LEFT]=99999\r\n", 10, areaWidth - 509},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSlipWindow main(fixture);
        // Written before the search is built, because the constructor reads the position; the
        // window is never shown in this test.
        if (c.bytes) testing_support::writeBytes(main.folder + "SERCHFORM.ixi", c.bytes);
        TSERCH s(main);
        EXPECT_EQ(s.y(), c.top);
        EXPECT_EQ(s.x(), c.left);
        EXPECT_EQ(s.size(), QSize(509, 412));
    }
}

TEST(SlipSearch, SlipsDeletedMeanwhileAreSteppedOver) {
    enum Step { Next, Prior };
    // The list is always 4, 3, 2, 1 at positions 0 to 3. Starting at 0 with slip 3 deleted, NEXT()
    // passes position 1 and opens slip 2 at position 2. When every slip in that direction is gone,
    // the notice appears and both slip and position stay as they were, so asking again gives the
    // same answer.
    const struct {
        const char* what;
        int walked; // 次検索 pressed before the deletion
        QList<int> deleted;
        QList<Step> steps;
        QString onScreen;
        int position;
        QStringList notices;
    } cases[] = {
        {"next over one", 0, {3}, {Next}, "2", 2, {}},
        {"next over two", 0, {3, 2}, {Next}, "1", 3, {}},
        {"prior over one", 2, {3}, {Prior}, "4", 0, {}},
        {"next with none left", 0, {3, 2, 1}, {Next}, "4", 0, {kNoMore}},
        {"none left, asked again", 0, {3, 2, 1}, {Next, Next}, "4", 0, {kNoMore, kNoMore}},
        {"prior with none left", 2, {4, 3}, {Prior}, "2", 2, {kNoMore}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Search p;
        p.s->HINMEI->setText("%");
        {
            ScriptedDialogs dialogs;
            p.s->SEARCH();
            for (int i = 0; i < c.walked; ++i)
                p.s->NEXT();
        }
        {
            // Another installation deletes slips.
            store::SqliteDatabase other(p.main.dbPath());
            for (const int num : c.deleted)
                ASSERT_TRUE(store::deleteSlip(other, num).saved);
        }
        // One answer for each expected notice, so a case without notices has none prepared.
        ScriptedDialogs dialogs(QList<int>(c.notices.size(), 6));
        for (const Step s : c.steps)
            s == Next ? p.s->NEXT() : p.s->PRIOR();
        EXPECT_EQ(dialogs.shown(), c.notices);
        EXPECT_EQ(p.onScreen(), c.onScreen);
        EXPECT_EQ(p.s->position(), c.position);
        // Deleted slips stay in the list; they are passed over at each step, not removed, so the
        // positions of the others do not shift.
        EXPECT_EQ(p.s->results(), (QStringList{"4", "3", "2", "1"}));
    }
}

TEST(SlipSearch, AnEditedSlipIsOfferedForSavingFirst) {
    const QString question = "確認|変更を登録しますか？";
    // The real main window: its offer and save are what the search relies on.
    StartedWindow w{fixture};
    w->show();
    TSERCH search(*w.w);
    search.show();
    search.FormActivate();
    const QString db = w.folder + "Tamv.tvd";
    search.HINMEI->setText("%");
    {
        ScriptedDialogs dialogs;
        search.SEARCH();
        ASSERT_EQ(w->Bangou->text(), "4");
    }
    {
        // No: the change is dropped and the next slip opens.
        w->NAME1->setText("Abc商会 改");
        // Answer 7 is No and 6 is Yes. Declining raises no further box, and the stored name of
        // slip 4 remains as it was.
        ScriptedDialogs dialogs({7});
        search.NEXT();
        EXPECT_EQ(dialogs.shown(), QStringList{question});
        EXPECT_EQ(w->Bangou->text(), "3");
        EXPECT_EQ(window_fixture::value(db, "SELECT name1 FROM kvo1 WHERE num=4"), "Abc商会");
    }
    {
        // Yes: saved over the stored slip, then the next opens.
        w->NAME1->setText("C:\\dir 工業 改");
        // Three boxes follow one another: the offer, the question about overwriting, and the
        // notice that the slip was registered.
        ScriptedDialogs dialogs({6, 6, 6});
        search.NEXT();
        EXPECT_EQ(dialogs.messages(), (QStringList{"変更を登録しますか？", "上書きしますか？",
                                                   "『 売上げ伝票 』 を登録しました。"}));
        EXPECT_EQ(w->Bangou->text(), "2");
        EXPECT_EQ(search.position(), 2);
        EXPECT_EQ(window_fixture::value(db, "SELECT name1 FROM kvo1 WHERE num=3"), "C:\\\\dir 工業 改");
    }
    {
        // A save that fails keeps the edited slip on screen.
        w->NAME1->clear();
        // The first answer accepts the offer to save; the second closes the notice that the
        // customer name is missing, which is what stops the save.
        ScriptedDialogs dialogs({6, 6});
        search.NEXT();
        EXPECT_EQ(dialogs.messages(), (QStringList{"変更を登録しますか？", "顧客名が未入力です。"}));
        EXPECT_EQ(w->Bangou->text(), "2");
        EXPECT_EQ(w->NAME1->text(), "");
        // The position moves only when the next slip really opens. If it had advanced here, the
        // following NEXT() would skip a slip the user never saw.
        EXPECT_EQ(search.position(), 2);
        EXPECT_TRUE(w->CALL_EDIT());
    }
}

} // namespace
