// "ZIP.DIC" may be any dictionary a user drops into the settings folder:
// any bytes must read, every non-empty line is an entry or a line set
// aside, and the lookups find only entries of the dictionary, in its order.
#include "fuzz_input.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "store/zip_dictionary.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// hits appear in all, in the same order.
bool inOrderWithin(const QList<store::ZipEntry>& hits, const QList<store::ZipEntry>& all) {
    qsizetype at = 0;
    for (const store::ZipEntry& hit : hits) {
        while (at < all.size() && !(all[at] == hit))
            ++at;
        if (at == all.size()) return false;
        ++at;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte tells how many of the next bytes are the searched key.
    const size_t keyBytes = std::min<size_t>(data[0] % 16, size - 1);
    const QString key = platform::fromCp932(fuzz::bytesOf(data + 1, keyBytes).toByteArray());
    const QByteArrayView content = fuzz::bytesOf(data + 1 + keyBytes, size - 1 - keyBytes);

    const store::ZipDictionary dictionary =
        store::ZipDictionary::read(fuzz::writeInput(QStringLiteral("ZIP.DIC"), content));
    qsizetype lines = 0, filled = 0;
    for (const QByteArrayView line : platform::splitLineViews(content)) {
        ++lines;
        if (!line.isEmpty()) ++filled;
    }
    using State = store::ZipDictionary::State;
    if (dictionary.state() != (filled == 0 ? State::Empty : State::Read)) std::abort();

    const QList<int>& bad = dictionary.badLines();
    for (qsizetype i = 0; i < bad.size(); ++i)
        if (bad[i] < 1 || bad[i] > lines || (i > 0 && bad[i] <= bad[i - 1])) std::abort();
    if (dictionary.notice(QStringLiteral("ZIP.DIC")).isEmpty() != (filled == 0 ? false : bad.isEmpty()))
        std::abort();

    // Every line begins with the empty code.
    const QList<store::ZipEntry> all = dictionary.forward(QString());
    if (all.size() + bad.size() != filled) std::abort();
    if (!inOrderWithin(dictionary.forward(key), all)) std::abort();
    if (!inOrderWithin(dictionary.reverse(key), all)) std::abort();
    return 0;
}
