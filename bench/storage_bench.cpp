// Times the stored-slip work on a large file, each beside its bare peer
// (the same SQL prepared once on the bare engine, in the same run):
// loading one slip by number, walking 次 from the first slip to the
// 1,000th (store alone and through the main window), opening slips by
// number in the main window, saving new 20- and 100-line slips, and
// several processes saving new slips into one file at once.
//
//   storage_bench [slips] [processes] [slips per process]   (100000, 8, 500)
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/text_file.h"
#include "slip_database.h"
#include "store/slip_record.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the work once and returns its wall time in milliseconds. The clock is steady, so a change
// of the system time does not bend a result. An exception from the work passes through, which is
// how a failed check inside a timed block ends the whole run at the catch in main.
double timed(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One process of the concurrent run: prints every number it was given.
int saver(const QString& path, int count, const QString& tag) {
    store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
    // SQLite lets one connection write at a time, so the savers queue for the lock. The long wait
    // keeps an ordinary queue from being counted as failed saves.
    db.setBusyTimeout(60000);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        // The tag and the index make a text such as p3-17 for the eighteenth slip of the fourth
        // process; main looks for that pattern in name1 when it counts torn slips.
        const store::SaveResult r =
            store::saveSlip(db, bench::newSlip(tag + '-' + QString::number(i), 20), true, 0);
        // Standard output carries nothing but the numbers of saved slips, one a line, because the
        // parent splits it at the newlines and counts the pieces. A failed save prints no number.
        if (r.saved)
            std::printf("%d\n", r.number);
        else
            ++failed;
    }
    // The exit code tells only whether some save failed, so the parent counts failed processes,
    // not failed saves.
    return failed == 0 ? 0 : 1;
}

} // namespace

// One executable plays two parts: started with --saver, a path, a count and a tag it is a child of
// the concurrent run, otherwise it runs the whole benchmark and starts those children itself. It
// returns 2 for arguments out of range and 1 when an exception ends the run.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Four arguments and the program name make 5. This is decided before the QApplication is made,
    // since a process may hold one application object and a saver needs no windows.
    if (argc == 5 && QByteArray(argv[1]) == "--saver") {
        QCoreApplication app(argc, argv);
        return saver(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    QApplication app(argc, argv);
    const int slips = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int processes = argc > 2 ? std::atoi(argv[2]) : 8;
    const int each = argc > 3 ? std::atoi(argv[3]) : 500;
    // The walks end at slip 1000, so a smaller file cannot serve them. Text that is not a number
    // becomes 0 in atoi and is turned away here too.
    if (slips < 1000 || processes < 1 || each < 1) {
        std::fprintf(stderr, "usage: storage_bench [slips >= 1000] [processes] [slips per process]\n");
        return 2;
    }

    QTemporaryDir dir;
    // The closing slash is needed: file names are appended to this string directly.
    const QString folder = dir.path() + "/s/";
    QDir().mkpath(folder);
    const QString path = folder + "Tamv.tvd";
    // This is a list of ten entries of 6, not the pair 10 and 6.
    platform::DialogScript::start(QList<int>(10, 6));
    try {
        {
            store::SqliteDatabase db(path);
            // The helper reaches the database through this lambda, which holds a reference, so q
            // must not be used after db is gone.
            store::QueryHelper q([&db] { return &db; });
            std::printf("SQLite %s, %d slips of 10 lines\n", sqlite3_libversion(), slips);
            const double build = timed([&] { bench::buildOldDatabase(db, slips, 10); });
            store::ensureStatementIndexes(q);
            store::SetRec rec;
            bool kaisiNasi = false;
            // The steps run from left to right, and the first that fails keeps the later ones from
            // running.
            if (!store::DATA_CHK(q, rec, kaisiNasi) || !store::KVO1_UPDATE_1(q, "kvo1", "zeiritu", "text") ||
                !store::ZEI_8_CHK(q))
                throw std::runtime_error("database not brought up to date");
            std::printf("%-40s %10.1f ms\n", "build and bring up to date", build);

            // The fixed seed is repeated for bareRng below, so the store and the bare statements
            // load the same slips in the same order. Numbers are drawn from 1 to slips, and one
            // that is not in the file ends the run.
            std::mt19937 rng(99);
            std::uniform_int_distribution<int> pick(1, slips);
            const int rounds = 1000;
            int lines = 0;
            const double load = timed([&] {
                for (int i = 0; i < rounds; ++i) {
                    store::SlipHeader h;
                    const int n = pick(rng);
                    if (store::readSlipHeader(q, store::slipHeaderQuery("", QString::number(n), ""), h) !=
                        store::ReadStatus::Row)
                        throw std::runtime_error("slip not found");
                    QVector<store::SlipLineCells> read;
                    store::readSlipLines(q, n, false, read);
                    lines += read.size();
                }
            });
            // 1,000 loads of 10 lines must give 10,000, so a load that came back short cannot pass
            // for a fast one.
            if (lines != rounds * 10) throw std::runtime_error("lines missing");
            sqlite3* raw = db.handle();
            bench::SlipSelects bare(raw);
            // The names are bound by position, so they must stay in the order in which SlipSelects
            // declares its members.
            auto& [byNumber, nextSlip, slipLines, customerRow] = bare;
            std::mt19937 bareRng(99);
            const double bareLoad = timed([&] {
                for (int i = 0; i < rounds; ++i) {
                    const int n = pick(bareRng);
                    // run gives the number of rows: one header and ten lines for each slip built
                    // above.
                    if (byNumber.run({n}) != 1 || slipLines.run({n}) != 10)
                        throw std::runtime_error("bare slip not found");
                }
            });
            std::printf("%-40s %10.3f ms  bare 2 SELECTs %.3f ms  (%.1fx)\n",
                        "load one slip by number (store)", load / rounds, bareLoad / rounds, load / bareLoad);

            const double walk = timed([&] {
                store::SlipHeader h;
                store::readSlipHeader(q, store::slipHeaderQuery("FIRST", "", ""), h);
                // Each step asks for the slip after the number left in h by the step before. From
                // slip 1, 999 steps end at 1000 only if the numbers have no gaps, which the check
                // after the loop confirms. The first slip's lines are read neither here nor in the
                // bare walk.
                for (int i = 1; i < 1000; ++i) {
                    store::readSlipHeader(q, store::slipHeaderQuery("NEXT", QString::number(h.num), ""), h);
                    QVector<store::SlipLineCells> read;
                    store::readSlipLines(q, h.num, false, read);
                }
                if (h.num != 1000) throw std::runtime_error("walk did not reach slip 1000");
            });
            const double bareWalk = timed([&] {
                // This statement is prepared inside the timed block, so its one preparation counts
                // in the bare time.
                bench::Select first(raw, "SELECT * FROM kvo1 ORDER BY num LIMIT 1");
                first.run();
                qint64 num = first.field(0);
                for (int i = 1; i < 1000; ++i) {
                    nextSlip.run({num});
                    num = nextSlip.field(0);
                    slipLines.run({num});
                }
                if (num != 1000) throw std::runtime_error("bare walk did not reach slip 1000");
            });
            std::printf("%-40s %10.1f ms  bare %.1f ms  (%.1fx)\n", "walk 次 to the 1,000th (store)", walk,
                        bareWalk, walk / bareWalk);

            const int saves = 50;
            db.setBusyTimeout(5000);
            // Making the 20-line slip is part of each timed save, whereas the 100-line slip below
            // is made once, outside the timing.
            const double save = timed([&] {
                for (int i = 0; i < saves; ++i)
                    if (!store::saveSlip(db, bench::newSlip("bench", 20), true, 0).saved)
                        throw std::runtime_error("save failed");
            });
            std::printf("%-40s %10.3f ms\n", "save a new 20-line slip", save / saves);

            // A 100-line slip, beside the same rows inserted through
            // statements prepared once, in one transaction written through
            // to the disk as every save is.
            const store::SlipToSave big = bench::newSlip("bench", 100);
            const double save100 = timed([&] {
                for (int i = 0; i < saves; ++i)
                    if (!store::saveSlip(db, big, true, 0).saved) throw std::runtime_error("save failed");
            });
            // The setting is printed with the result because it governs how far SQLite waits for
            // the disk at a commit, and so weighs on both save times.
            const QByteArray synchronous = db.getTable("PRAGMA synchronous").fieldAsString(0).toUtf8();
            bench::Insert header(raw, "INSERT INTO kvo1 VALUES(?,'',?,?,0,0,0,0,0,0,0,?,?,'','','','','','',"
                                      "'','','','','','','','2',0,0,0,0,0,0)");
            bench::Insert line(raw, "INSERT INTO kvo2 VALUES(NULL,?,?,'',?,?,?,?,?,?,?,?,?,?,?,?,?)");
            const double bareSave = timed([&] {
                for (int i = 0; i < saves; ++i) {
                    // The numbers start at 10,000,000, far above the default 100,000 slips, so
                    // they do not meet stored ones. The rows stay in the file and are part of the
                    // count taken before the concurrent run.
                    const int num = 10000000 + i;
                    // The write lock is taken at once, and the header and its 100 lines share one
                    // commit instead of 101.
                    db.execSQL("BEGIN IMMEDIATE TRANSACTION");
                    header.i(1, num).i(2, big.header.date).t(3, "").i(4, 999).t(5, "bench").run();
                    for (int g = 0; g < big.lines.size(); ++g) {
                        line.i(1, num).i(2, g + 1).i(3, 999).i(4, big.header.date);
                        // The eleven cells fill parameters 5 to 15, after the four bound above.
                        for (int c = 0; c < 11; ++c)
                            line.t(5 + c, big.lines.at(g)[c].toUtf8());
                        line.run();
                    }
                    db.execSQL("COMMIT");
                }
            });
            std::printf("%-40s %10.3f ms  bare INSERTs %.3f ms  (%.2fx, synchronous=%s)\n",
                        "save a new 100-line slip", save100 / saves, bareSave / saves, save100 / bareSave,
                        synchronous.constData());
        }

        // The same walk through the main window: load, grid, computation.
        {
            qputenv("MIRUSOKA_HOME", folder.toUtf8());
            platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
            platform::DialogScript::start(QList<int>(20, 6));
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            // The jump to the first slip is timed alone, so the walk that follows is exactly 999
            // presses of 次.
            const double first = timed([&] { w.SpeedButton40Click(); });
            const double walk = timed([&] {
                for (int i = 1; i < 1000; ++i)
                    w.SpeedButton42Click();
            });
            if (w.Bangou->text() != "1000") throw std::runtime_error("window walk did not reach slip 1000");
            std::printf("%-40s %10.1f ms  (先頭 %.1f ms)\n", "walk 次 to the 1,000th (window)", walk, first);

            // What a 次 needs from the database: the slip on screen read
            // again for the comparison, the next slip, its lines and its
            // customer.
            store::SqliteDatabase peer(path);
            // The bare statements use a connection of their own, so they do not draw on the page
            // cache of the window's connection.
            bench::SlipSelects bare(peer.handle());
            auto& [byNumber, nextSlip, slipLines, customerRow] = bare;
            const double bareWalk = timed([&] {
                qint64 num = 1;
                for (int i = 1; i < 1000; ++i) {
                    byNumber.run({num});
                    nextSlip.run({num});
                    num = nextSlip.field(0);
                    slipLines.run({num});
                    // Column 11, counted from 0, is where the header INSERT above binds 999; here
                    // it is the key for the customer's row.
                    customerRow.run({nextSlip.field(11)});
                }
                if (num != 1000) throw std::runtime_error("bare walk did not reach slip 1000");
            });
            std::printf("%-40s %10.3f ms  bare 4 SELECTs %.3f ms  (%.1fx)\n", "  per 次", walk / 999,
                        bareWalk / 999, walk / bareWalk);

            std::mt19937 rng(7);
            std::uniform_int_distribution<int> pick(1, slips);
            const int opens = 500;
            // The numbers are drawn beforehand, so both sides open the same slips and the drawing
            // is not timed.
            std::vector<int> numbers;
            for (int i = 0; i < opens; ++i)
                numbers.push_back(pick(rng));
            const double open = timed([&] {
                for (int n : numbers)
                    if (w.leaveForStoredSlip(QString(), QString::number(n)) !=
                        mainwindow::TMIRUSOKA::SlipLeave::Loaded)
                        throw std::runtime_error("slip not opened");
            });
            const double bareOpen = timed([&] {
                // The walk left the window at slip 1000, so the first open compares against that
                // one.
                qint64 shown = 1000;
                for (int n : numbers) {
                    byNumber.run({shown});
                    // This run must come after the one for the shown slip, since field(11) below
                    // reads the row of the latest run and has to find the customer of slip n.
                    byNumber.run({n});
                    slipLines.run({n});
                    customerRow.run({byNumber.field(11)});
                    shown = n;
                }
            });
            std::printf("%-40s %10.3f ms  bare 4 SELECTs %.3f ms  (%.1fx)\n",
                        "open a slip by number (window)", open / opens, bareOpen / opens, open / bareOpen);
        }

        // Several installations saving at once.
        const int before = [&] {
            store::SqliteDatabase db(path);
            return db.getTable("SELECT COUNT(*) FROM kvo1").fieldAsString(0).toInt();
        }();
        // All processes are started before the first is waited for, so that their saves overlap. A
        // QProcess cannot be copied or moved, hence the pointers.
        std::vector<std::unique_ptr<QProcess>> savers;
        // The time from here includes starting the processes and opening the file in each.
        const auto start = Clock::now();
        for (int i = 0; i < processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QCoreApplication::applicationFilePath(),
                     {"--saver", path, QString::number(each), "p" + QString::number(i)});
            savers.push_back(std::move(p));
        }
        QStringList numbers;
        int failedProcesses = 0;
        for (auto& p : savers) {
            // With -1 there is no time limit; the default would give up after 30 seconds.
            p->waitForFinished(-1);
            if (p->exitCode() != 0) ++failedProcesses;
            numbers << QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const int reported = static_cast<int>(numbers.size());
        // The count was taken before this, so the difference is the number of repeats: 4,000
        // reported and 3,999 left means one number given twice.
        numbers.removeDuplicates();
        store::SqliteDatabase db(path);
        const int after = db.getTable("SELECT COUNT(*) FROM kvo1").fieldAsString(0).toInt();
        // Every saver's slip has 20 lines, so any other count under its number marks it as torn.
        const QString torn = db.getTable("SELECT COUNT(*) FROM kvo1 WHERE name1 LIKE 'p%-%' AND "
                                         "(SELECT COUNT(*) FROM kvo2 WHERE kvo2.num=kvo1.num) <> 20")
                                 .fieldAsString(0);
        std::printf("%d processes x %d slips of 20 lines into one file:\n", processes, each);
        // Slips asked for less the growth of the table: 8 x 500 asked and 3,990 added gives 10
        // lost. A save that reported its failure is counted here as well.
        std::printf("  %-38s %10d\n", "slips lost", processes * each - (after - before));
        std::printf("  %-38s %10d\n", "numbers doubled", reported - static_cast<int>(numbers.size()));
        std::printf("  %-38s %10s\n", "slips torn (lines missing)", qPrintable(torn));
        std::printf("  %-38s %10d\n", "processes with a failed save", failedProcesses);
        std::printf("  %-38s %10.1f  (%.1f s)\n", "slips per second", (after - before) / seconds, seconds);
        std::printf("  %-38s %10s\n", "integrity_check",
                    qPrintable(db.getTable("PRAGMA integrity_check").fieldAsString(0)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    // Lost, doubled or torn slips are only printed; they do not change the exit code.
    return 0;
}
