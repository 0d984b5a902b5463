// Slip and estimate files of the older generation come from wherever the
// user points the conversion window: any bytes must read, in each of the
// three ways, as rows of twelve cells numbered from 1, with no line break
// in a cell and a date either read or reported, unless it has more rows
// than a slip takes.
#include "fuzz_input.h"
#include "maintenance/old_files.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(const maintenance::OldSlip& s) {
    if (s.date.has_value() == s.dateFailed && s.date) std::abort();
    if (s.date && !s.date->isValid()) std::abort();
    for (qsizetype i = 0; i < s.rows.size(); ++i) {
        const QStringList& row = s.rows.at(i);
        if (row.size() != maintenance::kSlipColumns) std::abort();
        if (row.at(0) != QString::number(i + 1)) std::abort();
        for (const QString& cell : row)
            if (cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('\n'))) std::abort();
    }
    if (s.rateIndex && (*s.rateIndex < 0 || *s.rateIndex > 2)) std::abort();
    if (s.taxMode && (*s.taxMode < 0 || *s.taxMode > 2)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    try {
        check(maintenance::READ_OLD_KVO_DATA(fuzz::writeInput(QStringLiteral("slip.419"), bytes)));
        check(maintenance::READ_OLD_KVO_DATA(fuzz::writeInput(QStringLiteral("slip.321"), bytes)));
        check(maintenance::READ_MIRUSOKA(fuzz::writeInput(QStringLiteral("estimate.115"), bytes)));
        check(maintenance::READ_321(fuzz::writeInput(QStringLiteral("estimate.321"), bytes)));
    } catch (const maintenance::OldFileError&) {
        // Only a file that could not be read, or that holds more rows than
        // a slip takes, is refused; these always can be read.
        const qsizetype lineEnds = bytes.count('\n') + bytes.count('\r');
        if (lineEnds < maintenance::kMaxOldSlipRows) std::abort();
    }
    return 0;
}
