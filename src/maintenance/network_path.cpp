#include "maintenance/network_path.h"

#include "platform/folders.h"
#include "platform/text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace maintenance {

bool TEST_WRITE(const QString& folder) {
    const QString name = QStringLiteral("_____temp_____%1")
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const QString path = platform::withTrailingSlash(folder) + name;
    QFile probe(path);
    // Never a file that is there already, whoever made it.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const bool written = probe.write("test\r\n") == 6 && probe.flush();
    probe.close();
    const bool closed = probe.error() == QFileDevice::NoError;
    return QFile::remove(path) && written && closed;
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
