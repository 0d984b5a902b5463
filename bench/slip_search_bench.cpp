// Times the slip search and the customer history on the database of
// 100,000 slips and 1,000,000 lines: each search field alone with a
// typical needle (the query, then the whole search that loads the newest
// match), and the history of a customer with 2,000 lines.
//
//   slip_search_bench [runs]   (3)
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "lookup/tfrireki.h"
#include "lookup/tserch.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/text_file.h"
#include "slip_database.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv) {
    // A platform set by the caller is kept. The variable has to be in place before QApplication is
    // made, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    // Declared outside the try so that the window, whose database lies in this folder, is gone
    // before the folder is removed.
    QTemporaryDir dir;
    try {
        // The start-up questions and every "not found" notice are answered.
        bench::settingsFolderWithDatabase(dir, 100000, 10, 1000);
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.show();
        lookup::TSERCH search(w);
        // The built slips hold no mail address and no contact person, so "@" and "佐藤" time
        // searches that match nothing, while "4567" is in the postal code of every slip.
        const struct {
            const char* what;
            int field;
            const char* needle;
        } filters[] = {
            {"customer name 顧客1234", 0, "顧客1234"},
            {"postal code 4567", 1, "4567"},
            {"address 東京", 2, "東京"},
            {"telephone 0000", 3, "0000"},
            {"mail @", 4, "@"},
            {"person 佐藤", 5, "佐藤"},
            {"item 品名7", 6, "品名7"},
            {"shape H200", 7, "H200"},
        };
        // In the order of the field numbers above: f.field picks both the text of the bare query
        // and the edit box here, so 6 must be the item in both.
        QLineEdit* const fields[] = {search.KNAME, search.UBIN,   search.ADD1,   search.TEL,
                                     search.MAIL,  search.KTANTO, search.HINMEI, search.SUNPOU};
        store::QueryHelper q([&w] { return w.DB_CALL(); });
        for (const auto& f : filters) {
            lookup::SlipSearchFields texts;
            texts[f.field] = QString::fromUtf8(f.needle);
            const lookup::SlipSearchQuery sq = lookup::slipSearchQuery(texts);
            int matches = 0;
            char label[96];
            std::snprintf(label, sizeof label, "query, %s", f.what);
            // The result is released inside the timed body, so its cost counts. A query that does
            // not return 1 shows as 0 slips.
            timeRuns(label, runs, [&] {
                matches = q.SQL_EXE(sq.sql, sq.params) == 1 ? q.SQL_TABLE->count() : 0;
                q.SQL_TABLE.reset();
            });
            // Without this the needle of the filter before would stay in its own box and narrow
            // this search too.
            search.CLEAR();
            fields[f.field]->setText(QString::fromUtf8(f.needle));
            std::snprintf(label, sizeof label, "search and load, %s", f.what);
            timeRuns(label, runs, [&] { search.SEARCH(); });
            std::printf("  (%d slips found)\n", matches);
        }

        // Customer 1234 has 200 slips of 10 lines.
        w.KCODE->setText(QStringLiteral("1234"));
        lookup::TFRIREKI history(w);
        // A failed load throws, so that it cannot pass for a fast run.
        timeRuns("customer history, 2000 lines", runs, [&] {
            if (!history.KOKYAKU_RIREKI(w.KCODE->text())) throw std::runtime_error("history not loaded");
        });
        int rows = 0;
        // Row 0 is the heading. The bound is tested first, so a full grid is not read past its
        // last row.
        while (rows + 1 < history.SGR->RowCount() && !history.SGR->cells(1, rows + 1).isEmpty())
            ++rows;
        std::printf("  (%d lines listed)\n", rows);
        // Slips take customer 1001 + num % 500, so 1234 gets slips 233, 733 and so on to 99733:
        // 200 slips of 10 lines. Another database size above needs another number here.
        if (rows != 2000) throw std::runtime_error("history not complete");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
