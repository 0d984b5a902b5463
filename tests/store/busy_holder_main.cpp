// An installation holding the save lock of a database folder, in a process
// of its own:
//
//   busy_holder <database folder>
//     Takes "__BUSY__" there as a save does, prints "held", and keeps it
//     until its input ends; then releases it. Killed meanwhile, it leaves
//     the lock as a kill leaves it.
#include "store/lock_directory.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    store::LockDirectory lock(store::busyLock(QString::fromLocal8Bit(argv[1])));
    if (lock.take() != store::LockResult::Taken) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    lock.release();
    return 0;
}
