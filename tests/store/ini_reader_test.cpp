/*
 * Writes small settings files into a temporary folder and checks what the reader returns for a
 * key. iniValue takes the whole path, while INI_IN takes the folder and the file name apart; the
 * table of cases puts each file through both and expects the same answer. The single tests after
 * it cover files that are absent, unreadable, damaged, too large or rewritten between reads. An
 * empty string stands for every failure here as well as for an empty value, so the result alone
 * does not tell them apart.
 */
#include "store/ini_reader.h"

#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>

using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// The file is given as raw bytes, since line ends and the encoding are under test; the key
// includes its brackets and equals sign, and the expected value is decoded text.
struct IniCase {
    const char* name;
    QByteArray file;
    QString key;
    QString expected;
};
// GoogleTest finds this by the type's namespace, so it has to stay beside IniCase; without it a
// failing case is printed as raw bytes.
void PrintTo(const IniCase& c, std::ostream* os) {
    *os << c.name;
}

class IniReaderCases : public ::testing::TestWithParam<IniCase> {};

// The key is plain text that may stand anywhere in a line: "[X]=see [A]=inner" answers "[A]=" with
// "inner", although a later line starts with that key.
TEST_P(IniReaderCases, ReadsTheValueAfterTheFirstLineWithTheKey) {
    const IniCase& c = GetParam();
    TempFolder dir;
    writeBytes(dir.file("T.ixi"), c.file);
    EXPECT_EQ(store::iniValue(dir.file("T.ixi"), c.key), c.expected);
    EXPECT_EQ(store::INI_IN(dir.path(), "T.ixi", c.key), c.expected);
}

// Longer than the 200 bytes a value may have, so 50 of its bytes must be cut off.
const QByteArray k250(250, 'x');

// The 200-byte limit counts bytes before decoding. After 199 single bytes only the first half of a
// double-byte character fits, and that half is dropped; after 198 the whole character fits and is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniReaderCases,
    ::testing::Values(
        IniCase{"first_of_two_duplicates", "[A]=one\r\n[A]=two\r\n", "[A]=", "one"},
        IniCase{"empty_value", "[A]=\r\n[B]=b\r\n", "[A]=", ""},
        IniCase{"missing_key", "[A]=a\r\n", "[B]=", ""},
        IniCase{"spaces_kept", "[A]=  value \r\n", "[A]=", "  value "},
        IniCase{"empty_brackets", "[]=ROOT", "[]=", "ROOT"},
        IniCase{"last_line_without_break", "[A]=a\r\n[B]=last", "[B]=", "last"},
        IniCase{"lf_line_ends", "[A]=a\n[B]=b\n", "[B]=", "b"},
        IniCase{"lone_cr_line_ends", "[A]=a\r[B]=b\r", "[A]=", "a"},
        IniCase{"key_inside_other_value", "[X]=see [A]=inner\r\n[A]=own\r\n", "[A]=", "inner"},
        IniCase{"key_in_middle_first_occurrence", "pre[A]=1[A]=2\r\n", "[A]=", "1[A]=2"},
        IniCase{"case_sensitive", "[a]=low\r\n[A]=up\r\n", "[A]=", "up"},
        IniCase{"empty_key_matches_nothing", "[A]=a\r\n", "", ""},
        IniCase{"value_250_bytes_reads_200", "[A]=" + k250 + "\r\n", "[A]=", QString(200, 'x')},
        IniCase{"value_exactly_200_bytes", "[A]=" + QByteArray(200, 'y'), "[A]=", QString(200, 'y')},
        // 199 single bytes, then a double-byte character across the 200-byte cut.
        IniCase{"cut_inside_double_byte_char", "[A]=" + QByteArray(199, 'z') + "\x82\xa0" + "tail",
                "[A]=", QString(199, 'z')},
        IniCase{"double_byte_char_ending_at_200", "[A]=" + QByteArray(198, 'z') + "\x82\xa0" + "tail",
                "[A]=", QString(198, 'z') + QString::fromUtf8("あ")},
        // "[社名]=" and "あ" as the CP932 bytes an existing installation writes.
        IniCase{"cp932_key_and_value", QByteArray("[X]=1\r\n[\x8e\xd0\x96\xbc]=\x82\xa0\x82\xa0\r\n"),
                QString::fromUtf8("[社名]="), QString::fromUtf8("ああ")}),
    [](const ::testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

TEST(IniReader, MissingFileReadsEmpty) {
    TempFolder dir;
    EXPECT_EQ(store::iniValue(dir.file("NONE.ixi"), "[A]="), "");
    EXPECT_EQ(store::INI_IN(dir.path(), "NONE.ixi", "[A]="), "");
}

TEST(IniReader, FolderWithoutTrailingSlash) {
    TempFolder dir;
    writeBytes(dir.file("T.ixi"), "[A]=v\r\n");
    QString folder = dir.path();
    // The folder's path ends in a slash; with it gone, INI_IN has to put the separator in itself,
    // or it would look for a file beside the folder.
    folder.chop(1);
    EXPECT_EQ(store::INI_IN(folder, "T.ixi", "[A]="), "v");
}

// The name exists but is no file, so a test for existence alone would not be enough.
TEST(IniReader, DirectoryOfTheFileNameReadsEmpty) {
    TempFolder dir;
    ASSERT_TRUE(QDir().mkdir(dir.file("T.ixi")));
    EXPECT_EQ(store::INI_IN(dir.path(), "T.ixi", "[A]="), "");
}

TEST(IniReader, FileThatFailsToReadGivesEmpty) {
    // Reading this file fails with an I/O error even for the superuser.
    const QString path = "/proc/self/mem";
    if (!QFileInfo::exists(path)) GTEST_SKIP() << "no /proc";
    // The file can be opened and fails only when read, a different path from that of a missing
    // file.
    EXPECT_EQ(store::iniValue(path, "[A]="), "");
}

TEST(IniReader, BinaryGarbageDoesNotBreakTheReader) {
    TempFolder dir;
    QByteArray garbage;
    // 73 is odd, so the bytes run through all 256 values, 16 times over (41, 114, 187, 4 and so
    // on), NUL and both line-end bytes included, and are the same on every run.
    for (int i = 0; i < 4096; ++i)
        garbage.append(static_cast<char>((i * 73 + 41) & 0xFF));
    // A lead byte at the very end of the value has no trail byte.
    writeBytes(dir.file("G.ixi"), garbage + "\r\n[K]=ok\x81\xff\r\n[E]=\x82");
    const QString k = store::INI_IN(dir.path(), "G.ixi", "[K]=");
    EXPECT_TRUE(k.startsWith("ok"));
    // 0xFF cannot follow a lead byte in CP932. How many replacement characters the pair gives is
    // left open, hence no comparison with a whole string.
    EXPECT_TRUE(k.contains(QChar(0xFFFD)));
    const QString e = store::INI_IN(dir.path(), "G.ixi", "[E]=");
    // This lone lead byte is in the file itself and shows as a replacement character, unlike the
    // half character that the 200-byte cut leaves, which is dropped.
    EXPECT_EQ(e, QString(QChar(0xFFFD)));
    EXPECT_EQ(store::INI_IN(dir.path(), "G.ixi", "[NOT_THERE]="), "");
}

// A settings file holds a few kilobytes. One over 1 MB is refused with one
// notice however many keys are read, instead of being read for each.
TEST(IniReader, FileOverOneMegabyteIsRefusedOnce) {
    TempFolder dir;
    const QByteArray head = "[A]=a\r\n[B]=b\r\n";
    // The limit itself is still allowed: the head has 14 bytes, so filling with limit - 14 gives a
    // file that is read, and one byte more gives a file that is refused.
    const qint64 limit = platform::kMaxSettingsFileBytes;
    writeBytes(dir.file("AT.ixi"), head + QByteArray(static_cast<int>(limit - head.size()), 'x'));
    writeBytes(dir.file("OVER.ixi"), head + QByteArray(static_cast<int>(limit - head.size() + 1), 'x'));
    ScriptedDialogs dialogs({6});
    EXPECT_EQ(store::INI_IN(dir.path(), "AT.ixi", "[B]="), "b");
    // Asking for "[A]=" twice and "[B]=" between shows that the notice is given once for the file,
    // not once for each key or read.
    for (const char* key : {"[A]=", "[B]=", "[A]="})
        EXPECT_EQ(store::INI_IN(dir.path(), "OVER.ixi", QString::fromLatin1(key)), "") << key;
    EXPECT_EQ(dialogs.messages(),
              QStringList{
                  "設定ファイル [ " + dir.file("OVER.ixi") +
                  " ] は大きすぎるため読み込みません。\r\n\r\n1MB 以下の設定ファイルに置き換えてください。"});
}

// Both contents have the same length and are written in quick succession, so a cache that trusted
// size or a coarse time stamp would still answer "1".
TEST(IniReader, ReadsTheFileAnewEachTime) {
    TempFolder dir;
    writeBytes(dir.file("T.ixi"), "[A]=1\r\n");
    EXPECT_EQ(store::INI_IN(dir.path(), "T.ixi", "[A]="), "1");
    writeBytes(dir.file("T.ixi"), "[A]=2\r\n");
    EXPECT_EQ(store::INI_IN(dir.path(), "T.ixi", "[A]="), "2");
}

} // namespace
