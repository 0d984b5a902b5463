// The period tally's own files: "DATE2.ixi" of 16, 32 and garbage bytes,
// and the column-width text files short, long and corrupt.
#include "platform/day_number.h"
#include "platform/window_files.h"
#include "tallies/tally_files.h"
#include "test_support.h"

#include <QtEndian>
#include <cstring>
#include <limits>

using tallies::TextWidths;
using testing_support::TempFolder;

namespace {

// Builds file contents from doubles, eight bytes each with the lowest byte first, whatever the
// byte order of the machine. The bits are copied into an integer because the byte swap works on
// integers.
QByteArray doubles(std::initializer_list<double> values) {
    QByteArray out;
    for (double v : values) {
        char le[8];
        quint64 bits = 0;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, le);
        out.append(le, 8);
    }
    return out;
}

// Day numbers are held as doubles because the file stores doubles, whose fraction carries the time
// of day: .75 is six in the evening.
const double kApril1 = platform::dayNumber(QDate(2020, 4, 1));
const double kApril30 = platform::dayNumber(QDate(2020, 4, 30));
const double kMay1 = platform::dayNumber(QDate(2020, 5, 1));
const double kMay31 = platform::dayNumber(QDate(2020, 5, 31));

// One file content and the period it must give; no value means that the bytes hold no usable
// period.
struct PeriodCase {
    const char* what;
    QByteArray bytes;
    std::optional<std::pair<double, double>> expected;
};
// GoogleTest finds this overload by the namespace of the type and prints the name of the case
// instead of the raw bytes of the struct.
void PrintTo(const PeriodCase& c, std::ostream* os) {
    *os << c.what;
}

class PeriodFile : public ::testing::TestWithParam<PeriodCase> {};

// A pair is sixteen bytes, and the last whole one decides. Of 23 bytes the final seven are ignored
// and the first pair counts. A bad last pair is not replaced by a good earlier one, as the final
// case shows.
TEST_P(PeriodFile, ReadsTheLastWholePairOfPickableDays) {
    EXPECT_EQ(tallies::periodFromBytes(GetParam().bytes), GetParam().expected);
}

// Some cases fail by length and others by value. Fifteen bytes hold no whole pair, but the garbage
// text has 25 bytes and so does hold one, which must be refused because its doubles are no
// pickable days. The order of start and end is not checked.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PeriodFile,
    ::testing::Values(
        PeriodCase{"sixteen bytes", doubles({kApril1, kApril30}), std::make_pair(kApril1, kApril30)},
        PeriodCase{"thirtytwo bytes take the second pair", doubles({kApril1, kApril30, kMay1, kMay31}),
                   std::make_pair(kMay1, kMay31)},
        PeriodCase{"time of day kept", doubles({kApril1 + 0.75, kApril30 + 0.25}),
                   std::make_pair(kApril1 + 0.75, kApril30 + 0.25)},
        PeriodCase{"an end before the start is kept", doubles({kApril30, kApril1}),
                   std::make_pair(kApril30, kApril1)},
        PeriodCase{"a cut pair after a whole one", doubles({kApril1, kApril30}) + QByteArray(7, 'x'),
                   std::make_pair(kApril1, kApril30)},
        PeriodCase{"empty", QByteArray(), std::nullopt},
        PeriodCase{"fifteen bytes", doubles({kApril1}) + QByteArray(7, '\0'), std::nullopt},
        PeriodCase{"garbage text", QByteArray("this is no period at all!"), std::nullopt},
        PeriodCase{"not a number", doubles({std::numeric_limits<double>::quiet_NaN(), kApril30}),
                   std::nullopt},
        PeriodCase{"infinite end", doubles({kApril1, std::numeric_limits<double>::infinity()}), std::nullopt},
        PeriodCase{"beyond the year 9999", doubles({kApril1, 1e9}), std::nullopt},
        PeriodCase{"a good pair then garbage", doubles({kApril1, kApril30, 1e300, -1e300}), std::nullopt}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// Writing leaves exactly one pair, and a missing file reads as no period, just like a corrupt one.
TEST(PeriodFile, WrittenPairReadsBackAndIsSixteenBytes) {
    TempFolder folder;
    const QString path = folder.file("DATE2.ixi");
    ASSERT_TRUE(tallies::writePeriodFile(path, kMay1, kMay31));
    EXPECT_EQ(testing_support::readBytes(path), doubles({kMay1, kMay31}));
    EXPECT_EQ(tallies::readPeriodFile(path), std::make_pair(kMay1, kMay31));
    EXPECT_EQ(tallies::readPeriodFile(folder.file("missing.ixi")), std::nullopt);
}

// One text and what it must give. Rejected goes with no widths at all, so the good lines before a
// bad one are not used either.
struct WidthCase {
    const char* what;
    QByteArray bytes;
    TextWidths::Status status;
    QVector<int> widths;
};
void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.what;
}

class WidthFile : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WidthFile, GivesTheWidthsItHolds) {
    // Four columns are asked for, and no width may exceed 5000.
    const TextWidths read = tallies::textWidthsFromBytes(GetParam().bytes, 4, 5000);
    EXPECT_EQ(read.status, GetParam().status);
    EXPECT_EQ(read.widths, GetParam().widths);
}

// A short file gives the widths it has, and an empty one is applied with none. Lines beyond the
// fourth are dropped but still checked, so the x in line five rejects the whole text. -1 is the
// lowest value allowed. The binary case passes its length because a plain literal would end at the
// first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Bytes, WidthFile,
    ::testing::Values(
        WidthCase{"whole", "40\r\n-1\r\n305\r\n0\r\n", TextWidths::Status::Applied, {40, -1, 305, 0}},
        WidthCase{
            "no last line end", "40\r\n70\r\n50\r\n305", TextWidths::Status::Applied, {40, 70, 50, 305}},
        WidthCase{"short", "40\r\n70\r\n", TextWidths::Status::Applied, {40, 70}},
        WidthCase{"long", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", TextWidths::Status::Applied, {1, 2, 3, 4}},
        WidthCase{"empty", "", TextWidths::Status::Applied, {}},
        WidthCase{"a word", "40\r\nwide\r\n50\r\n", TextWidths::Status::Rejected, {}},
        WidthCase{"an empty line", "40\r\n\r\n50\r\n", TextWidths::Status::Rejected, {}},
        WidthCase{"below hidden", "40\r\n-2\r\n", TextWidths::Status::Rejected, {}},
        WidthCase{"wider than any column", "40\r\n999999\r\n", TextWidths::Status::Rejected, {}},
        WidthCase{
            "binary", QByteArray("\x28\x00\x00\x00\x46\x00\x00\x00", 8), TextWidths::Status::Rejected, {}},
        WidthCase{"a corrupt line beyond the columns",
                  "1\r\n2\r\n3\r\n4\r\nx\r\n",
                  TextWidths::Status::Rejected,
                  {}}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

TEST(WidthFile, WrittenWidthsAreOneDecimalLineEachAndReadBack) {
    TempFolder folder;
    const QString path = folder.file("uriage_kei_cell.ixi");
    // Before the first write the status is Missing, which keeps an absent file apart from an empty
    // one.
    EXPECT_EQ(tallies::readTextWidths(path, 19, 5000).status, TextWidths::Status::Missing);
    const QVector<int> widths = {40, 70, 50, 305, -1};
    ASSERT_TRUE(tallies::writeTextWidths(path, widths));
    EXPECT_EQ(testing_support::readBytes(path), QByteArray("40\r\n70\r\n50\r\n305\r\n-1\r\n"));
    // Nineteen columns are asked for and five were written: exactly those five come back, without
    // padding.
    const TextWidths read = tallies::readTextWidths(path, 19, 5000);
    EXPECT_EQ(read.status, TextWidths::Status::Applied);
    EXPECT_EQ(read.widths, widths);
}

// Both writers must report the failure by their result, so the same unwritable path serves for the
// width file and the period file.
TEST(WidthFile, UnwritableFileIsReported) {
    TempFolder folder;
    const QString path = folder.file("tanto_kei_cell.ixi");
    testing_support::writeUnwritableFile(path, "1\r\n");
    EXPECT_FALSE(tallies::writeTextWidths(path, {1, 2}));
    EXPECT_FALSE(tallies::writePeriodFile(path, kMay1, kMay31));
}

} // namespace
