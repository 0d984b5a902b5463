#include "platform/settings_read.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>

using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// One key of the file at path, from a read of its own.
QString valueOf(const QString& path, const QString& key) {
    return platform::SettingsRead::of(path).value(key);
}

struct ValueCase {
    const char* name;
    QByteArray file;
    QString key;
    QString expected;
};
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsValueCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SettingsValueCases, ReadsTheValueAfterTheFirstLineWithTheKey) {
    const ValueCase& c = GetParam();
    TempFolder dir;
    writeBytes(dir.file("T.ixi"), c.file);
    EXPECT_EQ(valueOf(dir.file("T.ixi"), c.key), c.expected);
}

const QByteArray k250(250, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsValueCases,
    ::testing::Values(
        ValueCase{"first_of_two_duplicates", "[A]=one\r\n[A]=two\r\n", "[A]=", "one"},
        ValueCase{"empty_value", "[A]=\r\n[B]=b\r\n", "[A]=", ""},
        ValueCase{"missing_key", "[A]=a\r\n", "[B]=", ""},
        ValueCase{"spaces_kept", "[A]=  value \r\n", "[A]=", "  value "},
        ValueCase{"empty_brackets", "[]=ROOT", "[]=", "ROOT"},
        ValueCase{"last_line_without_break", "[A]=a\r\n[B]=last", "[B]=", "last"},
        ValueCase{"lf_line_ends", "[A]=a\n[B]=b\n", "[B]=", "b"},
        ValueCase{"lone_cr_line_ends", "[A]=a\r[B]=b\r", "[A]=", "a"},
        ValueCase{"key_inside_other_value", "[X]=see [A]=inner\r\n[A]=own\r\n", "[A]=", "inner"},
        ValueCase{"key_in_middle_first_occurrence", "pre[A]=1[A]=2\r\n", "[A]=", "1[A]=2"},
        ValueCase{"case_sensitive", "[a]=low\r\n[A]=up\r\n", "[A]=", "up"},
        ValueCase{"empty_key_matches_nothing", "[A]=a\r\n", "", ""},
        ValueCase{"value_250_bytes_reads_200", "[A]=" + k250 + "\r\n", "[A]=", QString(200, 'x')},
        ValueCase{"value_exactly_200_bytes", "[A]=" + QByteArray(200, 'y'), "[A]=", QString(200, 'y')},
        // 199 single bytes, then a double-byte character across the 200-byte cut.
        ValueCase{"cut_inside_double_byte_char", "[A]=" + QByteArray(199, 'z') + "\x82\xa0" + "tail",
                  "[A]=", QString(199, 'z')},
        ValueCase{"double_byte_char_ending_at_200", "[A]=" + QByteArray(198, 'z') + "\x82\xa0" + "tail",
                  "[A]=", QString(198, 'z') + QString::fromUtf8("あ")},
        // "[社名]=" and "あ" as the CP932 bytes an existing installation writes.
        ValueCase{"cp932_key_and_value", QByteArray("[X]=1\r\n[\x8e\xd0\x96\xbc]=\x82\xa0\x82\xa0\r\n"),
                  QString::fromUtf8("[社名]="), QString::fromUtf8("ああ")}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(SettingsValues, MissingFileReadsEmpty) {
    TempFolder dir;
    EXPECT_EQ(valueOf(dir.file("NONE.ixi"), "[A]="), "");
}

TEST(SettingsValues, DirectoryOfTheFileNameReadsEmpty) {
    TempFolder dir;
    ASSERT_TRUE(QDir().mkdir(dir.file("T.ixi")));
    EXPECT_EQ(valueOf(dir.file("T.ixi"), "[A]="), "");
}

TEST(SettingsValues, FileThatFailsToReadGivesEmpty) {
    // Reading this file fails with an I/O error even for the superuser.
    const QString path = "/proc/self/mem";
    if (!QFileInfo::exists(path)) GTEST_SKIP() << "no /proc";
    EXPECT_EQ(valueOf(path, "[A]="), "");
}

TEST(SettingsValues, BinaryGarbageDoesNotBreakTheReader) {
    TempFolder dir;
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(static_cast<char>((i * 73 + 41) & 0xFF));
    // A lead byte at the very end of the value has no trail byte.
    writeBytes(dir.file("G.ixi"), garbage + "\r\n[K]=ok\x81\xff\r\n[E]=\x82");
    const QString k = valueOf(dir.file("G.ixi"), "[K]=");
    EXPECT_TRUE(k.startsWith("ok"));
    EXPECT_TRUE(k.contains(QChar(0xFFFD)));
    const QString e = valueOf(dir.file("G.ixi"), "[E]=");
    EXPECT_EQ(e, QString(QChar(0xFFFD)));
    EXPECT_EQ(valueOf(dir.file("G.ixi"), "[NOT_THERE]="), "");
}

// A settings file holds a few kilobytes. One over 1 MB is refused with one
// notice however often it is read.
TEST(SettingsValues, FileOverOneMegabyteIsRefusedOnce) {
    TempFolder dir;
    const QByteArray head = "[A]=a\r\n[B]=b\r\n";
    const qint64 limit = platform::kMaxSettingsFileBytes;
    writeBytes(dir.file("AT.ixi"), head + QByteArray(static_cast<int>(limit - head.size()), 'x'));
    writeBytes(dir.file("OVER.ixi"), head + QByteArray(static_cast<int>(limit - head.size() + 1), 'x'));
    ScriptedDialogs dialogs({6});
    EXPECT_EQ(valueOf(dir.file("AT.ixi"), "[B]="), "b");
    for (const char* key : {"[A]=", "[B]=", "[A]="})
        EXPECT_EQ(valueOf(dir.file("OVER.ixi"), QString::fromLatin1(key)), "") << key;
    EXPECT_EQ(dialogs.messages(),
              QStringList{
                  "設定ファイル [ " + dir.file("OVER.ixi") +
                  " ] は大きすぎるため読み込みません。\r\n\r\n1MB 以下の設定ファイルに置き換えてください。"});
}

// A read holds the file as it was then; a later read takes it as it is.
TEST(SettingsValues, EachReadHoldsTheFileAsItWasThen) {
    TempFolder dir;
    writeBytes(dir.file("T.ixi"), "[A]=1\r\n");
    const platform::SettingsRead first = platform::SettingsRead::of(dir.file("T.ixi"));
    writeBytes(dir.file("T.ixi"), "[A]=2\r\n");
    EXPECT_EQ(first.value("[A]="), "1");
    EXPECT_EQ(valueOf(dir.file("T.ixi"), "[A]="), "2");
}

} // namespace
