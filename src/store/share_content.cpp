/*
 * Opens the database at the given path anew in each call to read or write one 32-bit number in its
 * header, and draws random values for that number.
 */
#include "store/share_content.h"

#include "store/sqlite_db.h"

#include <QRandomGenerator>

namespace store {

qint32 shareMarkOf(const QString& path, int waitMs) {
    SqliteDatabase db(path, OpenMode::ExistingOnly);
    db.setBusyTimeout(waitMs);
    SqliteTable t = db.getTable(QStringLiteral("PRAGMA application_id"));
    if (t.eof()) throw SqliteError(1, QStringLiteral("no application id"));
    bool ok = false;
    const qint32 mark = t.fieldAsString(0).toInt(&ok);
    if (!ok) throw SqliteError(1, QStringLiteral("no application id"));
    return mark;
}

void setShareMark(const QString& path, qint32 mark, int waitMs) {
    SqliteDatabase db(path, OpenMode::ExistingOnly);
    db.setBusyTimeout(waitMs);
    // A number of our own making: a pragma takes no bound value.
    db.execSQL(QStringLiteral("PRAGMA application_id = ") + QString::number(mark));
}

qint32 freshShareMark(qint32 other) {
    // Starting at 0 makes the loop run at least once, and a draw that gives 0 or other is dropped
    // and repeated.
    qint32 mark = 0;
    while (mark == 0 || mark == other)
        mark = qint32(QRandomGenerator::system()->generate());
    return mark;
}

} // namespace store
