#pragma once
// Helpers shared by the tests: a private temporary folder and scripted
// message boxes.
#include "platform/dialog_hook.h"

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

class QDialog;

namespace testing_support {

// A fresh temporary folder, removed when the object goes.
class TempFolder {
public:
    TempFolder();
    // With a trailing "/".
    QString path() const;
    QString file(const QString& name) const { return path() + name; }

private:
    // Opens again what writeUnwritableFile sealed inside the folder, and
    // removes what it holds by the names' bytes, before the folder is
    // removed (members go in reverse order).
    struct Unsealer {
        QString root;
        Unsealer() = default;
        Unsealer(Unsealer&& other) noexcept : root(std::exchange(other.root, QString())) {}
        Unsealer& operator=(Unsealer&& other) noexcept {
            std::swap(root, other.root);
            return *this;
        }
        ~Unsealer();
    };
    QTemporaryDir dir_;
    Unsealer unsealer_;
};

// fork() for a child that only works on files, in a process that has not
// touched the print system. A child forked after a printer was made shares
// its parent's connection to the print service and can wait on it for
// ever: such a test fails here instead (run that child as a program of its
// own, as the helper mains beside the tests do) and gets -1.
pid_t forkBeforePrinting();

// Waits at most ms for a process to end; true once it has ended, also when
// it ended before this call. (QProcess::waitForFinished answers false for a
// process whose end an earlier wait or event loop already took in, and so
// fails a test at random when the process is quick.) A process that could
// not be started has not ended. finish(process, 0) asks whether it has
// ended by now, without an event loop.
bool finish(QProcess& process, int ms);
// finish, and the process ended by itself with that exit code; else says
// what happened instead (not started, still running, ended by a signal, or
// another exit code and what it wrote to its error output).
::testing::AssertionResult finishWithCode(QProcess& process, int ms, int exitCode = 0);
// Waits at most ms for a process to start; true once it has started, also
// when it has ended since.
bool started(QProcess& process, int ms);
// Ends a process that may still run, as a test leaves: lets it end by
// itself within graceMs, else kills it, and waits until it is gone.
void stop(QProcess& process, int graceMs = 0);

// Waits at most ms for a child made by fork() to end, also when a signal
// breaks the wait, and reaps it: its exit code, or -1 when a signal ended it
// or it still ran after ms (it is killed then, and the test fails).
int childExitCode(pid_t child, int ms);
// Whether a child made by fork() has ended by now (it is reaped then); no
// wait.
bool childEnded(pid_t child);
// Ends a child made by fork() that may still run, as a test leaves: asks it
// to end (SIGTERM), lets it within graceMs, else kills it, and waits until
// it is gone.
void stopChild(pid_t child, int graceMs);

// The processor time this thread spent since start(), in ms: what a bound on
// the work a call does is measured in, so that other processes busy on the
// same machine (a parallel test run) do not count.
class WorkTimer {
public:
    void start();
    qint64 elapsed() const;

private:
    qint64 startNs_ = 0;
};

// Answers the next boxes from the list; checks at destruction (end of the
// test) that no box went unanswered.
// A file whose name's bytes are no valid text ("x\xff.ixi"), which no
// QString path reaches and QTemporaryDir cannot remove: made in folder and
// removed again.
class NotTextFile {
public:
    NotTextFile(const QString& folder, const QByteArray& name, const QByteArray& bytes);
    ~NotTextFile();
    NotTextFile(const NotTextFile&) = delete;
    NotTextFile& operator=(const NotTextFile&) = delete;
    // Its bytes; nothing when it is gone.
    std::optional<QByteArray> bytes() const;

private:
    QByteArray path_;
};

class ScriptedDialogs {
public:
    explicit ScriptedDialogs(const QList<int>& answers = {});
    ~ScriptedDialogs();
    // "caption|message" of every box shown since construction.
    QStringList shown() const;
    QStringList messages() const;

private:
    int firstRecord_ = 0;
};

// Runs open, which waits in a modal dialog: act is given that dialog while
// it waits, which is then rejected. Whether a dialog came.
bool whileModalWaits(const std::function<void()>& open, const std::function<void(QDialog*)>& act);

// The area of r that the rectangles cover, each counted.
inline qint64 coveredArea(const QRect& r, const QVector<QRect>& by) {
    qint64 sum = 0;
    for (const QRect& b : by) {
        const QRect common = r.intersected(b);
        if (!common.isEmpty()) sum += qint64(common.width()) * common.height();
    }
    return sum;
}

// A test name made of a table row's description: letters and digits kept,
// everything else '_'.
std::string testNameOf(const char* description);

// The lines as a settings or list file holds them: CP932, each ended by CR LF.
QByteArray cp932Lines(const QStringList& lines);

// Writes bytes to a file (creating folders); fails the test when it cannot.
void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);
// The lines of a CP932 file as the program reads them; nothing when it is
// missing or could not be read.
std::optional<QStringList> fileLines(const QString& path);
// The permission bits of a file (0600, 0644, ...); -1 when there is none.
int fileMode(const QString& path);
// A file holding bytes that cannot be written, replaced or removed, also by
// a user whom permissions do not bind: it is made immutable (or, where the
// attribute cannot be set, read-only in a read-only folder) until the
// TempFolder that holds it goes.
void writeUnwritableFile(const QString& path, const QByteArray& bytes);

// Makes a folder take no new entries for its life: by its mode, and where
// that does not bind (the super-user) by the immutable attribute.
class SealedFolder {
public:
    explicit SealedFolder(QString path);
    ~SealedFolder();
    SealedFolder(const SealedFolder&) = delete;
    SealedFolder& operator=(const SealedFolder&) = delete;
    bool sealed() const;

private:
    QString path_;
    bool immutable_ = false;
};

// Every entry below folder, hidden ones too, as paths relative to it, sorted.
QStringList entriesUnder(const QString& folder);

// What can stand at a name, for the tables of what a reader or a writer
// does with each.
enum class Shape { File, LinkToFile, DanglingLink, SecondName, Pipe, Folder };
inline constexpr Shape kShapes[] = {Shape::File,       Shape::LinkToFile, Shape::DanglingLink,
                                    Shape::SecondName, Shape::Pipe,       Shape::Folder};
const char* shapeName(Shape shape);
// Makes an entry of that shape at path: a file holding bytes; a link to, or
// a second name of, a file in outside holding them (a dangling link names
// one missing there); a named pipe; an empty folder. Fails the test when it
// cannot.
void makeShape(Shape shape, const QString& path, const QByteArray& bytes, const TempFolder& outside);

// Watches a named pipe at path while it lives (anything else there is let
// be): a reader still waiting on it after
// graceMs is let go (the pipe is opened for writing and closed again, so
// that it reads an end) and counted, so that a test of a reader that would
// wait for ever fails instead of hanging.
class PipeWatch {
public:
    explicit PipeWatch(const QString& path, int graceMs = 2000);
    ~PipeWatch();
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;
    bool readerWaited() const { return waited_; }

private:
    std::atomic<bool> waited_{false};
    std::jthread thread_;
};

// What the next file dialog showed and was answered.
struct FileDialogSeen {
    bool shown = false;
    bool native = true;
    QString folder;       // where it opened
    QStringList proposed; // the files chosen as it opened
};
// Answers the next file dialog that is shown: chooses choice, or cancels
// when choice is empty.
std::shared_ptr<FileDialogSeen> answerNextFileDialog(const QString& choice);

} // namespace testing_support
