// A restore's work on the settings folder, in a process of its own that a
// test stops for good at one step.
//
//   restore_steps <settings folder> <archive> <step>
//
// Prints "stopped" and waits to be killed after the given step (counted
// from 1) of the move, or prints "done" when the restore ends before it.
#include "maintenance/data_maintenance.h"
#include "store/backup_archive.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    const int stopAt = std::atoi(argv[3]);
    int step = 0;
    try {
        maintenance::RestoreStaging staging(QString::fromLocal8Bit(argv[1]));
        staging.unpack(QString::fromLocal8Bit(argv[2]));
        const auto r = staging.moveIn([&] {
            if (++step != stopAt) return;
            std::printf("stopped\n");
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
        if (r != maintenance::RestoreStaging::MoveIn::Done) return 1;
    } catch (const store::ArchiveError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
