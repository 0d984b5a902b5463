#pragma once
// The slip list without a window: the stored slip headers newest first
// (of one customer when the filter is on), and the deletion of the slips
// the user marked.
#include "store/lock_directory.h"
#include "store/query_helpers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace tallies {

// Columns of the slip list.
enum SlipListColumn {
    kListNumberCol = 0,
    kListDateCol = 1,
    kListSlipCol = 2,
    kListNameCol = 3,
    kListTitleCol = 4, // the title, or the second name
    kListAmountCol = 5,
    kListOldNumCol = 6,
    kListMarkCol = 7,
    kSlipListColumns = 8,
};

// The customer whose slips the filter shows: only for a code of digits; an
// empty code or one with other characters shows every slip.
std::optional<qint64> slipListCustomer(bool filterOn, const QString& code);

struct SlipListQuery {
    QString sql;
    store::SqlParams params;
};
// Newest date first, then the higher number.
SlipListQuery slipListQuery(std::optional<qint64> customer);

// One listed slip. Its cells are made as they are shown: a list of every
// slip holds a hundred thousand rows of which a screen shows thirty.
struct SlipListRow {
    qint64 num = 0;
    int date = 0; // day number
    QString name, title, oldNum;
    qint64 amount = 0; // whole yen
    // The text of columns 1 to 6 (column 0 is the running number, column 7
    // the mark, both the window's).
    QString cell(int col) const;
};

// The whole yen of a stored total (half away from zero); 0 for a text
// that is no number.
qint64 listAmount(const QString& stored);

struct SlipListRead {
    bool ok = true; // false: the query helper's notice was shown
    QVector<SlipListRow> rows;
};
// Texts of columns 3, 4 and 6 come back unescaped; column 4 holds the
// second name instead of the title when secondName.
SlipListRead readSlipList(store::QueryHelper& query, std::optional<qint64> customer, bool secondName);

// Deletes each marked slip in a transaction of its own under the
// installations' lock; a number that is no slip number is skipped. A slip
// whose delete or commit fails is rolled back, told by number and counted
// as not deleted; after a lock that timed out nothing more is tried.
// Notices are shown as each slip ends. The numbers deleted, in order.
QList<qint64> deleteSlips(store::SqliteDatabase* db, const QString& databaseFolder,
                          const QStringList& numbers, const QString& ownerTag = QString(),
                          const store::LockClock& clock = {});

// The notice of a slip that could not be deleted.
QString undeletedSlipNotice(const QString& number);

} // namespace tallies
