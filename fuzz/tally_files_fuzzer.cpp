// The period tally reads "DATE2.ixi" and its column-width text files when
// it opens; both are copied between installations. Any bytes must give a
// period of dates the pickers can show, or none, and widths a column can
// take, and what is read must write and read back the same.
#include "fuzz_input.h"
#include "tallies/tally_files.h"
#include "width_read_checks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int columns = data[0] % 40;
    const int maxWidth = 100 + data[1] * 20;
    const QByteArrayView content = fuzz::bytesOf(data + 2, size - 2);

    const QString periodPath = fuzz::writeInput(QStringLiteral("DATE2.ixi"), content);
    if (const auto period = tallies::readPeriodFile(periodPath)) {
        if (!tallies::isPickableDay(period->first) || !tallies::isPickableDay(period->second)) std::abort();
        if (!tallies::writePeriodFile(periodPath, period->first, period->second)) std::abort();
        if (tallies::readPeriodFile(periodPath) != period) std::abort();
    }

    const QString widthPath = fuzz::writeInput(QStringLiteral("uriage_kei_cell.ixi"), content);
    const tallies::TextWidths read = tallies::readTextWidths(widthPath, columns, maxWidth);
    fuzz::checkWidthRead(read, columns, maxWidth);
    using Status = tallies::TextWidths::Status;
    if (read.status == Status::Applied) {
        if (!tallies::writeTextWidths(widthPath, read.widths)) std::abort();
        const tallies::TextWidths again = tallies::readTextWidths(widthPath, columns, maxWidth);
        if (again.status != Status::Applied || again.widths != read.widths) std::abort();
    }
    return 0;
}
