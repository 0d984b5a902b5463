/*
 * Hands paths and web addresses to the desktop through QDesktopServices, unless a handler is set,
 * which then takes every call and supplies its result.
 */
#include "platform/shell_open.h"

#include <QDesktopServices>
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
    // fromLocalFile keeps a # or % in the path as part of the file name.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openWebPage(const QString& url) {
    if (handler()) return handler()(url);
    return QDesktopServices::openUrl(QUrl(url));
}

void setShellOpenHandler(std::function<bool(const QString& path)> h) {
    handler() = std::move(h);
}

} // namespace platform
