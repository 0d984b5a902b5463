#pragma once
// Era name and era year of the Japanese calendar for a date.
#include <QDate>
#include <QString>

namespace core {

struct EraYear {
    QString name; // "令和", "平成", ...
    int year = 0; // 1 for the first year of the era
};

// The era a date falls in; an empty name before the first era we know.
EraYear japaneseEra(const QDate& date);

} // namespace core
