#pragma once
// What the lock folders (lock_directory.h) and the registration of running
// copies (copy_registration.h) both need: names of this start alone, the
// stamps and the access of the folders they make, the words their notices
// share, and a thread that renews on a period.
#include "platform/open_folder.h"
#include "store/lock_directory.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <sys/types.h>
#include <thread>

namespace store::locks {

// A time cut to whole even seconds: the stamps "USED_TIME.ixi" records,
// which installations compare, have two-second resolution.
QDateTime evenSeconds(QDateTime t);
// The stamp of the entry itself, in even seconds: a link's own, never its
// target's. Invalid when there is none.
QDateTime entryStamp(const platform::OpenFolder& folder, const QString& name);
// The last name of a path ("a/b/" gives "b").
QString fileNameOf(const QString& path);
// The clock with its empty functions given their defaults.
LockClock completed(LockClock c);
// A name of this process and start alone: its number, the time and a
// counter, so that a leftover of another process that had the same
// number is never taken for this one's.
QString uniqueTail();
// A user's name as the system knows it, else the number.
QString userName(uid_t user);
// What stands at the name of a lock or a registration folder when it is
// no folder, as a person reads it; empty for a folder or nothing.
QString notAFolderWords(const platform::Entry& e);
// Something at the name of a lock or a registration folder, or in a lock,
// that the program did not make there: what it is (sentence), whose, and
// what to do (then).
QString notMadeHere(const QString& sentence, const QStringList& owners, const QString& then);
// The same for the entry at path itself, of that kind (what).
QString entryNotMade(const QString& path, const QString& what, uid_t owner, const QString& then);
// Gives a folder this user made in home the write access home gives (mode)
// and home's group, so that every user who may make entries in home may
// make them in it too. A group this user is not in is refused, and the
// folder keeps its own.
void giveAccessOfHome(const platform::OpenFolder& home, const platform::OpenFolder& made, mode_t mode);
// The mode of an open folder (0755 when it cannot be read).
mode_t modeOf(const platform::OpenFolder& folder);
// A lock folder: the users who may write its folder may put their mark in
// it, so that a lock whose holder ended is taken over where it stands
// where they may not move another's folder (a folder with the sticky bit).
// Never sticky itself: a taker removes the mark of a holder that ended.
mode_t lockFolderMode(mode_t home);
// Why a call on the file system failed, as a person reads it.
QString causeOf(int error, bool writing);
// Why a folder could not be opened: ENOENT when it is not there.
int folderError(const QString& path);
// Why folder did not open: the error its open met, which a look now may
// not meet again.
int folderError(const platform::OpenFolder& folder);

// Whether what this process looks at under key (an entry by its device and
// number) has shown the same stamp at every look for at least seconds, as
// this computer's steady clock (now) measures it: the first look starts
// the watch, and a stamp that moved starts it anew. A stamp is only
// compared with itself, never with a clock: whichever computer or share
// wrote it, how old it looks says nothing. What has not been looked at for
// half an hour is forgotten.
bool watchedStill(const QString& key, const QDateTime& stamp, int seconds,
                  std::chrono::steady_clock::time_point now);
// The key of an entry for watchedStill: its device, its number and name.
QString watchKey(const platform::Entry& e, const QString& name);

// Calls tick every period until stopped; the wait ends at once on stop.
class Ticker {
public:
    void start(std::chrono::milliseconds period, std::function<void()> tick) {
        thread_ = std::jthread([period, tick = std::move(tick)](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any wake;
            std::unique_lock hold(m);
            while (!wake.wait_for(hold, stop, period, [] { return false; }) && !stop.stop_requested())
                tick();
        });
    }
    void stop() { thread_ = {}; }

private:
    std::jthread thread_;
};

} // namespace store::locks
