// An installation holding the save lock of a database folder, in a process
// of its own:
//
//   busy_holder <database folder>
//     Takes "__BUSY__" there as a save does, prints "held", and keeps it,
//     awake, until its input ends; then releases it. Killed meanwhile, it leaves
//     the lock as a kill leaves it.
//   busy_holder list <parts folder> <list>
//     The same with the lock every writer of that shared parts list takes.
//   busy_holder cut <take|release> <busy|list> <folder> <k>
//     Takes the lock ("__BUSY__", or the class list's "__BMON_BUSY__0") and
//     releases it, ending for good at the k-th create, write, rename or
//     removal of a file (counted from 1) of the taking or of the releasing,
//     as a kill would: nothing after it runs, no destructor. Exits 0 when
//     it ended there, 3 when that part was done before its k-th file
//     operation, 1 when the lock could not be taken.
#include "platform/file_faults.h"
#include "store/archive_members.h"
#include "store/lock_directory.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace {

int cut(bool release, bool list, const QString& folder, int k) {
    store::LockDirectory lock(list ? store::classListLock(folder, 0) : store::busyLock(folder));
    int count = 0;
    const auto killAtK = [&](platform::FileOp) {
        if (++count == k) ::_exit(0);
        return true;
    };
    if (!release) platform::setFileOpHook(killAtK);
    if (lock.take() != store::LockResult::Taken) ::_exit(1);
    if (!release) ::_exit(3);
    platform::setFileOpHook(killAtK);
    lock.release();
    ::_exit(3);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "cut") == 0)
        return cut(std::strcmp(argv[2], "release") == 0, std::strcmp(argv[3], "list") == 0,
                   QString::fromLocal8Bit(argv[4]), std::atoi(argv[5]));
    const bool list = argc == 4 && std::strcmp(argv[1], "list") == 0;
    if (argc != 2 && !list) return 2;
    const std::optional<store::LockSettings> settings =
        list ? store::partsListLock(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]))
             : store::busyLock(QString::fromLocal8Bit(argv[1]));
    if (!settings) return 2;
    store::LockDirectory lock(*settings);
    if (lock.take() != store::LockResult::Taken) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    // Holds the lock until its input ends.
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 200) == 0) continue;
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
    lock.release();
    return 0;
}
