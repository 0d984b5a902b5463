#pragma once
// The rows of a parts list the benchmarks write: count rows of every
// column, the item named after tag.
#include <QList>
#include <QStringList>

namespace bench {

inline QList<QStringList> partsRows(int count, const QString& tag) {
    QList<QStringList> rows;
    for (int r = 1; r <= count; ++r) {
        const QString n = QString::number(r);
        rows << QStringList{n,
                            "A",
                            tag + "六角ボルト M8x" + n,
                            "",
                            "ステンレス, 30mm",
                            "12",
                            "本",
                            "120",
                            "85.5",
                            "1440",
                            "1026",
                            "71.3"};
    }
    return rows;
}

} // namespace bench
