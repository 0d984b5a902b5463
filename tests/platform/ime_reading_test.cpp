#include "platform/ime_reading.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

struct PreeditCase {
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
    ::testing::Values(PreeditCase{"やまだ", "ﾔﾏﾀﾞ"}, PreeditCase{"タナカ", "ﾀﾅｶ"}, PreeditCase{"ﾀﾅｶ", "ﾀﾅｶ"},
                      // romaji n at the end is ん; other romaji stays a letter
                      PreeditCase{"さとうけｎ", "ｻﾄｳｹﾝ"}, PreeditCase{"ｎ", "ﾝ"}, PreeditCase{"やｍ", "ﾔm"},
                      PreeditCase{"ｎや", "nﾔ"},
                      // the same romaji as other input methods show it, not widened
                      PreeditCase{"さとうけn", "ｻﾄｳｹﾝ"}, PreeditCase{"じょn", "ｼﾞｮﾝ"}, PreeditCase{"n", "ﾝ"},
                      PreeditCase{"やm", "ﾔm"}, PreeditCase{"nや", "nﾔ"},
                      PreeditCase{"（かぶ）やまだしょうてn", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ"},
                      // punctuation, letters and the middle dot
                      PreeditCase{"（かぶ）やまだしょうてｎ", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ"},
                      PreeditCase{"じょん・すみす", "ｼﾞｮﾝ･ｽﾐｽ"}, PreeditCase{"「えー」、。", "｢ｴｰ｣､｡"},
                      PreeditCase{"ＡＢＣ　１２３", "ABC 123"}, PreeditCase{"abc-1", "abc-1"},
                      // conversions
                      PreeditCase{"山田", ""}, PreeditCase{"（株）山田商店", ""},
                      PreeditCase{"やまだ太郎", ""}, PreeditCase{"㈱", ""}, PreeditCase{"〃", ""},
                      PreeditCase{"", ""}));

struct SplitCase {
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
        SplitCase{"山田太郎", "ﾔﾏﾀﾞﾀﾛｳ", 2, "ﾔﾏﾀﾞ", "ﾀﾛｳ"}, SplitCase{"佐藤健", "ｻﾄｳｹﾝ", 2, "ｻﾄｳ", "ｹﾝ"},
        SplitCase{"学校", "ｶﾞｯｺｳ", 1, "ｶﾞｯ", "ｺｳ"}, SplitCase{"商店", "ｼｮｳﾃﾝ", 1, "ｼｮｳ", "ﾃﾝ"},
        // Kana and signs of the converted text fix the cut exactly.
        SplitCase{"（株）山田商店", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ", 1, "(", "ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ"},
        SplitCase{"（株）山田商店", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ", 3, "(ｶﾌﾞ)", "ﾔﾏﾀﾞｼｮｳﾃﾝ"},
        SplitCase{"（株）山田商店", "(ｶﾌﾞ)ﾔﾏﾀﾞｼｮｳﾃﾝ", 5, "(ｶﾌﾞ)ﾔﾏﾀﾞ", "ｼｮｳﾃﾝ"},
        SplitCase{"山田たろう", "ﾔﾏﾀﾞﾀﾛｳ", 2, "ﾔﾏﾀﾞ", "ﾀﾛｳ"}, SplitCase{"田中さん", "ﾀﾅｶｻﾝ", 2, "ﾀﾅｶ", "ｻﾝ"},
        SplitCase{"佐々木さん", "ｻｻｷｻﾝ", 3, "ｻｻｷ", "ｻﾝ"},
        SplitCase{"ジョン・スミス", "ｼﾞｮﾝ･ｽﾐｽ", 4, "ｼﾞｮﾝ･", "ｽﾐｽ"},
        SplitCase{"やまだ太郎", "ﾔﾏﾀﾞﾀﾛｳ", 3, "ﾔﾏﾀﾞ", "ﾀﾛｳ"},
        // A reading too short for its kanji (a word from the prediction
        // list): the committed kanji are served first.
        SplitCase{"山田隆", "ﾔﾏ", 2, "ﾔﾏ", ""}, SplitCase{"山田", "", 1, "", ""}));

} // namespace
