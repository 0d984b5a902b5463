// The real program, started as a user would, with its boxes answered
// through MIRUSOKA_ANSWERS and recorded through MIRUSOKA_DIALOG_LOG.
#include "store/copy_registration.h"
#include "store/folder_swap.h"
#include "store/query_helpers.h"
#include "store/schema.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempFolder;

namespace {

QProcessEnvironment programEnvironment(const TempFolder& home, const QString& answers) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("MIRUSOKA_HOME", home.file("settings"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MIRUSOKA_ANSWERS", answers);
    env.insert("MIRUSOKA_DIALOG_LOG", home.file("dialogs.log"));
    return env;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (done()) return true;
        QThread::msleep(50);
    }
    return done();
}

// Starts the program with this environment; true once it runs.
bool startProgram(QProcess& program, const QProcessEnvironment& env) {
    program.setProcessEnvironment(env);
    program.start(MIRUSOKA_EXE, {});
    return testing_support::started(program, 10000);
}

QStringList logLines(const TempFolder& home) {
    return QString::fromUtf8(testing_support::readBytes(home.file("dialogs.log")))
        .split('\n', Qt::SkipEmptyParts);
}

TEST(Program, FirstStartInEmptyFolderCreatesDatabase) {
    TempFolder home;
    QProcess program;
    ASSERT_TRUE(startProgram(program, programEnvironment(home, "6,6,6")));
    const QString db = home.file("settings/Tamv.tvd");
    // The program keeps running once started; wait until both boxes were
    // answered and the main window is up (the lock exists from creation),
    // and the settings window it opens for the missing fiscal year has said so.
    ASSERT_TRUE(waitFor(
        [&] { return logLines(home).size() >= 3 && QDir(home.file("settings/__USED__")).exists(); }, 20000));
    EXPECT_FALSE(testing_support::finish(program, 300)) << program.readAllStandardError().toStdString();
    testing_support::stop(program);

    EXPECT_EQ(logLines(home),
              (QStringList{"確認\tデータが存在しません！\\n\\nデータの初期化を実行します。\t6",
                           "確認\t初期化します。\\n\\n『 リストア 』を実行する場合は起動後に『 設定 "
                           "』でリストアを実行してください。"
                           "\\n\\nよろしいですか？\t6",
                           "確認\t会計年度の取得ができませんでした。\\n\\n設定を行ってください。\t6"}));
    store::SqliteDatabase check(db);
    store::SqliteTable t = check.getTable("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    QStringList tables;
    for (; !t.eof(); t.next())
        tables << t.fieldAsString(0);
    EXPECT_EQ(tables, (QStringList{"kaisi_date", "kokyaku", "kokyaku_bangou", "kvo1", "kvo2", "kvo_bangou",
                                   "meisai_bangou"}));
    EXPECT_EQ(check.getTable("SELECT furi FROM kokyaku WHERE kcode=999").fieldAsString(0), "ｼｮｸﾁ");
}

TEST(Program, DeclinedInitialisationEndsTheProgram) {
    TempFolder home;
    QProcess program;
    ASSERT_TRUE(startProgram(program, programEnvironment(home, "6,7,6")));
    ASSERT_TRUE(testing_support::finishWithCode(program, 20000, 1));
    EXPECT_EQ(logLines(home).size(), 3);
    EXPECT_TRUE(logLines(home).last().startsWith("確認\t終了します。\t"));
    // A failed start leaves no lock and writes no settings.
    EXPECT_FALSE(QDir(home.file("settings/__USED__")).exists());
    EXPECT_FALSE(QFile::exists(home.file("settings/SET2.ixi")));
}

TEST(Program, SecondCopyAsksAndEndsOnNo) {
    TempFolder home;
    QProcess first;
    ASSERT_TRUE(startProgram(first, programEnvironment(home, "6,6")));
    ASSERT_TRUE(waitFor([&] { return QDir(home.file("settings/__USED__")).exists(); }, 20000));

    QProcessEnvironment env = programEnvironment(home, "7");
    env.insert("MIRUSOKA_DIALOG_LOG", home.file("second.log"));
    QProcess second;
    ASSERT_TRUE(startProgram(second, env));
    EXPECT_TRUE(testing_support::finishWithCode(second, 20000));
    EXPECT_EQ(QString::fromUtf8(testing_support::readBytes(home.file("second.log"))),
              "警告\tすでに起動されています\\n多重起動しますか？\t7\n");
    testing_support::stop(first);
}

// A settings folder holding a complete database, so that a start asks nothing.
void prepareDatabase(const TempFolder& home, const QStringList& extraSql = {}) {
    QDir().mkpath(home.file("settings"));
    store::SqliteDatabase db(home.file("settings/Tamv.tvd"));
    store::QueryHelper q([&db] { return &db; });
    ASSERT_TRUE(store::SYOKIKA(q));
    db.execSQL("UPDATE kaisi_date SET date = 43922");
    for (const QString& sql : extraSql)
        db.execSQL(sql);
}

// An older edition's slip table with only tax5 of the per-rate columns.
const QString kOlderSlipTable =
    "CREATE TABLE kvo1(num integer PRIMARY KEY, del text, date integer, title text, hasuu integer, zeisyori "
    "integer, zeinuki numeric, kazei numeric, zei numeric, zeikomi numeric, genka numeric, kcode integer, "
    "name1 text, name2 text, zip text, add1 text, add2 text, keisyou text, ktanto text, tel text, fax text, "
    "furi text, tanto text, ikatu text, old_num text, mail text, zeiritu text, tax5 integer)";

int runningCopies(const TempFolder& home) {
    return static_cast<int>(QDir(home.file("settings/__USED__.run")).entryList(QDir::Files).size());
}

// A copy that was killed holds nothing any more: the next start takes the
// folder over without asking whether someone else uses it.
TEST(Program, KilledCopyIsToldFromARunningOne) {
    TempFolder home;
    prepareDatabase(home);
    QProcess first;
    ASSERT_TRUE(startProgram(first, programEnvironment(home, "")));
    ASSERT_TRUE(waitFor([&] { return runningCopies(home) == 1; }, 20000));
    first.kill();
    ASSERT_TRUE(testing_support::finish(first, 5000));
    ASSERT_TRUE(QDir(home.file("settings/__USED__")).exists());

    QProcess second;
    ASSERT_TRUE(startProgram(second, programEnvironment(home, "")));
    ASSERT_TRUE(
        waitFor([&] { return runningCopies(home) == 1 && !QFile::exists(home.file("dialogs.log")); }, 20000));
    EXPECT_FALSE(testing_support::finish(second, 500));
    EXPECT_TRUE(logLines(home).isEmpty()) << logLines(home).join("|").toStdString();
    testing_support::stop(second);
}

// Started at the same moment, each copy sees the other: neither asks about
// the settings folder, and both hold their place in it.
TEST(Program, CopiesStartedTogetherSeeEachOther) {
    TempFolder home;
    prepareDatabase(home);
    QProcess copies[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = programEnvironment(home, "6");
        env.insert("MIRUSOKA_DIALOG_LOG", home.file(QString("copy%1.log").arg(i)));
        ASSERT_TRUE(startProgram(copies[i], env));
    }
    ASSERT_TRUE(waitFor([&] { return runningCopies(home) == 2; }, 20000));
    QThread::msleep(500);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(testing_support::finish(copies[i], 0)) << i;
        const QString log =
            QString::fromUtf8(testing_support::readBytes(home.file(QString("copy%1.log").arg(i))));
        EXPECT_FALSE(log.contains("設定フォルダ")) << log.toStdString();
    }
    for (QProcess& p : copies)
        testing_support::stop(p);
}

// A table without a column the slips are read from is refused at start,
// the column named, before any slip can be walked to.
TEST(Program, TableWithoutAColumnIsRefusedAtStart) {
    TempFolder home;
    QString withoutName1 = kOlderSlipTable;
    withoutName1.replace("name1 text, ", "");
    prepareDatabase(home, {"DROP TABLE kvo1", withoutName1, "ALTER TABLE kvo2 DROP COLUMN ritu"});
    QProcess program;
    ASSERT_TRUE(startProgram(program, programEnvironment(home, "6")));
    ASSERT_TRUE(testing_support::finishWithCode(program, 20000, 1));
    const QStringList log = logLines(home);
    ASSERT_EQ(log.size(), 1) << log.join("|").toStdString();
    EXPECT_TRUE(log.first().startsWith("確認\tデータに不整合があります。\\n\\n終了します。"))
        << log.first().toStdString();
    EXPECT_TRUE(log.first().contains(
        "「kvo1」テーブルに「name1」列がありません。\\n「kvo2」テーブルに「ritu」列がありません。"))
        << log.first().toStdString();
    EXPECT_FALSE(QDir(home.file("settings/__USED__")).exists());
}

quint64 inode(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_ino;
}

// A restore cut off once the old files moved aside: the database and four
// index files in the staging folder's "old/", the journal "moving".
void cutOffRestore(const QString& folder) {
    const QString stage = folder + ".restore-cut0ff";
    testing_support::writeBytes(stage + "/new/Tamv.tvd", "a database that never came in");
    QStringList outgoing{"Tamv.tvd"};
    for (int i = 1; i <= 4; ++i) {
        const QString name = QString("index%1.idx").arg(i);
        testing_support::writeBytes(folder + name, name.toUtf8());
        outgoing << name;
    }
    // After the journal, which records every move, each move is a step.
    const int lastMoveAside = 1 + static_cast<int>(outgoing.size());
    const pid_t child = testing_support::forkBeforePrinting();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int step = 0;
        store::swapFiles({folder, stage, {"Tamv.tvd"}, outgoing}, nullptr, [&] {
            if (++step == lastMoveAside) ::_exit(0);
        });
        ::_exit(1);
    }
    ASSERT_EQ(testing_support::childExitCode(child, 60000), 0);
    ASSERT_FALSE(QFile::exists(folder + "Tamv.tvd"));
}

// Two copies started at the same moment after a restore was cut off, the
// recovery's renames slowed: one recovers while the other waits for it, and
// neither opens (and so makes) a database while the old one is aside.
TEST(Program, CopiesStartedTogetherAfterACutOffRestoreFindTheDataWhole) {
    TempFolder home;
    prepareDatabase(home);
    const QString folder = home.file("settings/");
    const quint64 database = inode(folder + "Tamv.tvd");
    cutOffRestore(folder);
    QProcess copies[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = programEnvironment(home, "6,6,6");
        env.insert("MIRUSOKA_DIALOG_LOG", home.file(QString("copy%1.log").arg(i)));
        env.insert("MIRUSOKA_TEST_SLOW_RENAME_MS", "250");
        ASSERT_TRUE(startProgram(copies[i], env));
    }
    const auto leftovers = [&] {
        return QDir(folder).entryList({store::kSwapPrefix + "*"}, QDir::AllEntries | QDir::Hidden);
    };
    EXPECT_TRUE(waitFor([&] { return runningCopies(home) == 2 && leftovers().isEmpty(); }, 20000));
    QThread::msleep(300);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(testing_support::finish(copies[i], 0)) << i;
        // At most the question of the second copy's guard.
        const QStringList log =
            QString::fromUtf8(testing_support::readBytes(home.file(QString("copy%1.log").arg(i))))
                .split('\n', Qt::SkipEmptyParts);
        for (const QString& line : log)
            EXPECT_TRUE(line.startsWith("警告\tすでに起動されています")) << i << line.toStdString();
    }
    for (QProcess& p : copies)
        testing_support::stop(p);
    // The database is the one that moved aside, back in its place.
    EXPECT_EQ(inode(folder + "Tamv.tvd"), database);
    store::SqliteDatabase check(folder + "Tamv.tvd");
    EXPECT_EQ(check.getTable("SELECT date FROM kaisi_date").fieldAsString(0), "43922");
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(QFile::exists(folder + QString("index%1.idx").arg(i))) << i;
    EXPECT_EQ(leftovers(), QStringList());
}

QString sharedFolderQuestion(const TempFolder& home) {
    return "確認\t設定フォルダ [ " + home.file("settings/") +
           " ] は\\n\\n他のユーザーが使用中です。共有は許可できません。\\n\\n"
           "このメッセージは前回異常終了した場合にも表示されます。\\n\\n"
           "他のユーザーがアクセス中でない場合は 『 はい 』 を選択してください。\t";
}

// A copy started from another desktop session (another runtime folder, so
// the guard of the first session cannot see it) finds the running copy
// through the settings folder and asks before it uses it.
class ProgramInAnotherSession : public ::testing::TestWithParam<int> {};

TEST_P(ProgramInAnotherSession, AsksAboutTheRunningCopy) {
    const int answer = GetParam();
    TempFolder home;
    prepareDatabase(home);
    QProcess first;
    ASSERT_TRUE(startProgram(first, programEnvironment(home, "")));
    ASSERT_TRUE(waitFor([&] { return runningCopies(home) == 1; }, 20000));

    const QString otherRuntime = home.file("other-session");
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    QFile(otherRuntime)
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = programEnvironment(home, QString::number(answer));
    env.insert("XDG_RUNTIME_DIR", otherRuntime);
    env.insert("MIRUSOKA_DIALOG_LOG", home.file("second.log"));
    QProcess second;
    ASSERT_TRUE(startProgram(second, env));
    const auto secondLog = [&] {
        return QString::fromUtf8(testing_support::readBytes(home.file("second.log")))
            .split('\n', Qt::SkipEmptyParts);
    };
    ASSERT_TRUE(waitFor([&] { return !secondLog().isEmpty(); }, 20000));
    EXPECT_EQ(secondLog(), QStringList{sharedFolderQuestion(home) + QString::number(answer)});
    if (answer == 7) {
        ASSERT_TRUE(testing_support::finishWithCode(second, 20000, 1));
        EXPECT_EQ(runningCopies(home), 1);
    } else {
        ASSERT_TRUE(waitFor([&] { return runningCopies(home) == 2; }, 20000));
        EXPECT_FALSE(testing_support::finish(second, 0));
    }
    // The first copy runs on and still holds the folder.
    EXPECT_FALSE(testing_support::finish(first, 0));
    EXPECT_TRUE(QDir(home.file("settings/__USED__")).exists());
    EXPECT_TRUE(logLines(home).isEmpty()) << logLines(home).join("|").toStdString();
    for (QProcess* p : {&first, &second})
        testing_support::stop(*p);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProgramInAnotherSession, ::testing::Values(6, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 6 ? "yes" : "no");
                         });

// A copy on another machine leaves a file that it refreshes while it runs,
// judged by the time the folder's file system gave its last change, never
// by the stamp the other machine's clock put on it: refreshed now, it is
// asked about whether that clock runs a day behind or a day ahead. (That it
// stops counting ten minutes after its last refresh is shown by the lock's
// own tests, with a shorter limit.)
struct OtherMachineCase {
    const char* name;
    int stampSecondsAgo; // what the other machine's clock said
};
void PrintTo(const OtherMachineCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramBesideAnotherMachine : public ::testing::TestWithParam<OtherMachineCase> {};

TEST_P(ProgramBesideAnotherMachine, AsksWhileItsCopyIsFreshWhateverItsClock) {
    const OtherMachineCase& c = GetParam();
    TempFolder home;
    prepareDatabase(home);
    const QString used = home.file("settings/__USED__");
    ASSERT_TRUE(QDir().mkpath(used));
    // The folder's own stamp: only the other machine's copy can bring the question.
    ASSERT_TRUE(store::USED_TIME_KAKIDASI(home.file("settings"), store::TIME_CHK(used)));
    const QString otherCopy = home.file("settings/__USED__.run/") + "4242_0_0123456789ab@elsewhere.invalid";
    testing_support::writeBytes(otherCopy, "");
    const QDateTime refreshed = QDateTime::currentDateTime().addSecs(-c.stampSecondsAgo);
    QFile f(otherCopy);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(refreshed, QFileDevice::FileModificationTime));
    f.close();

    QProcess program;
    ASSERT_TRUE(startProgram(program, programEnvironment(home, "7")));
    ASSERT_TRUE(testing_support::finish(program, 20000));
    EXPECT_EQ(logLines(home), QStringList{sharedFolderQuestion(home) + "7"});
    EXPECT_TRUE(QFile::exists(otherCopy));
}

INSTANTIATE_TEST_SUITE_P(Copies, ProgramBesideAnotherMachine,
                         ::testing::Values(OtherMachineCase{"stamped_lately", 20},
                                           OtherMachineCase{"stamped_a_day_behind", 86400},
                                           OtherMachineCase{"stamped_a_day_ahead", -86400}),
                         [](const ::testing::TestParamInfo<OtherMachineCase>& info) {
                             return std::string(info.param.name);
                         });

// "Error(157)" ends the program: a failed start, so the exit code says so.
TEST(Program, FailedMigrationExitsNonZero) {
    TempFolder home;
    // Its slips cannot be rewritten: filling the added columns fails.
    prepareDatabase(home,
                    {"DROP TABLE kvo1", kOlderSlipTable,
                     "INSERT INTO kvo1 (num, date, kcode, zeiritu) VALUES (1, 43000, 999, '1')",
                     "INSERT INTO kvo_bangou VALUES (2, 'dummy')",
                     "CREATE TRIGGER keep BEFORE UPDATE ON kvo1 BEGIN SELECT RAISE(ABORT, 'kept'); END"});
    QProcess program;
    ASSERT_TRUE(startProgram(program, programEnvironment(home, "6,6")));
    ASSERT_TRUE(testing_support::finishWithCode(program, 20000, 1));
    EXPECT_TRUE(logLines(home).last().startsWith("警告\tError(157)"))
        << logLines(home).join("|").toStdString();
}

// An X display of its own (Xvfb, no window manager) that xdotool drives as
// a person would; name() is empty where either program is missing.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            return;
        for (int n = 150; n < 200 && name_.isEmpty(); ++n) {
            if (QFile::exists(QString("/tmp/.X%1-lock").arg(n))) continue;
            const QString name = ":" + QString::number(n);
            server_.start("Xvfb", {name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            if (!testing_support::started(server_, 5000)) return;
            name_ = name;
            // Another test may have taken the number meanwhile: the server ends.
            if (!waitFor(
                    [this] { return testing_support::finish(server_, 0) || run({"getdisplaygeometry"}).ok; },
                    5000) ||
                testing_support::finish(server_, 0)) {
                stop();
                name_.clear();
            }
        }
    }
    ~VirtualDisplay() { stop(); }
    QString name() const { return name_; }

    struct Result {
        bool ok = false;
        QString output;
    };
    // xdotool with args on this display, given at most ms to finish.
    Result run(const QStringList& args, int ms = 10000) const {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name_);
        tool.setProcessEnvironment(env);
        tool.start("xdotool", args);
        if (!testing_support::finish(tool, ms)) {
            testing_support::stop(tool);
            return {};
        }
        return {tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
                QString::fromUtf8(tool.readAllStandardOutput()).trimmed()};
    }
    // The id of the first visible window whose title matches, once it shows.
    QString windowNamed(const QString& pattern) const {
        const Result r = run({"search", "--sync", "--onlyvisible", "--name", pattern});
        return r.ok ? r.output.section('\n', 0, 0) : QString();
    }

private:
    void stop() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        testing_support::stop(server_, 5000);
    }

    QProcess server_;
    QString name_;
};

// Closing the main window ends the program, also while the customer list
// and the parts window (which stays on top) are open.
TEST(Program, EndsWithItsMainWindowWhileOtherWindowsAreOpen) {
    VirtualDisplay display;
    if (display.name().isEmpty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    TempFolder home;
    prepareDatabase(home);
    QProcessEnvironment env = programEnvironment(home, "6,7");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display.name());
    // Under the leak checker: the desktop bus library Qt's xcb platform
    // loads keeps one buffer to the end; it is not the program's.
    const QString suppressions = home.file("leaks.supp");
    testing_support::writeBytes(suppressions, "leak:libdbus-1.so\n");
    env.insert("LSAN_OPTIONS", "suppressions=" + suppressions);
    QProcess program;
    ASSERT_TRUE(startProgram(program, env));
    const QString main = display.windowNamed("MIRUSOKA");
    ASSERT_FALSE(main.isEmpty()) << program.readAllStandardError().toStdString();
    // A double click on the customer name field (at its place in the
    // window) opens the customer list; Ctrl+5 the parts window.
    display.run({"mousemove", "--window", main, "300", "62", "click", "--repeat", "2", "1"});
    ASSERT_FALSE(display.windowNamed("^顧客一覧$").isEmpty());
    display.run({"windowfocus", "--sync", main});
    display.run({"key", "ctrl+5"});
    ASSERT_FALSE(display.windowNamed("^部品$").isEmpty());
    // Ctrl+1 closes the main window: yes to closing, no backup.
    display.run({"windowfocus", "--sync", main});
    display.run({"key", "ctrl+1"});
    const bool ended = testing_support::finish(program, 20000);
    if (!ended) testing_support::stop(program);
    ASSERT_TRUE(ended) << "the program kept running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(logLines(home).value(0).startsWith("確認\t終了します。\t6"))
        << logLines(home).join("|").toStdString();
}

// A pipe where "[ロゴ]=" of PRINT.ixi names the logo, in the settings
// folder or elsewhere, is never waited on: the start goes on past the logo
// to the question of the fiscal year, which comes after it.
TEST(Program, APipeAtTheLogosNameDoesNotHoldTheStart) {
    const QString kFiscalYear = "確認\t会計年度の取得ができませんでした。\\n\\n設定を行ってください。\t6";
    for (const bool inSettings : {true, false}) {
        SCOPED_TRACE(inSettings ? "in the settings folder" : "elsewhere");
        TempFolder home;
        QDir().mkpath(home.file("settings"));
        {
            // No fiscal year: the settings window asks for it once started.
            store::SqliteDatabase db(home.file("settings/Tamv.tvd"));
            store::QueryHelper q([&db] { return &db; });
            ASSERT_TRUE(store::SYOKIKA(q));
        }
        const QString pipe = inSettings ? home.file("settings/LOGO.bmp") : home.file("LOGO.bmp");
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        testing_support::writeBytes(home.file("settings/PRINT.ixi"),
                                    testing_support::cp932Lines({"[ロゴ]=" + pipe}));
        QProcess program;
        ASSERT_TRUE(startProgram(program, programEnvironment(home, "6,6,6")));
        const bool started = waitFor([&] { return logLines(home).contains(kFiscalYear); }, 30000);
        testing_support::stop(program);
        EXPECT_TRUE(started) << logLines(home).join("|").toStdString();
    }
}

} // namespace
