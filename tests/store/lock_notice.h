#pragma once
// The time-out notice of a lock that names its holder.
#include <QDateTime>
#include <QFile>
#include <QString>
#include <pwd.h>
#include <unistd.h>

namespace testing_support {

inline const QString kLockTimeout =
    QString::fromUtf8("タイムアウトしました。\r\n\r\n再度、登録してください。");

// A user's name as the system knows it, else the number.
inline QString userNameOf(uid_t user) {
    const struct passwd* entry = ::getpwuid(user);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(user);
}

// "、使用開始 [ <time> ]" where the mark at markPath says when its holder
// took the lock (its second line), else nothing.
inline QString takenSinceOf(const QString& markPath) {
    QFile mark(markPath);
    if (!mark.open(QIODevice::ReadOnly)) return QString();
    const QDateTime taken =
        QDateTime::fromString(QString::fromUtf8(mark.readAll()).section('\n', 1, 1).trimmed(), Qt::ISODate);
    return taken.isValid() ? QString::fromUtf8("、使用開始 [ ") +
                                 taken.toLocalTime().toString("yyyy/MM/dd hh:mm:ss") + QString::fromUtf8(" ]")
                           : QString();
}

// The notice that names the holder of the lock at path as its mark
// "<process>@<computer>", the mark's owner and the mark's time say, and
// what to do.
inline QString timeOutHeldBy(const QString& path, const QString& mark, uid_t owner = ::geteuid()) {
    return kLockTimeout + QString::fromUtf8("\r\n\r\n[ ") + path +
           QString::fromUtf8(" ] は使用中です（コンピュータ [ ") + mark.section('@', 1) +
           QString::fromUtf8(" ]、ユーザー [ ") + userNameOf(owner) + QString::fromUtf8(" ]、プロセス [ ") +
           mark.section('@', 0, 0) + QString::fromUtf8(" ]") + takenSinceOf(path + "/" + mark) +
           QString::fromUtf8("）。\r\nそのプログラムの処理が終わってから、再度、登録してください。") +
           QString::fromUtf8("\r\n応答のない場合は、コンピュータ [ ") + mark.section('@', 1) +
           QString::fromUtf8(" ] でそのプログラムを終了してください。");
}

} // namespace testing_support
