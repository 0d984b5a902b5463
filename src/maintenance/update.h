#pragma once
// The update over HTTP: at start, the server's build is compared with this
// one, and a newer package is downloaded, checked against its MD5 text,
// unpacked and its installer started; on demand the package is unpacked
// onto the desktop instead. The server is reached by plain HTTP and the
// MD5 comes from the same host, so neither proves anything against a man
// in the middle: they catch broken downloads, not forged ones.
#include "platform/http_client.h"
#include "platform/network_state.h"
#include "platform/open_folder.h"
#include "platform/settings_read.h"

#include <QColor>
#include <QString>
#include <functional>

class QWidget;

namespace maintenance {

// The update server: $MIRUSOKA_UPDATE_URL, else a placeholder host that
// names no server and is never asked. The one place it is named.
QString updateServerBase();

// The names on the server and beside the program.
inline const QString kVersionPath = QStringLiteral("/member/Tamv_2011/Tamv_2011");
inline const QString kCheckPath = QStringLiteral("/member/Tamv_2011/Tamv_2011_chks");
inline const QString kPackagePath = QStringLiteral("/member/Tamv_2011/Tamv_2011.jpg");
inline const QString kHistoryPath = QStringLiteral("/Tamv_2011_rireki.html");
inline const QString kProbePath = QStringLiteral("/__CONNECT__");
inline const QString kInstallerName = QStringLiteral("Tamv_2014_DERU.exe");
inline const QString kOldInstallerName = QStringLiteral("Tamv_2011_DERU.exe");
inline const QString kPackageName = QStringLiteral("Tamv_2011.jpg");

// The largest package the update takes.
constexpr qint64 kMaxPackageBytes = 1024LL * 1024 * 1024;
// The most the package's members are inflated to, the installer and those
// before it together: a small package can claim gigabytes.
constexpr qint64 kMaxInstallerBytes = 256LL * 1024 * 1024;
// Version and check texts are read no further than this.
constexpr qint64 kMaxTextBytes = 4096;

// "TOBERA_" build "_" kernel major.minor "_" 64 or 32 "_" run counter.
QString updateUserAgent(const QString& buildCode, int runCount);
// The build a version file names: its first 8 bytes, cut at a NUL,
// trimmed; 0 when that is no number.
int serverBuild(const QByteArray& versionFile);
// The digest a check text names: its first 51 bytes, cut at a NUL, trimmed.
QString checkDigest(const QByteArray& checkText);
// "UPDATE.ixi" in the settings folder: "[MEMBER]=" holds the text the
// member pages take as user name and password both, the maker's own when
// the key is missing or empty.
inline const QString kUpdateSettingsFile = QStringLiteral("UPDATE.ixi");
inline const QString kMemberKey = QStringLiteral("[MEMBER]=");
QString memberCredential(const platform::SettingsRead& updateSettings);

// The MD5 of the folder's file of that name as 32 lower-case hexadecimal
// digits, read in 8 KB blocks; the failure of its open or a read.
platform::Found<QString> md5OfFile(const platform::OpenFolder& folder, const QString& name);

// What the update asks of the main window.
struct UpdateHost {
    QString settingsFolder;
    QString buildCode;
    int runCount = -1;
    std::function<void(const QString& text, const QColor& background)> showBanner;
    std::function<void(const QString& text)> setBannerText;
    std::function<void()> hideBanner;
    // The database connection, closed before the installer starts and
    // opened again when it could not be started.
    std::function<void()> closeDatabase;
    std::function<bool()> reopenDatabase;
    // The main window: the stop notice stands over it, and closing it
    // stops the download. Told to close with closeWindow once the update
    // has returned.
    QWidget* window = nullptr;
    std::function<void()> closeWindow;
};

// What the update reaches outside the program; tests replace it.
struct UpdateReach {
    QString serverBase = updateServerBase();
    QString desktopFolder;   // default: the user's desktop
    QString temporaryFolder; // where the private folder is made; default: the system's
    int connectTimeoutSeconds = 15;
    // The probe, the version and check texts and the package's length take
    // at most this long together (a question's time is not counted), so a
    // slow server holds the window at start no longer than a person waits.
    int smallRequestsMs = 20000;
    // The package is given up when a span of packageRateWindowMs brings
    // less than packageMinBytesPerSecond on average.
    qint64 packageMinBytesPerSecond = 10 * 1024;
    int packageRateWindowMs = 30000;
    // The whole package may take the time its announced length needs at
    // packageAverageBytesPerSecond, and packageExtraMs more, but never more
    // than packageMostMs.
    qint64 packageAverageBytesPerSecond = 64 * 1024;
    qint64 packageExtraMs = 60 * 1000;
    qint64 packageMostMs = 60 * 60 * 1000;
    qint64 installerMaxBytes = kMaxInstallerBytes;
    // What the system knows of the connection once the probe has answered:
    // only a known "disconnected" stops the update; default: the desktop's
    // network service.
    std::function<platform::NetworkState()> networkState;
    std::function<bool(const QString& absolutePath)> startInstaller;
    std::function<bool(const QString& url)> openPage;
    std::function<void(int ms)> pause;
};

// The time the package of that announced length may take.
qint64 packageTimeLimitMs(qint64 length, const UpdateReach& reach);

class Updater {
public:
    Updater(UpdateHost host, UpdateReach reach = {});
    // false: the automatic check at start; true: the download on demand.
    // True only when an installer was started (the database is closed and
    // the program is to end).
    bool HTTP_UPDATE(bool manual);

private:
    bool download(bool manual, const QString& folder, const QString& expected, QString& package);
    bool fetchPackage(QIODevice& partial, qint64 length, bool& stopped);
    bool unpack(bool manual, const QString& folder, const QString& package, QString& installer);
    void warn(const QString& message);
    void notice(const QString& message);

    UpdateHost host_;
    UpdateReach reach_;
    platform::HttpClient client_;
};

} // namespace maintenance
