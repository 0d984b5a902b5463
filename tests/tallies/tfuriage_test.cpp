// The slip list offscreen over a fixture database and the stand-in main
// window: the list and its filter, opening a slip, marks, deleting marked
// slips, the old-number column, and the window's files.
#include "controls/string_grid.h"
#include "lookup/fake_slip_window.h"
#include "named_file_faults.h"
#include "platform/look.h"
#include "platform/text_file.h"
#include "platform/window_files.h"
#include "tallies/tfuriage.h"
#include "tally_fixture.h"
#include "test_support.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <memory>

using lookup_fixture::FakeSlipWindow;
using tallies::TFURIAGE;
using tally_fixture::day;
using tally_fixture::slipOf;
using testing_support::ScriptedDialogs;

namespace {

// Slips 2 and 3 share a date, so the list needs a second sort key, and the dates do not follow the
// numbers. The totals cover a zero, a negative and a large amount. Tests that count rows or name
// slips rely on exactly these four.
void fixture(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    const tally_fixture::Line one{"品", "", "1", "", "", "", "100", "", ""};
    auto add = [&](int num, int date, int kcode, const QString& name, const QString& total) {
        tally_fixture::Slip s = slipOf(num, date, kcode, name, "", "", 0, {one});
        s.zeikomi = slip::moneyFromText(total).value();
        s.title = QString("件名%1").arg(num);
        tally_fixture::addSlip(db, s);
    };
    add(1, day(2020, 4, 1), 1001, "山田商店", "1100");
    add(2, day(2020, 4, 3), 1002, "鈴木工業", "0");
    add(3, day(2020, 4, 3), 1001, "山田商店", "-2200");
    add(4, day(2020, 4, 2), 999, "諸口", "12345678");
}

// main stands before w because the window is built on a reference to it: members are destroyed in
// reverse order, so the window goes first and can still use main while it ends.
struct List {
    FakeSlipWindow main;
    std::unique_ptr<TFURIAGE> w;
    explicit List(bool filter = false, const std::function<void(const QString&)>& prepare = fixture)
        : main(prepare) {
        // Set before the window is made, so a filtered list starts on customer 1001. An unfiltered
        // list ignores it and shows all four slips.
        main.code = "1001";
        w = std::make_unique<TFURIAGE>(main, filter);
    }
    // The activation handler is called directly instead of waiting for the window system to
    // activate an offscreen window. Closing without this step writes no settings files, so tests
    // of the files need it too.
    void open() {
        w->resize(981, 400);
        w->show();
        w->FormActivate();
    }
    controls::StringGrid& grid() const { return *w->SGG; }
    // Reads from row 1, below the captions, and stops at the first row without a slip number, so
    // the numbered filler rows are left out. Empty cells stay as empty fields: a slip with no
    // amount, old number or mark ends in "|||".
    QStringList rows(std::initializer_list<int> cols) const {
        QStringList out;
        for (int r = 1; r < grid().RowCount() && !grid().cells(2, r).isEmpty(); ++r) {
            QStringList cells;
            for (int c : cols)
                cells << grid().cells(c, r);
            out << cells.join('|');
        }
        return out;
    }
    // Sent straight to the grid and handled before the call returns, so a test can check the
    // result on its next line. For a character key the text has to be passed as well as the key
    // code.
    void key(int key, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w->SGG, &e);
    }
    // Gives -1 for a slip that is not listed. Positions change after a delete or a new query, so
    // look the row up again instead of keeping it.
    int rowOf(const QString& num) const {
        for (int r = 1; r < grid().RowCount(); ++r)
            if (grid().cells(2, r) == num) return r;
        return -1;
    }
    // Toggles: a second call for the same slip takes the mark off. The key also moves the
    // selection down, which is why the row is selected anew on each call.
    void mark(const QString& num) {
        grid().setCurrentCell(1, rowOf(num));
        key(Qt::Key_Space, " ");
    }
    // Asks the database and not the grid, so a slip that only vanished from the screen is still
    // counted.
    int count(const QString& table) const {
        return main.db->getTable("SELECT COUNT(*) FROM " + table).fieldAsString(0).toInt();
    }
};

// The order is date descending, then slip number descending: 3 comes before 2 on 2020/04/03, then
// 4, then 1. A total of zero shows as an empty cell, a negative one with its minus sign.
TEST(SlipListWindow, EverySlipNewestFirstWithItsColumns) {
    List l;
    ScriptedDialogs none;
    l.open();
    EXPECT_EQ(l.rows({0, 1, 2, 3, 4, 5, 6, 7}),
              (QStringList{"1|2020/04/03|3|山田商店|件名3|-2200||", "2|2020/04/03|2|鈴木工業|件名2|||",
                           "3|2020/04/02|4|諸口|件名4|12345678||", "4|2020/04/01|1|山田商店|件名1|1100||"}));
    // True exactly when there are at least 5 rows, the captions and four slips: with 20 rows the
    // right side is 5 + 15 = 20, with 3 it stays 5 and the check fails. Filler rows are therefore
    // allowed.
    EXPECT_EQ(l.grid().RowCount(), 5 + std::max(0, l.grid().RowCount() - 5));
    EXPECT_EQ(l.w->windowTitle(), "売上一覧");
    // Number, slip number and name columns together keep their width.
    EXPECT_EQ(l.grid().colWidth(0) + l.grid().colWidth(2) + l.grid().colWidth(3),
              TFURIAGE::kDefaultNameWidth);
    // The sum above would also hold with this column at width 0 and the name column taking all the
    // space, so the slip number gets a lower bound of its own.
    EXPECT_GE(l.grid().colWidth(2), 48);
}

// A code that is empty or not a number turns the filter off, while a valid number without slips
// gives an empty list. "10a1" and "1003" keep these two outcomes apart.
TEST(SlipListWindow, FilterOfTheCustomerInTheMainWindow) {
    const struct {
        const char* what;
        QString code;
        QStringList slips;
    } cases[] = {
        {"customer 1001", "1001", {"3", "1"}},
        {"sundry customer", "999", {"4"}},
        {"empty code shows every slip", "", {"3", "2", "4", "1"}},
        {"letters show every slip", "10a1", {"3", "2", "4", "1"}},
        {"a customer without slips", "1003", {}},
    };
    List l(true);
    ScriptedDialogs none;
    l.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        l.main.code = c.code;
        // The same window is queried again for each case, so the code must be read at every query.
        // Going from four slips to none in the last case also shows that old rows are cleared.
        l.w->QDATA_ITIRAN();
        EXPECT_EQ(l.rows({2}), c.slips);
    }
}

TEST(SlipListWindow, EmptyDatabaseShowsNumberedEmptyRows) {
    List l(false,
           [](const QString& folder) { platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()}); });
    ScriptedDialogs none;
    l.open();
    EXPECT_TRUE(l.rows({2}).isEmpty());
    // Row 27 lies far below any data, so its number comes from the filling of the grid and not
    // from a slip.
    EXPECT_EQ(l.grid().cells(0, 27), "27");
    EXPECT_EQ(l.grid().cells(2, 27), "");
}

TEST(SlipListWindow, EnterOpensTheSlipAndAnEmptyRowNothing) {
    List l;
    ScriptedDialogs none;
    l.open();
    l.grid().setCurrentCell(1, l.rowOf("4"));
    l.key(Qt::Key_Return);
    EXPECT_EQ(l.main.slipsShown, QList<qint64>{4});
    EXPECT_EQ(l.main.number, "4");
    EXPECT_TRUE(l.w->isVisible());
    // The last row is a filler row as long as the grid has more rows than slips; the assertion
    // below stops the test if that no longer holds.
    const int empty = l.grid().RowCount() - 1;
    ASSERT_EQ(l.grid().cells(2, empty), "");
    l.grid().setCurrentCell(1, empty);
    // If the selection had stayed on slip 4, Enter would open that slip again and the failure
    // would seem to concern empty rows.
    ASSERT_EQ(l.grid().Row(), empty);
    l.key(Qt::Key_Return);
    EXPECT_EQ(l.main.slipsShown, QList<qint64>{4});
}

TEST(SlipListWindow, AnEditedSlipIsOfferedForSavingFirst) {
    List l;
    ScriptedDialogs none;
    l.open();
    l.main.edited = true;
    // The answer false means the offer did not clear the way, so the double click must end there
    // without showing slip 2.
    l.main.saveOfferAnswer = [] { return false; };
    l.grid().setCurrentCell(1, l.rowOf("2"));
    l.w->SGGDblClick();
    EXPECT_EQ(l.main.saveOffers, 1);
    EXPECT_TRUE(l.main.slipsShown.isEmpty());
}

TEST(SlipListWindow, SpaceMarksAndMovesDownEmptyRowsTakeNoMark) {
    List l;
    ScriptedDialogs none;
    l.open();
    l.mark("3");
    EXPECT_TRUE(l.w->marked(l.rowOf("3")));
    EXPECT_EQ(l.grid().Row(), l.rowOf("3") + 1);
    EXPECT_EQ(l.grid().cells(7, l.rowOf("3")), "1");
    l.mark("3");
    EXPECT_FALSE(l.w->marked(l.rowOf("3")));
    // Four slips fill rows 1 to 4, so row 8 is a numbered row without a slip.
    l.grid().setCurrentCell(1, 8);
    l.key(Qt::Key_Space, " ");
    EXPECT_FALSE(l.w->marked(8));
    // The input method's key marks as Space does.
    l.grid().setCurrentCell(1, l.rowOf("1"));
    QInputMethodEvent ime;
    ime.setCommitString(" ");
    QApplication::sendEvent(l.w->SGG, &ime);
    EXPECT_TRUE(l.w->marked(l.rowOf("1")));
}

// Each case lists one answer per dialog, 6 for yes and 7 for no, used in the order the messages
// appear. Slips are deleted from the top of the grid down, not in the order they were marked:
// marking 1 then 3 tells the main window of 3, then 1. In the failing case slip 2 comes first, and
// slip 1 is still deleted after it.
TEST(SlipListWindow, DeletingMarkedSlipsAsATable) {
    const QString ask = "選択行を削除します。\r\n\r\n";
    const struct {
        const char* what;
        QStringList marked;
        bool refuse2;
        QString onScreen;
        bool edited;
        QList<int> answers;
        QStringList messages;
        QStringList left;
        QStringList told; // deleted slips the main window heard of
        QString onScreenAfter;
    } cases[] = {
        {"two marked",
         {"1", "3"},
         false,
         "",
         false,
         {6, 6, 6},
         {ask, "本当に削除しますか？\r\n\r\n2 件削除します。", "2 / 2 の伝票を削除しました。\r\n\r\n"},
         {"2", "4"},
         {"3", "1"},
         ""},
        {"one failing is rolled back and not counted",
         {"1", "2"},
         true,
         "",
         false,
         {6, 6, 6, 6, 6},
         {ask, "本当に削除しますか？\r\n\r\n2 件削除します。", "SQL Error(002)",
          "請求№ 2 の伝票が削除が出来ませんでした。\r\n\r\n", "1 / 2 の伝票を削除しました。\r\n\r\n"},
         {"3", "2", "4"},
         {"1"},
         ""},
        {"the slip open in the main window",
         {"4"},
         false,
         "4",
         true,
         {6, 6, 6},
         {ask, "本当に削除しますか？\r\n\r\n1 件削除します。", "1 / 1 の伝票を削除しました。\r\n\r\n"},
         {"3", "2", "1"},
         {"4"},
         ""},
        {"nothing marked",
         {},
         false,
         "",
         false,
         {6, 6},
         {ask, "選択数がゼロです。\r\n\r\n選択するには『 スペースキー 』を押して下さい。 \r\n\r\n戻ります。"},
         {"3", "2", "4", "1"},
         {},
         ""},
        {"no to the second question",
         {"1"},
         false,
         "",
         false,
         {6, 7},
         {ask, "本当に削除しますか？\r\n\r\n1 件削除します。"},
         {"3", "2", "4", "1"},
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        List l;
        // The trigger aborts any delete of slip 2 from kvo2, which gives a real SQL error for one
        // slip while the others can still go. It has to exist before N4Click runs.
        if (c.refuse2)
            l.main.db->execSQL("CREATE TRIGGER keep2 BEFORE DELETE ON kvo2 WHEN old.num=2 BEGIN "
                               "SELECT RAISE(ABORT, 'kept'); END");
        l.main.number = c.onScreen;
        l.main.edited = c.edited;
        ScriptedDialogs dialogs(c.answers);
        l.open();
        for (const QString& num : c.marked)
            l.mark(num);
        l.w->N4Click();
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(l.rows({2}), c.left);
        EXPECT_EQ(l.main.deletedSlips, c.told);
        EXPECT_EQ(l.main.number, c.onScreenAfter);
        // Marks do not survive the reload after a delete.
        if (c.messages.last().endsWith("削除しました。\r\n\r\n")) {
            // All rows are checked because slips move up: with 3 and 1 deleted, row 1 holds slip
            // 2, and a mark kept by position would now select a slip nobody marked.
            for (int r = 1; r < l.grid().RowCount(); ++r)
                EXPECT_FALSE(l.w->marked(r));
        }
        // Compares the stored slips with the listed ones, so a failed delete has to leave its row
        // in the table as well as on the screen.
        EXPECT_EQ(l.count("kvo2"), c.left.size());
    }
}

// A width of -1 is the hidden state. The file records it by the presence of a seventh line and
// drops that line when the column is shown again, so the line count tells the two states apart.
TEST(SlipListWindow, OldNumberColumnHiddenIsRememberedAsTheLastLine) {
    FakeSlipWindow main(fixture);
    ScriptedDialogs none;
    {
        // The block ends this window before its files are read and before the second window is
        // made from them.
        TFURIAGE w(main);
        w.show();
        w.FormActivate();
        EXPECT_EQ(w.SGG->colWidth(6), 80);
        w.N2Click();
        EXPECT_EQ(w.SGG->colWidth(6), -1);
        w.close();
        EXPECT_FALSE(w.isVisible());
    }
    const auto lines = testing_support::fileLines(main.folder + "URIAGE.ixi");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->size(), 7);
    EXPECT_EQ(lines->last(), "[OLD_NUM]=1");
    // Eight columns at four bytes each make 32 bytes.
    EXPECT_EQ(testing_support::readBytes(main.folder + "uriage_cell.ixi").size(), 32);
    TFURIAGE again(main);
    // Checked before show and FormActivate: the constructor alone already restores the hidden
    // column.
    EXPECT_EQ(again.SGG->colWidth(6), -1);
    again.show();
    again.FormActivate();
    again.N2Click();
    EXPECT_EQ(again.SGG->colWidth(6), 80);
    again.close();
    EXPECT_EQ(testing_support::fileLines(main.folder + "URIAGE.ixi")->size(), 6);
}

TEST(SlipListWindow, ClosedBeforeItsFirstActivationWritesNothing) {
    FakeSlipWindow main(fixture);
    ScriptedDialogs none;
    {
        TFURIAGE w(main);
        // The window is closed and then destroyed at the end of the block, so neither step may
        // create a file.
        w.close();
    }
    EXPECT_FALSE(QFile::exists(main.folder + "URIAGE.ixi"));
    EXPECT_FALSE(QFile::exists(main.folder + "uriage_cell.ixi"));
}

// A file counts only if it has at least eight widths and none is corrupt. Then the first eight
// apply; otherwise the defaults replace the whole set, not just the bad entry. The -1 in the last
// column is accepted, the -7 in column 4 is not.
TEST(SlipListWindow, WidthFilesWholeShortLongAndCorrupt) {
    const QVector<int> defaults = {0, 80, 0, 413, 300, 80, 80, -1};
    const struct {
        const char* what;
        QVector<int> stored;
        int col4;
    } cases[] = {
        {"whole", {25, 90, 40, 300, 222, 70, 60, -1}, 222},
        {"short gives the defaults", {25, 90, 40, 300}, 300},
        {"long applies the first eight", {25, 90, 40, 300, 211, 70, 60, -1, 5, 5}, 211},
        {"corrupt gives the defaults", {25, 90, 40, 300, -7, 70, 60, -1}, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSlipWindow main([&](const QString& folder) {
            fixture(folder);
            platform::writeCellWidthFile(folder + "uriage_cell.ixi", c.stored);
        });
        TFURIAGE w(main);
        EXPECT_EQ(w.SGG->colWidth(4), c.col4);
        // Here 300 in column 4 stands for "defaults were used", so column 1 must be 80, and 90
        // otherwise. A new case that stores 300 in column 4 would be given the wrong expectation.
        EXPECT_EQ(w.SGG->colWidth(1), c.col4 == 300 ? defaults[1] : 90);
    }
}

// The window's place file, with the old-number column hidden.
const QStringList kStoredList = {"[TOP]=10",      "[LEFT]=20",       "[WIDTH]=900", "[HEIGHT]=300",
                                 "[SG_WIDTH]=880", "[SG_HEIGHT]=240", "[OLD_NUM]=1"};

// A use of the list: made, opened, resized (so that its close has something
// to write), closed and ended.
void useList(FakeSlipWindow& main) {
    TFURIAGE w(main);
    w.show();
    w.FormActivate();
    w.resize(w.width() + 30, w.height() + 20);
    w.close();
}

// One failed read of "URIAGE.ixi" at the opening, every later read of it
// good: the close writes nothing over it ("[OLD_NUM]=1" stays), and the
// person is told once with the cause.
TEST(SlipListSettingsOnce, OneFailedReadLeavesTheFile) {
    for (const int error : testing_support::kReadErrors) {
        SCOPED_TRACE(error);
        FakeSlipWindow main([](const QString& folder) {
            fixture(folder);
            testing_support::writeBytes(folder + "URIAGE.ixi", testing_support::cp932Lines(kStoredList));
        });
        // One answer is supplied because exactly one message is expected during the whole use.
        ScriptedDialogs dialogs({1});
        {
            testing_support::NamedFileFaults faults("URIAGE.ixi", platform::FileOp::Open, error);
            useList(main);
            // Makes sure the fault really struck; without it the test would judge an ordinary use
            // in which the file is rightly rewritten.
            ASSERT_TRUE(faults.failed());
        }
        // Read after the fault's block has ended, so the check itself cannot meet the injected
        // error.
        EXPECT_EQ(testing_support::readBytes(main.folder + "URIAGE.ixi"), testing_support::cp932Lines(kStoredList));
        const QStringList told = dialogs.messages().filter("URIAGE.ixi");
        ASSERT_EQ(told.size(), 1) << dialogs.messages().join("\n").toStdString();
        EXPECT_TRUE(told[0].contains(platform::errnoWords(error)));
        // The filter above finds the one message that names the file; this rules out any other
        // message beside it.
        EXPECT_EQ(dialogs.messages().size(), 1);
    }
}

// With every read good each of its settings files is opened once for the
// use, and the close keeps what the file had that the person did not change.
TEST(SlipListSettingsOnce, EachFileIsOpenedOnceForAUse) {
    FakeSlipWindow main([](const QString& folder) {
        fixture(folder);
        testing_support::writeBytes(folder + "URIAGE.ixi", testing_support::cp932Lines(kStoredList));
        testing_support::writeBytes(folder + "PRINT.ixi", "[JUSYOTOKOKYAKU2]=1\r\n");
    });
    ScriptedDialogs none;
    // Without a file name or an error it injects nothing and only counts opens. It must exist
    // before the window is made, since the constructor reads settings too.
    testing_support::NamedFileFaults counts;
    useList(main);
    for (const char* name : {"URIAGE.ixi", "PRINT.ixi"})
        EXPECT_EQ(counts.opens(name), 1) << name;
    const auto lines = testing_support::fileLines(main.folder + "URIAGE.ixi");
    ASSERT_TRUE(lines);
    // Shows that the close did save. Otherwise a single open could simply come from a use that
    // never got as far as writing.
    EXPECT_NE(*lines, kStoredList) << "the new size is written";
    EXPECT_EQ(lines->last(), "[OLD_NUM]=1");
    EXPECT_TRUE(none.shown().isEmpty());
}

// A place file larger than any settings file is a read that failed: said
// once (by its read), and neither the close nor the end replaces it.
TEST(SlipListSettingsOnce, AFileTooLargeIsKeptAndSaidOnce) {
    // The file begins with well-formed settings lines, so reading only its first part would look
    // like a success. The padding takes it 100 KB and more past the limit.
    const QByteArray large = testing_support::cp932Lines(kStoredList) +
                             QByteArray(platform::kMaxSettingsFileBytes + 100 * 1024, 'x');
    FakeSlipWindow main([&](const QString& folder) {
        fixture(folder);
        testing_support::writeBytes(folder + "URIAGE.ixi", large);
    });
    ScriptedDialogs dialogs({1});
    useList(main);
    // Compared byte for byte: a rewrite from defaults or from a shortened read would change the
    // size.
    EXPECT_EQ(testing_support::readBytes(main.folder + "URIAGE.ixi"), large);
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join("\n").toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains("大きすぎるため読み込みません"));
}

TEST(SlipListWindow, UnwritableFilesAreReportedAndTheWindowStillCloses) {
    List l;
    // Made after the constructor has read the widths, so the trouble appears when the window saves
    // them on closing.
    testing_support::writeUnwritableFile(l.main.folder + "uriage_cell.ixi", "x");
    ScriptedDialogs dialogs({6});
    l.open();
    l.w->close();
    EXPECT_FALSE(l.w->isVisible());
    // One message in total: the failure is not repeated, and the other settings file causes none.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains("uriage_cell.ixi"));
}

} // namespace

namespace {

// A cell as the grid's drawing handler paints it.
QImage paintedCell(controls::StringGrid& grid, int col, int row) {
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(grid.font());
    p.setBrush(grid.fixedColor());
    controls::StringGrid::DrawState state;
    state.fixed = true;
    grid.OnDrawCell(p, col, row, image.rect(), state);
    return image;
}

TEST(SlipListWindow, CaptionsAreDrawnWhite) {
    List l;
    ScriptedDialogs none;
    l.open();
    for (const auto& [col, caption] : {std::pair{0, "№"}, {3, "顧　　　客　　　名"}, {5, "金　額"}}) {
        QImage expected(200, 20, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            // The painter has its own block so that it is finished before the image is compared.
            // Font, brush and size must match those in paintedCell, or the images would differ for
            // reasons other than the caption and its colour.
            QPainter p(&expected);
            p.setFont(l.grid().font());
            p.setBrush(l.grid().fixedColor());
            p.setPen(Qt::white);
            mainwindow::SlipWindow::CENTERYOSE(p, expected.rect(), QString::fromUtf8(caption));
        }
        EXPECT_EQ(paintedCell(l.grid(), col, 0), expected) << caption;
    }
}

} // namespace
