/*
 * Words failed file system calls in Japanese: one function turns an errno into a cause, the other
 * puts a cause on the line below what was looked at.
 */
#include "platform/look.h"

#include <cerrno>
#include <cstring>

namespace platform {

QString cannotTellLine(const QString& lookedAt, const QString& cause) {
    return lookedAt + QStringLiteral(" を確認できません。\r\n") + cause;
}

QString errnoWords(int error, bool writing) {
    switch (error) {
    // Found::cause() gets here when a failure has neither an errno nor words; strerror(0) would
    // read as success.
    case 0:
        return QStringLiteral("原因は分かりません。");
    case EACCES:
    case EPERM:
        return writing ? QStringLiteral("書き込みが許可されていません。")
                       : QStringLiteral("読み取りが許可されていません。");
    case EROFS:
        return QStringLiteral("読み取り専用のため書き込めません。");
    case ENOENT:
        return QStringLiteral("フォルダがありません。");
    case ENOTDIR:
        return QStringLiteral("フォルダではありません。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクに空きがありません。");
    case EIO:
        return QStringLiteral("読み書きのエラーが起きました（エラー番号 %1）。").arg(error);
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます（エラー番号 %1）。").arg(error);
    case ESTALE:
        return QStringLiteral("ネットワーク上のファイルが見つからなくなりました（エラー番号 %1）。")
            .arg(error);
    default:
        // The number stays beside the system's own text, whose language follows the locale, so the
        // error can still be identified.
        return QStringLiteral("エラー番号 %1（%2）")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

} // namespace platform
