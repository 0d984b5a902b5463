#pragma once
// The names and marks of the lock folders (lock_directory.h): what a name
// beside a lock says, what stands in a lock folder and whether its holder
// runs, how a mark is made, and how a lock folder set aside is removed.
// Included only by the lock's own files.
#include "platform/file_lock.h"
#include "platform/open_folder.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace store::lock_marks {

// This computer's name, as marks and names set aside give it.
QString thisComputer();

// The name of a lock itself ("__BUSY__", "__BHN_BUSY__…", "__BMON_BUSY__…"),
// not of a registration, nor of anything beside a lock.
bool isLockName(const QString& name);

// Why a holder put a folder beside its lock under a name of its own: made
// and marked before it is renamed into place, renamed aside to be released,
// or taken over from a holder that ended.
const QString kNewTag = QStringLiteral("new");
const QString kGoneTag = QStringLiteral("gone");
const QString kStaleTag = QStringLiteral("stale");

// "<lock>.<why>-<process>-<time>-<n>@<computer>": the name says whose it is.
QString madeAsideName(const QString& lock, const QString& why);

struct MadeAside {
    qint64 process = 0;
    QString computer;
};

// What a name of that form says; nothing for any other name.
std::optional<MadeAside> madeAsideOf(const QString& name);

// The process of that number has ended (none of that number runs).
bool processGone(qint64 process);

// What the program puts into a lock folder: the holder's mark
// ("<process>@<computer>"); a mark a taker makes inside a lock it takes
// over where it stands, before it names it so (".mark-…@<computer>"); and
// what a holder leaves in place of its mark when it may not remove the
// folder (".released-…@<computer>"). Anything else is someone else's.
const QString kPlacingTag = QStringLiteral(".mark-");
const QString kReleasedTag = QStringLiteral(".released-");

struct InLock {
    enum Kind { Mark, Placing, Released, Foreign } kind = Foreign;
    qint64 process = 0;
    QString computer;
};

// What a name in a lock folder is, and whose.
InLock inLock(const QString& name);

// "<tag><process>-<time>-<n>@<computer>", a name of this process alone.
QString inLockName(const QString& tag);

// "、使用開始 [ <time> ]": when the holder of the mark took the lock, as
// the mark says it (by its holder's clock); empty where it says nothing.
QString takenSince(const platform::OpenFolder& lock, const QString& mark);

enum class Holder { Live, Ended, Unknown };

// Far longer than a holder or a taker leaves what it makes unheld: it locks
// the mark it makes at once, and has its folder marked or removed at once.
constexpr int kUnheldSeconds = 60;

// The holder (or taker) a mark in an open lock folder names. On this
// computer it runs while it holds its mark: a holder locks its mark before
// it writes it and keeps it locked until it is gone, so a written mark that
// no one holds is an ended holder's, whatever process has its number now
// (after a restart another program may). Another computer's cannot be
// asked. now: this computer's steady clock, by which a mark not yet
// written is watched.
Holder holderOf(const platform::OpenFolder& lock, const QString& name, const InLock& what,
                std::chrono::steady_clock::time_point now);

// What stands at a lock's name, judged entry by entry.
struct LockContents {
    platform::Entry entry; // the lock's own entry
    bool listed = false;   // a real folder whose names were read
    QStringList own;       // marks, marks being placed, releases
    QStringList foreign;   // anything else in it
    bool live = false;     // a holder or taker on this computer that runs
    bool unknown = false;  // one of another computer, or one that cannot be probed
    // Left only by holders and takers that ended, and by releases: free now.
    bool ended() const { return listed && foreign.isEmpty() && !own.isEmpty() && !live && !unknown; }
};

// What stands at name in folder, judged at now by this computer's steady clock.
LockContents contentsOf(const platform::OpenFolder& folder, const QString& name,
                        std::chrono::steady_clock::time_point now);

// Removes a lock folder set aside: the marks in it that no holder holds
// and the releases, then the folder, when nothing else is left in it.
bool removeLockFolder(const platform::OpenFolder& folder, const QString& name);

// A mark made in folder under a name of this taker's own, locked before it
// is written, written and made durable; null when it cannot be made.
std::unique_ptr<platform::FileLock> makeMark(const platform::OpenFolder& folder, const QString& name,
                                             const QByteArray& says);

// The file held at fd still stands at name in folder.
bool standsAt(const platform::OpenFolder& folder, const QString& name, int fd);

} // namespace store::lock_marks
