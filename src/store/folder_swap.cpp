#include "store/folder_swap.h"

#include "platform/folders.h"
#include "store/backup_archive.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace store {
namespace {

const QString kMoving = QStringLiteral("moving");
const QString kPlaced = QStringLiteral("placed");
const QString kJournalName = kSwapPrefix + QStringLiteral("journal");
// In the staging folder: the new files, the old ones moved aside, and the
// next journal while it is written.
const QString kNewFolder = QStringLiteral("new");
const QString kOldFolder = QStringLiteral("old");
const QString kJournalDraft = QStringLiteral("journal");
// Far above any journal a replace writes.
constexpr qint64 kMaxJournalBytes = 1 << 20;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

QByteArray bytes(const QString& name) {
    return QFile::encodeName(name);
}

// A real folder of that name directly in dir; a link there fails.
Fd openFolderAt(int dir, const QString& name) {
    return Fd(::openat(dir, bytes(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool sync(const Fd& fd) {
    return fd && ::fsync(fd.get()) == 0;
}

// What has the name in dir, a link not followed.
struct Entry {
    enum Kind { Absent, File, Folder, Other, Unreadable } kind = Absent;
    dev_t dev = 0;
    quint64 ino = 0;
    nlink_t links = 0;
    bool present() const { return kind != Absent; }
    // A file no other name reaches: the only kind a replace moves, puts
    // back or keeps. A second link could lie outside the folder, and a
    // file put back through it would be someone else's.
    bool single() const { return kind == File && links == 1; }
    bool sameAs(const Entry& e) const {
        return kind == File && e.kind == File && dev == e.dev && ino == e.ino;
    }
};

Entry entryAt(int dir, const QString& name) {
    struct stat st {};
    if (::fstatat(dir, bytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {errno == ENOENT ? Entry::Absent : Entry::Unreadable};
    const Entry::Kind kind = S_ISREG(st.st_mode)   ? Entry::File
                             : S_ISDIR(st.st_mode) ? Entry::Folder
                                                   : Entry::Other;
    return {kind, st.st_dev, st.st_ino, st.st_nlink};
}

// A name the replace moves: one plain file name, never one of its own.
bool isMovedName(const QString& name) {
    return isSafeMemberName(name) && !name.startsWith(kSwapPrefix);
}

// Neither a database nor one of the engine's files beside one: a file
// whose content a recovery need not vouch for by its file number.
bool mayBeRewritten(const QString& name) {
    return !name.contains(QStringLiteral(".tvd"), Qt::CaseInsensitive);
}

// A move of one file, recorded before it is made, with the file's number on
// its file system: a rename keeps it, so the disk shows whether the move was
// made and that the file found is the one that moved. The device number is
// left out, as it may change when the disk is mounted again.
struct Moved {
    QString name;
    quint64 ino = 0;
};

QStringList namesOf(const QList<Moved>& moves) {
    QStringList names;
    for (const Moved& m : moves)
        names << m.name;
    return names;
}

struct Journal {
    QString staging; // its name in the folder
    QString state;
    QStringList outgoing, incoming;
    QList<Moved> movedOut, movedIn;
    // Written by a build that recorded no moves.
    bool unrecorded = false;
};

QJsonArray toJson(const QStringList& names) {
    QJsonArray a;
    for (const QString& n : names)
        a.append(n);
    return a;
}

// Every entry a plain name, none twice.
std::optional<QStringList> namesFromJson(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    const QJsonArray array = v.toArray();
    QStringList names;
    QSet<QString> seen;
    names.reserve(array.size());
    seen.reserve(array.size());
    for (const QJsonValue& n : array) {
        const QString name = n.toString();
        if (!n.isString() || !isMovedName(name) || seen.contains(name)) return std::nullopt;
        seen.insert(name);
        names << name;
    }
    return names;
}

QJsonArray toJson(const QList<Moved>& moves) {
    QJsonArray a;
    for (const Moved& m : moves)
        a.append(
            QJsonObject{{QStringLiteral("name"), m.name}, {QStringLiteral("ino"), QString::number(m.ino)}});
    return a;
}

std::optional<QList<Moved>> movesFromJson(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    const QJsonArray array = v.toArray();
    QList<Moved> moves;
    QSet<QString> seen;
    moves.reserve(array.size());
    seen.reserve(array.size());
    for (const QJsonValue& e : array) {
        const QJsonValue name = e.toObject().value(QStringLiteral("name"));
        bool ok = false;
        const quint64 ino = e.toObject().value(QStringLiteral("ino")).toString().toULongLong(&ok);
        if (!name.isString() || !isMovedName(name.toString()) || !ok || seen.contains(name.toString()))
            return std::nullopt;
        seen.insert(name.toString());
        moves.append({name.toString(), ino});
    }
    return moves;
}

bool subsetOf(const QStringList& part, const QStringList& whole) {
    const QSet<QString> all(whole.cbegin(), whole.cend());
    for (const QString& n : part)
        if (!all.contains(n)) return false;
    return true;
}

// The file number each recorded move names, by name.
QHash<QString, quint64> inodesOf(const QList<Moved>& moves) {
    QHash<QString, quint64> inodes;
    inodes.reserve(moves.size());
    for (const Moved& m : moves)
        inodes.insert(m.name, m.ino);
    return inodes;
}

bool writeAll(int fd, const QByteArray& data) {
    for (qsizetype at = 0; at < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + at, size_t(data.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
    }
    return true;
}

// Test hook: MIRUSOKA_TEST_SLOW_RENAME_MS makes every rename of a replace or
// a recovery wait that long first (at most a second), so that a test can
// start a second copy while the first is half-way. Unset, it costs nothing.
void slowRenameForTests() {
    static const int ms = std::clamp(qEnvironmentVariableIntValue("MIRUSOKA_TEST_SLOW_RENAME_MS"), 0, 1000);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Moves the entry of that name between two open folders, never over
// another.
bool moveEntry(int fromDir, int toDir, const QString& name) {
    slowRenameForTests();
    return platform::renameNoReplaceAt(fromDir, name, toDir, name) == platform::NoReplace::Placed;
}

// Written whole in the staging folder and renamed over the journal: a crash
// leaves the one before or this one, and no stray file beside it. The draft
// is always a file made new: whatever has its name is unlinked first, never
// opened, as a name found there may be a second link to someone else's file.
bool writeJournal(const Fd& folder, const Fd& stage, const Journal& j) {
    const QJsonObject o{
        {QStringLiteral("staging"), j.staging},           {QStringLiteral("state"), j.state},
        {QStringLiteral("out"), toJson(j.outgoing)},      {QStringLiteral("in"), toJson(j.incoming)},
        {QStringLiteral("movedOut"), toJson(j.movedOut)}, {QStringLiteral("movedIn"), toJson(j.movedIn)}};
    const QByteArray draft = bytes(kJournalDraft);
    if (::unlinkat(stage.get(), draft.constData(), 0) != 0 && errno != ENOENT) return false;
    {
        const Fd f(::openat(stage.get(), draft.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!f || !writeAll(f.get(), QJsonDocument(o).toJson(QJsonDocument::Compact)) || !sync(f))
            return false;
    }
    return ::renameat(stage.get(), draft.constData(), folder.get(), bytes(kJournalName).constData()) == 0 &&
           sync(folder);
}

// Only a journal a replace writes: a plain file with a staging folder of
// ours, plain names, and moves among the names it lists.
bool readJournal(const Fd& folder, Journal& j) {
    const Fd f(::openat(folder.get(), bytes(kJournalName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!f || ::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxJournalBytes)
        return false;
    QFile in;
    if (!in.open(f.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return false;
    const QJsonDocument doc = QJsonDocument::fromJson(in.read(kMaxJournalBytes + 1));
    if (!doc.isObject()) return false;
    const QJsonObject o = doc.object();
    j.staging = o.value(QStringLiteral("staging")).toString();
    j.state = o.value(QStringLiteral("state")).toString();
    const auto outgoing = namesFromJson(o.value(QStringLiteral("out")));
    const auto incoming = namesFromJson(o.value(QStringLiteral("in")));
    if (!isSwapStagingName(j.staging) || (j.state != kMoving && j.state != kPlaced) || !outgoing || !incoming)
        return false;
    j.outgoing = *outgoing;
    j.incoming = *incoming;
    const bool hasOut = o.contains(QStringLiteral("movedOut")), hasIn = o.contains(QStringLiteral("movedIn"));
    if (hasOut != hasIn) return false;
    j.unrecorded = !hasOut;
    if (j.unrecorded) return true;
    const auto movedOut = movesFromJson(o.value(QStringLiteral("movedOut")));
    const auto movedIn = movesFromJson(o.value(QStringLiteral("movedIn")));
    if (!movedOut || !movedIn || !subsetOf(namesOf(*movedOut), j.outgoing) ||
        !subsetOf(namesOf(*movedIn), j.incoming))
        return false;
    j.movedOut = *movedOut;
    j.movedIn = *movedIn;
    // "placed" is written once every new file has been moved in.
    return j.state != kPlaced || j.movedIn.size() == j.incoming.size();
}

// The names as text; nothing when one of them is not a name this program
// writes: bytes that are no valid text (a name made by another system)
// would not name the entry they came from once decoded.
std::optional<QStringList> plainNames(const QList<QByteArray>& entries) {
    QStringList names;
    names.reserve(entries.size());
    for (const QByteArray& b : entries) {
        const QString name = QFile::decodeName(b);
        if (bytes(name) != b) return std::nullopt;
        names << name;
    }
    return names;
}

// The staging folder of a replace and its two folders. "old" and "new" are
// opened only where they are real folders; a link or file there makes
// consistent() false.
struct Staging {
    Fd stage, old, fresh;
    Entry::Kind oldKind = Entry::Absent, freshKind = Entry::Absent;
    // What "old" holds, as the disk names it.
    std::optional<QList<QByteArray>> oldEntries;

    Staging() = default;
    Staging(const Fd& folder, const QString& name) : stage(openFolderAt(folder.get(), name)) {
        if (!stage) return;
        oldKind = entryAt(stage.get(), kOldFolder).kind;
        freshKind = entryAt(stage.get(), kNewFolder).kind;
        if (oldKind == Entry::Folder) old = openFolderAt(stage.get(), kOldFolder);
        if (freshKind == Entry::Folder) fresh = openFolderAt(stage.get(), kNewFolder);
        if (old) oldEntries = platform::entryNameBytesAt(old.get());
    }
    // Each of "old" and "new" a real folder, or, where allowed, absent.
    bool consistent(bool mayLack) const {
        auto fine = [&](Entry::Kind kind, const Fd& fd) {
            return kind == Entry::Folder ? bool(fd) : mayLack && kind == Entry::Absent;
        };
        return stage && fine(oldKind, old) && fine(freshKind, fresh) && (!old || oldEntries);
    }
};

// One recorded move undone, worked out before anything changes.
struct Undo {
    enum Action { Nothing, MoveBack, DropCopy } action = Nothing;
    bool incoming = false;
    QString name;
};

// The disk as the undo plan leaves it, read once per name.
class DiskModel {
public:
    Entry at(int dir, const QString& name) {
        const auto key = qMakePair(dir, name);
        auto it = seen_.find(key);
        if (it == seen_.end()) it = seen_.insert(key, entryAt(dir, name));
        return *it;
    }
    void move(int fromDir, int toDir, const QString& name) {
        seen_[qMakePair(toDir, name)] = at(fromDir, name);
        seen_[qMakePair(fromDir, name)] = Entry{};
    }
    void drop(int dir, const QString& name) { seen_[qMakePair(dir, name)] = Entry{}; }

private:
    QHash<QPair<int, QString>, Entry> seen_;
};

// A recorded move went from (fromDir, name) to (toDir, name). Made: only the
// target holds the file that moved, a file of one link. Not made: only the
// source. Both the same file and nothing else linked to it: a rename by
// link was cut between its two halves, and the copy goes. Anything else is
// not what a replace leaves.
std::optional<Undo::Action> undoOf(DiskModel& disk, int fromDir, int toDir, const Moved& m) {
    const Entry from = disk.at(fromDir, m.name), to = disk.at(toDir, m.name);
    if (from.kind == Entry::Unreadable || to.kind == Entry::Unreadable) return std::nullopt;
    if (!from.present() && to.single() && to.ino == m.ino) {
        disk.move(toDir, fromDir, m.name);
        return Undo::MoveBack;
    }
    if (from.present() && !to.present() && from.ino == m.ino) return Undo::Nothing;
    if (from.sameAs(to) && from.links == 2 && from.ino == m.ino) {
        disk.drop(toDir, m.name);
        return Undo::DropCopy;
    }
    return std::nullopt;
}

// A file that holds no database may have been written anew in the folder
// since the crash, by hand or by an older build's start: what the folder
// holds under the name then is the newest and stays, and the recorded file
// goes with the staging folder. folderDir is the folder, otherDir the
// staging side of the move ("new" for an incoming file, "old" for an
// outgoing one).
std::optional<Undo::Action> undoRewritten(DiskModel& disk, int folderDir, int otherDir, const Moved& m,
                                          bool incoming) {
    if (!mayBeRewritten(m.name)) return std::nullopt;
    const Entry here = disk.at(folderDir, m.name), there = disk.at(otherDir, m.name);
    if (here.kind != Entry::File || here.ino == m.ino || there.kind == Entry::Unreadable) return std::nullopt;
    if (!there.present()) return Undo::Nothing;
    if (!there.single() || there.ino != m.ino) return std::nullopt;
    // A new file still staged is removed with its folder, never in the folder.
    if (incoming) return Undo::Nothing;
    disk.drop(otherDir, m.name);
    return Undo::DropCopy;
}

// The new files out, then the old back, latest move first; every recorded
// move checked against the disk, and "old" left empty. Nothing when the
// disk does not agree with the journal.
std::optional<std::vector<Undo>> planRollBack(const Fd& folder, const Staging& s, const Journal& j) {
    if (!s.consistent(false)) return std::nullopt;
    std::vector<Undo> plan;
    if (j.unrecorded) {
        // Nothing can have moved while "old" is empty and every new file is
        // still staged; beyond that a journal of this form cannot be checked.
        if (!s.oldEntries->isEmpty()) return std::nullopt;
        for (const QString& name : j.incoming)
            if (entryAt(s.fresh.get(), name).kind != Entry::File) return std::nullopt;
        return plan;
    }
    // What "old" holds beyond the recorded moves is no old file of ours,
    // and a name that is not even text is none either.
    const std::optional<QStringList> oldNames = plainNames(*s.oldEntries);
    if (!oldNames) return std::nullopt;
    DiskModel disk;
    plan.reserve(j.movedIn.size() + j.movedOut.size());
    for (auto it = j.movedIn.crbegin(); it != j.movedIn.crend(); ++it) {
        auto action = undoOf(disk, s.fresh.get(), folder.get(), *it);
        if (!action) action = undoRewritten(disk, folder.get(), s.fresh.get(), *it, true);
        if (!action) return std::nullopt;
        plan.push_back({*action, true, it->name});
    }
    for (auto it = j.movedOut.crbegin(); it != j.movedOut.crend(); ++it) {
        auto action = undoOf(disk, folder.get(), s.old.get(), *it);
        if (!action) action = undoRewritten(disk, folder.get(), s.old.get(), *it, false);
        if (!action) return std::nullopt;
        plan.push_back({*action, false, it->name});
    }
    for (const QString& name : *oldNames)
        if (disk.at(s.old.get(), name).present()) return std::nullopt;
    return plan;
}

// Where the journal records the move of that name, the entry must be the
// file that moved.
bool isRecorded(const QHash<QString, quint64>& moves, const QString& name, const Entry& e) {
    const auto it = moves.constFind(name);
    return it != moves.cend() && e.present() && e.ino == *it;
}

// Every new file in the folder, each a file of one link, and none left
// staged, and "old" holding only files recorded as moved aside: only then
// may the old go. Gives the names in "old", to be removed.
std::optional<QStringList> checkPlaced(const Fd& folder, const Staging& s, const Journal& j) {
    if (s.stage && !s.consistent(true)) return std::nullopt;
    const QHash<QString, quint64> movedIn = inodesOf(j.movedIn), movedOut = inodesOf(j.movedOut);
    for (const QString& name : j.incoming) {
        const Entry e = entryAt(folder.get(), name);
        // A file that holds no database and was written anew (or removed)
        // since is no reason to keep the old files.
        const bool rewritten = mayBeRewritten(name) && (e.kind == Entry::File || e.kind == Entry::Absent);
        if ((!rewritten && (!e.single() || (!j.unrecorded && !isRecorded(movedIn, name, e)))) ||
            (s.fresh && entryAt(s.fresh.get(), name).kind != Entry::Absent))
            return std::nullopt;
    }
    if (!s.oldEntries) return QStringList();
    const std::optional<QStringList> oldNames = plainNames(*s.oldEntries);
    if (!oldNames) return std::nullopt;
    const QSet<QString> outgoing(j.outgoing.cbegin(), j.outgoing.cend());
    for (const QString& name : *oldNames)
        if (j.unrecorded ? !outgoing.contains(name) : !isRecorded(movedOut, name, entryAt(s.old.get(), name)))
            return std::nullopt;
    return oldNames;
}

// The journal goes once the folder is whole, the staging folder after it:
// a staging folder no journal names then never holds an old file.
bool dropJournal(const Fd& folder, const QString& staging, const std::function<void()>& step) {
    if (::unlinkat(folder.get(), bytes(kJournalName).constData(), 0) != 0 && errno != ENOENT) return false;
    sync(folder);
    step();
    platform::removeEntryAt(folder.get(), staging);
    sync(folder);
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
bool rollBack(const Fd& folder, const Staging& s, Journal j, const std::vector<Undo>& plan) {
    j.state = kMoving;
    bool newFilesOut = false;
    for (const Undo& u : plan) {
        if (!u.incoming && !newFilesOut) {
            newFilesOut = true;
            j.movedIn.clear();
            // A journal that cannot be written now (a full disk) is removed
            // at the end all the same; only a crash before that finds the
            // one before, which stops that start.
            if (!sync(folder) || !sync(s.fresh)) return false;
            writeJournal(folder, s.stage, j);
        }
        const int from = u.incoming ? s.fresh.get() : folder.get();
        const int to = u.incoming ? folder.get() : s.old.get();
        if (u.action == Undo::MoveBack && !moveEntry(to, from, u.name)) return false;
        if (u.action == Undo::DropCopy && ::unlinkat(to, bytes(u.name).constData(), 0) != 0) return false;
    }
    if (!sync(folder) || !sync(s.old) || !sync(s.fresh)) return false;
    return dropJournal(folder, j.staging, [] {});
}

// Every new file is in place: the old ones go while the journal still says
// so, then the journal, then the staging folder.
bool finish(const Fd& folder, const Staging& s, const QStringList& oldNames, const QString& staging,
            const std::function<void()>& step) {
    bool whole = true;
    if (s.old)
        for (const QString& name : oldNames) {
            whole = platform::removeEntryAt(s.old.get(), name) && whole;
            step();
        }
    return whole && (!s.old || sync(s.old)) && dropJournal(folder, staging, step);
}

} // namespace

QString swapJournalPath(const QString& folder) {
    return platform::withTrailingSlash(folder) + kJournalName;
}

bool isSwapStagingName(const QString& name) {
    if (!name.startsWith(kSwapPrefix) || name == kJournalName) return false;
    const QStringView rest = QStringView(name).mid(kSwapPrefix.size());
    if (rest.isEmpty() || rest.size() > 64) return false;
    for (const QChar c : rest)
        if (c.unicode() > 0x7F || !c.isLetterOrNumber()) return false;
    return true;
}

SwapResult swapFiles(const FolderSwap& swap, QString* failedName, const std::function<void()>& afterStep) {
    auto step = [&] {
        if (afterStep) afterStep();
    };
    auto refuse = [&](const QString& name) {
        if (failedName) *failedName = name;
        return SwapResult::RolledBack;
    };
    const QString folderPath = platform::withTrailingSlash(swap.folder);
    const Fd folder(::open(bytes(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QString stagingName = QDir(swap.staging).dirName();
    if (!folder || !isSwapStagingName(stagingName) ||
        QDir::cleanPath(swap.staging) != QDir::cleanPath(folderPath + stagingName))
        return refuse(QString());
    Staging s(folder, stagingName);
    if (!s.stage) return refuse(QString());
    // From here the staging folder is ours: it goes with whatever it holds.
    auto drop = [&](const QString& name) {
        platform::removeEntryAt(folder.get(), stagingName);
        return refuse(name);
    };
    Journal j{stagingName, kMoving, swap.outgoing, swap.incoming, {}, {}, false};
    for (const QStringList* names : {&j.outgoing, &j.incoming})
        for (const QString& name : *names)
            if (!isMovedName(name) || names->count(name) != 1) return drop(name);
    // Another replace's journal is the next start's to read.
    if (entryAt(folder.get(), kJournalName).present()) return drop(kJournalName);
    if (!s.fresh || s.oldKind != Entry::Absent) return drop(QString());
    // Only what a roll back may put back goes aside.
    for (const QString& name : j.outgoing) {
        const Entry e = entryAt(folder.get(), name);
        if (e.present() && !e.single()) return drop(name);
    }
    // The new files are on the disk before the journal names them.
    for (const QString& name : j.incoming) {
        const Fd f(::openat(s.fresh.get(), bytes(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!f || ::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || !sync(f))
            return drop(name);
    }
    if (::mkdirat(s.stage.get(), bytes(kOldFolder).constData(), 0700) != 0) return drop(QString());
    s.old = openFolderAt(s.stage.get(), kOldFolder);
    s.oldKind = Entry::Folder;
    s.oldEntries = QList<QByteArray>();
    if (!s.old || !sync(s.fresh) || !sync(s.stage) || !writeJournal(folder, s.stage, j)) {
        ::unlinkat(folder.get(), bytes(kJournalName).constData(), 0);
        return drop(QString());
    }
    step();

    auto fail = [&](const QString& name) {
        if (failedName) *failedName = name;
        const auto plan = planRollBack(folder, s, j);
        return plan && rollBack(folder, s, j, *plan) ? SwapResult::RolledBack : SwapResult::Stuck;
    };
    // Each move is recorded, then made; a move that failed was not made.
    auto move = [&](QList<Moved>& moved, int from, int to, const QString& name) {
        const Entry e = entryAt(from, name);
        if (!e.single()) return false;
        moved.append({name, e.ino});
        if (!writeJournal(folder, s.stage, j)) {
            moved.removeLast();
            return false;
        }
        step();
        if (!moveEntry(from, to, name)) {
            moved.removeLast();
            return false;
        }
        step();
        return true;
    };
    for (const QString& name : j.outgoing) {
        const Entry e = entryAt(folder.get(), name);
        if (e.kind == Entry::Absent) continue;
        if (!move(j.movedOut, folder.get(), s.old.get(), name) || !sync(s.old)) return fail(name);
    }
    for (const QString& name : j.incoming)
        if (!move(j.movedIn, s.fresh.get(), folder.get(), name)) return fail(name);
    if (!sync(folder) || !sync(s.old) || !sync(s.fresh)) return fail(QString());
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

bool swapPending(const QString& dir) {
    const QByteArray folderPath = bytes(platform::withTrailingSlash(dir));
    struct stat st {};
    if (::fstatat(AT_FDCWD, (folderPath + bytes(kJournalName)).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    const Fd folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return false;
    const auto names = platform::entryNameBytesAt(folder.get());
    if (!names) return false;
    const QByteArray prefix = bytes(kSwapPrefix);
    return std::any_of(names->cbegin(), names->cend(),
                       [&](const QByteArray& name) { return name.startsWith(prefix); });
}

SwapRecovery recoverSwap(const QString& dir, QString* blocking) {
    const QString folderPath = platform::withTrailingSlash(dir);
    auto stop = [&](const QString& name) {
        if (blocking) *blocking = folderPath + name;
        return SwapRecovery::Stuck;
    };
    const Fd folder(::open(bytes(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return SwapRecovery::Nothing;
    const std::optional<QStringList> names = platform::entryNamesAt(folder.get());
    if (!names) return SwapRecovery::Nothing;

    // Everything is checked before anything changes.
    bool hasJournal = false;
    QStringList stagings;
    for (const QString& name : *names) {
        if (!name.startsWith(kSwapPrefix)) continue;
        const Entry e = entryAt(folder.get(), name);
        if (name == kJournalName && e.kind == Entry::File)
            hasJournal = true;
        else if (isSwapStagingName(name) && e.kind == Entry::Folder)
            stagings << name;
        else
            return stop(name);
    }
    Journal j;
    Staging named;
    std::optional<std::vector<Undo>> plan;
    std::optional<QStringList> oldNames;
    if (hasJournal) {
        if (!readJournal(folder, j)) return stop(kJournalName);
        if (stagings.contains(j.staging)) named = Staging(folder, j.staging);
        if (j.state == kPlaced) {
            oldNames = checkPlaced(folder, named, j);
            if (!oldNames) return stop(kJournalName);
        } else {
            plan = planRollBack(folder, named, j);
            if (!plan) return stop(kJournalName);
        }
        stagings.removeOne(j.staging);
    }
    // A staging folder no journal names held nothing but new files, unless
    // a person removed the journal of one that was moving.
    for (const QString& name : stagings) {
        const Staging s(folder, name);
        if (!s.consistent(true) || (s.oldEntries && !s.oldEntries->isEmpty())) return stop(name);
    }

    SwapRecovery result = SwapRecovery::Nothing;
    if (hasJournal) {
        const bool done =
            plan ? rollBack(folder, named, j, *plan) : finish(folder, named, *oldNames, j.staging, [] {});
        if (!done) return stop(kJournalName);
        result = plan ? SwapRecovery::RolledBack : SwapRecovery::Finished;
    }
    for (const QString& name : stagings)
        platform::removeEntryAt(folder.get(), name);
    sync(folder);
    return result;
}

SwapPlaces swapPlaces(const QString& dir) {
    SwapPlaces places;
    const QString folderPath = platform::withTrailingSlash(dir);
    const Fd folder(::open(bytes(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return places;
    const std::optional<QStringList> names = platform::entryNamesAt(folder.get());
    if (!names) return places;
    QStringList stagings;
    for (const QString& name : *names)
        if (isSwapStagingName(name)) stagings << name;
    stagings.sort();
    for (const QString& name : std::as_const(stagings)) {
        const Staging s(folder, name);
        auto add = [&](QStringList& to, const Fd& fd, const QString& sub) {
            const auto entries = fd ? platform::entryNameBytesAt(fd.get()) : std::nullopt;
            if (entries && !entries->isEmpty())
                to << folderPath + name + QLatin1Char('/') + sub + QLatin1Char('/');
        };
        add(places.old, s.old, kOldFolder);
        add(places.fresh, s.fresh, kNewFolder);
    }
    return places;
}

} // namespace store
