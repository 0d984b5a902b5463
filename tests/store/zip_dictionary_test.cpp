// The postal-code dictionary: byte columns, forward and reverse search,
// the reverse key, and files that are missing, empty or partly unreadable.
#include "platform/text_codec.h"
#include "store/zip_dictionary.h"
#include "test_support.h"

#include <gtest/gtest.h>

using store::ZipDictionary;
using store::ZipEntry;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

const QString kFixture = QStringLiteral(MIRUSOKA_FIXTURES "/zip/ZIP.DIC");

// Keeps the order and the repeats of the entries, so a comparison with a list also checks file
// order and how often a repeated line is returned.
QStringList codes(const QList<ZipEntry>& entries) {
    QStringList out;
    for (const ZipEntry& e : entries)
        out << e.code;
    return out;
}

// Writes the bytes as they come, so a caller with Japanese text converts it to CP932 first. The
// path is fixed: two calls with one folder use the same ZIP.DIC.
ZipDictionary fromBytes(const TempFolder& dir, const QByteArray& bytes) {
    writeBytes(dir.file("ZIP.DIC"), bytes);
    return ZipDictionary::read(dir.file("ZIP.DIC"));
}

TEST(ZipDictionary, ForwardLookup) {
    const ZipDictionary d = ZipDictionary::read(kFixture);
    ASSERT_EQ(d.state(), ZipDictionary::State::Read);
    EXPECT_TRUE(d.badLines().isEmpty());
    EXPECT_TRUE(d.notice("ZIP.DIC").isEmpty());
    struct Case {
        const char* code;
        QStringList hits;
    } cases[] = {
        {"1234568", {"1234568"}},
        // A seven-digit code stops at the next code: the repeated line after
        // it is not reached.
        {"1234567", {"1234567", "1234567"}},
        // A prefix reads the whole file.
        {"123", {"1230001", "1234567", "1234567", "1234568", "1234567"}},
        {"12345", {"1234567", "1234567", "1234568", "1234567"}},
        {"9999999", {}},
        {"100000", {"1000000", "1000001", "1000005"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes(d.forward(c.code)), c.hits) << c.code;
    // The code is taken off the address: the entry holds only what follows the seven digits.
    const QList<ZipEntry> one = d.forward("1234568");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().address, "テスト県見本市三番町");
}

TEST(ZipDictionary, ReverseLookupFindsTheKeyAnywhere) {
    const ZipDictionary d = ZipDictionary::read(kFixture);
    // One hit has the key at the start of a longer address or is equal to it; the hits come back
    // in file order.
    EXPECT_EQ(codes(d.reverse("東京都千代田区丸の内")), QStringList({"1000005", "1006890"}));
    EXPECT_EQ(codes(d.reverse("見本市二番町")), QStringList({"1234567"}));
    EXPECT_EQ(codes(d.reverse("末尾町")), QStringList({"1234567"}));
    EXPECT_TRUE(d.reverse("大阪府").isEmpty());
    // An empty key would be a part of any address, so it has to give no hits instead of the whole
    // file.
    EXPECT_TRUE(d.reverse("").isEmpty());
}

TEST(ZipDictionary, ReverseLookupMatchesWholeCharactersOnly) {
    TempFolder dir;
    // "ア" is 0x83 0x41: its trail byte is the letter "A", which must not
    // match on its own, while a real "A" does.
    const ZipDictionary d = fromBytes(dir, platform::toCp932("1000001アイ\r\n1000002Aビル\r\n"));
    EXPECT_EQ(codes(d.reverse("A")), QStringList({"1000002"}));
}

TEST(ZipDictionary, ColumnsAreBytes) {
    TempFolder dir;
    // Blanks around the code and the address go; the address is cut at 200
    // bytes (100 double-byte characters) without splitting one.
    const QString longAddress = QString(120, QChar(u'長'));
    // The code column is seven bytes wide: a blank, 12345 and a blank fill it, and the address
    // begins at the eighth byte. Only the ASCII blanks at the end go; the full-width ones belong
    // to the address.
    const ZipDictionary d =
        fromBytes(dir, platform::toCp932(" 12345 　見本町　  \r\n9999999" + longAddress + "\r\n"));
    // Looked up by address, because the forward search cannot reach this line.
    const QList<ZipEntry> padded = d.reverse("見本町");
    ASSERT_EQ(padded.size(), 1);
    EXPECT_EQ(padded.first().code, "12345");
    EXPECT_EQ(padded.first().address, "　見本町　");
    const QList<ZipEntry> cut = d.forward("9999999");
    ASSERT_EQ(cut.size(), 1);
    // 120 characters are 240 bytes in CP932, and 100 of them fill the 200 allowed.
    EXPECT_EQ(cut.first().address, QString(100, QChar(u'長')));
    // A line that begins with blanks does not begin with its code.
    EXPECT_TRUE(d.forward("12345").isEmpty());
}

TEST(ZipDictionary, FilesThatCannotBeSearched) {
    TempFolder dir;
    // This read has to come before the loop below, which creates the file.
    const ZipDictionary missing = ZipDictionary::read(dir.file("ZIP.DIC"));
    EXPECT_EQ(missing.state(), ZipDictionary::State::Missing);
    EXPECT_EQ(missing.notice("ZIP.DIC"), "郵便番号辞書 ZIP.DIC がありません。");
    EXPECT_TRUE(missing.forward("123").isEmpty());

    // A file of no bytes and one of blank lines only are both Empty: blank lines are not reported
    // as bad ones.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\r\n\r\n")}) {
        const ZipDictionary empty = fromBytes(dir, bytes);
        EXPECT_EQ(empty.state(), ZipDictionary::State::Empty);
        EXPECT_EQ(empty.notice("ZIP.DIC"), "郵便番号辞書 ZIP.DIC は空です。");
    }
}

TEST(ZipDictionary, BadLinesAreSetAsideAndCounted) {
    // The odd bytes are appended raw, since they form no valid text to convert. In the last case
    // six digits leave one byte of the code column, so the first double-byte character has its
    // lead byte in column seven and its trail byte in the address.
    struct Case {
        const char* what;
        QByteArray line;
    } cases[] = {
        {"code only", "1234567"},
        {"too short", "12345"},
        {"stray byte", QByteArray("1234560") + char(0xA0) + "x"},
        {"lead byte at the end", QByteArray("1234560abc") + char(0x82)},
        {"lead byte without trail", QByteArray("1234560") + char(0x82) + char(0x20) + "x"},
        {"byte above the table", QByteArray("1234560") + char(0xFF) + "x"},
        {"double byte across the code column", QByteArray("123456") + platform::toCp932("見本")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const ZipDictionary d = fromBytes(dir, platform::toCp932("1000001東京都千代田区千代田\r\n") + c.line +
                                                   platform::toCp932("\r\n1000005丸の内\r\n"));
        EXPECT_EQ(d.state(), ZipDictionary::State::Read);
        // Line numbers count from 1, and the bad line stands between two good ones.
        EXPECT_EQ(d.badLines(), QList<int>({2}));
        EXPECT_EQ(d.notice("ZIP.DIC"), "郵便番号辞書 ZIP.DIC の 2 行目は読めないため飛ばしました。");
        // The good lines around it are still found.
        EXPECT_EQ(codes(d.forward("100000")), QStringList({"1000001", "1000005"}));
    }
    TempFolder dir;
    const ZipDictionary several = fromBytes(dir, "1\r\n2\r\n\r\n3\r\n");
    // The blank third line is not bad, yet it counts in the numbering, so the last bad line is 4.
    EXPECT_EQ(several.badLines(), QList<int>({1, 2, 4}));
    EXPECT_EQ(several.notice("ZIP.DIC"),
              "郵便番号辞書 ZIP.DIC の 1 行目ほか 2 行は読めないため飛ばしました。");
}

// The key is the address up to its first house number, in digits of either width, with blanks and
// closing dashes removed. A digit before 丁目 is part of the town's name and turns into a kanji
// numeral instead of ending the key; kanji numerals already there stay. The long vowel mark at the
// end of センター goes as a dash would.
TEST(ZipDictionary, AddressNumberPart) {
    struct Case {
        const char* address;
        const char* key;
    } cases[] = {
        {"東京都千代田区丸の内1-2-3", "東京都千代田区丸の内"},
        {"3番地", ""},
        {"見本市１２番地", "見本市"},
        {"見本市二番町3番地4", "見本市二番町"},
        {"大手町 2 丁目", "大手町二丁目"},
        {"東京都　港区", "東京都港区"},
        {"丸の内10", "丸の内"},
        {"丸の内１０", "丸の内"},
        {"東十条", "東十条"},
        {"札幌センター", "札幌センタ"},
        {"本町－５", "本町"},
        {"九段北", "九段北"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::AddressNumberPart(QString::fromUtf8(c.address)), QString::fromUtf8(c.key))
            << c.address;
}

// The full key comes first whatever its length, unless it is empty. Shortened keys are listed only
// while they have three characters or more: 見本市五番 loses 番 and then 五, giving 見本市, and the next cut
// would leave two. For the same reason 本町一二 has no shorter key.
TEST(ZipDictionary, ReverseLookupTriesShorterKeys) {
    struct Case {
        const char* key;
        QStringList keys;
    } cases[] = {
        {"見本市五番町", {"見本市五番町", "見本市五番", "見本市"}},
        // Each round drops the last character and then numerals and dashes.
        {"丸の内二丁目", {"丸の内二丁目", "丸の内二丁", "丸の内"}},
        {"本町一二", {"本町一二"}},
        {"ab", {"ab"}},
        {"abcd", {"abcd", "abc"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::reverseLookupKeys(QString::fromUtf8(c.key)), c.keys) << c.key;
}

TEST(ZipDictionary, CodeFormatAndUnlistedNote) {
    // The dash follows the third digit and anything past the seventh is dropped, so eight digits
    // give the same text as seven.
    EXPECT_EQ(store::formatZipCode("1234567"), "123-4567");
    EXPECT_EQ(store::formatZipCode("12345678"), "123-4567");
    EXPECT_EQ(store::formatZipCode("1234"), "123-4");
    EXPECT_EQ(store::cutUnlistedNote("東京都千代田区以下に掲載がない場合"), "東京都千代田区");
    EXPECT_EQ(store::cutUnlistedNote("東京都千代田区千代田"), "東京都千代田区千代田");
}

} // namespace
