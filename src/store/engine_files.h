#pragma once
// The program's own file layer under the database engine. The engine opens
// its files by name again and again over a long run: the database, and
// beside it its rollback journal, its write-ahead log and that log's shared
// memory, any of which another user of a shared folder may have put there
// meanwhile. Each such open is judged here, when it happens:
//  - the database and every file beside it must be the program's own
//    (platform::ownershipOf: a regular file of one name, no link), or
//    missing and about to be made;
//  - a file beside it is taken only when its owner could write the
//    database, and its access bits let no one write it who could not
//    write the database.
// A refused open fails as "cannot open", so the engine stops that read or
// write and changes nothing; the reason is kept for the connection that
// asked (refusedFileCause). A journal or log the engine makes takes the
// database's group, so that every writer of the database may play it back.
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
// (a descriptor) may not be opened by the engine, in the words of the
// notices ("ファイルを開けません（ジャーナル [ Tamv.tvd-journal ] が…）。");
// empty when it may, or when it is missing. One that passes but that this
// user cannot write, and that the engine would have to play back, is named
// with the user who must do so (notPlayable, when given).
QString sideFileProblem(int folder, const QString& database, const QString& side,
                        QString* notPlayable = nullptr);

// What the layer refused on this thread since forgetRefusedFile, in the
// words of sideFileProblem, as the cause of the engine's failure code;
// empty when nothing. A crash journal this user cannot play back is the
// cause only where the engine could not open it (SQLITE_CANTOPEN).
QString refusedFileCause(int code);
void forgetRefusedFile();

#ifdef MIRUSOKA_TEST_HOOKS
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
