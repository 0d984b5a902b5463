// The period tally window offscreen over a fixture database and the
// stand-in main window: the period and its file, the three lists and
// their buttons, sorts and stored widths, closing, printing and the
// preview, and a period of 100,000 slips.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "fake_printer_wrapper.h"
#include "lookup/fake_slip_window.h"
#include "named_file_faults.h"
#include "platform/look.h"
#include "platform/day_number.h"
#include "platform/file_faults.h"
#include "platform/picture_format.h"
#include "platform/printer_wrapper.h"
#include "platform/text_file.h"
#include "sheet_fixture.h"
#include "tallies/tally_files.h"
#include "tallies/tsyuukei2.h"
#include "tally_fixture.h"
#include "test_support.h"

#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QToolButton>
#include <memory>

using lookup_fixture::FakeSlipWindow;
using tallies::TSYUUKEI2;
using tally_fixture::day;
using tally_fixture::Line;
using tally_fixture::slipOf;
using testing_support::ScriptedDialogs;

namespace {

// The two fixed texts are a unit and a cost rate of 70.0 that ignores the cost passed in: ナット
// costs 100 on 250 and still carries 70.0. A rate expected to follow the amounts must therefore be
// worked out by the tally.
Line line(const QString& item, const QString& qty, const QString& amount, const QString& cost) {
    return {item, "", qty, "個", "", "", amount, cost, "70.0"};
}

// Slips 1 to 3 lie in April 2020 and make four lines worth 1000 + 250 + 200 + 50 = 1500, the grand
// total several tests expect. Slip 3 falls on the last day of the period and slip 4 on the day
// after, so both sides of the end date are covered.
void fixture(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    tally_fixture::addSlip(db,
                           slipOf(1, day(2020, 4, 1), 1001, "山田商店", "", "佐藤", 0,
                                  {line("ボルト", "10", "1000", "700"), line("ナット", "5", "250", "100")}));
    // This slip has a number text of its own, "K-7", which the lists show in place of 2, and the
    // tax kind 1, shown as 内税 where the 0 of the others reads 外税.
    tally_fixture::addSlip(db, slipOf(2, day(2020, 4, 15), 1002, "鈴木工業", "K-7", "田中", 1,
                                      {line("ボルト", "2", "200", "140")}));
    tally_fixture::addSlip(
        db, slipOf(3, day(2020, 4, 30), 1001, "山田商店", "", "", 0, {line("座金", "1", "50", "10")}));
    tally_fixture::addSlip(db,
                           slipOf(4, day(2020, 5, 1), 1003, "翌月", "", "", 0, {line("翌", "1", "1", "1")}));
    // Written last and read as the window is made, so a test that wants another period calls this
    // fixture first and then overwrites the file.
    tallies::writePeriodFile(folder + "DATE2.ixi", day(2020, 4, 1), day(2020, 4, 30));
}

// The tally window over the fake main window, on a test printer whose
// preview only notes what the sender file said.
struct Tally {
    // Declared ahead of the window because the window is built on a reference to it and must be
    // gone before it is.
    FakeSlipWindow main;
    QStringList events; // "customer list", "main shown", "preview [sender]", ...
    std::unique_ptr<TSYUUKEI2> w;
    // Borrowed: the printer belongs to whoever received it from makePrinter. It stays null until
    // that factory has run, and points to the printer made last.
    platform::FakePrinterWrapper* printer = nullptr;

    // The folder is filled through the main window first, then the hooks are set, and the tally
    // window is made last, because it reads its period during construction. The hooks are static
    // and capture this fixture, so two fixtures must not be alive at once.
    explicit Tally(const std::function<void(const QString&)>& prepare = fixture) : main(prepare) {
        TSYUUKEI2::makePrinter = [this] {
            auto p = std::make_unique<platform::FakePrinterWrapper>(QStringList{"office"});
            p->setPdfFileName(main.folder + "printed.pdf");
            printer = p.get();
            return p;
        };
        TSYUUKEI2::openPreviewWindow = [this](TSYUUKEI2& t) {
            // The sender file is read at the moment the preview opens, because the window puts
            // "[]=ROOT" back once the preview returns. A missing file counts as an empty text
            // instead of stopping the test.
            events << "preview " +
                          testing_support::fileLines(main.folder + "PREV_SENDER.ixi")
                              .value_or(QStringList())
                              .join("") +
                          QString(" pages %1").arg(t.PP1().PageCount());
        };
        TSYUUKEI2::Neighbours n;
        n.customerList = [this] { events << "customer list"; };
        n.kanaPalette = [this] { events << "kana palette"; };
        n.hideCustomerList = [this] { events << "customer list hidden"; };
        n.showMainWindow = [this] { events << "main shown"; };
        w = std::make_unique<TSYUUKEI2>(main, n);
    }
    // The window goes first, while the main window, the event list and the factory it may use
    // still exist. The factory is then replaced, since the old one holds a pointer to this
    // fixture.
    ~Tally() {
        w.reset();
        TSYUUKEI2::makePrinter = [] { return std::make_unique<platform::QtPrinterWrapper>(); };
    }
    // Activation is called by hand so that it does not depend on the platform delivering it
    // offscreen. A window closed without it writes no files, so tests of closing need this step.
    void open() {
        w->show();
        w->FormActivate();
    }
    // Gives the chosen columns of each row as one text joined with "|". A negative from skips the
    // fixed rows; the per-person test passes 2 because its person rows are themselves fixed. A
    // column the row does not hold comes out empty.
    QStringList rows(const tallies::TallyList& l, std::initializer_list<int> cols, int from = -1) const {
        QStringList out;
        for (int r = from < 0 ? l.fixedRows : from; r < l.rows.size(); ++r) {
            QStringList cells;
            for (int c : cols)
                cells << l.rows[r].value(c);
            out << cells.join('|');
        }
        return out;
    }
    QString file(const QString& name) const { return main.folder + name; }
};

TEST(PeriodTallyWindow, PeriodFromTheFileAsTextAndAnEmptyStart) {
    Tally t;
    ScriptedDialogs none;
    // The dates are checked before open(), so they come from construction and not from the
    // activation.
    EXPECT_EQ(t.w->DTP1->date(), QDate(2020, 4, 1));
    EXPECT_EQ(t.w->DTP2->date(), QDate(2020, 4, 30));
    EXPECT_EQ(t.w->DATE_TXT->text(), "2020年04月01日");
    EXPECT_EQ(t.w->DATE_TXT2->text(), "2020年04月30日");
    EXPECT_EQ(t.w->statusPanels[1]->text(), platform::statusBarDate(QDate::currentDate()));
    t.open();
    EXPECT_EQ(t.w->windowTitle(), "集計");
    EXPECT_FALSE(t.w->URI_BTN->isChecked() || t.w->TAN_BTN->isChecked() || t.w->HIN_BTN->isChecked());
    EXPECT_FALSE(t.w->HIN_BTN->isVisibleTo(t.w.get()));
    EXPECT_EQ(t.w->SG1->cells(3, 0), "品名");
    EXPECT_EQ(t.w->SG1->cells(3, 1), tallies::kGrandTotalLabel);
    // Nothing is tallied at the start: the total row has its label, but the amount stays empty
    // until a list button is pressed.
    EXPECT_EQ(t.w->SG1->cells(9, 1), "");
    EXPECT_EQ(t.w->SG1->cells(12, 0), "原価率");
}

// The file holds pairs of doubles, 16 bytes to a pair. With two pairs the second one counts, bytes
// that give no dates fall back to today, and a fraction of a day is cut and not rounded: 5 January
// + 0.99 is still 5 January.
TEST(PeriodTallyWindow, PeriodFileOfEveryShape) {
    const double a = day(2021, 1, 5), b = day(2021, 2, 6), c = day(2022, 3, 7), d = day(2022, 4, 8);
    const struct {
        const char* what;
        QByteArray bytes;
        QDate first, last;
    } cases[] = {
        {"sixteen bytes", tallies::periodBytes(a, b), {2021, 1, 5}, {2021, 2, 6}},
        {"thirtytwo bytes",
         tallies::periodBytes(a, b) + tallies::periodBytes(c, d),
         {2022, 3, 7},
         {2022, 4, 8}},
        {"garbage", QByteArray("\xff\xfe garbage that is no date at all"), QDate::currentDate(),
         QDate::currentDate()},
        {"time of day", tallies::periodBytes(a + 0.99, b + 0.01), {2021, 1, 5}, {2021, 2, 6}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Tally t([&](const QString& folder) {
            // The shared fixture writes its own DATE2.ixi, so the bytes of the case have to come
            // after it.
            fixture(folder);
            testing_support::writeBytes(folder + "DATE2.ixi", k.bytes);
        });
        EXPECT_EQ(t.w->DTP1->date(), k.first);
        EXPECT_EQ(t.w->DTP2->date(), k.last);
    }
}

TEST(PeriodTallyWindow, SalesListOfThePeriod) {
    Tally t;
    ScriptedDialogs none;
    t.open();
    t.w->URI_BTN->click();
    EXPECT_TRUE(t.w->URI_BTN->isChecked());
    EXPECT_TRUE(t.w->URI_FLG);
    // The item button was hidden at the start and appears once there is a list for it to tally.
    EXPECT_TRUE(t.w->HIN_BTN->isVisibleTo(t.w.get()));
    // Default rows skip the captions and the grand total. Slip 1 gives two lines with the same
    // number, slip 2 shows its own text K-7, and slip 4 of 1 May is left out.
    EXPECT_EQ(t.rows(t.w->salesList(), {0, 1, 2, 3, 9, 15, 16}),
              (QStringList{"1|2020/04/01|1|ボルト|1000|外税|佐藤", "2|2020/04/01|1|ナット|250|外税|佐藤",
                           "3|2020/04/15|K-7|ボルト|200|内税|田中", "4|2020/04/30|3|座金|50|外税|"}));
    EXPECT_EQ(t.w->SG1->cells(9, 1), "1500");
    // Grid row 0 holds the captions and row 1 the grand total, so the second line of the list is
    // in row 3.
    EXPECT_EQ(t.w->SG1->cells(3, 3), "ナット");
    // The grand total takes no cursor; the first line does.
    EXPECT_EQ(t.w->SG1->Row(), 2);
    t.w->SG1->setCurrentCell(3, 1);
    EXPECT_EQ(t.w->SG1->Row(), 2);
}

TEST(PeriodTallyWindow, PerPersonTallyAndTopRow) {
    Tally t;
    ScriptedDialogs none;
    t.open();
    t.w->TAN_BTN->click();
    EXPECT_TRUE(t.w->TAN_FLG);
    EXPECT_FALSE(t.w->URI_FLG);
    EXPECT_EQ(t.w->gridOnView(), t.w->SGT);
    const tallies::TallyList& l = t.w->personTally();
    // Captions, grand total and three persons: 佐藤, 田中 and the empty name of slip 3, which is
    // tallied as a person of its own and comes first.
    EXPECT_EQ(l.fixedRows, 5);
    // Under the caption 原価率, as in the total row, the cost rate; the cost
    // of 田中's 内税 slip without the 12 yen of tax it holds.
    EXPECT_EQ(l.rows.at(0).at(12), "原価率");
    // 佐藤 has 1000 + 250 = 1250 with a cost of 700 + 100 = 800, so a margin of 450 and a rate of
    // 64. For 田中 the cost is 140 - 12 = 128, which leaves 72 of 200 and also gives 64.
    EXPECT_EQ(t.rows(l, {3, 9, 10, 11, 12}, 2).mid(0, 3),
              (QStringList{"|50|10|40|20", "佐藤|1250|800|450|64", "田中|200|128|72|64"}));
    // Starts the cursor below the first line row, so that the move to the top is visible. The top
    // is row 5, just under the fixed rows 0 to 4, and not row 2 as in the sales list.
    t.w->SGT->setCurrentCell(3, 7);
    t.w->SpeedButton3Click();
    EXPECT_EQ(t.w->SGT->Row(), 5);
    t.w->SpeedButton5Click();
    EXPECT_EQ(t.w->SGT->Row(), t.w->SGT->RowCount() - 1);
    EXPECT_EQ(t.w->SGT->colWidth(0), t.w->SG1->colWidth(0));
}

TEST(PeriodTallyWindow, ItemTallyOfTheListBuiltLastAndHiddenByADateChange) {
    Tally t;
    ScriptedDialogs none;
    t.open();
    // The sales list is deliberately not built here, so the item tally has to take its lines from
    // the per-person list.
    t.w->TAN_BTN->click();
    t.w->HIN_BTN->click();
    EXPECT_TRUE(t.w->HIN_FLG);
    EXPECT_EQ(t.w->gridOnView(), t.w->SGH);
    // ボルト keeps two rows, 10 pieces under 外税 and 2 under 内税, because lines of different tax kinds
    // are not added together.
    EXPECT_EQ(t.rows(t.w->itemTally(), {0, 3, 5, 9, 15}),
              (QStringList{"1|ナット|5|250|外税", "2|ボルト|10|1000|外税", "3|ボルト|2|200|内税",
                           "4|座金|1|50|外税"}));
    EXPECT_EQ(t.w->SGH->cells(9, 1), "1500");
    // A width of -1 marks a hidden column. The failing column's number is printed, since the loop
    // would otherwise not tell which one it was.
    for (int c : {1, 2, 7, 8, 11, 13, 14, 16, 17, 18})
        EXPECT_EQ(t.w->SGH->colWidth(c), -1) << c;
    EXPECT_GT(t.w->SGH->colWidth(3), 0);
    EXPECT_EQ(t.w->SGH->Row(), 2);
    EXPECT_EQ(t.w->SGH->Col(), 3);
    // The longer period would take in slip 4 of 1 May. The change hides the item button and renews
    // the date text but runs no tally.
    t.w->DTP2->setDate(QDate(2020, 5, 31));
    EXPECT_FALSE(t.w->HIN_BTN->isVisibleTo(t.w.get()));
    EXPECT_EQ(t.w->DATE_TXT2->text(), "2020年05月31日");
    // The lists are not built again until a list button is pressed.
    EXPECT_EQ(t.w->salesList().rows.size(), 2);
}

TEST(PeriodTallyWindow, CustomerListHandsOverOneCustomer) {
    Tally t;
    ScriptedDialogs none;
    t.open();
    // An empty code must leave the window as it was, without pressing the list button.
    t.w->SYUUKEI_CALL("");
    EXPECT_FALSE(t.w->URI_BTN->isChecked());
    t.w->SYUUKEI_CALL("1001");
    EXPECT_TRUE(t.w->URI_BTN->isChecked());
    // The button is down although the flag stays off, which sets a list handed over for one
    // customer apart from one the button built. The closing test relies on the same difference: a
    // hand-over writes no width file.
    EXPECT_FALSE(t.w->URI_FLG);
    // Customer 1001 has slips 1 and 3, and slip 1 has two lines, hence three rows; slip 2 of
    // customer 1002 is gone.
    EXPECT_EQ(t.rows(t.w->salesList(), {2, 13}), (QStringList{"1|1001", "1|1001", "3|1001"}));
    t.w->SpeedButton1Click();
    t.w->SpeedButton12Click();
    EXPECT_EQ(t.events, (QStringList{"customer list", "kana palette"}));
}

TEST(PeriodTallyWindow, SortsOfThePopupMenu) {
    Tally t;
    ScriptedDialogs none;
    t.open();
    t.w->URI_BTN->click();
    t.w->N1Click();
    EXPECT_EQ(t.rows(t.w->salesList(), {0, 3}).mid(0, 4),
              (QStringList{"1|ナット", "2|ボルト", "3|ボルト", "4|座金"}));
    t.w->N3Click();
    EXPECT_EQ(t.rows(t.w->salesList(), {13}).mid(0, 4), (QStringList{"1001", "1001", "1001", "1002"}));
    t.w->N2Click();
    EXPECT_EQ(t.rows(t.w->salesList(), {1, 2}).mid(0, 4),
              (QStringList{"2020/04/01|1", "2020/04/01|1", "2020/04/15|K-7", "2020/04/30|3"}));
    // A sort moves the lines alone. The grand total keeps its row and its 1500.
    EXPECT_EQ(t.w->SG1->cells(9, 1), "1500");
}

// The period and the window's place are written at each close after activation, but a width file
// needs its list to have been built by its button. The cases run from no list to all three.
TEST(PeriodTallyWindow, ClosingWritesTheFilesOfTheListsBuilt) {
    const struct {
        const char* what;
        std::function<void(TSYUUKEI2&)> act;
        QStringList widthFiles;
    } cases[] = {
        {"nothing built", [](TSYUUKEI2&) {}, {}},
        {"per-person only", [](TSYUUKEI2& w) { w.TAN_BTN->click(); }, {"tanto_kei_cell.ixi"}},
        {"customer hand-over only", [](TSYUUKEI2& w) { w.SYUUKEI_CALL("1001"); }, {}},
        {"all three",
         [](TSYUUKEI2& w) {
             w.URI_BTN->click();
             w.TAN_BTN->click();
             w.HIN_BTN->click();
         },
         {"hinmei_kei_cell.ixi", "tanto_kei_cell.ixi", "uriage_kei_cell.ixi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tally t;
        ScriptedDialogs none;
        t.open();
        c.act(*t.w);
        // Changing a date after the lists were built has two uses: the period written must be the
        // one now shown, with the end date untouched, and the width files must still be written
        // although the lists no longer fit the period.
        t.w->DTP1->setDate(QDate(2019, 12, 1));
        t.w->close();
        EXPECT_FALSE(t.w->isVisible());
        EXPECT_EQ(t.events, (QStringList{"customer list hidden", "main shown"}));
        EXPECT_TRUE(QFile::exists(t.file("SYUUKEI.ixi")));
        EXPECT_EQ(tallies::readPeriodFile(t.file("DATE2.ixi")),
                  std::make_pair(double(day(2019, 12, 1)), double(day(2020, 4, 30))));
        QStringList written;
        // The names are tried in the order the cases give theirs, since the two lists are compared
        // with their order.
        for (const char* f : {"hinmei_kei_cell.ixi", "tanto_kei_cell.ixi", "uriage_kei_cell.ixi"})
            if (QFile::exists(t.file(f))) written << f;
        EXPECT_EQ(written, c.widthFiles);
        for (const QString& f : written)
            EXPECT_EQ(testing_support::fileLines(t.file(f))->size(), 19);
    }
}

// Without FormActivate the window has no settings of its own to keep, so the place file is not
// created and the period stays as it was. The main window must come back all the same.
TEST(PeriodTallyWindow, ClosedBeforeItsFirstActivationWritesNothing) {
    Tally t;
    ScriptedDialogs none;
    t.w->close();
    EXPECT_FALSE(QFile::exists(t.file("SYUUKEI.ixi")));
    EXPECT_EQ(tallies::readPeriodFile(t.file("DATE2.ixi")),
              std::make_pair(double(day(2020, 4, 1)), double(day(2020, 4, 30))));
    EXPECT_TRUE(t.events.contains("main shown"));
}

// A period file whose read failed as the window opened keeps its bytes:
// the dates shown stood in for it, whatever the person then did, and the
// close says which file it left and why.
TEST(PeriodTallyWindow, APeriodFileThatCouldNotBeReadIsNotWrittenOver) {
    for (const int error : {EIO, ESTALE, EPERM}) {
        SCOPED_TRACE(error);
        bool failed = false;
        // Fails the first read of DATE2.ixi and lets later ones through, with 0 meaning no fault.
        // The comparison below needs this, because the test reads the same file itself.
        platform::setFileFaultHook([&](platform::FileOp op) {
            if (op != platform::FileOp::Read || failed || platform::faultName() != "DATE2.ixi") return 0;
            failed = true;
            return error;
        });
        Tally t;
        // Taken off as soon as the window is made: the hook refers to locals of this loop, and the
        // rest of the test is about what the window remembers and not about a second fault.
        platform::setFileFaultHook({});
        // Without this check the test could pass with no read having failed, and so prove nothing.
        ASSERT_TRUE(failed);
        const QByteArray before = testing_support::readBytes(t.file("DATE2.ixi"));
        ScriptedDialogs dialogs({6});
        t.open();
        // The person's own change of date does not make the period fit to be written; the close
        // must still leave the bytes alone.
        t.w->DTP1->setDate(QDate(2019, 12, 1));
        t.w->close();
        EXPECT_FALSE(t.w->isVisible());
        EXPECT_EQ(testing_support::readBytes(t.file("DATE2.ixi")), before);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages()[0], "[ " + t.file("DATE2.ixi") +
                                             " ]（読み込めなかったため、上書きしません）\r\n" +
                                             platform::errnoWords(error));
        EXPECT_TRUE(t.events.contains("main shown"));
    }
}

TEST(PeriodTallyWindow, UnwritableFilesAreReportedAndTheWindowStillCloses) {
    Tally t;
    QFile::remove(t.file("DATE2.ixi"));
    // Put in place after the window has read its period, so that opening goes well and the writing
    // at the close is what fails.
    testing_support::writeUnwritableFile(t.file("DATE2.ixi"), tallies::periodBytes(1, 2));
    testing_support::writeUnwritableFile(t.file("uriage_kei_cell.ixi"), "1\r\n");
    ScriptedDialogs dialogs({6, 6});
    t.open();
    t.w->URI_BTN->click();
    t.w->close();
    EXPECT_FALSE(t.w->isVisible());
    // The period file is reported first and the widths second. The failure of the first must not
    // keep the second from being tried, nor either of them keep the window open.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages()[0].contains("DATE2.ixi"));
    EXPECT_TRUE(dialogs.messages()[1].contains("uriage_kei_cell.ixi"));
    EXPECT_TRUE(t.events.contains("main shown"));
}

TEST(PeriodTallyWindow, StoredWidthsShortLongCorruptAndTheirReset) {
    // Line n of the file, counted from 0, is the width of column n. A short file leaves the later
    // columns at their defaults, as with 60 for column 5; the long one has 30 lines, more than
    // there are columns; a line that is no number leaves column 3 at 305.
    const struct {
        const char* what;
        QByteArray file;
        int col3, col5;
    } cases[] = {
        {"none", {}, 305, 60},
        {"short", "40\r\n70\r\n50\r\n222\r\n", 222, 60},
        {"long", QByteArray("40\r\n70\r\n50\r\n211\r\n155\r\n99\r\n").repeated(5), 211, 99},
        {"corrupt", "40\r\n70\r\n50\r\nwide\r\n", 305, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tally t([&](const QString& folder) {
            fixture(folder);
            // Empty bytes stand for no file at all, which is a different case from an empty file.
            if (!c.file.isEmpty()) testing_support::writeBytes(folder + "uriage_kei_cell.ixi", c.file);
        });
        ScriptedDialogs dialogs({6, 6});
        t.open();
        t.w->URI_BTN->click();
        EXPECT_EQ(t.w->SG1->colWidth(3), c.col3);
        EXPECT_EQ(t.w->SG1->colWidth(5), c.col5);
        // The reset asks, deletes the file and then confirms, hence two scripted answers. The
        // first case has no file to delete and must show the same two boxes.
        t.w->URI_BTNMouseUp();
        EXPECT_FALSE(QFile::exists(t.file("uriage_kei_cell.ixi")));
        EXPECT_EQ(dialogs.messages(),
                  (QStringList{"グリッドのセル幅設定を初期化しますか？", "初期化しました。"}));
        // The grid keeps its widths until the list is built again.
        EXPECT_EQ(t.w->SG1->colWidth(3), c.col3);
        t.w->URI_BTN->click();
        EXPECT_EQ(t.w->SG1->colWidth(3), 305);
    }
}

TEST(PeriodTallyWindow, PrintAndPreviewFollowTheListButton) {
    Tally t;
    ScriptedDialogs none;
    t.open();
    // Printing with no list built sends nothing to the printer, whereas the preview does open, on
    // 0 pages.
    t.w->SpeedButton6Click();
    EXPECT_EQ(t.printer->log().count("endDoc"), 0);
    // Before any list the preview opens on nothing.
    t.w->SpeedButton15Click();
    // The sender file names this window while the preview is open and is back at "[]=ROOT"
    // afterwards, as the next line checks.
    EXPECT_EQ(t.events.last(), "preview []=SYUUKEI2 pages 0");
    EXPECT_EQ(testing_support::fileLines(t.file("PREV_SENDER.ixi"))->join(""), "[]=ROOT");

    t.w->URI_BTN->click();
    t.w->SpeedButton15Click();
    EXPECT_EQ(t.events.last(), "preview []=SYUUKEI2 pages 1");
    EXPECT_TRUE(t.w->PP1().GetPage(0).texts().size() > 0);
    bool titled = false;
    for (const auto& op : t.w->PP1().GetPage(0).texts())
        titled = titled || op.text == "売 上 一 覧 表";
    EXPECT_TRUE(titled);
    // Prints the pages the preview recorded. The count of endDoc goes to 1 here, so the preview
    // itself ended no document on the printer.
    t.w->printAgain();
    EXPECT_EQ(t.printer->log().count("endDoc"), 1);
    EXPECT_EQ(t.printer->orientation(), platform::PageOrientation::Landscape);

    // The sheet follows the button pressed last: the same preview call now records the item tally
    // under another title.
    t.w->HIN_BTN->click();
    t.w->SpeedButton15Click();
    titled = false;
    for (const auto& op : t.w->PP1().GetPage(0).texts())
        titled = titled || op.text == "商品別売上集計表";
    EXPECT_TRUE(titled);
    t.w->SpeedButton6Click();
    EXPECT_EQ(t.printer->log().count("endDoc"), 2);
}

TEST(PeriodTallyWindow, CancelledPrinterDialogOpensNoPreviewAndLeavesTheFiles) {
    Tally t;
    ScriptedDialogs none;
    t.open();
    t.w->URI_BTN->click();
    t.w->SpeedButton15Click();
    const int recorded = t.w->PP1().PageCount();
    const int previews = int(t.events.size());
    // A value the window's preview would not write, so any touch of the file by the cancelled call
    // would show.
    platform::writeLinesCp932(t.file("PREV_SENDER.ixi"), {"[]=KVO"});
    t.printer->setDialogAnswer([](platform::PrinterSettings&) { return false; });
    t.w->SpeedButton15Click();
    EXPECT_EQ(t.w->PRN_CANCEL, 1);
    EXPECT_EQ(int(t.events.size()), previews);
    // The pages of the earlier preview must outlast the cancel, so recording may not begin before
    // the dialog is accepted.
    EXPECT_EQ(t.w->PP1().PageCount(), recorded);
    EXPECT_EQ(testing_support::fileLines(t.file("PREV_SENDER.ixi"))->join(""), "[]=KVO");
    t.w->SpeedButton6Click();
    EXPECT_EQ(t.printer->log().count("endDoc"), 0);
}

// The texts a grid cell draws: a paint device that keeps the text of every
// drawing and draws nothing.
class TextCatcher : public QPaintDevice {
public:
    // Filled in drawing order by the engine, which holds a reference to this list.
    QStringList texts;
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // The figures must agree with one another, since fonts are scaled by them: 2000 pixels at 96
    // to the inch are 2000 / 96 * 25.4 = 529 mm.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 2000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 529;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // AllFeatures tells QPainter that the engine can do everything itself, so the painter has
        // no reason to emulate a drawing and turn it into some other call.
        explicit Engine(QStringList& texts) : QPaintEngine(AllFeatures), texts_(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // The override is what keeps the text: the base class would turn it into shapes, and the
        // characters would be lost.
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts_ << item.text(); }
        Type type() const override { return User; }

    private:
        QStringList& texts_;
    };
    // Mutable because paintEngine() is const and yet has to hand out a pointer through which the
    // engine can be changed.
    mutable Engine engine_{texts};
};

// What the grid shows in a cell, as its drawing routine draws it.
QString shownText(controls::StringGrid* grid, int col, int row) {
    TextCatcher catcher;
    {
        // The inner block ends the painter before the texts are read and while its device still
        // exists.
        QPainter p(&catcher);
        p.setFont(grid->font());
        grid->OnDrawCell(p, col, row, QRect(0, 0, 400, 24), {});
    }
    return catcher.texts.join(QString());
}

// Every rate and margin on paper is the text of the same cell on screen,
// in the total, the person and the line rows: 61.75 % is 61.8 on both, and
// a 内税 slip of 11,000 with a cost of 5,500 shows 50.0 on both.
TEST(PeriodTallyWindow, PrintedRatesAndMarginsAreTheTextsOnScreen) {
    Tally t([](const QString& folder) {
        platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
        store::SqliteDatabase db(folder + "Tamv.tvd");
        const int april = day(2020, 4, 10);
        tally_fixture::addComputedSlip(db, {1, april, "佐藤", slip::kSotozei, 2, {{"", "1", "400", "247"}}});
        tally_fixture::addComputedSlip(db,
                                       {2, april, "田中", slip::kUtizei, 2, {{"", "1", "11000", "5500"}}});
        tally_fixture::addComputedSlip(db,
                                       {3, april, "鈴木", slip::kUtizei, 2, {{"8", "1", "8100", "4500"}}});
        // A period of one day, with the same date at both ends, still takes in that day's slips.
        tallies::writePeriodFile(folder + "DATE2.ixi", april, april);
    });
    ScriptedDialogs none;
    t.open();
    const struct {
        QToolButton* button;
        controls::StringGrid* grid;
        // Line rows are cut and tallied rows rounded: 247 / 400 = 61.75 % is 61.7 in its line but
        // 61.8 for 佐藤, and 4500 / 8100 = 55.55 % is 55.5 in its line but 55.6 for 鈴木. Paper has to
        // repeat whichever text the screen shows.
        QStringList rates; // on screen, from the grand total down
    } lists[] = {
        {t.w->URI_BTN, t.w->SG1, {"52.6%", "61.7%", "50.0%", "55.5%"}},
        {t.w->TAN_BTN, t.w->SGT, {"52.6%", "61.8%", "50.0%", "55.6%", "61.7%", "50.0%", "55.5%"}},
    };
    for (const auto& l : lists) {
        l.button->click();
        const tallies::TallyList& list = l.grid == t.w->SG1 ? t.w->salesList() : t.w->personTally();
        const sheet_fixture::RecordedSheet paper([&](print::PageSink& sink, const QSize& size) {
            return tallies::drawSalesListSheet(sink, size, sheet_fixture::inputOf(list));
        });
        QStringList rates;
        // Row 0, the captions, is passed over; sheet and grid then count rows alike, beginning
        // with the grand total.
        for (int r = 1; r <= tallies::sheetRowCount(list); ++r) {
            SCOPED_TRACE(QString("row %1").arg(r).toStdString());
            // Rows on the sheet are 80 units high and the first starts at 330, so row 3 covers 490
            // to 570.
            const int top = 330 + 80 * (r - 1);
            // The margin spans 2750-3000 and the rate 3000-3150, moved 70 units left.
            EXPECT_EQ(paper.column(0, 2680, 2930, top, top + 80), QStringList{shownText(l.grid, 11, r)});
            const QString rate = shownText(l.grid, 12, r);
            EXPECT_EQ(paper.column(0, 2930, 3080, top, top + 80), QStringList{rate});
            rates << rate;
        }
        // Agreement between paper and screen alone would hold for two empty cells as well; this
        // fixes the values and the number of rows compared.
        EXPECT_EQ(rates, l.rates);
    }
}

TEST(PeriodTallyWindow, HundredThousandSlipsInThePeriod) {
    const int slips = 100000;
    Tally t([&](const QString& folder) {
        platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
        store::SqliteDatabase db(folder + "Tamv.tvd");
        // One transaction around the 200,000 inserts, since SQLite would otherwise commit after
        // each of them and the test would take far too long.
        db.execSQL("BEGIN");
        for (int n = 1; n <= slips; ++n) {
            // 2020 is a leap year, so the remainders 0 to 365 reach from 1 January to 31 December
            // and no slip falls outside the period.
            const int date = day(2020, 1, 1) + n % 366;
            db.execSQL(
                "INSERT INTO kvo1(num, date, kcode, name1, tanto, zeisyori) VALUES(?, ?, ?, '顧客', ?, 0)",
                {n, date, 1001 + n % 50, QString("担当%1").arg(n % 4)});
            db.execSQL("INSERT INTO kvo2(num, gyo, skcode, sdate, hinmei, skazu, skin, genka) "
                       "VALUES(?, 1, ?, ?, ?, 1, ?, ?)",
                       {n, 1001 + n % 50, date, QString("品%1").arg(n % 300), n % 1000 + 0.5, n % 700});
        }
        db.execSQL("COMMIT");
        tallies::writePeriodFile(folder + "DATE2.ixi", day(2020, 1, 1), day(2020, 12, 31));
    });
    ScriptedDialogs none;
    t.open();
    t.w->URI_BTN->click();
    EXPECT_EQ(t.w->salesList().lineCount(), slips);
    // Summed in the exact money type, not in double. The amounts run through 0.5 to 999.5 a
    // hundred times, which makes 49,950,000 + 50,000 = 50,000,000.
    slip::Money expected = 0;
    for (int n = 1; n <= slips; ++n)
        expected += slip::moneyFromText(QString::number(n % 1000) + ".5").value();
    EXPECT_EQ(t.w->SG1->cells(9, 1), slip::moneyToText(expected));
    EXPECT_EQ(t.w->SG1->cells(0, slips + 1), QString::number(slips));
    t.w->HIN_BTN->click();
    // The 300 item names plus captions and total. The amounts differ from slip to slip and must
    // not split an item into more rows.
    EXPECT_EQ(t.w->itemTally().rows.size(), 2 + 300);
    t.w->TAN_BTN->click();
    EXPECT_EQ(t.w->personTally().fixedRows, 2 + 4);
}

// The period tally's place file and its sales list's column widths, each
// with one read at the opening that fails and every later one good: the
// close writes neither over its file, a list built again takes the same
// widths without reading the file again, and each failure is said once with
// its cause.
TEST(PeriodTallySettingsOnce, OneFailedReadLeavesEachFile) {
    const QByteArray place = testing_support::cp932Lines(
        {"[TOP]=0", "[LEFT]=0", "[WIDTH]=900", "[HEIGHT]=700", "[SG_WIDTH]=880", "[SG_HEIGHT]=500"});
    const QByteArray widths = "40\r\n70\r\n50\r\n222\r\n";
    for (const char* name : {"SYUUKEI.ixi", "uriage_kei_cell.ixi"})
        for (const int error : testing_support::kReadErrors) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(error));
            // Made outside the block so that it takes in boxes from the window's making, its use
            // and its close.
            ScriptedDialogs dialogs({1});
            {
                // In force before the window exists, because the place file is read while the
                // window opens, and kept until the window is gone.
                testing_support::NamedFileFaults faults(name, platform::FileOp::Open, error);
                Tally t([&](const QString& folder) {
                    fixture(folder);
                    testing_support::writeBytes(folder + "SYUUKEI.ixi", place);
                    testing_support::writeBytes(folder + "uriage_kei_cell.ixi", widths);
                });
                t.open();
                t.w->URI_BTN->click();
                // The second build must take its widths from memory: after the failed first read,
                // a fresh and successful one would raise the count of opens above 1.
                t.w->URI_BTN->click();
                ASSERT_TRUE(faults.failed());
                EXPECT_EQ(faults.opens(name), 1);
                // Size and width are changed so that a file written at the close would differ from
                // its stored bytes.
                t.w->resize(t.w->width() - 20, t.w->height() - 10);
                t.w->SG1->setColWidth(3, 150);
                t.w->close();
                // Both directions are tested: the file whose read failed keeps its bytes, while
                // the other one, read without trouble, must have been rewritten.
                EXPECT_EQ(testing_support::readBytes(t.file("SYUUKEI.ixi")) == place,
                          QString(name) == "SYUUKEI.ixi");
                EXPECT_EQ(testing_support::readBytes(t.file("uriage_kei_cell.ixi")) == widths,
                          QString(name) == "uriage_kei_cell.ixi");
            }
            const QStringList told = dialogs.messages().filter(name);
            ASSERT_EQ(told.size(), 1) << dialogs.messages().join("\n").toStdString();
            EXPECT_TRUE(told[0].contains(platform::errnoWords(error)));
            EXPECT_EQ(dialogs.messages().size(), 1);
        }
}

// The captions the lists take from "PRINT.ixi", and the window's other
// settings files, come from one read of each for the window's use.
TEST(PeriodTallySettingsOnce, EachFileIsOpenedOnceForAUse) {
    // Given no file and no error, it makes nothing fail and serves to count the opens.
    testing_support::NamedFileFaults counts;
    ScriptedDialogs none;
    {
        Tally t([](const QString& folder) {
            fixture(folder);
            testing_support::writeBytes(folder + "PRINT.ixi", testing_support::cp932Lines({"[品名の変更]=商品"}));
            // Both this file and the widths are incomplete on purpose; missing entries must not
            // send the window back to read again.
            testing_support::writeBytes(folder + "SYUUKEI.ixi", "[TOP]=0\r\n[LEFT]=0\r\n");
            testing_support::writeBytes(folder + "uriage_kei_cell.ixi", "40\r\n70\r\n");
        });
        t.open();
        // Two rounds over the three lists, so that a read tied to building a list would be counted
        // more than once.
        for (int i = 0; i < 2; ++i) {
            t.w->URI_BTN->click();
            t.w->TAN_BTN->click();
            t.w->HIN_BTN->click();
        }
        t.w->close();
    }
    for (const char* name : {"PRINT.ixi", "SYUUKEI.ixi", "uriage_kei_cell.ixi"})
        EXPECT_EQ(counts.opens(name), 1) << name;
    EXPECT_TRUE(none.shown().isEmpty());
}

} // namespace
