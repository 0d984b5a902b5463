// Parts lists and class-name lists come from other installations sharing a
// parts folder and from users' editors: any bytes must read as rows of at
// most twelve cells and twenty names, and rows read must be written back
// as lines that read as the same rows.
#include "fuzz_input.h"
#include "lookup/parts_files.h"
#include "platform/text_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeInput(QStringLiteral("BUHIN1_1.LST"), fuzz::bytesOf(data, size));

    const QStringList names = lookup::readClassNames(path);
    if (names.size() > lookup::kPartsClasses) std::abort();

    const lookup::PartsListRead read = lookup::readPartsList(path);
    bool decoded = true;
    for (const QStringList& cells : read.rows) {
        if (cells.size() > lookup::kPartsFields) std::abort();
        for (const QString& cell : cells) {
            if (cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('\n'))) std::abort();
            // Bytes that were no character are written as "?": no round trip.
            if (cell.contains(QChar(0xFFFD))) decoded = false;
        }
    }
    const int last = lookup::lastPartsRow(read.rows);
    if (last < 0 || last > read.rows.size()) std::abort();
    if (!decoded) return 0;

    const QString again = fuzz::workFolder().filePath(QStringLiteral("BUHIN1_2.LST"));
    if (!platform::writeLinesCp932(again, lookup::partsListLines(read.rows, last))) std::abort();
    if (lookup::readPartsList(again).rows != read.rows.first(last)) std::abort();
    return 0;
}
