#include "print/logo.h"

#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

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

platform::Found<QImage> lookLogo(const QString& settingsFolder, const QString& pathText) {
    if (pathText.trimmed().isEmpty()) return platform::Found<QImage>::notThere();
    const PicturePath at = picturePath(settingsFolder, pathText);
    const qint64 limit = qint64(kAllocationLimitMb) << 20;
    const platform::Found<QByteArray> read =
        at.inSettings ? platform::openFolderOf(at.path).readFile(platform::fileNameOf(at.path), limit)
                      : platform::readChosenFile(at.path, limit);
    // What is not read by the rule is no picture to print; a look that
    // failed is no answer, said with the file and why.
    if (read.absent() || read.refused()) return platform::Found<QImage>::notThere();
    if (read.failed())
        return platform::Found<QImage>::failure(
            read.error(),
            platform::cannotTellLine(QStringLiteral("[ ") + at.path + QStringLiteral(" ]"), read.cause()));
    QBuffer buffer;
    buffer.setData(read.value());
    buffer.open(QIODevice::ReadOnly);
    const int oldLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImageReader reader(&buffer);
    QImage image;
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= kMaxSide && size.height() <= kMaxSide) image = reader.read();
    QImageReader::setAllocationLimit(oldLimit);
    return platform::Found<QImage>::of(image);
}

QImage loadLogo(const QString& settingsFolder, const QString& pathText) {
    const platform::Found<QImage> logo = lookLogo(settingsFolder, pathText);
    if (logo.failed()) platform::showNotice(logoNotice(logo.cause()));
    return logo.valueOrDefaults(QImage());
}

QString logoNotice(const QString& cause) {
    return QStringLiteral("ロゴの画像を読み込めませんでした。\r\n\r\n") + cause +
           QStringLiteral("\r\n\r\nロゴなしで印刷します。");
}

} // namespace print
