// A restore ended at one step of its move, and a start of the main window,
// each as a process of its own: a forked copy of a test that has already
// made a main window would share that window's connection to the print
// service, and wait for ever on it.
//
//   restore_cut cut <settings folder> <archive> <step>
//     Unpacks and checks the archive, then moves it in while no other copy
//     runs, as the settings window does, and ends for good at the given step
//     of the move (counted from 1), as a kill would: nothing after that step
//     runs, no destructor. Exits 0 when it ended at that step, 3 when the
//     restore was done before it, 1 when it could not move in, 2 when the
//     archive was refused.
//   restore_cut fault <operation> <settings folder> <archive> <k> <kill|fail>
//     Runs the operation ("restore": unpacked, checked and moved in while
//     no other copy runs; "initialise": the backup, its check as a restore
//     would check it, and the emptying, as the settings window runs them;
//     "backup": the closing backup into "BACKUP/") with a fault at the k-th
//     create, write, rename or removal of a file (counted from 1): "kill"
//     ends the process there for good, "fail" makes that one operation
//     fail as the disk would. Exits 0 when the fault was met, 3 when the
//     operation ended before its k-th file operation. "share" is "restore"
//     into an installation whose database lies in a share: the archive's
//     copy of it is written into the share in use first, as the settings
//     window does once the person agreed, then the shared parts lists into
//     the parts folder "[BUHIN_PATH]=" names, and the copies go with the
//     staging folder. The engine's writes into the share count as file
//     operations too: its journal made, each page written, the journal
//     removed (the commit), the file truncated. With k 0 nothing fails: the
//     operation runs to its end and prints the kind of each file operation
//     in turn, one letter each (Create, Write, Rename, Delete, Truncate).
//   restore_cut start <settings folder>
//     A start of the main window on that folder, every box answered "no".
//     Prints "ready" just before it; exits 0 when the start said nothing
//     and opened its database, else prints what went wrong and exits 1.
//     The notice that a share's restore cut off was undone is no fault: it
//     prints "undone" and goes on; so is the one that a shared parts list
//     saved since stayed: it prints "kept".
#include "maintenance/data_maintenance.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/folders.h"
#include "platform/network_state.h"
#include "platform/settings_read.h"
#include "store/archive_members.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/copy_registration.h"
#include "store/folder_swap.h"

#include <QApplication>
#include <QDateTime>
#include <cstdio>
#include <unistd.h>

namespace {

[[noreturn]] void cutAt(const QString& folder, const QString& archive, int stopAt) {
    int step = 0;
    try {
        maintenance::RestoreStaging staging(folder);
        staging.unpack(archive);
        auto moved = maintenance::RestoreStaging::MoveIn::Stuck;
        const bool alone = store::UsedFolderLock(folder).whileAlone([&] {
            moved = staging.moveIn([&] {
                if (++step == stopAt) ::_exit(0);
            });
        });
        ::_exit(alone && moved == maintenance::RestoreStaging::MoveIn::Done ? 3 : 1);
    } catch (const store::ArchiveError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    ::_exit(2);
}

[[noreturn]] void faultAt(const QString& operation, const QString& folder, const QString& archive, int k,
                          bool kill) {
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    int count = 0;
    QByteArray kinds;
    platform::setFileOpHook([&](platform::FileOp op) {
        kinds += "CWRDT"[int(op)];
        if (++count != k) return true;
        if (kill) ::_exit(0);
        return false;
    });
    try {
        if (operation == QStringLiteral("restore")) {
            maintenance::RestoreStaging staging(folder);
            staging.unpack(archive);
            store::UsedFolderLock(folder).whileAlone([&] { staging.moveIn(); });
        } else if (operation == QStringLiteral("share")) {
            const platform::SettingsRead network = platform::SettingsRead::of(
                platform::withTrailingSlash(folder) + QStringLiteral("NETWORK.ixi"));
            const QString database = network.value(QStringLiteral("[NETWORK]=")).trimmed();
            const QString sharedName = store::sharedDatabaseName(folder, database);
            maintenance::RestoreStaging staging(folder);
            staging.unpack(archive, sharedName);
            const QString parts = network.value(QStringLiteral("[BUHIN_PATH]=")).trimmed();
            const maintenance::ShareWrite share{
                store::sharedMembers(staging.members().value(), sharedName), database,
                parts.isEmpty() ? QString() : platform::withTrailingSlash(parts), 1500};
            QStringList copies;
            for (const store::ArchiveMember& member : share.members)
                copies << member.name;
            store::UsedFolderLock(folder).whileAlone([&] { staging.moveIn({}, copies, &share); });
        } else if (operation == QStringLiteral("initialise")) {
            maintenance::initialiseDatabase(folder + QStringLiteral("Tamv.tvd"), {}, [&] {
                QString written;
                const store::BackupResult r = store::ADD_COMP_FILES(
                    {folder, folder + QStringLiteral("Tamv.tvd"), QString()},
                    store::backupNames(folder + QStringLiteral("BACKUP/"), QStringLiteral("init_"),
                                       QDateTime::currentDateTime()),
                    &written);
                return r == store::BackupResult::Written &&
                       maintenance::restoreRefusal(written, folder, QString(), QString()).isEmpty();
            });
        } else if (operation == QStringLiteral("backup")) {
            store::ADD_COMP_FILES({folder, folder + QStringLiteral("Tamv.tvd"), QString()},
                                  store::backupNames(folder + QStringLiteral("BACKUP/"), QString(),
                                                     QDateTime::currentDateTime()));
        } else {
            ::_exit(2);
        }
    } catch (const store::ArchiveError&) {
    }
    if (k == 0) {
        std::printf("%s\n", kinds.constData());
        std::fflush(stdout);
    }
    ::_exit(count >= k && k > 0 ? 0 : 3);
}

int start(const QString& folder) {
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    platform::DialogScript::start({});
    // As in the tests: the system is not asked for its network state.
    platform::setNetworkStateForTests([] { return platform::NetworkState::Unknown; });
    std::printf("ready\n");
    std::fflush(stdout);
    QStringList wrong;
    {
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        for (const platform::DialogRecord& box : platform::DialogScript::records()) {
            if (box.request.message.contains(
                    QStringLiteral(" ] にはバックアップの内容が書き込まれていませんでしたので、"))) {
                std::printf("undone\n");
                continue;
            }
            if (box.request.message.startsWith(QStringLiteral(
                    "前回のリストアが途中で終わっていましたので、バックアップの内容にしました。"))) {
                std::printf("kept\n");
                continue;
            }
            wrong << box.request.message;
        }
        if (w.DB_CALL() == nullptr) wrong << QStringLiteral("no database");
        if (w.endsWithoutClosing()) wrong << QStringLiteral("ended");
    }
    if (wrong.isEmpty()) return 0;
    std::printf("%s\n", qPrintable(wrong.join(QLatin1Char('|'))));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QStringLiteral("cut"))
        cutAt(args.at(2), args.at(3), args.at(4).toInt());
    if (args.size() == 3 && args.at(1) == QStringLiteral("start")) return start(args.at(2));
    if (args.size() == 7 && args.at(1) == QStringLiteral("fault"))
        faultAt(args.at(2), args.at(3), args.at(4), args.at(5).toInt(), args.at(6) == QStringLiteral("kill"));
    return 2;
}
