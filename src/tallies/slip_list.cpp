#include "tallies/slip_list.h"

#include "lookup/slip_open.h"
#include "platform/day_number.h"
#include "slip/money.h"
#include "store/locked_transaction.h"

#include <QHash>
#include <cmath>
#include <stdexcept>

namespace tallies {

std::optional<qint64> slipListCustomer(bool filterOn, const QString& code) {
    if (!filterOn || !lookup::isDigits(code)) return std::nullopt;
    return code.toLongLong();
}

SlipListQuery slipListQuery(std::optional<qint64> customer) {
    const QString columns =
        QStringLiteral("SELECT num, date, name1, name2, title, zeikomi, old_num FROM kvo1");
    const QString order = QStringLiteral(" ORDER BY date DESC, num DESC");
    if (!customer) return {columns + order, {}};
    return {columns + QStringLiteral(" WHERE kcode=?") + order, {*customer}};
}

QString SlipListRow::cell(int col) const {
    switch (col) {
    case kListDateCol:
        return date;
    case kListSlipCol:
        return num;
    case kListNameCol:
        return name;
    case kListTitleCol:
        return title;
    case kListAmountCol:
        return amount;
    case kListOldNumCol:
        return oldNum;
    default:
        return QString();
    }
}

QString listAmount(const QString& stored) {
    const std::optional<slip::Money> m = slip::moneyFromText(stored);
    if (!m) return QString();
    // Half away from zero to whole yen.
    const slip::Money half = slip::kMoneyScale / 2;
    const slip::Money whole = *m >= 0 ? (*m + half) / slip::kMoneyScale : -((-*m + half) / slip::kMoneyScale);
    return whole == 0 ? QString() : QString::number(whole);
}

SlipListRead readSlipList(store::QueryHelper& query, std::optional<qint64> customer, bool secondName) {
    SlipListRead read;
    const SlipListQuery q = slipListQuery(customer);
    const int found = query.SQL_EXE(q.sql, q.params);
    if (found < 0) read.ok = false;
    if (found != 1) return read;
    store::SqliteTable& t = *query.SQL_TABLE;
    read.rows.reserve(t.count());
    // Slips of one day share the date's text.
    QHash<QString, QString> dates;
    for (t.moveFirst(); !t.eof(); t.next()) {
        SlipListRow row;
        const QString day = t.fieldAsString(1);
        auto it = dates.find(day);
        if (it == dates.end()) {
            bool ok = false;
            const double d = day.toDouble(&ok);
            if (!ok || !std::isfinite(d) || std::abs(d) > 3e6) throw std::runtime_error("slip date");
            it = dates.insert(
                day, platform::dateFromDayNumber(int(std::trunc(d))).toString(QStringLiteral("yyyy/MM/dd")));
        }
        row.date = *it;
        row.num = t.fieldAsString(0);
        row.name = store::UnescapeBackslash(t.fieldAsString(2));
        row.title = store::UnescapeBackslash(t.fieldAsString(secondName ? 3 : 4));
        row.amount = listAmount(t.fieldAsString(5));
        row.oldNum = store::UnescapeBackslash(t.fieldAsString(6));
        read.rows.append(std::move(row));
    }
    query.SQL_TABLE.reset();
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
                tx.exec(QStringLiteral("DELETE FROM kvo1 WHERE num = ?"), {num}, notice);
                tx.exec(QStringLiteral("DELETE FROM kvo2 WHERE num = ?"), {num}, notice);
            },
            pending, ownerTag, clock, notice);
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
