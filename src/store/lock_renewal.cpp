// The holder's renewals of its lock (lock_directory.h): its stamps kept
// fresh from a thread of its own, and the lock let go where they cannot be.
#include "store/lock_directory.h"

#include "store/lock_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <sys/stat.h>

namespace store {

using namespace locks;

int LockDirectory::trustMs() const {
    return std::max(200, (settings_.staleSeconds * 1000 - 2000) / 2);
}

namespace {

int renewStampsOf(int lockFd, int markFd) {
    if (::futimens(lockFd, nullptr) != 0) return errno;
    if (markFd >= 0 && ::futimens(markFd, nullptr) != 0) return errno;
    return 0;
}

} // namespace

int LockDirectory::msSince(std::chrono::steady_clock::time_point t) const {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(clock_.steady() - t).count());
}

LockDirectory::Renewed LockDirectory::renewLocked() {
    // Counted from when it began: the mark it finds and the stamps it sets
    // are only as fresh as that moment once it returns, however long its
    // calls stalled on the share.
    const std::chrono::steady_clock::time_point began = clock_.steady();
    const QString path = folder_.pathOf(name_);
    const auto failed = [&](int error) {
        renewFailure_ = QStringLiteral("[ ") + path +
                        QStringLiteral(" ] の時刻を更新できませんでした。\r\n") + causeOf(error, true);
        return Renewed::Failed;
    };
    const platform::Entry at = folder_.entry(name_);
    if (at.kind == platform::EntryKind::Missing) return Renewed::NotOurs;
    errno = 0;
    const platform::OpenFolder lock = folder_.folder(name_);
    if (!lock.isOpen())
        return at.kind == platform::EntryKind::Unreadable || at.kind == platform::EntryKind::Folder
                   ? failed(lock.openError() ? lock.openError() : EIO)
                   : Renewed::NotOurs;
    // Its mark still stands in it: not taken over meanwhile. A look at the
    // mark that could not tell is no sign that another took it.
    const int markFd = mark_ ? mark_->descriptor() : -1;
    if (mark_) {
        const platform::Entry mark = lock.entry(markName_);
        if (mark.kind == platform::EntryKind::Unreadable) return failed(mark.error ? mark.error : EIO);
        struct stat mine {};
        if (::fstat(markFd, &mine) != 0) return failed(errno);
        if (mark.kind != platform::EntryKind::File || mark.device != mine.st_dev || mark.inode != mine.st_ino)
            return Renewed::NotOurs;
    }
    const int error = clock_.renewStamps ? clock_.renewStamps(lock.descriptor(), markFd)
                                         : renewStampsOf(lock.descriptor(), markFd);
    if (error != 0) return failed(error);
    // One that took longer than this holder trusts its lock is none: a
    // taker may have watched the stamp stand still meanwhile and taken it.
    if (const int took = msSince(began); took >= trustMs()) {
        renewFailure_ = QStringLiteral("[ ") + path + QStringLiteral(" ] の時刻の更新に [ ") +
                        QString::number(took) + QStringLiteral(" ] ミリ秒かかりました。");
        return Renewed::TooLate;
    }
    renewed_ = began;
    return Renewed::Yes;
}

void LockDirectory::giveUpLocked(const QString& cause, bool ours) {
    lost_ = cause;
    if (ours) {
        releaseLocked();
        return;
    }
    // Another's now: nothing of it is touched.
    held_ = false;
    mark_.reset();
}

bool LockDirectory::renewOrGiveUpLocked() {
    switch (renewLocked()) {
    case Renewed::Yes:
        return true;
    case Renewed::NotOurs:
        giveUpLocked(QStringLiteral("[ ") + folder_.pathOf(name_) +
                         QStringLiteral(" ] は他のプログラムに引き継がれていました。"),
                     false);
        return false;
    case Renewed::Failed:
        // Renewed recently enough that no other may have taken it yet.
        if (msSince(renewed_) < trustMs()) return true;
        giveUpLocked(renewFailure_ + QStringLiteral("\r\nロックを保てないため、手放しました。"), true);
        return false;
    case Renewed::TooLate:
        // Another may hold it now: treated as lost, nothing of it touched.
        giveUpLocked(renewFailure_ + QStringLiteral("\r\n他のプログラムに引き継がれたおそれがあるため、"
                                                    "ロックを失ったものとします。"),
                     false);
        return false;
    }
    return false;
}

void LockDirectory::renewalTick() {
    std::lock_guard guard(state_);
    if (held_) renewOrGiveUpLocked();
}

bool LockDirectory::stillHeld(QString* why) {
    std::lock_guard guard(state_);
    if (held_ && renewOrGiveUpLocked()) return true;
    if (why)
        *why = lost_.isEmpty()
                   ? QStringLiteral("[ ") + folder_.pathOf(name_) + QStringLiteral(" ] を保持していません。")
                   : lost_;
    return false;
}

} // namespace store
