#pragma once
// An advisory lock of the operating system on a file or folder. The system
// drops it when its holder ends, however it ends, so a lock that cannot be
// taken belongs to a copy that is still running. Two objects conflict even
// inside one process.
#include <QString>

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
    // Exclusive; waits for it. False as tryLock is.
    bool lock();
    void unlock();
    bool locked() const { return locked_; }

private:
    // False, errno set to why the file did not open.
    bool notOpen();

    int fd_ = -1;
    int openError_ = 0; // the errno of the open that failed
    bool locked_ = false;
};

} // namespace platform
