#include "store/engine_file_rule.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace store::file_rule {
namespace {

// The user is in the group: as the user's own group, or as one of the
// further groups the system's user database gives that user. A user that
// database does not know is in no further group.
bool userInGroup(uid_t user, gid_t group) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    if (entry.pw_gid == group) return true;
    std::vector<gid_t> groups(64);
    for (;;) {
        int count = int(groups.size());
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) >= 0) {
            groups.resize(std::size_t(count));
            break;
        }
        // Too few places: count now says how many it needs.
        if (count <= int(groups.size())) return false;
        groups.resize(std::size_t(count));
    }
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// This process is in the group: its own, or one of its further groups.
bool inThisProcessGroups(gid_t group) {
    if (group == ::getegid()) return true;
    std::vector<gid_t> groups(std::size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(std::size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// A user who could write the database file: the super-user, its owner, a
// member of its group where the group may write it, anyone where everyone
// may. This process's own user is judged by its own groups, which need no
// look into the user database (the files this user makes beside the
// database are judged at every save).
bool couldWrite(uid_t user, const struct stat& database) {
    if (user == 0 || user == database.st_uid || (database.st_mode & S_IWOTH) != 0) return true;
    if ((database.st_mode & S_IWGRP) == 0) return false;
    return user == ::geteuid() ? inThisProcessGroups(database.st_gid) : userInGroup(user, database.st_gid);
}

QString userName(uid_t user) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

QString wordsFor(Side side) {
    switch (side) {
    case Side::Journal:
        return QStringLiteral("ジャーナル");
    case Side::Log:
        return QStringLiteral("先行書き込みログ");
    case Side::SharedMemory:
        break;
    }
    return QStringLiteral("共有メモリのファイル");
}

// Gives a file of this user's own the database's group (giveGroup: one it
// has just made, or one whose group may write it but not the database),
// and takes from its access bits the write that reaches anyone who could
// not write the database: every writer of the database may then play it
// back, and no one else write it. All on the descriptor.
void narrowOwn(int fd, struct stat& st, const struct stat& database, bool giveGroup) {
    if (giveGroup && st.st_gid != database.st_gid && ::fchown(fd, uid_t(-1), database.st_gid) == 0)
        ::fstat(fd, &st);
    const mode_t excess = excessWriteBits(st.st_gid, st.st_mode, database);
    if (excess != 0 && ::fchmod(fd, (st.st_mode & 07777) & ~excess) == 0) ::fstat(fd, &st);
}

const QString kWritableByOthers =
    QStringLiteral("データベースに書き込めないユーザーも書き込めるファイルです");

} // namespace

const QString kForeignJournal = QStringLiteral("データベースに書き込めないユーザーのファイルです");

// The write bits of a file of that group and mode beside the database that
// give write to someone who could not write the database: its group may
// write only where that group may write the database (or everyone may),
// everyone only where everyone may.
mode_t excessWriteBits(gid_t group, mode_t mode, const struct stat& database) {
    const bool everyone = (database.st_mode & S_IWOTH) != 0;
    if (everyone) return 0;
    mode_t excess = mode & S_IWOTH;
    if ((mode & S_IWGRP) != 0 && !(group == database.st_gid && (database.st_mode & S_IWGRP) != 0))
        excess |= S_IWGRP;
    return excess;
}

// This process may write the file, by its access bits.
bool thisUserMayWrite(const struct stat& st) {
    const uid_t me = ::geteuid();
    if (me == 0) return true;
    if (st.st_uid == me) return (st.st_mode & S_IWUSR) != 0;
    return (st.st_mode & (inThisProcessGroups(st.st_gid) ? S_IWGRP : S_IWOTH)) != 0;
}

const char* suffixOf(Side side) {
    switch (side) {
    case Side::Journal:
        return "-journal";
    case Side::Log:
        return "-wal";
    case Side::SharedMemory:
        break;
    }
    return "-shm";
}

// The side file a name is, by its suffix; nothing for any other name.
std::optional<Side> sideOfName(std::string_view name) {
    for (const Side side : {Side::Journal, Side::Log, Side::SharedMemory}) {
        const std::string_view suffix = suffixOf(side);
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) return side;
    }
    return std::nullopt;
}

QString sideProblem(Side side, const QString& name, const QString& problem) {
    return QStringLiteral("ファイルを開けません（") + wordsFor(side) + QStringLiteral(" [ ") + name +
           QStringLiteral(" ] が") + problem + QStringLiteral("）。");
}

QString fileProblem(const QString& problem) {
    return QStringLiteral("ファイルを開けません（") + problem + QStringLiteral("）。");
}

QString notTheOpenedDatabase(const QByteArray& databaseName) {
    return fileProblem(QStringLiteral("データベース [ ") + QFile::decodeName(databaseName) +
                       QStringLiteral(" ] が開いたときのファイルではありません"));
}

QString unreadableWords(int error) {
    if (error == 0)
        return platform::ownershipReason(platform::Ownership::Unreadable) + QStringLiteral("です");
    // A call that failed says nothing of what stands there: the notice says
    // why it failed, so that a full disk or a share gone is not taken for
    // a file no one can read.
    QString cause = platform::errnoWords(error);
    if (cause.endsWith(QStringLiteral("。"))) cause.chop(1);
    return QStringLiteral("読み取れません：") + cause;
}

QString entryWords(const platform::Entry& e) {
    switch (platform::ownershipOf(e)) {
    case platform::Ownership::Own:
    case platform::Ownership::Missing:
    case platform::Ownership::Unreadable:
    case platform::Ownership::NameNotText:
        return QString();
    case platform::Ownership::Link:
        return QStringLiteral("別の場所へのリンクです");
    case platform::Ownership::SecondName:
        // A file of no name at all, taken from its name since it was
        // opened, has no second one either: it is as a missing one.
        if (e.links == 0) return QString();
        return QStringLiteral("別の名前（ハードリンク）を持つファイルです");
    case platform::Ownership::NotAFile:
        break;
    }
    return e.kind == platform::EntryKind::Folder ? QStringLiteral("ファイルではなくフォルダです")
                                                 : QStringLiteral("通常のファイルではありません");
}

// Why an open of a name failed without a descriptor to judge, where the
// failure itself says what stands there (a link, a folder, a pipe or a
// device that cannot be opened); empty for any other failure.
QString failedOpenWords(int folder, const char* name, int error) {
    switch (error) {
    case ELOOP:
        return QStringLiteral("別の場所へのリンクです");
    case EISDIR:
        return QStringLiteral("ファイルではなくフォルダです");
    case ENXIO:
    case ENODEV:
    case EOPNOTSUPP:
    case ETXTBSY: {
        struct stat st {};
        const QString words =
            call::statusAt(folder, name, &st) == 0 ? entryWords(platform::entryOf(st)) : QString();
        return words.isEmpty() ? QStringLiteral("通常のファイルではありません") : words;
    }
    default:
        return QString();
    }
}

// ------------------------------------------------------------ the verdict

// The verdict on the side file opened at fd (st its status) beside the
// database of status database: the refusal in the words of the notices,
// or empty when the engine may use it. created: the layer has just made
// it.
QString judgeSide(int fd, struct stat& st, const struct stat& database, Side side, const QString& name,
                  Narrowing narrowing, bool created) {
    const QString kind = entryWords(platform::entryOf(st));
    if (!kind.isEmpty()) return sideProblem(side, name, kind);
    if (!couldWrite(st.st_uid, database)) return sideProblem(side, name, kForeignJournal);
    const bool own = st.st_uid == ::geteuid();
    const mode_t excess = excessWriteBits(st.st_gid, st.st_mode, database);
    if (own && (created || excess != 0)) {
        if (narrowing == Narrowing::Assume) return QString();
        narrowOwn(fd, st, database, created || (excess & S_IWGRP) != 0);
    }
    if (excessWriteBits(st.st_gid, st.st_mode, database) != 0)
        return sideProblem(side, name, kWritableByOthers);
    return QString();
}

// The notice for a crash journal that passes the rule but that this user
// cannot write, and so cannot play back: its owner must.
QString notPlayableBy(const struct stat& st, const QString& name) {
    const QString owner = userName(st.st_uid);
    return QStringLiteral("ファイルを開けません（ジャーナル [ ") + name + QStringLiteral(" ] はユーザー [ ") +
           owner +
           QStringLiteral(" ] の書き込みが途中で終わったファイルで、このユーザーでは元に戻せません。"
                          "ユーザー [ ") +
           owner + QStringLiteral(" ] でこのプログラムを起動してください）。");
}

// The journal may be played back: it holds a first byte that is not zero,
// or cannot be read (the engine then takes it for one that may). A save
// cut off before its journal was made durable leaves one whose header is
// still zero, which no one plays back.
bool mayBeHot(int fd, const struct stat& st) {
    if (st.st_size == 0) return false;
    char first = 0;
    return call::readAt(fd, &first, 1, 0) != 1 || first != 0;
}

Place placeOf(const char* path) {
    const QByteArray p(path);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0) return {QByteArrayLiteral("."), p};
    return {slash == 0 ? QByteArrayLiteral("/") : p.left(slash), p.mid(slash + 1)};
}

// What stands at the path's name in its folder, the entry itself.
platform::Entry entryAt(const char* path) {
    const Place place = placeOf(path);
    const Folder folder(place.folder.constData());
    struct stat st {};
    if (folder.fd() >= 0 && call::statusAt(folder.fd(), place.name.constData(), &st) == 0)
        return platform::entryOf(st);
    return platform::Entry();
}

// The database at databaseName in the folder, judged by the one rule, into
// status; the refusal in the words of the notices, or empty. mustBe: the
// files it must be one of (those the engine has open at that name), when
// given.
QString judgeDatabaseBeside(int folder, const QByteArray& databaseName, Side side, const QString& sideName,
                            const std::function<bool(const Identity&)>& mustBe, struct stat& status) {
    if (call::statusAt(folder, databaseName.constData(), &status) != 0) {
        // Without a database to judge it by, no writer of one left it.
        if (errno == ENOENT && !mustBe) return sideProblem(side, sideName, kForeignJournal);
        if (errno != ENOENT) return sideProblem(side, sideName, unreadableWords(errno));
    } else {
        // Nothing is written beside a database that reaches another file:
        // its journal would be played into that file too.
        const QString own = entryWords(platform::entryOf(status));
        if (!own.isEmpty()) return fileProblem(own);
        if (!mustBe || mustBe(Identity{status.st_dev, status.st_ino})) return QString();
    }
    return notTheOpenedDatabase(databaseName);
}

} // namespace store::file_rule
