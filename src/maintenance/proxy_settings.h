#pragma once
// "PROXY.ixi": the proxy server the update goes through. The password is
// kept in clear text, in the form existing installations' files hold; the
// file is written whole and only its owner may read it.
#include "platform/settings_read.h"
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

// The four values of one read of "PROXY.ixi"; all empty where it found
// no file or failed.
ProxySettings proxySettingsOf(const platform::SettingsRead& file);
// The same of a read of the file in settingsFolder made now.
ProxySettings readProxySettings(const QString& settingsFolder);

// The port a text names: 1 .. 65535, else 0 (none).
int proxyPort(const QString& text);
// The server text as a host name or address alone; "" when it is anything
// more (a scheme, a user, a port, a path) or nothing.
QString proxyHost(const QString& text);

// Rewrites "PROXY.ixi" with the four lines, untrimmed, when server and port
// are both given, else empties it; not where what the edits were filled
// with stood in for a read of the file that failed (origin).
platform::LinesWrite writeProxyFile(const QString& settingsFolder, const ProxySettings& typed,
                                    const platform::ReadOrigin& origin = {});
// What the file holds once writeProxyFile wrote typed, as a read finds it.
ProxySettings proxyFileHolds(const ProxySettings& typed);

enum class ProxyRemove { NoFile, Removed, Failed };
// "PROXY.ixi" becomes "PROXY.bak" (an older "PROXY.bak" goes first).
ProxyRemove removeProxyFile(const QString& settingsFolder);

// The settings differ from those shown when the dialog opened: the server,
// a port that names one, the user or the password.
bool proxyChanged(const ProxySettings& shown, const ProxySettings& now);

} // namespace maintenance
