#pragma once
// A point before each create, write, rename and removal that the one door
// to the folders makes, where a test build can make the operation fail as
// the disk would, or end the process there as a kill would. Built without
// the tests, the point lets everything through and no outside setting
// reaches it.
#include <QString>
#include <functional>

namespace platform {

// Truncate: the database engine's cut of a file to its size. The ops from
// Look on are the door's looks, reads and locks: a cut is never counted at
// them (setFileOpHook), a fault can be (setFileFaultHook).
enum class FileOp {
    Create,
    Write,
    Rename,
    Remove,
    Truncate,
    Look,
    Open,
    Read,
    List,
    OpenFolder,
    Lock,
    Sync,
    Touch
};

// The system calls on the database engine's files that its file layer
// makes or passes on (store/engine_files.h): Look is a status of a file or a
// name, an existence test among them; Close the end of a descriptor, the
// folder's after its sync too; Lock the taking or testing of a lock on a
// range of a file (fcntl), Unlock its letting go.
enum class SystemCall { Open, Read, Write, Sync, Truncate, Look, Remove, Close, MakeFolder, Lock, Unlock };

#ifdef MIRUSOKA_TEST_HOOKS
// True lets the operation go on; false makes it fail (errno EIO).
using FileOpHook = std::function<bool(FileOp)>;
// Installs the hook for every later operation of this process; an empty
// one takes it away.
void setFileOpHook(FileOpHook hook);
bool fileOpGoesOn(FileOp op);
// Answers 0 to let an operation of the door go on, or the errno it fails
// with: every operation, its looks, reads and locks included, so that a
// sweep fails the k-th of an action for every k.
using FileFaultHook = std::function<int(FileOp)>;
void setFileFaultHook(FileFaultHook hook);
// The name inside its folder that the operation asked of the hook is on,
// where the door knows it (a look, an open, a read); "" elsewhere.
QString faultName();
// Names the operations of this thread's door call while it lives.
class FaultNameScope {
public:
    explicit FaultNameScope(const QString& name);
    ~FaultNameScope();
    FaultNameScope(const FaultNameScope&) = delete;
    FaultNameScope& operator=(const FaultNameScope&) = delete;

private:
    QString previous_;
};
// Answers 0 to let a system call go on, or the errno it fails with.
using SystemCallHook = std::function<int(SystemCall)>;
// Installs the hook for every later system call on the engine's files of
// this process; an empty one takes it away.
void setSystemCallHook(SystemCallHook hook);
// False, errno set, where the hook fails the call.
bool systemCallGoesOn(SystemCall call);
// MIRUSOKA_TEST_SLOW_RENAME_MS (at most 1000) makes every rename wait that
// long first, so that a test can start a second copy of the program while
// the first is half-way through a replace.
void slowRenamesFromEnvironment();
// Makes a rename that must not replace a name act as on a file system
// that has no such rename (the system answers EINVAL), so that the way
// around it is tested where the disk has one.
void setNoReplaceRenameMissing(bool missing);
bool noReplaceRenameMissing();
#else
class FaultNameScope {
public:
    explicit FaultNameScope(const QString&) {}
};
inline bool fileOpGoesOn(FileOp) {
    return true;
}
inline bool noReplaceRenameMissing() {
    return false;
}
inline bool systemCallGoesOn(SystemCall) {
    return true;
}
#endif

} // namespace platform
