// Runs a program as a second person on this machine would: started by the
// super-user, it becomes the unprivileged user "nobody" (user and group
// 65534), or the user, group and further groups given, before it runs the
// program; started by anyone else, it refuses. The numbers need no entry
// in the user database: the system checks access by number alone.
//
//   other_user [<user> <group> [<group>,<group>...]]
//
// It starts at once, touching nothing, and waits for one line on its input:
// the program and its arguments, separated by tabs. Then it becomes that
// user and replaces itself by the program, which keeps its process number
// and environment. A test can so start it before anything in the test's
// process was set up, and give it its work later.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    constexpr uid_t kNobody = 65534;
    uid_t user = kNobody;
    gid_t group = kNobody;
    std::vector<gid_t> groups;
    if (argc >= 3) {
        user = uid_t(std::strtoul(argv[1], nullptr, 10));
        group = gid_t(std::strtoul(argv[2], nullptr, 10));
    }
    const std::string list = argc >= 4 ? argv[3] : "";
    for (std::string::size_type at = 0; at < list.size();) {
        const std::string::size_type comma = std::min(list.find(',', at), list.size());
        groups.push_back(gid_t(std::strtoul(list.substr(at, comma - at).c_str(), nullptr, 10)));
        at = comma + 1;
    }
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
    if (::geteuid() != 0) {
        std::fprintf(stderr, "other_user: not started by the super-user\n");
        return 3;
    }
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0 ||
        ::getuid() != user || ::setuid(0) == 0) {
        std::fprintf(stderr, "other_user: cannot become user %u\n", unsigned(user));
        return 3;
    }
    std::vector<char*> program;
    for (std::string& p : parts)
        program.push_back(p.data());
    program.push_back(nullptr);
    ::execv(program[0], program.data());
    std::fprintf(stderr, "other_user: cannot run %s: %s\n", program[0], std::strerror(errno));
    return 4;
}
