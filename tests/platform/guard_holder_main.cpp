// Helper for the single-instance tests: takes the guard named on the command
// line in a process of its own, says whether it got it, and keeps it until
// its input is closed (or it is killed, like a crashed copy).
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    platform::SingleInstanceGuard guard(QString::fromLocal8Bit(argv[1]));
    std::puts(guard.owned() ? "owned" : "not owned");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
