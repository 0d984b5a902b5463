#pragma once
// What a database holds, read through the engine as rows, never as bytes:
// a file may keep a tail a cut left behind, a commit stamps its header, and
// another installation may have saved into it since. A restore into a
// shared database records what the share held before its copy went in; a
// start after a cut compares what the share holds now with that and with
// the archive's copy.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace store {

class SqliteDatabase;

// One hash per row of every table, the schema's own rows among them,
// sorted: the database's content as a set of rows, whatever its pages,
// size, free pages or header say. The caller holds a read transaction, so
// that every table is read from one state. Throws SqliteError.
std::vector<quint64> contentRows(SqliteDatabase& db);

// The same, of the database at path: opened (never made), read under one
// read transaction that waits up to waitMs for a writer. Throws SqliteError.
std::vector<quint64> contentRowsOf(const QString& path, int waitMs);

// The rows as the bytes a file keeps, and back; nothing from bytes that are
// not such a file.
QByteArray rowsFile(const std::vector<quint64>& rows);
std::optional<std::vector<quint64>> rowsFromFile(const QByteArray& bytes);

// What a shared database holds after a cut while the archive's copy was
// written into it.
enum class ShareHolds {
    Copy,      // the archive's copy, perhaps with saves made since
    Old,       // what it held before, perhaps with saves made since
    CannotTell // saved into since, and the rows show neither clearly
};

// Judged from the rows: the share's content equal to the copy's or to the
// old one's settles it. Else the share was saved into since, and each of
// the two answers has to be explained by those later saves: every row only
// the copy holds that is missing from the share, and every row only the
// old content held that is there, had to be written by them under "Copy",
// and the other way round under "Old". A save touches a few rows (a slip,
// its lines, the numbering), so the answer that needs far fewer of them is
// taken; where neither is clearly ahead, nothing is guessed. Without the
// old rows (not recorded) only an equal copy settles it.
ShareHolds shareHolds(const std::vector<quint64>& now, const std::vector<quint64>& copy,
                      const std::optional<std::vector<quint64>>& old);

} // namespace store
