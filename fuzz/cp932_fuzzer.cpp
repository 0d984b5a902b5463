// The CP932 codec reads every settings, list and import file: any bytes must
// decode, and what they decode to must survive an encode and a decode again.
// Any text must encode, and a cut never splits a double-byte character.
#include "platform/text_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void decodeRoundTrip(const QByteArray& bytes) {
    const QString text = platform::fromCp932(bytes);
    // U+FFFD marks bytes that were no character; it encodes as "?".
    if (text.contains(QChar(0xFFFD))) return;
    const QByteArray again = platform::toCp932(text);
    if (platform::fromCp932(again) != text) std::abort();
    if (platform::cp932Length(text) != again.size()) std::abort();
}

void encodeAnything(const QByteArray& bytes) {
    // The same bytes as UTF-16 (lone surrogates included) and as UTF-8.
    const QString utf16(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    platform::fromCp932(platform::toCp932(utf16));
    platform::toCp932(QString::fromUtf8(bytes));
}

void cutAnywhere(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    const int maxBytes = static_cast<unsigned char>(bytes.at(0)) % (bytes.size() + 2) - 1;
    const QByteArray cut = platform::truncateCp932(bytes, maxBytes);
    if (!bytes.startsWith(cut)) std::abort();
    if (bytes.size() <= maxBytes) {
        if (cut != bytes) std::abort();
        return;
    }
    // At most one byte short of the limit: a character has two bytes at most.
    if (cut.size() > std::max(maxBytes, 0) || cut.size() < maxBytes - 1) std::abort();
    // In a valid text the cut ends between characters.
    const QString text = platform::fromCp932(bytes);
    if (!text.contains(QChar(0xFFFD)) && !text.startsWith(platform::fromCp932(cut))) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    decodeRoundTrip(bytes);
    encodeAnything(bytes);
    cutAnywhere(bytes);
    return 0;
}
