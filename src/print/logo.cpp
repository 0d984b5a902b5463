#include "print/logo.h"

#include "platform/folders.h"
#include "platform/open_folder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <optional>

namespace print {
namespace {

// A logo is a small picture; anything larger is not one we print.
constexpr int kAllocationLimitMb = 64;
constexpr int kMaxSide = 8000;

} // namespace

QImage loadLogo(const QString& settingsFolder, const QString& pathText) {
    if (pathText.trimmed().isEmpty()) return QImage();
    const QString path = QDir(settingsFolder).absoluteFilePath(pathText);
    // A picture in the settings folder is read only where it is the
    // program's own file, as every file there is; one elsewhere where the
    // person's path leads.
    QBuffer own;
    const QString folder = platform::withTrailingSlash(QDir::cleanPath(settingsFolder));
    if (QDir::cleanPath(path).startsWith(folder)) {
        const std::optional<QByteArray> bytes = platform::openFolderOf(path).readFile(
            platform::fileNameOf(path), qint64(kAllocationLimitMb) << 20);
        if (!bytes) return QImage();
        own.setData(*bytes);
        own.open(QIODevice::ReadOnly);
    } else if (!QFileInfo(path).isFile()) {
        return QImage();
    }
    const int oldLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImageReader reader;
    if (own.isOpen())
        reader.setDevice(&own);
    else
        reader.setFileName(path);
    QImage image;
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= kMaxSide && size.height() <= kMaxSide) image = reader.read();
    QImageReader::setAllocationLimit(oldLimit);
    return image;
}

} // namespace print
