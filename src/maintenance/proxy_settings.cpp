#include "maintenance/proxy_settings.h"

#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_codec.h"

#include <QUrl>
#include <sys/stat.h>

namespace maintenance {

ProxySettings proxySettingsOf(const platform::SettingsRead& file) {
    auto value = [&](const char* key) { return file.value(QString::fromLatin1(key)).trimmed(); };
    return {value("[URL]="), value("[PORT]="), value("[USER_NAME]="), value("[PASSWORD]=")};
}

ProxySettings readProxySettings(const QString& settingsFolder) {
    return proxySettingsOf(platform::SettingsRead::of(settingsFolder + kProxyFile));
}

int proxyPort(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

QString proxyHost(const QString& text) {
    const QString host = text.trimmed();
    if (host.isEmpty()) return {};
    // Nothing but a name or an address: the text never reaches the client
    // as a URL of its own.
    for (const QChar c : host)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' || c == u':' || c == u'[' ||
              c == u']'))
            return {};
    QUrl url;
    url.setHost(host, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? host : QString();
}

namespace {

QStringList proxyLines(const ProxySettings& typed) {
    if (typed.url.isEmpty() || typed.port.isEmpty()) return {};
    return {QStringLiteral("[URL]=") + typed.url, QStringLiteral("[PORT]=") + typed.port,
            QStringLiteral("[USER_NAME]=") + typed.user, QStringLiteral("[PASSWORD]=") + typed.password};
}

} // namespace

platform::LinesWrite writeProxyFile(const QString& settingsFolder, const ProxySettings& typed,
                                    const platform::ReadOrigin& origin) {
    const QString path = settingsFolder + kProxyFile;
    if (origin.unread()) return platform::writeHeldLines(path, proxyLines(typed), origin);
    return platform::writeLinesCp932Checked(path, proxyLines(typed), false, platform::FileAccess::OwnerOnly);
}

ProxySettings proxyFileHolds(const ProxySettings& typed) {
    return proxySettingsOf(platform::SettingsRead::fromBytes(
        kProxyFile, platform::toCp932(proxyLines(typed).join(QStringLiteral("\r\n")))));
}

ProxyRemove removeProxyFile(const QString& settingsFolder) {
    const platform::OpenFolder folder(settingsFolder);
    // A link or a file with a second name is no file of the program's own:
    // it reads as none, and its target keeps its access bits.
    if (!folder.entry(kProxyFile).plainFile()) return ProxyRemove::NoFile;
    // Closed to others before it takes the backup's name; refused when a
    // second name appeared meanwhile.
    if (!folder.setPermissions(kProxyFile, S_IRUSR | S_IWUSR)) return ProxyRemove::Failed;
    folder.removeFile(kProxyBackup);
    // One rename: the backup is the file, whole.
    folder.rename(kProxyFile, kProxyBackup);
    return folder.entry(kProxyFile).exists() ? ProxyRemove::Failed : ProxyRemove::Removed;
}

bool proxyChanged(const ProxySettings& shown, const ProxySettings& now) {
    return now.url != shown.url || (proxyPort(now.port) != 0 && now.port != shown.port) ||
           now.user != shown.user || now.password != shown.password;
}

} // namespace maintenance
