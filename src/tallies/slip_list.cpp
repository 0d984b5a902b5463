/*
 * Reads the stored slip headers for the slip list and deletes the slips chosen from it.
 * slipListCustomer turns the filter into an optional customer, slipListQuery makes the statement
 * from it, and readSlipList keeps plain values whose cell texts SlipListRow::cell makes on demand.
 * deleteSlips is independent of the reading and handles one slip after another, each in its own
 * locked transaction.
 */
#include "tallies/slip_list.h"

#include "lookup/slip_open.h"
#include "platform/day_number.h"
#include "slip/money.h"
#include "store/locked_transaction.h"
#include "store/read_transaction.h"

#include <algorithm>

namespace tallies {

std::optional<qint64> slipListCustomer(bool filterOn, const QString& code) {
    // No value means no filter, so slipListQuery then leaves out its WHERE clause.
    if (!filterOn || !lookup::isDigits(code)) return std::nullopt;
    return code.toLongLong();
}

SlipListQuery slipListQuery(std::optional<qint64> customer) {
    // readSlipList reads these columns by position, 0 for num to 6 for old_num; a change of order
    // here must be repeated there.
    const QString columns =
        QStringLiteral("SELECT num, date, name1, name2, title, zeikomi, old_num FROM kvo1");
    const QString order = QStringLiteral(" ORDER BY date DESC, num DESC");
    if (!customer) return {columns + order, {}};
    return {columns + QStringLiteral(" WHERE kcode=?") + order, {*customer}};
}

QString SlipListRow::cell(int col) const {
    switch (col) {
    case kListDateCol:
        return platform::dateFromDayNumber(date).toString(QStringLiteral("yyyy/MM/dd"));
    case kListSlipCol:
        return QString::number(num);
    case kListNameCol:
        return name;
    case kListTitleCol:
        return title;
    case kListAmountCol:
        // The grid shows no amount for 0.
        return amount == 0 ? QString() : QString::number(amount);
    case kListOldNumCol:
        return oldNum;
    default:
        // Covers columns 0 and 7 as well, whose contents the row does not hold.
        return QString();
    }
}

qint64 listAmount(const QString& stored) {
    const std::optional<slip::Money> m = slip::moneyFromText(stored);
    if (!m) return 0;
    // Half away from zero to whole yen.
    const slip::Money half = slip::kMoneyScale / 2;
    // Integer division cuts toward zero, so a negative amount is rounded as a positive one and
    // then negated. 2.5 yen gives 3 and -2.5 gives -3; adding half to -2.5 directly would give -2.
    return *m >= 0 ? (*m + half) / slip::kMoneyScale : -((-*m + half) / slip::kMoneyScale);
}

SlipListRead readSlipList(store::QueryHelper& query, std::optional<qint64> customer, bool secondName) {
    SlipListRead read;
    const SlipListQuery q = slipListQuery(customer);
    store::ReadTransaction reading(query.connection());
    const int found = query.SQL_VISIT(q.sql, q.params, [&](const store::SqliteRow& r) {
        SlipListRow row;
        row.num = r.integer(0);
        // Clamped to the years 1 to 9999 before the narrowing to int. A stored day outside them
        // shows as the nearest end instead of stopping the list, whereas the sales list gives up
        // at such a day.
        row.date = int(std::clamp<qint64>(r.integer(1), -693593, 2958465));
        row.name = store::UnescapeBackslash(r.text(2));
        row.title = store::UnescapeBackslash(r.text(secondName ? 3 : 4));
        row.amount = listAmount(r.text(5));
        row.oldNum = store::UnescapeBackslash(r.text(6));
        read.rows.append(std::move(row));
    });
    read.ok = found >= 0;
    return read;
}

QString undeletedSlipNotice(const QString& number) {
    return QStringLiteral("請求№ ") + number + QStringLiteral(" の伝票が削除が出来ませんでした。") +
           QStringLiteral("\r\n\r\n");
}

QList<qint64> deleteSlips(store::SqliteDatabase* db, const QString& databaseFolder,
                          const QStringList& numbers, const QString& ownerTag,
                          const store::LockClock& clock) {
    QList<qint64> deleted;
    for (const QString& number : numbers) {
        if (!lookup::isDigits(number)) continue;
        const qint64 num = number.toLongLong();
        const QString notice = undeletedSlipNotice(number);
        QStringList pending;
        const store::TransactionResult r = store::runLockedTransaction(
            db, databaseFolder,
            [num, &notice](store::Transaction& tx) {
                // Header and lines go in one transaction, so a slip never loses one without the
                // other. The notice is captured by reference, which holds because it outlives the
                // call.
                tx.exec(QStringLiteral("DELETE FROM kvo1 WHERE num = ?"), {num}, notice);
                tx.exec(QStringLiteral("DELETE FROM kvo2 WHERE num = ?"), {num}, notice);
            },
            pending, ownerTag, clock, notice);
        // pending is new for each slip, so what is shown here concerns this slip alone.
        store::showNotices(pending, ownerTag);
        if (r == store::TransactionResult::Committed) {
            deleted << num;
            continue;
        }
        // Every further slip would wait as long for the same lock.
        if (r == store::TransactionResult::TimedOut) break;
    }
    return deleted;
}

} // namespace tallies
