// Times opening the statement window: made, shown, closed and destroyed
// (it reads and writes its geometry and width files each time), the median
// of runs, beside a plain QDialog with a QTableView of the same size and
// columns, their runs taken in turn.
//
//   statement_window_bench [runs]   (20)
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "slip_database.h"
#include "statements/tkvo.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    QTemporaryDir dir;
    try {
        bench::settingsFolderWithDatabase(dir, 100, 10, 500);
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.show();
        w.DB_CALL()->execSQL("UPDATE kaisi_date SET date=?", {platform::dayNumber(QDate(2021, 4, 1))});
        QSize size;
        int columns = 0, rows = 0;
        {
            statements::TKVO kvo(w, {});
            kvo.show();
            QApplication::processEvents();
            size = kvo.size();
            columns = kvo.SG0->ColCount();
            rows = kvo.SG0->RowCount();
            kvo.close();
        }
        std::printf("statement window %dx%d, grid %d columns, %d rows, %s\n", size.width(), size.height(),
                    columns, rows, qPrintable(QGuiApplication::platformName()));
        QStandardItemModel model(rows, columns);
        timeSideBySide(
            "TKVO open+show+close", "QDialog+QTableView", runs,
            [&w] {
                auto kvo = std::make_unique<statements::TKVO>(w, statements::TKVO::Neighbours{});
                kvo->show();
                QApplication::processEvents();
                kvo->close();
            },
            [&] {
                QDialog dialog;
                auto* view = new QTableView(&dialog);
                view->setModel(&model);
                dialog.resize(size);
                view->resize(size);
                dialog.show();
                QApplication::processEvents();
                dialog.close();
            });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
