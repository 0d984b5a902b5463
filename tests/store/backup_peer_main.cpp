// Another installation beside a backup, as a process of its own:
//
//   backup_peer commit <database> <stop file> <pause ms>
//     Sets every line of slip 1 to one quantity per transaction, the next
//     number each time, until the stop file appears (pausing between
//     transactions as a person at another installation would). Prints
//     "ready" after the first commit and the number of commits at the end.
//   backup_peer backup <settings folder> <database> <archive folder> <rounds>
//     Writes that many backups of the settings folder into the archive
//     folder, printing the path of each; a failed one ends it with its
//     notices on stderr.
#include "platform/dialog_hook.h"
#include "store/backup.h"
#include "store/sqlite_db.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace {

int commit(const QStringList& args) {
    store::SqliteDatabase db(args.at(2), store::OpenMode::ExistingOnly);
    db.setBusyTimeout(60000);
    // Many commits in the moments a backup takes, however slow the disk.
    db.execSQL(QStringLiteral("PRAGMA synchronous=OFF"));
    const QString stopFile = args.at(3);
    const unsigned long pauseMs = args.at(4).toULong();
    int commits = 0;
    while (!QFile::exists(stopFile)) {
        db.execSQL(QStringLiteral("BEGIN IMMEDIATE"));
        db.execSQL(QStringLiteral("UPDATE kvo2 SET skazu = ? WHERE num = 1"), {commits + 1});
        db.execSQL(QStringLiteral("COMMIT"));
        if (++commits == 1) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        if (pauseMs > 0) QThread::msleep(pauseMs);
    }
    std::printf("%d\n", commits);
    return 0;
}

int backup(const QStringList& args) {
    platform::DialogScript::start({});
    for (int round = 0; round < args.at(5).toInt(); ++round) {
        QString written;
        const store::BackupResult r = store::ADD_COMP_FILES(
            {args.at(2), args.at(3), QString()},
            store::backupNames(args.at(4), QString(), QDateTime::currentDateTime()), &written);
        if (r != store::BackupResult::Written) {
            for (const platform::DialogRecord& box : platform::DialogScript::records())
                std::fprintf(stderr, "%s\n", qPrintable(box.request.message));
            std::fprintf(stderr, "backup %d not written\n", round);
            return 1;
        }
        std::printf("%s\n", qPrintable(written));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 5 && args.at(1) == QStringLiteral("commit")) return commit(args);
        if (args.size() == 6 && args.at(1) == QStringLiteral("backup")) return backup(args);
    } catch (const store::SqliteError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
