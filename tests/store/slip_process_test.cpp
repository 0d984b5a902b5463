// Installations as real processes on one database file: saving at once,
// and ending abruptly in the middle of a save.
#include "sql_fixture.h"
#include "store/customer_record.h"
#include "store/schema.h"
#include "store/slip_record.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <memory>
#include <vector>

using sql_fixture::TestDb;
using testing_support::ScriptedDialogs;

namespace {

struct SharedFile : TestDb {
    SharedFile() {
        ScriptedDialogs none;
        EXPECT_TRUE(store::SYOKIKA(q));
        db->setBusyTimeout(60000);
    }

    // Slips whose lines are not exactly 1..lines, and lines without a slip.
    QString tornSlips(int lines) {
        return value("SELECT (SELECT COUNT(*) FROM kvo1 WHERE (SELECT COUNT(*) FROM kvo2 WHERE "
                     "kvo2.num=kvo1.num) <> " +
                     QString::number(lines) +
                     ") + (SELECT COUNT(*) FROM kvo2 WHERE num NOT IN (SELECT num FROM kvo1))");
    }
};

std::unique_ptr<QProcess> startSaver(const QString& db, int slips, int lines, const QString& tag,
                                     int pauseMs = 0) {
    auto p = std::make_unique<QProcess>();
    QStringList args{db, QString::number(slips), QString::number(lines), tag};
    if (pauseMs > 0) args << QString::number(pauseMs);
    p->start(SLIP_SAVER, args);
    EXPECT_TRUE(testing_support::started(*p, 10000));
    return p;
}

TEST(SlipProcesses, SavingAtOnceGivesEverySlipItsOwnNumber) {
    SharedFile f;
    const int processes = 4, each = 40, lines = 3;
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int i = 0; i < processes; ++i)
        savers.push_back(startSaver(f.db->path(), each, lines, "p" + QString::number(i)));
    QStringList numbers;
    for (auto& p : savers) {
        ASSERT_TRUE(testing_support::finishWithCode(*p, 60000));
        numbers << QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    EXPECT_EQ(numbers.size(), processes * each);
    numbers.removeDuplicates();
    EXPECT_EQ(numbers.size(), processes * each) << "a number was handed out twice";
    EXPECT_EQ(f.value("SELECT COUNT(*) FROM kvo1"), QString::number(processes * each));
    EXPECT_EQ(f.value("SELECT COUNT(DISTINCT name1) FROM kvo1"), QString::number(processes * each));
    EXPECT_EQ(f.tornSlips(lines), "0");
    EXPECT_EQ(f.value("PRAGMA integrity_check"), "ok");
}

TEST(SlipProcesses, SaverKilledMidSaveLeavesWholeSlipsOnly) {
    SharedFile f;
    const int lines = 400;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const int before = f.value("SELECT COUNT(*) FROM kvo1").toInt();
        auto p = startSaver(f.db->path(), 100000, lines, "k" + QString::number(round));
        // Let it save a few slips, then end it without warning at a moment
        // that differs from round to round.
        QElapsedTimer t;
        t.start();
        while (f.value("SELECT COUNT(*) FROM kvo1").toInt() < before + round && t.elapsed() < 30000)
            QThread::msleep(5);
        QThread::msleep(7 * round);
        p->kill();
        ASSERT_TRUE(testing_support::finish(*p, 10000));
        EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);

        EXPECT_EQ(f.value("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(f.tornSlips(lines), "0");
        const int after = f.value("SELECT COUNT(*) FROM kvo1").toInt();
        EXPECT_GE(after, before + round);
        // The counter is always the number after the highest slip.
        EXPECT_EQ(f.value("SELECT MAX(id) FROM kvo_bangou"), QString::number(after + 1));
    }
}

// Another installation saves all the time; this one reads, registers and
// deletes on a connection as the program opens it. Every operation waits
// for the other's lock instead of failing ("SQL Error", "登録できませんでした").
TEST(SlipProcesses, EveryOperationWaitsForAnotherInstallation) {
    SharedFile f;
    store::SqliteDatabase mine(f.db->path(), store::OpenMode::ExistingOnly);
    store::QueryHelper q([&mine] { return &mine; });
    // Slips of this installation, far above the other's numbers, to delete.
    const int own = 40, firstOwn = 100001;
    for (int n = firstOwn; n < firstOwn + own; ++n) {
        store::SlipToSave s;
        s.header.date = 45000;
        s.header.kcode = 999;
        s.header.name1 = "own";
        ASSERT_TRUE(store::saveSlip(mine, s, false, n).saved);
    }
    const int slips = 150;
    // The other installation pauses a moment between its slips, as a person
    // does: back to back, a busy machine can starve the waiting side past
    // its limit, which says nothing about whether it waits.
    auto saver = startSaver(f.db->path(), slips, 300, "other", 30);
    const QString folder = f.folder.path();
    ScriptedDialogs none; // any box fails the test
    int rounds = 0, registered = 0, deleted = 0;
    do {
        ++rounds;
        ASSERT_EQ(q.SQL_EXE("SELECT COUNT(*) FROM kvo2"), 1);
        store::SlipHeader h;
        // No slip at all is a fair answer while the other has not saved its
        // first one yet and ours are deleted; a failed read is not.
        const store::ReadStatus header = store::readSlipHeader(q, store::slipHeaderQuery("FIRST", "", ""), h);
        ASSERT_TRUE(header == store::ReadStatus::Row || header == store::ReadStatus::NoRow);
        QVector<store::SlipLineCells> lines;
        if (header == store::ReadStatus::Row) {
            ASSERT_NE(store::readSlipLines(q, h.num, false, lines), store::ReadStatus::Failed);
        }
        if (deleted < own) {
            const store::SaveResult gone = store::deleteSlip(mine, firstOwn + deleted);
            ASSERT_TRUE(gone.saved) << gone.messages.join('/').toStdString();
            ++deleted;
        }
        store::CustomerBlock block;
        block.kname1 = "顧客" + QString::number(registered);
        block.sime = "31";
        block.kzan = block.szan = "0";
        ASSERT_TRUE(store::QKOKYAKU_TOUROKU(q, folder, QString(), block).committed);
        ++registered;
    } while (saver->state() != QProcess::NotRunning && !testing_support::finish(*saver, 0));
    EXPECT_TRUE(testing_support::finishWithCode(*saver, 0));
    EXPECT_EQ(f.value("SELECT COUNT(*) FROM kokyaku WHERE kcode <> 999"), QString::number(registered));
    EXPECT_EQ(f.value("SELECT COUNT(*) FROM kvo1"), QString::number(slips + own - deleted));
    EXPECT_EQ(f.value("SELECT COUNT(*) FROM kvo1 WHERE num >= ?", {firstOwn}),
              QString::number(own - deleted));
    f.exec("DELETE FROM kvo1 WHERE num >= ?", {firstOwn});
    EXPECT_EQ(f.tornSlips(300), "0");
}

} // namespace
