// Another installation's connection that holds a database file: it reads
// inside an open transaction (a shared lock) until its input closes.
//
//   db_holder <database>
//
// Prints "ready" once the lock is held.
#include "store/sqlite_db.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        store::SqliteDatabase db(QString::fromLocal8Bit(argv[1]), store::OpenMode::ExistingOnly);
        db.execSQL(QStringLiteral("BEGIN"));
        db.getTable(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        std::printf("ready\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        db.execSQL(QStringLiteral("COMMIT"));
    } catch (const store::SqliteError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
