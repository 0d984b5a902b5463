#pragma once
// The parts catalogue's files in the parts folder: the class-name lists
// that caption the department and category buttons, and one parts list
// per department and category, a CP932 comma-text line per grid row.
#include "platform/text_file.h"
#include "store/lock_directory.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lookup {

constexpr int kPartsClasses = 20;      // departments, and categories of each
constexpr int kPartsFields = 12;       // cells of a parts row
constexpr int kPartsListMaxRows = 301; // rows a list file keeps

// "BUMON<n>.LST": n = 0 the departments, 1 .. 20 the categories of one.
QString classNameListFileName(int listNumber);
// "BUHIN<d>_<c>.LST".
QString partsListFileName(int department, int category);

// Captions of buttons 1 .. 20 (fewer when the file is shorter; none when
// it is missing).
QStringList readClassNames(const QString& path);

struct PartsListRead {
    // Every line of the file as the row's cells (at most twelve; fewer
    // when the line has fewer fields).
    QList<QStringList> rows;
    // The last line is an empty row (a number followed by eleven commas):
    // the list is to be written again without it.
    bool endsWithEmptyRow = false;
    // Why the file could not be read ("" when it was, or is missing).
    QString failure;
    // Read, or no rows standing in for a read that failed.
    platform::ReadOrigin origin;
};
// A missing or unreadable file gives no rows; an unreadable one says why
// in failure, and what stands in for it is not written over it (origin).
PartsListRead readPartsList(const QString& path);

// The last row (1-based) holding anything in the columns a list keeps a
// row for (kind, item, shape/size, quantity, unit, price); 0 when none.
int lastPartsRow(const QList<QStringList>& rows);

// The file's lines of rows 1 .. count, line breaks inside cells removed.
QStringList partsListLines(const QList<QStringList>& rows, int count);

enum class PartsWrite {
    Written,
    Deleted,  // nothing in the rows: the file is gone
    TimedOut, // the lock could not be had (the user was told)
    Failed,   // the file could not be written or removed (the user was told)
};

// Writes lines as the list file path under the lock, all or nothing. Every
// text of texts (the cells or names the lines are made of) is checked
// first: the first one CP932 cannot hold is named and nothing is written.
// Failed and TimedOut were told to the user.
PartsWrite writeListUnderLock(const store::LockSettings& lock, const QString& path, const QStringList& texts,
                              const QStringList& lines, const store::LockClock& clock = {},
                              const QString& ownerTag = QString());

// Writes rows as the list of the pair, at most kPartsListMaxRows of them,
// under the pair's lock; an empty list deletes the file under it.
PartsWrite writePartsList(const QString& partsFolder, int department, int category,
                          const QList<QStringList>& rows, const store::LockClock& clock = {},
                          const QString& ownerTag = QString());

// The parts folder: the "[BUHIN_PATH]=" of "NETWORK.ixi" as it is read
// (untrimmed), else the settings folder; with its trailing "/".
QString partsFolderOf(const QString& settingsFolder, const QString& buhinPath);

} // namespace lookup
