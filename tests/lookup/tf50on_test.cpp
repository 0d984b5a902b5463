// The kana palette offscreen over a fixture database: kana jumps and
// customer finds in the list, slip finds into the main window.
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/fake_slip_window.h"
#include "lookup/tf50on.h"
#include "lookup/tfkokyaku.h"
#include "platform/text_file.h"
#include "store/planted_files.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <memory>

using lookup::TF50ON;
using lookup::TFKOKYAKU;
using lookup_fixture::FakeSlipWindow;
using testing_support::ScriptedDialogs;

namespace {

// Drives the kana palette against a small SQLite database and checks which customer row or slip a
// search lands on. The search tests set text in a palette edit, send a synthetic key or click,
// then read back the list grid's current row or the number held by the fake main window. Customer
// searches reach the list through a callback that creates it on demand; slip searches act on the
// main window instead. Message boxes are recorded by a scripted dialog object, which must exist
// before the action that may raise one, so an unexpected box shows as an extra entry.
const QString kNotFound = "確認|見つかりませんでした。";

// All slips share customer code 999, so what tells them apart is the name, the slip number and the
// old number. The helper returns void because ASSERT_TRUE needs that; a failed save ends this
// helper but not the fixture that called it.
void addSlip(store::SqliteDatabase& db, int num, const QString& name, const QString& oldNum = QString()) {
    store::SlipToSave s;
    s.header.date = 44972;
    s.header.kcode = 999;
    s.header.name1 = name;
    s.header.old_num = oldNum;
    s.header.zeiritu = "2";
    store::SlipLineCells c;
    c[1] = "品" + QString::number(num);
    c[4] = "1";
    c[6] = "100";
    c[8] = "100";
    s.lines.append(c);
    s.header.zeinuki = slip::moneyFromWhole(100);
    ASSERT_TRUE(store::saveSlip(db, s, false, num).saved);
}

// Customers whose names, addresses and telephones hold the characters that
// SQL and LIKE treat specially, and slips of sundry customers likewise.
void fixture(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    // Each string is pasted into the INSERT as raw SQL, so its quotes follow SQL rules: 桜''s is
    // stored as 桜's. C++ halves the four backslashes to two, and SQLite keeps both, since a
    // backslash is an ordinary character in its literals.
    const char* rows[] = {
        "1001, 'ｶﾞｯｺｳ', '学校', '見本市1', '011-1010'",
        "1002, 'ｱｲｳ', '青井', 'a\\\\b', '03-2100'",
        "1003, 'さくら', '桜''s', '', ''",
        "1004, 'ﾏﾙ', '100%増', '', ''",
        "1005, 'ﾏﾙｲ', 'a_b', '', ''",
        "1010, 'ﾏﾂ', 'aXb', '', ''",
    };
    for (const char* r : rows)
        db.execSQL(QString("INSERT INTO kokyaku(kcode, furi, kname1, add1, tel, sime) VALUES(%1, 31)")
                       .arg(QString::fromUtf8(r)));
    addSlip(db, 3, "山田商店", "A-1");
    addSlip(db, 5, "山田'商事");
    addSlip(db, 8, "C:\\dir");
    // Slips 3, 5 and 10 contain 山田 while 8 between them does not, which gives the walking test a
    // gap to step over.
    addSlip(db, 10, "山田商店 本店");
    addSlip(db, 11, "100%増");
    addSlip(db, 12, "a_b", "O'K\\1");
    // Slips 13 and 14 are decoys: 100円 would match "100%" and aXb would match "a_b" if % and _
    // acted as wildcards, and both have higher numbers than the slips that should be found.
    addSlip(db, 13, "100円");
    addSlip(db, 14, "aXb");
}

// Members are destroyed in reverse order, so the palette goes first, then the list, and the main
// window both were built on goes last. The palette's callback captures this, so the object has to
// stay where it was built.
struct Palette {
    FakeSlipWindow main{fixture};
    std::unique_ptr<TFKOKYAKU> list;
    std::unique_ptr<TF50ON> palette;
    // Counts requests made by the palette alone; a test that calls ensureList itself leaves it
    // unchanged.
    int listRequests = 0;

    // Builds and activates the list once, then shows that same instance again on later calls, so
    // its current row and sort order survive between searches.
    TFKOKYAKU* ensureList() {
        if (!list) {
            list = std::make_unique<TFKOKYAKU>(main);
            list->FormActivate();
        }
        list->show();
        return list.get();
    }

    explicit Palette(bool mainShown = true) {
        // Set before the palette is constructed, so that the palette sees the main window's state
        // from its beginning.
        main.shown = mainShown;
        palette = std::make_unique<TF50ON>(main, [this] {
            ++listRequests;
            return ensureList();
        });
        palette->show();
        palette->FormActivate();
    }
    // Dereferences the list without a check, so a search or ensureList must have run first.
    controls::StringGrid& grid() const { return *list->SG_K; }
    QString currentCode() const { return grid().cells(0, grid().Row()); }
    int rowOf(const QString& code) const {
        for (int r = 1; r < grid().RowCount(); ++r)
            if (grid().cells(0, r) == code) return r;
        return -1;
    }
    // The palette stores each edit's 次 button in a dynamic property of the edit. An edit without
    // that property gives a null pointer, which the callers here would dereference.
    QToolButton* nextOf(QLineEdit* edit) const { return edit->property("nextOf").value<QToolButton*>(); }
    // Returns null when no button has the caption.
    QToolButton* kana(const QString& caption) const {
        for (QToolButton* b : palette->kanaButtons)
            if (b->text() == caption) return b;
        return nullptr;
    }
};

// sendEvent delivers synchronously, so the search has finished by the time this returns. Neither
// focus nor an active window is needed, as the target is named directly.
void press(QWidget* target, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// A click() would act as the left button, so the backward search needs a hand-made event. The
// buttons argument is NoButton because nothing remains held once the release is reported.
void rightRelease(QWidget* button) {
    const QPointF at(5, 5);
    QMouseEvent e(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(button, &e);
}

TEST(KanaPalette, TableOfFortyFourKanaAndBlanks) {
    Palette p;
    ASSERT_EQ(p.palette->kanaButtons.size(), 50);
    int kana = 0;
    for (QToolButton* b : p.palette->kanaButtons)
        if (!b->text().isEmpty()) ++kana;
    EXPECT_EQ(kana, 44);
    EXPECT_EQ(p.palette->windowTitle(), "50音");
    EXPECT_EQ(p.palette->kanaButtons.last()->toolTip(), "50音表を閉じます。");
    // A blank place does nothing, not even bring up the list.
    ScriptedDialogs dialogs;
    p.palette->kanaButtons.at(36)->click();
    EXPECT_EQ(p.listRequests, 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    p.palette->kanaButtons.last()->click();
    EXPECT_FALSE(p.palette->isVisible());
}

// The two マ cases show that the jump follows the list's current order. By reading, ﾏﾂ (1010)
// precedes ﾏﾙ (1004) and ﾏﾙｲ (1005); by code, 1004 is the first of the three.
TEST(KanaPalette, KanaJumps) {
    const struct {
        const char* kana;
        bool byCode;
        const char* code; // "" when nothing begins with the kana
    } cases[] = {
        {"ア", false, "1002"}, {"カ", false, "1001"}, // ｶﾞ begins with ｶ
        {"サ", false, "1003"},                        // a hiragana reading
        {"シ", false, "999"},  {"マ", false, "1010"}, {"マ", true, "1004"}, {"ヌ", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kana);
        Palette p;
        // The list has to exist before the jump here, because N5Click changes its order
        // beforehand.
        p.ensureList();
        // An empty code means one notice is expected, so one answer is scripted for it. The other
        // cases script none and then check that no box appeared.
        ScriptedDialogs jump(*c.code ? QList<int>() : QList<int>{6});
        if (c.byCode) p.list->N5Click();
        p.kana(QString::fromUtf8(c.kana))->click();
        // The column moves to 2 whether or not a row matched.
        EXPECT_EQ(p.grid().Col(), 2);
        if (*c.code) {
            EXPECT_EQ(p.currentCode(), c.code);
            EXPECT_TRUE(jump.shown().isEmpty());
        } else {
            EXPECT_EQ(p.grid().Row(), 1);
            EXPECT_EQ(jump.shown(), QStringList{kNotFound});
        }
    }
}

// Each find must treat the text literally. As wildcards, % and _ would match more than the one
// name that contains them, and "''s" finds nothing because the stored name has a single quote.
TEST(KanaPalette, CustomerFindsTakeTheTextAsTyped) {
    struct Case {
        QLineEdit* TF50ON::*edit;
        const char* text;
        const char* code; // "" when nothing matches
    };
    // "01" occurs in both 1001 and 1010; the list order puts ｶﾞｯｺｳ before ﾏﾂ, so 1001 is the one
    // reached.
    const Case cases[] = {
        {&TF50ON::Edit5, "'s", "1003"},   {&TF50ON::Edit5, "%", "1004"},
        {&TF50ON::Edit5, "_", "1005"},    {&TF50ON::Edit5, "学", "1001"},
        {&TF50ON::Edit6, "\\", "1002"},   {&TF50ON::Edit6, "見本", "1001"},
        {&TF50ON::Edit7, "2100", "1002"}, {&TF50ON::CenterEdit1, "01", "1001"}, // anywhere in the code
        {&TF50ON::Edit5, "''s", ""},      {&TF50ON::Edit5, "ない", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Palette p;
        // The member pointer is applied to the dereferenced object because unique_ptr offers no
        // ->* operator.
        QLineEdit* edit = (*p.palette).*c.edit;
        edit->setText(QString::fromUtf8(c.text));
        ScriptedDialogs dialogs(*c.code ? QList<int>() : QList<int>{6});
        press(edit, Qt::Key_Return);
        // The search itself must have created the list; stopping here keeps the next lines from
        // dereferencing a null pointer.
        ASSERT_TRUE(p.list);
        if (*c.code) {
            EXPECT_EQ(p.currentCode(), c.code);
            EXPECT_TRUE(dialogs.shown().isEmpty());
        } else {
            EXPECT_EQ(dialogs.shown(), QStringList{kNotFound});
        }
    }
}

TEST(KanaPalette, NextAndBackWalkFromTheCurrentRow) {
    Palette p;
    QLineEdit* e = p.palette->Edit5;
    // An empty edit neither searches nor brings the list up.
    p.nextOf(e)->click();
    EXPECT_EQ(p.listRequests, 0);

    // "a" is in aXb (1010) and a_b (1005). In reading order 1004 lies between them, so going
    // forward from 1010 has to pass over a row that does not match.
    e->setText("a");
    ScriptedDialogs dialogs;
    press(e, Qt::Key_Return);
    EXPECT_EQ(p.currentCode(), "1010");
    p.nextOf(e)->click();
    EXPECT_EQ(p.currentCode(), "1005");
    rightRelease(p.nextOf(e));
    EXPECT_EQ(p.currentCode(), "1010");
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // On the last row "次" does nothing; on row 1 the right button neither.
    p.grid().setCurrentCell(2, p.grid().RowCount() - 1);
    p.nextOf(e)->click();
    EXPECT_EQ(p.grid().Row(), p.grid().RowCount() - 1);
    p.grid().setCurrentCell(2, 1);
    rightRelease(p.nextOf(e));
    EXPECT_EQ(p.grid().Row(), 1);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // From row 2 the right button tests row 1 first.
    e->setText(p.grid().cells(2, 1));
    p.grid().setCurrentCell(2, 2);
    rightRelease(p.nextOf(e));
    EXPECT_EQ(p.grid().Row(), 1);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// Return picks the highest matching number: 山田 is in 3, 5 and 10, and 10 opens. A doubled quote or
// backslash matches nothing, which shows that the typed text is not unescaped on its way to the
// query.
TEST(KanaPalette, SlipFindsByName) {
    const struct {
        const char* text;
        const char* slip; // the slip on screen afterwards
        bool found;
    } cases[] = {
        {"山田", "10", true}, {"'", "5", true},       {"\\", "8", true},         {"C:\\d", "8", true},
        {"100%", "11", true}, {"a_b", "12", true},    {"%", "11", true},         {"_", "12", true},
        {"''", "", false},    {"C:\\\\d", "", false}, {"存在しない", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Palette p;
        p.palette->Edit4->setText(QString::fromUtf8(c.text));
        ScriptedDialogs dialogs(c.found ? QList<int>() : QList<int>{6});
        press(p.palette->Edit4, Qt::Key_Return);
        EXPECT_EQ(p.main.number, c.slip);
        EXPECT_EQ(dialogs.shown(), c.found ? QStringList() : QStringList{kNotFound});
        // Checks the full record of slips shown, so opening the right slip twice or passing
        // through another one first would fail too.
        EXPECT_EQ(p.main.slipsShown, c.found ? QList<qint64>{QString(c.slip).toLongLong()} : QList<qint64>());
    }
}

// A find that could not read the database says why, never that nothing
// was found, and opens nothing.
TEST(KanaPalette, ASlipFindThatCannotReadSaysWhyNotNotFound) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        SCOPED_TRACE(testing::PrintToString(kind));
        Palette p;
        p.palette->Edit4->setText("山田");
        // Planted after the palette is up, because the fixture and the windows need a readable
        // database while they are being built.
        const QString refused =
            testing_support::refusedReadBox(testing_support::plantRefusedJournal(p.main.dbPath(), kind));
        ScriptedDialogs dialogs({6});
        press(p.palette->Edit4, Qt::Key_Return);
        EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + refused});
        EXPECT_EQ(p.main.number, "");
        EXPECT_TRUE(p.main.slipsShown.isEmpty());
        // Removed while p is still alive, so that its teardown does not meet the refused journal.
        testing_support::removeRefusedJournal(p.main.dbPath());
    }
}

TEST(KanaPalette, SlipNameWalksOlderAndNewerFromTheSlipOnScreen) {
    Palette p;
    QLineEdit* e = p.palette->Edit4;
    e->setText("山田");
    // The single answer is meant for the notice at the oldest slip; the steps before it must raise
    // no box.
    ScriptedDialogs dialogs({6});
    // A new slip has no number to walk from.
    p.nextOf(e)->click();
    EXPECT_EQ(p.main.number, "");
    press(e, Qt::Key_Return);
    EXPECT_EQ(p.main.number, "10");
    p.nextOf(e)->click();
    EXPECT_EQ(p.main.number, "5");
    p.nextOf(e)->click();
    EXPECT_EQ(p.main.number, "3");
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // Nothing older than 3 matches, so the notice appears and slip 3 stays on screen. The right
    // button can therefore walk back up through 5 to 10.
    p.nextOf(e)->click();
    EXPECT_EQ(p.main.number, "3");
    EXPECT_EQ(dialogs.shown(), QStringList{kNotFound});
    rightRelease(p.nextOf(e));
    EXPECT_EQ(p.main.number, "5");
    rightRelease(p.nextOf(e));
    EXPECT_EQ(p.main.number, "10");
}

// Return searches by slip number and the 次 button by the old number. "008" finds slip 8 as a
// number, while "8" as an old number finds nothing, because slip 8 was saved without one.
TEST(KanaPalette, SlipFindsByNumberAndOwnNumber) {
    const struct {
        const char* text;
        bool own;
        const char* slip;
    } cases[] = {
        {"8", false, "8"},  {"008", false, "8"},    {"99", false, ""},     {"8 OR 1=1", false, ""},
        {"A-1", true, "3"}, {"O'K\\1", true, "12"}, {"O''K\\1", true, ""}, {"8", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Palette p;
        p.palette->S_BAN->setText(QString::fromUtf8(c.text));
        ScriptedDialogs dialogs(*c.slip ? QList<int>() : QList<int>{6});
        if (c.own)
            p.nextOf(p.palette->S_BAN)->click();
        else
            press(p.palette->S_BAN, Qt::Key_Return);
        EXPECT_EQ(p.main.number, c.slip);
        // Only the notice: a text that is no number is no SQL error.
        EXPECT_EQ(dialogs.shown(), *c.slip ? QStringList() : QStringList{kNotFound});
    }
}

TEST(KanaPalette, EditedSlipIsOfferedForSavingOnlyWhenTheTargetExists) {
    Palette p;
    p.palette->S_BAN->setText("3");
    {
        ScriptedDialogs dialogs;
        press(p.palette->S_BAN, Qt::Key_Return);
        ASSERT_EQ(p.main.number, "3");
    }
    p.main.edited = true;
    // Opening slip 3 may already have counted an offer, so the later checks compare with this
    // baseline instead of zero.
    const int offersBefore = p.main.saveOffers;
    {
        // A missing target leaves the edited slip alone, unasked.
        ScriptedDialogs dialogs({6});
        p.palette->S_BAN->setText("99");
        press(p.palette->S_BAN, Qt::Key_Return);
        EXPECT_EQ(dialogs.shown(), QStringList{kNotFound});
        EXPECT_EQ(p.main.saveOffers, offersBefore);
        EXPECT_TRUE(p.main.edited);
        EXPECT_EQ(p.main.number, "3");
    }
    {
        ScriptedDialogs dialogs;
        p.palette->S_BAN->setText("8");
        press(p.palette->S_BAN, Qt::Key_Return);
        // The target exists, so saving is offered exactly once before slip 8 replaces the edited
        // one.
        EXPECT_EQ(p.main.saveOffers, offersBefore + 1);
        EXPECT_EQ(p.main.number, "8");
    }
}

TEST(KanaPalette, SlipFindsNeedTheMainWindow) {
    Palette p(false);
    EXPECT_FALSE(p.palette->Edit4->isEnabled());
    EXPECT_FALSE(p.palette->S_BAN->isEnabled());
    p.palette->S_BAN->setText("8");
    ScriptedDialogs dialogs;
    // Disabled widgets ignore key presses and clicks, so the handlers are called directly to show
    // that they refuse on their own. Slip 8 exists, and an unguarded number search would open it.
    p.palette->S_BANEnter();
    p.palette->oldNumberClick();
    EXPECT_EQ(p.main.number, "");
    // The customer finds still work.
    p.palette->Edit5->setText("青");
    press(p.palette->Edit5, Qt::Key_Return);
    EXPECT_EQ(p.currentCode(), "1002");
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // Esc hides the palette.
    press(p.palette->Edit5, Qt::Key_Escape);
    EXPECT_FALSE(p.palette->isVisible());
}

// The palette opens to the right of the main window, pulled back inside
// the work area when that would pass its right edge, and squeezed to the
// work area's height (one scroll bar wider) when it is taller; only the
// first activation places it.
TEST(KanaPalette, FirstActivationPlacesItBesideTheMainWindow) {
    const QSize area = controls::workAreaSize();
    enum Place { Beside, PulledBack, Squeezed };
    struct Case {
        const char* name;
        int mainLeft, mainWidth, paletteHeight;
        Place place;
    };
    const Case cases[] = {
        {"room to the right", 10, 300, 400, Beside},
        {"past the right edge", area.width() - 200, 300, 400, PulledBack},
        {"taller than the work area", 10, 300, area.height() + 50, Squeezed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSlipWindow main{fixture};
        main.frame = QRect(c.mainLeft, 40, c.mainWidth, 300);
        TF50ON palette(main, [] { return nullptr; });
        // Sized before the first activation, since that is the step that reads the size and places
        // the window.
        palette.resize(palette.width(), c.paletteHeight);
        const int startWidth = palette.width();
        palette.show();
        palette.FormActivate();
        const QRect mainFrame = main.frame;
        // Measured after activation because squeezing widens the palette, and the expected left
        // edge depends on the final width.
        const int paletteFrameWidth = palette.frameGeometry().width();
        switch (c.place) {
        case Squeezed:
            EXPECT_EQ(palette.frameGeometry().height(), area.height());
            EXPECT_GT(palette.width(), startWidth);
            EXPECT_EQ(palette.frameGeometry().left(), area.width() - paletteFrameWidth);
            break;
        case PulledBack:
            EXPECT_EQ(palette.frameGeometry().left(), area.width() - paletteFrameWidth);
            break;
        case Beside:
            // On a narrow screen this case would be pulled back as well; the assertion reports
            // that as an unmet precondition instead of a wrong position.
            ASSERT_LE(mainFrame.left() + mainFrame.width() + paletteFrameWidth, area.width());
            EXPECT_EQ(palette.frameGeometry().left(), mainFrame.left() + mainFrame.width());
            break;
        }
        EXPECT_FALSE(palette.firstActivationPending());
        // Later activations leave where the user put it.
        palette.move(5, palette.y());
        palette.FormActivate();
        EXPECT_EQ(palette.x(), 5);
    }
}

} // namespace
