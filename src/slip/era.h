#pragma once
// Era name and era year of the Japanese calendar for a date.
#include <QDate>
#include <QString>

namespace slip {

struct EraYear {
    QString name; // "令和", "平成", ...
    int year = 0; // 1 for the first year of the era
};

// The era a date falls in; an empty name before the first era we know.
EraYear japaneseEra(const QDate& date);

// The era texts a slip prints: the name and the year, "元" for the first
// year of Reiwa (2019-05-01 to 2019-12-31); both empty before the first era.
struct EraText {
    QString name;
    QString year;
};
EraText slipEra(const QDate& date);

} // namespace slip
