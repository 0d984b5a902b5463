#pragma once
// Names of a list for the tests: "<prefix>1" .. "<prefix><count>".
#include <QString>
#include <QStringList>

inline QStringList numbered(const QString& prefix, int count) {
    QStringList out;
    for (int k = 1; k <= count; ++k)
        out << prefix + QString::number(k);
    return out;
}
