#pragma once
// The large database the benchmarks run on: an older edition's schema
// filled with slips, their lines and customers in one transaction.
#include "bench_home.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/text_file.h"
#include "store/query_helpers.h"
#include "store/schema.h"
#include "store/slip_record.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <initializer_list>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace bench {

inline void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// A prepared statement reused for every row of the build.
class Insert {
public:
    Insert(sqlite3* db, const char* sql) : db_(db) {
        check(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), db);
    }
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert& i(int col, qint64 v) {
        check(sqlite3_bind_int64(stmt_, col, v), db_);
        return *this;
    }
    Insert& t(int col, const QByteArray& v) {
        check(sqlite3_bind_text(stmt_, col, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT),
              db_);
        return *this;
    }
    void run() {
        check(sqlite3_step(stmt_), db_);
        sqlite3_reset(stmt_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The bare engine's peer of a query the program runs: prepared once, its
// numbers bound, every row stepped and every field read as text.
class Select {
public:
    Select(sqlite3* db, const char* sql) : db_(db) {
        check(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), db);
    }
    ~Select() { sqlite3_finalize(stmt_); }
    Select(const Select&) = delete;
    Select& operator=(const Select&) = delete;
    // The number of rows.
    int run(std::initializer_list<qint64> params = {}) {
        int i = 0;
        for (qint64 v : params)
            check(sqlite3_bind_int64(stmt_, ++i, v), db_);
        int rows = 0;
        int rc;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
            ++rows;
            const int n = sqlite3_column_count(stmt_);
            for (int c = 0; c < n; ++c)
                bytes_ += sqlite3_column_bytes(stmt_, c) + (sqlite3_column_text(stmt_, c) != nullptr);
            last_.resize(n);
            for (int c = 0; c < n; ++c)
                last_[c] = sqlite3_column_int64(stmt_, c);
        }
        check(rc, db_);
        sqlite3_reset(stmt_);
        return rows;
    }
    // A field of the last row read, as a number.
    qint64 field(int column) const { return last_.at(column); }
    // Bytes read so far, so that the reads cannot be left out.
    qint64 bytes() const { return bytes_; }
    // For a peer that reads its fields in its own way.
    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<qint64> last_;
    qint64 bytes_ = 0;
};

// The bare peers of the queries that bring a stored slip onto the screen.
struct SlipSelects {
    explicit SlipSelects(sqlite3* db)
        : byNumber(db, "SELECT * FROM kvo1 WHERE num=?"),
          nextSlip(db, "SELECT * FROM kvo1 WHERE num>? ORDER BY num LIMIT 1"),
          slipLines(db, "SELECT * FROM kvo2 WHERE num=? AND (del='' OR del IS NULL) ORDER BY gyo"),
          customerRow(db, "SELECT * FROM kokyaku WHERE kcode=?") {}
    Select byNumber, nextSlip, slipLines, customerRow;
};

// How many customers share the slips and over which days the slips are
// dated.
struct DatabaseShape {
    int customers = 500;
    QDate firstDay{2012, 1, 1};
    QDate lastDay{2022, 12, 31};
};

// The schema of an edition before the tax-rate code and the per-rate
// columns, with slips dated from 2012 to 2022 (or as shape says), a slip
// counter left behind the stored numbers, a fiscal-year start in the middle
// of a month and the lines of two slips whose headers are gone.
inline void buildOldDatabase(store::SqliteDatabase& db, int slips, int linesPerSlip,
                             const DatabaseShape& shape = {}) {
    db.execSQL(
        "CREATE TABLE kvo1(num integer PRIMARY KEY, del text, date integer, title text, hasuu integer, "
        "zeisyori integer, zeinuki numeric, kazei numeric, zei numeric, zeikomi numeric, genka numeric, "
        "kcode integer, name1 text, name2 text, zip text, add1 text, add2 text, keisyou text, ktanto text, "
        "tel text, fax text, furi text, tanto text, ikatu text, old_num text, mail text)");
    store::QueryHelper q([&db] { return &db; });
    if (!store::SYOKIKA(q)) throw std::runtime_error("schema not created");

    sqlite3* h = db.handle();
    db.execSQL("BEGIN IMMEDIATE TRANSACTION");
    Insert slip(
        h, "INSERT INTO kvo1 VALUES (?, '', ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, '', '123-4567', ?, '', '様', "
           "'', '03-0000-0000', '', ?, '', '', '', '')");
    Insert line(h, "INSERT INTO kvo2 VALUES (NULL, ?, ?, '', ?, ?, ?, ?, '', ?, ?, '個', ?, ?, ?, ?, ?)");
    Insert customer(
        h, "INSERT INTO kokyaku VALUES (?, null, ?, ?, '', '', ?, '', '様', '', '', '', 0, 0, 31, 0, 0, "
           "0, '', '', '')");
    std::mt19937 rng(12345);
    const int customers = shape.customers;
    for (int c = 1; c <= customers; ++c)
        customer.i(1, 1000 + c)
            .t(2, QByteArray("ｶｽﾀﾏｰ") + QByteArray::number(c))
            .t(3, "顧客" + QByteArray::number(c))
            .t(4, "東京都千代田区" + QByteArray::number(c))
            .run();
    const int firstDay = platform::dayNumber(shape.firstDay);
    const int lastDay = platform::dayNumber(shape.lastDay);
    std::uniform_int_distribution<int> dayDist(firstDay, lastDay);
    std::uniform_int_distribution<int> priceDist(1, 500);
    auto addLines = [&](int num, int kcode, int date, int count) {
        qint64 total = 0;
        for (int g = 1; g <= count; ++g) {
            const int qty = 1 + g % 5;
            const int price = priceDist(rng) * 10;
            const qint64 amount = qint64(qty) * price;
            total += amount;
            line.i(1, num)
                .i(2, g)
                .i(3, kcode)
                .i(4, date)
                .t(5, "A")
                .t(6, "品名" + QByteArray::number(g))
                .t(7, "W100xH200")
                .i(8, qty)
                .i(9, price)
                .i(10, price * 7 / 10)
                .i(11, amount)
                .i(12, amount * 7 / 10)
                .t(13, "70.0")
                .run();
        }
        return total;
    };
    for (int num = 1; num <= slips; ++num) {
        const int date = dayDist(rng);
        const int kcode = 1001 + num % customers;
        const qint64 net = addLines(num, kcode, date, linesPerSlip);
        const qint64 tax = date >= 43739 ? net / 10 : date >= 41730 ? net * 8 / 100 : net * 5 / 100;
        slip.i(1, num)
            .i(2, date)
            .t(3, "工事" + QByteArray::number(num))
            .i(4, net)
            .i(5, net)
            .i(6, tax)
            .i(7, net + tax)
            .i(8, net * 7 / 10)
            .i(9, kcode)
            .t(10, "顧客" + QByteArray::number(kcode))
            .t(11, "東京都")
            .t(12, "ｺｷｬｸ")
            .run();
    }
    addLines(slips + 5, 999, lastDay, 7);
    addLines(slips + 9, 999, lastDay, 3);
    db.execSQL("INSERT INTO kvo_bangou VALUES (?, 'dummy')", {qint64(slips - 1000)});
    db.execSQL("INSERT INTO kokyaku_bangou VALUES (?, 'dummy')", {qint64(1001 + customers)});
    db.execSQL("UPDATE kaisi_date SET date = ?", {qint64(platform::dayNumber(QDate(2020, 4, 15)))});
    db.execSQL("COMMIT");
}

// A settings folder inside dir holding the built database, ready for a main
// window: the program is pointed at it, the read test counts as done and
// the next answers boxes are answered with the first button.
inline QString settingsFolderWithDatabase(const QTemporaryDir& dir, int slips, int linesPerSlip, int answers,
                                          const DatabaseShape& shape = {}) {
    const QString folder = startSettingsFolder(dir, answers);
    store::SqliteDatabase db(folder + "Tamv.tvd");
    buildOldDatabase(db, slips, linesPerSlip, shape);
    return folder;
}

// A new slip for name with that many lines of item, size, quantity, unit,
// price and amount.
inline store::SlipToSave newSlip(const QString& name, int lines) {
    store::SlipToSave s;
    s.header.date = platform::dayNumber(QDate(2024, 5, 1));
    s.header.kcode = 999;
    s.header.name1 = name;
    s.header.zeiritu = QStringLiteral("2");
    for (int g = 1; g <= lines; ++g) {
        store::SlipLineCells c;
        c[1] = QStringLiteral("品名") + QString::number(g);
        c[3] = QStringLiteral("W100xH200");
        c[4] = QString::number(1 + g % 5);
        c[5] = QStringLiteral("個");
        c[6] = QString::number(g * 10);
        c[8] = QString::number((1 + g % 5) * g * 10);
        s.lines.append(c);
    }
    return s;
}

} // namespace bench
