#pragma once
// Whether a database that comes from outside takes the program's saves:
// a slip with its lines and a new customer, written by the program's own
// statements and rolled back.
#include <QString>

namespace store {

class SqliteDatabase;

// Why db takes no save, in words for the user naming it named ("[ name ] "):
// the table whose statement failed and SQLite's words for it; "" when a
// slip of several lines (a unit of 本, quantities, prices, tax marks) and a
// new customer go in. Nothing of them stays in the file.
QString saveProblem(SqliteDatabase& db, const QString& named);

} // namespace store
