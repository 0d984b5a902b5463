// The share's half of a restore's replace: the marks set in the shared
// database and its staged copy, what the share is found to hold after a
// cut, and the shared parts lists written again.
#include "store/swap_share.h"

#include "store/archive_members.h"
#include "store/lock_directory.h"
#include "store/share_content.h"
#include "store/sqlite_db.h"

#include <algorithm>
#include <optional>

namespace store::swap_share {

using namespace swap_journal;
using platform::Entry;
using platform::EntryKind;
using platform::OpenFolder;

// How long the recovery waits for the share's other connections.
constexpr int kShareWaitMs = 1500;
// How long it waits for a shared parts list another installation is
// saving: far longer than a save takes.
constexpr int kListWaitMs = 10000;

constexpr qint64 kMaxListBytes = qint64(64) << 20;
const QString kNothingThere = QString();
const QString kUnreadable = QStringLiteral("?");

// What stands at a parts list's name, as its digest: kNothingThere for
// nothing, kUnreadable for what the program cannot read as its own file.
QString listStateOf(const OpenFolder& parts, const QString& name) {
    const Entry e = parts.entry(name);
    if (e.kind == EntryKind::Missing) return kNothingThere;
    if (!e.plainFile()) return kUnreadable;
    const platform::Found<QByteArray> bytes = parts.readFile(name, kMaxListBytes);
    return bytes.found() ? digestOf(bytes.value()) : kUnreadable;
}

// The share's mark as it was before the restore marked it, where it still
// holds the restore's mark of before; what fails leaves it so.
void unmarkShare(const ShareRecord& r) {
    try {
        if (shareMarkOf(r.database, kShareWaitMs) == r.markBefore)
            setShareMark(r.database, r.markFound, kShareWaitMs);
    } catch (const SqliteError&) {
    }
}

// The marks of the share's half, recorded before any of it is written:
// a fresh mark of before, set in the share in a commit of its own first
// (and read back from the same file); and a fresh mark set in the staged copy,
// which its copy carries into the share in its commit. A share never
// restored into carries 0, as every database does, and so does a file
// that another copy or an emptying put there since: only a mark of the
// restore's own making tells that the file still holds what it held. False
// when the share or the copy cannot be read or marked.
bool markShare(ShareRecord& r, const OpenFolder& fresh) {
    const Entry before = platform::entryAtPath(r.database);
    if (!before.plainFile()) return false;
    try {
        r.markFound = shareMarkOf(r.database, kShareWaitMs);
        r.markBefore = freshShareMark(r.markFound);
        setShareMark(r.database, r.markBefore, kShareWaitMs);
    } catch (const SqliteError&) {
        return false;
    }
    try {
        const bool same = shareMarkOf(r.database, kShareWaitMs) == r.markBefore &&
                          platform::entryAtPath(r.database).sameFileAs(before);
        if (same) {
            r.mark = freshShareMark(r.markBefore);
            setShareMark(fresh.pathOf(r.copy), r.mark, kShareWaitMs);
            r.marked = true;
            return true;
        }
    } catch (const SqliteError&) {
    }
    unmarkShare(r);
    return false;
}

// What the share holds after a cut while its copy was written, told by
// its mark, read through the engine: a copy cut off half-way is played
// back first, as by any connection. The copy's mark: it went in, whatever
// was saved, deleted or emptied since. The restore's mark of before: it
// never did, whatever file now bears it (a copy of the share put back in
// its place holds the same data, and no other file can bear a mark the
// restore made fresh). Anything else (another file in the
// database's place, another restore's copy or another copy written into
// the file, a file emptied to nothing, a journal that records no marks of
// the restore's making) cannot be told. Unreachable: the share could not
// be read (cause says why).
ShareFound shareFound(const ShareRecord& r, QString* cause) {
    const QString problem = databaseFileProblem(r.database);
    if (!problem.isEmpty()) {
        *cause = problem;
        return ShareFound::Unreachable;
    }
    qint32 mark = 0;
    try {
        mark = shareMarkOf(r.database, kShareWaitMs);
    } catch (const SqliteError& e) {
        *cause = e.cause().isEmpty() ? describeSqliteError(e.code(), r.database) : e.cause();
        return ShareFound::Unreachable;
    }
    if (!r.marked) return ShareFound::Unknown;
    if (mark == r.mark) return ShareFound::Copied;
    if (mark == r.markBefore) return ShareFound::Untouched;
    return ShareFound::Unknown;
}

// The shared parts lists a cut may have left unwritten go in from their
// copies, each under its lock, and only where the list still holds what
// it held before the restore: one saved or removed since stays as it is,
// its path in the record's keptLists or removedLists. False when one
// cannot be read, locked or written; busy then gets the path of a list
// whose lock another holder kept past the wait (nothing is wrong with the
// files: the next start finishes).
bool writePartsAgain(const ShareRecord& r, const OpenFolder& fresh, SettledRestore& told, QString& busy) {
    if (r.parts.isEmpty()) return true;
    const OpenFolder parts(platform::withTrailingSlash(r.partsFolder));
    if (!parts.isOpen() || !fresh.isOpen()) return false;
    for (qsizetype i = 0; i < r.parts.size(); ++i) {
        const QString target = r.parts.at(i).mid(kSharePrefix.size());
        const platform::Found<QByteArray> read = fresh.readFile(r.parts.at(i), kMaxListBytes);
        if (!read.found()) return false;
        const std::optional<QByteArray> bytes = read.value();
        std::optional<LockSettings> lockSettings = partsListLock(parts.path(), target);
        std::optional<LockDirectory> lock;
        if (lockSettings) {
            // The start says itself what a holder that keeps the list means.
            lockSettings->retries = std::max(lockSettings->retries, kListWaitMs / lockSettings->pauseMs);
            lockSettings->timeOutNotice = false;
            lock.emplace(*lockSettings);
            const LockResult taken = lock->take();
            if (taken == LockResult::TimedOut) busy = parts.pathOf(target);
            if (!lockTaken(taken)) return false;
        }
        const QString now = listStateOf(parts, target);
        bool written = true;
        if (now == digestOf(*bytes)) {
            // In already.
        } else if (!r.partsBefore.isEmpty() && now == r.partsBefore.at(i) && now != kUnreadable) {
            // Lands only while the lock is surely still this one's.
            const platform::LandOnlyWhile held([&] { return !lock || lock->stillHeld(); });
            written = parts.writeFile(target, *bytes, platform::FileAccess::Usual);
        } else if (now == kNothingThere) {
            told.removedLists << parts.pathOf(target);
        } else {
            told.keptLists << parts.pathOf(target);
        }
        if (lock) lock->release();
        if (!written) return false;
    }
    return true;
}

} // namespace store::swap_share
