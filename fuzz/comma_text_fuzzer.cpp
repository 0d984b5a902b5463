// Comma text arrives from the clipboard and from parts lists: any text must
// split, and any cells must join into a line that splits into them again.
#include "controls/comma_text.h"
#include "fuzz_input.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as UTF-16, lone surrogates and control characters included.
    const QString text(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));

    const QStringList values = controls::splitCommaText(text);
    if (controls::splitCommaText(controls::joinCommaText(values)) != values) std::abort();

    // The same text as cells of their own, parted at a private-use character.
    const QStringList cells = text.split(QChar(0xE000));
    if (controls::splitCommaText(controls::joinCommaText(cells)) != cells) std::abort();
    return 0;
}
