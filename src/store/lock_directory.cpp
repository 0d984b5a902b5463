#include "store/lock_directory.h"

#include "platform/day_number.h"
#include "platform/delphi_format.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "store/ini_reader.h"

#include <QDir>
#include <QFileInfo>

namespace store {
namespace {

// The old directory search reported times in a packed form with two-second
// resolution; the recorded stamps in USED_TIME.ixi were made from it.
QDateTime directoryStamp(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isDir()) return QDateTime();
    QDateTime t = fi.lastModified();
    const QTime tm = t.time();
    t.setTime(QTime(tm.hour(), tm.minute(), tm.second() - tm.second() % 2));
    return t;
}

LockClock completed(LockClock c) {
    if (!c.now) c.now = [] { return QDateTime::currentDateTime(); };
    if (!c.sleepMs) c.sleepMs = [](int ms) { platform::sleepMs(ms); };
    if (!c.stamp) c.stamp = directoryStamp;
    if (!c.makeDir) c.makeDir = [](const QString& path) { return QDir().mkdir(path); };
    return c;
}

LockSettings makeSettings(const QString& folder, const QString& name, int retries, int staleSeconds) {
    LockSettings s;
    s.path = platform::withTrailingSlash(folder) + name;
    s.retries = retries;
    s.pauseMs = 34;
    s.staleSeconds = staleSeconds;
    return s;
}

QString sharedFolderQuestion(const QString& folder) {
    return QStringLiteral("設定フォルダ [ ") + folder + QStringLiteral(" ] は") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("他のユーザーが使用中です。共有は許可できません。") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("このメッセージは前回異常終了した場合にも表示されます。") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("他のユーザーがアクセス中でない場合は 『 はい 』 を選択してください。");
}

} // namespace

LockSettings busyLock(const QString& databaseFolder) {
    return makeSettings(databaseFolder, QStringLiteral("__BUSY__"), 344, 10);
}

LockSettings partsLock(const QString& partsFolder, int department, int category) {
    return makeSettings(partsFolder,
                        QStringLiteral("__BHN_BUSY__") + QString::number(department) + '_' +
                            QString::number(category),
                        61, 3);
}

LockSettings classListLock(const QString& partsFolder, int listNumber) {
    return makeSettings(partsFolder, QStringLiteral("__BMON_BUSY__") + QString::number(listNumber), 61, 3);
}

LockDirectory::LockDirectory(LockSettings settings, LockClock clock)
    : settings_(std::move(settings)), clock_(completed(std::move(clock))) {}

LockResult LockDirectory::take(const QString& ownerTag) {
    bool taken = clock_.makeDir(settings_.path);
    for (int i = 0; !taken && i < settings_.retries; ++i) {
        // The wait blocks on purpose: no window events run between attempts.
        platform::setWaitCursor();
        clock_.sleepMs(settings_.pauseMs);
        taken = clock_.makeDir(settings_.path);
    }
    platform::restoreCursor();
    if (taken) {
        held_ = true;
        return LockResult::Taken;
    }
    // A directory this old was left by a program that ended abnormally; the
    // old directory serves as our lock and goes at our release.
    if (DEAD_LOCK_CHK()) {
        held_ = true;
        return LockResult::Adopted;
    }
    platform::showNotice(QStringLiteral("タイムアウトしました。\r\n\r\n再度、登録してください。"),
                         QStringLiteral("確認"), ownerTag);
    return LockResult::TimedOut;
}

void LockDirectory::release() {
    if (!held_) return;
    held_ = false;
    // A directory we cannot remove stays; others take it over once it is stale.
    if (!QDir().rmdir(settings_.path)) platform::beep();
}

bool LockDirectory::DEAD_LOCK_CHK() const {
    const QDateTime stamp = clock_.stamp(settings_.path);
    if (!stamp.isValid()) return false;
    return stamp <= clock_.now().addSecs(-settings_.staleSeconds);
}

double TIME_CHK(const QString& path, const LockClock& clock) {
    const QDateTime stamp = completed(clock).stamp(path);
    return stamp.isValid() ? platform::toDayNumber(stamp) : 0.0;
}

QString usedTimeText(double dayNumber) {
    return platform::formatFloat(QStringLiteral("###.######"), dayNumber);
}

bool USED_TIME_KAKIDASI(const QString& folder, double dayNumber) {
    return platform::writeLinesCp932(platform::withTrailingSlash(folder) + QStringLiteral("USED_TIME.ixi"),
                                     {QStringLiteral("[DT]=") + usedTimeText(dayNumber)});
}

UsedLockResult takeUsedLock(const QString& folder, const LockClock& clock) {
    const LockClock c = completed(clock);
    const QString dir = platform::withTrailingSlash(folder) + QStringLiteral("__USED__");
    try {
        if (c.makeDir(dir)) {
            if (USED_TIME_KAKIDASI(folder, TIME_CHK(dir, c))) return UsedLockResult::Taken;
        } else if (platform::directoryExists(dir)) {
            const double t = TIME_CHK(dir, c);
            const QString recorded =
                INI_IN(folder, QStringLiteral("USED_TIME.ixi"), QStringLiteral("[DT]=")).trimmed();
            // Our own directory (a second start of this installation) is shared silently.
            if (recorded == usedTimeText(t)) return UsedLockResult::Shared;
            return platform::askYesNo(sharedFolderQuestion(folder)) ? UsedLockResult::Shared
                                                                    : UsedLockResult::Declined;
        }
        // Neither made nor there, or the stamp could not be recorded.
    } catch (...) {
    }
    platform::showNotice(QStringLiteral("ロックチェックエラー\r\n\r\n"));
    return UsedLockResult::Error;
}

} // namespace store
