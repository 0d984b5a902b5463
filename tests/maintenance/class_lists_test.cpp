// The class-name lists of the parts catalogue as the settings window
// writes them: the change test, the lines written, and the lock between
// installations, with a fake clock and with real second processes.
#include "maintenance/class_lists.h"

#include "numbered.h"
#include "platform/file_faults.h"
#include "platform/text_codec.h"
#include "store/fake_lock_clock.h"
#include "store/lock_notice.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <memory>
#include <tuple>
#include <utime.h>

using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::SealedFolder;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

const QString kTimeout = QStringLiteral("確認|タイムアウトしました。\r\n\r\n再度、登録してください。");

// A lock clock whose pauses take no time; the time and the lock's stamp are real.
store::LockClock noPauses(int& pauses) {
    store::LockClock c;
    c.sleepMs = [&pauses](int) { ++pauses; };
    return c;
}

// Gives the directory a last-write time seconds ago.
void ageBy(const QString& path, int seconds) {
    const time_t then = time(nullptr) - seconds;
    const utimbuf times{then, then};
    ASSERT_EQ(utime(path.toLocal8Bit().constData(), &times), 0);
}

TEST(ClassListMemo, LinesAsTheMemoHoldsThem) {
    const std::pair<const char*, QStringList> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb\n\n", {"a", "b", ""}},
        {"a\r\nb", {"a", "b"}},
        {"\n", {""}},
        {" a \n", {" a "}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(maintenance::memoLines(QString::fromUtf8(text)), lines) << text;
}

TEST(ClassListChange, WhenAListCountsAsChanged) {
    const QStringList twenty = numbered("部門", 20);
    QStringList padded = twenty;
    padded[3] = "  " + padded[3] + " ";
    QStringList emptyNames = twenty;
    emptyNames[19] = "";
    struct Case {
        const char* what;
        std::optional<QStringList> file;
        QStringList memo;
        bool changed;
    };
    const Case cases[] = {
        {"no file", std::nullopt, twenty, true},
        {"no file, empty memo", std::nullopt, {}, true},
        {"the same twenty", twenty, twenty, false},
        {"nineteen lines, the same", twenty.mid(0, 19), twenty.mid(0, 19), true},
        {"25 lines, the first twenty the same", twenty + numbered("余り", 5), twenty, false},
        {"a name typed over", twenty, QStringList(twenty).replaceInStrings("部門5", "営業5"), true},
        {"upper and lower case differ", QStringList(twenty).replaceInStrings("部門1", "a"),
         QStringList(twenty).replaceInStrings("部門1", "A"), true},
        {"blanks in the file are trimmed", padded, twenty, false},
        {"blanks typed in the memo count", twenty, padded, true},
        {"a missing memo line is empty", emptyNames, twenty.mid(0, 19), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder parts;
        if (c.file) writeBytes(parts.file("BUMON0.LST"), cp932Lines(*c.file));
        EXPECT_EQ(maintenance::classListChanged(parts.file("BUMON0.LST"), c.memo).value(), c.changed);
    }
}

TEST(ClassListWrite, TwentyLinesAtMostAsTheyStand) {
    struct Case {
        const char* what;
        QStringList memo;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"25 lines: the first twenty", numbered("n", 25), cp932Lines(numbered("n", 20))},
        {"three, blanks kept", {" a", "", "c "}, cp932Lines({" a", "", "c "})},
        {"nothing: an empty file", {}, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs dialogs;
        TempFolder parts;
        EXPECT_EQ(maintenance::writeClassList(parts.path(), 7, c.memo), lookup::PartsWrite::Written);
        EXPECT_EQ(readBytes(parts.file("BUMON7.LST")), c.bytes);
        EXPECT_FALSE(QFileInfo::exists(parts.file("__BMON_BUSY__7")));
    }
}

// A list that could not be read is neither changed nor the same: the
// comparison says why, so that it is not written over.
TEST(ClassListChange, AListThatCouldNotBeReadIsNoAnswer) {
    TempFolder parts;
    writeBytes(parts.file("BUMON0.LST"), platform::toCp932("電気\r\n"));
    for (const platform::FileOp failing : {platform::FileOp::Look, platform::FileOp::Read}) {
        platform::setFileFaultHook([failing](platform::FileOp op) { return op == failing ? ESTALE : 0; });
        const platform::Found<bool> changed =
            maintenance::classListChanged(parts.file("BUMON0.LST"), {"水道"});
        platform::setFileFaultHook({});
        platform::noteRead(parts.file("BUMON0.LST"), false);
        ASSERT_TRUE(changed.failed()) << int(failing);
        EXPECT_EQ(changed.cause(), platform::errnoWords(ESTALE)) << int(failing);
    }
}

// A list read from garbage bytes holds characters the file cannot hold:
// they are named and nothing is written, never '?'.
TEST(ClassListWrite, GarbageIsNeverWrittenBack) {
    ScriptedDialogs dialogs({6});
    TempFolder parts;
    const QByteArray garbage("\x85\x40\xff\r\nok\r\n");
    writeBytes(parts.file("BUMON0.LST"), garbage);
    const QStringList memo = maintenance::memoLines(maintenance::classListMemoText(parts.file("BUMON0.LST")));
    ASSERT_EQ(memo.size(), 2);
    EXPECT_TRUE(maintenance::classListChanged(parts.file("BUMON0.LST"), memo).value());
    EXPECT_EQ(maintenance::writeClassList(parts.path(), 0, memo), lookup::PartsWrite::Failed);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].endsWith("変更を保存できませんでした。"));
    EXPECT_EQ(readBytes(parts.file("BUMON0.LST")), garbage);
}

// The list's own lock "__BMON_BUSY__" + n, as another installation left it:
// one of another computer is waited for and taken over once it is old; one
// an older installation left empty past the limit is no wait.
// A lock no one renews is taken over only once the taker has watched its
// stamp stand still for 3 s (89 pauses of 34 ms; the wait goes on past its
// 61 while the stamp stands), whatever its age by this computer's clock.
TEST(ClassListLock, FreshStaleAndTimeOut) {
    const std::tuple<const char*, std::optional<int>, bool, bool, bool, int> cases[] = {
        {"free: taken at once", std::nullopt, false, false, true, 0},
        {"just made by another installation, not watched: time-out", 0, false, false, false, 61 + 89},
        {"another computer's, an hour old by this clock, not watched: time-out", 3600, true, false, false,
         61 + 89},
        {"left empty, watched standing still: taken over", 3600, false, true, true, 89},
        {"another computer's, just made, watched standing still: taken over", 0, true, true, true, 89},
    };
    for (const auto& [what, age, marked, watched, written, expectedPauses] : cases) {
        SCOPED_TRACE(what);
        TempFolder parts;
        const QString lockDir = parts.file("__BMON_BUSY__3");
        if (age) {
            ASSERT_TRUE(QDir().mkdir(lockDir));
            if (marked)
                writeBytes(lockDir + "/4242@another-computer.invalid", "4242@another-computer.invalid");
            ageBy(lockDir, *age);
        }
        writeBytes(parts.file("BUMON3.LST"), "old\r\n");
        ScriptedDialogs dialogs(written ? QList<int>{} : QList<int>{6});
        int pauses = 0;
        EXPECT_EQ(maintenance::writeClassList(
                      parts.path(), 3, {"new"},
                      watched ? testing_support::watchingClock(&pauses) : noPauses(pauses), "SET"),
                  written ? lookup::PartsWrite::Written : lookup::PartsWrite::TimedOut);
        EXPECT_EQ(pauses, expectedPauses);
        EXPECT_EQ(readBytes(parts.file("BUMON3.LST")),
                  written ? QByteArray("new\r\n") : QByteArray("old\r\n"));
        // Ours is removed after the write; another's stays where it is.
        EXPECT_EQ(QFileInfo(lockDir).isDir(), !written);
        // Another computer's holder is named as its mark says.
        EXPECT_EQ(dialogs.shown(), written ? QStringList()
                                   : marked
                                       ? QStringList{"確認|" + testing_support::timeOutHeldBy(
                                                                   lockDir, "4242@another-computer.invalid")}
                                       : QStringList{kTimeout});
    }
}

TEST(ClassListLock, MissingOrReadOnlyPartsFolder) {
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing folder" : "read-only folder");
        TempFolder home;
        const QString parts = home.file("parts/");
        if (!missing) {
            writeBytes(parts + "BUMON0.LST", "old\r\n");
        }
        std::unique_ptr<SealedFolder> seal;
        if (!missing) {
            seal = std::make_unique<SealedFolder>(parts);
            if (!seal->sealed()) GTEST_SKIP() << "no way to make a folder read-only here";
        }
        ScriptedDialogs dialogs({6});
        int pauses = 0;
        EXPECT_EQ(maintenance::writeClassList(parts, 0, {"new"}, noPauses(pauses)),
                  lookup::PartsWrite::TimedOut);
        // No holder keeps it out: said at once, with the cause.
        EXPECT_EQ(
            dialogs.shown(),
            QStringList{
                missing ? "確認|[ " + parts + " ] を開けませんでした。\r\nフォルダがありません。"
                        : "確認|[ " + parts +
                              "__BMON_BUSY__0 ] を作成できませんでした。\r\n書き込みが許可されていません。"});
        EXPECT_EQ(pauses, 0);
        seal.reset();
        EXPECT_EQ(QFileInfo::exists(parts), !missing);
        if (!missing) {
            EXPECT_EQ(readBytes(parts + "BUMON0.LST"), "old\r\n");
        }
    }
}

// ---------------------------------------------------------------- processes

std::unique_ptr<QProcess> startProcess(const QStringList& args, const QString& dialogLog = QString()) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MIRUSOKA_ANSWERS", "6");
    if (!dialogLog.isEmpty()) env.insert("MIRUSOKA_DIALOG_LOG", dialogLog);
    p->setProcessEnvironment(env);
    p->start(CLASS_LIST_PROCESS, args);
    EXPECT_TRUE(testing_support::started(*p, 10000));
    return p;
}

QString firstLine(QProcess& p) {
    if (!p.canReadLine()) p.waitForReadyRead(30000);
    return QString::fromLatin1(p.readLine()).trimmed();
}

// Another installation holds the list's lock: the write waits for it and
// goes ahead once it is free.
TEST(ClassListProcesses, WaitsForTheLockOfAnotherInstallation) {
    ScriptedDialogs dialogs;
    TempFolder parts;
    const auto holder = startProcess({"hold", parts.path(), "4", "600"});
    ASSERT_EQ(firstLine(*holder), "held");
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(maintenance::writeClassList(parts.path(), 4, {"mine"}), lookup::PartsWrite::Written);
    EXPECT_GE(waited.elapsed(), 200);
    ASSERT_TRUE(testing_support::finishWithCode(*holder, 30000));
    EXPECT_EQ(readBytes(parts.file("BUMON4.LST")), "mine\r\n");
    EXPECT_FALSE(QFileInfo::exists(parts.file("__BMON_BUSY__4")));
}

// The list's lock as an installation on this computer left it: killed
// while it held it, its lock is taken at once by the next write; alive, it
// is waited for and stays.
TEST(ClassListProcesses, ALockWhoseHolderHereWasKilledIsTakenAtOnce) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "holder killed" : "holder alive");
        TempFolder parts;
        writeBytes(parts.file("BUMON5.LST"), "old\r\n");
        const auto holder = startProcess({"hold", parts.path(), "5", "600000"});
        ASSERT_EQ(firstLine(*holder), "held");
        if (killed) {
            holder->kill();
            ASSERT_TRUE(testing_support::finish(*holder, 10000));
        }
        ScriptedDialogs dialogs(killed ? QList<int>{} : QList<int>{6});
        int pauses = 0;
        EXPECT_EQ(maintenance::writeClassList(parts.path(), 5, {"new"}, noPauses(pauses)),
                  killed ? lookup::PartsWrite::Written : lookup::PartsWrite::TimedOut);
        EXPECT_EQ(pauses, killed ? 0 : 61);
        EXPECT_EQ(readBytes(parts.file("BUMON5.LST")),
                  killed ? QByteArray("new\r\n") : QByteArray("old\r\n"));
        EXPECT_EQ(QDir(parts.path()).entryList({"__BMON_BUSY__*"}, QDir::AllEntries | QDir::Hidden),
                  killed ? QStringList() : QStringList{"__BMON_BUSY__5"});
        if (!killed) {
            holder->kill();
            ASSERT_TRUE(testing_support::finish(*holder, 10000));
        }
    }
}

// Two installations leave the same list at once while a dead one's lock
// lies there: one takes it over and writes, the other is told, and the
// file is the one list whole.
TEST(ClassListProcesses, TwoAtOnceNeverTearTheFileAndTheLateOneIsTold) {
    TempFolder parts;
    writeBytes(parts.file("BUMON0.LST"), "old\r\n");
    const QString lockDir = parts.file("__BMON_BUSY__0");
    ASSERT_TRUE(QDir().mkdir(lockDir));
    ageBy(lockDir, 3600);

    const QString go = parts.file("go");
    const QStringList names = {"east", "west"};
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString& name : names)
        writers.push_back(
            startProcess({"write", parts.path(), "0", go, name, "1500"}, parts.file(name + ".log")));
    for (auto& w : writers)
        ASSERT_EQ(firstLine(*w), "ready");
    writeBytes(go, "");
    QStringList results;
    for (auto& w : writers) {
        ASSERT_TRUE(testing_support::finishWithCode(*w, 60000));
        results << firstLine(*w);
    }
    // On a slow machine the second may only start once the first is done,
    // and then writes after it; either way the file is one list whole.
    ASSERT_GE(results.count("Written"), 1) << results.join(",").toStdString();
    ASSERT_EQ(results.count("Written") + results.count("TimedOut"), 2) << results.join(",").toStdString();
    const QByteArray file = readBytes(parts.file("BUMON0.LST"));
    EXPECT_TRUE(file == cp932Lines(numbered(names[0], 20)) || file == cp932Lines(numbered(names[1], 20)));
    EXPECT_FALSE(QFileInfo::exists(lockDir));
    if (results.count("TimedOut") == 1) {
        const int late = static_cast<int>(results.indexOf("TimedOut"));
        EXPECT_EQ(file, cp932Lines(numbered(names[1 - late], 20)));
        const QString told = QString::fromUtf8(readBytes(parts.file(names[late] + ".log")));
        EXPECT_TRUE(told.startsWith("確認\tタイムアウトしました。")) << told.toStdString();
    }
    for (int i = 0; i < 2; ++i) {
        if (results[i] == "Written") {
            EXPECT_TRUE(readBytes(parts.file(names[i] + ".log")).isEmpty());
        }
    }
}

} // namespace
