// Times the list windows' row sorts on 10,000 rows of a customer-list shape
// (code, reading, name, address, ...): the text sort on the reading, the
// numeric sort on the code, each on plain rows and through a grid.
//
//   sort_bench [rows] [runs]     (default 10000 and 20)
#include "bench_timer.h"
#include "controls/grid_sort.h"
#include "controls/string_grid.h"

#include <QApplication>
#include <QLocale>
#include <QRandomGenerator>
#include <cstdlib>

namespace {

controls::GridRows makeRows(int n) {
    static const char16_t* const kana[] = {u"ｱ", u"ｲ", u"ｳ", u"ｴ", u"ｵ", u"ｶ", u"ｷ", u"ｸ", u"ｹ", u"ｺ",
                                           u"ｻ", u"ｼ", u"ｽ", u"ｾ", u"ｿ", u"ﾀ", u"ﾁ", u"ﾂ", u"ﾃ", u"ﾄ"};
    QRandomGenerator random(7);
    controls::GridRows rows = {{"code", "furi", "name", "zip", "add1", "add2", "tel", "fax", "mark"}};
    for (int i = 1; i <= n; ++i) {
        QString reading;
        for (int k = 0; k < 6; ++k)
            reading += QString::fromUtf16(kana[random.bounded(20)]);
        rows << QStringList{QString::number(random.bounded(-100, 1000000)),
                            i % 50 == 0 ? QString() : reading,
                            QStringLiteral("株式会社%1").arg(i),
                            QStringLiteral("123-4567"),
                            QStringLiteral("東京都千代田区%1丁目").arg(i % 9),
                            QString(),
                            QStringLiteral("03-0000-%1").arg(i % 10000),
                            QString(),
                            QString()};
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    const controls::GridRows rows = makeRows(n);
    std::printf("%d rows, mean of %d runs\n", n, runs);

    timeRuns("text sort, plain rows", runs, [&] {
        controls::GridRows r = rows;
        controls::sortRows(r, controls::textSort(1));
    });
    timeRuns("numeric sort, plain rows", runs, [&] {
        controls::GridRows r = rows;
        controls::sortRows(r, controls::numericSort(0));
    });

    controls::StringGrid grid(rows.first().size());
    grid.setRowCount(rows.size());
    auto fill = [&] {
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grid.setCells(c, r, rows[r][c]);
    };
    // The fill is timed alone so that the sorts' share can be told apart.
    timeRuns("filling the grid", runs, fill);
    timeRuns("text sort, grid (with fill)", runs, [&] {
        fill();
        controls::sortGrid(grid, controls::textSort(1));
    });
    timeRuns("numeric sort, grid (with fill)", runs, [&] {
        fill();
        controls::sortGrid(grid, controls::numericSort(0));
    });
    return 0;
}
