/*
 * Starts an X server and then a window manager on it as child processes, and ends both again. The
 * constructor runs in a fixed order: the server reports its display number through a pipe, DISPLAY
 * is set from it, and the manager, which inherits that variable, shows it is ready by creating a
 * marker file. A step that fails leaves its reason in missing_ instead of throwing.
 */
#include "window_manager_display.h"

#include "test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_support {
namespace {

// Starts program with args, keepFd left open in it; -1 when it cannot.
pid_t start(const QString& program, const QStringList& args, int keepFd = -1) {
    // Built before fork, because the child of a process with threads should not allocate memory.
    // argv points into these byte arrays, so they must outlive execv.
    std::vector<QByteArray> owned{QFile::encodeName(program)};
    for (const QString& a : args)
        owned.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: its output goes nowhere, every descriptor but keepFd shut.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    // keepFd keeps its number across execv, so the number given to the program as an argument
    // stays valid.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    execv(argv[0], argv.data());
    // _exit skips the parent's exit handlers and buffered output, which the child holds copies of.
    // The parent still got a valid pid, so callers notice a failed execv only by the child's end.
    _exit(127);
}

void stop(pid_t& pid) {
    stopChild(pid, 2000);
    pid = -1;
}

} // namespace

// Starts out non-empty, so tests count as unable to run until someone clears the text through the
// reference.
QString& windowManagerMissing() {
    static QString missing = QStringLiteral("no display with a window manager was started for this test");
    return missing;
}

WindowManagerDisplay::WindowManagerDisplay(const QString& screen) {
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (server.isEmpty() || manager.isEmpty()) {
        missing_ =
            QStringLiteral("Xvfb and openbox are not installed (Debian packages xvfb, openbox, xdotool, "
                           "x11-utils): the test under a window manager does not run");
        return;
    }
    // The server takes a free display number itself and tells it.
    int told[2];
    if (pipe(told) != 0) {
        missing_ = QStringLiteral("no pipe for the display number");
        return;
    }
    server_ = start(server,
                    {QStringLiteral("-displayfd"), QString::number(told[1]), QStringLiteral("-screen"),
                     QStringLiteral("0"), screen + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")},
                    told[1]);
    // With the parent's write end shut, a server that dies gives end of file at the read below
    // instead of a wait until the deadline.
    close(told[1]);
    QByteArray number;
    pollfd reading{told[0], POLLIN, 0};
    // One deadline of 30 seconds covers both the wait for the number and the wait for the manager.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The newline marks the number as complete: "12\n" becomes ":12", while "1" alone could be
    // half of it.
    while (!number.endsWith('\n') && std::chrono::steady_clock::now() < until) {
        if (poll(&reading, 1, 100) <= 0) continue;
        char c = 0;
        if (read(told[0], &c, 1) != 1) break;
        number += c;
    }
    close(told[0]);
    if (server_ < 0 || !number.endsWith('\n')) {
        missing_ = QStringLiteral("Xvfb did not start");
        stop(server_);
        return;
    }
    const QByteArray display = ":" + number.trimmed();
    qputenv("DISPLAY", display);
    // The window manager runs its start command once it manages the screen.
    QTemporaryDir marks;
    const QString ready = marks.filePath(QStringLiteral("ready"));
    manager_ = start(manager, {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    while (manager_ > 0 && !QFileInfo::exists(ready) && std::chrono::steady_clock::now() < until) {
        if (childEnded(manager_)) {
            // childEnded has reaped it, so the old pid may already belong to another process.
            manager_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (manager_ < 0 || !QFileInfo::exists(ready)) {
        missing_ = QStringLiteral("openbox did not start on ") + QString::fromLatin1(display);
        stop(manager_);
        stop(server_);
    }
}

WindowManagerDisplay::~WindowManagerDisplay() {
    stop(manager_);
    stop(server_);
}

} // namespace testing_support
