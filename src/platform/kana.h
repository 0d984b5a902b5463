#pragma once
// Kana and width conversions that make the half-width kana search keys of
// names and item texts, and the test of whether a text is a kana reading.
// Our own table: the results must match what the Japanese locale mapping
// gave, whatever ICU version the machine has.
#include <QString>

namespace platform {

// Hiragana (including ゔ, the small ゕ ゖ and the iteration marks ゝ ゞ)
// become katakana; everything else is kept.
QString HIRA_to_KATAKANA(const QString& text);

// HIRA_to_KATAKANA, then every full-width character that has a half-width
// form becomes that form: katakana into half-width katakana (voiced and
// semi-voiced ones into the base plus ﾞ or ﾟ), the prolonged sound mark,
// the Japanese punctuation, and the full-width letters, digits, signs and
// space into single bytes. Characters without a half-width form (kanji,
// ヵ, ヶ, ヮ, ヰ, ヱ, ...) are kept.
QString ZEN_to_HANKAKU(const QString& text);

// Hiragana, full-width or half-width katakana, the middle dot that joins
// the parts of a foreign name, the prolonged sound marks and the
// (semi-)voiced sound marks.
bool isKanaChar(QChar c);

} // namespace platform
