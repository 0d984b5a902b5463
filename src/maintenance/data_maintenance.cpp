#include "maintenance/data_maintenance.h"

#include "maintenance/proxy_settings.h"
#include "platform/day_number.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"
#include "store/archive_members.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/folder_swap.h"
#include "store/locked_transaction.h"
#include "store/query_helpers.h"
#include "store/schema.h"
#include "store/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace maintenance {

FiscalYearStore replaceFiscalYearStart(store::SqliteDatabase* db, int day, QStringList& notices) {
    const QString dropFailed = QStringLiteral("登録できませんでした。(01)");
    const QString storeFailed = QStringLiteral("登録できませんでした。(02)");
    if (!db) {
        notices << QStringLiteral("SQL Error(002)") << dropFailed;
        return FiscalYearStore::DropFailed;
    }
    bool dropped = false;
    const store::TransactionResult r = store::runTransaction(
        *db,
        [&](store::Transaction& tx) {
            tx.exec(QStringLiteral("DROP TABLE IF EXISTS kaisi_date"), {}, dropFailed);
            dropped = true;
            tx.exec(QStringLiteral("CREATE TABLE kaisi_date (date integer PRIMARY KEY)"), {}, storeFailed);
            tx.exec(store::insertInto(QStringLiteral("kaisi_date")) + QStringLiteral("(?)"), {day},
                    storeFailed);
        },
        notices, dropFailed);
    if (r == store::TransactionResult::Committed) return FiscalYearStore::Stored;
    return dropped ? FiscalYearStore::StoreFailed : FiscalYearStore::DropFailed;
}

EmptyResult emptyDatabase(const QString& path, int busyWaitMs, const store::LockClock& clock, bool lockHeld,
                          QString* cause) {
    if (cause) cause->clear();
    store::LockDirectory lock(store::busyLock(platform::folderOf(path)), clock);
    // Taken again by its holder, the lock would wait for itself.
    if (!lockHeld && !store::lockTaken(lock.take())) return EmptyResult::Busy;
    struct Release {
        store::LockDirectory& lock;
        ~Release() { lock.release(); }
    } release{lock};
    try {
        store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
        db.setBusyTimeout(busyWaitMs);
        // Nobody reads or writes the file until the tables are gone.
        db.execSQL(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION"));
        try {
            for (const char* kind : {"view", "table"}) {
                store::SqliteTable t = db.getTable(
                    QStringLiteral(
                        "SELECT name FROM sqlite_master WHERE type=? AND name NOT LIKE 'sqlite!_%' "
                        "ESCAPE '!'"),
                    {QString::fromLatin1(kind)});
                for (; !t.eof(); t.next())
                    db.execSQL(QStringLiteral("DROP ") + QString::fromLatin1(kind).toUpper() +
                               QLatin1Char(' ') + store::quotedIdentifier(t.fieldAsString(0)));
            }
            // Committed only while the lock this call took is surely still
            // its own.
            QString lost;
            if (!lockHeld && !lock.stillHeld(&lost)) {
                db.execSQL(QStringLiteral("ROLLBACK"));
                if (cause) *cause = lost;
                return EmptyResult::Failed;
            }
            db.execSQL(QStringLiteral("COMMIT"));
        } catch (const store::SqliteError&) {
            try {
                db.execSQL(QStringLiteral("ROLLBACK"));
            } catch (const store::SqliteError&) {
            }
            throw;
        }
        // Only room is given back here; the tables are gone already.
        try {
            db.execSQL(QStringLiteral("VACUUM"));
        } catch (const store::SqliteError&) {
        }
        return EmptyResult::Emptied;
    } catch (const store::SqliteError& e) {
        if ((e.code() & 0xff) == SQLITE_BUSY || (e.code() & 0xff) == SQLITE_LOCKED) return EmptyResult::Busy;
        if (cause) *cause = e.cause();
        return EmptyResult::Failed;
    }
}

Initialised initialiseDatabase(const QString& path, const WhileSoleUser& whileSoleUser,
                               const std::function<bool()>& backup, int busyWaitMs,
                               const store::LockClock& clock) {
    Initialised out;
    // Saves take this lock: from here none comes in until the file is empty.
    store::LockDirectory lock(store::busyLock(platform::folderOf(path)), clock);
    if (!store::lockTaken(lock.take())) {
        out.result = InitialiseResult::LockTimedOut;
        return out;
    }
    const auto work = [&] {
        if (!backup()) {
            out.result = InitialiseResult::BackupFailed;
            return;
        }
        // Emptied only while the lock is surely still this one's, after a
        // backup that may have taken long.
        if (!lock.stillHeld(&out.cause)) {
            out.result = InitialiseResult::Failed;
            return;
        }
        switch (emptyDatabase(path, busyWaitMs, clock, true, &out.cause)) {
        case EmptyResult::Emptied:
            out.result = InitialiseResult::Emptied;
            break;
        case EmptyResult::Busy:
            out.result = InitialiseResult::Busy;
            break;
        case EmptyResult::Failed:
            out.result = InitialiseResult::Failed;
            break;
        }
    };
    if (whileSoleUser) {
        if (!whileSoleUser(path, work, &out.user)) out.result = InitialiseResult::InUse;
    } else {
        work();
    }
    lock.release();
    return out;
}

bool whileNoOtherUser(const WhileAlone& whileAlone, const WhileSoleUser& whileSoleUser,
                      const QString& settingsFolder, const QStringList& databases,
                      const std::function<void()>& work, store::RegisteredCopy* other, bool* ofThisFolder) {
    if (ofThisFolder) *ofThisFolder = false;
    // A folder is known by what it is, not by how its path is spelled: a
    // link, ".." or a doubled slash reach the same one, and a guard taken
    // twice on one folder would wait for itself.
    // A folder that could not be looked at could be either: no guard is
    // taken, nothing runs, and the cause is said (other->unreadable, with
    // no copy named).
    const auto cannotTell = [&](const QString& folder, const QString& cause) {
        if (other) {
            *other = store::RegisteredCopy();
            other->lookFailed = true;
            other->unreadable = platform::cannotTellLine(
                QStringLiteral("フォルダ [ ") + folder + QStringLiteral(" ]"), cause);
        }
        return false;
    };
    const platform::Found<platform::FolderIdentity> home = platform::folderIdentity(settingsFolder);
    if (home.failed()) return cannotTell(settingsFolder, home.cause());
    std::map<platform::FolderIdentity, QStringList> elsewhere;
    for (const QString& path : databases) {
        const QString folder = platform::folderOf(path);
        const platform::Found<platform::FolderIdentity> at = platform::folderIdentity(folder);
        if (at.failed()) return cannotTell(folder, at.cause());
        if (at.absent() || (home.found() && at.value() == home.value())) continue;
        QStringList& names = elsewhere[at.value()];
        if (!names.contains(path)) names << path;
    }
    std::vector<QStringList> folders;
    for (auto& [identity, paths] : elsewhere)
        folders.push_back(paths);
    // A second database of one folder is looked at just before that
    // folder's guard is taken for the first.
    std::function<bool(size_t)> nest = [&](size_t i) -> bool {
        if (i == folders.size()) {
            work();
            return true;
        }
        if (!whileSoleUser) return nest(i + 1);
        for (qsizetype n = 1; n < folders[i].size(); ++n)
            if (!whileSoleUser(
                    folders[i][n], [] {}, other))
                return false;
        bool inner = true;
        return whileSoleUser(
                   folders[i].first(), [&] { inner = nest(i + 1); }, other) &&
               inner;
    };
    if (!whileAlone) return nest(0);
    bool inner = true;
    if (whileAlone([&] { inner = nest(0); }, other)) return inner;
    if (ofThisFolder && other) *ofThisFolder = !other->databaseOnly;
    return false;
}

QString databaseInUseNotice(const store::RegisteredCopy& other, const QString& action) {
    // No copy named: a look could not tell whether one works there.
    if (other.lookFailed) return action + QStringLiteral("できませんでした。\r\n\r\n") + other.unreadable;
    QString who = QStringLiteral("[ コンピュータ名 : ") + other.host + QStringLiteral(" ]");
    if (!other.session.isEmpty())
        who += QStringLiteral("\r\n[ セッション : ") + other.session + QStringLiteral(" ]");
    who += QStringLiteral("\r\n[ プロセス番号 : ") + other.process + QStringLiteral(" ]");
    // What could not be read is said as well: it may be a copy at work.
    if (!other.unreadable.isEmpty()) who += QStringLiteral("\r\n\r\n") + other.unreadable;
    return QStringLiteral("他の『 MIRUSOKA請求書 』がデータベースを使用しています。\r\n\r\n") + who +
           QStringLiteral("\r\n\r\nその『 MIRUSOKA請求書 』を終了してから") + action +
           QStringLiteral("してください。\r\n\r\nデータベースを共有している場合は他の接続は閉じてください。");
}

RestoreStaging::RestoreStaging(const QString& targetFolder, QString ownerTag)
    : target_(platform::withTrailingSlash(targetFolder)), ownerTag_(std::move(ownerTag)) {}

RestoreStaging::~RestoreStaging() {
    if (!staging_.isEmpty() && !handedOver_) store::removeSwapStaging(target_, staging_);
}

namespace {

const QString kDatabase = QStringLiteral("Tamv.tvd");

[[noreturn]] void refuse(const QString& reason) {
    throw store::ArchiveError(QStringLiteral("バックアップファイルをリストアできません。\r\n\r\n") + reason);
}

} // namespace

QString RestoreStaging::newFolder() const {
    return target_ + staging_ + QStringLiteral("/new/");
}

void RestoreStaging::unpack(const QString& archivePath, const QString& sharedDatabaseName) {
    const QString cannotWrite =
        QStringLiteral("[ ") + target_ + QStringLiteral(" ] に書き込めませんでした。");
    // A folder of the form a start knows as a replace's own: a cut at any
    // point of the unpacking leaves nothing that start cannot clear.
    const platform::OpenFolder target = platform::openFolderOf(target_);
    // Why it could not be written, as the system said.
    int error = target.openError();
    for (int attempt = 0; attempt < 16 && staging_.isEmpty() && target.isOpen(); ++attempt) {
        const QString name = store::kSwapPrefix + platform::uniqueSuffix();
        if (target.makeFolder(name, true))
            staging_ = name;
        else
            error = errno;
    }
    if (!staging_.isEmpty()) {
        const platform::OpenFolder staging = target.folder(staging_);
        if (staging.makeFolder(QStringLiteral("new")))
            error = 0;
        else
            error = staging.isOpen() ? errno : staging.openError();
    }
    if (staging_.isEmpty() || error != 0)
        throw store::ArchiveError(cannotWrite + QStringLiteral("\r\n") + platform::errnoWords(error, true));
    // The rule every backup follows: what it would leave out is refused,
    // from the members' headers, before a byte of them is written.
    store::DecompressFiles(
        archivePath, newFolder(),
        [&](QList<store::MemberEntry> entries) {
            // In name order, as the members are named everywhere else.
            std::sort(
                entries.begin(), entries.end(),
                [](const store::MemberEntry& a, const store::MemberEntry& b) { return a.name < b.name; });
            const QList<store::RefusedMember> refused = store::refusedMembers(entries, sharedDatabaseName);
            if (!refused.isEmpty()) refuse(refused.first().problem);
            leftOut_.clear();
            for (const store::MemberEntry& entry : entries) {
                const store::MemberRole role = store::classifyMember(entry.name, sharedDatabaseName).role;
                if (role == store::MemberRole::Dropped) {
                    leftOut_ << store::droppedMemberLine(entry.name);
                    continue;
                }
                if (role == store::MemberRole::Reserved)
                    refuse(QStringLiteral("ファイル名 [ ") + entry.name +
                           QStringLiteral(" ] は使えません。"));
                const QString problem = store::memberTargetProblem(target_, entry.name);
                if (!problem.isEmpty()) refuse(problem);
            }
            // What the replace would move aside must be the program's own: the
            // swap moves nothing else. Named here, before anything changes,
            // with what the person can do about it.
            QStringList names;
            for (const store::MemberEntry& entry : entries)
                if (store::classifyMember(entry.name, sharedDatabaseName).role != store::MemberRole::Dropped)
                    names << entry.name;
            const platform::OpenFolder target = platform::openFolderOf(target_);
            if (!target.isOpen())
                throw store::ArchiveError(
                    platform::cannotTellLine(QStringLiteral("フォルダ [ ") + target_ + QStringLiteral(" ]"),
                                             platform::errnoWords(target.openError())));
            const platform::Found<QStringList> outgoing = outgoingFor(names);
            if (!outgoing.found()) throw store::ArchiveError(outgoing.cause());
            QStringList foreign;
            for (const QString& name : outgoing.value()) {
                // A look that could not tell stops the restore with its
                // cause: it says nothing of whose the file is.
                const platform::Entry there = target.entry(name);
                if (there.kind == platform::EntryKind::Unreadable)
                    throw store::ArchiveError(platform::cannotTellLine(
                        QStringLiteral("[ ") + target_ + name + QStringLiteral(" ]"), there.cause()));
                const platform::Ownership o = platform::ownershipOf(there);
                if (o != platform::Ownership::Own && o != platform::Ownership::Missing)
                    foreign << platform::ForeignEntry{target_ + name, o}.line();
            }
            if (!foreign.isEmpty())
                throw store::ArchiveError(
                    QStringLiteral("次のファイルはリンクなど、このプログラムのファイルとして扱えないため、"
                                   "リストアで置き換えられません。\r\n\r\n") +
                    foreign.join(QStringLiteral("\r\n")) +
                    QStringLiteral("\r\n\r\nこのファイルを設定フォルダの外へ移すか、名前を変えてから、"
                                   "もう一度リストアしてください。"));
        },
        target_);
    const platform::OpenFolder staged = platform::openFolderOf(newFolder());
    // Only what was listed is checked: a listing that failed is no archive
    // without a database.
    const platform::Found<QStringList> unpacked = members();
    if (!unpacked.found()) throw store::ArchiveError(unpacked.cause());
    QStringList databases, sharedCopies;
    for (const QString& name : unpacked.value()) {
        const store::ArchiveMember m = store::classifyMember(name, sharedDatabaseName);
        using store::MemberRole;
        switch (m.role) {
        case MemberRole::Dropped:
            // An archive's "USED_TIME.ixi" would make the next copy of
            // this session ask whether another user shares the folder.
            staged.removeFile(name);
            continue;
        case MemberRole::Reserved:
            break;
        case MemberRole::Database:
        case MemberRole::SharedDatabase:
            databases << name;
            break;
        case MemberRole::SharedOther:
            if (m.isDatabase) sharedCopies << name;
            break;
        case MemberRole::SharedPartsList:
        case MemberRole::File:
            break;
        }
    }
    // An installation that found its shared database at its first start
    // never had one of its own: its archives hold the shared copies alone.
    if (databases.isEmpty()) databases = sharedCopies;
    if (databases.isEmpty())
        refuse(QStringLiteral("データベース [ ") + kDatabase + QStringLiteral(" ] がありません。"));
    for (const QString& name : databases) {
        // The next start must find nothing to refuse in what comes in.
        const QString problem = store::replacementDatabaseProblem(newFolder() + name, name, ownerTag_);
        // What the check left beside the file is its own.
        for (const QString& suffix : store::kDatabaseSideSuffixes)
            staged.removeFile(name + suffix);
        if (!problem.isEmpty()) refuse(problem);
    }
}

QString RestoreStaging::stagedPath(const QString& member) const {
    return newFolder() + member;
}

namespace {

// The files of a folder by name, in name order; a failure, with the folder
// or the entry that could not be looked at and why, where the listing could
// not tell: a listing that failed is never "no files".
platform::Found<QStringList> filesIn(const platform::OpenFolder& folder) {
    const platform::Found<QStringList> names = folder.names();
    if (!names.found())
        return platform::Found<QStringList>::failure(
            names.error(), platform::cannotTellLine(QStringLiteral("フォルダ [ ") + folder.path().chopped(1) +
                                                        QStringLiteral(" ]"),
                                                    names.cause()));
    QStringList files;
    for (const QString& name : names.value()) {
        const platform::Entry e = folder.entry(name);
        if (e.kind == platform::EntryKind::Unreadable)
            return platform::Found<QStringList>::failure(
                e.error, platform::cannotTellLine(
                             QStringLiteral("[ ") + folder.pathOf(name) + QStringLiteral(" ]"), e.cause()));
        if (e.exists() && e.kind != platform::EntryKind::Folder) files << name;
    }
    files.sort();
    return platform::Found<QStringList>::of(files);
}

} // namespace

platform::Found<QStringList> RestoreStaging::members() const {
    if (staging_.isEmpty()) return platform::Found<QStringList>::of({});
    return filesIn(platform::openFolderOf(newFolder()));
}

platform::Found<QStringList> RestoreStaging::outgoingFor(const QStringList& incoming) const {
    // Without a database of its own in the archive, the one here stays,
    // its journal with it.
    QStringList outgoing;
    const bool ownDatabase = std::any_of(incoming.cbegin(), incoming.cend(), [](const QString& name) {
        return store::classifyMember(name, QString()).role == store::MemberRole::Database;
    });
    if (ownDatabase) {
        outgoing << kDatabase;
        for (const QString& suffix : store::kDatabaseSideSuffixes)
            outgoing << kDatabase + suffix;
    }
    const platform::OpenFolder into = platform::openFolderOf(target_);
    const platform::Found<QStringList> here = filesIn(into);
    if (!here.found()) return here;
    for (const QString& name : here.value())
        if (isIndexFile(name)) outgoing << name;
    // What stands at a member's name goes (the swap refuses what it may
    // not move).
    for (const QString& name : incoming) {
        const platform::Entry there = into.entry(name);
        if (there.kind == platform::EntryKind::Unreadable)
            return platform::Found<QStringList>::failure(
                there.error,
                platform::cannotTellLine(QStringLiteral("[ ") + target_ + name + QStringLiteral(" ]"),
                                         there.cause()));
        if (there.exists()) outgoing << name;
    }
    outgoing.removeDuplicates();
    return platform::Found<QStringList>::of(outgoing);
}

RestoreStaging::MoveIn RestoreStaging::moveIn(const std::function<void()>& afterStep,
                                              const QStringList& staysStaged, const ShareWrite* share,
                                              ShareWritten* written) {
    // What comes in and what goes out, each looked at before anything
    // moves: a look that could not tell moves nothing and says why.
    moveError_ = 0;
    moveCause_.clear();
    const auto cannotTell = [this](const platform::Found<QStringList>& look) {
        moveError_ = look.error();
        moveCause_ = look.cause();
        return MoveIn::RolledBack;
    };
    const platform::Found<QStringList> staged = members();
    if (!staged.found()) return cannotTell(staged);
    QStringList incoming = staged.value();
    for (const QString& name : staysStaged)
        incoming.removeOne(name);
    const platform::Found<QStringList> outgoing = outgoingFor(incoming);
    if (!outgoing.found()) return cannotTell(outgoing);
    const platform::OpenFolder into = platform::openFolderOf(target_);
    const platform::OpenFolder stagedFolder = platform::openFolderOf(newFolder());
    for (const QString& name : staged.value()) {
        const platform::Entry there = into.entry(name);
        if (there.kind == platform::EntryKind::Unreadable)
            return cannotTell(platform::Found<QStringList>::failure(
                there.error,
                platform::cannotTellLine(QStringLiteral("[ ") + target_ + name + QStringLiteral(" ]"),
                                         there.cause())));
        if (!there.exists()) {
            // It holds the proxy password.
            if (name == kProxyFile) stagedFolder.setPermissions(name, 0600);
            continue;
        }
        // A file takes over the access of the one it replaces.
        if (there.kind == platform::EntryKind::File) stagedFolder.setPermissions(name, there.permissions);
    }
    store::FolderSwap swap{target_, target_ + staging_, incoming, outgoing.value()};
    std::optional<store::SwapShare> swapShare;
    ShareWritten unused;
    ShareWritten& out = written ? *written : unused;
    if (share) {
        const auto database =
            std::find_if(share->members.cbegin(), share->members.cend(), [](const store::ArchiveMember& m) {
                return m.role == store::MemberRole::SharedDatabase;
            });
        const auto run = [this, share, &out]() -> std::optional<QStringList> {
            out = writeIntoShare(*share, *this);
            if (out.databaseFailed) return std::nullopt;
            QStringList kept;
            // What did not go back stays here for another try.
            if (!out.failed.isEmpty())
                for (const store::ArchiveMember& m : share->members)
                    kept << m.name;
            return kept;
        };
        // Every part is recorded before any is written, the parts lists
        // too: a cut among them is finished by the next start.
        QStringList parts;
        for (const store::ArchiveMember& m : share->members)
            if (!share->partsFolder.isEmpty() && m.role == store::MemberRole::SharedPartsList)
                parts << m.name;
        const QString copy = database == share->members.cend() ? QString() : database->name;
        if (!copy.isEmpty() || !parts.isEmpty())
            swapShare = store::SwapShare{share->database, copy, share->partsFolder, parts, run};
    }
    // From here the replace owns the staging folder: a crash leaves it to
    // the next start.
    handedOver_ = true;
    QString failed;
    const store::SwapResult r =
        store::swapFiles(swap, &failed, afterStep, swapShare ? &*swapShare : nullptr, &moveError_);
    switch (r) {
    case store::SwapResult::Done:
        return MoveIn::Done;
    case store::SwapResult::RolledBack:
        // The share could not be read or marked before its copy: that is
        // its copy failing, the share as it was.
        if (swapShare && !swapShare->copy.isEmpty() && failed == swapShare->copy && !out.databaseFailed &&
            out.done.isEmpty()) {
            out.databaseFailed = true;
            out.failed = store::classifyMember(swapShare->copy, platform::fileNameOf(share->database)).target;
        }
        return failed == kDatabase ? MoveIn::DatabaseStays : MoveIn::RolledBack;
    case store::SwapResult::Stuck:
        break;
    }
    return MoveIn::Stuck;
}

platform::Sameness sameDatabase(const QString& a, const QString& b) {
    using Answer = platform::Sameness::Answer;
    struct stat sa {};
    struct stat sb {};
    const bool atA = ::stat(QFile::encodeName(a).constData(), &sa) == 0;
    const int errorA = atA ? 0 : errno;
    const bool atB = ::stat(QFile::encodeName(b).constData(), &sb) == 0;
    const int errorB = atB ? 0 : errno;
    // A look that failed says nothing of where the file is.
    for (const auto& [error, path] : {std::pair{errorA, &a}, std::pair{errorB, &b}})
        if (error != 0 && error != ENOENT && error != ENOTDIR)
            return {Answer::Unknown,
                    platform::cannotTellLine(QStringLiteral("[ ") + *path + QStringLiteral(" ]"),
                                             platform::errnoWords(error))};
    if (atA && atB)
        return {sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? Answer::Same : Answer::Different,
                QString()};
    if (atA != atB) return {Answer::Different, QString()};
    // Two names of missing files: the same only in the same folder.
    const platform::Sameness folders = platform::sameFolder(platform::folderOf(a), platform::folderOf(b));
    if (folders.unknown()) return folders;
    return {folders.same() && platform::fileNameOf(a) == platform::fileNameOf(b) ? Answer::Same
                                                                                 : Answer::Different,
            QString()};
}

ShareWritten writeIntoShare(const ShareWrite& share, const RestoreStaging& staging) {
    ShareWritten out;
    const QString shareFolder = platform::folderOf(share.database);
    // A full disk is said as such: the person can make room there.
    const auto full = [&](const QString& folder) {
        out.cause =
            QStringLiteral("[ ") + folder + QStringLiteral(" ] ") + store::describeSqliteError(SQLITE_FULL);
    };
    // The database first: its copy is one transaction there, whole or not
    // at all, and nothing else has changed before it.
    QList<store::ArchiveMember> ordered;
    for (const store::ArchiveMember& member : share.members)
        if (member.role == store::MemberRole::SharedDatabase)
            ordered.prepend(member);
        else
            ordered.append(member);
    for (const store::ArchiveMember& member : std::as_const(ordered)) {
        bool copied = true;
        if (member.role == store::MemberRole::SharedDatabase) {
            // Written in place under the connections there.
            try {
                store::copyDatabaseInto(staging.stagedPath(member.name), share.database, share.waitMs);
            } catch (const store::SqliteError& e) {
                copied = false;
                out.databaseFailed = true;
                if ((e.code() & 0xff) == SQLITE_FULL) full(shareFolder);
            }
        } else if (!share.partsFolder.isEmpty() && member.role == store::MemberRole::SharedPartsList) {
            const platform::Found<QByteArray> bytes =
                platform::readPlainFileOf(staging.stagedPath(member.name));
            // Under the list's lock, as every writer of the list there: a
            // lock not had writes nothing, and the write lands only while
            // the lock is surely still this one's.
            std::optional<store::LockDirectory> lock;
            if (const auto settings = store::partsListLock(share.partsFolder, member.target))
                lock.emplace(*settings);
            const bool locked = !lock || store::lockTaken(lock->take());
            QString lost;
            errno = 0;
            {
                const platform::LandOnlyWhile held([&] { return !lock || lock->stillHeld(&lost); });
                copied = bytes.found() && locked &&
                         platform::writeFileBytes(share.partsFolder + member.target, bytes.value(), true);
            }
            if (!copied && (errno == ENOSPC || errno == EDQUOT)) full(share.partsFolder);
            if (!lost.isEmpty()) out.cause = lost;
            if (lock) lock->release();
        } else {
            continue;
        }
        if (!copied) {
            out.failed = member.target;
            return out;
        }
        out.done << member.target;
    }
    return out;
}

QString restoreRefusal(const QString& archivePath, const QString& settingsFolder,
                       const QString& sharedDatabaseName, const QString& ownerTag) {
    RestoreStaging staging(settingsFolder, ownerTag);
    try {
        staging.unpack(archivePath, sharedDatabaseName);
    } catch (const store::ArchiveError& e) {
        return e.message();
    }
    return QString();
}

bool isIndexFile(const QString& name) {
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext != QStringLiteral("db") && ext != QStringLiteral("idx")) return false;
    return !name.startsWith(QStringLiteral("救済")) && !name.startsWith(QStringLiteral("削除"));
}

} // namespace maintenance
