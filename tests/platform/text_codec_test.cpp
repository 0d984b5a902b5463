#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace {

using platform::cp932Length;
using platform::fromCp932;
using platform::toCp932;
using platform::truncateCp932;

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

struct CodecCase {
    const char* utf8;
    const char* cp932Hex;
};

// Byte sequences checked against iconv on the command line.
const CodecCase kRoundTrip[] = {
    {"諸口", "8f948cfb"},       // kanji
    {"あいう", "82a082a282a4"}, // hiragana
    {"ｼｮｸﾁ", "bcaeb8c1"},       // half-width katakana: one byte each
    {"１２３", "825082518252"}, // full-width digits
    {"A諸1ｼ", "418f9431bc"},    // mixed single and double bytes
    {"～－", "8160817c"},       // full-width tilde and hyphen-minus as Windows writes them
    {"顧客No.12 ﾃｽﾄ", "8cda8b714e6f2e313220c3bdc4"},
    {"", ""},
};

TEST(TextCodec, RoundTripsJapaneseTextWithKnownBytes) {
    for (const auto& c : kRoundTrip) {
        const QString text = QString::fromUtf8(c.utf8);
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toCp932(text).toHex(), QByteArray(c.cp932Hex));
        EXPECT_EQ(fromCp932(hex(c.cp932Hex)), text);
    }
}

TEST(TextCodec, MapsUnicodeFormsToTheCodePointsCp932Uses) {
    const CodecCase cases[] = {
        {"〜", "8160"}, // U+301C wave dash
        {"−", "817c"},  // U+2212 minus sign
        {"‖", "8161"},  // U+2016 double vertical line
        {"—", "815c"},  // U+2014 em dash
        {"¢£¬", "8191819281ca"}, {"10〜20", "313081603230"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toCp932(QString::fromUtf8(c.utf8)).toHex(), QByteArray(c.cp932Hex));
    }
    // Read back they are the Windows forms, which is what other programs show.
    EXPECT_EQ(fromCp932(hex("8160")), QString(QChar(0xFF5E)));
    EXPECT_EQ(fromCp932(hex("817c")), QString(QChar(0xFF0D)));
}

TEST(TextCodec, UnencodableCharactersBecomeOneQuestionMark) {
    EXPECT_EQ(toCp932(QString::fromUtf8("a😀b")), QByteArray("a?b")); // a surrogate pair is one character
    EXPECT_EQ(toCp932(QString::fromUtf8("한글")), QByteArray("??"));
    EXPECT_EQ(toCp932(QString::fromUtf8("諸😀口")).toHex(), QByteArray("8f943f8cfb"));
    EXPECT_EQ(toCp932(QString(QChar(0xD800))), QByteArray("?")); // lone surrogate
}

// The checked encode never makes a '?': it names the first character that
// cannot be held instead, a surrogate pair whole.
TEST(TextCodec, CheckedEncodeNamesTheFirstUnencodableCharacter) {
    struct Case {
        const char* text;
        const char* unencodable; // "": encoded
        const char* cp932Hex;    // when encoded
    } cases[] = {
        {"𠮷野家", "𠮷", ""},
        {"山田𠮷男😀", "𠮷", ""},
        {"a😀b", "😀", ""},
        {"한글", "한", ""},
        {"", "", ""},
        {"?", "", "3f"},
        {"諸口10〜20", "", "8f948cfb313081603230"},
        {"ｶﾌﾞ", "", "b6ccde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString unencodable = "not touched";
        const std::optional<QByteArray> bytes =
            platform::toCp932Checked(QString::fromUtf8(c.text), &unencodable);
        EXPECT_EQ(unencodable, QString::fromUtf8(c.unencodable));
        EXPECT_EQ(bytes.has_value(), *c.unencodable == 0);
        EXPECT_EQ(bytes.value_or(QByteArray()).toHex(), QByteArray(c.cp932Hex));
    }
    EXPECT_FALSE(platform::toCp932Checked(QString(QChar(0xD800))).has_value()); // lone surrogate
}

TEST(TextCodec, InvalidBytesBecomeReplacementCharacters) {
    const QChar bad(0xFFFD);
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {hex("80"), QString(bad)},
        {hex("41812042"), QString("A") + bad + " B"}, // lead byte with a trail byte that cannot follow it
        {hex("418f"), QString("A") + bad},            // lone lead byte at the end
        {hex("8f"), QString(bad)},
        {hex("8f948f"), QString::fromUtf8("諸") + bad},
        {hex("80bc"), QString(bad) + QString::fromUtf8("ｼ")}, // decoding goes on after the bad byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(fromCp932(c.bytes), c.text);
    }
}

// One codec for many texts gives what a conversion of each alone gives,
// whatever came before: a failed character or a bad byte leaves nothing
// behind for the next text.
TEST(TextCodec, OneCodecForManyTextsConvertsEachAsAlone) {
    platform::Cp932Codec codec;
    const QString texts[] = {QString::fromUtf8("諸口"),
                             QString::fromUtf8("𠀋ｱ"),
                             QString::fromUtf8("ｼｮｸﾁ"),
                             QString::fromUtf8("〜−"),
                             QString(),
                             QString::fromUtf8("😀"),
                             QString::fromUtf8("A諸1ｼ")};
    for (int round = 0; round < 2; ++round) {
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(codec.encode(text), toCp932(text));
        }
        for (const CodecCase& c : kRoundTrip) {
            SCOPED_TRACE(c.utf8);
            EXPECT_EQ(codec.decode(hex(c.cp932Hex)), QString::fromUtf8(c.utf8));
        }
        for (const char* bytes : {"8f948f", "80bc", "418f"})
            EXPECT_EQ(codec.decode(hex(bytes)), fromCp932(hex(bytes))) << bytes;
    }
}

// A codec remembers what each character decoded to: every pair of a high
// byte and any byte, then that high byte alone at the end, decodes as a
// conversion of its own does, the first time and again.
TEST(TextCodec, ACodecDecodesEveryByteAndPairAsAloneAlsoTheSecondTime) {
    platform::Cp932Codec codec;
    for (int round = 0; round < 2; ++round)
        for (int lead = 0x80; lead <= 0xFF; ++lead)
            for (int trail = 0; trail <= 0xFF; ++trail) {
                const char unit[] = {char(lead), char(trail), char(lead)};
                const QByteArray bytes(unit, 3);
                ASSERT_EQ(codec.decode(bytes), fromCp932(bytes)) << bytes.toHex().constData();
            }
}

TEST(TextCodec, Cp932LengthCountsBytes) {
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"abc", 3}, {"諸口", 4}, {"ｼｮｸﾁ", 4}, {"A諸ｼ", 4}, {"😀", 1}, {"〜", 2},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cp932Length(QString::fromUtf8(text)), bytes);
    }
}

TEST(TextCodec, TruncateKeepsDoubleByteCharactersWhole) {
    struct Case {
        const char* text;
        int maxBytes;
        const char* expected;
    };
    const Case cases[] = {
        {"諸口", 4, "諸口"}, {"諸口", 3, "諸"},   {"諸口", 1, ""},       {"A諸", 2, "A"},
        {"A諸", 3, "A諸"},   {"ｼｮｸﾁ", 3, "ｼｮｸ"},  {"ｼ諸", 2, "ｼ"},       {"abc", 0, ""},
        {"abc", 10, "abc"},  {"諸a口", 4, "諸a"}, {"諸a口", 5, "諸a口"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.maxBytes));
        const QByteArray cut = truncateCp932(toCp932(QString::fromUtf8(c.text)), c.maxBytes);
        EXPECT_EQ(fromCp932(cut), QString::fromUtf8(c.expected));
        EXPECT_LE(cut.size(), c.maxBytes);
    }
}

} // namespace
