// The item search window offscreen over a fixture database: the search as
// the window shows it, copying a line into the slip, opening a slip and the
// window's two files.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/fake_slip_window.h"
#include "lookup/tfkensaku.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_file.h"
#include "platform/window_files.h"
#include "store/item_slips.h"
#include "store/planted_files.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <memory>

using lookup::TFKENSAKU;
using lookup_fixture::FakeSlipWindow;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

void fixture(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    item_slips::addItemSlips(db);
    for (int i = 0; i < 10; ++i)
        item_slips::addSlip(db, 10 + i, 43000 + i * 7, {{"同一品", "", "個", "1", "1"}});
}

// The search over the fake main window.
struct OverFake {
    FakeSlipWindow main{fixture};
    OverFake() { main.widths[4] = 120; }
    mainwindow::SlipWindow& slipWindow() { return main; }
    void type(const QString& text, int selStart, int selLength) {
        main.itemText = selStart >= 0 ? text.mid(selStart, selLength) : text;
    }
};

// The search over a real main window, where the point is what happens to
// the slip.
struct OverRealWindow {
    StartedWindow w{fixture};
    OverRealWindow() {
        w->show();
        w->SG1->setColWidth(4, 120);
    }
    mainwindow::SlipWindow& slipWindow() { return *w.w; }
    // The slip's cell is left as it was: only the editor's text matters here.
    void type(const QString& text, int selStart, int selLength) {
        {
            const QSignalBlocker quiet(w->Edit1);
            w->Edit1->setText(text);
        }
        if (selStart >= 0) w->Edit1->setSelection(selStart, selLength);
    }
};

template <typename Over> struct SearchOver : Over {
    std::unique_ptr<TFKENSAKU> window;
    // Types text into the slip's item editor and shows (or re-runs) the search.
    void run(const QString& text, int selStart = -1, int selLength = 0) {
        this->type(text, selStart, selLength);
        if (!window) window = std::make_unique<TFKENSAKU>(this->slipWindow());
        if (window->isVisible()) {
            window->QHINMEI_KENSAKU();
        } else {
            window->show();
            window->FormActivate();
        }
    }
    controls::StringGrid& grid() const { return *window->SGS; }
    QStringList column(int col) const {
        QStringList out;
        for (int r = 1; r < grid().RowCount() && !grid().cells(1, r).isEmpty(); ++r)
            out << grid().cells(col, r);
        return out;
    }
    int rowOf(const QString& item) const {
        for (int r = 1; r < grid().RowCount(); ++r)
            if (grid().cells(2, r) == item) return r;
        return -1;
    }
};
using Search = SearchOver<OverFake>;
using RealSearch = SearchOver<OverRealWindow>;

// ---------------------------------------------------------------- search

TEST(ItemSearch, FindsByNormalisedTextNewestFirst) {
    const struct {
        const char* name;
        const char* typed;
        int selStart, selLength;
        bool shapeShown;
        QStringList items;
    } cases[] = {
        {"hiragana", "ぼると", -1, 0, true, {"ﾛｯｶｸﾎﾞﾙﾄ", "ろっかくぼると", "六角ボルト"}},
        {"full-width katakana", "ボルト", -1, 0, true, {"ﾛｯｶｸﾎﾞﾙﾄ", "ろっかくぼると", "六角ボルト"}},
        {"half-width katakana", "ﾎﾞﾙﾄ", -1, 0, true, {"ﾛｯｶｸﾎﾞﾙﾄ", "ろっかくぼると", "六角ボルト"}},
        // Same date: by item name as stored.
        {"m 8 with the shape", "m 8", -1, 0, true, {"アンカー", "Ｍ８ナット", "六角ボルト"}},
        {"m 8 without the shape", "m 8", -1, 0, false, {"Ｍ８ナット"}},
        {"across item and shape", "ボルトm8", -1, 0, true, {"六角ボルト"}},
        {"across, shape hidden", "ボルトm8", -1, 0, false, {}},
        {"selection only", "xxボルト", 2, 3, true, {"ﾛｯｶｸﾎﾞﾙﾄ", "ろっかくぼると", "六角ボルト"}},
        {"whole text without selection", "xxボルト", -1, 0, true, {}},
        {"no hit", "存在しない品", -1, 0, true, {}},
        {"quote", "o'rei", -1, 0, true, {"O'Reilly 100% a_b"}},
        {"backslash", "c:\\dir\\", -1, 0, true, {"C:\\dir\\file"}},
        {"percent is a character", "100%", -1, 0, true, {"O'Reilly 100% a_b"}},
        {"underscore is a character", "a_b", -1, 0, true, {"O'Reilly 100% a_b"}},
        {"line break pasted in", "O'Reilly\r\n 100", -1, 0, true, {"O'Reilly 100% a_b"}},
        {"very long text", nullptr, -1, 0, true, {}},
        // Stored letters of any script in upper case, beyond the 16-bit range too.
        {"stored lower case", "ＢＯＬＴ Ä𠀋", -1, 0, true, {"bolt ä 𠀋"}},
    };
    Search s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogs;
        s.main.widths[4] = c.shapeShown ? 120 : -1;
        s.run(c.typed ? QString::fromUtf8(c.typed) : QString(5000, QChar(u'ボ')) + "'%_\\", c.selStart,
              c.selLength);
        EXPECT_EQ(s.column(2), c.items);
        // No hit leaves an empty grid that still has its numbered rows.
        if (c.items.isEmpty()) {
            EXPECT_EQ(s.grid().cells(2, 1), "");
            EXPECT_EQ(s.grid().cells(0, 1), "1");
        }
    }
}

TEST(ItemSearch, TenSlipsGiveTenRowsNewestFirst) {
    Search s;
    ScriptedDialogs dialogs;
    s.run("同一");
    const QStringList dates = s.column(1);
    ASSERT_EQ(dates.size(), 10);
    QStringList sorted = dates;
    std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
    EXPECT_EQ(dates, sorted);
    EXPECT_EQ(s.column(8), (QStringList{"19", "18", "17", "16", "15", "14", "13", "12", "11", "10"}));
    EXPECT_EQ(s.column(0), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // A later search with fewer hits leaves no rows of the earlier one.
    s.run("座金");
    EXPECT_EQ(s.column(2), QStringList{"座金"});
    EXPECT_EQ(s.grid().cells(8, 2), "");
}

// The current row is yellow in a text column too: the grid's selection
// colour does not show through it.
TEST(ItemSearch, CurrentRowShowsTheYellowBar) {
    Search s;
    ScriptedDialogs dialogs;
    s.run("ボルト");
    s.grid().setCurrentCell(3, 2);
    EXPECT_EQ(lookup_fixture::cellBackground(s.grid(), 3, 2), QColor(Qt::yellow));
    EXPECT_NE(lookup_fixture::cellBackground(s.grid(), 3, 3), QColor(Qt::yellow));
}

TEST(ItemSearch, RowsShowTheStoredLineAndItsSlip) {
    Search s;
    ScriptedDialogs dialogs;
    s.run("ボルト");
    const int own = s.rowOf("六角ボルト"), plain = s.rowOf("ﾛｯｶｸﾎﾞﾙﾄ");
    ASSERT_GT(own, 0);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(s.grid().cells(1, own), "2020/06/18");
    EXPECT_EQ(s.grid().cells(3, own), "M8");
    EXPECT_EQ(s.grid().cells(4, own), "本");
    EXPECT_EQ(s.grid().cells(5, own), "120");
    EXPECT_EQ(s.grid().cells(6, own), "80");
    // The own number when the slip has one, else the slip number.
    EXPECT_EQ(s.grid().cells(7, own), "A-1");
    EXPECT_EQ(s.grid().cells(8, own), "1");
    EXPECT_EQ(s.grid().cells(7, plain), "3");
    EXPECT_EQ(s.grid().cells(8, plain), "3");
    EXPECT_EQ(s.grid().colWidth(8), -1);
    // The item and shape columns take the slip's captions and widths.
    EXPECT_EQ(s.grid().cells(2, 0), "品名");
    EXPECT_EQ(s.grid().cells(3, 0), "形状・寸法");
    EXPECT_EQ(s.grid().colWidth(2), 326);
    EXPECT_EQ(s.grid().colWidth(3), 120);
    EXPECT_EQ(s.grid().Row(), 1);
}

TEST(ItemSearch, EmptyEditorKeepsTheResultsAndABrokenDatabaseShowsTheError) {
    Search s;
    ScriptedDialogs dialogs;
    s.run("座金");
    s.main.itemText.clear();
    s.window->QHINMEI_KENSAKU();
    EXPECT_EQ(s.column(2), QStringList{"座金"});
    s.main.db->execSQL("ALTER TABLE kvo2 RENAME TO kvo2_gone");
    {
        ScriptedDialogs error({6});
        s.run("座金");
        EXPECT_EQ(error.shown(), QStringList{"確認|SQL Error(001)"});
    }
    EXPECT_TRUE(s.column(2).isEmpty());
}

// A search stopped by a file another user put beside the database names
// that file; what comes after it (a failure of another kind, a closed
// connection, a search that finds) never shows that cause again.
TEST(ItemSearch, ARefusedFileIsNamedOnceAndNeverUnderALaterFailure) {
    const struct {
        const char* then;
        std::function<void(Search&)> prepare;
        QStringList shown;
    } cases[] = {
        {"a table gone",
         [](Search& s) { s.main.db->execSQL("ALTER TABLE kvo2 RENAME TO kvo2_gone"); },
         {"確認|SQL Error(001)"}},
        {"no connection", [](Search& s) { s.main.db.reset(); }, {"確認|SQL Error(001)"}},
        {"a search that finds", [](Search&) {}, {}},
    };
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::PrintToString(kind) + ", then " + c.then);
            Search s;
            {
                ScriptedDialogs none;
                s.run("座金");
                ASSERT_EQ(s.column(2), QStringList{"座金"});
            }
            const QString refused =
                testing_support::refusedReadBox(testing_support::plantRefusedJournal(s.main.dbPath(), kind));
            {
                ScriptedDialogs dialogs({6});
                s.run("座金");
                EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + refused});
                EXPECT_TRUE(s.column(2).isEmpty());
            }
            testing_support::removeRefusedJournal(s.main.dbPath());
            c.prepare(s);
            ScriptedDialogs dialogs(QList<int>(c.shown.size(), 6));
            s.run("座金");
            EXPECT_EQ(dialogs.shown(), c.shown);
            EXPECT_EQ(s.column(2), c.shown.isEmpty() ? QStringList{"座金"} : QStringList());
        }
    }
}

// ---------------------------------------------------------------- copy

TEST(ItemSearchCopy, CopiesOneLineAndRecomputes) {
    RealSearch s;
    ScriptedDialogs dialogs;
    controls::StringGrid& slip = *s.w->SG1;
    // A line whose amount was never computed: the copy's Keisan computes it.
    slip.setCells(2, 1, "既存");
    slip.setCells(5, 1, "3");
    slip.setCells(7, 1, "100");
    slip.setCurrentCell(2, 2);
    s.run("六角");
    const int row = s.rowOf("六角ボルト");
    ASSERT_GT(row, 0);
    s.grid().setCurrentCell(1, row);
    s.window->N1Click();
    EXPECT_EQ(slip.Row(), 2);
    EXPECT_EQ(slip.Col(), 5);
    EXPECT_EQ(slip.cells(2, 2), "六角ボルト");
    EXPECT_EQ(slip.cells(4, 2), "M8");
    EXPECT_EQ(slip.cells(6, 2), "本");
    EXPECT_EQ(slip.cells(7, 2), "120");
    EXPECT_EQ(slip.cells(8, 2), "80");
    // Quantity, kind and tax marks are not copied.
    EXPECT_EQ(slip.cells(5, 2), "");
    EXPECT_EQ(slip.cells(1, 2), "");
    EXPECT_EQ(slip.cells(3, 2), "");
    EXPECT_EQ(slip.cells(9, 1), "300");
    EXPECT_TRUE(s.w->EDIT_FLG);

    // An empty result row copies nothing.
    s.w->EDIT_FLG = false;
    s.grid().setCurrentCell(1, s.column(2).size() + 1);
    s.window->N1Click();
    EXPECT_EQ(slip.cells(2, 3), "");
    EXPECT_FALSE(s.w->EDIT_FLG);
}

// ---------------------------------------------------------------- open

const QString kClearQuestion = "確認|現在のデータはクリアされます。\r\r読込みますか？";
const QString kSaveOffer = "確認|変更を登録しますか？";

TEST(ItemSearchOpen, AsksOrOffersToSaveBeforeLoading) {
    enum class Screen { Blank, Edited, EditedWithoutName };
    const struct {
        const char* name;
        Screen screen;
        QList<int> answers;
        QStringList shown;
        bool loaded;
        const char* storedName; // of slip 2 afterwards
    } cases[] = {
        {"blank, yes", Screen::Blank, {6}, {kClearQuestion}, true, "顧客2"},
        {"blank, no", Screen::Blank, {7}, {kClearQuestion}, false, "顧客2"},
        {"edited, save",
         Screen::Edited,
         {6, 6, 6},
         {kSaveOffer, "確認|上書きしますか？", "確認|『 売上げ伝票 』 を登録しました。"},
         true,
         "改名"},
        {"edited, do not save", Screen::Edited, {7}, {kSaveOffer}, true, "顧客2"},
        // The save fails (no customer name): the open stops.
        {"edited, failing save",
         Screen::EditedWithoutName,
         {6, 6},
         {kSaveOffer, "確認|顧客名が未入力です。"},
         false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealSearch s;
        const QString db = s.w.folder + "Tamv.tvd";
        if (c.screen != Screen::Blank) {
            ScriptedDialogs load;
            ASSERT_EQ(s.w->leaveForStoredSlip(QString(), "2"), mainwindow::TMIRUSOKA::SlipLeave::Loaded);
            s.w->NAME1->setText(c.screen == Screen::Edited ? "改名" : "");
        }
        {
            ScriptedDialogs dialogs;
            s.run("六角");
        }
        const int row = s.rowOf("六角ボルト");
        ASSERT_GT(row, 0);
        s.grid().setCurrentCell(1, row);
        ScriptedDialogs dialogs(c.answers);
        s.window->MenuItem8Click();
        EXPECT_EQ(dialogs.shown(), c.shown);
        EXPECT_EQ(s.w->Bangou->text(), c.loaded ? "1" : c.screen == Screen::Blank ? "" : "2");
        if (c.loaded) {
            EXPECT_EQ(s.w->NAME1->text(), "顧客1");
            EXPECT_EQ(s.w->SG1->cells(2, 2), "座金");
        }
        if (*c.storedName) {
            EXPECT_EQ(window_fixture::value(db, "SELECT name1 FROM kvo1 WHERE num=2"), c.storedName);
        }
    }
}

// A slip deleted since the search, and a look for it that could not read
// the database (which says why, never that the slip is gone): the screen
// stays as it was.
TEST(ItemSearchOpen, ASlipNotOpenedLeavesTheScreen) {
    struct Case {
        std::string what;
        std::function<QString(Search&)> prepare; // gives the one box's text
    };
    QList<Case> cases{{"deleted since the search", [](Search& s) {
                           s.main.db->execSQL("DELETE FROM kvo1 WHERE num=1");
                           return QString("請求№ [ A-1 ] は見つかりませんでした。");
                       }}};
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds())
        cases.append({"a look that cannot read: " + testing::PrintToString(kind), [kind](Search& s) {
                          return testing_support::refusedReadBox(
                              testing_support::plantRefusedJournal(s.main.dbPath(), kind));
                      }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Search s;
        {
            ScriptedDialogs load;
            s.run("六角");
        }
        s.main.number = "2";
        s.main.edited = true;
        const int row = s.rowOf("六角ボルト");
        ASSERT_GT(row, 0);
        s.grid().setCurrentCell(1, row);
        const QString box = c.prepare(s);
        ScriptedDialogs dialogs({6});
        s.window->MenuItem8Click();
        EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + box});
        EXPECT_TRUE(s.main.slipsShown.isEmpty());
        EXPECT_EQ(s.main.saveOffers, 0);
        EXPECT_TRUE(s.main.edited);
        if (QFileInfo::exists(s.main.dbPath() + "-journal"))
            testing_support::removeRefusedJournal(s.main.dbPath());
        // A row without a number opens nothing.
        ScriptedDialogs none;
        s.grid().setCurrentCell(1, s.column(2).size() + 1);
        s.window->MenuItem8Click();
        EXPECT_TRUE(s.main.slipsShown.isEmpty());
        EXPECT_EQ(s.main.number, "2");
    }
}

// ---------------------------------------------------------------- files

TEST(ItemSearchFiles, WidthFileReadWithItsFallbacks) {
    const struct {
        const char* name;
        QByteArray bytes;    // empty: no file
        QVector<int> widths; // columns 0 to 7 after the first search
    } cases[] = {
        {"nine widths",
         platform::cellWidthBytes({31, 81, 5, 6, 36, 71, 72, 73, 74}),
         {31, 81, -2, -3, 36, 71, 72, 73}},
        {"short file", platform::cellWidthBytes({31, 81, 5}), {30, 80, -2, -3, 35, 70, 70, 70}},
        {"no file: the number column hidden", QByteArray(), {30, 80, -2, -3, 35, 70, 70, -1}},
        {"width below -1",
         platform::cellWidthBytes({31, 81, 5, 6, 36, -7, 72, 73, 74}),
         {30, 80, -2, -3, 35, 70, 70, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Search s;
        if (!c.bytes.isEmpty()) testing_support::writeBytes(s.main.folder + "kensaku_cell.ixi", c.bytes);
        ScriptedDialogs dialogs;
        s.run("座金");
        for (int col = 0; col < 8; ++col) {
            // -2 and -3 stand for the slip grid's item and shape widths.
            const int expected = c.widths[col] == -2   ? s.main.widths[2]
                                 : c.widths[col] == -3 ? s.main.widths[4]
                                                       : c.widths[col];
            EXPECT_EQ(s.grid().colWidth(col), expected) << col;
        }
    }
}

TEST(ItemSearchFiles, GeometryReadWithClampsAndWrittenAtEveryClose) {
    Search s;
    const QString geometry = s.main.folder + "KENSAKU.ixi";
    const QString widths = s.main.folder + "kensaku_cell.ixi";
    const QSize area = controls::workAreaSize();
    platform::writeLinesCp932(geometry,
                              {"[TOP]=-40", "[LEFT]=-3", "[WIDTH]=" + QString::number(area.width() + 500),
                               "[HEIGHT]=300", "[SG_WIDTH]=40", "[SG_HEIGHT]=30"});
    ScriptedDialogs dialogs;
    // A window already on screen, as the main window is.
    QWidget framed;
    framed.show();
    s.window = std::make_unique<TFKENSAKU>(s.main);
    EXPECT_EQ(s.window->pos(), QPoint(0, 0));
    // The stored sizes are the outer ones: the frame (known from the window
    // on screen before this one is framed) comes off for the client area.
    const QSize frame = framed.frameGeometry().size() - framed.size();
    ASSERT_NE(frame, QSize(0, 0));
    EXPECT_EQ(s.window->width(), area.width() - frame.width());
    EXPECT_EQ(s.window->height(), 300 - frame.height());
    // Closed before its first activation: nothing is written.
    s.window->close();
    EXPECT_EQ(platform::readLinesCp932(geometry).valueOrDefaults(QStringList()).value(0), "[TOP]=-40");
    EXPECT_FALSE(QFile::exists(widths));
    QFile::remove(geometry);

    s.run("座金");
    s.window->resize(500, 250);
    s.window->close();
    ASSERT_TRUE(QFile::exists(geometry));
    EXPECT_EQ(platform::readLinesCp932(geometry).valueOrDefaults(QStringList()).value(3),
              "[HEIGHT]=" + QString::number(250 + frame.height()));
    ASSERT_TRUE(QFile::exists(widths));
    EXPECT_EQ(testing_support::readBytes(widths).size(), 9 * 4);

    // The second close of the run rewrites the widths and the geometry as
    // the person left it.
    QFile::remove(widths);
    s.run("座金");
    s.window->resize(520, 260);
    s.grid().setColWidth(4, 44);
    s.window->close();
    EXPECT_EQ(platform::readLinesCp932(geometry).valueOrDefaults(QStringList()).value(3),
              "[HEIGHT]=" + QString::number(260 + frame.height()));
    const platform::CellWidthRead read = platform::readCellWidthFile(widths, 9, 10000);
    ASSERT_EQ(read.widths.size(), 9);
    EXPECT_EQ(read.widths[4], 44);
}

TEST(ItemSearchKeys, EscapeClosesTheWindow) {
    Search s;
    ScriptedDialogs dialogs;
    s.run("座金");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(s.window->SGS, &esc);
    EXPECT_FALSE(s.window->isVisible());
    EXPECT_TRUE(QFile::exists(s.main.folder + "kensaku_cell.ixi"));
    // Shown again: it searches again.
    s.main.itemText = "同一";
    s.window->show();
    EXPECT_EQ(s.column(2).size(), 10);
}

} // namespace
