#pragma once
// What a restore's copy carries into a shared database, so that a start
// after a cut knows whether the copy went in: a mark of its own in the
// database's header, the engine's application id, which the program reads
// or writes nowhere else and which the engine and every edition pass over.
// It is set in the staged copy before the copy is written, and the
// engine's online backup carries the first page, header and all, in the
// copy's own commit. Before that, the restore sets a fresh mark of its own
// in the share as its mark of before: a database never restored into
// carries 0, as every database does, and so does one whose content
// another copy replaced in place or that was emptied to nothing. Saves
// and deletes leave a mark as it is, and so does 初期化, which empties the
// file in place: the engine's compaction keeps the header's application
// id. Only a file put in the database's place, or content written over
// it (another restore's copy, another installation's data copied in),
// carries another.
#include <QString>
#include <QtGlobal>

namespace store {

// The mark of the database at path, read through the engine under a read
// transaction that waits up to waitMs for a writer: a copy cut off
// half-way is played back first, as by any connection. 0 for a file that
// was never marked. Throws SqliteError.
qint32 shareMarkOf(const QString& path, int waitMs);

// Sets the mark of the database at path, in a commit of its own. Throws
// SqliteError.
void setShareMark(const QString& path, qint32 mark, int waitMs);

// A mark for a new copy: random, never 0 (an unmarked file's) and never
// other (the share's mark before the copy).
qint32 freshShareMark(qint32 other);

} // namespace store
