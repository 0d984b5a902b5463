// The customer list offscreen over a fixture database: order, IDX, marks,
// sorts, reload, the hand-over, the delete with its usage check, the
// export's bytes and continuous printing through the list.
#include "controls/string_grid.h"
#include "lookup/fake_slip_window.h"
#include "lookup/tfkokyaku.h"
#include "platform/day_number.h"
#include "platform/text_codec.h"
#include "store/customer_delete.h"
#include "store/customer_record.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

using lookup::TFKOKYAKU;
using lookup_fixture::FakeSlipWindow;
using testing_support::ScriptedDialogs;

namespace {

// Codes, readings and names; 999 comes with the schema.
void addCustomers(const QString& folder) {
    store::SqliteDatabase db(folder + "Tamv.tvd");
    // Each string fills the columns in the order of the INSERT below. The address of 1002 reaches
    // the database with two backslashes and is listed with one; the doubled quote in the name of
    // 1003 is SQL's way to write one apostrophe; 1004 has NULL in its text columns, which the list
    // has to show as empty cells.
    const char* rows[] = {
        "1001, 'ｶﾞｯｺｳ', '学校', '本校', '1234567', '見本市1', '二階', '011-1', 20",
        "1002, 'ｱｲｳ', '青井', '', '', 'a\\\\b', '', '', 31",
        "1003, 'さくら', '桜''s', '', '', '', '', '', 31",
        "1004, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 31",
    };
    for (const char* r : rows)
        db.execSQL(QString("INSERT INTO kokyaku(kcode, furi, kname1, kname2, zip, add1, add2, tel, sime) "
                           "VALUES(%1)")
                       .arg(QString::fromUtf8(r)));
    // The numbers a customer read needs.
    db.execSQL("UPDATE kokyaku SET keisyou='様', hasuu=0, zeisyori=0, kzan=0, szan=0, kaisi=0, ikatu='', "
               "mei_prn='' WHERE kcode<>999");
}

// A loaded list over the four customers above and 999, ready for a test to act on.
struct ListWindow {
    // Declared before the list, which is built on it; members are destroyed in reverse order, so
    // the list goes first.
    FakeSlipWindow main{addCustomers};
    std::unique_ptr<TFKOKYAKU> list = std::make_unique<TFKOKYAKU>(main);
    ListWindow() { list->FormActivate(); }
    controls::StringGrid& grid() const { return *list->SG_K; }
    QString cell(int col, int row) const { return grid().cells(col, row); }
    // Reads down from row 1, below the headings, and stops at the first empty code, because the
    // grid has more rows than customers.
    QStringList codes() const {
        QStringList out;
        for (int r = 1; r < grid().RowCount() && !cell(0, r).isEmpty(); ++r)
            out << cell(0, r);
        return out;
    }
    // Position in the list plus one for the heading row: 1003 is at index 1 after loading, so its
    // row is 2. A code that is not listed gives -1 + 1 = 0, the heading row, so callers must ask
    // for codes that are there.
    int rowOf(const QString& code) const { return static_cast<int>(codes().indexOf(code)) + 1; }
};

// Delivers the key press straight to the widget and returns once it is handled, so the window
// needs no focus and the result can be checked on the next line.
void press(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &e);
}

TEST(CustomerList, LoadsByReadingWithIndexAndCount) {
    ListWindow l;
    EXPECT_EQ(l.list->windowTitle(), "顧客一覧");
    // NULL readings first, then by the stored text.
    EXPECT_EQ(l.codes(), QStringList({"1004", "1003", "1002", "1001", "999"}));
    EXPECT_EQ(l.cell(2, 0), "顧客名　　　[ 5 件 ]");
    // In halfwidth katakana the voicing mark is a character of its own, so ｶﾞ already fills both
    // bytes of the index.
    EXPECT_EQ(l.cell(1, l.rowOf("1001")), "ｶﾞ");
    EXPECT_EQ(l.cell(1, l.rowOf("1002")), "ｱｲ");
    EXPECT_EQ(l.cell(1, l.rowOf("1003")), "さ");
    EXPECT_EQ(l.cell(1, l.rowOf("1004")), "");
    EXPECT_EQ(l.cell(5, l.rowOf("1002")), "a\\b");
    EXPECT_EQ(l.cell(2, l.rowOf("1003")), "桜's");
    const int r = l.rowOf("1001");
    EXPECT_EQ(QStringList({l.cell(3, r), l.cell(4, r), l.cell(5, r), l.cell(6, r), l.cell(7, r)}),
              QStringList({"本校", "1234567", "見本市1", "二階", "011-1"}));
    // Empty rows fill the window; the mark columns stay hidden.
    EXPECT_GT(l.grid().RowCount(), 6);
    EXPECT_EQ(l.grid().colWidth(8), -1);
    EXPECT_EQ(l.grid().colWidth(9), -1);
}

// The index is as much of the reading as fits into two CP932 bytes without splitting a character.
// Halfwidth kana and ASCII take one byte and hiragana two, so ｱさくら gives ｱ: さ would need bytes two
// and three and is left out. The wave dash in the last row comes back as its fullwidth form, since
// the text passes through CP932 and back.
TEST(CustomerList, IndexCutsOnCharacterBoundaries) {
    const struct {
        const char* furi;
        const char* idx;
    } cases[] = {{"ｶﾞｯｺｳ", "ｶﾞ"},
                 {"ｱ", "ｱ"},
                 {"ｱさくら", "ｱ"},
                 {"さくら", "さ"},
                 {"ab", "ab"},
                 {"", ""},
                 // A character the file cannot hold takes one byte, as '?'.
                 {"𠀋ｱｲ", "?ｱ"},
                 {"ｱ𠀋ｲ", "ｱ?"},
                 {"𠀋𠀋ｱ", "??"},
                 {"〜ｱ", "～"}};
    for (const auto& c : cases)
        EXPECT_EQ(TFKOKYAKU::IDX(QString::fromUtf8(c.furi)), QString::fromUtf8(c.idx)) << c.furi;
}

// A reload over a list that was longer shows nothing of the earlier rows.
TEST(CustomerList, ReloadOfFewerCustomersLeavesNoEarlierRow) {
    ListWindow l;
    ASSERT_EQ(l.codes().size(), 5);
    // Both changes go straight to the database, so the list still shows its five old rows until it
    // is loaded again.
    l.main.db->execSQL("DELETE FROM kokyaku WHERE kcode IN (1003, 1004)");
    l.main.db->execSQL("UPDATE kokyaku SET kname2='分校' WHERE kcode=1001");
    l.list->QKYAKU_ITIRAN();
    EXPECT_EQ(l.codes(), QStringList({"1002", "1001", "999"}));
    EXPECT_EQ(l.cell(3, l.rowOf("1001")), "分校");
    EXPECT_EQ(l.cell(2, 0), "顧客名　　　[ 3 件 ]");
    // Rows 4 and 5 held customers before the reload. The loop covers the hidden columns too, where
    // a leftover mark would not be seen on screen.
    for (int r = 4; r < l.grid().RowCount(); ++r)
        for (int c = 0; c < TFKOKYAKU::kColumns; ++c)
            EXPECT_EQ(l.cell(c, r), "") << c << "," << r;
}

// An empty table leaves the number blank instead of showing 0, with both spaces around it kept;
// 1234 gets a thousands separator.
TEST(CustomerList, CountCaptionOfEmptyAndLargeTables) {
    const struct {
        int customers;
        const char* caption;
    } cases[] = {{0, "顧客名　　　[  件 ]"}, {1234, "顧客名　　　[ 1,234 件 ]"}};
    for (const auto& c : cases) {
        FakeSlipWindow main;
        // The schema brings customer 999, which would make the counts 1 and 1235.
        main.SQL_EXE("DELETE FROM kokyaku");
        // One transaction around the inserts spares a separate commit for each of the 1,234 rows.
        main.SQL_EXE("BEGIN");
        // The codes run from 2000 to 3233 and share one reading, so the first row also shows that
        // the lowest code leads among equal readings.
        for (int i = 0; i < c.customers; ++i)
            main.SQL_EXE("INSERT INTO kokyaku(kcode, furi) VALUES(?, 'ｱ')", {2000 + i});
        main.SQL_EXE("COMMIT");
        TFKOKYAKU list(main);
        list.FormActivate();
        EXPECT_EQ(list.SG_K->cells(2, 0), QString::fromUtf8(c.caption));
        EXPECT_EQ(list.SG_K->cells(0, 1), c.customers ? "2000" : "");
    }
}

TEST(CustomerList, MarksSortAndReload) {
    ListWindow l;
    controls::StringGrid& g = l.grid();
    g.setCurrentCell(2, 1);
    press(&g, Qt::Key_Space, " ");
    EXPECT_EQ(l.cell(8, 1), "1");
    // Space marks the row and moves one down, so the two presses that follow mark rows 2 and 3
    // without moving the cursor by hand.
    EXPECT_EQ(g.Row(), 2);
    press(&g, Qt::Key_Space, " ");
    press(&g, Qt::Key_Space, " ");
    EXPECT_EQ(l.cell(8, 2), "1");
    EXPECT_EQ(l.cell(8, 3), "1");
    // The cursor now stands on row 4, so it is put back on row 3 to press Space on a marked row.
    g.setCurrentCell(2, 3);
    press(&g, Qt::Key_Space, " ");
    EXPECT_EQ(l.cell(8, 3), "") << "a second Space clears the mark";
    // An empty row takes no mark.
    g.setCurrentCell(2, 7);
    press(&g, Qt::Key_Space, " ");
    EXPECT_EQ(l.cell(8, 7), "");

    // Code order; marks travel with their rows.
    l.list->N5Click();
    // The marks were set on rows 1 and 2, which held 1004 and 1003. After sorting by code these
    // two are in rows 5 and 4, and the marks must be found there.
    EXPECT_EQ(l.codes(), QStringList({"999", "1001", "1002", "1003", "1004"}));
    EXPECT_EQ(l.cell(8, l.rowOf("1004")), "1");
    EXPECT_EQ(l.cell(8, l.rowOf("1003")), "1");
    EXPECT_EQ(l.cell(8, l.rowOf("1002")), "");

    // Activation without a change keeps order and marks.
    l.list->FormActivate();
    // 999 in front means the code order survived; a reload would have put 1004 first again.
    EXPECT_EQ(l.codes().first(), "999");
    // A registration elsewhere reloads at the next activation.
    ASSERT_TRUE(store::KOKYAKU_NOTIFY(l.main.folder, QDateTime::currentDateTime().addSecs(60)));
    l.list->FormActivate();
    EXPECT_EQ(l.codes().first(), "1004");
    for (int r = 1; r < g.RowCount(); ++r)
        EXPECT_EQ(l.cell(8, r), "") << r;

    l.list->N12Click();
    // Row 5 is the last of the five customers and row 6 the first empty one.
    EXPECT_EQ(l.cell(8, 5), "1");
    EXPECT_EQ(l.cell(8, 6), "") << "empty rows stay unmarked";
    l.list->N13Click();
    EXPECT_EQ(l.cell(8, 1), "");
}

// With an input method switched on, Space may arrive as committed or composed text instead of a
// key press. Committed fullwidth space and a started composition both mark the row, while an event
// with neither text leaves it alone.
TEST(CustomerList, SpaceMarksAlsoThroughTheInputMethod) {
    const struct {
        const char* what;
        std::function<void(QWidget*)> send;
        bool marks;
    } cases[] = {
        {"Space", [](QWidget* g) { press(g, Qt::Key_Space, " "); }, true},
        {"Space committed by the input method",
         [](QWidget* g) {
             // The constructor takes the text being composed; what is finished goes in through
             // setCommitString, so here the composition is empty and the commit is not.
             QInputMethodEvent e(QString(), {});
             e.setCommitString("　");
             QApplication::sendEvent(g, &e);
         },
         true},
        {"a key the input method composes",
         [](QWidget* g) {
             QInputMethodEvent e("ｓ", {});
             QApplication::sendEvent(g, &e);
         },
         true},
        {"the input method clearing its text",
         [](QWidget* g) {
             QInputMethodEvent e(QString(), {});
             QApplication::sendEvent(g, &e);
         },
         false},
        // The keysym 229 of a keyboard with that letter is no input method.
        {"the letter å",
         [](QWidget* g) {
             // The numbers after the modifiers are the native scan code and the native virtual
             // key, so 229 arrives as the latter. Windows reports that same value for a key its
             // input method has taken, and the row must not be marked by mistake for it.
             QKeyEvent e(QEvent::KeyPress, Qt::Key_Aring, Qt::NoModifier, 0x22, 229, 0, "å");
             QApplication::sendEvent(g, &e);
         },
         false},
        {"a letter", [](QWidget* g) { press(g, Qt::Key_A, "a"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow l;
        l.grid().setCurrentCell(2, 2);
        c.send(&l.grid());
        EXPECT_EQ(l.cell(8, 2), c.marks ? "1" : "");
        // A mark moves the cursor from row 2 to row 3; an ignored event leaves it in place.
        EXPECT_EQ(l.grid().Row(), c.marks ? 3 : 2);
    }
}

// Return hands the current row's code to the main window. The question comes up when a name is
// shown there, and answering no (7) hands nothing over and leaves the focus alone.
TEST(CustomerList, HandOverToTheMainWindow) {
    struct Case {
        const char* what;
        const char* shownName;
        QList<int> answers;
        bool handedOver;
    } cases[] = {
        {"nothing shown: no question", "", {}, true},
        {"a name shown, yes", "誰か", {6}, true},
        {"a name shown, no", "誰か", {7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow l;
        l.main.name = QString::fromUtf8(c.shownName);
        l.grid().setCurrentCell(2, l.rowOf("1001"));
        ScriptedDialogs dialogs(c.answers);
        press(&l.grid(), Qt::Key_Return);
        EXPECT_EQ(l.main.handedOver, c.handedOver ? QStringList{"1001"} : QStringList());
        // The slip takes the keys after a hand-over.
        EXPECT_EQ(l.main.focus, c.handedOver ? QStringList{"grid"} : QStringList());
        // The expected box follows from the script: a case with an answer expects the one
        // question, a case without expects silence.
        EXPECT_EQ(dialogs.messages(),
                  c.answers.isEmpty()
                      ? QStringList()
                      : QStringList{"顧客データを読み込みます。\r\n\r\n既存のデータは上書きされます。"});
    }
}

TEST(CustomerList, HandOverWithoutTheMainWindowGoesToTheHooks) {
    ListWindow l;
    // With the main window not shown, a double click looks to the two hooks instead. Each is a
    // pair: whether its window is visible, and what receives the code.
    l.main.shown = false;
    QStringList statement, tally;
    l.list->statementWindow = {[] { return false; }, [&](const QString& c) { statement << c; }};
    l.list->salesTally = {[] { return true; }, [&](const QString& c) { tally << c; }};
    l.grid().setCurrentCell(2, l.rowOf("1002"));
    l.list->SG_KDblClick();
    l.grid().setCurrentCell(2, 8); // an empty row
    l.list->SG_KDblClick();
    EXPECT_TRUE(statement.isEmpty());
    EXPECT_EQ(tally, QStringList({"1002"}));
    // Both windows now count as visible, and the statement window receives 1003.
    l.list->statementWindow.visible = [] { return true; };
    l.grid().setCurrentCell(2, l.rowOf("1003"));
    l.list->SG_KDblClick();
    EXPECT_EQ(statement, QStringList({"1003"}));
    EXPECT_TRUE(l.main.handedOver.isEmpty());
}

// The window's files that cannot be written are reported, each by name, and
// the list closes as usual.
TEST(CustomerList, ClosesWhenItsFilesCannotBeWritten) {
    ListWindow l;
    l.list->show();
    // Folders in the files' places stop the writes, also for root.
    const QStringList files{l.main.folder + "KOKYAKU.ixi", l.main.folder + "kokyaku_cell.ixi"};
    for (const QString& f : files)
        ASSERT_TRUE(QDir().mkpath(f));
    l.list->move(l.list->x() + 7, l.list->y());
    // One answer for each of the two files, since the failure of the first does not keep the
    // second from being tried.
    ScriptedDialogs dialogs({6, 6});
    // close() returns true when the window accepts the close, so the failed writes did not hold it
    // open.
    EXPECT_TRUE(l.list->close());
    EXPECT_FALSE(l.list->isVisible());
    QStringList expected;
    for (const QString& f : files)
        expected << "ファイル [ " + f + " ] を保存できませんでした。";
    EXPECT_EQ(dialogs.messages(), expected);
}

TEST(CustomerList, ExportIsCp932WithTenTabsPerRow) {
    ListWindow l;
    // A low window keeps the number of empty rows small; they are exported too.
    l.list->resize(l.list->width(), 200);
    l.grid().setCurrentCell(2, l.rowOf("1001"));
    l.list->N12Click();
    QString chosen;
    // The hook is static and this lambda refers to local variables, so it must be reset before the
    // test ends or a later export would call into objects that are gone.
    TFKOKYAKU::chooseExportFile = [&](QWidget*, const QString& proposed) {
        chosen = proposed;
        return l.main.folder + "list.txt";
    };
    {
        ScriptedDialogs dialogs({6, 1});
        l.list->N14Click();
        EXPECT_EQ(dialogs.messages().last(), "終了しました。");
    }
    TFKOKYAKU::chooseExportFile = nullptr;
    EXPECT_EQ(chosen, "MIRUSOKA請求書顧客データ.txt");
    // The Japanese text is given as bytes, so the comparison does not lean on the program's own
    // conversion.
    auto sjis = [](const char* hex) { return QByteArray::fromHex(hex); };
    QByteArray expected = "code\tIDX\t" + sjis("8cda8b7196bc814081408140") + "[ 5 " + sjis("8c8f") + " ]\t" +
                          sjis("8cda8b7196bc8251") + "\t" + sjis("81a7") + "\t" + sjis("8f5a8f8a") + "\t" +
                          sjis("8f5a8f8a8251") + "\ttel\t\t\t\r\n";
    // Eight tabs stand before the 1, which puts the mark in column 8; two more close the row of
    // eleven cells.
    expected += "1004\t\t\t\t\t\t\t\t1\t\t\r\n";
    expected += "1003\t" + sjis("82b3") + "\t" + sjis("8df7") + "'s\t\t\t\t\t\t1\t\t\r\n";
    // A hex escape in C++ swallows hex digits that follow it, so these have to be followed by
    // another escape or the end of the literal.
    expected += "1002\t\xb1\xb2\t" + sjis("90c288e4") + "\t\t\ta\\b\t\t\t1\t\t\r\n";
    expected += "1001\t\xb6\xde\t" + sjis("8a778d5a") + "\t" + sjis("967b8d5a") + "\t1234567\t" +
                sjis("8ca9967b8e73") + "1\t" + sjis("93f18a4b") + "\t011-1\t1\t\t\r\n";
    expected += "999\t\xbc\xae\t" + sjis("8f948cfb") + "\t\t\t\t\t\t1\t\t\r\n";
    // Rows from 6 on have no customer, yet each is written as ten tabs and a line end.
    for (int r = 6; r < l.grid().RowCount(); ++r)
        expected += "\t\t\t\t\t\t\t\t\t\t\r\n";
    EXPECT_EQ(testing_support::readBytes(l.main.folder + "list.txt"), expected);
}

// Without a stand-in the program's own file dialog asks for the name, and
// leaves nothing in the home folder.
TEST(CustomerList, ExportAsksThroughTheFileDialogAndLeavesNothingInHome) {
    ListWindow l;
    const QString target = l.main.folder + "list.txt";
    const QStringList homeBefore = testing_support::entriesUnder(QDir::homePath());
    // The cancelled choice has to come first: after a successful export the target would exist,
    // and its absence could no longer be checked.
    for (const QString& choice : {QString(), target}) {
        // The answer is set up before the click, because the click does not return until the
        // dialog has been dealt with.
        const auto seen = testing_support::answerNextFileDialog(choice);
        // Cancelling ends the export after the question, so the closing notice needs an answer
        // only in the second round.
        ScriptedDialogs dialogs(choice.isEmpty() ? QList<int>{6} : QList<int>{6, 1});
        l.list->N14Click();
        ASSERT_TRUE(seen->shown);
        EXPECT_EQ(QFileInfo(seen->proposed.value(0)).fileName(), "MIRUSOKA請求書顧客データ.txt");
        EXPECT_EQ(QFileInfo::exists(target), !choice.isEmpty());
    }
    EXPECT_EQ(testing_support::entriesUnder(QDir::homePath()), homeBefore);
}

TEST(CustomerList, ExportStopsWithAMessageWhenItCannotWriteEverything) {
    const QString question = "顧客リストをテキスト(TAB区切り)ファイルに出力します。";
    // Message is left empty where it depends on the target path or the address and is filled in
    // below. The genuine question mark has its own row because '?' also stands in for a character
    // CP932 cannot hold, and the export must tell the two apart.
    const struct {
        const char* what;
        const char* name; // the name of customer 1002
        bool folderInTheWay;
        QString message;
        bool written;
    } cases[] = {
        {"a character CP932 cannot hold", "𠮷野家", false,
         "[ 𠮷野家 ] の「𠮷」はファイルに出力できません。\r\n\r\n出力を中止しました。", false},
        {"one in the middle of an address", nullptr, false, QString(), false},
        {"characters only CP932 holds", "①㈱髙～", false, "終了しました。", true},
        {"a question mark", "何?", false, "終了しました。", true},
        {"the file cannot be written", "青井", true, QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow l;
        const QString target = l.main.folder + "list.txt";
        QString message = c.message;
        if (c.name) {
            l.main.db->execSQL("UPDATE kokyaku SET kname1=? WHERE kcode=1002", {QString::fromUtf8(c.name)});
        } else {
            l.main.db->execSQL("UPDATE kokyaku SET add1='東京都😀区' WHERE kcode=1002");
            message = "[ 東京都😀区 ] の「😀」はファイルに出力できません。\r\n\r\n出力を中止しました。";
        }
        if (c.folderInTheWay) {
            // A folder with something in it can be neither written as a file nor removed by a
            // plain delete, so the export has to fail.
            ASSERT_TRUE(QDir().mkpath(target + "/held"));
            message = "[ " + target + " ] に出力できませんでした。";
        } else {
            // The earlier contents show whether an export that stops has touched the file.
            testing_support::writeBytes(target, "earlier");
        }
        // The name or address was changed in the database, and the export writes what the list
        // holds, so the list is loaded again first.
        l.list->QKYAKU_ITIRAN();
        TFKOKYAKU::chooseExportFile = [&target](QWidget*, const QString&) { return target; };
        {
            ScriptedDialogs dialogs({6, 1});
            l.list->N14Click();
            EXPECT_EQ(dialogs.messages(), (QStringList{question, message}));
        }
        TFKOKYAKU::chooseExportFile = nullptr;
        if (c.folderInTheWay) {
            EXPECT_TRUE(QFileInfo(target + "/held").isDir());
        } else if (c.written) {
            // Reading the bytes back through CP932 shows that the name survived without
            // replacement characters.
            const QString text = platform::fromCp932(testing_support::readBytes(target));
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.name))) << text.toStdString();
        } else {
            // A character that cannot be written stops the export with the old file still
            // complete, not half overwritten.
            EXPECT_EQ(testing_support::readBytes(target), "earlier");
        }
    }
}

} // namespace
