#pragma once
// The program's own file layer under the database engine. The engine opens
// its files by name again and again over a long run: the database, and
// beside it its rollback journal, its write-ahead log and that log's shared
// memory, any of which another user of a shared folder may have put there
// meanwhile, or swaps in and out of the name as fast as a loop can. So
// the layer opens each of those files itself, in the engine's place (its
// usual layer's system call "open"), relative to the folder, never
// following a link and never blocking, and judges the descriptor it opened
// before the engine reads or writes a byte of it:
//  - the database and every file beside it must be the program's own
//    (platform::ownershipOf: a regular file of one name, no link), or
//    missing and about to be made (then made new, never over another's);
//  - the database a file beside it serves must still be the file the
//    engine opened at that name;
//  - a file beside it is taken only when its owner could write the
//    database, and its access bits let no one write it who could not
//    write the database. One of this user's own that is wider than that
//    (a journal made before its group was changed) is narrowed on its
//    descriptor and taken.
// A refused open fails as "cannot open", so the engine stops that read or
// write and changes nothing; the reason is kept for the connection that
// asked (refusedFileCause). The engine's look for a journal or log is such
// an open, and the open that follows takes what it judged: nothing is made
// in place of a file refused at its look. A journal the engine writes is
// held by a descriptor of the layer's own from its open, and its removal
// at a commit makes that very file idle (its header zeroed) before the
// name is removed, where the name still is that file: a commit is said
// done only once its journal can no longer be played back, wherever its
// name went. Any other removal of a journal or log is judged the same way
// as an open first, and a refused one stays. A journal or log the layer
// makes takes the database's group on its descriptor, so that every
// writer of the database may play it back. And once its journal can no
// longer be played back, a commit is said done: where the system then
// fails the step down of the database's lock (as a network file system's
// lock service may), the layer drops the lock and takes SHARED anew, so
// that the file holds no more than the engine believes, and a read that
// lost its lock meanwhile reads and writes nothing more on it.
#include "platform/open_folder.h"

#include <QString>

namespace store {

// The layer's name for sqlite3_open_v2, registered over the engine's usual
// one at the first call.
const char* engineFileLayer();

// Why what stands at a database's own name makes it unusable ("別の場所への
// リンクです", ...); empty when nothing does (missing included).
QString databaseEntryProblem(const platform::Entry& e);

// Why the file side beside the database named database in the folder
// (a descriptor) may not be opened by the engine, judged by what opening
// it gives, in the words of the notices ("ファイルを開けません（ジャーナル
// [ Tamv.tvd-journal ] が…）。", a log and its shared memory named as
// such); empty when it may, or when it is missing. A look only: one of
// this user's own that the engine would narrow passes, unchanged. One
// that passes but that this user cannot write, and that the engine would
// have to play back, is named with the user who must do so (notPlayable,
// when given); hot, when given, says whether it may be played back (its
// header not zero, or unreadable).
QString sideFileProblem(int folder, const QString& database, const QString& side,
                        QString* notPlayable = nullptr, bool* hot = nullptr);

// Removes the journal beside the database the engine has open at
// databasePath (the engine's name for it, sqlite3_db_filename) when it is
// idle (empty, or its header still zero: no one plays it back) and the
// layer would take it (one of this user's own narrowed first); judged by
// its descriptor, as the engine's own removals are. The caller holds the
// database's write lock. True when it went.
bool removeIdleJournalOf(const char* databasePath);

// What the layer refused on this thread since forgetRefusedFile, in the
// words of sideFileProblem, as the cause of the engine's failure code;
// empty when nothing. A crash journal this user cannot play back is the
// cause only where the engine could not open it (SQLITE_CANTOPEN).
QString refusedFileCause(int code);
// The errno of the last read or write of the engine's files that failed on
// this thread since forgetRefusedFile, or of the refused open for writing
// after which the engine opened a file read-only; 0 when none did.
int failedCallError();
void forgetRefusedFile();

#ifdef MIRUSOKA_TEST_HOOKS
// Every system call on the database's files that the layer makes or passes
// on (its usual layer's table, and the syncs of its files) asks the test
// hook of platform/file_faults.h first (setSystemCallHook).
//
// While one lives on this thread, the engine's writes and truncations of a
// database and the making and removal of its journal are file operations
// of the test hook (platform/file_faults.h): a test cuts a copy into a
// shared database at each of them, its commit and the truncation after it
// among them.
class EngineFileOpsCounted {
public:
    EngineFileOpsCounted();
    ~EngineFileOpsCounted();
    EngineFileOpsCounted(const EngineFileOpsCounted&) = delete;
    EngineFileOpsCounted& operator=(const EngineFileOpsCounted&) = delete;
};
#endif

} // namespace store
