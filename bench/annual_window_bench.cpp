// The annual tally window's first F5 on 3,000, 20,000 and 50,000 customers
// (four slips each in the year, a tenth of them taxed in bulk with closing
// day 20), beside its bare peer: one pass over the year's slips into
// twelve month buckets per customer and one read of the customers, in one
// read transaction, the customers sorted by the first month's sales,
// largest first, into a plain QAbstractTableModel that formats a cell from
// the buckets when it is asked, shown by a QTableView of the grid's size
// and columns. Both are painted once after the fill. Each first F5 runs in
// a process of its own, program and peer in turn, so that its time and its
// memory are its own: the resident memory at its peak and after it, over
// what the process held just before the F5. The year computed without a
// window (computeAnnualTally) is timed beside the bare pass and the
// customers read, their runs taken in turn in one process.
//
//   annual_window_bench [runs]   (3)
//   annual_window_bench keep <customers>   builds the database, keeps it and
//                                          says where (for a profiler's run of
//                                          "child program" or "child peer")
#include "fake_printer_wrapper.h"
#include "annual_peer.h"
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "mainwindow/slip_window.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/printer_wrapper.h"
#include "slip_database.h"
#include "tallies/annual_tally.h"
#include "tallies/tsyuukei.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

// Resident memory of this process in KB: now, or at its peak since the
// last reset.
long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The peak starts again from what is resident now.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The peer's model: a row per customer of the pass, in the order given,
// each cell formatted from the buckets when it is shown.
class PlainAnnualModel : public QAbstractTableModel {
public:
    using Months = bench::BarePass::Months;
    using Customer = bench::BareCustomers::Customer;
    struct Row {
        qint64 code = 0;
        const Months* months = nullptr;
        const Customer* customer = nullptr; // none for a code without a customer
    };
    explicit PlainAnnualModel(QStringList captions) : captions_(std::move(captions)) {}
    // The rows of the pass, by the first month's sales, largest first.
    void reset(const bench::BarePass& pass, const bench::BareCustomers& customers) {
        beginResetModel();
        rows_.clear();
        rows_.reserve(pass.buckets().size());
        for (const auto& [code, months] : pass.buckets()) {
            const auto c = customers.customers().find(code);
            rows_.push_back({code, &months, c == customers.customers().end() ? nullptr : &c->second});
        }
        std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
            const qint64 x = (*a.months)[0][0], y = (*b.months)[0][0];
            return x != y ? x > y : a.code < b.code;
        });
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : tallies::kAnnualColumns;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? captions_.value(section) : QVariant();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const Row& r = rows_.at(std::size_t(index.row()));
        const int c = index.column();
        switch (c) {
        case tallies::kAnNumber:
            return QString::number(index.row() + 1);
        case tallies::kAnCode:
            return QString::number(r.code);
        case tallies::kAnId:
            return r.customer ? r.customer->reading : QString();
        case tallies::kAnName:
            return r.customer ? r.customer->name : QString();
        default:
            break;
        }
        if (c <= tallies::kAnCarried || c >= tallies::kAnLastTotalled) return {};
        const std::size_t m = std::size_t((c - 1) / 4 - 1);
        qint64 v = 0;
        switch ((c - 1) % 4) {
        case 0:
            v = (*r.months)[m][0];
            break;
        case 1:
            v = (*r.months)[m][1];
            break;
        case 3:
            v = r.customer ? r.customer->balance : 0;
            for (std::size_t k = 0; k <= m; ++k)
                v += (*r.months)[k][0];
            break;
        default:
            return QString();
        }
        return mainwindow::SlipWindow::commaText(QString::number(v), false);
    }

private:
    QStringList captions_;
    std::vector<Row> rows_;
};

// Processor time of this process in ms: what a busy machine does not
// inflate.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One first F5 in this process: "ms cpu-ms peak-KB held-KB rows".
int child(const QString& who) {
    platform::DialogScript::start(QList<int>(50, 6));
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    w.show();
    tallies::TSYUUKEI::makePrinter = [] { return std::make_unique<platform::FakePrinterWrapper>(); };
    tallies::TSYUUKEI annual(w, {});
    const QDate start = annual.shownStart();
    store::QueryHelper q([&w] { return w.DB_CALL(); }, QString(), true);
    QStringList captions;
    for (int c = 0; c < tallies::kAnnualColumns; ++c)
        captions << annual.rows().cell(0, c);
    PlainAnnualModel model(captions);
    QTableView view;
    sqlite3* h = w.DB_CALL()->handle();
    bench::BarePass pass(h, start, tallies::listWindow(start));
    bench::BareCustomers customers(h);
    // Slips and customers from one state of the database.
    const auto barePeer = [&] {
        w.DB_CALL()->execSQL("BEGIN");
        pass.run();
        customers.run();
        w.DB_CALL()->execSQL("COMMIT");
    };
    if (who == "compute") {
        // The year computed beside the bare pass, one warm-up each, then
        // runs taken in turn: "program-cpu-ms peer-cpu-ms rows".
        tallies::AnnualTally t = tallies::computeAnnualTally(q, start);
        barePeer();
        std::vector<double> mine, theirs;
        for (int i = 0; i < 7; ++i) {
            t = {};
            double before = cpuMs();
            t = tallies::computeAnnualTally(q, start);
            mine.push_back(cpuMs() - before);
            before = cpuMs();
            barePeer();
            theirs.push_back(cpuMs() - before);
        }
        std::printf("%.2f %.2f %d\n", median(mine), median(theirs), int(t.rows.size()));
        return 0;
    }
    int rows = 0;
    std::function<void()> f5;
    if (who == "program") {
        annual.show();
        annual.FormActivate();
        f5 = [&] {
            annual.SpeedButton2Click();
            rows = annual.SG1->RowCount();
        };
    } else {
        view.setModel(&model);
        view.setFont(w.slipGridFont());
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(w.slipRowHeight() + 1);
        const QVector<int> widths = tallies::annualWidths(false);
        for (int c = 0; c < tallies::kAnnualColumns; ++c) {
            if (widths[c] < 0)
                view.setColumnHidden(c, true);
            else
                view.setColumnWidth(c, widths[c] + 1);
        }
        view.setGeometry(annual.SG1->geometry());
        view.show();
        f5 = [&] {
            barePeer();
            model.reset(pass, customers);
            view.setCurrentIndex(model.index(0, 5));
            rows = model.rowCount();
        };
    }
    QApplication::processEvents();
    const long before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuMs();
    f5();
    QApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("%.1f %.1f %ld %ld %d\n", ms, cpuMs() - cpuBefore, statusKb("VmHWM:") - before,
                statusKb("VmRSS:") - before, rows);
    return 0;
}

struct Run {
    double ms = 0, cpuMs = 0;
    long peakKb = 0, heldKb = 0;
    int rows = 0;
};

Run runChild(const QString& self, const QString& who) {
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(self, {QStringLiteral("child"), who});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) throw std::runtime_error("child failed");
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (f.size() != 5) throw std::runtime_error("child said nothing");
    return {f[0].toDouble(), f[1].toDouble(), f[2].toLong(), f[3].toLong(), f[4].toInt()};
}

// The database of that many customers in dir, the program pointed at it.
void makeDatabase(const QTemporaryDir& dir, int customers) {
    const QString folder = bench::settingsFolderWithDatabase(
        dir, customers * 4, 1, 50, {customers, QDate(2020, 4, 15), QDate(2021, 4, 14)});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    db.execSQL("UPDATE kokyaku SET ikatu='true', sime=20, hasuu=2 WHERE kcode % 10 = 0");
}

void runOn(const QString& self, int customers, int runs) {
    QTemporaryDir dir;
    makeDatabase(dir, customers);
    std::vector<double> ms[2], cpu[2], peak[2], held[2];
    int rows[2] = {0, 0};
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const Run r = runChild(self, k == 0 ? QStringLiteral("program") : QStringLiteral("peer"));
            ms[k].push_back(r.ms);
            cpu[k].push_back(r.cpuMs);
            peak[k].push_back(r.peakKb / 1024.0);
            held[k].push_back(r.heldKb / 1024.0);
            rows[k] = r.rows;
        }
    }
    const auto ratio = [](double a, double b) { return a / std::max(0.1, b); };
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(self, {QStringLiteral("child"), QStringLiteral("compute")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) throw std::runtime_error("child failed");
    const QList<QByteArray> c = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (c.size() != 3) throw std::runtime_error("child said nothing");
    std::printf("%6d customers, first F5: %7.0f ms, peer %7.0f ms (%.2fx); processor %7.0f ms, peer %7.0f ms "
                "(%.2fx)\n",
                customers, median(ms[0]), median(ms[1]), ratio(median(ms[0]), median(ms[1])), median(cpu[0]),
                median(cpu[1]), ratio(median(cpu[0]), median(cpu[1])));
    std::printf("%22s resident at its peak +%6.1f MB, peer +%6.1f MB (%.2fx); after it +%6.1f MB, peer "
                "+%6.1f MB (%.2fx)   (%d grid rows, %d model rows)\n",
                "", median(peak[0]), median(peak[1]), ratio(median(peak[0]), median(peak[1])),
                median(held[0]), median(held[1]), ratio(median(held[0]), median(held[1])), rows[0], rows[1]);
    std::printf("%22s the year computed (no window): processor %7.1f ms, bare pass + customers %7.1f ms "
                "(%.2fx)   (%d rows)\n",
                "", c[0].toDouble(), c[1].toDouble(), ratio(c[0].toDouble(), c[1].toDouble()), c[2].toInt());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "child") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        try {
            return child(QString::fromLocal8Bit(argv[2]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            return 1;
        }
    }
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "keep") {
        QTemporaryDir dir;
        dir.setAutoRemove(false);
        makeDatabase(dir, std::atoi(argv[2]));
        std::printf("MIRUSOKA_HOME=%s/s/\n", qPrintable(dir.path()));
        return 0;
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    std::printf("medians of %d first F5s each, program and peer in turn, each in a process of its own\n",
                runs);
    try {
        for (const int customers : {3000, 20000, 50000})
            runOn(QCoreApplication::applicationFilePath(), customers, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
