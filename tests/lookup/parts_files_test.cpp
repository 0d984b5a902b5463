// The parts catalogue's list files: the exact bytes written, what reads
// back, what odd files read as, and the lock round a write.
#include "lookup/parts_files.h"

#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/text_codec.h"
#include "store/lock_directory.h"
#include "store/lock_notice.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <thread>

using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

const QString kTimeout = QStringLiteral("確認|タイムアウトしました。\r\n\r\n再度、登録してください。");
// The box of a list not saved, naming it (and what stands at its name).
QString notSaved(const QString& named) {
    return "確認|[ " + named + "\r\n\r\n変更を保存できませんでした。";
}

// Twelve cells, the given ones first.
QStringList row(std::initializer_list<QString> given) {
    QStringList cells(given);
    while (cells.size() < lookup::kPartsFields)
        cells << QString();
    return cells;
}

QByteArray cp932(const QString& text) {
    return platform::toCp932(text);
}

// A lock clock whose pauses pass at once, moving its time on, and that
// gives any lock directory that exists a stamp of a chosen age against
// that time at the start, renewed as often as asked.
struct FakeClock {
    QDateTime now{QDate(2025, 6, 2), QTime(9, 30, 0)};
    int lockAgeSeconds = 0;
    int renewEveryPauses = 0; // 0: the stamp stands still
    int pauses = 0;
    int pausedMs = 0;
    QDateTime stamp;
    store::LockClock clock() {
        stamp = now.addSecs(-lockAgeSeconds);
        store::LockClock c;
        c.now = [this] { return now; };
        c.sleepMs = [this](int ms) {
            ++pauses, pausedMs += ms;
            now = now.addMSecs(ms);
            if (renewEveryPauses > 0 && pauses % renewEveryPauses == 0) stamp = stamp.addSecs(2);
        };
        c.stamp = [this](const QString& path) { return QFileInfo(path).isDir() ? stamp : QDateTime(); };
        return c;
    }
};

// What a list file of these bytes reads as.
lookup::PartsListRead readBack(const QByteArray& bytes) {
    TempFolder parts;
    writeBytes(parts.file("BUHIN1_1.LST"), bytes);
    return lookup::readPartsList(parts.file("BUHIN1_1.LST"));
}

struct RoundTrip {
    const char* what;
    QList<QStringList> rows;
    QString fileText; // CR LF line ends
    QList<QStringList> readBack;
};

TEST(PartsListFile, WritesExactBytesAndReadsThemBack) {
    const QList<RoundTrip> table = {
        {"plain cells",
         {row({"1", "A", "六角ボルト", "", "M8x30", "100", "本", "12", "8.5", "1200", "850", "70.8"})},
         "1,A,六角ボルト,,M8x30,100,本,12,8.5,1200,850,70.8\r\n",
         {row({"1", "A", "六角ボルト", "", "M8x30", "100", "本", "12", "8.5", "1200", "850", "70.8"})}},
        {"space, comma and quote are quoted",
         {row({"1", "", "a b", "", "1,200", "", "say \"hi\"", "\"", " lead"})},
         "1,,\"a b\",,\"1,200\",,\"say \"\"hi\"\"\",\"\"\"\",\" lead\",,,\r\n",
         {row({"1", "", "a b", "", "1,200", "", "say \"hi\"", "\"", " lead"})}},
        {"line breaks in a cell are dropped",
         {row({"1", "", "上段\r\n下段", "", "x\ny"})},
         "1,,\"上段下段\",,\"xy\",,,,,,,\r\n",
         {row({"1", "", "上段下段", "", "xy"})}},
        {"empty rows between are kept, empty rows after are not",
         {row({"1", "", "a"}), row({"2"}), row({"3", "", "", "", "", "", "個"}), row({"4"}), row({"5"})},
         "1,,a,,,,,,,,,\r\n2,,,,,,,,,,,\r\n3,,,,,,個,,,,,\r\n",
         {row({"1", "", "a"}), row({"2"}), row({"3", "", "", "", "", "", "個"})}},
        {"a row with only a number, tax mark or computed cells counts as empty",
         {row({"1", "", "a"}), row({"2", "", "", "8", "", "", "", "", "9", "10", "11", "12"})},
         "1,,a,,,,,,,,,\r\n",
         {row({"1", "", "a"})}},
    };
    for (const RoundTrip& t : table) {
        SCOPED_TRACE(t.what);
        ScriptedDialogs dialogs;
        TempFolder parts;
        ASSERT_EQ(lookup::writePartsList(parts.path(), 3, 12, t.rows), lookup::PartsWrite::Written);
        const QString path = parts.file("BUHIN3_12.LST");
        EXPECT_EQ(readBytes(path), cp932(t.fileText));
        const lookup::PartsListRead read = lookup::readPartsList(path);
        EXPECT_EQ(read.rows, t.readBack);
        EXPECT_FALSE(read.endsWithEmptyRow);
        EXPECT_FALSE(QFileInfo::exists(parts.file("__BHN_BUSY__3_12"))) << "lock released";
        EXPECT_EQ(QDir(parts.path()).entryList(QDir::Files), QStringList{"BUHIN3_12.LST"})
            << "no temporary left";
    }
}

TEST(PartsListFile, NamesOfTheFiles) {
    EXPECT_EQ(lookup::partsListFileName(3, 12), "BUHIN3_12.LST");
    EXPECT_EQ(lookup::partsListFileName(20, 1), "BUHIN20_1.LST");
    EXPECT_EQ(lookup::classNameListFileName(0), "BUMON0.LST");
    EXPECT_EQ(lookup::classNameListFileName(17), "BUMON17.LST");
}

TEST(PartsListFile, KeepsTheFirst301Rows) {
    ScriptedDialogs dialogs;
    TempFolder parts;
    QList<QStringList> rows;
    for (int r = 1; r <= 350; ++r)
        rows << row({QString::number(r), "", "品" + QString::number(r)});
    ASSERT_EQ(lookup::writePartsList(parts.path(), 1, 1, rows), lookup::PartsWrite::Written);
    const lookup::PartsListRead read = lookup::readPartsList(parts.file("BUHIN1_1.LST"));
    ASSERT_EQ(read.rows.size(), 301);
    EXPECT_EQ(read.rows.last()[2], "品301");
}

// A cell the list file cannot hold stops the write: the old list stays as
// it was and the notice names the cell and its character. Rows past the
// kept ones do not count.
TEST(PartsListFile, TextTheFileCannotHoldIsNamedAndNothingIsWritten) {
    TempFolder parts;
    writeBytes(parts.file("BUHIN3_4.LST"), "1,,old,,,,,,,,,\r\n");
    const QList<QStringList> rows{row({"1", "", "ボルト"}), row({"2", "", "座金", "", "𠮷野ナット"})};
    {
        ScriptedDialogs dialogs({6});
        EXPECT_EQ(lookup::writePartsList(parts.path(), 3, 4, rows), lookup::PartsWrite::Failed);
        EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral(
                                       "確認|「𠮷」は保存できない文字です。\r\n\r\n[ 𠮷野ナット ]\r\n\r\n"
                                       "変更を保存できませんでした。")});
    }
    EXPECT_EQ(readBytes(parts.file("BUHIN3_4.LST")), QByteArray("1,,old,,,,,,,,,\r\n"));
    EXPECT_FALSE(QFileInfo::exists(parts.file("__BHN_BUSY__3_4")));

    QList<QStringList> long301(301, row({"1", "", "品"}));
    long301 << row({"302", "", "𠮷"});
    ScriptedDialogs quiet;
    EXPECT_EQ(lookup::writePartsList(parts.path(), 3, 4, long301), lookup::PartsWrite::Written);
    EXPECT_EQ(lookup::readPartsList(parts.file("BUHIN3_4.LST")).rows.size(), 301);
}

// Saved empty, a list is removed under its lock, as it is written under it
// (a lock held by another: see PartsListLock), and the lock goes with it.
TEST(PartsListFile, AnEmptyListDeletesItsFileUnderTheLock) {
    ScriptedDialogs dialogs;
    TempFolder parts;
    writeBytes(parts.file("BUHIN2_5.LST"), "1,,old,,,,,,,,,\r\n");
    FakeClock fake;
    EXPECT_EQ(lookup::writePartsList(parts.path(), 2, 5, {row({"1"}), row({"2"})}, fake.clock()),
              lookup::PartsWrite::Deleted);
    EXPECT_FALSE(QFile::exists(parts.file("BUHIN2_5.LST")));
    EXPECT_EQ(fake.pauses, 0);
    EXPECT_FALSE(QFileInfo::exists(parts.file("__BHN_BUSY__2_5")));
    EXPECT_EQ(lookup::writePartsList(parts.path(), 2, 5, {}), lookup::PartsWrite::Deleted)
        << "nothing to delete";
    EXPECT_EQ(QDir(parts.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(PartsListFile, LastLineAnEmptyRowMarksTheListChanged) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool changed;
    };
    const Case cases[] = {
        {"numbered empty row last", "1,,a,,,,,,,,,\r\n2,,,,,,,,,,,\r\n", true},
        {"numbered empty row without line end", "1,,a,,,,,,,,,\r\n12,,,,,,,,,,,", true},
        {"empty row in between only", "1,,,,,,,,,,,\r\n2,,a,,,,,,,,,\r\n", false},
        {"commas from the first character", ",,,,,,,,,,,\r\n", false},
        {"ten commas", "1,,,,,,,,,,\r\n", false},
        {"empty file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readBack(c.bytes).endsWithEmptyRow, c.changed);
    }
}

TEST(PartsListFile, ReadsOddFiles) {
    QList<QStringList> fiveHundred;
    QByteArray fiveHundredBytes;
    for (int r = 1; r <= 500; ++r) {
        fiveHundredBytes += QByteArray::number(r) + ",,x\r\n";
        fiveHundred << QStringList{QString::number(r), "", "x"};
    }
    struct Case {
        const char* what;
        QByteArray bytes;
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"unbalanced quote takes the rest of the line",
         "1,\"abc,def\r\n2,b\r\n",
         {{"1", "abc,def"}, {"2", "b"}}},
        {"thirteen and more fields keep twelve",
         "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\n",
         {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}}},
        {"empty lines inside are empty rows", "1,a\r\n\r\n\n3,c\r\n", {{"1", "a"}, {}, {}, {"3", "c"}}},
        {"blanks and control characters round fields", "  1 ,\t\"a b\" ,c,\r\n", {{"1", "a b", "c", ""}}},
        {"a bare field ends at a blank", "1,ab cd,e\r\n", {{"1", "ab", "cd", "e"}}},
        {"lone CR ends a line", "1,a\r2,b\r\n", {{"1", "a"}, {"2", "b"}}},
        {"five hundred rows are all read", fiveHundredBytes, fiveHundred},
        {"CP932 trail byte never taken for a comma", cp932("1,ソ,表\r\n"), {{"1", "ソ", "表"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readBack(c.bytes).rows, c.rows);
    }
}

TEST(PartsListFile, AListReadIsWrittenBackAsTheSameRows) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a lone quote is a row of one empty cell", "0,1,3,3,4,5,6,7,8,9,10,11,12,134,25,26,27\r\"\n,,o"},
        {"quoted and blank cells", "1,\"a b\",,\"x,y\", c \r\n\"\"\r\n3,,z\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs dialogs;
        TempFolder parts;
        const QList<QStringList> rows = readBack(c.bytes).rows;
        ASSERT_EQ(lookup::writePartsList(parts.path(), 1, 2, rows), lookup::PartsWrite::Written);
        EXPECT_EQ(lookup::readPartsList(parts.file("BUHIN1_2.LST")).rows, rows);
    }
}

TEST(PartsListFile, GarbageBytesReadAsRowsOfReplacementText) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"bad CP932 lead and trail bytes", QByteArray("1,\x81\x20z,\xff\xfe,\x85\x40,ok\r\n2,\x82")},
        {"UTF-8 text", QByteArray("1,六角ボルト,ナット,ok\r\n2,ok\r\n")},
        {"NUL bytes", QByteArray("1,a\0b,ok\r\n2,ok\r\n", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const lookup::PartsListRead read = readBack(c.bytes);
        ASSERT_EQ(read.rows.size(), 2);
        EXPECT_EQ(read.rows[0].first(), "1");
        EXPECT_EQ(read.rows[1].first(), "2");
        for (const QStringList& cells : read.rows)
            EXPECT_LE(cells.size(), lookup::kPartsFields);
    }
}

TEST(PartsListFile, MissingFileReadsAsNoRows) {
    TempFolder parts;
    const lookup::PartsListRead read = lookup::readPartsList(parts.file("BUHIN1_1.LST"));
    EXPECT_TRUE(read.rows.isEmpty());
    EXPECT_FALSE(read.endsWithEmptyRow);
}

TEST(ClassNameListFile, TwentyNamesAtMost) {
    TempFolder parts;
    QByteArray bytes;
    for (int i = 1; i <= 25; ++i)
        bytes += cp932("部門" + QString::number(i) + "\r\n");
    writeBytes(parts.file("BUMON0.LST"), bytes);
    const QStringList names = lookup::readClassNames(parts.file("BUMON0.LST"));
    ASSERT_EQ(names.size(), 20);
    EXPECT_EQ(names.first(), "部門1");
    EXPECT_EQ(names.last(), "部門20");
    EXPECT_TRUE(lookup::readClassNames(parts.file("BUMON1.LST")).isEmpty());
}

// The lock round a write, and round the removal of a list saved empty,
// with time and pauses faked: a lock no one renews is taken over once
// watched standing still for 3 s (89 pauses of 34 ms, past the 61 of the
// wait), whatever its stamp says against this computer's clock.
TEST(PartsListLock, FreshStaleAndTimeOut) {
    struct Case {
        const char* what;
        bool heldBefore;
        int ageSeconds;
        int renewEveryPauses;
        lookup::PartsWrite result;
        int pauses;
        bool written;
        // Marked by another computer's holder, which cannot be asked; else
        // left empty, as an older installation leaves it.
        bool marked = false;
    };
    const Case cases[] = {
        {"free lock: taken at once", false, 0, 0, lookup::PartsWrite::Written, 0, true},
        {"left empty, standing still: taken over", true, 0, 0, lookup::PartsWrite::Written, 89, true},
        {"an hour old by this clock, renewed: time-out", true, 3600, 20, lookup::PartsWrite::TimedOut, 61,
         false},
        {"another computer's, standing still: taken over", true, 2, 0, lookup::PartsWrite::Written, 89, true,
         true},
        {"another computer's, 12 s old by this clock, renewed: time-out", true, 12, 20,
         lookup::PartsWrite::TimedOut, 61, false, true},
        {"another computer's, an hour ahead of this clock, renewed: time-out", true, -3600, 20,
         lookup::PartsWrite::TimedOut, 61, false, true},
    };
    for (const Case& c : cases)
        for (const bool empty : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (empty ? ", saved empty" : ""));
            TempFolder parts;
            const QString lockDir = parts.file("__BHN_BUSY__4_7");
            if (c.heldBefore) {
                ASSERT_TRUE(QDir().mkdir(lockDir));
            }
            if (c.marked)
                writeBytes(lockDir + "/4242@another-computer.invalid", "4242@another-computer.invalid");
            writeBytes(parts.file("BUHIN4_7.LST"), "1,,old,,,,,,,,,\r\n");
            ScriptedDialogs dialogs(c.written ? QList<int>{} : QList<int>{6});
            FakeClock fake;
            fake.lockAgeSeconds = c.ageSeconds;
            fake.renewEveryPauses = c.renewEveryPauses;
            const QList<QStringList> rows =
                empty ? QList<QStringList>{} : QList<QStringList>{row({"1", "", "new"})};
            EXPECT_EQ(lookup::writePartsList(parts.path(), 4, 7, rows, fake.clock()),
                      c.written && empty ? lookup::PartsWrite::Deleted : c.result);
            EXPECT_EQ(fake.pauses, c.pauses);
            EXPECT_EQ(fake.pausedMs, c.pauses * 34);
            EXPECT_EQ(QFileInfo::exists(parts.file("BUHIN4_7.LST")), !(c.written && empty));
            if (!(c.written && empty)) {
                EXPECT_EQ(readBytes(parts.file("BUHIN4_7.LST")),
                          c.written ? QByteArray("1,,new,,,,,,,,,\r\n") : QByteArray("1,,old,,,,,,,,,\r\n"));
            }
            // Ours is removed after the write; another's stays where it is.
            EXPECT_EQ(QFileInfo(lockDir).isDir(), !c.written);
            // Another computer's holder is named as its mark says.
            EXPECT_EQ(dialogs.shown(),
                      c.written  ? QStringList()
                      : c.marked ? QStringList{"確認|" + testing_support::timeOutHeldBy(
                                                             lockDir, "4242@another-computer.invalid")}
                                 : QStringList{kTimeout});
        }
}

// No holder keeps it out: said at once, with the cause, and no wait.
TEST(PartsListLock, MissingPartsFolderIsSaidAtOnce) {
    TempFolder home;
    ScriptedDialogs dialogs({6});
    FakeClock fake;
    EXPECT_EQ(lookup::writePartsList(home.file("gone/"), 1, 1, {row({"1", "", "a"})}, fake.clock()),
              lookup::PartsWrite::TimedOut);
    EXPECT_EQ(fake.pauses, 0);
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|[ " + home.file("gone/") +
                                           " ] を開けませんでした。\r\nフォルダがありません。"});
    EXPECT_FALSE(QFileInfo::exists(home.file("gone")));
}

// The share refuses the lock's time stamps and the write comes too late
// for the lock to be sure: the list is not written, and the notice says why.
TEST(PartsListLock, AListWhoseLockCannotBeKeptIsNotWritten) {
    ScriptedDialogs dialogs({6});
    TempFolder parts;
    writeBytes(parts.file("BUHIN1_2.LST"), "1,,old,,,,,,,,,\r\n");
    store::LockClock refusing;
    refusing.renewStamps = [](int, int) {
        // Longer than the list's lock is trusted without a renewal.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return EACCES;
    };
    EXPECT_EQ(lookup::writePartsList(parts.path(), 1, 2, {row({"1", "", "new"})}, refusing),
              lookup::PartsWrite::Failed);
    EXPECT_EQ(readBytes(parts.file("BUHIN1_2.LST")), "1,,old,,,,,,,,,\r\n");
    EXPECT_EQ(dialogs.shown(),
              QStringList{"確認|[ " + parts.file("__BHN_BUSY__1_2") +
                          " ] の時刻を更新できませんでした。\r\n書き込みが許可されていません。"
                          "\r\nロックを保てないため、手放しました。\r\n\r\n変更を保存できませんでした。"});
    EXPECT_FALSE(QFileInfo::exists(parts.file("__BHN_BUSY__1_2")));
}

TEST(PartsListLock, FailedWriteKeepsTheOldListAndReleasesTheLock) {
    ScriptedDialogs dialogs({6});
    TempFolder parts;
    // A folder in the list file's place: nothing can be moved over it.
    ASSERT_TRUE(QDir().mkdir(parts.file("BUHIN1_2.LST")));
    EXPECT_EQ(lookup::writePartsList(parts.path(), 1, 2, {row({"1", "", "a"})}), lookup::PartsWrite::Failed);
    EXPECT_EQ(dialogs.shown(), QStringList{notSaved(parts.file("BUHIN1_2.LST") +
                                                    " ]（フォルダなど、通常のファイルではないもの）")});
    EXPECT_FALSE(QFileInfo::exists(parts.file("__BHN_BUSY__1_2")));
    EXPECT_TRUE(QFileInfo(parts.file("BUHIN1_2.LST")).isDir());
    EXPECT_EQ(QDir(parts.path()).entryList(QDir::Files), QStringList()) << "no temporary left";
}

TEST(PartsListLock, ReadOnlyFolderWritesNothing) {
    TempFolder parts;
    writeBytes(parts.file("BUHIN1_1.LST"), "1,,old,,,,,,,,,\r\n");
    QFile::setPermissions(parts.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QDir().mkdir(parts.file("probe"))) {
        QDir().rmdir(parts.file("probe"));
        QFile::setPermissions(parts.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions do not bind this user";
    }
    ScriptedDialogs dialogs({6, 6});
    FakeClock fake;
    EXPECT_EQ(lookup::writePartsList(parts.path(), 1, 1, {row({"1", "", "new"})}, fake.clock()),
              lookup::PartsWrite::TimedOut);
    // Saved empty: the list is removed under its lock, which cannot be had.
    EXPECT_EQ(lookup::writePartsList(parts.path(), 1, 1, {}, fake.clock()), lookup::PartsWrite::TimedOut);
    QFile::setPermissions(parts.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString notMade = "確認|[ " + parts.file("__BHN_BUSY__1_1") +
                            " ] を作成できませんでした。\r\n書き込みが許可されていません。";
    EXPECT_EQ(dialogs.shown(), (QStringList{notMade, notMade}));
    EXPECT_EQ(readBytes(parts.file("BUHIN1_1.LST")), "1,,old,,,,,,,,,\r\n");
}

// A lock that cannot be made (a full disk) is a stop: the list is neither
// written nor removed, and the window is not told it was.
TEST(PartsListLock, ALockThatCannotBeMadeWritesAndRemovesNothing) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "saved empty" : "saved");
        ScriptedDialogs dialogs({6});
        TempFolder parts;
        writeBytes(parts.file("BUHIN1_1.LST"), "1,,old,,,,,,,,,\r\n");
        platform::setFileFaultHook(
            [](platform::FileOp op) { return op == platform::FileOp::Create ? ENOSPC : 0; });
        const lookup::PartsWrite r = lookup::writePartsList(
            parts.path(), 1, 1, empty ? QList<QStringList>{} : QList<QStringList>{row({"1", "", "new"})});
        platform::setFileFaultHook({});
        EXPECT_EQ(r, lookup::PartsWrite::TimedOut);
        EXPECT_EQ(readBytes(parts.file("BUHIN1_1.LST")), "1,,old,,,,,,,,,\r\n");
        EXPECT_EQ(dialogs.shown(),
                  QStringList{"確認|[ " + parts.file("__BHN_BUSY__1_1") + " ] を作成できませんでした。\r\n" +
                              platform::errnoWords(ENOSPC, true)});
    }
}

// A write that stalls past the moment its lock was taken over lands
// nowhere: asked once its bytes are on the disk, before they are renamed
// over the list, the lock is found another's, the list stays as the other
// left it, and the save says why.
TEST(PartsListLock, AWriteWhoseLockWasTakenOverMeanwhileDoesNotLand) {
    ScriptedDialogs dialogs({6});
    TempFolder parts;
    writeBytes(parts.file("BUHIN1_2.LST"), "1,,old,,,,,,,,,\r\n");
    const QString lock = parts.file("__BHN_BUSY__1_2");
    // As the list's bytes go to the disk, another installation takes the
    // lock over (moves it aside, makes its own) and writes its list.
    bool tookOver = false;
    platform::setFileFaultHook([&](platform::FileOp op) {
        if (op == platform::FileOp::Write && !tookOver && QFileInfo(lock).isDir()) {
            tookOver = true;
            EXPECT_TRUE(QDir(parts.path()).rename("__BHN_BUSY__1_2", "__BHN_BUSY__1_2.taken"));
            EXPECT_TRUE(QDir().mkdir(lock));
            writeBytes(lock + "/4242@another-computer.invalid", "4242@another-computer.invalid");
            writeBytes(parts.file("BUHIN1_2.LST"), "1,,other,,,,,,,,,\r\n");
        }
        return 0;
    });
    const lookup::PartsWrite r = lookup::writePartsList(parts.path(), 1, 2, {row({"1", "", "new"})});
    platform::setFileFaultHook({});
    EXPECT_TRUE(tookOver);
    EXPECT_EQ(r, lookup::PartsWrite::Failed);
    EXPECT_EQ(readBytes(parts.file("BUHIN1_2.LST")), "1,,other,,,,,,,,,\r\n");
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|[ " + lock +
                                           " ] は他のプログラムに引き継がれていました。\r\n\r\n"
                                           "変更を保存できませんでした。"});
    // The other's lock stays as it is; no temporary is left.
    EXPECT_TRUE(QFileInfo::exists(lock + "/4242@another-computer.invalid"));
    EXPECT_EQ(QDir(parts.path()).entryList(QDir::Files), QStringList{"BUHIN1_2.LST"});
}

// A write that stalls on the share just before its rename, for longer
// than the lock's limit, keeps its lock the whole time: another
// installation that wants the list meanwhile times out and never watches
// the lock's stamp stand still for the limit (as another computer judges
// it), and the stalled list lands, as its save then says.
TEST(PartsListLock, AWriteStalledPastTheLimitKeepsItsLockAndLands) {
    ScriptedDialogs dialogs;
    TempFolder parts;
    writeBytes(parts.file("BUHIN1_3.LST"), "1,,old,,,,,,,,,\r\n");
    store::LockSettings other = store::partsLock(parts.path(), 1, 3);
    other.retries = 10; // a short wait
    other.timeOutNotice = false;
    const auto stall = std::chrono::milliseconds(other.staleSeconds * 1000 + 1500);
    const QString lock = parts.file("__BHN_BUSY__1_3");
    bool stalled = false;
    store::LockResult othersTake = store::LockResult::Taken;
    bool sawItStale = false;
    platform::setFileFaultHook([&](platform::FileOp op) {
        // The list's rename: the lock stands at its name by then.
        if (op != platform::FileOp::Rename || !QFileInfo(lock).isDir() || stalled) return 0;
        stalled = true;
        std::atomic<bool> over{false};
        std::thread another([&] {
            store::LockDirectory taker(other);
            othersTake = taker.take();
            if (store::lockTaken(othersTake)) taker.release();
            while (!over && !sawItStale) {
                sawItStale = taker.DEAD_LOCK_CHK();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        std::this_thread::sleep_for(stall);
        over = true;
        another.join();
        return 0;
    });
    const lookup::PartsWrite r = lookup::writePartsList(parts.path(), 1, 3, {row({"1", "", "new"})});
    platform::setFileFaultHook({});
    ASSERT_TRUE(stalled);
    EXPECT_EQ(othersTake, store::LockResult::TimedOut);
    EXPECT_FALSE(sawItStale);
    EXPECT_EQ(r, lookup::PartsWrite::Written);
    EXPECT_EQ(readBytes(parts.file("BUHIN1_3.LST")), "1,,new,,,,,,,,,\r\n");
    EXPECT_EQ(dialogs.shown(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(lock));
}

} // namespace
