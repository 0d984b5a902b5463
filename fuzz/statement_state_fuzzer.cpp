// The statement window reads the state it left at its last close ("KVO.SET",
// "KVO2.SET") at its first activation and on 前回データ; both files are
// copied between installations with the settings folder. Any bytes must
// give known keys with values of at most 200 bytes, and days only within
// the calendar.
#include "fuzz_input.h"
#include "platform/day_number.h"
#include "platform/text_codec.h"
#include "statements/statement_files.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView content = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeInput(QStringLiteral("KVO.SET"), content);
    const std::optional<QList<statements::StateLine>> lines = statements::readStateLines(path);
    if (!lines) std::abort();
    for (const statements::StateLine& line : *lines) {
        if (platform::cp932Length(line.value) > 200) std::abort();
        if (statements::stateKeyText(line.key).isEmpty()) std::abort();
        if (const std::optional<int> day = statements::stateDay(line.value)) {
            const QDate date = platform::dateFromDayNumber(*day);
            if (!date.isValid() || date.year() < 1900 || date.year() > 9999) std::abort();
        }
    }
    const statements::BoxState boxes = statements::readBoxState(path);
    (void)boxes;
    return 0;
}
