// 変換's copy of the data into a folder without a database, ended for good
// at each of its file operations in turn: the folder holds no database or
// the whole one, never a half copy at its name, and nothing of the copy's
// own that the program cannot tell as its own and sweep; the next copy
// into that folder sweeps it.
#include "mainwindow/window_fixture.h"
#include "platform/open_folder.h"
#include "store/backup.h"
#include "store/lock_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <memory>
#include <vector>

using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;
using window_fixture::value;

namespace {

constexpr int kSlips = 300;
const QStringList kLists{"BUHIN1_1.LST", "BUHIN2_1.LST", "BUMON0.LST"};

// The installation whose data is copied: slips enough to fill many pages,
// its parts lists, and the one-time read done at an earlier start.
QString installation(const TempFolder& home) {
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    store::SqliteDatabase db(folder + "Tamv.tvd");
    db.execSQL("BEGIN");
    for (int i = 1; i <= kSlips; ++i)
        db.execSQL("INSERT INTO kvo1(num, name1) VALUES(?, ?)", {i, QString("伝票%1").arg(i).repeated(20)});
    db.execSQL("COMMIT");
    for (const QString& name : kLists)
        writeBytes(folder + name, cp932Lines({"1,," + name}));
    writeBytes(folder + "KIDOU_CHK", "\r\n");
    return folder;
}

QString slipsOf(const QString& database) {
    return value(database, "SELECT count(*) || ':' || sum(length(name1)) || ':' || max(name1) FROM kvo1");
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

struct CopyRun {
    TempFolder home, share;
    QString folder;
    std::unique_ptr<QProcess> process;
};

// What one copy cut at its k-th file operation left in the share: a whole
// database equal to the source or none, each list whole or missing, and
// otherwise only the program's own temporaries, which the sweep of the
// next start or copy takes (swept here unless sweep is false). Whether the
// database stood there.
bool expectWholeOrNothing(const CopyRun& run, const QString& source, bool sweep = true) {
    const QString share = run.share.path();
    bool whole = false;
    for (const QString& name : entriesOf(share)) {
        SCOPED_TRACE(name.toStdString());
        if (name == "Tamv.tvd") {
            try {
                EXPECT_EQ(value(share + name, "PRAGMA integrity_check"), "ok");
                EXPECT_EQ(slipsOf(share + name), source);
            } catch (const store::SqliteError& e) {
                ADD_FAILURE() << "a half database at the name: " << e.what();
            }
            whole = true;
        } else if (kLists.contains(name)) {
            EXPECT_EQ(readBytes(share + name), readBytes(run.folder + name));
        } else {
            // A write's temporary, or what a list's lock made on its way.
            EXPECT_TRUE(platform::isWriteTemporaryName(name) || store::isRunTimeLockName(name));
        }
    }
    if (!sweep) return whole;
    platform::removeWriteLeftovers(share);
    store::removeEndedLocks(share);
    for (const QString& name : entriesOf(share))
        EXPECT_TRUE(name == "Tamv.tvd" || kLists.contains(name)) << name.toStdString();
    return whole;
}

// Whether the folder holds a temporary of the program's own form.
bool leftTemporaries(const QString& folder) {
    const QStringList names = entriesOf(folder);
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString& name) { return platform::isWriteTemporaryName(name); });
}

std::unique_ptr<QProcess> startCopy(const CopyRun& run, int stopAt) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(COPY_CUT, {run.folder, QDir::cleanPath(run.share.path()), QString::number(stopAt)});
    return process;
}

TEST(CopyDataKilled, AtEveryFileOperationLeavesTheWholeDatabaseOrNone) {
    constexpr int kAtOnce = 6;
    TempFolder sourceHome;
    const QString sourceFolder = installation(sourceHome);
    const QString source = slipsOf(sourceFolder + "Tamv.tvd");
    bool ended = false;
    int killed = 0, killedWithoutDatabase = 0, killedWithDatabase = 0;
    std::unique_ptr<CopyRun> cutAmongTheLists;
    for (int first = 1; first < 2000 && !ended; first += kAtOnce) {
        std::vector<std::unique_ptr<CopyRun>> runs;
        for (int i = 0; i < kAtOnce; ++i) {
            auto run = std::make_unique<CopyRun>();
            run->folder = installation(run->home);
            run->process = startCopy(*run, first + i);
            runs.push_back(std::move(run));
        }
        for (int i = 0; i < kAtOnce; ++i) {
            SCOPED_TRACE(QString("killed at file operation %1").arg(first + i).toStdString());
            QProcess& p = *runs[i]->process;
            // A process that has ended already is not waited for.
            ASSERT_TRUE(testing_support::finish(p, 120000));
            ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
            ASSERT_TRUE(p.exitCode() == 0 || p.exitCode() == 3) << p.exitCode();
            if (ended) continue;
            // The first cut while a list was written over a whole database
            // is left to the next copy into the folder, which replaces
            // that database: no start sweeps a folder it does not use.
            const bool keep = !cutAmongTheLists && p.exitCode() == 0 &&
                              QFileInfo::exists(runs[i]->share.file("Tamv.tvd")) &&
                              leftTemporaries(runs[i]->share.path());
            const bool whole = expectWholeOrNothing(*runs[i], source, !keep);
            if (keep) cutAmongTheLists = std::move(runs[i]);
            if (p.exitCode() == 3) {
                ended = true;
                QStringList boxes;
                for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
                    if (!line.isEmpty()) boxes << QString::fromUtf8(QByteArray::fromPercentEncoding(line));
                EXPECT_EQ(boxes,
                          (QStringList{"現在のデータを\r\n\r\n[ " + QDir::cleanPath(runs[i]->share.path()) +
                                           " ]\r\n\r\nへコピーします。 (部品データも含む)",
                                       "コピーしました。"}));
                EXPECT_TRUE(whole);
                for (const QString& name : kLists)
                    EXPECT_TRUE(QFileInfo::exists(runs[i]->share.file(name))) << name.toStdString();
            } else {
                ++killed;
                ++(whole ? killedWithDatabase : killedWithoutDatabase);
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_TRUE(ended);
    // Cut while the engine filled the copy, and while the lists followed.
    EXPECT_GT(killedWithoutDatabase, 10);
    EXPECT_GT(killedWithDatabase, 3);
    EXPECT_EQ(killed, killedWithDatabase + killedWithoutDatabase);
    ASSERT_TRUE(cutAmongTheLists);
    const auto again = startCopy(*cutAmongTheLists, 1000000);
    ASSERT_TRUE(testing_support::finish(*again, 120000));
    EXPECT_EQ(again->exitCode(), 3);
    QStringList expected = kLists + QStringList{"Tamv.tvd"};
    expected.sort();
    EXPECT_EQ(entriesOf(cutAmongTheLists->share.path()), expected);
}

} // namespace
