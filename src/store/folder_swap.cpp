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
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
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
    bool present() const { return kind != Absent; }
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
    return {kind, st.st_dev, st.st_ino};
}

// A name the replace moves: one plain file name, never one of its own.
bool isMovedName(const QString& name) {
    return isSafeMemberName(name) && !name.startsWith(kSwapPrefix);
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
    QStringList names;
    for (const QJsonValue& n : v.toArray()) {
        if (!n.isString() || !isMovedName(n.toString()) || names.contains(n.toString())) return std::nullopt;
        names << n.toString();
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
    QList<Moved> moves;
    for (const QJsonValue& e : v.toArray()) {
        const QJsonValue name = e.toObject().value(QStringLiteral("name"));
        bool ok = false;
        const quint64 ino = e.toObject().value(QStringLiteral("ino")).toString().toULongLong(&ok);
        if (!name.isString() || !isMovedName(name.toString()) || !ok ||
            namesOf(moves).contains(name.toString()))
            return std::nullopt;
        moves.append({name.toString(), ino});
    }
    return moves;
}

bool subsetOf(const QStringList& part, const QStringList& whole) {
    for (const QString& n : part)
        if (!whole.contains(n)) return false;
    return true;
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

// Written whole in the staging folder and renamed over the journal: a crash
// leaves the one before or this one, and no stray file beside it.
bool writeJournal(const Fd& folder, const Fd& stage, const Journal& j) {
    const QJsonObject o{
        {QStringLiteral("staging"), j.staging},           {QStringLiteral("state"), j.state},
        {QStringLiteral("out"), toJson(j.outgoing)},      {QStringLiteral("in"), toJson(j.incoming)},
        {QStringLiteral("movedOut"), toJson(j.movedOut)}, {QStringLiteral("movedIn"), toJson(j.movedIn)}};
    const QByteArray draft = bytes(kJournalDraft);
    {
        const Fd f(::openat(stage.get(), draft.constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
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

// The staging folder of a replace and its two folders. "old" and "new" are
// opened only where they are real folders; a link or file there makes
// consistent() false.
struct Staging {
    Fd stage, old, fresh;
    Entry::Kind oldKind = Entry::Absent, freshKind = Entry::Absent;
    std::optional<QStringList> oldNames; // what "old" holds

    Staging() = default;
    Staging(const Fd& folder, const QString& name) : stage(openFolderAt(folder.get(), name)) {
        if (!stage) return;
        oldKind = entryAt(stage.get(), kOldFolder).kind;
        freshKind = entryAt(stage.get(), kNewFolder).kind;
        if (oldKind == Entry::Folder) old = openFolderAt(stage.get(), kOldFolder);
        if (freshKind == Entry::Folder) fresh = openFolderAt(stage.get(), kNewFolder);
        if (old) oldNames = platform::entryNamesAt(old.get());
    }
    // Each of "old" and "new" a real folder, or, where allowed, absent.
    bool consistent(bool mayLack) const {
        auto fine = [&](Entry::Kind kind, const Fd& fd) {
            return kind == Entry::Folder ? bool(fd) : mayLack && kind == Entry::Absent;
        };
        return stage && fine(oldKind, old) && fine(freshKind, fresh) && (!old || oldNames);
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
// target holds the file that moved. Not made: only the source. Both the
// same file: a rename by link was cut between its two halves, and the copy
// goes. Anything else is not what a replace leaves.
std::optional<Undo::Action> undoOf(DiskModel& disk, int fromDir, int toDir, const Moved& m, bool mustBeFile) {
    const Entry from = disk.at(fromDir, m.name), to = disk.at(toDir, m.name);
    if (from.kind == Entry::Unreadable || to.kind == Entry::Unreadable) return std::nullopt;
    if (!from.present() && to.present() && to.ino == m.ino && (!mustBeFile || to.kind == Entry::File)) {
        disk.move(toDir, fromDir, m.name);
        return Undo::MoveBack;
    }
    if (from.present() && !to.present() && from.ino == m.ino) return Undo::Nothing;
    if (from.sameAs(to) && from.ino == m.ino) {
        disk.drop(toDir, m.name);
        return Undo::DropCopy;
    }
    return std::nullopt;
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
        if (!s.oldNames->isEmpty()) return std::nullopt;
        for (const QString& name : j.incoming)
            if (entryAt(s.fresh.get(), name).kind != Entry::File) return std::nullopt;
        return plan;
    }
    DiskModel disk;
    for (auto it = j.movedIn.crbegin(); it != j.movedIn.crend(); ++it) {
        const auto action = undoOf(disk, s.fresh.get(), folder.get(), *it, true);
        if (!action) return std::nullopt;
        plan.push_back({*action, true, it->name});
    }
    for (auto it = j.movedOut.crbegin(); it != j.movedOut.crend(); ++it) {
        const auto action = undoOf(disk, folder.get(), s.old.get(), *it, false);
        if (!action) return std::nullopt;
        plan.push_back({*action, false, it->name});
    }
    // What "old" holds beyond the recorded moves is no old file of ours.
    for (const QString& name : *s.oldNames)
        if (disk.at(s.old.get(), name).present()) return std::nullopt;
    return plan;
}

// Where the journal records the move of that name, the entry must be the
// file that moved.
bool isRecorded(const QList<Moved>& moves, const QString& name, const Entry& e) {
    for (const Moved& m : moves)
        if (m.name == name) return e.present() && e.ino == m.ino;
    return false;
}

// Every new file in the folder and none left staged, and "old" holding only
// files recorded as moved aside: only then may the old go.
bool checkPlaced(const Fd& folder, const Staging& s, const Journal& j) {
    if (s.stage && !s.consistent(true)) return false;
    for (const QString& name : j.incoming) {
        const Entry e = entryAt(folder.get(), name);
        if (e.kind != Entry::File || (!j.unrecorded && !isRecorded(j.movedIn, name, e)) ||
            (s.fresh && entryAt(s.fresh.get(), name).kind != Entry::Absent))
            return false;
    }
    if (!s.oldNames) return true;
    for (const QString& name : *s.oldNames)
        if (j.unrecorded ? !j.outgoing.contains(name)
                         : !isRecorded(j.movedOut, name, entryAt(s.old.get(), name)))
            return false;
    return true;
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

// Carries out a checked plan, writing the journal as moves are undone so
// that it never records a new file as in once it is staged again.
bool rollBack(const Fd& folder, const Staging& s, Journal j, const std::vector<Undo>& plan) {
    j.state = kMoving;
    for (const Undo& u : plan) {
        const int from = u.incoming ? s.fresh.get() : folder.get();
        const int to = u.incoming ? folder.get() : s.old.get();
        if (u.action == Undo::MoveBack &&
            platform::renameNoReplaceAt(to, u.name, from, u.name) != platform::NoReplace::Placed)
            return false;
        if (u.action == Undo::DropCopy && ::unlinkat(to, bytes(u.name).constData(), 0) != 0) return false;
        (u.incoming ? j.movedIn : j.movedOut).removeLast();
        // A journal that cannot be written now (a full disk) is removed at
        // the end all the same; only a crash before that finds it behind.
        if (u.action != Undo::Nothing) writeJournal(folder, s.stage, j);
    }
    if (!sync(folder) || !sync(s.old) || !sync(s.fresh)) return false;
    return dropJournal(folder, j.staging, [] {});
}

// Every new file is in place: the old ones go while the journal still says
// so, then the journal, then the staging folder.
bool finish(const Fd& folder, const Staging& s, const QString& staging, const std::function<void()>& step) {
    bool whole = true;
    if (s.old && s.oldNames)
        for (const QString& name : *s.oldNames) {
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
    // The new files are on the disk before the journal names them.
    for (const QString& name : j.incoming) {
        const Fd f(::openat(s.fresh.get(), bytes(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!f || ::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode) || !sync(f)) return drop(name);
    }
    if (::mkdirat(s.stage.get(), bytes(kOldFolder).constData(), 0700) != 0) return drop(QString());
    s.old = openFolderAt(s.stage.get(), kOldFolder);
    s.oldKind = Entry::Folder;
    s.oldNames = QStringList();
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
        if (e.kind == Entry::Unreadable) return false;
        moved.append({name, e.ino});
        if (!writeJournal(folder, s.stage, j)) {
            moved.removeLast();
            return false;
        }
        step();
        if (platform::renameNoReplaceAt(from, name, to, name) != platform::NoReplace::Placed) {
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
    s.oldNames = namesOf(j.movedOut);
    // A step of the clearing that fails leaves the journal: the next start
    // finishes it. The new files are in place either way.
    finish(folder, s, stagingName, step);
    return SwapResult::Done;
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
    if (hasJournal) {
        if (!readJournal(folder, j)) return stop(kJournalName);
        if (stagings.contains(j.staging)) named = Staging(folder, j.staging);
        if (j.state == kPlaced) {
            if (!checkPlaced(folder, named, j)) return stop(kJournalName);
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
        if (!s.consistent(true) || (s.oldNames && !s.oldNames->isEmpty())) return stop(name);
    }

    SwapRecovery result = SwapRecovery::Nothing;
    if (hasJournal) {
        const bool done = plan ? rollBack(folder, named, j, *plan) : finish(folder, named, j.staging, [] {});
        if (!done) return stop(kJournalName);
        result = plan ? SwapRecovery::RolledBack : SwapRecovery::Finished;
    }
    for (const QString& name : stagings)
        platform::removeEntryAt(folder.get(), name);
    sync(folder);
    return result;
}

} // namespace store
