// Times the parts window switching between two categories of 300 rows each:
// every switch writes the list it leaves (under its lock, through a
// temporary file) and reads the one it goes to. Beside it, the same without
// changes (read only) and the list file alone.
//
//   parts_switch_bench [switches]   (100)
#include "bench_parts.h"
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "lookup/parts_files.h"
#include "lookup/parts_grid.h"
#include "lookup/tfbuhin.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/text_file.h"
#include "slip_database.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int switches = argc > 1 ? std::atoi(argv[1]) : 100;
    QTemporaryDir dir;
    try {
        const QString folder = bench::settingsFolderWithDatabase(dir, 10, 2, 50);
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        const QList<QStringList> one = bench::partsRows(300, "甲"), two = bench::partsRows(300, "乙");
        lookup::writePartsList(folder, 1, 1, one);
        lookup::writePartsList(folder, 1, 2, two);

        lookup::TFBUHIN parts(w);
        parts.FormActivate();
        int next = 2;
        auto toggle = [&](bool changed) {
            return [&, changed] {
                parts.HENKOU_FLG = changed;
                parts.BUHIN_BTN[static_cast<size_t>(next - 1)]->click();
                next = 3 - next;
            };
        };
        std::printf("%d switches between two lists of 300 rows, mean of one:\n", switches);
        timeRuns("switch, write + read", switches, toggle(true));
        timeRuns("switch, read only", switches, toggle(false));
        if (parts.SG2->cells(2, 300).isEmpty() || parts.BUNRUI_NO == 0)
            throw std::runtime_error("the lists did not load");
        timeRuns("list file write, 300 rows", switches, [&] { lookup::writePartsList(folder, 1, 3, one); });
        timeRuns("list file read, 300 rows", switches,
                 [&] { lookup::readPartsList(folder + lookup::partsListFileName(1, 3)); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "parts_switch_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
