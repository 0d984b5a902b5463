/*
 * Lets tests run child processes, put files into awkward states, answer dialogs and measure work,
 * without a hang or leftovers on disk. Waits on a QProcess go through finish and waits on a forked
 * child through reapWithin, both bounded by a time the caller gives; past it, the stopping helpers
 * kill. The list behind sealedPaths links two parts: writeUnwritableFile adds to it, and the end
 * of a TempFolder unseals what lies below it before deleting the tree. Dialog helpers must be
 * armed before the dialog opens, since their timers act from inside its event loop.
 */
#include "test_support.h"

#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "store/lock_directory.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace testing_support {

namespace {
// Files and folders sealed by writeUnwritableFile, opened again when the
// temporary folder that holds them goes.
QStringList& sealedPaths() {
    static QStringList paths;
    return paths;
}
} // namespace

// Looks for the library in the process's own memory map. A refusal is a test failure plus -1, the
// same value a failed fork gives, so callers have one case to handle; stopChild ignores it.
pid_t forkBeforePrinting() {
    // The print service's client library comes in with Qt's print plugin,
    // the first time a printer or the list of printers is asked for.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read /proc/self/maps";
        return -1;
    }
    if (maps.readAll().contains("/libcups.so")) {
        ADD_FAILURE() << "fork after the print system was touched: run the child as a program of its own";
        return -1;
    }
    return ::fork();
}

// The state is asked first because waitForFinished also returns false for a process that has
// already ended. A failed start leaves the state at NotRunning too, so the error tells the two
// apart.
bool finish(QProcess& process, int ms) {
    if (process.state() != QProcess::NotRunning) process.waitForFinished(ms);
    return process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart;
}

::testing::AssertionResult finishWithCode(QProcess& process, int ms, int exitCode) {
    const std::string name = process.program().toStdString();
    if (!finish(process, ms)) {
        if (process.error() == QProcess::FailedToStart)
            return ::testing::AssertionFailure()
                   << name << " did not start: " << process.errorString().toStdString();
        return ::testing::AssertionFailure() << name << " still runs after " << ms << " ms";
    }
    // An exit code means something only after a normal exit, so this check comes before the
    // comparison.
    if (process.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure() << name << " was ended by a signal";
    if (process.exitCode() != exitCode) {
        const QByteArray errors = process.processChannelMode() == QProcess::SeparateChannels
                                      ? process.readAllStandardError()
                                      : QByteArray();
        return ::testing::AssertionFailure()
               << name << " ended with " << process.exitCode() << ", not " << exitCode
               << (errors.isEmpty() ? "" : ": ") << errors.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// A short program may have started and ended before this is called. NotRunning therefore counts as
// started unless the start itself failed.
bool started(QProcess& process, int ms) {
    if (process.state() == QProcess::Starting) process.waitForStarted(ms);
    if (process.state() == QProcess::Running) return true;
    return process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart;
}

void stop(QProcess& process, int graceMs) {
    // The grace time is for the process to end by itself; no signal is sent before the kill. The
    // second test catches a failed start, where finish is false but nothing is left to kill.
    if (finish(process, graceMs) || process.state() == QProcess::NotRunning) return;
    process.kill();
    EXPECT_TRUE(finish(process, 30000)) << process.program().toStdString() << " outlived its kill";
}

namespace {

// Waits at most ms for a child to end, also when a signal breaks the wait,
// and reaps it. Its wait status; nothing when it still ran after ms.
std::optional<int> reapWithin(pid_t child, int ms) {
    const QDeadlineTimer deadline(ms);
    int pause = 1;
    for (;;) {
        int status = 0;
        // WNOHANG makes this a look, not a wait: 0 means still running. The look comes before the
        // deadline test, so ms = 0 still gets one.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return status;
        if (ended < 0 && errno == EINTR) continue;
        if (ended < 0) {
            ADD_FAILURE() << "child " << child << " cannot be waited for: " << std::strerror(errno);
            // Read as a wait status, -1 is not a normal exit, so childExitCode turns it into -1 as
            // well.
            return -1;
        }
        if (deadline.hasExpired()) return std::nullopt;
        // A child's end comes as no event to wait on here: look again soon,
        // more seldom the longer it runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        // The pauses run 1, 2, 4, 8, 16 and then 20 ms, so the wait can overrun ms by about one
        // pause.
        pause = std::min(pause * 2, 20);
    }
}

// Kills a child and reaps it, however long its end takes.
void killAndReap(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    // Blocking is fine here because SIGKILL cannot be caught or ignored. Only an interrupted wait
    // is repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

// A child that was killed, timed out or could not be waited for gives -1, which no real exit code
// (0 to 255) can equal.
int childExitCode(pid_t child, int ms) {
    const std::optional<int> status = reapWithin(child, ms);
    if (!status) {
        ADD_FAILURE() << "child " << child << " still runs after " << ms << " ms";
        killAndReap(child);
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// A true answer has also reaped the child, so its pid must not go to childExitCode or stopChild
// afterwards: the system may have given it to another process.
bool childEnded(pid_t child) {
    return reapWithin(child, 0).has_value();
}

void stopChild(pid_t child, int graceMs) {
    // kill would take 0 as the caller's whole process group and -1 as every process it may signal,
    // so a failed fork must stop here.
    if (child <= 0) return;
    ::kill(child, SIGTERM);
    if (!reapWithin(child, graceMs)) killAndReap(child);
}

TempFolder::TempFolder() {
    EXPECT_TRUE(dir_.isValid());
    unsealer_.root = path();
}

namespace {

// FTW_DP is a folder whose contents have been visited, so rmdir finds it empty if they could be
// removed. Returning 0 keeps the walk going past an entry that could not be.
int removeEntry(const char* path, const struct stat*, int type, FTW*) {
    if (type == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}

} // namespace

TempFolder::Unsealer::~Unsealer() {
    if (root.isEmpty()) return;
    QStringList& sealed = sealedPaths();
    // Backwards, because removeAt shifts only the entries after i, and those are done.
    for (qsizetype i = sealed.size() - 1; i >= 0; --i) {
        if (!sealed[i].startsWith(root)) continue;
        // The attribute goes first: an immutable file refuses a change of permissions.
        QProcess::execute("chattr", {"-i", sealed[i]});
        QFile::setPermissions(sealed[i], QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        sealed.removeAt(i);
    }
    // By the names' bytes: a name that is no text of the locale (a test's
    // raw name) is one the folder's own removal cannot spell, and would
    // leave the folder behind. Links are removed, never followed.
    const QByteArray folder = QFile::encodeName(root);
    // FTW_DEPTH hands over contents before their folder. The 16 limits how many folders the walk
    // holds open at once, not how deep it goes.
    nftw(folder.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

QString TempFolder::path() const {
    return dir_.path() + '/';
}

// The name is joined as raw bytes and opened by a system call, since a QString could not carry
// every byte sequence. O_EXCL makes an existing file of that name a test failure instead of
// overwriting it.
NotTextFile::NotTextFile(const QString& folder, const QByteArray& name, const QByteArray& bytes)
    : path_(QFile::encodeName(folder) + "/" + name) {
    const int fd = ::open(path_.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path_.toStdString();
    if (fd < 0) return;
    EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

NotTextFile::~NotTextFile() {
    ::unlink(path_.constData());
}

std::optional<QByteArray> NotTextFile::bytes() const {
    QFile f;
    const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
    // An unreadable file gives nothing, an empty one an empty array. QFile takes over the
    // descriptor and closes it when f goes.
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return std::nullopt;
    return f.readAll();
}

ScriptedDialogs::ScriptedDialogs(const QList<int>& answers) {
    platform::DialogScript::start(answers);
}

// Checks the script in both directions: a box without an answer and an answer without a box each
// fail the test. The empty script set last is the one main starts with, so no answers pass to the
// next test.
ScriptedDialogs::~ScriptedDialogs() {
    EXPECT_EQ(platform::DialogScript::unanswered(), 0)
        << "a box had no scripted answer: " << shown().join(" / ").toStdString();
    EXPECT_EQ(platform::DialogScript::remainingAnswers(), 0) << "scripted answers left over";
    platform::DialogScript::start({});
}

QStringList ScriptedDialogs::shown() const {
    QStringList out;
    for (const auto& r : platform::DialogScript::records())
        out << r.request.caption + '|' + r.request.message;
    return out;
}

QStringList ScriptedDialogs::messages() const {
    QStringList out;
    for (const auto& r : platform::DialogScript::records())
        out << r.request.message;
    return out;
}

// Test names in googletest may hold only letters, digits and underscores: "a-b c" becomes "a_b_c".
// Descriptions differing only in punctuation give the same name, which a parameterised suite
// rejects.
std::string testNameOf(const char* description) {
    std::string name;
    for (const char* c = description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// The last line gets its line end too: "a" and "b" give "a\r\nb\r\n", and an empty list gives no
// bytes.
QByteArray cp932Lines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::toCp932(line) + "\r\n";
    return bytes;
}

// Creates missing parent folders and replaces old contents. A failed ASSERT leaves only this
// function, so the calling test runs on unless it checks for the failure.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

void writeUnwritableFile(const QString& path, const QByteArray& bytes) {
    writeBytes(path, bytes);
    // Listed before it is sealed, so the cleanup knows the path whichever way of sealing works.
    sealedPaths() << path;
    if (QProcess::execute("chattr", {"+i", path}) == 0) return;
    // Without the right to the attribute, permissions do bind.
    const QString folder = QFileInfo(path).path();
    QFile::setPermissions(path, QFile::ReadOwner);
    // A read-only file could still be deleted or replaced by a rename, which needs write
    // permission on the folder and not on the file.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    sealedPaths() << folder;
}

std::optional<QStringList> fileLines(const QString& path) {
    const platform::Found<QStringList> lines = platform::readLinesCp932(path);
    if (!lines.found()) return std::nullopt;
    return lines.value();
}

// A missing file and an empty one both give an empty array; fileLines keeps its not-found case
// apart.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Follows links, so a dangling one gives -1 like a missing file. The mask keeps the set-id and
// sticky bits beside the usual nine.
int fileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

SealedFolder::SealedFolder(QString path) : path_(std::move(path)) {
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // Permissions do not hold back a privileged user, so the folder is tried first and made
    // immutable only if it still takes entries. Where that fails too, sealed() reports false.
    if (store::folderTakesEntries(path_)) immutable_ = QProcess::execute("chattr", {"+i", path_}) == 0;
}

SealedFolder::~SealedFolder() {
    if (immutable_) QProcess::execute("chattr", {"-i", path_});
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool SealedFolder::sealed() const {
    return !store::folderTakesEntries(path_);
}

QStringList entriesUnder(const QString& folder) {
    QStringList entries;
    // QDir::System brings in pipes and dangling links, which a plain listing leaves out. Links to
    // folders are listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

const char* shapeName(Shape shape) {
    switch (shape) {
    case Shape::File:
        return "file";
    case Shape::LinkToFile:
        return "link_to_a_file";
    case Shape::DanglingLink:
        return "dangling_link";
    case Shape::SecondName:
        return "second_name";
    case Shape::Pipe:
        return "pipe";
    case Shape::Folder:
        return "folder";
    }
    return "";
}

void makeShape(Shape shape, const QString& path, const QByteArray& bytes, const TempFolder& outside) {
    // For "x.ini" the target is "x.ini.theirs" in the other folder, so a test can see whether
    // writing to path reached through to it.
    const QString target = outside.file(QFileInfo(path).fileName() + ".theirs");
    const QByteArray at = QFile::encodeName(path);
    switch (shape) {
    case Shape::File:
        writeBytes(path, bytes);
        return;
    case Shape::LinkToFile:
        writeBytes(target, bytes);
        ASSERT_TRUE(QFile::link(target, path));
        return;
    case Shape::DanglingLink:
        ASSERT_TRUE(QFile::link(target + ".gone", path));
        return;
    case Shape::SecondName:
        writeBytes(target, bytes);
        // A hard link needs both names on one file system, so the two folders must share it.
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), at.constData()), 0);
        return;
    case Shape::Pipe:
        ASSERT_EQ(::mkfifo(at.constData(), 0644), 0);
        return;
    case Shape::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        return;
    }
}

// Frees a reader stuck on a pipe nobody writes to: after graceMs the thread opens the write end
// and closes it, which gives the reader an end of file, and notes that it happened.
PipeWatch::PipeWatch(const QString& path, int graceMs) {
    thread_ = std::jthread([this, at = QFile::encodeName(path), graceMs](std::stop_token stop) {
        const auto start = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(graceMs)) continue;
            struct stat st {};
            // Without the type check, an ordinary file put in the pipe's place would open for
            // writing and count as a waiting reader.
            if (::lstat(at.constData(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
            // Opens only while a reader has the pipe open.
            const int fd = ::open(at.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            // Set before the close, because the close is what ends the reader's read.
            waited_ = true;
            ::close(fd);
        }
    });
}

PipeWatch::~PipeWatch() {
    // Only asks; the join comes when thread_ is destroyed, after at most about one 50 ms pause.
    thread_.request_stop();
}

// Returns at once, and the record is filled in later from the dialog's own event loop. If no file
// dialog appears, shown is not set here. An empty choice cancels the dialog.
std::shared_ptr<FileDialogSeen> answerNextFileDialog(const QString& choice) {
    auto seen = std::make_shared<FileDialogSeen>();
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, choice] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            // Stopped before the dialog is answered: accepting may open a question with its own
            // event loop, where another tick would answer the same dialog again.
            timer->stop();
            timer->deleteLater();
            seen->shown = true;
            seen->native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            seen->folder = dialog->directory().absolutePath();
            seen->proposed = dialog->selectedFiles();
            if (choice.isEmpty()) {
                dialog->reject();
                return;
            }
            // The accept below goes through QDialog because QFileDialog declares it protected;
            // being virtual, it still runs the file dialog's version.
            dialog->selectFile(choice);
            // As its OK button does, checks included.
            static_cast<QDialog*>(dialog)->accept();
            return;
        }
    });
    timer->start();
    return seen;
}

// open is expected to block in a modal dialog; the timer fires inside that wait, runs act and
// rejects the dialog so that open can return. False means none was seen. act must leave the dialog
// alive, as it is used afterwards.
bool whileModalWaits(const std::function<void()>& open, const std::function<void(QDialog*)>& act) {
    bool seen = false;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        look.stop();
        seen = true;
        act(dialog);
        dialog->reject();
    });
    look.start();
    open();
    return seen;
}

namespace {

// Counts processor time of the calling thread only, so sleeping or waiting for a busy machine adds
// nothing. start and elapsed must therefore run on the same thread.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

void WorkTimer::start() {
    startNs_ = threadCpuNs();
}

qint64 WorkTimer::elapsed() const {
    // Whole milliseconds, rounded down: 2,500,000 ns gives 2.
    return (threadCpuNs() - startNs_) / 1'000'000;
}

} // namespace testing_support
