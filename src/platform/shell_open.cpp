#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {
namespace {

std::function<bool(const QString&)>& handler() {
    static std::function<bool(const QString&)> h;
    return h;
}

} // namespace

bool openFolder(const QString& folder) {
    return openDocument(folder);
}

bool openDocument(const QString& path) {
    if (handler()) return handler()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openWebPage(const QString& url) {
    if (handler()) return handler()(url);
    return QDesktopServices::openUrl(QUrl(url));
}

bool startProgram(const QString& absolutePath) {
    const QFileInfo program(absolutePath);
    if (!program.isAbsolute() || !program.isFile()) return false;
    return QProcess::startDetached(program.absoluteFilePath(), {}, program.absolutePath());
}

void setShellOpenHandler(std::function<bool(const QString& path)> h) {
    handler() = std::move(h);
}

} // namespace platform
