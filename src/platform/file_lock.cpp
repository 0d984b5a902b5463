#include "platform/file_lock.h"

#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/open_folder.h"

#include <QApplication>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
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

namespace {

// The wait cursor while a gate is waited for on the window thread, where
// no other wait shows one already; put back by whoever set it.
class GateWaitCursor {
public:
    void show() {
        if (shown_ || !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
            QThread::currentThread() != QCoreApplication::instance()->thread() ||
            QApplication::overrideCursor() != nullptr)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        shown_ = true;
    }
    ~GateWaitCursor() {
        if (shown_) QApplication::restoreOverrideCursor();
    }

private:
    bool shown_ = false;
};

constexpr int kGateWaitMs = 10000;
std::atomic<int> gateWaitSetting{0};

} // namespace

int gateWaitMs() {
    const int set = gateWaitSetting.load();
    return set > 0 ? set : kGateWaitMs;
}

#ifdef MIRUSOKA_TEST_HOOKS
void setGateWaitMs(int ms) {
    gateWaitSetting = std::max(0, ms);
}
#endif

bool FileLock::lockWithin(int waitMs) {
    if (fd_ < 0) return notOpen();
    locked_ = false;
    if (!fileOpGoesOn(FileOp::Lock)) {
        error_ = errno ? errno : EIO;
        return false;
    }
    const auto began = std::chrono::steady_clock::now();
    GateWaitCursor cursor;
    // Short pauses, as a gate is held for a step only: the waiter goes on
    // within a few milliseconds of its release, at the cost of a try that
    // asks nothing of the disk.
    int pauseMs = 1;
    for (;;) {
        int rc;
        do {
            rc = ::flock(fd_, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0) {
            locked_ = true;
            error_ = 0;
            return true;
        }
        if (errno != EWOULDBLOCK) {
            error_ = errno;
            return false;
        }
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        if (waited.count() >= waitMs) {
            error_ = ETIMEDOUT;
            errno = ETIMEDOUT;
            return false;
        }
        cursor.show();
        // The wait blocks on purpose, as a lock's does: no window events
        // run meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(pauseMs, waitMs - waited.count())));
        pauseMs = std::min(pauseMs * 2, 4);
    }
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

namespace {

// The process of this computer that holds an advisory lock of the whole
// file on path, as the system lists its locks; none where it lists none
// (another computer's holder, or a system that does not say).
std::optional<qint64> localGateHolder(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray id = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(qulonglong(st.st_ino));
    for (const QByteArray& line : locks.read(1 << 20).split('\n')) {
        // "<n>: FLOCK ADVISORY WRITE <process> <major>:<minor>:<inode> 0 EOF";
        // a waiter's line has "->" after its number.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f[1] != "FLOCK" || f[5] != id) continue;
        bool ok = false;
        const qint64 process = f[4].toLongLong(&ok);
        if (ok && process > 0) return process;
    }
    return std::nullopt;
}

} // namespace

QString gateFailureLine(const QString& path, int error) {
    const QString line = QStringLiteral("[ ") + path + QStringLiteral(" ] をロックできませんでした。\r\n");
    if (error != ETIMEDOUT) return line + errnoWords(error);
    const std::optional<qint64> holder = localGateHolder(path);
    const QString computer = QSysInfo::machineHostName();
    return line + QStringLiteral("[ ") + QString::number((gateWaitMs() + 999) / 1000) +
           QStringLiteral(" ] 秒待ちましたが、他のプログラムが使用中のままです") +
           (holder ? QStringLiteral("（コンピュータ [ ") + computer + QStringLiteral(" ]、プロセス [ ") +
                         QString::number(*holder) + QStringLiteral(" ]）")
                   : QString()) +
           QStringLiteral("。\r\nそのプログラムの処理が終わってから、再度、操作してください。\r\n") +
           (holder ? QStringLiteral("応答のない場合は、コンピュータ [ ") + computer +
                         QStringLiteral(" ] でそのプログラムを終了してください。")
                   : QStringLiteral("応答のない場合は、このフォルダを使う他のコンピュータでそのプログラムを"
                                    "終了してください。"));
}

} // namespace platform
