#pragma once
// Figures read from several queries (a statement's sums and its rows, a
// tally's tables and slips) must come from one state of the database,
// whatever other installations save meanwhile: the reads run inside one
// read transaction, which holds their saves back until it ends.
#include "store/sqlite_db.h"

namespace store {

class ReadTransaction {
public:
    // Begins a read transaction on db unless one is open there already
    // (then the caller's holds) or db is null. A begin that fails leaves
    // the reads to run one by one, as they did before.
    explicit ReadTransaction(SqliteDatabase* db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    // Ends the transaction now; also done before any message box, so that
    // no box keeps other installations waiting.
    void end();
    bool active() const { return db_ != nullptr; }

private:
    SqliteDatabase* db_ = nullptr;
};

} // namespace store
