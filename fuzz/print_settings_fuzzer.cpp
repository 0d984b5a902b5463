// "PRINT.ixi" comes from users' editors, other editions and copied folders:
// any bytes must read as boxes within their ranges, and boxes whose text
// the file can hold must be written as a file that reads back as the same
// boxes.
#include "fuzz_input.h"
#include "maintenance/print_settings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput(QStringLiteral("PRINT.ixi"), fuzz::bytesOf(data, size));
    const QString folder = fuzz::workFolder().path() + QLatin1Char('/');

    maintenance::PrintSettings read;
    maintenance::readSettingsFile(read, folder, QStringLiteral("PRINT.ixi"));
    for (int i = 0; i < maintenance::kBoxCount; ++i) {
        const maintenance::BoxSpec& spec = maintenance::boxSpec(static_cast<maintenance::Box>(i));
        const int n = read.number(spec.box);
        if (spec.kind == maintenance::BoxKind::Number && (n < spec.low || n > spec.high)) std::abort();
        if (spec.kind == maintenance::BoxKind::Tenth && (n < -300 || n > 300)) std::abort();
        if (spec.kind == maintenance::BoxKind::Colour && (n < 0 || n > 0xFFFFFF)) std::abort();
    }
    const QStringList lines = maintenance::settingsLines(read);
    if (lines.size() > 157) std::abort();
    if (maintenance::refusedText(read)) return 0;

    fuzz::writeInput(QStringLiteral("PRINT.ixi"), maintenance::settingsBytes(read));
    maintenance::PrintSettings again = read;
    maintenance::readSettingsFile(again, folder, QStringLiteral("PRINT.ixi"));
    if (!(again == read)) std::abort();
    return 0;
}
