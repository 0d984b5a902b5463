// Swaps a file in and out of a name in a folder, as fast as a loop can, as
// another user of a shared folder may: the file at <kept> is renamed to
// <name>, then back, again and again, until the process is asked to end
// (SIGTERM) or <seconds> have passed. A rename the folder refuses (the
// name taken by a file of someone else's in a sticky folder) is simply
// tried again at the next turn. Run it as that user (other_user).
//
//   name_swapper <folder> <kept> <name> <seconds>
//
// It prints "ready" once it has begun, and at its end the number of times
// the file stood at the name; it leaves the file at <kept> where it can.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t asked = 0;

void onTerm(int) {
    asked = 1;
}

double now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: name_swapper <folder> <kept> <name> <seconds>\n");
        return 2;
    }
    const int folder = ::open(argv[1], O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    if (folder < 0) {
        std::perror("name_swapper: folder");
        return 2;
    }
    const char* kept = argv[2];
    const char* name = argv[3];
    const double until = now() + std::atof(argv[4]);
    struct sigaction action {};
    action.sa_handler = onTerm;
    ::sigaction(SIGTERM, &action, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    long placed = 0;
    while (asked == 0 && now() < until) {
        if (::renameat(folder, kept, folder, name) == 0) {
            ++placed;
            // A moment at the name, as long as a turn of the loop.
            ::renameat(folder, name, folder, kept);
        }
    }
    // Back where it was kept, unless it stands there already.
    ::renameat(folder, name, folder, kept);
    std::printf("%ld\n", placed);
    std::fflush(stdout);
    return 0;
}
