// Helper for the write tests: a writer cut off in the middle of a write, in
// a process of its own. It writes "SET2.ixi" in the folder named on the
// command line through the folder layer; a limit on the size of its files
// stops the write with a signal, and there it says "writing" and waits,
// its temporary held as any write holds it, until it is killed.
#include "platform/open_folder.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void holdTheWrite(int) {
    static const char kSaid[] = "writing\n";
    (void)!::write(STDOUT_FILENO, kSaid, sizeof kSaid - 1);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    struct sigaction held {};
    held.sa_handler = holdTheWrite;
    sigemptyset(&held.sa_mask);
    if (::sigaction(SIGXFSZ, &held, nullptr) != 0) return 2;
    const rlimit small{4096, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
    const platform::OpenFolder folder(QString::fromLocal8Bit(argv[1]));
    folder.writeFile(QStringLiteral("SET2.ixi"), QByteArray(1 << 20, 'x'), platform::FileAccess::Usual);
    return 1;
}
