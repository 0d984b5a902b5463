#include "store/engine_files.h"

#include "store/engine_layer.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace store {
namespace engine_layer {

// ------------------------------------------------------------ the layer

sqlite3_vfs* below = nullptr; // the engine's usual layer
sqlite3_vfs layer;

// The system calls of the engine's usual layer, as it had them; ours stand
// in their place and pass through every call that is not for a file this
// layer is opening or removing right now.
OpenCall systemOpen = nullptr;
ChmodCall systemFchmod = nullptr;
UnlinkCall systemUnlink = nullptr;

// What was refused on this thread, and a journal this user cannot play
// back (said only once the engine has failed over it).
thread_local QString refused;
thread_local QString notPlayable;
// The errno of the last read, write, sync or cut of the engine's files that
// failed on this thread since forgetRefusedFile: the engine may report
// such a failure as another code (a page it could not read as damaged).
thread_local int failedCall = 0;

// rc as the engine's file gave it, the call's errno noted where it failed.
int noted(int rc) {
    if ((rc & 0xFF) == SQLITE_IOERR && rc != SQLITE_IOERR_SHORT_READ && errno != 0) failedCall = errno;
    return rc;
}

#ifdef MIRUSOKA_TEST_HOOKS
thread_local int countedScopes = 0;
#endif

void refuse(const QString& why) {
    refused = why;
}

// The database files the engine has open, for the files beside them.
std::mutex openDatabasesMutex;
std::vector<const LayerFile*> openDatabases;

// The file is one the engine has open as the database at path.
bool openAs(std::string_view path, const Identity& file) {
    const std::lock_guard<std::mutex> lock(openDatabasesMutex);
    return std::any_of(openDatabases.begin(), openDatabases.end(),
                       [&](const LayerFile* db) { return db->identity == file && path == db->path; });
}

// ------------------------------------------------------------ held journals

// Every journal the engine opens for writing is held by a descriptor of
// the layer's own from its open until the engine removes it: a commit is
// that removal, and the held descriptor reaches the very file that served
// it wherever its name went meanwhile (another member may rename files at
// the name of a shared folder). A journal file bears no lock of the
// engine's, so closing this descriptor drops none; a database file is
// never held so.
namespace {
std::mutex heldMutex;
std::vector<HeldJournal> heldJournals;
} // namespace

void hold(const char* path, int fd) {
    const std::lock_guard<std::mutex> lock(heldMutex);
    for (HeldJournal& h : heldJournals) {
        if (h.path != path) continue;
        ::close(std::exchange(h.fd, fd));
        return;
    }
    heldJournals.push_back(HeldJournal{path, fd});
}

std::optional<HeldJournal> takeHeld(std::string_view path) {
    const std::lock_guard<std::mutex> lock(heldMutex);
    const auto at = std::find_if(heldJournals.begin(), heldJournals.end(),
                                 [&](const HeldJournal& h) { return h.path == path; });
    if (at == heldJournals.end()) return std::nullopt;
    HeldJournal taken = *at;
    heldJournals.erase(at);
    return taken;
}

// Makes the journal at fd one that no one plays back: its header zeroed
// (a journal whose first byte is zero is passed over), as the engine's own
// journal modes that keep the file do; made durable where the engine asks
// its removal to be (durable). Where that cannot be done the header is put
// back, so that the journal stays one to play back: false.
bool makeIdle(int fd, bool durable) {
    char header[28];
    const ssize_t got = call::readAt(fd, header, sizeof header, 0);
    if (got < 0) return false;
    if (std::all_of(header, header + got, [](char c) { return c == 0; })) return true;
    static const char zeros[sizeof header] = {};
    if (call::writeAt(fd, zeros, std::size_t(got), 0) == got && (!durable || call::syncData(fd) == 0))
        return true;
    call::writeAt(fd, header, std::size_t(got), 0);
    return false;
}

// Removes the journal's name where it still is the file held at fd; a
// name that could not be looked at, or that another file stands at now,
// stays as it is (the journal is idle by then).
void removeNameOf(int fd, const char* path, int syncDir) {
    struct stat mine {};
    struct stat there {};
    if (call::status(fd, &mine) != 0 || call::statusAt(AT_FDCWD, path, &there) != 0) return;
    if (mine.st_dev != there.st_dev || mine.st_ino != there.st_ino) return;
    if (call::removeAt(AT_FDCWD, path) != 0 || (syncDir & 1) == 0) return;
    const Folder folder(placeOf(path).folder.constData());
    if (folder.fd() >= 0) call::sync(folder.fd());
}

} // namespace engine_layer

using namespace engine_layer;

#ifdef MIRUSOKA_TEST_HOOKS
EngineFileOpsCounted::EngineFileOpsCounted() {
    ++countedScopes;
}
EngineFileOpsCounted::~EngineFileOpsCounted() {
    --countedScopes;
}
#endif

const char* engineFileLayer() {
    static std::once_flag once;
    std::call_once(once, registerLayer);
    return layer.zName;
}

QString databaseEntryProblem(const platform::Entry& e) {
    return entryWords(e);
}

QString sideFileProblem(int folder, const QString& database, const QString& side, QString* unplayable,
                        bool* hot) {
    if (hot != nullptr) *hot = false;
    const QByteArray sideName = QFile::encodeName(side);
    const Side kind = sideOfName(std::string_view(sideName.constData(), std::size_t(sideName.size())))
                          .value_or(Side::Journal);
    struct stat db {};
    const bool databaseThere =
        ::fstatat(folder, QFile::encodeName(database).constData(), &db, AT_SYMLINK_NOFOLLOW) == 0;
    // Nothing is written beside a database that reaches another file: its
    // journal would be played into that file too.
    if (databaseThere) {
        const QString own = entryWords(platform::entryOf(db));
        if (!own.isEmpty()) return fileProblem(own);
    }
    const Descriptor fd(
        ::openat(folder, sideName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return QString();
        const QString words = failedOpenWords(folder, sideName.constData(), error);
        if (!words.isEmpty()) return sideProblem(kind, side, words);
        // One this user may not read is named by what its entry says; the
        // engine cannot open it either.
        if (error != EACCES || ::fstatat(folder, sideName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return sideProblem(kind, side, unreadableWords(error != EACCES ? error : errno));
        if (hot != nullptr) *hot = true;
    } else if (::fstat(fd.get(), &st) != 0) {
        return sideProblem(kind, side, unreadableWords(errno));
    } else if (nameless(st)) {
        // Gone from the name since it was opened: as a missing one.
        return QString();
    } else if (hot != nullptr) {
        *hot = mayBeHot(fd.get(), st);
    }
    if (!databaseThere) {
        const QString words = entryWords(platform::entryOf(st));
        // Without a database to judge it by, no writer of one left it.
        return sideProblem(kind, side, words.isEmpty() ? kForeignJournal : words);
    }
    const QString problem = judgeSide(fd.get(), st, db, kind, side, Narrowing::Assume, false);
    if (!problem.isEmpty()) return problem;
    if (unplayable != nullptr && kind == Side::Journal && !thisUserMayWrite(st))
        *unplayable = notPlayableBy(st, side);
    return QString();
}

bool removeIdleJournalOf(const char* databasePath) {
    const QByteArray journal = QByteArray(databasePath) + suffixOf(Side::Journal);
    const Place place = placeOf(journal.constData());
    const Folder folder(place.folder.constData());
    if (folder.fd() < 0) return false;
    Opening o;
    o.databasePath = databasePath;
    o.side = Side::Journal;
    return judgedRemove(folder.fd(), place.name, Side::Journal, o.databaseRule(), true) == Removal::Removed;
}

QString refusedFileCause(int code) {
    if (!refused.isEmpty()) return refused;
    return (code & 0xFF) == SQLITE_CANTOPEN ? notPlayable : QString();
}

int failedCallError() {
    return failedCall;
}

void forgetRefusedFile() {
    if (!refused.isEmpty()) refused.clear();
    if (!notPlayable.isEmpty()) notPlayable.clear();
    failedCall = 0;
}

} // namespace store
