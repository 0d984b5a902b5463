#pragma once
// The parts of the program's file layer under the database engine
// (engine_files.h) that its own files share: engine_files.cpp (its state,
// held journals and public functions), engine_file_opens.cpp (which file the
// engine may open, judged on the descriptor), engine_file_methods.cpp (the
// files it opened, as the engine reads, writes and locks them) and
// engine_layer_calls.cpp (its system calls, its calls as a layer, and its
// registration). Included by those alone.
#include "platform/file_faults.h"
#include "store/engine_file_rule.h"

#include <QString>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace store::engine_layer {

using namespace file_rule;

// ------------------------------------------------------------ the layer (engine_files.cpp)

extern sqlite3_vfs* below; // the engine's usual layer
extern sqlite3_vfs layer;

// The usual layer's system calls this layer stands in for, as it had them.
using OpenCall = int (*)(const char*, int, int);
using ChmodCall = int (*)(int, mode_t);
using UnlinkCall = int (*)(const char*);
extern OpenCall systemOpen;
extern ChmodCall systemFchmod;
extern UnlinkCall systemUnlink;

// A journal this user cannot play back, and the errno of the last call on
// the engine's files that failed, on this thread.
extern thread_local QString notPlayable;
extern thread_local int failedCall;

// rc as the engine's file gave it, the call's errno noted where it failed.
int noted(int rc);

#ifdef MIRUSOKA_TEST_HOOKS
extern thread_local int countedScopes;
// A write of the engine's that the test hook may cut or fail.
inline bool engineOpGoesOn(platform::FileOp op) {
    return countedScopes == 0 || platform::fileOpGoesOn(op);
}
#else
constexpr bool engineOpGoesOn(platform::FileOp) {
    return true;
}
#endif

// Keeps why as what was refused on this thread.
void refuse(const QString& why);

// A file the layer opened by its name for the engine: the database, or a
// journal or log beside it. The engine's own file is right behind this.
struct LayerFile {
    sqlite3_file base;
    sqlite3_file* real;
    const char* path;  // the engine keeps it until the file is closed
    Identity identity; // the database file that was judged and opened
    bool database;     // else a journal or log
    // The engine believes it has held SHARED on the database throughout,
    // where a step down that failed let go of it for a moment (stepDown):
    // not had again, or had again after the database changed.
    bool sharedBroken;
};

// The database files the engine has open, for the files beside them.
extern std::mutex openDatabasesMutex;
extern std::vector<const LayerFile*> openDatabases;

// The file is one the engine has open as the database at path.
bool openAs(std::string_view path, const Identity& file);

// ------------------------------------------------------------ held journals (engine_files.cpp)

// A journal the engine opened for writing, held by a descriptor of the
// layer's own until the engine removes it.
struct HeldJournal {
    std::string path;
    int fd;
};

// Holds fd as the journal at path, in place of one held there before.
void hold(const char* path, int fd);
// The journal held at path, no longer held.
std::optional<HeldJournal> takeHeld(std::string_view path);
// Makes the journal at fd one that no one plays back; false where it stays
// one to play back.
bool makeIdle(int fd, bool durable);
// Removes the journal's name where it still is the file held at fd.
void removeNameOf(int fd, const char* path, int syncDir);

// ------------------------------------------------------------ looks (engine_file_opens.cpp)

// What the engine's look for a file beside a database (does it stand
// there?) found, judged: kept for the open that follows it at once, which
// then takes that very file or that refusal, never what the name gives a
// moment later. Any other step of the engine's forgets it.
class Looked {
public:
    Looked(std::string path, QString refusal) : path_(std::move(path)), refusal_(std::move(refusal)) {}
    Looked(std::string path, int fd, bool writable, gid_t group, const struct stat& database)
        : path_(std::move(path)), fd_(fd), writable_(writable), group_(group), database_(database) {}
    ~Looked() {
        if (fd_ >= 0) ::close(fd_);
    }
    Looked(Looked&& other) noexcept
        : path_(std::move(other.path_)), refusal_(std::move(other.refusal_)),
          fd_(std::exchange(other.fd_, -1)), writable_(other.writable_), group_(other.group_),
          database_(other.database_) {}
    Looked& operator=(Looked&&) = delete;
    Looked(const Looked&) = delete;
    Looked& operator=(const Looked&) = delete;

    const std::string& path() const { return path_; }
    const QString& refusal() const { return refusal_; }
    bool writable() const { return writable_; }
    gid_t group() const { return group_; }
    const struct stat& database() const { return database_; }
    int take() { return std::exchange(fd_, -1); }

private:
    std::string path_;
    QString refusal_;
    int fd_ = -1;
    bool writable_ = false;
    gid_t group_ = 0;
    struct stat database_ {};
};
extern thread_local std::optional<Looked> looked;

void forgetLook();

// ------------------------------------------------------------ opens (engine_file_opens.cpp)

// A file of a database this layer is opening or removing on this thread,
// inside a call to the engine's usual layer: the database itself, or a
// file beside it. Only a call for exactly its path is judged.
struct Opening {
    std::string_view databasePath;       // as the engine names the database
    std::optional<Side> side;            // the database itself when none
    const LayerFile* database = nullptr; // the one it serves, where known
    bool removing = false;               // a removal, not an open
    bool forWriting = false;             // a journal the engine will write: held
    std::optional<Looked> looked;        // what the look just before found
    bool afterLook = false;              // the open follows a look: nothing is made
    // The outcome: the database opened (its file), or the side file
    // accepted (its descriptor, its group and the database's status, so
    // that the engine's own change of its access bits keeps to the rule).
    std::optional<Identity> opened;
    int accepted = -1;
    gid_t acceptedGroup = 0;
    struct stat databaseStatus {};
    struct stat acceptedStatus {};
    QString refusal;   // why the last open was refused
    int heldCopy = -1; // the layer's own descriptor of a journal accepted for writing

    Opening() = default;
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    ~Opening() {
        if (heldCopy >= 0) ::close(heldCopy);
    }

    bool isFor(const char* path) const {
        if (path == nullptr || std::strncmp(path, databasePath.data(), databasePath.size()) != 0)
            return false;
        return std::strcmp(path + databasePath.size(), side ? suffixOf(*side) : "") == 0;
    }
    // The database a side file serves must be the one the engine has open
    // there (or, where known, the very one it serves).
    std::function<bool(const Identity&)> databaseRule() const {
        if (database != nullptr) {
            const Identity mine = database->identity;
            return [mine](const Identity& file) { return file == mine; };
        }
        const std::string path(databasePath);
        return [path](const Identity& file) { return openAs(path, file); };
    }
};
extern thread_local Opening* opening;

class OpeningScope {
public:
    explicit OpeningScope(Opening& o) : previous_(std::exchange(opening, &o)) {}
    ~OpeningScope() { opening = previous_; }
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;

private:
    Opening* previous_;
};

// Opens the file of the opening as the engine asks, judged by its
// descriptor before the engine reads or writes a byte.
int judgedOpen(Opening& o, const char* path, int flags, int mode);

// What became of a removal of a file beside a database. NotOurs: what
// stands at the name is refused by the rule, so it is no file the engine
// made or took there. Failed: it could not be looked at, or not removed.
enum class Removal { Removed, Missing, Kept, Refused, NotOurs, Failed };

// Removes the side file name in the folder once what stands there is
// judged by the same rule as an open.
Removal judgedRemove(int folder, const QByteArray& name, Side side,
                     const std::function<bool(const Identity&)>& databaseRule, bool onlyIdle);

// ------------------------------------------------------------ the files (engine_file_methods.cpp)

LayerFile* asLayerFile(sqlite3_file* f);

// The engine's file methods for the layer's files: [0] a journal's or
// log's, [version] a database's where the file below has that version.
extern sqlite3_io_methods databaseMethods[4];
const sqlite3_io_methods* databaseMethodsFor(const sqlite3_io_methods* real);
void fillMethods(sqlite3_io_methods& m, int version);

// ------------------------------------------------------------ registration (engine_layer_calls.cpp)

// Puts the layer's system calls in the usual layer's table and registers
// the layer.
void registerLayer();

} // namespace store::engine_layer
