#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

} // namespace platform
