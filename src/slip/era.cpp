/*
 * Finds a date's era by walking a newest-first table, where the first start not after the date
 * wins; the printed texts build on that lookup.
 */
#include "slip/era.h"

namespace slip {
namespace {

struct Era {
    QDate start;
    const char* name;
};

// Newest first. Each era begins on the day after its predecessor ended.
const Era kEras[] = {
    {QDate(2019, 5, 1), "令和"},  {QDate(1989, 1, 8), "平成"}, {QDate(1926, 12, 25), "昭和"},
    {QDate(1912, 7, 30), "大正"}, {QDate(1868, 9, 8), "明治"},
};

} // namespace

EraYear japaneseEra(const QDate& date) {
    // The year number steps on 1 January: 2020-01-01 gives 2020 - 2019 + 1 = 2.
    for (const Era& era : kEras)
        if (date >= era.start) return {QString::fromUtf8(era.name), date.year() - era.start.year() + 1};
    return {};
}

EraText slipEra(const QDate& date) {
    if (date >= QDate(2019, 5, 1) && date < QDate(2020, 1, 1)) return {QStringLiteral("令和"), QStringLiteral("元")};
    const EraYear era = japaneseEra(date);
    if (era.name.isEmpty()) return {};
    return {era.name, QString::number(era.year)};
}

} // namespace slip
