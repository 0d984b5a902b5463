// The class-name lists of the parts catalogue as the settings window
// writes them: the change test, the lines written, and the lock between
// installations, with a fake clock and with real second processes.
#include "maintenance/class_lists.h"

#include "platform/text_codec.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>
#include <utime.h>

using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::SealedFolder;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

const QString kTimeout = QStringLiteral("確認|タイムアウトしました。\r\n\r\n再度、登録してください。");

QByteArray cp932Lines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::toCp932(line) + "\r\n";
    return bytes;
}

QStringList numbered(const QString& name, int count) {
    QStringList lines;
    for (int k = 1; k <= count; ++k)
        lines << name + QString::number(k);
    return lines;
}

struct FakeClock {
    QDateTime now{QDate(2025, 6, 2), QTime(9, 30, 0)};
    int lockAgeSeconds = 0;
    int pauses = 0;
    store::LockClock clock() {
        store::LockClock c;
        c.now = [this] { return now; };
        c.sleepMs = [this](int) { ++pauses; };
        c.stamp = [this](const QString& path) {
            return QFileInfo(path).isDir() ? now.addSecs(-lockAgeSeconds) : QDateTime();
        };
        return c;
    }
};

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
        EXPECT_EQ(maintenance::classListChanged(parts.file("BUMON0.LST"), c.memo), c.changed);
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

// A list read from garbage bytes holds characters the file cannot hold:
// they are named and nothing is written, never '?'.
TEST(ClassListWrite, GarbageIsNeverWrittenBack) {
    ScriptedDialogs dialogs({6});
    TempFolder parts;
    const QByteArray garbage("\x85\x40\xff\r\nok\r\n");
    writeBytes(parts.file("BUMON0.LST"), garbage);
    const QStringList memo = maintenance::memoLines(maintenance::classListMemoText(parts.file("BUMON0.LST")));
    ASSERT_EQ(memo.size(), 2);
    EXPECT_TRUE(maintenance::classListChanged(parts.file("BUMON0.LST"), memo));
    EXPECT_EQ(maintenance::writeClassList(parts.path(), 0, memo), lookup::PartsWrite::Failed);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].endsWith("変更を保存できませんでした。"));
    EXPECT_EQ(readBytes(parts.file("BUMON0.LST")), garbage);
}

TEST(ClassListLock, FreshStaleAndTimeOut) {
    struct Case {
        const char* what;
        bool heldBefore;
        int ageSeconds;
        lookup::PartsWrite result;
        int pauses;
    };
    const Case cases[] = {
        {"free: taken at once", false, 0, lookup::PartsWrite::Written, 0},
        {"fresh lock of another installation: time-out", true, 0, lookup::PartsWrite::TimedOut, 61},
        {"two seconds old: still held", true, 2, lookup::PartsWrite::TimedOut, 61},
        {"three seconds old: stale, taken over", true, 3, lookup::PartsWrite::Written, 61},
        {"an hour old: taken over", true, 3600, lookup::PartsWrite::Written, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder parts;
        const QString lockDir = parts.file("__BMON_BUSY__3");
        if (c.heldBefore) {
            ASSERT_TRUE(QDir().mkdir(lockDir));
        }
        writeBytes(parts.file("BUMON3.LST"), "old\r\n");
        const bool written = c.result == lookup::PartsWrite::Written;
        ScriptedDialogs dialogs(written ? QList<int>{} : QList<int>{6});
        FakeClock fake;
        fake.lockAgeSeconds = c.ageSeconds;
        EXPECT_EQ(maintenance::writeClassList(parts.path(), 3, {"new"}, fake.clock(), "SET"), c.result);
        EXPECT_EQ(fake.pauses, c.pauses);
        EXPECT_EQ(readBytes(parts.file("BUMON3.LST")),
                  written ? QByteArray("new\r\n") : QByteArray("old\r\n"));
        EXPECT_EQ(QFileInfo(lockDir).isDir(), !written);
        EXPECT_EQ(dialogs.shown(), written ? QStringList() : QStringList{kTimeout});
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
        FakeClock fake;
        EXPECT_EQ(maintenance::writeClassList(parts, 0, {"new"}, fake.clock()), lookup::PartsWrite::TimedOut);
        EXPECT_EQ(dialogs.shown(), QStringList{kTimeout});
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
    EXPECT_TRUE(p->waitForStarted(10000));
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
    ASSERT_TRUE(holder->waitForFinished(30000));
    EXPECT_EQ(holder->exitCode(), 0);
    EXPECT_EQ(readBytes(parts.file("BUMON4.LST")), "mine\r\n");
    EXPECT_FALSE(QFileInfo::exists(parts.file("__BMON_BUSY__4")));
}

// Two installations leave the same list at once while a dead one's lock
// lies there: one takes it over and writes, the other is told, and the
// file is the one list whole.
TEST(ClassListProcesses, TwoAtOnceNeverTearTheFileAndTheLateOneIsTold) {
    TempFolder parts;
    writeBytes(parts.file("BUMON0.LST"), "old\r\n");
    const QString lockDir = parts.file("__BMON_BUSY__0");
    ASSERT_TRUE(QDir().mkdir(lockDir));
    const utimbuf anHourAgo{time(nullptr) - 3600, time(nullptr) - 3600};
    ASSERT_EQ(utime(lockDir.toLocal8Bit().constData(), &anHourAgo), 0);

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
        ASSERT_TRUE(w->waitForFinished(60000));
        EXPECT_EQ(w->exitCode(), 0);
        results << firstLine(*w);
    }
    ASSERT_EQ(results.count("Written"), 1) << results.join(",").toStdString();
    ASSERT_EQ(results.count("TimedOut"), 1) << results.join(",").toStdString();
    const int winner = static_cast<int>(results.indexOf("Written"));
    EXPECT_EQ(readBytes(parts.file("BUMON0.LST")), cp932Lines(numbered(names[winner], 20)));
    EXPECT_FALSE(QFileInfo::exists(lockDir));
    const QString told = QString::fromUtf8(readBytes(parts.file(names[1 - winner] + ".log")));
    EXPECT_TRUE(told.startsWith("確認\tタイムアウトしました。")) << told.toStdString();
    EXPECT_TRUE(readBytes(parts.file(names[winner] + ".log")).isEmpty());
}

} // namespace
