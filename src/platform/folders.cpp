#include "platform/folders.h"

#include "platform/file_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

bool directoryExists(const QString& path) {
    return QFileInfo(path).isDir();
}

bool renameFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

NoReplace renameNoReplaceAt(int fromFolder, const QString& from, int toFolder, const QString& to) {
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (noReplaceRenameMissing())
        errno = EINVAL;
    else if (::renameat2(fromFolder, f.constData(), toFolder, t.constData(), RENAME_NOREPLACE) == 0)
        return NoReplace::Placed;
    else if (errno == EEXIST)
        return NoReplace::Taken;
    // File systems without that rename: a hard link fails where the name
    // is taken, and the old name then goes.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return NoReplace::Failed;
    struct stat source {};
    if (::fstatat(fromFolder, f.constData(), &source, AT_SYMLINK_NOFOLLOW) != 0) return NoReplace::Failed;
    if (S_ISDIR(source.st_mode)) {
        // A folder takes no second name. It is moved only while nothing
        // stands at the new name, and the rename itself refuses a folder
        // there that holds anything: only an empty folder made in the
        // moment between the look and the rename could be replaced.
        struct stat there {};
        if (::fstatat(toFolder, t.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) return NoReplace::Taken;
        if (errno != ENOENT) return NoReplace::Failed;
        if (::renameat(fromFolder, f.constData(), toFolder, t.constData()) == 0) return NoReplace::Placed;
        return errno == EEXIST || errno == ENOTEMPTY || errno == ENOTDIR ? NoReplace::Taken
                                                                         : NoReplace::Failed;
    }
    if (::linkat(fromFolder, f.constData(), toFolder, t.constData(), 0) != 0)
        return errno == EEXIST ? NoReplace::Taken : NoReplace::Failed;
    ::unlinkat(fromFolder, f.constData(), 0);
    return NoReplace::Placed;
}

std::optional<QList<QByteArray>> entryNameBytesAt(int folder) {
    // The stream owns the descriptor it is given.
    const int own = ::dup(folder);
    if (own < 0) return std::nullopt;
    DIR* d = ::fdopendir(own);
    if (!d) {
        ::close(own);
        return std::nullopt;
    }
    ::rewinddir(d);
    QList<QByteArray> names;
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..") names << name;
    }
    const bool whole = errno == 0;
    ::closedir(d);
    if (!whole) return std::nullopt;
    return names;
}

std::optional<QStringList> entryNamesAt(int folder) {
    const auto bytes = entryNameBytesAt(folder);
    if (!bytes) return std::nullopt;
    QStringList names;
    for (const QByteArray& b : *bytes)
        names << QFile::decodeName(b);
    return names;
}

} // namespace platform
