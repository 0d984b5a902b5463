#pragma once
// Sets the time stamps of an entry itself, a link's own and not its
// target's, to seconds ago (negative: in the future).
#include <QFile>
#include <QString>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace testing_support {

inline bool ageEntry(const QString& path, qint64 seconds) {
    const time_t at = std::time(nullptr) - time_t(seconds);
    const timespec times[2] = {{at, 0}, {at, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace testing_support
