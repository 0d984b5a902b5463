#pragma once
// Deleting a customer that no slip of the fiscal year uses: the period the
// check covers, the checks before the lock, and the delete itself under
// "__BUSY__" in one transaction that checks the usage again.
#include "store/lock_directory.h"
#include "store/query_helpers.h"

#include <QString>
#include <optional>

namespace store {

// Day numbers, both ends included.
struct UsagePeriod {
    int start = 0;
    int end = 0;
};

// The fiscal year from fiscalStart (moved to the first of its month), begun
// early by a customer whose closing day is not 31: at the day after the
// closing day in the month before. The end is the next fiscal year's first day.
UsagePeriod customerUsagePeriod(int fiscalStart, int closingDay);

// A customer code as the table holds it: digits only.
bool isCustomerCode(const QString& code);

// The fiscal-year start, the closing day and the usage check before the
// lock, each with its notice; nothing when the delete must stop.
std::optional<UsagePeriod> prepareCustomerDelete(QueryHelper& q, const QString& code, const QString& name);

enum class CustomerDeleteResult { Deleted, NotDeleted };

// Takes the lock, checks the usage again inside the transaction, deletes
// and commits. A failed statement or COMMIT rolls back; the notices are
// shown after the lock was released.
CustomerDeleteResult deleteCustomer(QueryHelper& q, const QString& databaseFolder, const QString& code,
                                    const QString& name, const UsagePeriod& period,
                                    const LockClock& clock = {});

} // namespace store
