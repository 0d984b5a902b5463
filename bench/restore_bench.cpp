// Times, each beside its bare peer in the same run:
//  - the restore of a backup archive of about 200 MB (a database of
//    100,000 slips of ten lines and a filler file that does not compress)
//    and of one of 10,000 small members, beside zlib inflating the same
//    members into files, without checks, staging or renames;
//  - the restore of an archive of the same size of an installation on a
//    share (its "NETWORK.ixi" names the shared database, whose copy goes
//    back into the share in place before the local files move) into a
//    share whose database has grown since the backup (a tenth more slips:
//    larger than the archive's copy, as an older backup finds it), beside
//    a bare zlib inflate of the same archive, a bare copy of the same bytes
//    (the inflated members copied file by file) and a bare copy of the
//    database file alone; and, as a part of the restore, the reading of
//    the share's rows as one bare read of them;
//  - the start of the main window after that restore was cut off (its
//    settle, told by the share's mark: once where the copy had not gone in
//    and both folders go back, once where it had and the folder's part is
//    finished), beside a plain start on the same folders and one bare read
//    of the share's rows;
//  - 初期化 of the database of 100,000 slips (its backup, the check of that
//    backup as a restore would check it, the emptying), beside a bare copy
//    of the database file and a bare zlib deflate of it.
// Each runs in a child process of its own, so that its peak memory is its
// own.
//
//   restore_bench [slips] [archive MB] [small members]   (100000, 200, 10000)
#include "bare_deflate.h"
#include "maintenance/data_maintenance.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/network_state.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"
#include "slip_database.h"
#include "store/archive_members.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/folder_swap.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// The restore's work on the files: the archive staged and checked (the
// database opened, its integrity checked, the start's checks and repairs
// run on it), the old files moved aside, the members moved in, the old
// removed.
int restore(const QString& archive, const QString& folder) {
    // The database holds lines whose slip is gone: the start's question
    // about them is answered yes, as a user would.
    platform::DialogScript::start({6});
    maintenance::RestoreStaging staging(folder);
    staging.unpack(archive);
    return staging.moveIn() == maintenance::RestoreStaging::MoveIn::Done ? 0 : 1;
}

// The restore of an installation on a share: the archive's copy of the
// shared database written into the share in use, as one transaction there,
// then the local files moved in; the copies go with the staging folder.
int restoreShare(const QString& archive, const QString& folder, const QString& database, int cutAtStep = 0) {
    platform::DialogScript::start({6, 6});
    const QString sharedName = platform::fileNameOf(database);
    maintenance::RestoreStaging staging(folder);
    staging.unpack(archive, sharedName);
    const maintenance::ShareWrite share{store::sharedMembers(staging.members().value(), sharedName), database,
                                        QString(), 1500};
    QStringList copies;
    for (const store::ArchiveMember& member : share.members)
        copies << member.name;
    maintenance::ShareWritten written;
    int step = 0;
    const auto afterStep = [&] {
        if (++step == cutAtStep) ::_exit(0);
    };
    return staging.moveIn(afterStep, copies, &share, &written) == maintenance::RestoreStaging::MoveIn::Done &&
                   written.done.contains(sharedName)
               ? 0
               : 1;
}

// A share's database grown since its backup: a tenth more slips, each with
// its lines, copied from the first ones under new numbers.
void growDatabase(const QString& path, int slips) {
    store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
    db.execSQL("BEGIN IMMEDIATE TRANSACTION");
    for (const QString& table : {QString("kvo1"), QString("kvo2")}) {
        QStringList columns;
        for (store::SqliteTable t = db.getTable("PRAGMA table_info(" + table + ")"); !t.eof(); t.next()) {
            const QString name = t.fieldAsString(1);
            const bool key = t.fieldAsString(5) != "0";
            columns << (name == "num" ? QString("num + 1000000") : key ? QString("NULL") : name);
        }
        db.execSQL("INSERT INTO " + table + " SELECT " + columns.join(", ") + " FROM " + table +
                       " WHERE num <= ?",
                   {qint64(slips / 10)});
    }
    db.execSQL("COMMIT");
}

// A start of the main window on the folder, every box answered yes; fails
// when it opened no database.
int start(const QString& folder) {
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    platform::setNetworkStateForTests([] { return platform::NetworkState::Unknown; });
    platform::DialogScript::start(QList<int>(8, 6));
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    return w.DB_CALL() != nullptr && !w.endsWithoutClosing() ? 0 : 1;
}

// The settle of a restore cut off, alone: the recovery a start runs first.
int settleAlone(const QString& folder) {
    QString blocking;
    store::SwapShareStop stop;
    return store::recoverSwap(folder, &blocking, &stop, [](const store::SwapShareStop&) { return true; }) ==
                   store::SwapRecovery::Stuck
               ? 1
               : 0;
}

// The bare peer of the settle: every row of the slips and their lines read
// once, as the engine gives them.
int readRows(const QString& database) {
    store::SqliteDatabase db(database, store::OpenMode::ExistingOnly);
    qint64 rows = 0;
    for (const char* table : {"kvo1", "kvo2"})
        db.visitRows(QString("SELECT * FROM ") + table, {}, [&](const store::SqliteRow&) { ++rows; });
    return rows > 0 ? 0 : 1;
}

// A bare copy of the same bytes: every file of one folder copied into
// another.
int copyFiles(const QString& from, const QString& to) {
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + name, to + name)) return 1;
    return 0;
}

// 初期化 as the settings window runs it: the backup, its check, the
// emptying.
int initialise(const QString& folder) {
    platform::DialogScript::start({6});
    const QString database = folder + "Tamv.tvd";
    const maintenance::Initialised r = maintenance::initialiseDatabase(database, {}, [&] {
        QString written;
        return store::ADD_COMP_FILES(
                   {folder, database, QString()},
                   store::backupNames(folder + "BACKUP/", "init_", QDateTime::currentDateTime()),
                   &written) == store::BackupResult::Written &&
               maintenance::restoreRefusal(written, folder, QString(), QString()).isEmpty();
    });
    return r.result == maintenance::InitialiseResult::Emptied ? 0 : 1;
}

// Its bare peer: the database file copied, then deflated into a file.
int copyAndDeflate(const QString& database, const QString& folder) {
    if (!QFile::copy(database, folder + "copy.tvd")) return 1;
    bench::deflateAll({folder + "copy.tvd"}, folder + "copy.z");
    return 0;
}

// The bare peer: every member inflated straight into its file, the archive
// read through one buffer.
int inflateAll(const QString& archive, const QString& folder) {
    QFile in(archive);
    if (!in.open(QIODevice::ReadOnly)) return 1;
    QByteArray buf;
    qsizetype pos = 0;
    auto fill = [&] {
        if (pos < buf.size()) return true;
        buf = in.read(1 << 16);
        pos = 0;
        return !buf.isEmpty();
    };
    auto take = [&](qsizetype n) {
        QByteArray bytes;
        while (bytes.size() < n && fill()) {
            const qsizetype k = std::min(n - bytes.size(), buf.size() - pos);
            bytes.append(buf.constData() + pos, k);
            pos += k;
        }
        return bytes;
    };
    auto int32 = [&] { return qFromLittleEndian<qint32>(take(4).constData()); };
    const int count = int32();
    std::vector<unsigned char> out(1 << 16);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(take(int32()));
        int32();
        QFile file(folder + name);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        z_stream z{};
        inflateInit(&z);
        int rc = Z_OK;
        while (rc == Z_OK && fill()) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(buf.constData() + pos));
            z.avail_in = static_cast<uInt>(buf.size() - pos);
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            pos = buf.size() - z.avail_in;
            file.write(reinterpret_cast<const char*>(out.data()),
                       static_cast<qint64>(out.size() - z.avail_out));
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END) return 1;
    }
    return 0;
}

struct ChildRun {
    double ms = 0;
    long peakKb = 0;
};

// Runs this program again with args, and takes that child's time and peak.
ChildRun runChild(const char* self, const std::vector<std::string>& args) {
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(self)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("child failed");
    return {t.nsecsElapsed() / 1e6, usage.ru_maxrss};
}

// One timed run, as every line of the figures shows it.
void printRun(const char* what, const ChildRun& run) {
    std::printf("%-36s %10.0f ms   peak %6ld MB\n", what, run.ms, run.peakKb / 1024);
}

} // namespace

int main(int argc, char** argv) {
    // A start makes its windows offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "start") return start(args[2]);
    if (args.size() == 3 && args[1] == "settle") return settleAlone(args[2]);
    if (args.size() == 3 && args[1] == "initialise") return initialise(args[2]);
    if (args.size() == 4 && args[1] == "copy") return copyAndDeflate(args[2], args[3]);
    if (args.size() == 4 && args[1] == "copy-files") return copyFiles(args[2] + "/", args[3] + "/");
    if (args.size() == 4 && args[1] == "copy-file") return QFile::copy(args[2], args[3]) ? 0 : 1;
    if (args.size() == 3 && args[1] == "rows") return readRows(args[2]);
    if ((args.size() == 5 || args.size() == 6) && args[1] == "restore-share") {
        try {
            return restoreShare(args[2], args[3], args[4], args.size() == 6 ? args[5].toInt() : 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (args.size() == 4 && (args[1] == "restore" || args[1] == "inflate")) {
        try {
            return args[1] == "restore" ? restore(args[2], args[3]) : inflateAll(args[2], args[3] + "/");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    const int slips = args.size() > 1 ? args[1].toInt() : 100000;
    const qint64 archiveMb = args.size() > 2 ? args[2].toLongLong() : 200;
    const int smallMembers = args.size() > 3 ? args[3].toInt() : 10000;

    QTemporaryDir dir;
    const QString folder = bench::settingsFolderWithDatabase(dir, slips, 10, 0);
    const QString archive = dir.path() + "/backup.Tamvbak";
    store::CompressFiles({folder + "Tamv.tvd"}, archive);
    // Filler that does not compress brings the archive to its size.
    const qint64 fillerBytes = std::max<qint64>(0, archiveMb * 1024 * 1024 - QFileInfo(archive).size());
    {
        QFile filler(folder + "filler.bmp");
        filler.open(QIODevice::WriteOnly);
        QRandomGenerator rng(7);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 left = fillerBytes; left > 0; left -= block.size()) {
            rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            filler.write(block.constData(), std::min<qint64>(left, block.size()));
        }
    }
    QFile::remove(archive);
    if (store::ADD_COMP_FILES({folder, folder + "Tamv.tvd", QString()}, store::onlyName(archive)) !=
        store::BackupResult::Written)
        throw std::runtime_error("backup not written");
    std::printf("archive: %.1f MB (database %.1f MB, %d slips; filler %.1f MB)\n",
                QFileInfo(archive).size() / 1048576.0, QFileInfo(folder + "Tamv.tvd").size() / 1048576.0,
                slips, fillerBytes / 1048576.0);

    const std::string target = (dir.path() + "/target").toStdString();
    const std::string bare = (dir.path() + "/bare").toStdString();
    QDir().mkpath(QString::fromStdString(target));
    QDir().mkpath(QString::fromStdString(bare));
    // The folder holds an older database, as a restore finds it.
    QFile::copy(folder + "Tamv.tvd", QString::fromStdString(target) + "/Tamv.tvd");
    const ChildRun r = runChild(argv[0], {"restore", archive.toStdString(), target});
    const ChildRun b = runChild(argv[0], {"inflate", archive.toStdString(), bare});
    printRun("restore (checked, staged, moved in)", r);
    printRun("bare zlib inflate into files", b);
    std::printf("restore / bare: %.2f\n", r.ms / b.ms);

    // The same data on a share: the database of that many slips is the
    // shared one, the local database small.
    {
        QTemporaryDir on;
        const QString local = bench::settingsFolderWithDatabase(on, 10, 2, 0);
        const QString share = on.path() + "/share/";
        QDir().mkpath(share);
        QFile::copy(folder + "Tamv.tvd", share + "Tamv.tvd");
        QFile::copy(folder + "filler.bmp", local + "filler.bmp");
        platform::writeLinesCp932(local + "NETWORK.ixi", {"[NETWORK]=" + share + "Tamv.tvd"});
        // The slips were read through once already, as at every start but
        // an installation's first.
        platform::writeFileBytes(local + "KIDOU_CHK", "1");
        // A start on that installation did, once, what a first start does
        // to its data: the backup holds it so, as every installation's.
        runChild(argv[0], {"start", local.toStdString()});
        const QString shareArchive = on.path() + "/share.Tamvbak";
        if (store::ADD_COMP_FILES({local, share + "Tamv.tvd", QString()}, store::onlyName(shareArchive)) !=
            store::BackupResult::Written)
            throw std::runtime_error("backup not written");
        // The folder and the share it works on hold older data, as a
        // restore finds them.
        const QString into = on.path() + "/target/", intoShare = on.path() + "/targetshare/";
        const QString bareInto = on.path() + "/bare/", copyInto = on.path() + "/copy/";
        for (const QString& f : {into, intoShare, bareInto, copyInto})
            QDir().mkpath(f);
        QFile::copy(local + "Tamv.tvd", into + "Tamv.tvd");
        platform::writeLinesCp932(into + "NETWORK.ixi", {"[NETWORK]=" + intoShare + "Tamv.tvd"});
        QFile::copy(folder + "Tamv.tvd", intoShare + "Tamv.tvd");
        growDatabase(intoShare + "Tamv.tvd", slips);
        const double grownMb = QFileInfo(intoShare + "Tamv.tvd").size() / 1048576.0;
        const ChildRun rows = runChild(argv[0], {"rows", (intoShare + "Tamv.tvd").toStdString()});
        const ChildRun rs = runChild(argv[0], {"restore-share", shareArchive.toStdString(),
                                               into.toStdString(), (intoShare + "Tamv.tvd").toStdString()});
        const ChildRun bs =
            runChild(argv[0], {"inflate", shareArchive.toStdString(), bareInto.toStdString()});
        const ChildRun cs = runChild(argv[0], {"copy-files", bareInto.toStdString(), copyInto.toStdString()});
        // The archive's copy of the shared database, as inflated.
        QString copied;
        for (const QString& name : QDir(bareInto).entryList({"net_*.tvd"}, QDir::Files))
            copied = bareInto + name;
        if (copied.isEmpty()) throw std::runtime_error("no copy of the shared database in the archive");
        const ChildRun ds =
            runChild(argv[0], {"copy-file", copied.toStdString(), (on.path() + "/copy.tvd").toStdString()});
        std::printf("on a share, archive %.1f MB (shared database %.1f MB, the share's grown to %.1f MB):\n",
                    QFileInfo(shareArchive).size() / 1048576.0,
                    QFileInfo(share + "Tamv.tvd").size() / 1048576.0, grownMb);
        printRun("restore (share first, then moved in)", rs);
        printRun("bare read of the share's rows", rows);
        printRun("bare zlib inflate into files", bs);
        printRun("bare copy of the same bytes", cs);
        printRun("bare copy of the database file", ds);
        std::printf("restore / bare inflate: %.2f\n", rs.ms / bs.ms);
        std::printf("restore / (bare inflate + bare copy of the database file): %.2f\n",
                    rs.ms / (bs.ms + ds.ms));

        // The same restore cut off just after its journal named the share,
        // then a start; once as it was cut (the copy not in: both folders
        // go back), once with the copy put into the share as the cut
        // restore would have (the folder's part is finished).
        const QString settle = on.path() + "/settle/", settleShare = on.path() + "/settleshare/";
        QDir().mkpath(settle);
        QDir().mkpath(settleShare);
        QFile::copy(local + "Tamv.tvd", settle + "Tamv.tvd");
        QFile::copy(local + "KIDOU_CHK", settle + "KIDOU_CHK");
        platform::writeLinesCp932(settle + "NETWORK.ixi", {"[NETWORK]=" + settleShare + "Tamv.tvd"});
        QFile::copy(folder + "Tamv.tvd", settleShare + "Tamv.tvd");
        const std::string settleDb = (settleShare + "Tamv.tvd").toStdString();
        const auto cut = [&] {
            runChild(argv[0],
                     {"restore-share", shareArchive.toStdString(), settle.toStdString(), settleDb, "1"});
            if (!store::swapPending(settle).value()) throw std::runtime_error("the restore was not cut");
        };
        // Each timed start comes after one that did whatever a first start
        // on that data does once.
        runChild(argv[0], {"start", settle.toStdString()});
        const ChildRun plain = runChild(argv[0], {"start", settle.toStdString()});
        cut();
        const ChildRun undone = runChild(argv[0], {"start", settle.toStdString()});
        if (store::swapPending(settle).value()) throw std::runtime_error("the start did not settle");
        // The settle alone: the recovery, with no start around it.
        cut();
        const ChildRun undoneSettle = runChild(argv[0], {"settle", settle.toStdString()});
        runChild(argv[0], {"start", settle.toStdString()});
        const auto cutAfterTheCommit = [&] {
            cut();
            QString staged;
            for (const QString& name : QDir(settle).entryList({".restore-*"}, QDir::Dirs | QDir::Hidden))
                staged = settle + name + "/new/net_Tamv.tvd";
            store::copyDatabaseInto(staged, settleShare + "Tamv.tvd", 1500);
        };
        cutAfterTheCommit();
        const ChildRun finished = runChild(argv[0], {"start", settle.toStdString()});
        if (store::swapPending(settle).value()) throw std::runtime_error("the start did not settle");
        const ChildRun plainAfter = runChild(argv[0], {"start", settle.toStdString()});
        cutAfterTheCommit();
        const ChildRun finishedSettle = runChild(argv[0], {"settle", settle.toStdString()});
        if (store::swapPending(settle).value()) throw std::runtime_error("the settle did not settle");
        const ChildRun bare = runChild(argv[0], {"rows", settleDb});
        std::printf("the start after that restore was cut, the share of %d slips (%.1f MB):\n", slips,
                    QFileInfo(settleShare + "Tamv.tvd").size() / 1048576.0);
        printRun("start, settled: both went back", undone);
        printRun("start, settled: the restore finished", finished);
        printRun("  the settle alone: went back", undoneSettle);
        printRun("  the settle alone: finished", finishedSettle);
        printRun("plain start, the data of before", plain);
        printRun("plain start, the archive's data", plainAfter);
        printRun("bare read of the share's rows", bare);
        std::printf("settled start / plain start on the same data: %.2f (went back), %.2f (finished)\n",
                    undone.ms / plain.ms, finished.ms / plainAfter.ms);
    }

    // An archive of many small members: a database of a few slips and
    // settings files of a few hundred bytes.
    {
        QTemporaryDir many;
        const QString small = bench::settingsFolderWithDatabase(many, 10, 2, 0);
        QStringList files{small + "Tamv.tvd"};
        for (int i = 1; i < smallMembers; ++i) {
            const QString path = small + QString("m%1.ixi").arg(i, 5, 10, QLatin1Char('0'));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray("[KEY]=") + QByteArray::number(i) + QByteArray(200, 'x') + "\r\n");
            files << path;
        }
        const QString manyArchive = many.path() + "/many.Tamvbak";
        store::CompressFiles(files, manyArchive);
        const std::string into = (many.path() + "/target").toStdString();
        const std::string bareInto = (many.path() + "/bare").toStdString();
        QDir().mkpath(QString::fromStdString(into));
        QDir().mkpath(QString::fromStdString(bareInto));
        const ChildRun rm = runChild(argv[0], {"restore", manyArchive.toStdString(), into});
        const ChildRun bm = runChild(argv[0], {"inflate", manyArchive.toStdString(), bareInto});
        std::printf("%d members of %.1f KB in all:\n", smallMembers, QFileInfo(manyArchive).size() / 1024.0);
        printRun("restore (checked, staged, moved in)", rm);
        printRun("bare zlib inflate into files", bm);
        std::printf("restore / bare: %.2f\n", rm.ms / bm.ms);
    }

    // 初期化 of the database of that many slips, filler gone.
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    QFile::remove(folder + "filler.bmp");
    QDir(folder + "BACKUP").removeRecursively();
    QDir().mkpath(folder + "BACKUP");
    const std::string copies = (dir.path() + "/copies/").toStdString();
    QDir().mkpath(QString::fromStdString(copies));
    const ChildRun bi = runChild(argv[0], {"copy", (folder + "Tamv.tvd").toStdString(), copies});
    const ChildRun ri = runChild(argv[0], {"initialise", folder.toStdString()});
    std::printf("初期化 of %d slips:\n", slips);
    printRun("初期化 (backup, its check, emptying)", ri);
    printRun("bare copy and zlib deflate", bi);
    std::printf("初期化 / bare: %.2f\n", ri.ms / bi.ms);
    return 0;
}
