// Times the database work of a start on a large file of an older edition:
// the probe query, the orphan-line query without and with the line index,
// the data check, both migrations and the loading of one slip's lines with
// and without that index.
//
//   startup_bench [slips] [lines per slip]     (default 100000 and 10)
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "store/query_helpers.h"
#include "store/schema.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double timed(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return msSince(start);
}

void check(int rc, sqlite3* db) {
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

// The schema of an edition before the tax-rate code and the per-rate
// columns, with slips dated from 2012 to 2022, a slip counter left behind
// the stored numbers, a fiscal-year start in the middle of a month and the
// lines of two slips whose headers are gone.
void buildOldDatabase(store::SqliteDatabase& db, int slips, int linesPerSlip) {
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
    const int customers = 500;
    for (int c = 1; c <= customers; ++c)
        customer.i(1, 1000 + c)
            .t(2, QByteArray("ｶｽﾀﾏｰ") + QByteArray::number(c))
            .t(3, "顧客" + QByteArray::number(c))
            .t(4, "東京都千代田区" + QByteArray::number(c))
            .run();
    const int firstDay = platform::dayNumber(QDate(2012, 1, 1));
    const int lastDay = platform::dayNumber(QDate(2022, 12, 31));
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

double loadLines(store::SqliteDatabase& db, int slips, int rounds) {
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> pick(1, slips);
    int rows = 0;
    const double total = timed([&] {
        for (int i = 0; i < rounds; ++i)
            rows += db.getTable("SELECT * FROM kvo2 WHERE num=?", {qint64(pick(rng))}).count();
    });
    if (rows == 0) throw std::runtime_error("no lines loaded");
    return total / rounds;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int slips = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int linesPerSlip = argc > 2 ? std::atoi(argv[2]) : 10;
    if (slips < 1000 || linesPerSlip < 1) {
        std::fprintf(stderr, "usage: startup_bench [slips >= 1000] [lines per slip >= 1]\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString path = dir.path() + "/Tamv.tvd";
    try {
        store::SqliteDatabase db(path);
        store::QueryHelper q([&db] { return &db; });
        platform::DialogScript::start({6, 6, 6, 6});

        std::printf("SQLite %s, %d slips, %d lines\n", qPrintable(store::SqliteDatabase::libraryVersion()),
                    slips, slips * linesPerSlip);
        const double build = timed([&] { buildOldDatabase(db, slips, linesPerSlip); });
        std::printf("%-34s %10.1f ms  (%.1f MB)\n", "build (one transaction)", build,
                    QFileInfo(path).size() / 1048576.0);

        const double probe = timed([&] {
            if (q.SQL_EXE("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name") != 1)
                throw std::runtime_error("probe failed");
            q.SQL_TABLE.reset();
        });
        std::printf("%-34s %10.3f ms\n", "probe query", probe);

        const double before = loadLines(db, slips, 20);
        std::printf("%-34s %10.3f ms\n", "one slip's lines, no index", before);

        // The orphan-line query alone, without and with the line index.
        auto orphans = [&] {
            int rows = 0;
            const double ms = timed([&] { rows = db.getTable(store::orphanLinesSql()).count(); });
            if (rows != 2) throw std::runtime_error("orphan-line query found the wrong slips");
            return ms;
        };
        std::printf("%-34s %10.1f ms\n", "orphan-line query, no index", orphans());

        // Start-up builds the index before the data check.
        const double index = timed([&] { store::ensureLineIndex(q); });
        std::printf("%-34s %10.1f ms\n", "ensureLineIndex", index);
        std::printf("%-34s %10.1f ms\n", "orphan-line query, with index", orphans());

        store::SetRec rec;
        bool kaisiNasi = false;
        bool ok = false;
        const double dataChk = timed([&] { ok = store::DATA_CHK(q, rec, kaisiNasi); });
        std::printf("%-34s %10.1f ms  (%s, boxes %d)\n", "DATA_CHK (indexed)", dataChk, ok ? "ok" : "FAILED",
                    int(platform::DialogScript::records().size()));

        const double kvo1 = timed([&] { ok = store::KVO1_UPDATE_1(q, "kvo1", "zeiritu", "text"); });
        std::printf("%-34s %10.1f ms  (%s)\n", "KVO1_UPDATE_1", kvo1, ok ? "ok" : "FAILED");

        const double zei = timed([&] { ok = store::ZEI_8_CHK(q); });
        std::printf("%-34s %10.1f ms  (%s)\n", "ZEI_8_CHK", zei, ok ? "ok" : "FAILED");

        const double after = loadLines(db, slips, 2000);
        std::printf("%-34s %10.3f ms\n", "one slip's lines, with index", after);

        const double again = timed([&] { ok = store::DATA_CHK(q, rec, kaisiNasi); });
        std::printf("%-34s %10.1f ms  (%s)\n", "DATA_CHK again (indexed)", again, ok ? "ok" : "FAILED");
        for (const auto& r : platform::DialogScript::records())
            std::printf("  box: %s\n", qPrintable(QString(r.request.message).replace("\r\n", " ")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
