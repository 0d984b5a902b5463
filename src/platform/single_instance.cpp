#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace platform {
namespace {

// The guard lives in the session's runtime folder.
QString guardFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& name) {
    lock_ = std::make_unique<QLockFile>(guardFolder() + '/' + name + ".instance.lock");
    // A lock left by a crashed copy is recognised by its dead process.
    lock_->setStaleLockTime(0);
    owned_ = lock_->tryLock(0);
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (owned_) lock_->unlock();
}

QString desktopSessionTag() {
    const QByteArray folder = QDir(guardFolder()).absolutePath().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Md5).toHex().left(12));
}

} // namespace platform
