// Times one use of the parts window and of the slip list (made, activated,
// closed and ended), each of its settings files read once, and counts the
// opens of each file. Beside each, in the same run, its bare peer: the same
// settings taken key by key, every key a read of its own
// (bench::keyByKey), the place read on its own and read again at the
// close to tell whether it changed, as the windows took them before.
// The opens are counted where the build carries the test hooks
// (-DMIRUSOKA_BUILD_TESTS=ON).
//
//   settings_once_bench [runs]   (50)
#include "bench_timer.h"
#include "controls/window_state.h"
#include "key_by_key.h"
#include "lookup/tfbuhin.h"
#include "mainwindow/tmirusoka.h"
#include "open_count.h"
#include "platform/file_faults.h"
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "platform/window_files.h"
#include "slip_database.h"
#include "tallies/tfuriage.h"

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

namespace {

const QStringList kFiles = {"BUHIN.ixi", "NETWORK.ixi", "PRINT.ixi", "URIAGE.ixi"};

// The opens of each settings file while it lives.
struct Figure {
    double ms = 0;
    QString opens;
};

template <typename Body> Figure measured(int runs, Body&& body) {
    body();
    bench::OpenCount count(kFiles);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        body();
    return {t.nsecsElapsed() / 1e6 / runs, count.perUse(runs)};
}

void report(const char* what, const Figure& program, const char* peer, const Figure& bare) {
    std::printf("%-40s %8.3f ms   opens per use: %s\n", what, program.ms, qPrintable(program.opens));
    if (*peer) std::printf("%-40s %8.3f ms   opens per use: %s\n", peer, bare.ms, qPrintable(bare.opens));
}

// The place file as the windows read it key by key: the geometry read on
// its own, then every other key, then the file again at the close.
void keyByKey(const QString& path, const QStringList& keys) {
    platform::readGeometryFile(path, {}, QSize(1366, 768));
    for (const QString& key : keys)
        bench::keyByKey(path, key);
    platform::geometryDiffers(path, {});
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    QTemporaryDir dir;
    try {
        const QString folder = bench::settingsFolderWithDatabase(dir, 1000, 5, 50);
        const auto write = [&](const QString& name, const QStringList& lines) {
            if (!platform::writeLinesCp932(folder + name, lines))
                throw std::runtime_error("could not write " + name.toStdString());
        };
        write("BUHIN.ixi", {"[TOP]=0", "[LEFT]=0", "[WIDTH]=700", "[HEIGHT]=700", "[SG_WIDTH]=650",
                            "[SG_HEIGHT]=400", "[AUTO_MODE]=1", "[INS_MODE]=1", "[BUNRUI_KAZU]=2"});
        write("NETWORK.ixi", {"[BUHIN_PATH]="});
        write("PRINT.ixi",
              {"[数量]=数量", "[単位]=単位", "[単価]=単価", "[JUSYOTOKOKYAKU2]=", "[ゼロ印字]=1", "[ロゴ]="});
        write("URIAGE.ixi", {"[TOP]=0", "[LEFT]=0", "[WIDTH]=980", "[HEIGHT]=400", "[SG_WIDTH]=960",
                             "[SG_HEIGHT]=300", "[OLD_NUM]=1"});
        mainwindow::TMIRUSOKA w;
        w.FormActivate();

        std::printf("%d uses of each, mean of one:\n", runs);
        const Figure parts = measured(runs, [&] {
            lookup::TFBUHIN p(w);
            p.FormActivate();
            p.close();
        });
        const Figure partsReads = measured(runs, [&] {
            const platform::SettingsRead place = platform::SettingsRead::of(folder + "BUHIN.ixi");
            platform::readGeometryFile(place, {}, QSize(1366, 768));
            for (const char* key : {"[AUTO_MODE]=", "[INS_MODE]=", "[BUNRUI_KAZU]="})
                place.value(QString::fromLatin1(key));
            platform::geometryDiffersFrom(place.bytes(), {});
            platform::SettingsRead::of(folder + "NETWORK.ixi").value("[BUHIN_PATH]=");
            const platform::SettingsRead print = platform::SettingsRead::of(folder + "PRINT.ixi");
            for (const QString& key : {"[数量]=", "[単位]=", "[単価]="})
                print.value(key);
        });
        const Figure partsBare = measured(runs, [&] {
            keyByKey(folder + "BUHIN.ixi", {"[AUTO_MODE]=", "[INS_MODE]=", "[BUNRUI_KAZU]="});
            bench::keyByKey(folder + "NETWORK.ixi", "[BUHIN_PATH]=");
            for (const QString& key : {"[数量]=", "[単位]=", "[単価]="})
                bench::keyByKey(folder + "PRINT.ixi", key);
        });
        report("部品 opened and closed", parts, "", {});
        report("  its settings, each file read once", partsReads, "  bare peer, key by key", partsBare);

        const Figure list = measured(runs, [&] {
            tallies::TFURIAGE l(w);
            l.show();
            l.FormActivate();
            l.close();
        });
        const Figure listReads = measured(runs, [&] {
            const platform::SettingsRead place = platform::SettingsRead::of(folder + "URIAGE.ixi");
            platform::readGeometryFile(place, {}, QSize(1366, 768));
            for (const char* key : {"[OLD_NUM]=", "[SG_HEIGHT]="})
                place.value(QString::fromLatin1(key));
            platform::geometryDiffersFrom(place.bytes(), {});
            platform::SettingsRead::of(folder + "PRINT.ixi").value("[JUSYOTOKOKYAKU2]=");
        });
        const Figure listBare = measured(runs, [&] {
            keyByKey(folder + "URIAGE.ixi", {"[OLD_NUM]=", "[SG_HEIGHT]="});
            bench::keyByKey(folder + "PRINT.ixi", "[JUSYOTOKOKYAKU2]=");
        });
        report("売上一覧 opened and closed", list, "", {});
        report("  its settings, each file read once", listReads, "  bare peer, key by key", listBare);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "settings_once_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
