// Which file the engine may open, decided on the descriptor the layer
// opened in its place (engine_files.h).
#include "store/engine_layer.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace store::engine_layer {

// ------------------------------------------------------------ looks

// What the engine's last look on this thread found, judged (Looked,
// engine_layer.h), until the open that follows it or any other step.
thread_local std::optional<Looked> looked;

void forgetLook() {
    if (looked) looked.reset();
}

// ------------------------------------------------------------ opens

// What this layer is opening or removing on this thread, inside a call to
// the engine's usual layer (Opening, engine_layer.h); none outside one.
thread_local Opening* opening = nullptr;

namespace {

// Fails an open or removal of the engine's: the cause kept, and EISDIR,
// on which the engine does not try again read-only.
int refusedCall(Opening& o, const QString& why) {
    o.refusal = why;
    refuse(why);
    errno = EISDIR;
    return -1;
}

// The side file accepted at fd, as the engine asked (writing: for
// writing); a journal for writing is held from now on. The descriptor, or
// -1 where no descriptor of the layer's own could be had.
int accept(Opening& o, int fd, bool writing) {
    o.accepted = fd;
    if (o.side != Side::Journal || !writing || !o.forWriting) return fd;
    const int copy = call::duplicate(fd);
    if (copy < 0) {
        const int error = errno;
        ::close(fd);
        o.accepted = -1;
        errno = error;
        return -1;
    }
    if (o.heldCopy >= 0) ::close(o.heldCopy);
    o.heldCopy = copy;
    return fd;
}

} // namespace

// Opens the file of the opening as the engine asks (flags, mode), judged by
// its descriptor before the engine reads or writes a byte. The name is
// opened relative to its folder, never following a link and never
// blocking (a pipe or a device); a missing one asked for is made new, and
// made the database's. A refusal closes what was opened. After a look the
// file it judged is taken, or its refusal given, and nothing is made.
int judgedOpen(Opening& o, const char* path, int flags, int mode) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (o.looked) {
        if (!o.looked->refusal().isEmpty()) return refusedCall(o, o.looked->refusal());
        if (writing && !o.looked->writable()) {
            // The engine tries again read-only.
            errno = failedCall = EACCES;
            return -1;
        }
        o.acceptedGroup = o.looked->group();
        o.databaseStatus = o.looked->database();
        const int fd = o.looked->take();
        o.looked.reset();
        return accept(o, fd, writing);
    }
    if (o.afterLook) flags &= ~O_CREAT;
    const Place place = placeOf(path);
    const Folder folder(place.folder.constData());
    const QString name = QFile::decodeName(place.name);
    const auto problemOf = [&](const QString& words) {
        return o.side ? sideProblem(*o.side, name, words) : fileProblem(words);
    };
    if (folder.fd() < 0) {
        // A folder that could not be opened says nothing of the file's
        // write access: the engine is told why, never left to open the file
        // read-only at a second try.
        const int error = errno;
        if (error == ENOENT) return -1;
        QString words = platform::errnoWords(error);
        if (words.endsWith(QStringLiteral("。"))) words.chop(1);
        return refusedCall(o, problemOf(words));
    }
    struct stat database {};
    if (o.side) {
        const QByteArray databaseName = place.name.chopped(qsizetype(std::strlen(suffixOf(*o.side))));
        const QString problem =
            judgeDatabaseBeside(folder.fd(), databaseName, *o.side, name, o.databaseRule(), database);
        if (!problem.isEmpty()) return refusedCall(o, problem);
    }
    const int asked = (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    bool created = false;
    struct stat st {};
    // Made new where it is missing, never opened over what stands there;
    // what stands there is opened as it is. A journal is missing at nearly
    // every save and a database there at nearly every open: each is tried
    // first as it most likely is. A name made or removed between two
    // tries, or taken from the file just opened, is tried again, a few
    // times.
    bool make = (flags & O_CREAT) != 0 && o.side.has_value();
    for (int attempt = 0; attempt < 16; ++attempt) {
        fd = call::openAt(folder.fd(), place.name.constData(), make ? asked | O_CREAT | O_EXCL : asked, mode);
        if (fd < 0) {
            if ((flags & O_CREAT) == 0 || errno != (make ? EEXIST : ENOENT)) break;
            make = !make;
            continue;
        }
        if (call::status(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            return refusedCall(o, problemOf(unreadableWords(error)));
        }
        if (!nameless(st)) {
            created = make;
            break;
        }
        ::close(fd);
        fd = -1;
        errno = ENOENT;
    }
    if (fd < 0) {
        const int error = errno;
        QString words =
            error == EEXIST ? unreadableWords() : failedOpenWords(folder.fd(), place.name.constData(), error);
        // The engine opens read-only what it could not open to write; only
        // a refusal of writing says that the file is one to read only. A
        // read error, a full disk or descriptors used up are said as they
        // are, never taken for a read-only file.
        if (words.isEmpty() && writing && error != EACCES && error != EPERM && error != EROFS &&
            error != ENOENT) {
            words = platform::errnoWords(error);
            if (words.endsWith(QStringLiteral("。"))) words.chop(1);
        }
        if (words.isEmpty()) {
            // A refusal of writing is why the file opens read-only.
            if (writing && error != ENOENT) failedCall = error;
            errno = error;
            return -1;
        }
        return refusedCall(o, problemOf(words));
    }
    Descriptor opened(fd);
    if (!o.side) {
        const QString kind = entryWords(platform::entryOf(st));
        if (!kind.isEmpty()) return refusedCall(o, fileProblem(kind));
        o.opened = Identity{st.st_dev, st.st_ino};
    } else {
        const QString problem = judgeSide(fd, st, database, *o.side, name, Narrowing::Apply, created);
        if (!problem.isEmpty()) return refusedCall(o, problem);
        if (*o.side == Side::Journal && !thisUserMayWrite(st)) notPlayable = notPlayableBy(st, name);
        o.acceptedGroup = st.st_gid;
        o.databaseStatus = database;
        o.acceptedStatus = st;
    }
    // Taken: reads and writes wait as the engine expects.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return refusedCall(o, problemOf(unreadableWords(errno)));
    if (!o.side) return opened.release();
    // A journal whose descriptor could not be kept is refused with why:
    // opened again to read only, as the engine would try, it would take
    // writes it cannot hold and say those failures in its place.
    const int accepted = accept(o, opened.release(), writing);
    if (accepted < 0) return refusedCall(o, problemOf(unreadableWords(errno)));
    return accepted;
}

// Removes the side file name in the folder once what stands there, opened
// never following a link and never blocking, is judged by its descriptor
// by the same rule as an open (a file of this user's own narrowed); a
// refused one stays and its cause is kept. onlyIdle: a journal that may be
// played back stays too.
Removal judgedRemove(int folder, const QByteArray& name, Side side,
                     const std::function<bool(const Identity&)>& databaseRule, bool onlyIdle) {
    const QString shown = QFile::decodeName(name);
    struct stat database {};
    const QByteArray databaseName = name.chopped(qsizetype(std::strlen(suffixOf(side))));
    QString problem = judgeDatabaseBeside(folder, databaseName, side, shown, databaseRule, database);
    if (!problem.isEmpty()) {
        refuse(problem);
        return Removal::Refused;
    }
    const Descriptor fd(
        call::openAt(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return Removal::Missing;
        // A look that failed tells nothing of what stands there.
        const int error = errno;
        const QString words = failedOpenWords(folder, name.constData(), error);
        refuse(sideProblem(side, shown, words.isEmpty() ? unreadableWords(error) : words));
        return words.isEmpty() ? Removal::Failed : Removal::NotOurs;
    }
    struct stat st {};
    if (call::status(fd.get(), &st) != 0) {
        refuse(sideProblem(side, shown, unreadableWords(errno)));
        return Removal::Failed;
    }
    if (nameless(st)) return Removal::Missing;
    problem = judgeSide(fd.get(), st, database, side, shown, Narrowing::Apply, false);
    if (!problem.isEmpty()) {
        refuse(problem);
        return Removal::NotOurs;
    }
    if (onlyIdle && mayBeHot(fd.get(), st)) return Removal::Kept;
    if (call::removeAt(folder, name.constData()) != 0)
        return errno == ENOENT ? Removal::Missing : Removal::Failed;
    return Removal::Removed;
}

} // namespace store::engine_layer
