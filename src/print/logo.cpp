#include "print/logo.h"

#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <optional>
#include <sys/stat.h>

namespace print {
namespace {

// A logo is a small picture; anything larger is not one we print.
constexpr int kAllocationLimitMb = 64;
constexpr int kMaxSide = 8000;

// The picture's path, and whether it names a file in the settings folder,
// which is read only as every file there is.
struct PicturePath {
    QString path;
    bool inSettings = false;
};

PicturePath picturePath(const QString& settingsFolder, const QString& pathText) {
    const QString path = QDir(settingsFolder).absoluteFilePath(pathText);
    const QString folder = platform::withTrailingSlash(QDir::cleanPath(settingsFolder));
    return {path, QDir::cleanPath(path).startsWith(folder)};
}

} // namespace

bool pictureFileThere(const QString& settingsFolder, const QString& pathText) {
    if (pathText.trimmed().isEmpty()) return false;
    const PicturePath at = picturePath(settingsFolder, pathText);
    // One that could not be looked at is not there to print.
    if (at.inSettings) return platform::isOwnFile(at.path).valueOrDefaults(false);
    struct stat st {};
    return ::stat(QFile::encodeName(at.path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QImage loadLogo(const QString& settingsFolder, const QString& pathText) {
    if (pathText.trimmed().isEmpty()) return QImage();
    const PicturePath at = picturePath(settingsFolder, pathText);
    const qint64 limit = qint64(kAllocationLimitMb) << 20;
    std::optional<QByteArray> bytes;
    if (at.inSettings) {
        // A picture that could not be read prints no picture, as one that
        // is not there.
        const platform::Found<QByteArray> read =
            platform::openFolderOf(at.path).readFile(platform::fileNameOf(at.path), limit);
        if (read.found()) bytes = read.value();
    } else {
        bytes = platform::readChosenFileBytes(at.path, limit);
    }
    if (!bytes) return QImage();
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    const int oldLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImageReader reader(&buffer);
    QImage image;
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= kMaxSide && size.height() <= kMaxSide) image = reader.read();
    QImageReader::setAllocationLimit(oldLimit);
    return image;
}

} // namespace print
