/*
 * Adds up slips per customer and month in one class and loads customer records in the other, both
 * with a single sqlite statement stepped row by row. Each class keeps its statement as a member
 * and reuses it, so run() can be timed repeatedly. A run empties the map and fills it again, so
 * pointers into buckets() or customers() end with the next run. The two maps share kcode as key,
 * which lets a caller join them.
 */
#pragma once
// The bare peer of the annual tally: the year's slips read once, as
// numbers, into twelve calendar-month buckets per customer, and the
// customers the rows name read once, both on the bare engine.
#include "slip_database.h"
#include "statements/billing_period.h"
#include "tallies/annual_tally.h"

#include <QString>
#include <array>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace bench {

class BarePass {
public:
    // zeikomi, zei, kazei5, kazei8, kazei10 of one month.
    using Bucket = std::array<qint64, 5>;
    using Months = std::array<Bucket, 12>;

    BarePass(sqlite3* h, const QDate& start, const statements::BillingPeriod& window)
        : select_(h, "SELECT kcode, date, zeikomi, zei, kazei5, kazei8, kazei10 FROM kvo1 WHERE date>=? AND "
                     "date<=?"),
          h_(h), window_(window), monthOf_(window.end - window.start + 1, -1) {
        // Both window ends count, hence the + 1 in the table's size. Months are clipped to the
        // window: with a window from day 100, a month of days 98 to 105 fills entries 0 to 5. Days
        // in no month keep -1.
        const tallies::AnnualPeriods p = tallies::calendarPeriods(start);
        for (int m = 0; m < 12; ++m)
            for (int d = std::max(p[m].start, window.start); d <= std::min(p[m].end, window.end); ++d)
                monthOf_[std::size_t(d - window.start)] = m;
    }
    // The number of customers.
    int run() {
        buckets_.clear();
        sqlite3_stmt* st = select_.handle();
        sqlite3_bind_int64(st, 1, window_.start);
        sqlite3_bind_int64(st, 2, window_.end);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // The query bounds date by the same window, so the difference stays inside the table.
            const int m = monthOf_[std::size_t(sqlite3_column_int64(st, 1) - window_.start)];
            // Skipping before the map is touched keeps a customer with only such slips out of the
            // count.
            if (m < 0) continue;
            // A new customer's buckets start at zero, because operator[] value-initialises them.
            Bucket& b = buckets_[sqlite3_column_int64(st, 0)][std::size_t(m)];
            for (int c = 0; c < 5; ++c)
                b[std::size_t(c)] += sqlite3_column_int64(st, 2 + c);
        }
        check(rc, h_);
        // Without the reset, sqlite would refuse the next run's binds.
        sqlite3_reset(st);
        return int(buckets_.size());
    }
    const std::unordered_map<qint64, Months>& buckets() const { return buckets_; }

private:
    Select select_;
    sqlite3* h_;
    statements::BillingPeriod window_;
    std::vector<int> monthOf_;
    std::unordered_map<qint64, Months> buckets_;
};

// What the rows need of every customer, read once as the engine holds it.
class BareCustomers {
public:
    struct Customer {
        QString name, reading;
        int sime = 0, hasuu = 0;
        bool bulk = false;
        qint64 balance = 0;
    };
    explicit BareCustomers(sqlite3* h)
        : select_(h, "SELECT kcode, kname1, furi, sime, ikatu, hasuu, kzan FROM kokyaku"), h_(h) {}
    int run() {
        customers_.clear();
        sqlite3_stmt* st = select_.handle();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Customer& c = customers_[sqlite3_column_int64(st, 0)];
            // The text is copied because sqlite's pointer lasts only until the next step.
            c.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            c.reading = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            c.sime = int(sqlite3_column_int64(st, 3));
            // The length alone decides, without building a string: "true" has four bytes, "false"
            // five.
            c.bulk = sqlite3_column_bytes(st, 4) == 4;
            c.hasuu = int(sqlite3_column_int64(st, 5));
            c.balance = sqlite3_column_int64(st, 6);
        }
        // The loop also ends on an error, so the last code is checked before the count is
        // returned.
        check(rc, h_);
        sqlite3_reset(st);
        return int(customers_.size());
    }
    const std::unordered_map<qint64, Customer>& customers() const { return customers_; }

private:
    Select select_;
    sqlite3* h_;
    std::unordered_map<qint64, Customer> customers_;
};

} // namespace bench
