// Runs a program as a second person on this machine would: started by the
// super-user, it becomes the unprivileged user "nobody" (user and group
// 65534) before it runs the program; started by anyone else, it refuses.
//
//   other_user
//
// It starts at once, touching nothing, and waits for one line on its input:
// the program and its arguments, separated by tabs. Then it becomes that
// user and replaces itself by the program, which keeps its process number
// and environment. A test can so start it before anything in the test's
// process was set up, and give it its work later.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <string>
#include <unistd.h>
#include <vector>

int main() {
    std::string line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line += static_cast<char>(c);
    if (line.empty()) return 0;
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    constexpr uid_t kNobody = 65534;
    if (::geteuid() != 0) {
        std::fprintf(stderr, "other_user: not started by the super-user\n");
        return 3;
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
        ::getuid() != kNobody || ::setuid(0) == 0) {
        std::fprintf(stderr, "other_user: cannot become user %u\n", unsigned(kNobody));
        return 3;
    }
    std::vector<char*> argv;
    for (std::string& p : parts)
        argv.push_back(p.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "other_user: cannot run %s: %s\n", argv[0], std::strerror(errno));
    return 4;
}
