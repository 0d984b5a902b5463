#pragma once
// The reading of what an input method commits, worked out from the pre-edit
// texts it showed, since no input-method interface here reports it.
//
// While a name is typed the pre-edit shows what was typed (kana, romaji not
// yet turned into kana, punctuation, letters); the conversion then replaces
// it with the chosen text. That typed form, in half-width, is the reading
// of the converted text.
#include <QString>

namespace platform {

// The half-width reading of a pre-edit that shows what was typed, empty when
// it shows a conversion (anything but kana, letters, digits and signs).
// A trailing romaji n (full-width or Latin) counts as ん: the input method turns it into ん only
// with the next key or the conversion, so a name ending in ん never shows
// it before.
QString preeditReading(const QString& preedit);

struct ReadingSplit {
    QString committed; // reading of the committed part
    QString rest;      // reading of what stays in the pre-edit
};

// Divides the reading of the pre-edit `converted` when only its first
// `committedLength` characters are committed. Kana, letters and signs of the
// converted text stand for themselves in the reading, so a cut next to one
// of them is exact; a cut inside a run of kanji divides that run's reading
// in proportion to its characters, by whole syllables.
ReadingSplit splitReading(const QString& converted, const QString& reading, qsizetype committedLength);

} // namespace platform
