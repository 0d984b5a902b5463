#include "maintenance/network_path.h"

#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_codec.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <unistd.h>

namespace maintenance {

bool TEST_WRITE(const QString& folder) {
    const QString name = QStringLiteral("_____temp_____%1")
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const platform::OpenFolder at(platform::withTrailingSlash(folder));
    // Never a file that is there already, whoever made it.
    const int fd = at.createFile(name, platform::FileAccess::Usual);
    if (fd < 0) return false;
    const bool written = platform::writeAll(fd, QByteArrayLiteral("test\r\n"));
    const bool closed = ::close(fd) == 0;
    return at.removeFile(name) && written && closed;
}

bool isStorablePath(const QString& path) {
    if (path.isEmpty()) return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return platform::toCp932Checked(path).has_value();
}

bool insideProgramFiles(const QString& folder) {
    const QString programFiles = qEnvironmentVariable("programfiles");
    if (programFiles.isEmpty()) return false;
    QString parent = QFileInfo(QDir::cleanPath(folder)).path();
    return platform::withTrailingSlash(parent).startsWith(platform::withTrailingSlash(programFiles));
}

platform::LinesWrite NET_INI_KAKIDASI(const QString& settingsFolder, const QString& folder, bool shareParts) {
    const QString dir = QDir::cleanPath(folder);
    QStringList lines{QStringLiteral("[NETWORK]=") + dir + QStringLiteral("/Tamv.tvd")};
    if (shareParts) lines << QStringLiteral("[BUHIN_PATH]=") + dir + QLatin1Char('/');
    return platform::writeLinesCp932Checked(settingsFolder + kNetworkFile, lines, true);
}

} // namespace maintenance
