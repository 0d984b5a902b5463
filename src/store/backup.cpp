#include "store/backup.h"

#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "platform/picture_format.h"
#include "platform/ui_services.h"
#include "store/archive_members.h"
#include "store/backup_archive.h"
#include "store/engine_files.h"
#include "store/sqlite_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

// The order of a listing, for names gathered from several folders too.
bool listedBefore(const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

platform::OpenFolder openFolder(const QString& folder) {
    return platform::openFolderOf(platform::withTrailingSlash(folder));
}

// Why a look a backup needed could not tell, as its notice names it.
QString unreadLine(const QString& path, const QString& cause) {
    return platform::cannotTellLine(QStringLiteral("[ ") + path + QStringLiteral(" ]"), cause);
}

// A file of a backup's members with its size, as one look saw it.
struct OwnFile {
    QString name;
    qint64 size = 0;
};

// The program's own files of a folder whose names kind accepts and that
// hold anything, in name order, case folded: an archive lists its members
// in the same order whatever order the file system keeps. An entry of that
// kind that is not the program's own (a link, a file with a second name
// elsewhere, a name that is no text) stays out, into foreign when given:
// what it reaches is not this folder's. A failure, with the path and why,
// when the folder could not be listed or one of its files looked at: a
// backup without it would be said saved without a file it should hold.
platform::Found<QList<OwnFile>> filesOf(const platform::OpenFolder& folder,
                                        const std::function<bool(const QString&)>& kind,
                                        QList<platform::ForeignEntry>* foreign = nullptr) {
    using Files = platform::Found<QList<OwnFile>>;
    QStringList own;
    const platform::Found<QList<platform::ForeignEntry>> others =
        platform::foreignEntries(folder, kind, &own);
    if (!others.found()) return Files::failure(others.error(), unreadLine(folder.path(), others.cause()));
    if (foreign) foreign->append(others.value());
    QList<OwnFile> files;
    for (const QString& name : std::as_const(own)) {
        const platform::Entry e = folder.entry(name);
        if (e.kind == platform::EntryKind::Unreadable)
            return Files::failure(e.error, unreadLine(folder.pathOf(name), e.cause()));
        // Gone since the listing: no file to hold.
        if (e.plainFile() && e.size > 0) files.append({name, e.size});
    }
    std::sort(files.begin(), files.end(),
              [](const OwnFile& a, const OwnFile& b) { return listedBefore(a.name, b.name); });
    return Files::of(files);
}

bool isDatabaseName(const QString& name) {
    // A journal is part of the database's state, which the copy already
    // holds; stored beside the copy it would be played back onto it.
    return name.contains(QStringLiteral(".tvd"), Qt::CaseInsensitive) && !isDatabaseSideFile(name);
}

// A name the copies of a shared installation take ("net_" + name): a file
// of that name in the settings folder is no member, as the copies a backup
// archives are made in its private folder and nowhere else.
bool isCopyName(const QString& name, bool databases, bool partsLists) {
    const QString lower = name.toLower();
    const QString upper = name.toUpper();
    const bool database =
        databases && lower.startsWith(QStringLiteral("net_")) && lower.contains(QStringLiteral(".tvd"));
    const bool parts =
        partsLists && lower.contains(QStringLiteral(".lst")) &&
        (upper.startsWith(QStringLiteral("NET_BUMON")) || upper.startsWith(QStringLiteral("NET_BUHIN")));
    return database || parts;
}

// Whether the file at path begins as a database; a failure when it could
// not be opened or read.
platform::Found<bool> isSqliteFile(const platform::OpenFolder& folder, const QString& name) {
    platform::Ownership refused = platform::Ownership::Own;
    const int fd = folder.openPlainFile(name, &refused);
    if (fd < 0 && refused != platform::Ownership::Own)
        return platform::Found<bool>::refusal(
            refused,
            unreadLine(folder.pathOf(name), platform::ownershipReason(refused) + QStringLiteral("です。")));
    if (fd < 0)
        return platform::Found<bool>::failure(errno,
                                              unreadLine(folder.pathOf(name), platform::errnoWords(errno)));
    char head[16] = {};
    ssize_t n = -1;
    do
        n = platform::fileOpGoesOn(platform::FileOp::Read) ? ::pread(fd, head, sizeof head, 0) : -1;
    while (n < 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (n < 0)
        return platform::Found<bool>::failure(error,
                                              unreadLine(folder.pathOf(name), platform::errnoWords(error)));
    return platform::Found<bool>::of(n == 16 && QByteArray(head, 16) == QByteArray("SQLite format 3\0", 16));
}

// A member that is a database: copied through the engine, never as bytes.
platform::Found<bool> isDatabaseMember(const platform::OpenFolder& folder, const QString& name) {
    if (!isDatabaseName(name)) return platform::Found<bool>::of(false);
    return isSqliteFile(folder, name);
}

// Copies every page of source into target in one step, under one read lock
// of source: a consistent copy. A connection that holds either file is
// waited for while it keeps doing so for less than waitMs.
void backupPages(SqliteDatabase& source, SqliteDatabase& target, int waitMs) {
    forgetRefusedFile();
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        throw SqliteError(sqlite3_errcode(target.handle()),
                          QString::fromUtf8(sqlite3_errmsg(target.handle())));
    int rc = SQLITE_OK;
    // A writer that saves one slip after another leaves only short gaps
    // between its transactions: try often, as long as a statement waits.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited.elapsed() >= waitMs) break;
        sqlite3_sleep(10);
    }
    const int finished = sqlite3_backup_finish(backup);
    // What stopped the copy is its cause: the file the layer refused, or
    // the engine's words for its code and, where a call on either file
    // failed, the system's words for that.
    const auto failure = [&](int code) {
        const QString refused = refusedFileCause(code);
        if (!refused.isEmpty()) return SqliteError(code, refused, refused);
        QString cause = describeSqliteError(code);
        int error = failedCallError();
        for (sqlite3* db : {target.handle(), source.handle()})
            if (error == 0) error = sqlite3_system_errno(db);
        if (error != 0) cause += QStringLiteral("\r\n") + platform::errnoWords(error);
        return SqliteError(code, QString::fromUtf8(sqlite3_errstr(code)), cause);
    };
    if (rc != SQLITE_DONE) throw failure(rc);
    if (finished != SQLITE_OK) throw failure(finished);
}

// A scratch copy into a new file, which only a backup's archive reads: it
// keeps no journal and does not wait for the disk, as a crash leaves
// nothing anyone uses.
void copyToScratchFile(const QString& from, const QString& to) {
    SqliteDatabase source(from, OpenMode::ExistingOnly);
    // A writer holds the file for the length of one save.
    source.setBusyTimeout(kBusyWaitMs);
    platform::removeFileOf(to);
    SqliteDatabase target(to);
    sqlite3_exec(target.handle(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                 nullptr);
    backupPages(source, target, kBusyWaitMs);
}

// Every backup copies into a folder of its own beside its archive, so that
// two backups at once (two installations closing together) never write,
// archive or remove each other's copies. The folder is the backup's while
// it holds a lock on it, from the moment it is made.
const QString kCopyFolderPrefix = QStringLiteral(".backup-");

// The name a copy folder has: the prefix and six letters or digits.
bool isCopyFolderName(const QString& name) {
    static const QRegularExpression shape(QStringLiteral("^\\.backup-[A-Za-z0-9]{6}$"));
    return shape.match(name).hasMatch();
}

// What a backup writes into its copy folder: the copies of databases and
// of the shared folders' files, and what the engine keeps beside a copy.
bool isCopyFolderEntry(const QString& name) {
    return name.contains(QStringLiteral(".tvd"), Qt::CaseInsensitive) ||
           name.startsWith(QStringLiteral("net_"), Qt::CaseInsensitive);
}

// Removes the copy folders of backups that ended abruptly: a real folder of
// the copy folder's form directly in folder (never through a link), of
// this user, whose lock no backup holds; the copies in it, then the
// folder. A folder holding anything else stays.
void removeUnheldCopyFolders(const platform::OpenFolder& folder) {
    for (const QString& name : folder.names().valueOrDefaults(QStringList())) {
        if (!isCopyFolderName(name) || folder.entry(name).kind != platform::EntryKind::Folder) continue;
        const platform::OpenFolder copies = folder.folder(name);
        struct stat st {};
        if (!copies.isOpen() || ::fstat(copies.descriptor(), &st) != 0 || st.st_uid != ::geteuid()) continue;
        platform::FileLock held(copies);
        if (held.tryLock()) folder.removeOwnFolder(name, isCopyFolderEntry);
    }
}

} // namespace

void removeBackupLeftovers(const QString& folder) {
    removeUnheldCopyFolders(openFolder(folder));
    removeArchiveLeftovers(folder);
}

namespace {

// The copy folder of one backup, made beside the archive when the first
// copy needs it and removed with everything in it when the backup ends.
// The backup holds a lock on it while it runs.
class CopyFolder {
public:
    explicit CopyFolder(QString besideArchive) : beside_(std::move(besideArchive)) {}
    ~CopyFolder() {
        if (!name_.isEmpty()) archives_.removeOwnFolder(name_, isCopyFolderEntry);
    }
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;

    // With a trailing "/". Throws ArchiveError when it cannot be made:
    // the archive beside it could not be written either.
    const platform::OpenFolder& folder() {
        if (name_.isEmpty() && !beside_.isEmpty()) {
            archives_ = openFolder(beside_);
            error_ = archives_.openError();
            for (int attempt = 0; attempt < 16 && name_.isEmpty() && archives_.isOpen(); ++attempt) {
                const QString name = kCopyFolderPrefix + platform::uniqueSuffix();
                // Readable by its owner only, as the archive: it holds the
                // whole business.
                if (!archives_.makeFolder(name, true)) {
                    error_ = errno;
                    continue;
                }
                platform::OpenFolder copies = archives_.folder(name);
                error_ = copies.openError();
                auto lock = std::make_unique<platform::FileLock>(copies);
                // Another backup's sweep may have taken the new, empty
                // folder for a leftover before the lock was had: then it
                // is gone, and another name is tried, as it is where a
                // sweep stopped while holding it keeps it past the bound.
                const bool locked = lock->lockWithin(platform::gateWaitMs());
                if (!locked && error_ == 0) error_ = errno;
                struct stat st {};
                const bool there = ::fstat(copies.descriptor(), &st) == 0 && st.st_nlink > 0;
                if (!locked || !there) {
                    if (there) archives_.removeEmptyFolder(name);
                    continue;
                }
                name_ = name;
                copies_ = std::move(copies);
                lock_ = std::move(lock);
            }
        }
        if (!copies_.isOpen())
            throw ArchiveError(QStringLiteral("[ ") + beside_ +
                               QStringLiteral(" ] に書き込めませんでした。") + QStringLiteral("\r\n\r\n") +
                               platform::errnoWords(error_, true));
        return copies_;
    }
    QString path() { return folder().path(); }

private:
    QString beside_;
    platform::OpenFolder archives_;
    QString name_;
    platform::OpenFolder copies_;
    std::unique_ptr<platform::FileLock> lock_;
    // Why the folder could not be made, as the system said.
    int error_ = 0;
};

// A copy of from in the backup's copy folder under name: a database
// through the engine (one committed state), anything else as it is. ""
// after the notice naming shownName when it fails.
QString copyMember(const QString& from, const QString& shownName, CopyFolder& copies, const QString& name) {
    const platform::OpenFolder& folder = copies.folder();
    bool ok = true;
    QString cause;
    const platform::OpenFolder source = platform::openFolderOf(from);
    const platform::Found<bool> database = isDatabaseMember(source, platform::fileNameOf(from));
    if (database.failed()) {
        ok = false;
        cause = database.cause();
    } else if (database.value()) {
        try {
            copyToScratchFile(from, folder.pathOf(name));
        } catch (const SqliteError& e) {
            ok = false;
            cause = e.cause();
        }
    } else {
        errno = 0;
        ok = platform::copyPlainFile(source, platform::fileNameOf(from), folder, name,
                                     platform::FileAccess::OwnerOnly);
        if (!ok && errno != 0) cause = platform::errnoWords(errno);
    }
    if (ok) return folder.pathOf(name);
    folder.removeFile(name);
    // A file the engine's file layer refused beside the database is named.
    platform::showNotice(QStringLiteral("[ ") + shownName +
                         QStringLiteral(" ] のバックアップができませんでした。") +
                         (cause.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + cause));
    return QString();
}

// A file the backup would take, before the member rule has spoken.
struct Candidate {
    QString member; // its name in the archive
    QString source; // where it is now
    qint64 size = 0;
    bool copied = false; // goes in as a copy made in the copy folder
};

// What a backup would take, before the member rule has spoken, and the
// entries of the kinds it takes that it leaves out as not the program's
// own; failure says why a look it needed could not tell (then it takes
// nothing).
struct Gathered {
    QList<Candidate> candidates;
    QList<platform::ForeignEntry> foreign;
    QString failure;
    // The database is shared (isSharedBackup), as the one look told.
    bool shared = false;
};

// The files of source that pass, as "net_" + name, copied.
void addShared(const platform::OpenFolder& at, bool (*passes)(const QString&), bool skipCopyNames,
               Gathered& gathered) {
    const auto kind = [&](const QString& name) {
        return passes(name) && !(skipCopyNames && isCopyName(name, true, true));
    };
    const platform::Found<QList<OwnFile>> files = filesOf(at, kind, &gathered.foreign);
    if (!files.found()) {
        gathered.failure = files.cause();
        return;
    }
    for (const OwnFile& f : files.value())
        gathered.candidates.append({QStringLiteral("net_") + f.name, at.pathOf(f.name), f.size, true});
}

// A name of the kinds a backup takes from the settings folder (see
// backupMembers).
bool isMemberKind(const QString& name, bool shared) {
    static const char* const kKinds[] = {".bmp", ".ixi", ".lst", ".ls2", ".set", ".tvd"};
    const QString lower = name.toLower();
    bool member = name == QStringLiteral("KIDOU_CHK");
    for (const char* kind : kKinds)
        member = member || lower.contains(QLatin1String(kind));
    // The engine's files beside a database, the running copies' locks and
    // the folder door's temporaries are the program's state of now, which
    // a restore leaves out.
    return member && classifyMember(name, QString()).role != MemberRole::Dropped &&
           (shared || !lower.startsWith(QStringLiteral("net_")));
}

// Whether the database of this run lies in another folder than the
// settings folder, or bears another name than "Tamv.tvd" in any letter
// case (the archive's names are told apart case folded). The folders are
// known by what they are, however their paths are spelled: "Parts/" and
// "parts/" are two folders here.
// A failure when the folders could not be told apart.
platform::Found<bool> isSharedBackup(const BackupSources& sources) {
    if (platform::fileNameOf(sources.databasePath).compare(QStringLiteral("Tamv.tvd"), Qt::CaseInsensitive) !=
        0)
        return platform::Found<bool>::of(true);
    const platform::Sameness same =
        platform::sameFolder(platform::folderOf(sources.databasePath), sources.folder);
    if (same.unknown()) return platform::Found<bool>::failure(EIO, same.cause);
    return platform::Found<bool>::of(same.different());
}

// The parts folder "[BUHIN_PATH]=" names when it is another than the
// settings folder, else not there; a failure when that could not be told.
platform::Found<QString> otherPartsFolder(const BackupSources& sources) {
    if (sources.partsPath.isEmpty()) return platform::Found<QString>::notThere();
    const platform::Sameness same = platform::sameFolder(sources.partsPath, sources.folder);
    if (same.unknown()) return platform::Found<QString>::failure(EIO, same.cause);
    if (same.same()) return platform::Found<QString>::notThere();
    return platform::Found<QString>::of(platform::withTrailingSlash(sources.partsPath));
}

// The settings folder's members, the shared database's folder's databases
// and the other parts folder's lists, each folder in name order.
Gathered gather(const BackupSources& sources) {
    Gathered gathered;
    const QString folder = platform::withTrailingSlash(sources.folder);
    const platform::Found<bool> sharedLook = isSharedBackup(sources);
    // The parts lists live where "[BUHIN_PATH]=" says, as the parts window
    // reads them, whether or not the database is shared.
    const platform::Found<QString> partsFolder = otherPartsFolder(sources);
    for (const QString& cause : {sharedLook.cause(), partsFolder.cause()})
        if (!cause.isEmpty()) {
            gathered.failure = cause;
            return gathered;
        }
    const bool shared = sharedLook.value();
    gathered.shared = shared;
    const bool partsLists = partsFolder.found();
    // Each folder is opened once, and every look of the backup goes
    // through that opening.
    const platform::OpenFolder settings = openFolder(folder);
    const auto kind = [&](const QString& name) {
        return isMemberKind(name, shared) && !(shared && isCopyName(name, true, partsLists));
    };
    const platform::Found<QList<OwnFile>> files = filesOf(settings, kind, &gathered.foreign);
    if (!files.found()) {
        gathered.failure = files.cause();
        return gathered;
    }
    for (const OwnFile& f : files.value()) {
        const platform::Found<bool> database = isDatabaseMember(settings, f.name);
        if (database.failed()) {
            gathered.failure = database.cause();
            return gathered;
        }
        gathered.candidates.append({f.name, settings.pathOf(f.name), f.size, database.value()});
    }
    const QString databaseFolder = platform::folderOf(sources.databasePath);
    if (shared) {
        const platform::Sameness same = platform::sameFolder(databaseFolder, folder);
        if (same.unknown()) {
            gathered.failure = same.cause;
            return gathered;
        }
        addShared(same.same() ? settings.folderAlong(QString()) : openFolder(databaseFolder), isDatabaseName,
                  same.same(), gathered);
    }
    if (partsLists && gathered.failure.isEmpty())
        addShared(openFolder(partsFolder.value()), isPartsListFile, false, gathered);
    if (!gathered.failure.isEmpty()) {
        gathered.candidates.clear();
        return gathered;
    }
    // The shared database's folder may be the settings folder itself.
    QStringList seen;
    gathered.foreign.removeIf([&seen](const platform::ForeignEntry& e) {
        if (seen.contains(e.path)) return true;
        seen << e.path;
        return false;
    });
    return gathered;
}

// The lines of a notice naming what the backup left out as not the
// program's own: a name in the settings folder by itself, one elsewhere
// with its path.
QStringList foreignLines(const QList<platform::ForeignEntry>& foreign, const QString& folder) {
    QStringList lines;
    for (platform::ForeignEntry e : foreign) {
        if (e.path.startsWith(folder)) e.path = e.path.mid(folder.size());
        lines << e.line();
    }
    return lines;
}

// What the member rule refuses of a backup: the database in use fails the
// backup with the notice naming it; anything else is left out, all of it
// named in one notice, with what was left out as not the program's own
// (foreignLines). False when the backup cannot be written.
bool applyMemberRule(QList<Candidate>& candidates, const QString& sharedName, const QString& inUse,
                     const QStringList& foreignLines) {
    QList<MemberEntry> entries;
    for (const Candidate& c : std::as_const(candidates))
        entries.append({c.member, c.size});
    const QList<RefusedMember> refused = refusedMembers(entries, sharedName);
    QStringList leftOut;
    for (const RefusedMember& r : refused) {
        if (r.name == inUse) {
            platform::showNotice(QStringLiteral("[ ") + r.name +
                                 QStringLiteral(" ] のバックアップができませんでした。\r\n\r\n") + r.problem);
            return false;
        }
        leftOut << r.problem;
        candidates.removeIf([&r](const Candidate& c) { return c.member == r.name; });
    }
    QStringList notice;
    if (!foreignLines.isEmpty())
        notice << QStringLiteral("次のファイルはリンクなど、このプログラムのファイルとして扱えないため、"
                                 "バックアップに入れませんでした。") +
                      QStringLiteral("\r\n\r\n") + foreignLines.join(QStringLiteral("\r\n"));
    if (!leftOut.isEmpty())
        notice << QStringLiteral("次のファイルはリストアできないため、バックアップに入れませんでした。") +
                      QStringLiteral("\r\n\r\n") + leftOut.join(QStringLiteral("\r\n"));
    if (!notice.isEmpty()) platform::showNotice(notice.join(QStringLiteral("\r\n\r\n")));
    return true;
}

} // namespace

void copyDatabase(const QString& from, const QString& to) {
    const platform::OpenFolder into = platform::openFolderOf(to);
    const QString name = platform::fileNameOf(to);
    // What a copy cut off before left here is the program's own: it goes.
    platform::removeWriteLeftovers(into);
    QString staged;
    const int fd =
        into.isOpen() && platform::OpenFolder::isPlainName(name) ? into.createWriteTemporary(&staged) : -1;
    if (fd < 0) throw SqliteError(SQLITE_CANTOPEN, QStringLiteral("cannot stage the copy"));
    bool placed = false;
    const auto unstaged = qScopeGuard([&] {
        if (!placed) into.removeFile(staged);
        ::close(fd);
    });
    {
        // The copy is filled under its temporary name, which nobody opens
        // as a database; it keeps no journal there, so that a cut leaves
        // nothing but that one file, swept as the program's own.
        SqliteDatabase source(from, OpenMode::ExistingOnly);
        source.setBusyTimeout(kBusyWaitMs);
        SqliteDatabase target(into.pathOf(staged), OpenMode::ExistingOnly);
        sqlite3_exec(target.handle(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                     nullptr);
        backupPages(source, target, kBusyWaitMs);
    }
    // Whole on the disk before it has the name others read, and still the
    // file this copy made.
    // A sync that failed is said with the system's words.
    const auto failedSync = [] {
        const int error = errno;
        const QString cause =
            describeSqliteError(SQLITE_IOERR) + QStringLiteral("\r\n") + platform::errnoWords(error, true);
        return SqliteError(SQLITE_IOERR, cause, cause);
    };
    if (!platform::fileOpGoesOn(platform::FileOp::Sync) || ::fsync(fd) != 0) throw failedSync();
    struct stat made {};
    if (::fstat(fd, &made) != 0 || !into.entry(staged).sameFileAs(platform::entryOf(made)))
        throw SqliteError(SQLITE_IOERR, QStringLiteral("the staged copy did not hold"));
    // Never over a database that appeared meanwhile: that one is another's.
    switch (into.renameNoReplace(staged, name)) {
    case platform::NoReplace::Placed:
        // Done only once its name is on the disk too; else the copy this
        // call placed goes again.
        if (!into.sync()) {
            const SqliteError failed = failedSync();
            into.removeFile(name);
            throw failed;
        }
        placed = true;
        return;
    case platform::NoReplace::Taken: {
        const QString cause =
            QStringLiteral("コピーの間に別のデータベースが置かれたため、置き換えませんでした。");
        throw SqliteError(SQLITE_CANTOPEN, cause, cause);
    }
    case platform::NoReplace::Failed:
        break;
    }
    throw SqliteError(SQLITE_IOERR, QStringLiteral("the staged copy could not be named"));
}

void copyDatabaseInto(const QString& from, const QString& to, int waitMs) {
#ifdef MIRUSOKA_TEST_HOOKS
    const EngineFileOpsCounted counted;
#endif
    SqliteDatabase source(from, OpenMode::ExistingOnly);
    try {
        SqliteDatabase target(to, OpenMode::ExistingOnly);
        source.setBusyTimeout(waitMs);
        target.setBusyTimeout(waitMs);
        backupPages(source, target, waitMs);
    } catch (const SqliteError&) {
        // A copy cut short by a full disk may leave its journal for the next
        // connection to play back: it is played back now, so that the file
        // is as it was before anyone else opens it.
        try {
            SqliteDatabase again(to, OpenMode::ExistingOnly);
            again.setBusyTimeout(waitMs);
            again.getTable(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        } catch (const SqliteError&) {
        }
        throw;
    }
}

bool isPartsListFile(const QString& name) {
    const QString upper = name.toUpper();
    return name.toLower().contains(QStringLiteral(".lst")) &&
           (upper.startsWith(QStringLiteral("BUMON")) || upper.startsWith(QStringLiteral("BUHIN")));
}

platform::Found<QStringList> backupMembers(const QString& folder, bool shared) {
    QStringList members;
    const platform::OpenFolder at = openFolder(folder);
    const platform::Found<QList<OwnFile>> files =
        filesOf(at, [shared](const QString& n) { return isMemberKind(n, shared); });
    if (!files.found()) return platform::Found<QStringList>::failureOf(files);
    for (const OwnFile& f : files.value())
        members << at.pathOf(f.name);
    return platform::Found<QStringList>::of(members);
}

platform::Found<QList<platform::ForeignEntry>> foreignMembers(const BackupSources& sources) {
    const Gathered gathered = gather(sources);
    if (!gathered.failure.isEmpty())
        return platform::Found<QList<platform::ForeignEntry>>::failure(EIO, gathered.failure);
    return platform::Found<QList<platform::ForeignEntry>>::of(gathered.foreign);
}

BackupResult ADD_COMP_FILES(const BackupSources& sources, const ArchiveNames& names, QString* written) {
    const QString folder = platform::withTrailingSlash(sources.folder);
    platform::setWaitCursor();
    const auto cursor = qScopeGuard([] { platform::restoreCursor(); });
    const QString archiveFolder = names(0).isEmpty() ? QString() : platform::folderOf(names(0));
    if (!archiveFolder.isEmpty()) removeUnheldCopyFolders(openFolder(archiveFolder));
    // What the restore would refuse stays out, decided before anything is
    // copied; what is not the program's own stays out too, named with it.
    // A look that could not tell writes no backup: one without a file it
    // should hold is never said saved.
    Gathered gathered = gather(sources);
    if (!gathered.failure.isEmpty()) {
        platform::showNotice(QStringLiteral("バックアップできませんでした。\r\n\r\n") + gathered.failure);
        return BackupResult::Failed;
    }
    // Asked once: a second look could answer otherwise, or not at all.
    const bool shared = gathered.shared;
    QList<Candidate>& candidates = gathered.candidates;
    const QString inUse =
        (shared ? QStringLiteral("net_") : QString()) + platform::fileNameOf(sources.databasePath);
    if (!applyMemberRule(candidates, sharedDatabaseName(folder, sources.databasePath), inUse,
                         foreignLines(gathered.foreign, folder)))
        return BackupResult::Failed;
    // Other installations may be saving into any database member while it
    // is read: each goes into the archive as a copy of one committed state.
    try {
        CopyFolder copies(archiveFolder);
        QStringList members;
        for (const Candidate& c : std::as_const(candidates)) {
            if (!c.copied) {
                members << c.source;
                continue;
            }
            const QString copy = copyMember(c.source, platform::fileNameOf(c.source), copies, c.member);
            if (copy.isEmpty()) return BackupResult::Failed;
            members << copy;
        }
        if (members.isEmpty()) return BackupResult::NothingToWrite;
        std::stable_sort(members.begin(), members.end(), [](const QString& a, const QString& b) {
            return listedBefore(QFileInfo(a).fileName(), QFileInfo(b).fileName());
        });
        const QString path = CompressFiles(members, names);
        if (written) *written = path;
    } catch (const ArchiveError& e) {
        // Nothing was left under any name; what stopped it is said.
        platform::showNotice(QStringLiteral("バックアップできませんでした。\r\n\r\n") + e.message());
        return BackupResult::Failed;
    }
    return BackupResult::Written;
}

QString closingBackupFolder(const QString& settingsFolder, const QString& documentsFolder, bool toDocuments) {
    return toDocuments ? documentsFolder + QStringLiteral("MIRUSOKA請求書2020バックアップ/")
                       : settingsFolder + QStringLiteral("BACKUP/");
}

QString backupName(const QString& kind, const QDateTime& now, const QString& tail, int attempt) {
    const QString pattern = attempt == 0 ? QStringLiteral("yyyy年MM月dd日hh時nn分")
                                         : QStringLiteral("yyyy年MM月dd日hh時nn分ss秒");
    const QString counter = attempt >= 2 ? QStringLiteral("_%1").arg(attempt) : QString();
    return QStringLiteral("MIRUSOKA請求_") + kind + platform::formatDateTime(pattern, now) + tail + counter +
           QStringLiteral(".Tamvbak");
}

ArchiveNames backupNames(const QString& folder, const QString& kind, const QDateTime& now,
                         const QString& tail) {
    const QString dir = platform::withTrailingSlash(folder);
    // More than a folder ever holds of one second.
    return [=](int attempt) {
        return attempt < 100000 ? dir + backupName(kind, now, tail, attempt) : QString();
    };
}

QString closingBackupTail(const QString& suffix) {
    QString extra = suffix.trimmed();
    extra.remove(u'/');
    extra.remove(u'\\');
    extra = extra.trimmed();
    return extra.isEmpty() ? QString() : QStringLiteral("_") + extra;
}

QString closingBackupName(const QDateTime& now, const QString& suffix, int attempt) {
    return backupName(QString(), now, closingBackupTail(suffix), attempt);
}

} // namespace store
