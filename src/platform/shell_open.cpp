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
    if (handler()) return handler()(folder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void setShellOpenHandler(std::function<bool(const QString& path)> h) {
    handler() = std::move(h);
}

} // namespace platform
