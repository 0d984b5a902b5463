#include "platform/ime_reading.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

struct PreeditCase {
    const char* name; // the test's name
    const char* preedit;
    const char* reading; // empty: the pre-edit shows a conversion
};

void PrintTo(const PreeditCase& c, std::ostream* os) {
    *os << c.preedit << " -> " << c.reading;
}

class PreeditReading : public ::testing::TestWithParam<PreeditCase> {};

TEST_P(PreeditReading, IsTheTypedFormInHalfWidth) {
    EXPECT_EQ(platform::preeditReading(u8(GetParam().preedit)), u8(GetParam().reading));
}

INSTANTIATE_TEST_SUITE_P(
    ImeReading, PreeditReading,
    ::testing::Values(
        PreeditCase{"hiragana", "やまだ", "ﾔﾏﾀﾞ"}, PreeditCase{"katakana", "タナカ", "ﾀﾅｶ"},
        PreeditCase{"half_width_katakana", "ﾀﾅｶ", "ﾀﾅｶ"},
        // romaji n at the end is ん; other romaji stays a letter
        PreeditCase{"full_width_n_at_the_end", "さとうけｎ", "ｻﾄｳｹﾝ"},
        PreeditCase{"full_width_n_alone", "ｎ", "ﾝ"}, PreeditCase{"full_width_m_at_the_end", "やｍ", "ﾔm"},
        PreeditCase{"full_width_n_first", "ｎや", "nﾔ"},
        // the same romaji as other input methods show it, not widened
        PreeditCase{"n_at_the_end", "さとうけn", "ｻﾄｳｹﾝ"},
        PreeditCase{"n_after_a_small_letter", "じょn", "ｼﾞｮﾝ"}, PreeditCase{"n_alone", "n", "ﾝ"},
        PreeditCase{"m_at_the_end", "やm", "ﾔm"}, PreeditCase{"n_first", "nや", "nﾔ"},
        PreeditCase{"brackets_and_n", "（かぶ）やまだしょうてn", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ"},
        // punctuation, letters and the middle dot
        PreeditCase{"brackets_and_full_width_n", "（かぶ）やまだしょうてｎ", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ"},
        PreeditCase{"middle_dot", "じょん・すみす", "ｼﾞｮﾝ･ｽﾐｽ"},
        PreeditCase{"japanese_signs", "「えー」、。", "｢ｴｰ｣､｡"},
        PreeditCase{"full_width_letters_and_digits", "ＡＢＣ　１２３", "ABC 123"},
        PreeditCase{"half_width_letters", "abc-1", "abc-1"},
        // conversions
        PreeditCase{"kanji", "山田", ""}, PreeditCase{"brackets_and_kanji", "（株）山田商店", ""},
        PreeditCase{"kana_and_kanji", "やまだ太郎", ""}, PreeditCase{"enclosed_sign", "㈱", ""},
        PreeditCase{"ditto_mark", "〃", ""}, PreeditCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<PreeditCase>& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name; // the test's name
    const char* converted;
    const char* reading;
    int committed; // characters of the converted text committed
    const char* head;
    const char* rest;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.converted << " " << c.reading << " @" << c.committed;
}

class SplitReading : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitReading, GivesTheCommittedPartItsReading) {
    const platform::ReadingSplit split =
        platform::splitReading(u8(GetParam().converted), u8(GetParam().reading), GetParam().committed);
    EXPECT_EQ(split.committed, u8(GetParam().head));
    EXPECT_EQ(split.rest, u8(GetParam().rest));
}

INSTANTIATE_TEST_SUITE_P(
    ImeReading, SplitReading,
    ::testing::Values(
        // Kanji runs divide by syllables in proportion.
        SplitCase{"kanji_by_syllables", "山田太郎", "ﾔﾏﾀﾞﾀﾛｳ", 2, "ﾔﾏﾀﾞ", "ﾀﾛｳ"},
        SplitCase{"kanji_by_syllables_uneven", "佐藤健", "ｻﾄｳｹﾝ", 2, "ｻﾄｳ", "ｹﾝ"},
        SplitCase{"small_tsu", "学校", "ｶﾞｯｺｳ", 1, "ｶﾞｯ", "ｺｳ"},
        SplitCase{"small_yo", "商店", "ｼｮｳﾃﾝ", 1, "ｼｮｳ", "ﾃﾝ"},
        // Kana and signs of the converted text fix the cut exactly.
        SplitCase{"bracket_committed", "（株）山田商店", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ", 1, "(", "ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ"},
        SplitCase{"brackets_committed", "（株）山田商店", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ", 3, "(ｶﾌﾞ)", "ﾔﾏﾀﾞｼｮｳﾃﾝ"},
        SplitCase{"brackets_and_kanji_committed", "（株）山田商店", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ", 5, "(ｶﾌﾞ)ﾔﾏﾀﾞ",
                  "ｼｮｳﾃﾝ"},
        SplitCase{"kanji_before_kana", "山田たろう", "ﾔﾏﾀﾞﾀﾛｳ", 2, "ﾔﾏﾀﾞ", "ﾀﾛｳ"},
        SplitCase{"kanji_before_san", "田中さん", "ﾀﾅｶｻﾝ", 2, "ﾀﾅｶ", "ｻﾝ"},
        SplitCase{"iteration_mark", "佐々木さん", "ｻｻｷｻﾝ", 3, "ｻｻｷ", "ｻﾝ"},
        SplitCase{"katakana_and_middle_dot", "ジョン・スミス", "ｼﾞｮﾝ･ｽﾐｽ", 4, "ｼﾞｮﾝ･", "ｽﾐｽ"},
        SplitCase{"kana_before_kanji", "やまだ太郎", "ﾔﾏﾀﾞﾀﾛｳ", 3, "ﾔﾏﾀﾞ", "ﾀﾛｳ"},
        // A reading too short for its kanji (a word from the prediction
        // list): the committed kanji are served first.
        SplitCase{"reading_too_short", "山田隆", "ﾔﾏ", 2, "ﾔﾏ", ""},
        SplitCase{"no_reading", "山田", "", 1, "", ""}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

struct RestCase {
    const char* name; // the test's name
    const char* whole;
    const char* rest;
    const char* committed; // nullptr: not known
};

void PrintTo(const RestCase& c, std::ostream* os) {
    *os << c.whole << " - " << c.rest;
}

class ReadingBeforeRest : public ::testing::TestWithParam<RestCase> {};

TEST_P(ReadingBeforeRest, IsTheWholeLessTheRestShownInKana) {
    const std::optional<QString> got = platform::readingBeforeRest(u8(GetParam().whole), u8(GetParam().rest));
    if (GetParam().committed == nullptr) {
        EXPECT_FALSE(got.has_value()) << got.value_or(QString()).toStdString();
    } else {
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, u8(GetParam().committed));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ImeReading, ReadingBeforeRest,
    ::testing::Values(
        // 小林 committed alone, ゆうこ shown: the share by length would be ｺﾊﾞﾔ.
        RestCase{"kobayashi_yuuko", "ｺﾊﾞﾔｼﾕｳｺ", "ﾕｳｺ", "ｺﾊﾞﾔｼ"},
        RestCase{"yamada_tarou", "ﾔﾏﾀﾞﾀﾛｳ", "ﾀﾛｳ", "ﾔﾏﾀﾞ"}, RestCase{"satou_ken", "ｻﾄｳｹﾝ", "ｹﾝ", "ｻﾄｳ"},
        RestCase{"brackets", "(ｶﾌﾞ)ﾔﾏﾀﾞ", "ﾔﾏﾀﾞ", "(ｶﾌﾞ)"},
        // a rest that is not the end of the reading, or leaves nothing
        RestCase{"rest_not_at_the_end", "ﾔﾏﾀﾞﾀﾛｳ", "ｼﾞﾛｳ", nullptr},
        RestCase{"rest_is_all", "ﾀﾛｳ", "ﾀﾛｳ", nullptr}, RestCase{"rest_longer", "ﾀﾛｳ", "ﾔﾏﾀﾞﾀﾛｳ", nullptr},
        RestCase{"no_rest", "ﾔﾏﾀﾞ", "", nullptr}),
    [](const ::testing::TestParamInfo<RestCase>& info) { return std::string(info.param.name); });

} // namespace
