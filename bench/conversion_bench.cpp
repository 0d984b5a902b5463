// Times the bulk conversion of generated old invoice slips with customer
// codes (1,000 customers, five lines a slip) through the main window, in
// slips per second, beside its bare peers in the same run: reading the same
// files alone, and storing the same slips through the store alone, each in
// a transaction of its own as the window stores them.
//
//   conversion_bench [slips]   (100000)
#include "app/conversion_link.h"
#include "bench_home.h"
#include "maintenance/old_files.h"
#include "maintenance/tfshell.h"
#include "mainwindow/tmirusoka.h"
#include "platform/day_number.h"
#include "platform/text_file.h"
#include "store/slip_record.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int slips = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    QTemporaryDir dir;
    const QString old = dir.path() + "/old/";
    QDir().mkpath(old);
    QStringList files;
    for (int i = 0; i < slips; ++i) {
        const int customer = i % 1000;
        QStringList lines{QStringLiteral("得意先%1").arg(customer),
                          QStringLiteral("東京都千代田区%1").arg(customer),
                          "",
                          QStringLiteral("100-%1").arg(customer, 4, 10, QLatin1Char('0')),
                          "2013/04/01",
                          QStringLiteral("部署%1").arg(customer % 7),
                          QStringLiteral("見積＞工事%1").arg(i),
                          "様",
                          "03-0000-0000",
                          "0",
                          "",
                          "山田",
                          QString::number(i)};
        for (int g = 1; g <= 5; ++g)
            lines << QStringLiteral("%1,,品名%2,,W100,%3,個,%4,%5,,,")
                         .arg(g)
                         .arg(g)
                         .arg(g)
                         .arg(g * 100)
                         .arg(g * 70);
        const QString path = old + QStringLiteral("%1.419").arg(i, 6, 10, QLatin1Char('0'));
        if (!platform::writeLinesCp932(path, lines)) throw std::runtime_error("old file not written");
        files << path;
    }

    // Bare peer 1: the files read, nothing more.
    QElapsedTimer t;
    t.start();
    QList<maintenance::OldSlip> read;
    for (const QString& f : files)
        read << maintenance::READ_OLD_KVO_DATA(f);
    const double reading = t.nsecsElapsed() / 1e6;

    // Bare peer 2: the same slips stored through the store, each in its own
    // transaction under the lock, into a database of their own.
    const QString folder = bench::startSettingsFolder(dir, 100);
    {
        QTemporaryDir bareDir;
        store::SqliteDatabase bareDb(bareDir.path() + "/Tamv.tvd");
        store::QueryHelper q([&bareDb] { return &bareDb; });
        store::SYOKIKA(q);
        t.restart();
        for (const maintenance::OldSlip& s : read) {
            store::SlipToSave save;
            save.header.date = platform::dayNumber(*s.date);
            save.header.kcode = 999;
            save.header.name1 = s.name1;
            save.header.zeiritu = QStringLiteral("0");
            for (const QStringList& row : s.rows) {
                store::SlipLineCells c;
                for (int k = 0; k < 11; ++k)
                    c[static_cast<size_t>(k)] = row.value(k + 1);
                save.lines << c;
            }
            if (!store::saveSlip(bareDb, save, true, 0, bareDir.path() + "/").saved)
                throw std::runtime_error("bare save failed");
        }
    }
    const double storing = t.nsecsElapsed() / 1e6;

    // The conversion through the main window.
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    app::MainSlipImport target(w);
    maintenance::TFSHELL shell(w, target);
    platform::DialogScript::start({6});
    t.restart();
    shell.GO_CONVERT(files, true);
    const double converting = t.nsecsElapsed() / 1e6;
    const QString stored = [&] {
        w.SQL_EXE("SELECT COUNT(*) AS n FROM kvo1");
        return w.SQL_TABLE() ? w.SQL_TABLE()->fieldAsString(0) : QString();
    }();
    if (stored.toInt() != slips) throw std::runtime_error("not every slip was stored");

    auto line = [slips](const char* what, double ms) {
        std::printf("%-44s %10.0f ms  %8.0f slips/s\n", what, ms, slips / (ms / 1000));
    };
    std::printf("%d old slips, 1,000 customers, five lines each\n", slips);
    line("conversion with codes (main window)", converting);
    line("bare: reading the files", reading);
    line("bare: storing the slips (store alone)", storing);
    std::printf("conversion / (reading + storing): %.2f\n", converting / (reading + storing));
    return 0;
}
