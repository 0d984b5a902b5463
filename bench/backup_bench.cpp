// Times the closing backup of a settings folder whose database is about
// 200 MB, beside its bare peer in the same run: zlib deflating the same
// files into one file in a single pass, without the engine's copy of the
// database, the copy folder or the sync of the archive.
//
//   backup_bench [slips] [runs]   (270000, 3)
#include "bare_deflate.h"
#include "bench_timer.h"
#include "slip_database.h"
#include "store/backup.h"
#include "store/backup_archive.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int slips = args.size() > 1 ? args[1].toInt() : 270000;
    const int runs = args.size() > 2 ? args[2].toInt() : 3;

    QTemporaryDir dir;
    const QString folder = bench::settingsFolderWithDatabase(dir, slips, 10, 0);
    platform::writeLinesCp932(folder + "PRINT.ixi", {"[BAK付加]="});
    platform::writeLinesCp932(folder + "SET2.ixi", {"[TOP]=0"});
    const QString backups = folder + "BACKUP/";
    QDir().mkpath(backups);
    const QStringList members = store::backupMembers(folder, false).value();
    std::printf("database: %.1f MB, %d slips of 10 lines; %lld members\n",
                QFileInfo(folder + "Tamv.tvd").size() / 1048576.0, slips,
                static_cast<long long>(members.size()));

    QString archive;
    const QString bare = dir.path() + "/bare.z";
    timeSideBySide(
        "closing backup (copy, archive, sync)", "bare zlib deflate of the files", runs,
        [&] {
            if (!archive.isEmpty()) QFile::remove(archive);
            if (store::ADD_COMP_FILES({folder, folder + "Tamv.tvd", QString()},
                                      store::backupNames(backups, QString(), QDateTime::currentDateTime()),
                                      &archive) != store::BackupResult::Written)
                throw std::runtime_error("backup not written");
        },
        [&] { bench::deflateAll(members, bare); });
    std::printf("archive %.1f MB, peer %.1f MB\n", QFileInfo(archive).size() / 1048576.0,
                QFileInfo(bare).size() / 1048576.0);
    return 0;
}
