// The statement window's files without the window: "KVO.SET" and
// "KVO2.SET" written and read back, garbage in them, the own number file
// and the lines of "meisai.tsv".
#include "gate_held_elsewhere.h"
#include "platform/file_faults.h"
#include "platform/file_lock.h"
#include "platform/look.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "statements/statement_files.h"
#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <thread>

using namespace statements;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;

namespace {

// The saved state goes through the file twice: once compared byte for byte with the expected text,
// once read back and compared with the lines it was written from. A change to a key's text, the
// order or the line ends fails the first check even if reading still copes with it.
TEST(StateFile, WrittenInFileOrderAndReadBack) {
    TempFolder dir;
    SavedState s;
    s.code = "1001";
    s.month = 5;
    s.custom = true;
    s.customStart = 43952;
    s.customEnd = 43982;
    // The flags are stored in their "no" sense: false here gives "[繰越]=0", while noPaymentDate =
    // true gives "[支払日]=1". The dates beside them are written whichever way the flag stands, as
    // the payment date 44012 shows.
    s.noCarry = false;
    s.noPaymentDate = true;
    s.paymentDate = 44012;
    s.noIssueDate = false;
    s.issueDate = 43983;
    s.fiscalYear = "2020/04/01";
    const QString path = dir.file("KVO.SET");
    ASSERT_TRUE(platform::writeLinesCp932(path, stateLines(s)));
    const QByteArray expected = platform::toCp932(
        "[code]=1001\r\n[選択月]=5\r\n[任意日付]=1\r\n[任意日付_1]=43952\r\n[任意日付_2]=43982\r\n[繰越]="
        "0\r\n"
        "[支払日]=1\r\n[支払日_1]=44012\r\n[発行日]=0\r\n[発行日_1]=43983\r\n[年度]=2020/04/01\r\n");
    EXPECT_EQ(testing_support::readBytes(path), expected);

    // The result is an optional, so it has to be asserted before it is dereferenced below.
    const auto lines = readStateLines(path);
    ASSERT_TRUE(lines);
    QStringList read;
    // Putting the key text back in front of the value gives a list that can be compared with
    // stateLines(), so keys, values and their order are checked in one step.
    for (const StateLine& l : *lines)
        read << stateKeyText(l.key) + l.value;
    EXPECT_EQ(read, stateLines(s));
}

// Six lines are written and four come back. The second holds two keys and counts as "[code]="
// although "[支払日_1]=" stands further left; its value is what follows the chosen key, "9". In
// "[選択月]=13[code]=1" the code wins in the same way, with the value "1".
TEST(StateFile, LinesBelongToTheFirstKeyTheyHoldAndOthersAreSkipped) {
    TempFolder dir;
    const QString path = dir.file("KVO.SET");
    // The long value is appended as raw bytes after the converted text: 300 letters, of which 200
    // are expected back.
    testing_support::writeBytes(path, platform::toCp932("garbage\r\n"
                                                        "x[支払日_1]=12 [code]=9\r\n"
                                                        "[年度]=\r\n"
                                                        "\xff\xfe\r\n"
                                                        "[選択月]=13[code]=1\r\n") +
                                          QByteArray("[code]=") + QByteArray(300, 'A') + "\r\n");
    const auto lines = readStateLines(path);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4);
    // "[code]=" comes before "[支払日_1]=" in the file order.
    EXPECT_EQ((*lines)[0].key, StateKey::Code);
    EXPECT_EQ((*lines)[0].value, "9");
    // A key with nothing behind it still counts as a line, with an empty value.
    EXPECT_EQ((*lines)[1].key, StateKey::FiscalYear);
    EXPECT_EQ((*lines)[1].value, "");
    EXPECT_EQ((*lines)[2].key, StateKey::Code);
    EXPECT_EQ((*lines)[2].value, "1");
    // At most 200 bytes of a value.
    EXPECT_EQ((*lines)[3].value, QString(200, 'A'));
    // A file that is not there gives no list at all, so a caller can tell this from a list of
    // lines.
    EXPECT_FALSE(readStateLines(dir.file("missing.SET")));
}

// A day is accepted as a plain whole number up to 2958465, with 2 the smallest accepted value
// tried here. Zero, negatives, empty text, a trailing letter and a fraction give no day, and
// neither does 99999999999, which would not fit a 32-bit int.
TEST(StateFile, DayNumbersWithinTheCalendar) {
    const struct {
        const char* text;
        std::optional<int> day;
    } cases[] = {{"43952", 43952},
                 {"2", 2},
                 {"0", std::nullopt},
                 {"-5", std::nullopt},
                 {"2958465", 2958465},
                 {"2958466", std::nullopt},
                 {"99999999999", std::nullopt},
                 {"", std::nullopt},
                 {"4395x", std::nullopt},
                 {"43952.5", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(stateDay(c.text), c.day) << c.text;
}

// Both flags are written as 1 or 0, again in their "no" sense. A file without the two keys and a
// file that does not exist both read as neither flag set.
TEST(BoxStateFile, TwoLinesWrittenAndRead) {
    TempFolder dir;
    const QString path = dir.file("KVO2.SET");
    ASSERT_TRUE(platform::writeLinesCp932(path, boxStateLines(true, false)));
    EXPECT_EQ(testing_support::readBytes(path), platform::toCp932("[繰越]=1\r\n[支払日]=0\r\n"));
    BoxState b = readBoxState(path);
    EXPECT_EQ(b.noCarry, true);
    EXPECT_EQ(b.noPaymentDate, false);
    // The same path now holds no key, so the values read before must not survive into the second
    // result.
    testing_support::writeBytes(path, "nothing here\r\n");
    b = readBoxState(path);
    EXPECT_FALSE(b.noCarry);
    EXPECT_FALSE(b.noPaymentDate);
    EXPECT_FALSE(readBoxState(dir.file("none")).noCarry);
}

// An existing file decides over the number shown: its number plus one is taken, so "250" gives
// "251" whether or not 250 is shown. Without a file the shown text is taken unchanged, or 101 if
// it is empty. A file holding no number, or nothing, gives 102.
TEST(StatementNumber, HandsOutNumbersNeverHandedOutBefore) {
    const struct {
        const char* what;
        // No value means that no file is created; an empty array creates an empty file. The two
        // start differently, at 101 and 102.
        std::optional<QByteArray> file;
        const char* shown;
        const char* number;
    } cases[] = {
        {"no file, nothing shown", std::nullopt, "", "101"},
        {"no file, a number shown", std::nullopt, "250", "250"},
        // The typed text is the number, as typed.
        {"no file, no number shown", std::nullopt, "abc", "abc"},
        {"no file, a number with letters shown", std::nullopt, "A-15", "A-15"},
        {"no file, 0 shown", std::nullopt, "0", "0"},
        {"file 250", QByteArray("250\r\n"), "", "251"},
        {"file 250, 250 shown", QByteArray("250\r\n"), "250", "251"},
        {"file 0", QByteArray("0\r\n"), "", "1"},
        {"file not a number", QByteArray("abc\r\n"), "250", "102"},
        {"file A-15", QByteArray("A-15\r\n"), "", "102"},
        {"file empty", QByteArray(), "", "102"},
        {"file one below the largest number", QByteArray("2147483646\r\n"), "", "2147483647"},
    };
    // A take writes its number to the file, so each case needs a folder of its own.
    for (const auto& c : cases) {
        TempFolder dir;
        const QString file = statementNumberFile(dir.path());
        if (c.file) testing_support::writeBytes(file, *c.file);
        ScriptedDialogs dialogs;
        EXPECT_EQ(takeStatementNumber(dir.path(), c.shown), std::optional<QString>(c.number)) << c.what;
        // Whatever was handed out is what the file holds afterwards, typed text such as "A-15"
        // included. The next take starts from there, which is the "file A-15" case giving 102.
        EXPECT_EQ(testing_support::readBytes(file), QByteArray(c.number) + "\r\n") << c.what;
        EXPECT_TRUE(dialogs.shown().isEmpty()) << c.what;
    }
}

// A number that cannot be counted on stops the take before anything is
// printed: the file stays as it was and the notice says why.
TEST(StatementNumber, ANumberAtOrBeyondTheLimitIsRefusedWithItsNotice) {
    const struct {
        QByteArray file;
        // Chooses the notice expected. 2147483647 is still a valid int but has no successor, so it
        // gets the notice for the largest number; larger values and negatives get the one that
        // names file and number.
        bool largest;
    } cases[] = {
        {"2147483647\r\n", true},
        {"2147483648\r\n", false},
        {"99999999999999999999999\r\n", false},
        {"-5\r\n", false},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const QString file = statementNumberFile(dir.path());
        testing_support::writeBytes(file, c.file);
        // One scripted answer, for the one notice this take is expected to show.
        ScriptedDialogs dialogs({6});
        // The shown "7" must not be used as a way out: once the file exists, its content decides.
        EXPECT_FALSE(takeStatementNumber(dir.path(), "7")) << c.file.constData();
        EXPECT_EQ(testing_support::readBytes(file), c.file);
        // The notice quotes the number without the line end that the file has.
        const QString number = QString::fromLatin1(c.file).trimmed();
        EXPECT_EQ(dialogs.shown(),
                  QStringList{"確認|" + (c.largest ? statements::largestNumberNotice()
                                                   : statements::outOfRangeNumberNotice(file, number))})
            << c.file.constData();
    }
    // The message names the file and the number.
    EXPECT_TRUE(statements::outOfRangeNumberNotice("/x/KVOBANGO.ixi", "2147483648").contains("KVOBANGO.ixi"));
    EXPECT_TRUE(statements::outOfRangeNumberNotice("/x/KVOBANGO.ixi", "2147483648").contains("2147483648"));
}

// From 2147483645 two takes succeed, the second reaching the largest number, and the third is
// refused. The single notice checked at the end shows that the two successful takes were silent.
TEST(StatementNumber, CountsUpToTheLargestNumberOnceAndThenStops) {
    TempFolder dir;
    testing_support::writeBytes(statementNumberFile(dir.path()), "2147483645\r\n");
    ScriptedDialogs dialogs({6});
    EXPECT_EQ(takeStatementNumber(dir.path(), QString()), std::optional<QString>("2147483646"));
    EXPECT_EQ(takeStatementNumber(dir.path(), QString()), std::optional<QString>("2147483647"));
    EXPECT_FALSE(takeStatementNumber(dir.path(), QString()));
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + statements::largestNumberNotice()});
}

// The first take creates the file with 101, and the later ones count on from what the one before
// wrote.
TEST(StatementNumber, ConsecutiveTakesCountOn) {
    TempFolder dir;
    QStringList numbers;
    // A refused take would put "?" in the list, so the comparison below shows which one failed.
    for (int i = 0; i < 3; ++i)
        numbers << takeStatementNumber(dir.path(), QString()).value_or("?");
    EXPECT_EQ(numbers, QStringList({"101", "102", "103"}));
}

// The 300 in the file can be counted on, but the new number cannot be stored. No number may then
// be handed out, since the next take would give the same one again.
TEST(StatementNumber, AFileThatCannotBeWrittenIsTold) {
    TempFolder dir;
    const QString file = statementNumberFile(dir.path());
    testing_support::writeUnwritableFile(file, "300\r\n");
    ScriptedDialogs dialogs({6});
    EXPECT_FALSE(takeStatementNumber(dir.path(), QString()));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains("を保存できませんでした。"));
}

// A number file that cannot be looked at or read hands out no number and
// says so once, naming the file and the cause the system gave: never that
// the number could not be saved. The file stays as it was.
TEST(StatementNumber, AFileThatCannotBeReadIsToldWithItsCause) {
    for (const platform::FileOp op : {platform::FileOp::Look, platform::FileOp::Open, platform::FileOp::Read})
        for (const int error : {EIO, ESTALE, EACCES}) {
            SCOPED_TRACE(testing::Message() << int(op) << " " << error);
            TempFolder dir;
            const QString file = statementNumberFile(dir.path());
            testing_support::writeBytes(file, "300\r\n");
            // Makes the hook fail a single time, so that later accesses to the file work, and
            // shows afterwards that the fault was reached.
            bool failed = false;
            platform::setFileFaultHook([&](platform::FileOp at) {
                // Returning 0 lets the operation run normally. The name check keeps the fault away
                // from other files the take may touch.
                if (at != op || failed || platform::faultName() != "KVOBANGO.ixi") return 0;
                failed = true;
                return error;
            });
            // The hook refers to locals of this loop pass, so it has to go before they do. The
            // guard is declared after them and therefore runs first, also when an assertion leaves
            // the test early.
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            ScriptedDialogs dialogs({6});
            EXPECT_FALSE(takeStatementNumber(dir.path(), "7"));
            // Without this a take that never performs the operation would be judged by the wrong
            // cause.
            ASSERT_TRUE(failed);
            EXPECT_EQ(dialogs.shown(), QStringList{"確認|[ " + file + " ] を読み込めませんでした。\r\n" +
                                                   platform::errnoWords(error)});
            EXPECT_EQ(testing_support::readBytes(file), "300\r\n");
        }
}

// Copies sharing the folder take their numbers one after the other under
// its gate: a gate that cannot be had takes no number and says why.
TEST(StatementNumber, AGateThatCannotBeHadTakesNoNumber) {
    TempFolder dir;
    const QString file = statementNumberFile(dir.path());
    testing_support::writeBytes(file, "205\r\n");
    ScriptedDialogs dialogs({6});
    // Only the lock operation fails, so the number file itself stays readable and writable.
    platform::setFileFaultHook([](platform::FileOp op) { return op == platform::FileOp::Lock ? ENOLCK : 0; });
    const std::optional<QString> taken = takeStatementNumber(dir.path(), QString());
    // Taken off before the checks, because the last take in this test needs a working lock. It
    // gives 206, which shows that the refused one used up no number.
    platform::setFileFaultHook({});
    EXPECT_FALSE(taken);
    EXPECT_EQ(testing_support::readBytes(file), "205\r\n");
    EXPECT_EQ(dialogs.messages(),
              QStringList{"[ " + dir.path() + " ] をロックできませんでした。\r\n" +
                          platform::errnoWords(ENOLCK) + "\r\n\r\n『 請求番号 』を更新できませんでした。"});
    EXPECT_EQ(takeStatementNumber(dir.path(), QString()), std::optional<QString>("206"));
}

// Another copy holds the gate (stopped in its write of the number, say):
// the number is waited for a bounded time with the wait cursor, then the
// person is told what was waited for, who holds it and what to do, and no
// number is taken. A short hold is waited out and the number comes.
TEST(StatementNumber, AGateHeldElsewhereIsWaitedForABoundedTime) {
    // With a wait of 400 ms, the hold of 5000 ms outlasts it and the one of 150 ms ends within it.
    // The guard sets the wait back to 0 for the tests that follow.
    platform::setGateWaitMs(400);
    const auto unbound = qScopeGuard([] { platform::setGateWaitMs(0); });
    const struct {
        int holdMs;
        bool taken;
    } cases[] = {{5000, false}, {150, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdMs);
        TempFolder dir;
        const QString file = statementNumberFile(dir.path());
        testing_support::writeBytes(file, "205\r\n");
        ScriptedDialogs dialogs(c.taken ? QList<int>{} : QList<int>{6});
        testing_support::GateHeldElsewhere holder(dir.path(), c.holdMs);
        ASSERT_TRUE(holder.held());
        std::atomic<bool> waiting{true};
        std::atomic<bool> cursorShown{false};
        // The take blocks this thread, so a second one has to look for the wait cursor meanwhile.
        // No ASSERT may stand between here and the join: leaving with the thread still joinable
        // would end the program.
        std::thread watcher([&] {
            while (waiting)
                if (QApplication::overrideCursor() != nullptr) cursorShown = true;
        });
        QElapsedTimer waited;
        waited.start();
        const std::optional<QString> taken = takeStatementNumber(dir.path(), QString());
        const qint64 ms = waited.elapsed();
        // Has to come before the join, or the watcher's loop would not end.
        waiting = false;
        watcher.join();
        EXPECT_TRUE(cursorShown);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (c.taken) {
            EXPECT_EQ(taken, std::optional<QString>("206"));
            EXPECT_EQ(testing_support::readBytes(file), "206\r\n");
            // Less than the 150 ms of the hold, because the holder was started before the clock.
            EXPECT_GE(ms, 100);
            EXPECT_TRUE(dialogs.messages().isEmpty());
            continue;
        }
        EXPECT_FALSE(taken);
        EXPECT_GE(ms, 400);
        // Well below the 5000 ms of the hold, so the take gave up by itself and did not get the
        // gate.
        EXPECT_LT(ms, 3000);
        EXPECT_EQ(testing_support::readBytes(file), "205\r\n");
        EXPECT_EQ(dialogs.messages(),
                  QStringList{testing_support::gateTimedOutLine(dir.path(), holder.process(),
                                                                QSysInfo::machineHostName()) +
                              "\r\n\r\n『 請求番号 』を更新できませんでした。"});
    }
}

// Columns 1 to 12 are exported, each followed by a tab, so the "1" in cell 0 and the "x" in cell
// 13 must not appear.
TEST(ExportLines, CodeNameThenEveryGridRowWithTwelveCells) {
    QStringList captions;
    // The captions of columns 3 and 13 are empty; column 3 still takes its place in the caption
    // line as an empty cell.
    for (int c = 0; c < kColumns; ++c)
        captions << (c == 3 || c == 13 ? QString() : QString("c%1").arg(c));
    StatementRow line;
    line.kind = RowKind::Line;
    line.cells = {"1", "2020/05/10", "3", "", "=SUM(A1)", "-W", "2", "個", "+250", "@", "500", "", "", "x"};
    StatementRow total;
    total.kind = RowKind::SlipTotal;
    total.cells[0] = "2";
    total.cells[3] = kTotalRowMarker;
    total.cells[4] = kTotalRowLabel;
    total.cells[10] = "550";
    // The 4 counts grid rows including the caption row: captions, two filled rows and one empty
    // row, which is written as twelve tabs. The line with code and name comes on top of these.
    const QStringList lines = exportLines("1001", "山田商店", captions, {line, total}, 4);
    const QStringList expected = {
        "1001\t山田商店\t",
        "c1\tc2\t\tc4\tc5\tc6\tc7\tc8\tc9\tc10\tc11\tc12\t",
        // Cells are written as they are, a leading "=", "+", "-" or "@" too.
        "2020/05/10\t3\t\t=SUM(A1)\t-W\t2\t個\t+250\t@\t500\t\t\t",
        "\t\t9999999\t-　伝　票　計　-\t\t\t\t\t\t550\t\t\t",
        "\t\t\t\t\t\t\t\t\t\t\t\t",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
