#pragma once
// An advisory lock of the operating system on a file or folder. The system
// drops it when its holder ends, however it ends, so a lock that cannot be
// taken belongs to a copy that is still running. Two objects conflict even
// inside one process.
#include <QString>
#include <functional>

namespace platform {
class OpenFolder;
}

namespace platform {

class FileLock {
public:
    // Opens path; create makes a missing file, otherwise the file or folder
    // must exist. Nothing is locked yet.
    FileLock(const QString& path, bool create);
    // A file of that name in an open folder, never through a link (see
    // OpenFolder::openForLock).
    FileLock(const OpenFolder& folder, const QString& name, bool create);
    // The open folder itself.
    explicit FileLock(const OpenFolder& folder);
    // A descriptor the caller opened (a file it has just created): held
    // from now on and closed with this object.
    explicit FileLock(int descriptor);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The file's descriptor, to act on the file itself; -1 when not open.
    int descriptor() const { return fd_; }
    // Exclusive; false at once when someone else holds it. False with
    // errno the cause the open met when the file did not open: never the
    // error of a lock tried on no file.
    bool tryLock();
    // Exclusive; waits for it. False when it cannot be had (the file did
    // not open, or the system refused the lock): error() says why.
    bool lock();
    // Exclusive; waits for it at most waitMs, trying again between short
    // pauses, with the wait cursor on the window thread. False when it
    // cannot be had: error() says why, ETIMEDOUT where another held it
    // all that time.
    bool lockWithin(int waitMs);
    void unlock();
    bool locked() const { return locked_; }
    // The errno of the open or the lock that failed last; 0 when none did.
    int error() const { return error_; }

private:
    // False, errno set to why the file did not open (error_).
    bool notOpen();

    int fd_ = -1;
    bool locked_ = false;
    int error_ = 0;
};

// How long a gate (a lock of the operating system on a folder, held by a
// copy only for a step: taking a number, registering, taking a lock over,
// working alone) is waited for before the wait is given up and said. A
// holder stopped inside its step (a computer asleep, a paused machine)
// would otherwise stop every other copy without a word.
int gateWaitMs();
#ifdef MIRUSOKA_TEST_HOOKS
// Sets that bound for the tests; 0 gives the default back.
void setGateWaitMs(int ms);
#endif

// A gate (a lock of the operating system that others wait for) that could
// not be had, as every notice says it: "[ path ] をロックできませんでした。"
// and why. ETIMEDOUT: another held it past the bound; the line says how
// long it was waited for, the holder where this computer can tell it (its
// process), and what to do.
QString gateFailureLine(const QString& path, int error);

// A write that may land only while what guards it still holds (a lock
// between installations): while this object lives, the folders' one door
// asks its check on this thread after a file's new bytes are written and
// made durable and before they are renamed over the name (where a file is
// written in place, before it is cut), the last moment a write can still
// be stopped. A check that says no fails the write with ENOLCK and leaves
// the old file whole.
class LandOnlyWhile {
public:
    explicit LandOnlyWhile(std::function<bool()> check);
    ~LandOnlyWhile();
    LandOnlyWhile(const LandOnlyWhile&) = delete;
    LandOnlyWhile& operator=(const LandOnlyWhile&) = delete;

private:
    std::function<bool()> previous_;
};
// False, errno ENOLCK, where this thread's check says no.
bool writeMayLand();

} // namespace platform
