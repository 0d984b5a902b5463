#include "platform/kana.h"

#include <algorithm>
#include <gtest/gtest.h>

using platform::HIRA_to_KATAKANA;
using platform::isKanaChar;
using platform::ZEN_to_HANKAKU;

namespace {

struct Case {
    const char* input;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.input << " -> " << c.expected;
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
    ::testing::Values(Case{"", ""}, Case{"やまだ", "ヤマダ"},
                      // The whole hiragana block, small letters and iteration marks included.
                      Case{"ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでと"
                           "どなにぬねのはばぱひ"
                           "びぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをんゔゕゖゝゞ",
                           "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデト"
                           "ドナニヌネノハバパヒ"
                           "ビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲンヴヵヶヽヾ"},
                      // Katakana, kanji, full- and half-width letters and the prolonged mark stay.
                      Case{"山田たろう　ＡＢＣ abc ｶﾅ ー", "山田タロウ　ＡＢＣ abc ｶﾅ ー"},
                      Case{"カタカナ", "カタカナ"},
                      // Only the marks of the hiragana block move; the (semi-)voiced signs are shared.
                      Case{"か゛は゜", "カ゛ハ゜"}));

// ---- ZEN_to_HANKAKU ---------------------------------------------------------

class KanaZenToHankaku : public ::testing::TestWithParam<Case> {};

TEST_P(KanaZenToHankaku, Converts) {
    EXPECT_EQ(ZEN_to_HANKAKU(u8(GetParam().input)), u8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Kana, KanaZenToHankaku,
    ::testing::Values(
        Case{"", ""}, Case{"やまだ", "ﾔﾏﾀﾞ"}, Case{"ＡＢＣ１２３", "ABC123"},
        // Every katakana that has a half-width form, voiced and semi-voiced ones as base plus mark.
        Case{"ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノ",
             "ｧｱｨｲｩｳｪｴｫｵｶｶﾞｷｷﾞｸｸﾞｹｹﾞｺｺﾞｻｻﾞｼｼﾞｽｽﾞｾｾﾞｿｿﾞﾀﾀﾞﾁﾁﾞｯﾂﾂﾞﾃﾃﾞﾄﾄﾞﾅﾆﾇﾈﾉ"},
        Case{"ハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロワヲンヴ",
             "ﾊﾊﾞﾊﾟﾋﾋﾞﾋﾟﾌﾌﾞﾌﾟﾍﾍﾞﾍﾟﾎﾎﾞﾎﾟﾏﾐﾑﾒﾓｬﾔｭﾕｮﾖﾗﾘﾙﾚﾛﾜｦﾝｳﾞ"},
        Case{"ヷヺ", "ﾜﾞｦﾞ"},
        // Hiragana go through katakana first.
        Case{"がっこう", "ｶﾞｯｺｳ"}, Case{"ぱーてぃー", "ﾊﾟｰﾃｨｰ"}, Case{"ゔぁいおりん", "ｳﾞｧｲｵﾘﾝ"},
        // Japanese signs and the separate or combining sound marks.
        Case{"「ヤマダ・タロウ」、。ー゛゜", "｢ﾔﾏﾀﾞ･ﾀﾛｳ｣､｡ｰﾞﾟ"}, Case{"カ\u3099ハ\u309A", "ｶﾞﾊﾟ"},
        // Full-width letters, digits, signs and space.
        Case{"ａｂｃｘｙｚＸＹＺ０９", "abcxyzXYZ09"},
        Case{"！＂＃＄％＆＇（）＊＋，－．／：；＜＝＞？＠［＼］＾＿｀｛｜｝～",
             "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
        Case{"株式会社　ヤマダ（ＡＢＣ）", "株式会社 ﾔﾏﾀﾞ(ABC)"},
        // What CP932 holds in place of full-width apostrophe, quote, yen, tilde and minus.
        Case{"’”￥〜−", "'\"\\~-"},
        // No half-width form: kept.
        Case{"山田太郎ヵヶヮヰヱヽヾ", "山田太郎ヵヶヮヰヱヽヾ"},
        // Already half-width: unchanged.
        Case{"ﾔﾏﾀﾞ ABC-123 ｶﾞｰﾃﾞﾝ", "ﾔﾏﾀﾞ ABC-123 ｶﾞｰﾃﾞﾝ"}));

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
    ::testing::Values(KanaCheck{"やまだ", true}, KanaCheck{"ヤマダ", true}, KanaCheck{"ﾔﾏﾀﾞ", true},
                      KanaCheck{"ぱーてぃー", true}, KanaCheck{"ゔヴゝゞヽヾ", true}, KanaCheck{"ｰﾞﾟｦ", true},
                      KanaCheck{"ヶゖ", true}, KanaCheck{"", false}, KanaCheck{"山田", false},
                      KanaCheck{"やまd", false}, KanaCheck{"y", false}, KanaCheck{"ヤマダ・タロウ", true},
                      KanaCheck{"やま だ", false}, KanaCheck{"やま　だ", false}, KanaCheck{"ｼﾞｮﾝ･ｽﾐｽ", true},
                      KanaCheck{"ｱ｡", false}, KanaCheck{"ＡＢＣ", false}));

} // namespace
