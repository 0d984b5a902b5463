#include "maintenance/update.h"

#include "maintenance/proxy_settings.h"
#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/picture_format.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "store/backup_archive.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace maintenance {
namespace {

// The member pages' user name and password when the settings name none.
const QString kMakersMemberCredential = QStringLiteral("Wepa_8352");

const QString kCheckFailed10 = QStringLiteral("アップデートの確認が出来ませんでした。(10)");

QByteArray firstBytesToNul(const QByteArray& bytes, qsizetype n) {
    QByteArray head = bytes.left(n);
    const qsizetype nul = head.indexOf('\0');
    if (nul >= 0) head.truncate(nul);
    return head.trimmed();
}

// The one window that takes input while the package comes: its button, or
// closing it, stops the download.
class StopNotice : public QWidget {
public:
    StopNotice(QWidget* over, std::function<void()> stop)
        : QWidget(over, Qt::Dialog), stop_(std::move(stop)) {
        setWindowTitle(QStringLiteral("確認"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("最新版をダウンロードしています。\n\n"
                                                    "中止する場合は『 中止 』を押してください。"),
                                     this));
        auto* button = new QPushButton(QStringLiteral("中止"), this);
        connect(button, &QPushButton::clicked, this, [this] { stop_(); });
        layout->addWidget(button, 0, Qt::AlignHCenter);
        adjustSize();
        // Below the banner, which stands just above the window's middle.
        if (over) move(over->geometry().center() - rect().center() + QPoint(0, height()));
        show();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        stop_();
        event->accept();
    }

private:
    std::function<void()> stop_;
};

} // namespace

QString memberCredential(const platform::SettingsRead& updateSettings) {
    const QString set = updateSettings.value(kMemberKey).trimmed();
    return set.isEmpty() ? kMakersMemberCredential : set;
}

qint64 packageTimeLimitMs(qint64 length, const UpdateReach& reach) {
    const qint64 needs = reach.packageAverageBytesPerSecond > 0
                             ? length * 1000 / reach.packageAverageBytesPerSecond
                             : reach.packageMostMs;
    return std::clamp<qint64>(needs + reach.packageExtraMs, 1, std::max<qint64>(1, reach.packageMostMs));
}

QString updateServerBase() {
    const QString set = qEnvironmentVariable("MIRUSOKA_UPDATE_URL");
    return set.isEmpty() ? QStringLiteral("http://update.invalid") : set;
}

QString updateUserAgent(const QString& buildCode, int runCount) {
    // The kernel's version stands where the system's version was sent.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(QSysInfo::kernelVersion());
    const QString version =
        m.hasMatch() ? m.captured(1) + QLatin1Char('.') + m.captured(2) : QStringLiteral("0.0");
    const QString bits = QSysInfo::currentCpuArchitecture().contains(QStringLiteral("64"))
                             ? QStringLiteral("64")
                             : QStringLiteral("32");
    return QStringLiteral("TOBERA_") + buildCode + QLatin1Char('_') + version + QLatin1Char('_') + bits +
           QLatin1Char('_') + QString::number(runCount);
}

int serverBuild(const QByteArray& versionFile) {
    bool ok = false;
    const int build = QString::fromLatin1(firstBytesToNul(versionFile, 8)).toInt(&ok);
    return ok ? build : 0;
}

QString checkDigest(const QByteArray& checkText) {
    return QString::fromLatin1(firstBytesToNul(checkText, 51));
}

platform::Found<QString> md5OfFile(const platform::OpenFolder& folder, const QString& name) {
    const int fd = folder.openPlainFile(name);
    if (fd < 0) return platform::Found<QString>::failure(errno != 0 ? errno : EIO);
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray block(8192, Qt::Uninitialized);
    int error = 0;
    for (;;) {
        const ssize_t n = platform::fileOpGoesOn(platform::FileOp::Read)
                              ? ::read(fd, block.data(), size_t(block.size()))
                              : -1;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno != 0 ? errno : EIO;
        if (n <= 0) break;
        hash.addData(QByteArrayView(block.constData(), n));
    }
    ::close(fd);
    if (error != 0) return platform::Found<QString>::failure(error);
    return platform::Found<QString>::of(QString::fromLatin1(hash.result().toHex()));
}

Updater::Updater(UpdateHost host, UpdateReach reach)
    : host_(std::move(host)), reach_(std::move(reach)), client_(reach_.serverBase) {
    if (reach_.desktopFolder.isEmpty()) reach_.desktopFolder = platform::desktopFolder();
    if (reach_.temporaryFolder.isEmpty()) reach_.temporaryFolder = QDir::tempPath();
    if (!reach_.startInstaller) reach_.startInstaller = platform::startProgram;
    if (!reach_.openPage) reach_.openPage = platform::openWebPage;
    if (!reach_.pause) reach_.pause = platform::sleepMs;
    if (!reach_.networkState) reach_.networkState = platform::networkState;
}

void Updater::warn(const QString& message) {
    platform::showNotice(message, QStringLiteral("警告"));
}

void Updater::notice(const QString& message) {
    platform::showNotice(message);
}

bool Updater::HTTP_UPDATE(bool manual) {
    // The client starts clean on every run, with the proxy read afresh from
    // its file and the user agent that names this build.
    client_.options = {};
    client_.options.connectTimeoutSeconds = reach_.connectTimeoutSeconds;
    client_.options.timeLeftMs = reach_.smallRequestsMs;
    client_.onProgress = nullptr;
    // A settings file that could not be read is said; its defaults stand in.
    const platform::SettingsRead proxyFile = platform::SettingsRead::of(host_.settingsFolder + kProxyFile);
    proxyFile.tellUnread();
    const ProxySettings proxy = proxySettingsOf(proxyFile);
    client_.options.proxy.host = proxyHost(proxy.url);
    client_.options.proxy.port = proxyPort(proxy.port);
    client_.options.proxy.user = proxy.user;
    client_.options.proxy.password = proxy.password;
    client_.options.userAgent = updateUserAgent(host_.buildCode, host_.runCount);

    // The server must answer the probe first; when it does not, the update
    // ends without a word. The placeholder host names no server: it is not
    // even looked up.
    if (QUrl(reach_.serverBase).host().endsWith(QStringLiteral(".invalid"))) return false;
    if (!client_.getText(kProbePath, kMaxTextBytes).ok) return false;

    // The server answered, yet the system may know the machine is offline
    // (a proxy's or a cache's answer): then the user is told so and nothing
    // is fetched. A system that cannot tell lets the update go on.
    if (reach_.networkState() == platform::NetworkState::Disconnected) {
        notice(QStringLiteral("not coonect Internet"));
        if (host_.showBanner)
            host_.showBanner(QStringLiteral("　インターネットに接続していません。　"), Qt::red);
        reach_.pause(800);
        if (host_.hideBanner) host_.hideBanner();
        return false;
    }

    // The package and the installer come into a folder only this user may
    // enter.
    QTemporaryDir folder(reach_.temporaryFolder + QStringLiteral("/mirusoka-update-XXXXXX"));
    if (!folder.isValid()) {
        warn(kCheckFailed10);
        return false;
    }

    // The member pages take the same text as user name and password.
    const platform::SettingsRead updateSettings =
        platform::SettingsRead::of(host_.settingsFolder + kUpdateSettingsFile);
    updateSettings.tellUnread();
    const QString member = memberCredential(updateSettings);
    client_.options.user = member;
    client_.options.password = member;

    // At start: only a build newer than this one is offered, and only on
    // two yeses.
    if (!manual) {
        const platform::HttpResult version = client_.getText(kVersionPath, kMaxTextBytes);
        if (!version.ok) {
            notice(QStringLiteral("アップデートの確認ができませんでした。(C-850)"));
            return false;
        }
        if (serverBuild(version.body) <= host_.buildCode.toInt()) return false;
        QString hint;
        if (platform::askYesNo(
                QStringLiteral("アップデートを確認しました。(C-520)\r\n\r\n変更履歴を表示しますか？")))
            reach_.openPage(reach_.serverBase + kHistoryPath);
        else
            hint = QStringLiteral("変更履歴はユーザーのページで確認できます。");
        if (!platform::askYesNo(
                QStringLiteral("アップデートを実行しますか？\r\n\r\n") + hint + QStringLiteral("\r\n\r\n") +
                QStringLiteral("アップデートできない場合はグリッドのサブメニューから") +
                QStringLiteral("\r\n\r\n") +
                QStringLiteral("『 MIRUSOKA請求書2014 最新版のダウンロード 』でアップデートして下さい。")))
            return false;
    }

    // The package's digest, published beside it.
    const platform::HttpResult check = client_.getText(kCheckPath, kMaxTextBytes);
    if (!check.ok) return false;
    const QString expected = checkDigest(check.body);

    // The package, fetched and checked against the digest.
    QString package;
    if (!download(manual, folder.path() + QLatin1Char('/'), expected, package)) return false;

    // Only the installer is taken out of the package.
    QString installer;
    if (!unpack(manual, folder.path() + QLatin1Char('/'), package, installer)) return false;

    // On demand the installer stays on the desktop for the user to start:
    // the notice names the file just put there (the older installer's name
    // was removed with it).
    if (manual) {
        notice(QStringLiteral("『 デスクトップ 』に『 ") + kInstallerName +
               QStringLiteral(" 』をダウンロードしました。\r\n\r\n"
                              "『 ") +
               kInstallerName +
               QStringLiteral(" 』を実行すると『 インストール 』を開始します。\r\n\r\n"
                              "実行する前に、『 MIRUSOKA請求書2014 』は『 終了 』させてください。"));
        return false;
    }

    // At start the installer replaces the program: the database is closed
    // first and opened again when the installer does not start.
    if (host_.closeDatabase) host_.closeDatabase();
    platform::processMessages();
    if (!reach_.startInstaller(installer)) {
        if (host_.reopenDatabase) host_.reopenDatabase();
        warn(QStringLiteral("インストーラを起動できませんでした。\r\n\r\n[ ") + installer +
             QStringLiteral(" ]"));
        return false;
    }
    // The installer runs from the folder after the program has ended; it is
    // all the folder holds.
    folder.setAutoRemove(false);
    return true;
}

bool Updater::download(bool manual, const QString& folder, const QString& expected, QString& package) {
    // The package's length bounds the download and its time.
    const platform::HttpResult head = client_.head(kPackagePath);
    if (!head.ok || head.length < 0 || head.length > kMaxPackageBytes) {
        warn(kCheckFailed10);
        return false;
    }
    const QString size =
        platform::formatFloat(QStringLiteral("###,##0.#"), static_cast<double>(head.length) / 1024 / 1024);
    // The banner counts the megabytes while the package comes.
    if (host_.showBanner) host_.showBanner(QStringLiteral("　ダウンロード中です。　"), Qt::black);
    client_.onProgress = [this, size](qint64 received) {
        if (host_.setBannerText)
            host_.setBannerText(QStringLiteral("　ダウンロード中　[ ") +
                                QString::number(received / 1024 / 1024) + QStringLiteral(" MB / ") + size +
                                QStringLiteral(" MB 完了 ]　"));
    };
    // Into a new file of the private folder, through its door, which takes
    // the package's name only once it is whole and checked.
    const platform::OpenFolder into(folder);
    const QString failedText = manual ? QStringLiteral("ダウンロードが出来ませんでした。(05)")
                                      : QStringLiteral("アップデートが出来ませんでした。(05)");
    // A file that could not be made, written or read back is named with
    // why; a download the network cut off is told as it always was.
    const auto fileFailed = [&](int error) {
        warn(failedText + QStringLiteral("\r\n\r\n") +
             platform::unwrittenFileNotice(folder + kPackageName, error));
        return false;
    };
    QString partial;
    const int fd = into.isOpen() ? into.createWriteTemporary(&partial, 0600) : -1;
    if (fd < 0) {
        if (host_.hideBanner) host_.hideBanner();
        return fileFailed(into.isOpen() ? (errno != 0 ? errno : EIO) : into.openError());
    }
    bool stopped = false;
    bool whole = false;
    int writeError = 0;
    {
        platform::DescriptorWriter out(fd);
        whole = fetchPackage(out, head.length, stopped);
        writeError = out.writeError();
    }
    if (host_.hideBanner) host_.hideBanner();
    const platform::Entry written = into.entry(partial);
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    const int fileError = writeError != 0                                   ? writeError
                          : written.kind == platform::EntryKind::Unreadable ? written.error
                          : whole && closeError != 0                        ? closeError
                                                                            : 0;
    if (!whole || fileError != 0 || written.size != head.length) {
        into.removeFile(partial);
        if (fileError != 0) return fileFailed(fileError);
        // The user who stopped it knows.
        if (!stopped) warn(failedText);
        return false;
    }
    // Only 32 lower-case hexadecimal digits can match.
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{32}$"));
    const platform::Found<QString> got = md5OfFile(into, partial);
    if (got.failed()) {
        into.removeFile(partial);
        return fileFailed(got.error());
    }
    if (!digest.match(expected).hasMatch() || got.value() != expected) {
        into.removeFile(partial);
        warn(QStringLiteral("アップデートの確認が出来ませんでした。(CSE001)"));
        return false;
    }
    // The checked package takes its name.
    package = folder + kPackageName;
    if (!into.rename(partial, kPackageName)) {
        const int error = errno;
        into.removeFile(partial);
        warn(QStringLiteral("アップデートの確認が出来ませんでした。(07)") + QStringLiteral("\r\n\r\n") +
             platform::unwrittenFileNotice(package, error));
        return false;
    }
    return true;
}

bool Updater::fetchPackage(QIODevice& out, qint64 length, bool& stopped) {
    bool stop = false;
    bool closeAsked = false;
    std::unique_ptr<QWidget> notice;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        notice = std::make_unique<StopNotice>(host_.window, [&stop] { stop = true; });
    client_.openWindow = notice.get();
    client_.stopRequested = [&stop] { return stop; };
    client_.onCloseAsked = [this, &stop, &closeAsked](QWidget* window) {
        if (window != host_.window) return;
        stop = true;
        closeAsked = true;
    };
    // The notice is drawn before the first bytes come, and a click that
    // reaches another window meanwhile is eaten as during the download.
    if (notice) {
        platform::UserInputBlock block(notice.get(), client_.onCloseAsked);
        platform::processMessages();
    }
    // The package is held to a rate over every span, and to an end that its
    // length sets.
    client_.options.timeLeftMs = packageTimeLimitMs(length, reach_);
    client_.options.minBytesPerSecond = reach_.packageMinBytesPerSecond;
    client_.options.rateWindowMs = reach_.packageRateWindowMs;
    const platform::HttpResult got = client_.getToFile(kPackagePath, out, length);
    client_.onProgress = nullptr;
    client_.stopRequested = nullptr;
    client_.openWindow = nullptr;
    client_.onCloseAsked = nullptr;
    notice.reset();
    stopped = got.stopped || stop;
    if (closeAsked && host_.closeWindow) host_.closeWindow();
    return got.ok && !stopped;
}

bool Updater::unpack(bool manual, const QString& folder, const QString& package, QString& installer) {
    // Only the installer leaves the package, bounded, into a new file of
    // its own beside its place, through the folder's door, and takes the
    // name once whole: an installer already there stays whole until then.
    // The package goes as soon as it is read.
    const QString target = manual ? platform::withTrailingSlash(reach_.desktopFolder) : folder;
    if (manual) platform::forceDirectories(target);
    const platform::OpenFolder into(target);
    const mode_t access = manual ? 0744 : 0700;
    enum class Got { Installer, NoInstaller, Failed } got = Got::Failed;
    QString partial;
    QString readFailure;
    const int fd = into.createWriteTemporary(&partial, access, true);
    int error = fd < 0 ? (errno != 0 ? errno : EIO) : 0;
    if (fd >= 0) {
        QFile out;
        if (out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            try {
                got = store::extractMember(package, kInstallerName, out, reach_.installerMaxBytes)
                          ? Got::Installer
                          : Got::NoInstaller;
            } catch (const store::ArchiveError& e) {
                // A package that could not be read is said with why; a
                // damaged one as it always was.
                if (e.systemError() != 0) readFailure = e.message();
            }
            if (!out.flush()) {
                got = Got::Failed;
                error = EIO;
            }
        } else {
            error = EIO;
        }
        // Made durable, then renamed over the name (the temporary stays
        // locked while it is written, as the door's writes are).
        if (got == Got::Installer && !(into.syncPlainFile(partial) && into.rename(partial, kInstallerName))) {
            got = Got::Failed;
            error = errno;
        }
        if (got != Got::Installer) into.removeFile(partial);
        if (got == Got::NoInstaller) error = 0;
        ::close(fd);
    }
    platform::removeFileOf(package);
    installer = target + kInstallerName;
    if (got != Got::Installer) {
        // A damaged package is told as it always was; a file that could not
        // be made or written is named with why.
        warn(got == Got::NoInstaller ? QStringLiteral("アップデートの確認が出来ませんでした。(107)")
             : !readFailure.isEmpty() ? kCheckFailed10 + QStringLiteral("\r\n\r\n") + readFailure
             : error == 0             ? kCheckFailed10
                                      : kCheckFailed10 + QStringLiteral("\r\n\r\n") +
                                platform::unwrittenFileNotice(installer, error));
        return false;
    }
    into.sync();
    // The installer of the older name is superseded by this one.
    if (manual) into.removeFile(kOldInstallerName);
    return true;
}

} // namespace maintenance
