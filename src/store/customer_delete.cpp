/*
 * Deletes a customer after checking twice that no slip in a date period still carries the code.
 * prepareCustomerDelete works out the period, runs the first check and shows its notices at once;
 * the period it returns is what deleteCustomer takes, so both checks ask the same question.
 * deleteCustomer repeats the check in the transaction that also runs the DELETE, and gathers its
 * notices in a list shown once runLockedTransaction has returned.
 */
#include "store/customer_delete.h"

#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "store/customer_record.h"
#include "store/locked_transaction.h"

#include <algorithm>

namespace store {
namespace {

const QString kCannotDelete = QStringLiteral("削除できませんでした。");
// LIMIT 1 because a single slip is enough to refuse the delete.
const QString kUsageQuery =
    QStringLiteral("SELECT kcode FROM kvo1 WHERE kcode=? AND date>=? AND date<=? LIMIT 1");

void notice(const QString& text, const QString& ownerTag) {
    platform::showNotice(text, QStringLiteral("確認"), ownerTag);
}

QString inUseText(const QString& code, const QString& name) {
    return QStringLiteral("顧客名[ (") + code + QStringLiteral(")") + name +
           QStringLiteral(
               " ]は使用中です。\r\n\r\n売上げデータを全て削除しないと、顧客データは削除できません。"
               "\r\n\r\n中止します。");
}

SqlParams usageParams(const QString& code, const UsagePeriod& p) {
    return {code.toLongLong(), p.start, p.end};
}

} // namespace

// A fiscal start of 10 April 2024 with closing day 20 gives 21 March 2024 to 1 April 2025; with
// closing day 31 the period starts on 1 April 2024.
UsagePeriod customerUsagePeriod(int fiscalStart, int closingDay) {
    QDate f = platform::dateFromDayNumber(fiscalStart);
    f = QDate(f.year(), f.month(), 1);
    QDate s = f;
    if (closingDay != 31) {
        // A closing day the month before lacks counts as that month's end.
        const QDate before = f.addMonths(-1);
        s = QDate(before.year(), before.month(), std::min(closingDay, before.daysInMonth())).addDays(1);
    }
    return {platform::dayNumber(s), platform::dayNumber(f.addMonths(12))};
}

// Nine digits at most keep the code within an int. The comparison takes ASCII digits only, so
// full-width digits are refused, as is an empty code.
bool isCustomerCode(const QString& code) {
    return !code.isEmpty() && code.size() <= 9 &&
           std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<UsagePeriod> prepareCustomerDelete(QueryHelper& q, const QString& code, const QString& name) {
    const QString& tag = q.ownerTag();
    const std::optional<int> fiscalStart = GET_KAISI_DATE(q.connection(), tag);
    if (!fiscalStart) return std::nullopt;
    if (*fiscalStart < 1) {
        notice(QStringLiteral(
                   "会計年度設定が行われていません。\r\n\r\n「設定」-->「消費税・領収証他」で会計年度の設定を"
                   "実施してください。"),
               tag);
        return std::nullopt;
    }

    int closingDay = 0;
    if (q.SQL_EXE(QStringLiteral("SELECT sime FROM kokyaku WHERE kcode=?"), {code.toLongLong()}) == 1) {
        bool ok = false;
        closingDay = q.SQL_TABLE->fieldAsString(QStringLiteral("sime")).toInt(&ok);
        // Text that is no number ends like a missing row: closingDay stays 0 and the notice below
        // stops the delete.
        if (!ok) closingDay = 0;
    }
    q.SQL_TABLE.reset();
    if (closingDay <= 0) {
        notice(QStringLiteral("締め日を取得できませんでした。"), tag);
        return std::nullopt;
    }

    const UsagePeriod period = customerUsagePeriod(*fiscalStart, closingDay);
    const int used = q.SQL_EXE(kUsageQuery, usageParams(code, period));
    q.SQL_TABLE.reset();
    // A check that could not run allows no delete.
    if (used == -1) return std::nullopt;
    if (used == 1) {
        notice(inUseText(code, name), tag);
        return std::nullopt;
    }
    return period;
}

CustomerDeleteResult deleteCustomer(QueryHelper& q, const QString& databaseFolder, const QString& code,
                                    const QString& name, const UsagePeriod& period, const LockClock& clock) {
    QStringList pending;
    // Tells a failed COMMIT from an earlier stop: when a slip is found under the lock this stays
    // false, so the in-use text is not followed by the general one.
    bool workDone = false;
    TransactionResult result = TransactionResult::Failed;
    try {
        result = runLockedTransaction(
            q.connection(), databaseFolder,
            [&](Transaction& tx) {
                // A slip saved elsewhere since the first check keeps the customer.
                if (!tx.query(kUsageQuery, usageParams(code, period)).eof()) tx.abort(inUseText(code, name));
                tx.exec(QStringLiteral("DELETE FROM kokyaku WHERE kcode=?"), {code.toLongLong()},
                        kCannotDelete);
                workDone = true;
            },
            pending, q.ownerTag(), clock);
    } catch (const std::exception&) {
        // result still holds its initial Failed here, so the function returns NotDeleted.
        pending << kCannotDelete + QStringLiteral("(E0602)");
    }
    // The COMMIT itself failed.
    if (result == TransactionResult::Failed && workDone) pending << kCannotDelete;
    showNotices(pending, q.ownerTag());
    return result == TransactionResult::Committed ? CustomerDeleteResult::Deleted
                                                  : CustomerDeleteResult::NotDeleted;
}

} // namespace store
