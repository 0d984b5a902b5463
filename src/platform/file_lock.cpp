#include "platform/file_lock.h"

#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/open_folder.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FileLock::FileLock(const QString& path, bool create) {
    const QByteArray native = QFile::encodeName(path);
    // flock() needs no write access, so a folder opens read-only.
    fd_ = create ? ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                 : ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) error_ = errno;
}

FileLock::FileLock(const OpenFolder& folder, const QString& name, bool create)
    : fd_(folder.openForLock(name, create)) {
    if (fd_ < 0) error_ = errno;
}

// Opened anew rather than duplicated: a lock belongs to one opening, and two
// locks must conflict even inside one process.
FileLock::FileLock(const OpenFolder& folder)
    : fd_(folder.isOpen() ? ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1) {
    if (fd_ < 0) error_ = folder.isOpen() ? errno : (folder.openError() ? folder.openError() : EBADF);
}

bool FileLock::notOpen() {
    errno = error_ != 0 ? error_ : EBADF;
    return false;
}

FileLock::FileLock(int descriptor) : fd_(descriptor) {}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileLock::tryLock() {
    if (fd_ < 0) return notOpen();
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    locked_ = rc == 0;
    return locked_;
}

bool FileLock::lock() {
    if (fd_ < 0) return notOpen();
    int rc = -1;
    if (fileOpGoesOn(FileOp::Lock)) do {
            rc = ::flock(fd_, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
    locked_ = rc == 0;
    error_ = locked_ ? 0 : (errno ? errno : EIO);
    return locked_;
}

void FileLock::unlock() {
    if (fd_ >= 0 && locked_) ::flock(fd_, LOCK_UN);
    locked_ = false;
}

namespace {
thread_local std::function<bool()> landingCheck;
}

LandOnlyWhile::LandOnlyWhile(std::function<bool()> check) : previous_(std::move(landingCheck)) {
    landingCheck = std::move(check);
}

LandOnlyWhile::~LandOnlyWhile() {
    landingCheck = std::move(previous_);
}

bool writeMayLand() {
    if (!landingCheck || landingCheck()) return true;
    errno = ENOLCK;
    return false;
}

QString gateFailureLine(const QString& path, int error) {
    return QStringLiteral("[ ") + path + QStringLiteral(" ] をロックできませんでした。\r\n") +
           errnoWords(error);
}

} // namespace platform
