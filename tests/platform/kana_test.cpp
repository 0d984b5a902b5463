#include "platform/kana.h"

#include <algorithm>
#include <gtest/gtest.h>

using platform::HIRA_to_KATAKANA;
using platform::isKanaChar;
using platform::ZEN_to_HANKAKU;

namespace {

struct Case {
    const char* name; // the test's name
    const char* input;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.input << " -> " << c.expected;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// ---- HIRA_to_KATAKANA ------------------------------------------------------

class KanaHiraToKatakana : public ::testing::TestWithParam<Case> {};

TEST_P(KanaHiraToKatakana, Converts) {
    EXPECT_EQ(HIRA_to_KATAKANA(u8(GetParam().input)), u8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Kana, KanaHiraToKatakana,
    ::testing::Values(Case{"empty", "", ""}, Case{"yamada", "やまだ", "ヤマダ"},
                      // The whole hiragana block, small letters and iteration marks included.
                      Case{"whole_hiragana_block",
                           "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでと"
                           "どなにぬねのはばぱひ"
                           "びぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをんゔゕゖゝゞ",
                           "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデト"
                           "ドナニヌネノハバパヒ"
                           "ビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲンヴヵヶヽヾ"},
                      // Katakana, kanji, full- and half-width letters and the prolonged mark stay.
                      Case{"others_stay", "山田たろう　ＡＢＣ abc ｶﾅ ー", "山田タロウ　ＡＢＣ abc ｶﾅ ー"},
                      Case{"katakana_stays", "カタカナ", "カタカナ"},
                      // Only the marks of the hiragana block move; the (semi-)voiced signs are shared.
                      Case{"sound_marks_stay", "か゛は゜", "カ゛ハ゜"}),
    caseName);

// ---- ZEN_to_HANKAKU ---------------------------------------------------------

class KanaZenToHankaku : public ::testing::TestWithParam<Case> {};

TEST_P(KanaZenToHankaku, Converts) {
    EXPECT_EQ(ZEN_to_HANKAKU(u8(GetParam().input)), u8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Kana, KanaZenToHankaku,
    ::testing::Values(
        Case{"empty", "", ""}, Case{"yamada", "やまだ", "ﾔﾏﾀﾞ"},
        Case{"letters_and_digits", "ＡＢＣ１２３", "ABC123"},
        // Every katakana that has a half-width form, voiced and semi-voiced ones as base plus mark.
        Case{"katakana_a_to_no",
             "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノ",
             "ｧｱｨｲｩｳｪｴｫｵｶｶﾞｷｷﾞｸｸﾞｹｹﾞｺｺﾞｻｻﾞｼｼﾞｽｽﾞｾｾﾞｿｿﾞﾀﾀﾞﾁﾁﾞｯﾂﾂﾞﾃﾃﾞﾄﾄﾞﾅﾆﾇﾈﾉ"},
        Case{"katakana_ha_to_vu", "ハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロワヲンヴ",
             "ﾊﾊﾞﾊﾟﾋﾋﾞﾋﾟﾌﾌﾞﾌﾟﾍﾍﾞﾍﾟﾎﾎﾞﾎﾟﾏﾐﾑﾒﾓｬﾔｭﾕｮﾖﾗﾘﾙﾚﾛﾜｦﾝｳﾞ"},
        Case{"voiced_wa_and_wo", "ヷヺ", "ﾜﾞｦﾞ"},
        // Hiragana go through katakana first.
        Case{"gakkou", "がっこう", "ｶﾞｯｺｳ"}, Case{"paatii", "ぱーてぃー", "ﾊﾟｰﾃｨｰ"},
        Case{"vaiorin", "ゔぁいおりん", "ｳﾞｧｲｵﾘﾝ"},
        // Japanese signs and the separate or combining sound marks.
        Case{"japanese_signs", "「ヤマダ・タロウ」、。ー゛゜", "｢ﾔﾏﾀﾞ･ﾀﾛｳ｣､｡ｰﾞﾟ"},
        Case{"combining_sound_marks", "カ\u3099ハ\u309A", "ｶﾞﾊﾟ"},
        // Full-width letters, digits, signs and space.
        Case{"full_width_letters_and_digits", "ａｂｃｘｙｚＸＹＺ０９", "abcxyzXYZ09"},
        Case{"full_width_signs", "！＂＃＄％＆＇（）＊＋，－．／：；＜＝＞？＠［＼］＾＿｀｛｜｝～",
             "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
        Case{"company_name", "株式会社　ヤマダ（ＡＢＣ）", "株式会社 ﾔﾏﾀﾞ(ABC)"},
        // What CP932 holds in place of full-width apostrophe, quote, yen, tilde and minus.
        Case{"cp932_stand_ins", "’”￥〜−", "'\"\\~-"},
        // No half-width form: kept.
        Case{"no_half_width_form", "山田太郎ヵヶヮヰヱヽヾ", "山田太郎ヵヶヮヰヱヽヾ"},
        // Already half-width: unchanged.
        Case{"already_half_width", "ﾔﾏﾀﾞ ABC-123 ｶﾞｰﾃﾞﾝ", "ﾔﾏﾀﾞ ABC-123 ｶﾞｰﾃﾞﾝ"}),
    caseName);

TEST(KanaZenToHankakuLength, LongTextIsConvertedWhole) {
    QString input;
    QString expected;
    for (int i = 0; i < 200; ++i) {
        input += QStringLiteral("がＡ");
        expected += QStringLiteral("ｶﾞA");
    }
    EXPECT_EQ(ZEN_to_HANKAKU(input), expected);
}

// ---- isKanaChar ------------------------------------------------------------

// Whether every character of a text is kana, as a reading typed before
// conversion is.
bool isKanaText(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isKanaChar);
}

struct KanaCheck {
    const char* name; // the test's name
    const char* text;
    bool kana;
};

void PrintTo(const KanaCheck& c, std::ostream* os) {
    *os << '"' << c.text << "\" " << c.kana;
}

class KanaIsKanaText : public ::testing::TestWithParam<KanaCheck> {};

TEST_P(KanaIsKanaText, Classifies) {
    EXPECT_EQ(isKanaText(u8(GetParam().text)), GetParam().kana);
}

INSTANTIATE_TEST_SUITE_P(
    Kana, KanaIsKanaText,
    ::testing::Values(
        KanaCheck{"hiragana", "やまだ", true}, KanaCheck{"katakana", "ヤマダ", true},
        KanaCheck{"half_width_katakana", "ﾔﾏﾀﾞ", true}, KanaCheck{"prolonged_mark", "ぱーてぃー", true},
        KanaCheck{"vu_and_iteration_marks", "ゔヴゝゞヽヾ", true},
        KanaCheck{"half_width_marks", "ｰﾞﾟｦ", true}, KanaCheck{"small_ke", "ヶゖ", true},
        KanaCheck{"empty", "", false}, KanaCheck{"kanji", "山田", false},
        KanaCheck{"with_a_letter", "やまd", false}, KanaCheck{"a_letter", "y", false},
        KanaCheck{"middle_dot", "ヤマダ・タロウ", true}, KanaCheck{"with_a_space", "やま だ", false},
        KanaCheck{"with_a_full_width_space", "やま　だ", false},
        KanaCheck{"half_width_middle_dot", "ｼﾞｮﾝ･ｽﾐｽ", true}, KanaCheck{"half_width_full_stop", "ｱ｡", false},
        KanaCheck{"full_width_letters", "ＡＢＣ", false}),
    [](const ::testing::TestParamInfo<KanaCheck>& info) { return std::string(info.param.name); });

} // namespace
