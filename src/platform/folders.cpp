#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

QString withTrailingSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith('/')) return folder;
    return folder + '/';
}

QString settingsFolder() {
    const QString env = qEnvironmentVariable("MIRUSOKA_HOME");
    if (!env.trimmed().isEmpty()) return withTrailingSlash(QDir::cleanPath(QDir(env).absolutePath()));
    return withTrailingSlash(QDir::homePath() + "/.local/share/mirusoka");
}

QString documentsFolder() {
    return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString desktopFolder() {
    return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString folderOf(const QString& filePath) {
    const qsizetype slash = filePath.lastIndexOf('/');
    return slash < 0 ? QString() : filePath.left(slash + 1);
}

bool forceDirectories(const QString& folder) {
    if (folder.isEmpty()) return false;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

bool fileExists(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

bool directoryExists(const QString& path) {
    return QFileInfo(path).isDir();
}

qint64 fileSize(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir() ? fi.size() : 0;
}

bool renameFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

NoReplace renameNoReplace(const QString& from, const QString& to) {
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return NoReplace::Placed;
    if (errno == EEXIST) return NoReplace::Taken;
    // File systems without that rename: a hard link fails where the name
    // is taken, and the old name then goes.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return NoReplace::Failed;
    if (::link(f.constData(), t.constData()) != 0)
        return errno == EEXIST ? NoReplace::Taken : NoReplace::Failed;
    ::unlink(f.constData());
    return NoReplace::Placed;
}

namespace {

bool syncOpened(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool syncFile(const QString& path) {
    return syncOpened(path, 0);
}

bool syncFolder(const QString& folder) {
    return syncOpened(folder, O_DIRECTORY);
}

} // namespace platform
