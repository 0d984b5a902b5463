// Times the billing statement on a large file: 100,000 slips of 10 lines
// (1,000,000 lines) and three customers with 600, 6,000 and 60,000 slips of
// 10 lines (6,000, 60,000 and 600,000 lines) in May 2021. For each of them
// the load without a window (the period's SUM, the detail query and its
// rows) and the statement window's load (the same, its boxes and its grid),
// each beside its bare peer, their runs taken in turn: the same two queries
// prepared once on the bare engine with the indexes they need, every field
// of every row read; and for the window those queries filling a plain
// QAbstractTableModel shown by a QTableView; the window's first load of
// the customer in a window just opened and a switch to the customer from
// another, each beside the same done to a new or a filled plain model. Last the load once more
// without the indexes, as a file reads before a start made them.
//
//   statement_bench [slips] [runs]   (100000, 5)
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "slip_database.h"
#include "statements/statement.h"
#include "statements/tkvo.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kLines = 10;
struct Size {
    int customer;
    int slips;
};
constexpr Size kSizes[] = {{9001, 600}, {9002, 6000}, {9003, 60000}};

// A customer and its slips, all in May 2021, numbered from firstNumber.
void addBusyCustomer(store::SqliteDatabase& db, const Size& size, int firstNumber) {
    db.execSQL("BEGIN IMMEDIATE TRANSACTION");
    db.execSQL(
        "INSERT INTO kokyaku VALUES (?, '', 'ｲｿｶﾞｼｲ', '忙しい商店', '', '', '', '', '様', '', '', '', 0, 0, "
        "31, 0, 0, 0, '', '', '')",
        {size.customer});
    bench::Insert slip(db.handle(),
                       "INSERT INTO kvo1 (num, del, date, hasuu, zeisyori, zeinuki, kazei, zei, "
                       "zeikomi, genka, kcode, name1, old_num) VALUES (?, '', ?, 0, 0, ?, ?, ?, ?, 0, ?, "
                       "'忙しい商店', ?)");
    bench::Insert line(db.handle(),
                       "INSERT INTO kvo2 VALUES (NULL, ?, ?, '', ?, ?, '', ?, ?, 'W100xH200', ?, "
                       "'個', ?, 0, ?, 0, '')");
    const int first = platform::dayNumber(QDate(2021, 5, 1));
    for (int s = 0; s < size.slips; ++s) {
        const int num = firstNumber + s;
        const int date = first + s % 31;
        qint64 net = 0;
        for (int g = 1; g <= kLines; ++g) {
            const int qty = 1 + g % 4;
            const int price = 100 * g + s % 97;
            net += qty * price;
            line.i(1, num)
                .i(2, g)
                .i(3, size.customer)
                .i(4, date)
                .t(5, "品名" + QByteArray::number(g))
                .t(6, g == 3 ? "8" : "")
                .i(7, qty)
                .i(8, price)
                .i(9, qty * price)
                .run();
        }
        slip.i(1, num)
            .i(2, date)
            .i(3, net)
            .i(4, net)
            .i(5, net / 10)
            .i(6, net + net / 10)
            .i(7, size.customer)
            .t(8, s % 10 == 0 ? "K-" + QByteArray::number(s) : QByteArray())
            .run();
    }
    db.execSQL("COMMIT");
}

const char* const kSumSql = "SELECT SUM(zeinuki) AS zeinuki, SUM(zei) AS zei, SUM(zeikomi) AS zeikomi, "
                            "SUM(tax5) AS tax5, SUM(tax8) AS tax8, SUM(tax10) AS tax10, SUM(kazei5) AS "
                            "kazei5, SUM(kazei8) AS kazei8, SUM(kazei10) AS kazei10 FROM kvo1 WHERE "
                            "kcode=? AND date>=? AND date<=?";

// The plain peer of the window: the detail query's line columns as texts
// in a table model, one row a line.
class PlainModel : public QAbstractTableModel {
public:
    static constexpr int kShown = 12; // num .. ritu of the detail query
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kShown; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return rows_[std::size_t(index.row())][std::size_t(index.column())];
    }
    // Steps the prepared query and shows its rows.
    void fill(sqlite3_stmt* st) {
        beginResetModel();
        rows_.clear();
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::array<QString, kShown> row;
            for (int c = 0; c < kShown; ++c) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                if (t) row[std::size_t(c)] = QString::fromUtf8(t, sqlite3_column_bytes(st, c));
            }
            rows_.push_back(std::move(row));
        }
        sqlite3_reset(st);
        endResetModel();
    }

private:
    std::vector<std::array<QString, kShown>> rows_;
};

struct Figures {
    int lines = 0, rows = 0;
    double load = 0, bare = 0, window = 0, plainWindow = 0, loadUnindexed = 0;
    double first = 0, plainFirst = 0, switched = 0, plainSwitched = 0;
};

void ratio(const char* what, double ms, const char* peer, double bareMs) {
    std::printf("  %-26s %9.2f ms  %-30s %9.2f ms  (%.2fx)\n", what, ms, peer, bareMs, ms / bareMs);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int slips = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    try {
        const QString folder = bench::settingsFolderWithDatabase(dir, slips, kLines, 50);
        {
            store::SqliteDatabase db(folder + "Tamv.tvd");
            int next = slips + 100;
            for (const Size& size : kSizes) {
                addBusyCustomer(db, size, next);
                next += size.slips;
            }
        }
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.show();
        store::SqliteDatabase& db = *w.DB_CALL();
        db.execSQL("UPDATE kaisi_date SET date=?", {platform::dayNumber(QDate(2021, 4, 1))});
        std::printf("SQLite %s, %d slips of %d lines and three customers' slips in May 2021\n",
                    sqlite3_libversion(), slips, kLines);
        const QString indexes = db.getTable("SELECT group_concat(name, ', ') AS i FROM sqlite_master WHERE "
                                            "type='index' AND tbl_name='kvo2'")
                                    .fieldAsString(0);
        std::printf("indexes on kvo2 after the program's start: %s\n", qPrintable(indexes));

        store::QueryHelper q([&w] { return w.DB_CALL(); });
        statements::PeriodChoice may;
        may.fiscalStart = QDate(2021, 4, 1);
        may.month = 5;
        const statements::BillingPeriod period = may.periodFor(QStringLiteral("31"));
        sqlite3* raw = db.handle();

        // The bare peers use the indexes the queries need (the start made
        // them already). Each program figure is taken beside its peer's, run
        // for run in turn, so that the load of a shared machine falls on both.
        db.execSQL("CREATE INDEX IF NOT EXISTS kvo2_customer_day ON kvo2(skcode, sdate, num, gyo)");
        db.execSQL("CREATE INDEX IF NOT EXISTS kvo1_customer_day ON kvo1(kcode, date)");
        QVector<Figures> figures;
        for (const Size& size : kSizes) {
            std::printf("\n-- customer %d: %d slips\n", size.customer, size.slips);
            Figures f;
            const statements::DetailQuery detail = statements::detailQuery(size.customer, period);
            const QByteArray detailSql = detail.sql.toUtf8();
            bench::Select bareSum(raw, kSumSql);
            bench::Select bareDetail(raw, detailSql.constData());
            const auto bareQueries = [&] {
                bareSum.run({size.customer, period.start, period.end});
                f.lines = bareDetail.run({size.customer, period.start, period.end});
            };

            statements::LoadResult loaded;
            std::tie(f.load, f.bare) = timeSideBySide(
                "load the statement", "SUM + detail query (bare)", runs,
                [&] {
                    // As the window loads: the rows before make room for the new.
                    loaded = statements::loadStatement(
                        q, QString::number(size.customer), QString(), may, statements::RowLayout(),
                        [&loaded] { return std::exchange(loaded.statement.rows, {}); });
                },
                bareQueries);
            if (loaded.status != statements::LoadStatus::Loaded) throw std::runtime_error("not loaded");
            f.rows = int(loaded.statement.rows.size());
            loaded = {};
            if (f.lines != size.slips * kLines) throw std::runtime_error("detail lines missing");

            {
                statements::TKVO kvo(w, {});
                kvo.show();
                kvo.FormActivate();
                kvo.SP1Click(5);
                PlainModel model;
                QTableView view;
                view.setModel(&model);
                view.resize(980, 300);
                view.show();
                sqlite3_stmt* st = nullptr;
                bench::check(sqlite3_prepare_v2(raw, detailSql.constData(), -1, &st, nullptr), raw);
                std::tie(f.window, f.plainWindow) = timeSideBySide(
                    "window load (query, rows, grid)", "SUM + detail + model + view (bare)", runs,
                    [&] {
                        kvo.KVO_CALL(QString::number(size.customer));
                        QCoreApplication::processEvents();
                    },
                    [&] {
                        bareSum.run({size.customer, period.start, period.end});
                        sqlite3_bind_int64(st, 1, size.customer);
                        sqlite3_bind_int64(st, 2, period.start);
                        sqlite3_bind_int64(st, 3, period.end);
                        model.fill(st);
                        QCoreApplication::processEvents();
                    });
                sqlite3_finalize(st);
                if (kvo.gridRows() <= f.rows) throw std::runtime_error("grid not filled");
                if (model.rowCount() != f.lines) throw std::runtime_error("model not filled");
                kvo.close();
            }
            {
                // A first load: a window just opened reads the customer; its
                // peer a new model and view filled with the same rows.
                const QString code = QString::number(size.customer);
                std::unique_ptr<statements::TKVO> kvo;
                std::unique_ptr<PlainModel> model;
                std::unique_ptr<QTableView> view;
                sqlite3_stmt* st = nullptr;
                bench::check(sqlite3_prepare_v2(raw, detailSql.constData(), -1, &st, nullptr), raw);
                const auto bareFill = [&](qint64 customer) {
                    bareSum.run({customer, period.start, period.end});
                    sqlite3_bind_int64(st, 1, customer);
                    sqlite3_bind_int64(st, 2, period.start);
                    sqlite3_bind_int64(st, 3, period.end);
                    model->fill(st);
                    QCoreApplication::processEvents();
                };
                const auto load = [&](const QString& customer) {
                    kvo->KVO_CALL(customer);
                    QCoreApplication::processEvents();
                };
                std::tie(f.first, f.plainFirst) = timeAfterSetup(
                    "first load in a new window", "first fill of a new model (bare)", runs,
                    [&] {
                        kvo.reset();
                        kvo = std::make_unique<statements::TKVO>(w, statements::TKVO::Neighbours{});
                        kvo->show();
                        kvo->FormActivate();
                        kvo->SP1Click(5);
                        QCoreApplication::processEvents();
                    },
                    [&] { load(code); },
                    [&] {
                        view.reset();
                        model = std::make_unique<PlainModel>();
                        view = std::make_unique<QTableView>();
                        view->setModel(model.get());
                        view->resize(980, 300);
                        view->show();
                        QCoreApplication::processEvents();
                    },
                    [&] { bareFill(size.customer); });
                if (kvo->gridRows() <= f.rows) throw std::runtime_error("grid not filled");
                // A switch: from the customer of the next size (the smallest
                // for the largest) to this one.
                const Size& other = &size == &kSizes[2] ? kSizes[0] : (&size)[1];
                std::tie(f.switched, f.plainSwitched) = timeAfterSetup(
                    "switch of customer", "switch of the model's rows (bare)", runs,
                    [&] { load(QString::number(other.customer)); }, [&] { load(code); },
                    [&] { bareFill(other.customer); }, [&] { bareFill(size.customer); });
                if (kvo->gridRows() <= f.rows) throw std::runtime_error("grid not filled");
                if (model->rowCount() != f.lines) throw std::runtime_error("model not filled");
                sqlite3_finalize(st);
                view.reset();
                kvo.reset();
            }
            figures << f;
        }

        // As a file without the indexes reads (before a start made them).
        db.execSQL("DROP INDEX kvo2_customer_day");
        db.execSQL("DROP INDEX kvo1_customer_day");
        std::printf("\n-- without the indexes kvo2_customer_day and kvo1_customer_day\n");
        for (int i = 0; i < figures.size(); ++i) {
            statements::LoadResult loaded;
            figures[i].loadUnindexed = timeRuns("load the statement, no index", runs, [&] {
                loaded = statements::loadStatement(q, QString::number(kSizes[i].customer), QString(), may,
                                                   statements::RowLayout());
            });
        }
        db.execSQL("CREATE INDEX IF NOT EXISTS kvo2_customer_day ON kvo2(skcode, sdate, num, gyo)");
        db.execSQL("CREATE INDEX IF NOT EXISTS kvo1_customer_day ON kvo1(kcode, date)");

        std::printf("\nside by side (medians; bare peers with the indexes):\n");
        for (const Figures& f : std::as_const(figures)) {
            std::printf(" %d lines, %d rows:\n", f.lines, f.rows);
            ratio("load without a window", f.load, "bare SUM + detail query", f.bare);
            ratio("window load", f.window, "bare queries + model + view", f.plainWindow);
            ratio("first load, new window", f.first, "new model + view, bare queries", f.plainFirst);
            ratio("switch of customer", f.switched, "bare switch of the model", f.plainSwitched);
            ratio("load without the indexes", f.loadUnindexed, "bare SUM + detail query", f.bare);
        }
        std::printf("\ngrowth from the smallest (rows x%.0f, x%.0f):\n",
                    double(figures[1].rows) / figures[0].rows, double(figures[2].rows) / figures[0].rows);
        for (const auto& [what, get] : std::initializer_list<std::pair<const char*, double Figures::*>>{
                 {"load", &Figures::load},
                 {"window", &Figures::window},
                 {"bare queries", &Figures::bare},
                 {"bare window", &Figures::plainWindow}})
            std::printf("  %-12s x%.1f, x%.1f\n", what, figures[1].*get / figures[0].*get,
                        figures[2].*get / figures[0].*get);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
