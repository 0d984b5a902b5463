// Times the bulk conversion of generated old invoice slips with customer
// codes (1,000 customers, five lines a slip) through the main window, in
// slips per second, beside its bare peers in the same run: reading the same
// files alone, and storing the same slips through the store alone, each in
// a transaction of its own as the window stores them.
//
//   conversion_bench [slips]   (100000)
//
// With "large" it reads old files of about 32 MB each (blank lines, rows up
// to the limit, empty rows past it, one long value, millions of short
// values), each in a process of its own so that its peak memory is its own:
// the reader alone, the reader into the main window's slip, and the bare
// peer, one pass over the same bytes (read, decoded by iconv in one call,
// lines counted).
#include "app/conversion_link.h"
#include "bench_home.h"
#include "maintenance/old_files.h"
#include "maintenance/tfshell.h"
#include "mainwindow/tmirusoka.h"
#include "platform/day_number.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "store/slip_record.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <iconv.h>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>

namespace {

double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Processor time, user and system, in ms: what a busy machine does not
// inflate.
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// One bare pass: the bytes read, decoded from CP932 by iconv in one call,
// their lines counted.
qint64 barePass(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("not read");
    QByteArray in = f.readAll();
    QByteArray out(in.size() * 2, Qt::Uninitialized);
    iconv_t cv = iconv_open("UTF-16LE", "CP932");
    char* src = in.data();
    size_t srcLeft = static_cast<size_t>(in.size());
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    while (srcLeft > 0 && iconv(cv, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
        ++src; // a byte it cannot take is skipped
        --srcLeft;
    }
    iconv_close(cv);
    const auto* units = reinterpret_cast<const char16_t*>(out.constData());
    qint64 lines = 0;
    for (qsizetype i = 0; i < (out.size() - static_cast<qsizetype>(dstLeft)) / 2; ++i)
        lines += units[i] == u'\n';
    return lines;
}

// Child: reads one file one way; prints "ms cpu-ms peak-MB before-MB what".
int readOne(const QString& how, const QString& path) {
    std::unique_ptr<mainwindow::TMIRUSOKA> w;
    QTemporaryDir home;
    if (how == "slip") {
        bench::startSettingsFolder(home, 10);
        w = std::make_unique<mainwindow::TMIRUSOKA>();
        w->FormActivate();
    }
    const double before = peakMb();
    const double cpuBefore = cpuMs();
    QElapsedTimer t;
    t.start();
    QString what;
    try {
        if (how == "bare") {
            what = QString::number(barePass(path)) + " lines";
        } else {
            const maintenance::OldSlip slip = maintenance::READ_OLD_KVO_DATA(path);
            what = QString::number(slip.rows.size()) + " rows";
            if (w) {
                app::MainSlipImport target(*w);
                target.putSlip(slip);
            }
        }
    } catch (const maintenance::OldFileError& e) {
        what = "refused: " + e.message().section(']', 1).trimmed();
    }
    std::printf("%.0f %.0f %.0f %.0f %s\n", t.nsecsElapsed() / 1e6, cpuMs() - cpuBefore, peakMb(), before,
                what.toUtf8().constData());
    return 0;
}

// The large files, each just under the size limit.
void largeFiles() {
    QTemporaryDir dir;
    // A name, then empty lines up to the first row line.
    const QByteArray head = platform::toCp932("名") + "\r\n" + QByteArray(12, '\n');
    const qint64 size = maintenance::kMaxOldFileBytes - 64;
    auto fill = [&](const QString& name, auto&& more) {
        QByteArray bytes = head;
        bytes.reserve(size);
        more(bytes);
        QFile f(dir.path() + "/" + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("not written");
        return f.fileName();
    };
    const QByteArray kanji = platform::toCp932("品");
    const QList<std::pair<const char*, QString>> files{
        {"blank lines", fill("blank.419", [&](QByteArray& b) { b.append(size - b.size(), '\n'); })},
        {"rows up to the limit", fill("full.419",
                                      [&](QByteArray& b) {
                                          const qint64 per = (size - b.size()) / maintenance::kMaxOldSlipRows;
                                          for (int i = 1; i <= maintenance::kMaxOldSlipRows; ++i) {
                                              QByteArray row = QByteArray::number(i) + ",,";
                                              while (row.size() < per - 20)
                                                  row += kanji;
                                              b += row + ",,,1,pc,100,,,,\r\n";
                                          }
                                      })},
        {"empty rows past the limit", fill("empty.419",
                                           [&](QByteArray& b) {
                                               while (b.size() + 13 <= size)
                                                   b += ",,,,,,,,,,,\r\n";
                                           })},
        {"one long value", fill("long.419",
                                [&](QByteArray& b) {
                                    b += "1,,";
                                    while (b.size() + 2 <= size)
                                        b += kanji;
                                })},
        {"millions of values", fill("values.419",
                                    [&](QByteArray& b) {
                                        while (b.size() + 2 <= size)
                                            b += "a,";
                                    })},
    };
    std::printf("%-28s %-8s %8s %8s %8s %10s  %s\n", "file (32 MB)", "how", "ms", "cpu ms", "peak MB",
                "before MB", "result");
    for (const auto& [what, path] : files) {
        for (const char* how : {"bare", "reader", "slip"}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"read", how, path});
            child.waitForFinished(-1);
            const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
            std::printf("%-28s %-8s %8s %8s %8s %10s  %s\n", what, how, out.value(0).constData(),
                        out.value(1).constData(), out.value(2).constData(), out.value(3).constData(),
                        out.mid(4).join(' ').constData());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "read") return readOne(argv[2], argv[3]);
    if (argc == 2 && QByteArray(argv[1]) == "large") {
        largeFiles();
        return 0;
    }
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
