// The real program, started as a user would, with its boxes answered
// through MIRUSOKA_ANSWERS and recorded through MIRUSOKA_DIALOG_LOG.
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <functional>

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
    return program.waitForStarted(10000);
}

QStringList logLines(const TempFolder& home) {
    return QString::fromUtf8(testing_support::readBytes(home.file("dialogs.log")))
        .split('\n', Qt::SkipEmptyParts);
}

TEST(Program, FirstStartInEmptyFolderCreatesDatabase) {
    TempFolder home;
    QProcess program;
    ASSERT_TRUE(startProgram(program, programEnvironment(home, "6,6")));
    const QString db = home.file("settings/Tamv.tvd");
    // The program keeps running once started; wait until both boxes were
    // answered and the main window is up (the lock exists from creation).
    ASSERT_TRUE(waitFor(
        [&] { return logLines(home).size() >= 2 && QDir(home.file("settings/__USED__")).exists(); }, 20000));
    QThread::msleep(300);
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished(5000);

    EXPECT_EQ(logLines(home),
              (QStringList{"確認\tデータが存在しません！\\n\\nデータの初期化を実行します。\t6",
                           "確認\t初期化します。\\n\\n『 リストア 』を実行する場合は起動後に『 設定 "
                           "』でリストアを実行してください。"
                           "\\n\\nよろしいですか？\t6"}));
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
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 1);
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
    EXPECT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(testing_support::readBytes(home.file("second.log"))),
              "警告\tすでに起動されています\\n多重起動しますか？\t7\n");
    first.kill();
    first.waitForFinished(5000);
}

} // namespace
