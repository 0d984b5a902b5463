#pragma once
// "PROXY.ixi": the proxy server the update goes through. The password is
// kept in clear text, in the form existing installations' files hold; the
// file is written whole and only its owner may read it.
#include "platform/text_file.h"

#include <QString>

namespace maintenance {

inline const QString kProxyFile = QStringLiteral("PROXY.ixi");
inline const QString kProxyBackup = QStringLiteral("PROXY.bak");

// The four values as the file holds them, each trimmed.
struct ProxySettings {
    QString url, port, user, password;
    bool operator==(const ProxySettings&) const = default;
};

ProxySettings readProxySettings(const QString& settingsFolder);

// The port a text names: 1 .. 65535, else 0 (none).
int proxyPort(const QString& text);
// The server text as a host name or address alone; "" when it is anything
// more (a scheme, a user, a port, a path) or nothing.
QString proxyHost(const QString& text);

// Rewrites "PROXY.ixi" with the four lines, untrimmed, when server and port
// are both given, else empties it.
platform::LinesWrite writeProxyFile(const QString& settingsFolder, const ProxySettings& typed);

enum class ProxyRemove { NoFile, Removed, Failed };
// "PROXY.ixi" becomes "PROXY.bak" (an older "PROXY.bak" goes first).
ProxyRemove removeProxyFile(const QString& settingsFolder);

// The settings differ from those shown when the dialog opened: the server,
// a port that names one, the user or the password.
bool proxyChanged(const ProxySettings& shown, const ProxySettings& now);

} // namespace maintenance
