#include "print/logo.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace print {
namespace {

// A logo is a small picture; anything larger is not one we print.
constexpr int kAllocationLimitMb = 64;
constexpr int kMaxSide = 8000;

} // namespace

QImage loadLogo(const QString& settingsFolder, const QString& pathText) {
    if (pathText.trimmed().isEmpty()) return QImage();
    const QString path = QDir(settingsFolder).absoluteFilePath(pathText);
    if (!QFileInfo(path).isFile()) return QImage();
    const int oldLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImageReader reader(path);
    QImage image;
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= kMaxSide && size.height() <= kMaxSide) image = reader.read();
    QImageReader::setAllocationLimit(oldLimit);
    return image;
}

} // namespace print
