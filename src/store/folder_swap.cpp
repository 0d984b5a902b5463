#include "store/folder_swap.h"

#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "store/archive_members.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/swap_journal.h"
#include "store/swap_share.h"
#include "store/swap_staging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace store {
namespace {

using namespace swap_journal;
using namespace swap_share;
using namespace swap_staging;
using platform::Entry;
using platform::EntryKind;
using platform::OpenFolder;

// Neither a database nor one of the engine's files beside one: a file
// whose content a recovery need not vouch for by its file number.
bool mayBeRewritten(const QString& name) {
    return !name.contains(QStringLiteral(".tvd"), Qt::CaseInsensitive);
}

// A settings or list file is far smaller; a larger one gets no digest.
constexpr qint64 kMaxDigestBytes = qint64(16) << 20;

// The digest of an outgoing file that holds no database, as it is when
// the replace is recorded; "" for a database or what cannot be read.
QString outgoingDigest(const OpenFolder& folder, const QString& name, const Entry& e) {
    if (!mayBeRewritten(name) || !e.plainFile()) return QString();
    const platform::Found<QByteArray> bytes = folder.readFile(name, kMaxDigestBytes);
    return bytes.found() ? digestOf(bytes.value()) : QString();
}

// The file number each recorded move names, by name.
QHash<QString, quint64> inodesOf(const QList<Moved>& moves) {
    QHash<QString, quint64> inodes;
    inodes.reserve(moves.size());
    for (const Moved& m : moves)
        inodes.insert(m.name, m.ino);
    return inodes;
}

// Moves the entry of that name between two open folders, never over
// another.
bool moveEntry(const OpenFolder& from, const OpenFolder& to, const QString& name) {
    return from.renameNoReplaceInto(name, to, name) == platform::NoReplace::Placed;
}

// One recorded move undone, worked out before anything changes.
struct Undo {
    enum Action { Nothing, MoveBack, DropCopy } action = Nothing;
    bool incoming = false;
    QString name;
};

// The disk as the undo plan leaves it, read once per name.
class DiskModel {
public:
    Entry at(const OpenFolder& dir, const QString& name) {
        const auto key = qMakePair(dir.descriptor(), name);
        auto it = seen_.find(key);
        if (it == seen_.end()) it = seen_.insert(key, dir.entry(name));
        return *it;
    }
    void move(const OpenFolder& fromDir, const OpenFolder& toDir, const QString& name) {
        seen_[qMakePair(toDir.descriptor(), name)] = at(fromDir, name);
        seen_[qMakePair(fromDir.descriptor(), name)] = Entry{};
    }
    void drop(const OpenFolder& dir, const QString& name) {
        seen_[qMakePair(dir.descriptor(), name)] = Entry{};
    }

private:
    QHash<QPair<int, QString>, Entry> seen_;
};

// A recorded move went from (fromDir, name) to (toDir, name). Made: only the
// target holds the file that moved, a file of one link. Not made: only the
// source. Both the same file and nothing else linked to it: a rename by
// link was cut between its two halves, and the copy goes. Anything else is
// not what a replace leaves.
std::optional<Undo::Action> undoOf(DiskModel& disk, const OpenFolder& fromDir, const OpenFolder& toDir,
                                   const Moved& m) {
    const Entry from = disk.at(fromDir, m.name), to = disk.at(toDir, m.name);
    if (from.kind == EntryKind::Unreadable || to.kind == EntryKind::Unreadable) return std::nullopt;
    if (!from.exists() && to.plainFile() && to.inode == m.ino) {
        disk.move(toDir, fromDir, m.name);
        return Undo::MoveBack;
    }
    if (from.sameFileAs(to) && from.links == 2 && from.inode == m.ino) {
        disk.drop(toDir, m.name);
        return Undo::DropCopy;
    }
    // Not made: the file is where it was, and its target holds nothing or
    // another file (the old one a new file was to replace).
    if (from.exists() && from.inode == m.ino && (!to.exists() || to.inode != m.ino)) return Undo::Nothing;
    return std::nullopt;
}

// A file that holds no database may have been written anew in the folder
// since the crash, by hand or by a start of another copy: what the folder
// holds under the name then is the newest and stays, and the recorded file
// goes with the staging folder. folderDir is the folder, otherDir the
// staging side of the move ("new" for an incoming file, "old" for an
// outgoing one).
std::optional<Undo::Action> undoRewritten(DiskModel& disk, const OpenFolder& folderDir,
                                          const OpenFolder& otherDir, const Moved& m, bool incoming) {
    if (!mayBeRewritten(m.name)) return std::nullopt;
    const Entry here = disk.at(folderDir, m.name), there = disk.at(otherDir, m.name);
    if (here.kind != EntryKind::File || here.inode == m.ino || there.kind == EntryKind::Unreadable)
        return std::nullopt;
    if (!there.exists()) return Undo::Nothing;
    if (!there.plainFile() || there.inode != m.ino) return std::nullopt;
    // A new file still staged is removed with its folder, never in the folder.
    if (incoming) return Undo::Nothing;
    disk.drop(otherDir, m.name);
    return Undo::DropCopy;
}

// The new files out, then the old back, latest move first; every recorded
// move checked against the disk, and "old" left empty. Nothing when the
// disk does not agree with the journal.
std::optional<std::vector<Undo>> planRollBack(const OpenFolder& folder, const Staging& s, const Journal& j) {
    if (!s.consistent(false)) return std::nullopt;
    // What "old" holds beyond the recorded moves is no old file of ours,
    // and a name that is not even text is none either.
    const std::optional<QStringList> oldNames = plainNames(s.oldEntries.value());
    if (!oldNames) return std::nullopt;
    DiskModel disk;
    std::vector<Undo> plan;
    plan.reserve(j.movedIn.size() + j.movedOut.size());
    for (auto it = j.movedIn.crbegin(); it != j.movedIn.crend(); ++it) {
        auto action = undoOf(disk, s.fresh, folder, *it);
        if (!action) action = undoRewritten(disk, folder, s.fresh, *it, true);
        if (!action) return std::nullopt;
        plan.push_back({*action, true, it->name});
    }
    for (auto it = j.movedOut.crbegin(); it != j.movedOut.crend(); ++it) {
        auto action = undoOf(disk, folder, s.old, *it);
        if (!action) action = undoRewritten(disk, folder, s.old, *it, false);
        if (!action) return std::nullopt;
        plan.push_back({*action, false, it->name});
    }
    for (const QString& name : *oldNames)
        if (disk.at(s.old, name).exists()) return std::nullopt;
    return plan;
}

// Where the journal records the move of that name, the entry must be the
// file that moved.
bool isRecorded(const QHash<QString, quint64>& moves, const QString& name, const Entry& e) {
    const auto it = moves.constFind(name);
    return it != moves.cend() && e.exists() && e.inode == *it;
}

// Every new file in the folder, each a file of one link, and none left
// staged, and "old" holding only files recorded as moved aside: only then
// may the old go. Gives the names in "old", to be removed.
std::optional<QStringList> checkPlaced(const OpenFolder& folder, const Staging& s, const Journal& j) {
    if (s.stage.isOpen() && !s.consistent(true)) return std::nullopt;
    const QHash<QString, quint64> movedIn = inodesOf(j.movedIn), movedOut = inodesOf(j.movedOut);
    for (const QString& name : j.incoming) {
        const Entry e = folder.entry(name);
        // A file that holds no database and was written anew (or removed)
        // since is no reason to keep the old files.
        const bool rewritten =
            mayBeRewritten(name) && (e.kind == EntryKind::File || e.kind == EntryKind::Missing);
        if ((!rewritten && (!e.plainFile() || !isRecorded(movedIn, name, e))) ||
            (s.fresh.isOpen() && s.fresh.entry(name).kind != EntryKind::Missing))
            return std::nullopt;
    }
    if (!s.oldEntries.found()) return QStringList();
    const std::optional<QStringList> oldNames = plainNames(s.oldEntries.value());
    if (!oldNames) return std::nullopt;
    for (const QString& name : *oldNames)
        if (!isRecorded(movedOut, name, s.old.entry(name))) return std::nullopt;
    return oldNames;
}

// The journal goes once the folder is whole, the staging folder after it:
// a staging folder no journal names then never holds an old file.
bool dropJournal(const OpenFolder& folder, const QString& staging, const std::function<void()>& step) {
    if (!folder.removeFile(kJournalName)) return false;
    folder.sync();
    step();
    removeStaging(folder, staging);
    folder.sync();
    step();
    return true;
}

// Carries out a checked plan: the new files out, then the old back. A crash
// part-way through either half leaves moves the journal records but the
// disk shows undone, which the next start takes as moves not made. Only
// between the halves is the journal written again, without the new files:
// once the old files come back, a new file staged again under the name of
// an old one must not still be recorded as in. One write, not one per
// move, keeps a roll back of many files linear.
bool rollBack(const OpenFolder& folder, const Staging& s, Journal j, const std::vector<Undo>& plan) {
    j.state = kMoving;
    j.back = true;
    bool newFilesOut = false;
    for (const Undo& u : plan) {
        if (!u.incoming && !newFilesOut) {
            newFilesOut = true;
            j.movedIn.clear();
            // A journal that cannot be written now (a full disk) is removed
            // at the end all the same; only a crash before that finds the
            // one before, which stops that start.
            if (!folder.sync() || !s.fresh.sync()) return false;
            writeJournal(folder, s.stage, j);
        }
        const OpenFolder& from = u.incoming ? s.fresh : folder;
        const OpenFolder& to = u.incoming ? folder : s.old;
        if (u.action == Undo::MoveBack && !moveEntry(to, from, u.name)) return false;
        if (u.action == Undo::DropCopy && !to.removeFile(u.name)) return false;
    }
    if (!folder.sync() || !s.old.sync() || !s.fresh.sync()) return false;
    return dropJournal(folder, j.staging, [] {});
}

// Every new file is in place: the old ones go while the journal still says
// so, then the journal, then the staging folder.
bool finish(const OpenFolder& folder, const Staging& s, const QStringList& oldNames, const QString& staging,
            const std::function<void()>& step) {
    bool whole = true;
    if (s.old.isOpen())
        for (const QString& name : oldNames) {
            whole = s.old.removeFile(name) && whole;
            step();
        }
    return whole && (!s.old.isOpen() || s.old.sync()) && dropJournal(folder, staging, step);
}

// One recorded move still to be made, worked out before anything changes.
struct Forward {
    enum Action { Nothing, Move, DropSource } action = Nothing;
    bool incoming = false;
    QString name;
};

// A recorded move from (fromDir, name) to (toDir, name), to be made: the
// file that moved only at its source (to move, where nothing is in the way),
// or at its target (made), or at both, a rename by link cut between its
// halves (the source's name goes). Anything else is not what a replace
// leaves.
std::optional<Forward::Action> forwardOf(DiskModel& disk, const OpenFolder& fromDir, const OpenFolder& toDir,
                                         const Moved& m) {
    const Entry from = disk.at(fromDir, m.name), to = disk.at(toDir, m.name);
    if (from.kind == EntryKind::Unreadable || to.kind == EntryKind::Unreadable) return std::nullopt;
    if (from.plainFile() && from.inode == m.ino && !to.exists()) {
        disk.move(fromDir, toDir, m.name);
        return Forward::Move;
    }
    // Made: the source's name may since hold the new file of that name.
    if (to.plainFile() && to.inode == m.ino && (!from.exists() || from.inode != m.ino))
        return Forward::Nothing;
    if (from.sameFileAs(to) && from.links == 2 && from.inode == m.ino) {
        disk.drop(fromDir, m.name);
        return Forward::DropSource;
    }
    return std::nullopt;
}

// The old files out, then the new in, as the replace would have made them.
// Only where every move was recorded, and every recorded file is where a
// move leaves it, or, for a file that holds no database, was written anew
// or removed since the cut (by hand, by another program): an outgoing one
// the folder holds as another file with the bytes the recorded one held
// is that file to all who read it, and goes aside in its place (its
// number taken into j, adopted true: the journal records it before it
// moves); any other file the folder holds under the name of an incoming
// one is the newest and stays, and the archive's file of that name goes
// with the staging folder; an incoming one no longer staged was moved in,
// whatever the folder holds under its name now.
std::optional<std::vector<Forward>> planRollForward(const OpenFolder& folder, const Staging& s, Journal& j,
                                                    bool& adopted) {
    adopted = false;
    if (!s.consistent(false) || j.movedIn.size() != j.incoming.size() || !holdsOnlyItsOwn(s))
        return std::nullopt;
    DiskModel disk;
    std::vector<Forward> plan;
    for (Moved& m : j.movedOut) {
        auto action = forwardOf(disk, folder, s.old, m);
        const Entry here = disk.at(folder, m.name), aside = disk.at(s.old, m.name);
        if (!action && mayBeRewritten(m.name) && aside.kind == EntryKind::Missing) {
            if (here.plainFile() && !m.digest.isEmpty() && outgoingDigest(folder, m.name, here) == m.digest) {
                m.ino = here.inode;
                adopted = true;
                disk.move(folder, s.old, m.name);
                action = Forward::Move;
            } else if (here.kind == EntryKind::File || here.kind == EntryKind::Missing) {
                action = Forward::Nothing;
            }
        }
        if (!action) return std::nullopt;
        plan.push_back({*action, false, m.name});
    }
    for (const Moved& m : j.movedIn) {
        auto action = forwardOf(disk, s.fresh, folder, m);
        const Entry staged = disk.at(s.fresh, m.name), here = disk.at(folder, m.name);
        if (!action && mayBeRewritten(m.name) && here.kind == EntryKind::File) {
            if (staged.plainFile() && staged.inode == m.ino) {
                disk.drop(s.fresh, m.name);
                action = Forward::DropSource;
            } else if (staged.kind == EntryKind::Missing) {
                action = Forward::Nothing;
            }
        }
        if (!action && mayBeRewritten(m.name) && staged.kind == EntryKind::Missing &&
            here.kind == EntryKind::Missing)
            action = Forward::Nothing;
        if (!action) return std::nullopt;
        plan.push_back({*action, true, m.name});
    }
    return plan;
}

bool rollForward(const OpenFolder& folder, const Staging& s, Journal j, const std::vector<Forward>& plan) {
    for (const Forward& f : plan) {
        const OpenFolder& from = f.incoming ? s.fresh : folder;
        const OpenFolder& to = f.incoming ? folder : s.old;
        if (f.action == Forward::Move && !moveEntry(from, to, f.name)) return false;
        if (f.action == Forward::DropSource && !from.removeFile(f.name)) return false;
    }
    if (!folder.sync() || !s.old.sync() || !s.fresh.sync()) return false;
    j.state = kPlaced;
    j.share->state = kCopied;
    return writeJournal(folder, s.stage, j);
}

} // namespace

QString swapJournalPath(const QString& folder) {
    return platform::withTrailingSlash(folder) + kJournalName;
}

bool isSwapEntryName(const QString& name) {
    // A folder that ignores letter case opens the journal by any spelling
    // of its name: every such entry is taken as the journal is.
    return name.startsWith(kSwapPrefix) || name.compare(kJournalName, Qt::CaseInsensitive) == 0;
}

SwapResult swapFiles(const FolderSwap& swap, QString* failedName, const std::function<void()>& afterStep,
                     const SwapShare* shareCopy, int* failedError) {
    // Why a step failed, taken before what undoes it calls the system again.
    const auto noteError = [&] {
        if (failedError) *failedError = errno;
    };
    auto step = [&] {
        if (afterStep) afterStep();
    };
    auto refuse = [&](const QString& name) {
        if (failedName) *failedName = name;
        return SwapResult::RolledBack;
    };
    const QString folderPath = platform::withTrailingSlash(swap.folder);
    const OpenFolder folder(folderPath);
    const QString stagingName = QDir(swap.staging).dirName();
    if (!folder.isOpen() && failedError) *failedError = folder.openError();
    if (!folder.isOpen() || !isSwapStagingName(stagingName) ||
        QDir::cleanPath(swap.staging) != QDir::cleanPath(folderPath + stagingName))
        return refuse(QString());
    Staging s(folder, stagingName);
    if (!s.stage.isOpen()) {
        if (failedError) *failedError = s.error;
        return refuse(QString());
    }
    // From here the staging folder is ours: what it holds of a replace goes
    // with it.
    // error: why a look at name could not tell, where that refused it.
    auto drop = [&](const QString& name, int error = 0) {
        if (failedError && error != 0) *failedError = error;
        removeStaging(folder, stagingName);
        return refuse(name);
    };
    const auto unread = [](const Entry& e) { return e.kind == EntryKind::Unreadable ? e.error : 0; };
    Journal j{freshJournalId(), stagingName, kMoving, swap.outgoing, swap.incoming, {}, {}, std::nullopt};
    for (const QStringList* names : {&j.outgoing, &j.incoming}) {
        QSet<QString> seen;
        seen.reserve(names->size());
        for (const QString& name : *names) {
            if (!isMovedName(name) || seen.contains(name)) return drop(name);
            seen.insert(name);
        }
    }
    // Another replace's journal is the next start's to read.
    if (const Entry journal = folder.entry(kJournalName); journal.exists())
        return drop(kJournalName, unread(journal));
    if (!s.fresh.isOpen() || s.oldKind != EntryKind::Missing) return drop(QString(), s.error);
    // Only what a roll back may put back goes aside. Every move is
    // recorded before the first is made.
    for (const QString& name : j.outgoing) {
        const Entry e = folder.entry(name);
        if (e.exists() && !e.plainFile()) return drop(name, unread(e));
        if (e.exists()) j.movedOut.append({name, e.inode, outgoingDigest(folder, name, e)});
    }
    // The new files are on the disk before the journal names them: the
    // file system they are on is made durable once, not file by file.
    for (const QString& name : j.incoming) {
        const Entry e = s.fresh.entry(name);
        if (!e.plainFile()) return drop(name, unread(e));
        j.movedIn.append({name, e.inode, QString()});
    }
    if (shareCopy) {
        // The share's half is recorded whole before any of it is written:
        // the database's copy with the marks that tell a start whether it
        // went in, and every parts list with what its name holds now, so
        // that a start writes again only a list nobody saved since.
        const SwapShare& share = *shareCopy;
        ShareRecord r;
        r.database = share.database;
        r.copy = share.copy;
        r.partsFolder = share.partsFolder;
        r.state = kCopying;
        r.parts = share.parts;
        if (share.copy.isEmpty()) {
            if (share.parts.isEmpty()) return drop(QString());
        } else {
            if (!isMovedName(share.copy) || !s.fresh.entry(share.copy).plainFile()) return drop(share.copy);
            if (!markShare(r, s.fresh)) return drop(share.copy);
        }
        const OpenFolder parts(platform::withTrailingSlash(share.partsFolder));
        for (const QString& part : share.parts) {
            if (!s.fresh.entry(part).plainFile()) return drop(part);
            r.partsBefore << (parts.isOpen() ? listStateOf(parts, part.mid(kSharePrefix.size()))
                                             : kUnreadable);
        }
        j.share = r;
    }
    // From here a refusal gives the share its own mark back.
    auto dropMarked = [&] {
        noteError();
        if (j.share && j.share->marked) unmarkShare(*j.share);
        return drop(QString());
    };
    if ((!j.incoming.isEmpty() || j.share) && ::syncfs(s.fresh.descriptor()) != 0) return dropMarked();
    if (!s.stage.makeFolder(kOldFolder, true)) return dropMarked();
    s.old = s.stage.folder(kOldFolder);
    s.oldKind = EntryKind::Folder;
    s.oldEntries = platform::Found<QList<QByteArray>>::of({});
    if (!s.old.isOpen() || !s.fresh.sync() || !s.stage.sync() || !writeJournal(folder, s.stage, j)) {
        // Why, before the clearing up below calls the system again.
        const int error = s.old.isOpen() ? errno : s.old.openError();
        // A journal that stays speaks of the marks: they stay with it.
        folder.removeFile(kJournalName);
        const bool journalGone = folder.entry(kJournalName).kind == EntryKind::Missing;
        errno = error;
        return journalGone ? dropMarked() : drop(QString(), error);
    }
    step();

    auto fail = [&](const QString& name) {
        noteError();
        if (failedName) *failedName = name;
        const auto plan = planRollBack(folder, s, j);
        return plan && rollBack(folder, s, j, *plan) ? SwapResult::RolledBack : SwapResult::Stuck;
    };
    if (shareCopy) {
        const std::optional<QStringList> kept = shareCopy->run ? shareCopy->run() : QStringList();
        if (!kept) {
            // The copy failed whole: the share gets its own mark back.
            if (j.share->marked) unmarkShare(*j.share);
            return fail(shareCopy->copy);
        }
        // The copies kept for another try move in with the rest.
        for (const QString& name : *kept) {
            const Entry e = s.fresh.entry(name);
            if (j.incoming.contains(name)) continue;
            if (!isMovedName(name) || !e.plainFile()) return fail(name);
            j.incoming << name;
            j.movedIn.append({name, e.inode, QString()});
        }
        j.share->state = kCopied;
        if (!writeJournal(folder, s.stage, j)) return fail(QString());
        step();
    }
    // Each move as recorded: only the file the journal names moves; a move
    // that failed was not made, which the roll back reads from the disk.
    auto move = [&](const Moved& m, const OpenFolder& from, const OpenFolder& to) {
        const Entry e = from.entry(m.name);
        // A look that could not tell says why the move was not made.
        if (e.kind == EntryKind::Unreadable) errno = e.error;
        if (!e.plainFile() || e.inode != m.ino || !moveEntry(from, to, m.name)) return false;
        step();
        return true;
    };
    for (const Moved& m : std::as_const(j.movedOut))
        if (!move(m, folder, s.old)) return fail(m.name);
    if (!s.old.sync()) return fail(QString());
    for (const Moved& m : std::as_const(j.movedIn))
        if (!move(m, s.fresh, folder)) return fail(m.name);
    if (!folder.sync() || !s.old.sync() || !s.fresh.sync()) return fail(QString());
    j.state = kPlaced;
    if (!writeJournal(folder, s.stage, j)) {
        // Whatever reached the disk, the roll back rewrites it as "moving".
        j.state = kMoving;
        return fail(QString());
    }
    step();
    // A step of the clearing that fails leaves the journal: the next start
    // finishes it. The new files are in place either way.
    finish(folder, s, namesOf(j.movedOut), stagingName, step);
    return SwapResult::Done;
}

platform::Found<bool> swapPending(const QString& dir) {
    using Pending = platform::Found<bool>;
    const QString folderPath = platform::withTrailingSlash(dir);
    const OpenFolder folder(folderPath);
    if (folder.missing()) return Pending::of(false);
    const auto cannotTell = [&](int error, const QString& cause) {
        return Pending::failure(
            error, platform::cannotTellLine(QStringLiteral("フォルダ [ ") + folderPath + QStringLiteral(" ]"),
                                            cause));
    };
    if (!folder.isOpen()) return cannotTell(folder.openError(), folder.openCause());
    const Entry journal = folder.entry(kJournalName);
    if (journal.kind == EntryKind::Unreadable) return cannotTell(journal.error, journal.cause());
    if (journal.exists()) return Pending::of(true);
    const auto names = folder.nameBytes();
    if (!names.found()) return cannotTell(names.error(), names.cause());
    return Pending::of(std::any_of(names.value().cbegin(), names.value().cend(), [](const QByteArray& name) {
        return isSwapEntryName(QFile::decodeName(name));
    }));
}

SwapRecovery recoverSwap(const QString& dir, QString* blocking, SwapShareStop* shareStop,
                         const ShareQuestion& ask, SwapSettled* settledNow) {
    const QString folderPath = platform::withTrailingSlash(dir);
    auto stop = [&](const QString& name) {
        if (blocking) *blocking = folderPath + name;
        return SwapRecovery::Stuck;
    };
    const OpenFolder folder(folderPath);
    // A folder that could not be opened or listed is not a folder without
    // a restore to settle; one that is not there has none.
    if (folder.missing()) return SwapRecovery::Nothing;
    const platform::Found<QStringList> names = folder.names();
    if (!names.found()) {
        if (blocking)
            *blocking = platform::cannotTellLine(
                QStringLiteral("フォルダ [ ") + folderPath + QStringLiteral(" ]"), names.cause());
        return SwapRecovery::Unread;
    }

    // Everything is checked before anything changes.
    bool hasJournal = false;
    QStringList stagings;
    for (const QString& name : names.value()) {
        // What only looks like an entry of a replace, in another letter
        // case, stops the start as anything else a replace does not leave.
        if (!isSwapEntryName(name)) continue;
        const Entry e = folder.entry(name);
        if (name == kJournalName && e.kind == EntryKind::File)
            hasJournal = true;
        else if (isSwapStagingName(name) && e.kind == EntryKind::Folder)
            stagings << name;
        else
            return stop(name);
    }
    Journal j;
    Staging named;
    std::optional<std::vector<Undo>> plan;
    std::optional<std::vector<Forward>> forward;
    std::optional<QStringList> oldNames;
    bool partsAgain = false, shareOld = false, adopted = false;
    // The folder goes back while the share stays as it is: a roll back
    // begun, or a share that cannot tell beside files that cannot come in.
    bool folderBack = false, shareUnknown = false;
    // The person chose the archive's side: the share is not known to hold
    // its copy.
    bool chosen = false;
    // A share written with the archive's copy is not undone under it: what
    // lies where is said instead when the folder's part cannot follow.
    SwapShareStop unused;
    SwapShareStop& report = shareStop ? *shareStop : unused;
    auto describeShare = [&](bool copied) {
        report.database = j.share->database;
        report.copied = copied;
        report.copies.clear();
        report.parts.clear();
        for (const QString& part : j.share->parts)
            report.parts << platform::withTrailingSlash(j.share->partsFolder) + part.mid(kSharePrefix.size());
        for (const QString& copy : QStringList{j.share->copy} + j.share->parts) {
            if (copy.isEmpty()) continue;
            if (named.fresh.isOpen() && named.fresh.entry(copy).exists())
                report.copies << folderPath + j.staging + QLatin1Char('/') + kNewFolder + QLatin1Char('/') +
                                     copy;
            else if (folder.entry(copy).exists())
                report.copies << folderPath + copy;
        }
    };
    auto stopBesideShare = [&](bool copied, const QString& name) {
        describeShare(copied && !chosen);
        report.chosen = chosen;
        if (blocking && !copied) {
            *blocking = name;
            return SwapRecovery::Stuck;
        }
        return stop(name);
    };
    // The record of the settling could not be written or removed: said as
    // such, with why, nothing of the folder changed.
    auto recordStop = [&](bool removal) {
        report.record = folderPath + kSettledRecordName;
        report.recordRemoval = removal;
        report.recordCause = platform::errnoWords(errno, true);
        if (blocking) *blocking = report.record;
        return SwapRecovery::Stuck;
    };
    if (hasJournal) {
        if (!readJournal(folder, j)) return stop(kJournalName);
        if (stagings.contains(j.staging)) named = Staging(folder, j.staging);
        // A roll back begun is finished: an earlier start had chosen the
        // files of before, or the restore itself had failed after it.
        if (j.state == kMoving && j.share && j.back) {
            folderBack = true;
            describeShare(false);
        } else if (j.state == kMoving && j.share) {
            bool copied = j.share->state == kCopied;
            if (!copied && j.share->copy.isEmpty()) {
                // Parts lists only: each is written again from its copy.
                copied = partsAgain = true;
            } else if (!copied) {
                QString cause;
                const ShareFound found = shareFound(*j.share, &cause);
                if (found == ShareFound::Unreachable) {
                    // Nothing changes: the next start looks again.
                    describeShare(false);
                    report.unreachable = true;
                    report.cause = cause;
                    return stopBesideShare(false, j.share->database);
                }
                if (found == ShareFound::Unknown) {
                    // Only the person can say which; the share stays as it
                    // is. Asked only where the archive's files can still
                    // come in: else they go back, and the start says so.
                    describeShare(false);
                    Journal trial = j;
                    bool trialAdopted = false;
                    if (!planRollForward(folder, named, trial, trialAdopted)) {
                        folderBack = shareUnknown = true;
                    } else {
                        if (!ask) return stopBesideShare(false, j.share->database);
                        copied = chosen = ask(report);
                    }
                } else {
                    copied = found == ShareFound::Copied;
                    shareOld = !copied;
                }
                partsAgain = copied;
            }
            if (copied) {
                forward = planRollForward(folder, named, j, adopted);
                if (!forward) return stopBesideShare(true, kJournalName);
            }
        }
        if (!forward && j.state == kPlaced) {
            oldNames = checkPlaced(folder, named, j);
            if (!oldNames) return stop(kJournalName);
        } else if (!forward) {
            plan = planRollBack(folder, named, j);
            if (!plan) return stop(kJournalName);
        }
        if (named.stage.isOpen() && !holdsOnlyItsOwn(named)) return stop(j.staging);
        stagings.removeOne(j.staging);
    }
    // A staging folder no journal names held nothing but new files, unless
    // a person removed the journal of one that was moving.
    for (const QString& name : stagings) {
        const Staging s(folder, name);
        if (!s.consistent(true) || (s.oldEntries.found() && !s.oldEntries.value().isEmpty()) ||
            !holdsOnlyItsOwn(s))
            return stop(name);
    }

    // A record of this journal's settling is an earlier start's, cut off
    // before the journal went: this settling speaks for itself.
    if (hasJournal) {
        const std::optional<SettledRestore> earlier = settledRestore(folderPath);
        if (earlier && earlier->journalId == j.id && !removeRecord(folder)) return recordStop(true);
    }

    SwapRecovery result = SwapRecovery::Nothing;
    // What is to be told of the share once settled is recorded before the
    // journal goes, and dropped again where the settling stops.
    std::optional<SettledRestore> settled;
    auto stopSettling = [&](bool copied, const QString& name) {
        if (settled) folder.removeFile(kSettledRecordName);
        return stopBesideShare(copied, name);
    };
    // What this settling has to tell, as its record holds it.
    auto settledHere = [&] {
        SettledRestore told;
        told.database = j.share->database;
        told.journalId = j.id;
        told.staging = j.staging;
        return told;
    };
    if (forward) {
        // Made as the replace would have, then finished as a placed one.
        // A file taken for one moved aside is recorded before it moves.
        if (adopted && !writeJournal(folder, named.stage, j)) return stopBesideShare(true, kJournalName);
        SettledRestore told = settledHere();
        if (partsAgain && !writePartsAgain(*j.share, named.fresh, told, report.busyList))
            return stopBesideShare(true, kJournalName);
        if (!told.keptLists.isEmpty() || !told.removedLists.isEmpty()) {
            if (!recordSettled(folder, told)) return recordStop(false);
            settled = told;
        }
        if (!rollForward(folder, named, j, *forward)) return stopSettling(true, kJournalName);
        j.state = kPlaced;
        named = Staging(folder, j.staging);
        oldNames = checkPlaced(folder, named, j);
        if (!oldNames) return stopSettling(true, kJournalName);
    }
    if (hasJournal) {
        if (shareOld || folderBack) {
            SettledRestore told = settledHere();
            told.undone = shareOld;
            told.folderBack = folderBack;
            told.shareCopied = folderBack && j.share->state == kCopied;
            told.shareUnknown = shareUnknown;
            if (!recordSettled(folder, told)) return recordStop(false);
            settled = told;
        }
        const bool done =
            plan ? rollBack(folder, named, j, *plan) : finish(folder, named, *oldNames, j.staging, [] {});
        if (!done) {
            if (settled) folder.removeFile(kSettledRecordName);
            return forward ? stopBesideShare(true, kJournalName) : stop(kJournalName);
        }
        result = plan ? SwapRecovery::RolledBack : SwapRecovery::Finished;
        if (settledNow) settledNow->journalId = j.id;
        if (shareOld) {
            describeShare(false);
            report.old = true;
        }
    }
    for (const QString& name : stagings)
        if (removeStaging(folder, name) && settledNow) settledNow->leftovers << name;
    folder.sync();
    return result;
}

} // namespace store
