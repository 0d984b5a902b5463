#include "platform/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace platform {

SingleInstanceGuard::SingleInstanceGuard(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(dir + '/' + name + ".instance.lock");
    // A lock left by a crashed copy is recognised by its dead process.
    lock_->setStaleLockTime(0);
    owned_ = lock_->tryLock(0);
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (owned_) lock_->unlock();
}

} // namespace platform
