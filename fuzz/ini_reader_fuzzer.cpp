// Settings files come from other installations and from users' editors: any
// bytes must read as some value or none, never crash, and a value never
// exceeds the 200 bytes it has always been read into.
#include "fuzz_input.h"
#include "platform/settings_read.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Keys the program reads, the first byte of the input picks one; past them
// the key comes from the input too.
const char* const kKeys[] = {
    "[SG1_2_WIDTH]=", "[利益率]=", "[ゼロ印字]=", "[RUI_CHK]=", "[納品書]=", "=", "[掛率]="};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t pick = data[0];
    ++data;
    --size;

    QString key;
    if (pick < kKeyCount) {
        key = QString::fromUtf8(kKeys[pick]);
    } else {
        // Up to 16 bytes of the input, as a CP932 key.
        const std::size_t keyBytes = std::min<std::size_t>(pick % 17, size);
        key = platform::fromCp932(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(keyBytes)));
        data += keyBytes;
        size -= keyBytes;
    }

    const QByteArrayView content = fuzz::bytesOf(data, size);
    fuzz::writeInput(QStringLiteral("PRINT.ixi"), content);
    const QString value =
        platform::SettingsRead::of(fuzz::workFolder().filePath(QStringLiteral("PRINT.ixi"))).value(key);
    if (platform::cp932Length(value) > 200) std::abort();
    if (!value.isEmpty() && !content.contains(platform::toCp932(key))) std::abort();
    return 0;
}
