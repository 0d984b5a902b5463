#include "platform/single_instance.h"

#include "platform/file_lock.h"

#include <QCryptographicHash>
#include <QDir>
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
    // What the file holds says nothing: a process number written there may
    // be another process's by now, even this one's.
    lock_ = std::make_unique<FileLock>(
        guardFolder() + QLatin1Char('/') + name + QStringLiteral(".instance.lock"), true);
    owned_ = lock_->tryLock();
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

QString desktopSessionTag() {
    const QByteArray folder = QDir(guardFolder()).absolutePath().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Md5).toHex().left(12));
}

} // namespace platform
