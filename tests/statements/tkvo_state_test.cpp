// The statement window's files and commands: what closing writes, the
// restore of the last state (前回データ) with the switch to an earlier
// fiscal year, the own statement number, the export "meisai.tsv" and the
// sort by item.
#include "controls/aligned_edits.h"
#include "kvo_fixture.h"
#include "named_file_faults.h"
#include "platform/look.h"
#include "platform/file_faults.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "statements/statement_files.h"
#include "store/planted_files.h"
#include "test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <cerrno>

using kvo_fixture::Window;
using testing_support::ScriptedDialogs;

namespace {

// The sources hold UTF-8 while the window's files are in code page 932, so expected contents with
// Japanese keys have to be converted before bytes are compared.
QByteArray cp932(const char* text) {
    return platform::toCp932(QString::fromUtf8(text));
}

// The name is appended directly, which relies on main.folder ending in a separator.
QByteArray fileBytes(const Window& w, const QString& name) {
    return testing_support::readBytes(w.main.folder + name);
}

// ---------------------------------------------------------------- closing

TEST(StatementClose, WritesItsFilesShowsTheMainWindowAndHidesTheList) {
    ScriptedDialogs dialogs;
    Window w;
    // The customer list has to count as created and shown, or the close would have nothing to hide
    // and the call checked below would not be made.
    w.customers.created = w.customers.shown = true;
    w->SP1Click(5);
    w->KVO_CALL("1001");
    w->CheckBox1->setChecked(true);
    w->DATE_CHECK->setChecked(true);
    w->DTP6->pick(QDate(2020, 6, 1));
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w.closed, 1);
    EXPECT_EQ(w.customers.calls, QStringList{"hide"});
    // The dates are written as day numbers. 43983 is 2020/06/01, picked above; 44002 is nineteen
    // days later, 2020/06/20, the payment date the load proposed. Both ends of the period are
    // stored although the custom period is not ticked.
    EXPECT_EQ(fileBytes(w, "KVO.SET"),
              cp932("[code]=1001\r\n[選択月]=5\r\n[任意日付]=0\r\n[任意日付_1]=" +
                    QByteArray::number(platform::dayNumber(w->DTP1->date())) +
                    "\r\n[任意日付_2]=" + QByteArray::number(platform::dayNumber(w->DTP2->date())) +
                    "\r\n[繰越]=0\r\n[支払日]=1\r\n[支払日_1]=44002\r\n[発行日]=1\r\n[発行日_1]=43983\r\n"
                    "[年度]=2020/04/01\r\n"));
    // The two check boxes are stored a second time on their own. This file is also written when no
    // customer is shown, while KVO.SET is then left alone.
    EXPECT_EQ(fileBytes(w, "KVO2.SET"), cp932("[繰越]=0\r\n[支払日]=1\r\n"));
    const QStringList geometry =
        platform::readLinesCp932(w.main.folder + "KVO.ixi").valueOrDefaults(QStringList());
    // Asserted before indexing, as the last two of the six lines are read by position.
    ASSERT_EQ(geometry.size(), 6);
    EXPECT_EQ(geometry[4], "[SG_WIDTH]=" + QString::number(w->SG0->width()));
    EXPECT_EQ(geometry[5], "[SG_HEIGHT]=" + QString::number(w->SG0->height()));
    EXPECT_EQ(fileBytes(w, "kvo_cell.ixi").size(), 56);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The stored code 1002 must outlive a window in which nobody was called up, otherwise the next
// restore would find no customer. The files for place, boxes and cells do not depend on a customer
// and are written.
TEST(StatementClose, WithoutACustomerTheLastStateStays) {
    ScriptedDialogs dialogs;
    Window w(
        [](const QString& folder) { testing_support::writeBytes(folder + "KVO.SET", "[code]=1002\r\n"); });
    w->close();
    EXPECT_EQ(fileBytes(w, "KVO.SET"), QByteArray("[code]=1002\r\n"));
    EXPECT_TRUE(QFile::exists(w.main.folder + "KVO.ixi"));
    EXPECT_TRUE(QFile::exists(w.main.folder + "KVO2.SET"));
    EXPECT_TRUE(QFile::exists(w.main.folder + "kvo_cell.ixi"));
}

TEST(StatementClose, BeforeItsFirstActivationNothingIsWritten) {
    ScriptedDialogs dialogs;
    Window w(nullptr, false);
    // Replaces the fixture's window by a new one that is not opened. It has taken nothing from its
    // files yet, so a close that wrote would store defaults; the owner still hears of the close
    // once.
    w.w = std::make_unique<statements::TKVO>(w.main, w.neighbours());
    w->close();
    EXPECT_EQ(w.closed, 1);
    EXPECT_TRUE(QDir(w.main.folder).entryList({"KVO*", "kvo*"}).isEmpty());
}

TEST(StatementClose, AFileThatCannotBeWrittenIsToldAndTheWindowClosesAllTheSame) {
    Window w;
    // KVO.ixi is written before this file, so its presence afterwards shows that the failure does
    // not undo what came earlier. Neither does it keep the window open.
    testing_support::writeUnwritableFile(w.main.folder + "KVO2.SET", "[繰越]=1\r\n");
    ScriptedDialogs dialogs({6});
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w.closed, 1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains("KVO2.SET"));
    // The files before it were written.
    EXPECT_TRUE(QFile::exists(w.main.folder + "KVO.ixi"));
}

// A file of the window whose read failed as it opened keeps its bytes at
// the close, whatever a later read of it answers: what the window took in
// its place is written over none of them, and the person is told which and
// why.
TEST(StatementClose, AFileWhoseReadFailedAtTheOpenIsLeft) {
    const std::pair<const char*, QByteArray> files[] = {
        {"KVO2.SET", cp932("[繰越]=1\r\n[支払日]=1\r\n")},
        {"KVO.ixi", QByteArray("[TOP]=3\r\n[LEFT]=4\r\n[WIDTH]=900\r\n[HEIGHT]=700\r\n")},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        int failed = 0;
        // Fails the first read of the named file and lets the later ones through. Returning 0
        // means no fault, and the counter shows afterwards that the fault really happened.
        platform::setFileFaultHook([&failed, name = QString::fromLatin1(name)](platform::FileOp op) {
            if (op != platform::FileOp::Read || platform::faultName() != name || failed > 0) return 0;
            ++failed;
            return ESTALE;
        });
        // A failing ASSERT leaves the test at once; the guard takes the hook away even then, so
        // that it cannot reach into other tests.
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        Window w([&](const QString& folder) { testing_support::writeBytes(folder + name, bytes); });
        platform::setFileFaultHook({});
        ASSERT_EQ(failed, 1);
        // The file is readable again before the close. A close that decided by trying the read
        // once more would therefore overwrite it; the window has to remember the failure from its
        // opening.
        ASSERT_TRUE(platform::readFileBytes(w.main.folder + name).found());
        ScriptedDialogs dialogs({6});
        w->close();
        EXPECT_EQ(fileBytes(w, name), bytes);
        EXPECT_EQ(dialogs.messages(),
                  QStringList{"[ " + w.main.folder + name + " ]（読み込めなかったため、上書きしません）\r\n" +
                              platform::errnoWords(ESTALE)});
    }
}

// Every value the window takes from "KVO.ixi" comes from the one read that
// placed it: a later read that fails gives no default for any of them
// (the size as large as the screen, the grid's height) that the close
// would then write back.
TEST(StatementOpen, EveryValueOfItsPlaceFileComesFromOneRead) {
    const QByteArray stored = "[TOP]=3\r\n[LEFT]=4\r\n[WIDTH]=700\r\n[HEIGHT]=600\r\n[SG_WIDTH]=600\r\n"
                              "[SG_HEIGHT]=200\r\n[MAXIMIZED]=1\r\n";
    // Opens a window on the same stored file, with or without faults after the first open, and
    // returns what it took from it. Two results that agree show that no value depended on a second
    // read.
    const auto opened = [&](bool laterReadsFail) {
        int opens = 0;
        platform::setFileFaultHook([&](platform::FileOp op) {
            if (op != platform::FileOp::Open || platform::faultName() != "KVO.ixi") return 0;
            // The counter goes up before the flag is looked at, so the first open succeeds in both
            // runs and only from the second on does the flag make a difference.
            return ++opens > 1 && laterReadsFail ? EIO : 0;
        });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        auto w = std::make_unique<Window>(
            [&](const QString& folder) { testing_support::writeBytes(folder + "KVO.ixi", stored); });
        platform::setFileFaultHook({});
        platform::noteRead(w->main.folder + "KVO.ixi", false);
        return std::make_pair((*w)->closedMaximised(), (*w)->SG0->height());
    };
    // The run without faults is the reference. Its maximised flag is checked by itself, because
    // two runs that both fell back to a default would agree as well.
    const auto clean = opened(false);
    EXPECT_TRUE(clean.first);
    EXPECT_EQ(opened(true), clean);
}

// The captions, zero printing and the receipt's size come from one read of
// "PRINT.ixi" at the window's making: one that fails, every later read
// good, is said once with its cause and the defaults stand in for all.
TEST(StatementOpen, EveryValueOfThePrintSettingsComesFromOneRead) {
    const QByteArray print = platform::toCp932("[ゼロ印字]=1\r\n[品名の変更]=商品\r\n[形状]=寸法\r\n");
    const auto prepare = [&](const QString& folder) { testing_support::writeBytes(folder + "PRINT.ixi", print); };
    for (const int error : testing_support::kReadErrors) {
        SCOPED_TRACE(error);
        ScriptedDialogs dialogs({1});
        // Lives for one round of the loop and covers the making of the window and its opening. The
        // stored captions must not show through, as a mix of stored and default values would mean
        // a second read.
        testing_support::NamedFileFaults faults("PRINT.ixi", platform::FileOp::Open, error);
        Window w(prepare, false);
        w.open();
        ASSERT_TRUE(faults.failed());
        EXPECT_FALSE(w->ZERO_PRN);
        EXPECT_EQ(w.cell(4, 0), "品名");
        EXPECT_EQ(w.cell(5, 0), "形状・寸法");
        const QStringList told = dialogs.messages().filter("PRINT.ixi");
        ASSERT_EQ(told.size(), 1) << dialogs.messages().join("\n").toStdString();
        EXPECT_TRUE(told[0].contains(platform::errnoWords(error)));
    }
    testing_support::NamedFileFaults counts;
    Window w(prepare, false);
    // The difference of two counts is used because preparing the fixture may already have opened
    // the file; what has to be one is the number of opens during w.open().
    const int before = counts.opens("PRINT.ixi");
    w.open();
    EXPECT_TRUE(w->ZERO_PRN);
    EXPECT_EQ(w.cell(4, 0), "商品");
    EXPECT_EQ(w.cell(5, 0), "寸法");
    EXPECT_EQ(counts.opens("PRINT.ixi") - before, 1);
}

// The boxes come from KVO2.SET as the window opens, with no customer and without pressing the
// restore button.
TEST(StatementClose, TheBoxesOfTheLastCloseComeBackAtTheFirstActivation) {
    ScriptedDialogs dialogs;
    Window w([](const QString& folder) {
        testing_support::writeBytes(folder + "KVO2.SET", platform::toCp932("[繰越]=1\r\n[支払日]=1\r\n"));
    });
    EXPECT_TRUE(w->KURI_CHK->isChecked());
    EXPECT_TRUE(w->CheckBox1->isChecked());
}

// ---------------------------------------------------------------- 前回データ

TEST(StatementRestore, TheLastStatementComesBack) {
    // The same window object is closed and opened again, so both halves share one folder and the
    // second reads what the first wrote.
    Window w;
    {
        ScriptedDialogs dialogs;
        w->SP1Click(6);
        w->KVO_CALL("1001");
        // These dates differ from those of the June period, so finding them again shows that they
        // came from KVO.SET and were not derived from the month.
        w->DTP1->pick(QDate(2020, 5, 2));
        w->DTP2->pick(QDate(2020, 5, 30));
        w->DATE_CHECK->setChecked(true);
        w->DTP5->pick(QDate(2020, 7, 7));
        w->DTP6->pick(QDate(2020, 6, 30));
        // A typed previous billing is not part of the stored state. After the restore the box is
        // empty and the total is just 7000 + 700 = 7700.
        kvo_fixture::typeInto(w->KIN[0], "100");
        w->close();
    }
    ScriptedDialogs dialogs;
    w.open();
    // Opening alone restores no customer; that takes the button pressed in the next line.
    EXPECT_EQ(w->KCODE->text(), "");
    w->SpeedButton1->click();
    EXPECT_EQ(w->KCODE->text(), "1001");
    EXPECT_EQ(w->SENTAKU_TUKI, 6);
    EXPECT_TRUE(w->SP[5]->isChecked());
    EXPECT_EQ(w->DATE1->text(), "2020/05/21");
    EXPECT_EQ(w->DATE_TXT->text(), "2020/05/02");
    EXPECT_EQ(w->DATE_TXT2->text(), "2020/05/30");
    EXPECT_TRUE(w->DATE_CHECK->isChecked());
    EXPECT_EQ(w->DATE_TXT6->text(), "2020/06/30");
    // The load proposes the payment date of the period anew.
    EXPECT_EQ(w->DATE_TXT5->text(), "2020/07/20");
    EXPECT_FALSE(w->CUSTOM_DATE->isChecked());
    // The typed boxes start empty.
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "7000", "700", "7700"}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(StatementRestore, ACustomPeriodIsTickedBeforeTheLoad) {
    ScriptedDialogs dialogs;
    Window w([](const QString& folder) {
        testing_support::writeBytes(folder + "KVO.SET",
                                    platform::toCp932("[code]=1001\r\n[選択月]=5\r\n[任意日付]=1\r\n"
                                                      "[任意日付_1]=43953\r\n[任意日付_2]=43980\r\n"));
    });
    // 43953 and 43980 are 2020/05/02 and 2020/05/29. If the box were ticked after the load, the
    // amounts would be those of the month's period and include slip 1.
    EXPECT_TRUE(w->SET_READ());
    EXPECT_TRUE(w->CUSTOM_DATE->isChecked());
    // 05/02 .. 05/29 holds slips 2 and 3, not slip 1 of the month period.
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "7500", "750", "8250"}));
    EXPECT_EQ(w->DATE_TXT->text(), "2020/05/02");
}

TEST(StatementRestore, BadStateFiles) {
    // The lines take effect one after the other until one cannot be used. A bad month stops before
    // anything is loaded and leaves today's month; a bad year leaves month 5 set but loads no
    // customer. Day numbers out of range are passed over and the customer is still loaded.
    const struct {
        const char* what;
        const char* file;
        QList<int> answers;
        QStringList messages;
        const char* code; // the customer shown afterwards
        int month;        // SENTAKU_TUKI afterwards (0: today's)
    } cases[] = {
        {"garbage", "garbage\r\nmore garbage", {}, {}, "", 0},
        {"empty code", "[code]=\r\n[選択月]=5\r\n", {}, {}, "", 0},
        {"letters in the code",
         "[code]=10a\r\n[選択月]=5\r\n",
         {6, 6},
         {"顧客データが取得できませんでした。(KE002)", "顧客が見つかりませんでした。"},
         "",
         5},
        {"quotes in the code",
         "[code]=1' OR 1=1 --\r\n",
         {6, 6},
         {"顧客データが取得できませんでした。(KE002)", "顧客が見つかりませんでした。"},
         "",
         0},
        {"month no number", "[code]=1001\r\n[選択月]=x\r\n", {}, {}, "", 0},
        {"month out of range", "[code]=1001\r\n[選択月]=13\r\n", {}, {}, "", 0},
        {"dates out of range",
         "[code]=1001\r\n[選択月]=5\r\n[任意日付_1]=99999999\r\n[支払日_1]=-3\r\n",
         {},
         {},
         "1001",
         5},
        {"year no date", "[code]=1001\r\n[選択月]=5\r\n[年度]=2019/13/45\r\n", {}, {}, "", 5},
        {"year table with quotes", "[code]=1001\r\n[年度]=2019\"/04/01\r\n", {}, {}, "", 0},
        {"no code line", "[選択月]=5\r\n", {}, {}, "", 5},
    };
    for (const auto& c : cases) {
        Window w(
            [&c](const QString& folder) { testing_support::writeBytes(folder + "KVO.SET", cp932(c.file)); });
        // Taken before the restore, so the comparison below catches a bad file that moved the
        // start date on its way to being refused.
        const QString beforeStart = w->DATE_TXT->text();
        ScriptedDialogs dialogs(c.answers);
        w->SpeedButton1Click();
        EXPECT_EQ(dialogs.messages(), c.messages) << c.what;
        EXPECT_EQ(w->KCODE->text(), c.code) << c.what;
        EXPECT_EQ(w->SENTAKU_TUKI, c.month ? c.month : QDate::currentDate().month()) << c.what;
        EXPECT_EQ(w->DATE_TXT->text(), beforeStart) << c.what;
        EXPECT_EQ(w->NENDO_PREFIX, "") << c.what;
    }
}

// ---------------------------------------------------------------- earlier fiscal year

void addYearTable(store::SqliteDatabase& db, const QString& table, const QString& name) {
    // The table name begins with a digit, so SQL needs it in double quotes. WHERE 0 takes over the
    // columns without the rows, and the one customer added next has closing day 31.
    db.execSQL(QString("CREATE TABLE \"%1\" AS SELECT * FROM kokyaku WHERE 0").arg(table));
    statement_fixture::addCustomer(db, {1001, name, 31}, table);
}

TEST(StatementEarlierYear, TheRestoreSwitchesToTheYearOfTheLastState) {
    ScriptedDialogs dialogs;
    Window w([](const QString& folder) {
        testing_support::writeBytes(folder + "KVO.SET",
                                    cp932("[code]=1001\r\n[選択月]=5\r\n[年度]=2019/04/01\r\n"));
    });
    addYearTable(*w.main.db, "20190401_kokyaku", "昨年度の山田");
    // The list is reloaded on a change of year only when it exists;
    // TwoYearsBackStepsThroughTheYearsBetween shows the other case, without a reload.
    w.customers.created = true;
    // Customers have a table for each earlier year, but the slips stay in the same tables. That is
    // why this slip of 2019 goes to the usual place and is found by its date.
    statement_fixture::addSlip(*w.main.db,
                               statement_fixture::taxedSlip(9, statement_fixture::day(2019, 5, 9), {4000}));
    EXPECT_TRUE(w->SET_READ());
    EXPECT_EQ(w->NENDO_PREFIX, "20190401_");
    EXPECT_EQ(w->NENDO_SHIFT, -1);
    EXPECT_EQ(w->BEGIN_TXT->text(), "2019/04/01");
    EXPECT_EQ(w->END_TXT->text(), "2020/03/31");
    // The background of the year box tells the user that an earlier year is being shown.
    EXPECT_EQ(w->BEGIN_TXT->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0x40));
    EXPECT_EQ(w.reloads, QStringList{"20190401_kokyaku"});
    // The customer of that year, billed for May 2019.
    EXPECT_EQ(w->KNAME->text(), "昨年度の山田");
    EXPECT_EQ(w->DATE1->text(), "2019/05/01");
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "4000", "400", "4400"}));
    // Closing brings the customer list back to the current year.
    w->close();
    EXPECT_EQ(w.reloads, QStringList({"20190401_kokyaku", ""}));
}

TEST(StatementEarlierYear, TwoYearsBackStepsThroughTheYearsBetween) {
    ScriptedDialogs dialogs;
    Window w;
    addYearTable(*w.main.db, "20190401_kokyaku", "2019");
    addYearTable(*w.main.db, "20180401_kokyaku", "2018");
    // Called directly, without a state file or a customer. The shift counts the years from the
    // current one, 2020 to 2018 being -2, and the prefix names the year reached.
    EXPECT_TRUE(w->NENDO_HENKOU("2018/04/01"));
    EXPECT_EQ(w->NENDO_SHIFT, -2);
    EXPECT_EQ(w->NENDO_PREFIX, "20180401_");
    // The customer list was not open: nothing to reload.
    EXPECT_TRUE(w.reloads.isEmpty());
}

TEST(StatementEarlierYear, AYearThatIsNotThereLoadsNothing) {
    const struct {
        const char* what;
        const char* year;
        // Whether the table of 2019 is made. The case of 2019/05/01 has it and fails all the same,
        // because the date asked for is not the first day of that fiscal year.
        bool table;
        QStringList messages;
    } cases[] = {
        {"no table",
         "2019/04/01",
         false,
         {"前回の年度データは見つかりませんでした。", "データがありません。"}},
        {"a later year", "2021/04/01", false, {"前回のデータは読込めませんでした。", "データがありません。"}},
        {"not a first day",
         "2019/05/01",
         true,
         {"前回の年度データは見つかりませんでした。", "データがありません。"}},
    };
    for (const auto& c : cases) {
        Window w([&c](const QString& folder) {
            testing_support::writeBytes(folder + "KVO.SET",
                                        cp932("[code]=1001\r\n[選択月]=5\r\n[年度]=") + c.year + "\r\n");
        });
        if (c.table) addYearTable(*w.main.db, "20190401_kokyaku", "x");
        ScriptedDialogs dialogs({6, 6});
        // A refused year makes the whole restore fail. Going on with the current year would bill
        // the customer for May 2020 where May 2019 was stored. Two notices come, the reason first
        // and then that there is no data.
        EXPECT_FALSE(w->SET_READ()) << c.what;
        EXPECT_EQ(dialogs.messages(), c.messages) << c.what;
        EXPECT_EQ(w->KCODE->text(), "") << c.what;
        EXPECT_EQ(w->NENDO_PREFIX, "") << c.what;
        EXPECT_EQ(w->BEGIN_TXT->text(), "2020/04/01") << c.what;
        // The lines before the year were applied.
        EXPECT_EQ(w->SENTAKU_TUKI, 5) << c.what;
    }
}

// A year whose customer table could not be looked for (a file another user
// put beside the database) is not called missing: the test's box names the
// file, no notice of a year or data not there follows, and nothing of the
// year is loaded.
TEST(StatementEarlierYear, AYearThatCannotBeLookedForIsNotCalledMissing) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        SCOPED_TRACE(testing::PrintToString(kind));
        Window w([](const QString& folder) {
            testing_support::writeBytes(folder + "KVO.SET",
                                        cp932("[code]=1001\r\n[選択月]=5\r\n[年度]=2019/04/01\r\n"));
        });
        // The table is really there, made before the database is disturbed, so a notice that the
        // year was not found would be untrue.
        addYearTable(*w.main.db, "20190401_kokyaku", "昨年度の山田");
        const QString cause = testing_support::plantRefusedJournal(w.main.dbPath(), kind);
        // Just one answer is scripted, as one box is expected; the usual pair of notices about a
        // missing year must not come after it.
        ScriptedDialogs dialogs({6});
        EXPECT_FALSE(w->SET_READ());
        EXPECT_EQ(dialogs.messages(), QStringList{"テーブルチェックエラー(0)\r\n\r\n" + cause});
        EXPECT_EQ(w->NENDO_PREFIX, "");
        EXPECT_EQ(w->BEGIN_TXT->text(), "2020/04/01");
        EXPECT_EQ(w->KCODE->text(), "");
        testing_support::removeRefusedJournal(w.main.dbPath());
    }
}

TEST(StatementEarlierYear, TheShownYearNeedsNoSwitch) {
    // No table 20200401_kokyaku is made here. The restore succeeds because the stored year is the
    // one already shown, so the prefix stays empty and the current customers are used.
    ScriptedDialogs dialogs;
    Window w([](const QString& folder) {
        testing_support::writeBytes(folder + "KVO.SET",
                                    cp932("[code]=1001\r\n[選択月]=5\r\n[年度]=2020/04/01\r\n"));
    });
    EXPECT_TRUE(w->SET_READ());
    EXPECT_EQ(w->NENDO_PREFIX, "");
    EXPECT_EQ(w->KCODE->text(), "1001");
}

// ---------------------------------------------------------------- own statement number

TEST(StatementNumberButton, CallsUpAndAdvancesTheNumber) {
    // With an empty box the button calls up the next number without asking: 101 if there is no
    // file, 251 after a stored 250. A number already shown is replaced only after a yes. Without a
    // file that yes stores the 250 as it stands; with a file holding no number it leads to 102.
    const struct {
        const char* what;
        const char* shown;
        // No value means that the file does not exist, which the button treats differently from a
        // file without a number in it.
        std::optional<QByteArray> file;
        QList<int> answers;
        const char* after;
        std::optional<QByteArray> fileAfter;
    } cases[] = {
        {"empty, no file", "", std::nullopt, {}, "101", QByteArray("101\r\n")},
        {"empty, file 250", "", QByteArray("250\r\n"), {}, "251", QByteArray("251\r\n")},
        {"250 shown, file 250, yes", "250", QByteArray("250\r\n"), {6}, "251", QByteArray("251\r\n")},
        {"250 shown, file 250, no", "250", QByteArray("250\r\n"), {7}, "250", QByteArray("250\r\n")},
        {"250 shown, no file, yes", "250", std::nullopt, {6}, "250", QByteArray("250\r\n")},
        {"250 shown, file no number, yes", "250", QByteArray("abc\r\n"), {6}, "102", QByteArray("102\r\n")},
    };
    for (const auto& c : cases) {
        Window w;
        const QString file = w.main.folder + "KVOBANGO.ixi";
        if (c.file) testing_support::writeBytes(file, *c.file);
        w->OLD_NUM->setText(c.shown);
        ScriptedDialogs dialogs(c.answers);
        w->Button1->click();
        EXPECT_EQ(w->OLD_NUM->text(), c.after) << c.what;
        EXPECT_EQ(testing_support::readBytes(file), c.fileAfter.value_or(QByteArray())) << c.what;
        EXPECT_EQ(dialogs.messages(),
                  c.answers.isEmpty() ? QStringList() : QStringList{"『 請求番号 』を更新します。"})
            << c.what;
    }
}

// Pressing № in a new window never hands out a number a statement already carries.
TEST(StatementNumberButton, ANewWindowGoesOnFromTheLastNumber) {
    // One answer is enough for three presses. The first finds an empty box and gives 101, the
    // second asks and gives 102, and the third is in a reopened window whose box is empty again,
    // so it goes on to 103 from the file without a question.
    ScriptedDialogs dialogs({6});
    Window w;
    w->Button1->click();
    w->Button1->click();
    EXPECT_EQ(w->OLD_NUM->text(), "102");
    w->close();
    w.open();
    w->Button1->click();
    EXPECT_EQ(w->OLD_NUM->text(), "103");
}

TEST(StatementNumberButton, StoreAndStop) {
    // Empty, zero and a text that is no number all start at 10000, after a notice that says so. A
    // usable number is stored as typed with just the confirmation.
    const struct {
        const char* shown;
        const char* stored;
        QStringList messages;
    } cases[] = {{"", "10000", {"10000より開始します。\r\n", "登録しました。"}},
                 {"0", "10000", {"10000より開始します。\r\n", "登録しました。"}},
                 {"x1", "10000", {"10000より開始します。\r\n", "登録しました。"}},
                 {"777", "777", {"登録しました。"}}};
    for (const auto& c : cases) {
        Window w;
        w->OLD_NUM->setText(c.shown);
        ScriptedDialogs dialogs(QList<int>(c.messages.size(), 6));
        w->N95->trigger();
        EXPECT_EQ(dialogs.messages(), c.messages) << c.shown;
        EXPECT_EQ(w->OLD_NUM->text(), c.stored) << c.shown;
        EXPECT_EQ(testing_support::readBytes(w.main.folder + "KVOBANGO.ixi"), QByteArray(c.stored) + "\r\n");
    }
    Window w([](const QString& folder) { testing_support::writeBytes(folder + "KVOBANGO.ixi", "300\r\n"); });
    w->OLD_NUM->setText("300");
    {
        // A no must leave the file where it is, since its presence is what keeps the own numbering
        // going.
        ScriptedDialogs no({7});
        w->N97->trigger();
        EXPECT_TRUE(QFile::exists(w.main.folder + "KVOBANGO.ixi"));
    }
    // The second answer is for the trigger at the end, which asks again though the file is already
    // gone. The messages are compared before that, hence a single text.
    ScriptedDialogs yes({6, 6});
    w->N97->trigger();
    EXPECT_EQ(yes.messages(), QStringList{"『 独自請求番号停止 』を実行します。\r\n\r\n再開するには『 "
                                          "独自請求番号保存 』 を実行してください。"});
    EXPECT_FALSE(QFile::exists(w.main.folder + "KVOBANGO.ixi"));
    EXPECT_EQ(w->OLD_NUM->text(), "300");
    // Stopping without a file is no error.
    w->N97->trigger();
}

// ---------------------------------------------------------------- export and sort

const QString kAsk =
    "『 タブ区切りデータファイル 』をデスクトップに出力します。\r\nこのファイルはエクセルで開けます。";
const QString kOverwrite = "『 meisai.tsv 』はすでに存在します。\r\n上書きしますか？";

TEST(StatementExport, TheGridRowByRowOnTheDesktop) {
    Window w;
    const QString path = platform::desktopFolder() + "meisai.tsv";
    // A file left by an earlier run would bring up the overwrite question, for which this test has
    // no answer scripted.
    QFile::remove(path);
    {
        ScriptedDialogs dialogs;
        w->SP1Click(5);
        w->KVO_CALL("1002");
    }
    ScriptedDialogs dialogs({6, 6});
    w->SV1->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList({kAsk, "出力しました。"}));
    // The first line names the customer, the second the captions. Every cell is followed by a tab,
    // the last one too, so a grid line has twelve tabs. This customer's slip closes with a total
    // row but no tax row.
    QByteArray expected =
        cp932("1002\t一括商会\t\r\n"
              "日付\t伝票№\t\t品名\t形状・寸法\t数量\t単位\t単価\t原単価\t金額\t原価計\t率\t\r\n"
              "2020/05/03\t4\t\t品目1\t\t1\t個\t12345\t\t12345\t\t\t\r\n"
              "\t\t9999999\t-　伝　票　計　-\t\t\t\t\t\t12345\t\t\t\r\n");
    // Grid rows 0 to 2 are the captions, the line and the total checked above. The remaining empty
    // rows of the grid are exported as well, as twelve tabs each.
    for (int r = 3; r < w->gridRows(); ++r)
        expected += QByteArray(12, '\t') + "\r\n";
    EXPECT_EQ(testing_support::readBytes(path), expected);
    QFile::remove(path);
}

TEST(StatementExport, AnExistingFileStaysUnlessOverwritten) {
    Window w;
    const QString path = platform::desktopFolder() + "meisai.tsv";
    testing_support::writeBytes(path, "old");
    {
        // The first question stops the export before the file is looked at, so nothing is said
        // about overwriting.
        ScriptedDialogs dialogs({7});
        w->SV1->trigger();
        EXPECT_EQ(dialogs.messages(), QStringList{kAsk});
    }
    {
        ScriptedDialogs dialogs({6, 7});
        w->SV1->trigger();
        EXPECT_EQ(dialogs.messages(), QStringList({kAsk, kOverwrite}));
    }
    EXPECT_EQ(testing_support::readBytes(path), QByteArray("old"));
    {
        ScriptedDialogs dialogs({6, 6, 6});
        w->SV1->trigger();
        EXPECT_EQ(dialogs.messages(), QStringList({kAsk, kOverwrite, "出力しました。"}));
    }
    // No customer was called up in this window, so code and name in the first line are empty and
    // just their tabs remain.
    EXPECT_TRUE(testing_support::readBytes(path).startsWith("\t\t\r\n"));
    QFile::remove(path);
}

// Whether meisai.tsv is there decides the question: a look that could not
// tell says so with its cause and replaces nothing; anything standing at
// the name, a link to a file elsewhere too, is asked about first.
TEST(StatementExport, ALookThatCannotTellReplacesNothing) {
    Window w;
    const QString path = platform::desktopFolder() + "meisai.tsv";
    testing_support::TempFolder elsewhere;
    // The four errors are injected into the look at the file. The last round runs without a fault
    // and puts a link at the name instead.
    for (const int error : {EIO, ESTALE, EACCES, EPERM, 0}) {
        SCOPED_TRACE(error);
        // Clears what the round before left. For a link this removes the link itself and not the
        // file it points to.
        QFile::remove(path);
        // 0: a link to a file outside every folder of the program.
        const QString kept = error == 0 ? elsewhere.file("theirs.tsv") : path;
        testing_support::writeBytes(kept, "old");
        if (error == 0) {
            ASSERT_TRUE(QFile::link(kept, path));
        }
        platform::setFileFaultHook([error](platform::FileOp op) {
            return op == platform::FileOp::Look && platform::faultName() == "meisai.tsv" ? error : 0;
        });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        // The first answer agrees to the export. The second closes the notice of the failed look
        // or, in the round with the link, says no to overwriting.
        ScriptedDialogs dialogs({6, 7});
        w->SV1->trigger();
        EXPECT_EQ(dialogs.messages(),
                  QStringList({kAsk, error == 0 ? kOverwrite
                                                : platform::cannotTellLine("[ " + path + " ]",
                                                                           platform::errnoWords(error))}));
        EXPECT_EQ(testing_support::readBytes(kept), QByteArray("old"));
        // The link must still be a link: a new file put in its place would leave the contents of
        // the target intact and so pass the check before.
        EXPECT_EQ(QFileInfo(path).isSymLink(), error == 0);
    }
    QFile::remove(path);
}

TEST(StatementExport, TextTheFileCannotHoldIsRefused) {
    Window w;
    // The character does not exist in code page 932. It has to be in the database before the
    // customer is called up, because the export writes the rows of the grid as they were loaded.
    w.main.db->execSQL("UPDATE kvo2 SET hinmei='𠀋' WHERE num=4");
    const QString path = platform::desktopFolder() + "meisai.tsv";
    testing_support::writeBytes(path, "old");
    {
        ScriptedDialogs dialogs;
        w->SP1Click(5);
        w->KVO_CALL("1002");
    }
    ScriptedDialogs dialogs({6, 6, 6});
    w->SV1->trigger();
    ASSERT_EQ(dialogs.messages().size(), 3);
    EXPECT_TRUE(dialogs.messages()[2].contains("𠀋"));
    // The user agreed to overwrite, yet the old file is whole. The text therefore has to be
    // converted completely before anything at that name is replaced.
    EXPECT_EQ(testing_support::readBytes(path), QByteArray("old"));
    QFile::remove(path);
}

TEST(StatementSort, ByItemAfterTheQuestion) {
    Window w;
    {
        ScriptedDialogs dialogs;
        w->SP1Click(5);
        w->KVO_CALL("1001");
    }
    // cell takes the column first and then the row, row 0 being the captions; this is the item
    // name in the first row of data.
    const QString before = w.cell(4, 1);
    {
        ScriptedDialogs no({7});
        w->N1->trigger();
        EXPECT_EQ(w.cell(4, 1), before);
    }
    ScriptedDialogs yes({6});
    w->N1->trigger();
    EXPECT_EQ(yes.messages(),
              QStringList{"『 商品名でソート 』します。\r\nこれは『 TSVファイル 』出力用です。 "
                          "\r\n小計や空白行もソートしてしまいます。"});
    // The total rows' label sorts first; the rows keep their numbers.
    EXPECT_EQ(w.cell(3, 1), "9999999");
    // Column 0 holds the running number a row had before the sort. A value other than 1 on top
    // shows that whole rows moved and were not numbered again.
    EXPECT_NE(w.cell(0, 1), "1");
    // Sorting changes the order only: the total and tax rows are still among the seven, and the
    // last used row stays the same.
    EXPECT_EQ(w->statement().rows.size(), 7);
    EXPECT_EQ(w->END_GYO(), 7);
}

} // namespace
