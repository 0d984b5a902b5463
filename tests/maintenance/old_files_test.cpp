// The files of the older generation as read into a slip: one small file of
// each kind, and the bad files a user may point at.
#include "maintenance/conversion_files.h"
#include "maintenance/old_files.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/resource.h>
#include <unistd.h>

using maintenance::OldSlip;
using testing_support::cp932Lines;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// MIRUSOKA_FIXTURES has to expand to a string literal, since QStringLiteral takes it joined with
// the folder part at compile time. The name is appended as it stands, so it carries no slash of
// its own.
QString fixture(const char* name) {
    return QStringLiteral(MIRUSOKA_FIXTURES "/old-edition/") + name;
}

// An old invoice slip: name 1, empty lines up to line 13, then the rows.
QByteArray slipFile(const QString& name, const QStringList& rows) {
    QStringList lines{name};
    for (int i = 2; i <= 13; ++i)
        lines << "";
    // cp932Lines ends the last line with CR LF too, so raw bytes can be appended to this result
    // and still begin a new line.
    return cp932Lines(lines + rows);
}

// The cells are UTF-8 literals and are decoded as such, so an expected row can be written with
// Japanese text and compared cell by cell with a row read.
QStringList row(std::initializer_list<const char*> cells) {
    QStringList r;
    for (const char* c : cells)
        r << QString::fromUtf8(c);
    return r;
}

// The fixture fills the whole header block, so each of these members is compared with a value.
// TheFormatGoesByTheExtensionNotThePath copies the same file under another extension and depends
// on its contents.
TEST(OldInvoiceSlip, TheWholeCustomerBlockOfA419) {
    const OldSlip s = maintenance::READ_OLD_KVO_DATA(fixture("slip.419"));
    EXPECT_EQ(s.name1, "ルメリア商会");
    EXPECT_EQ(s.add1, "東京都千代田区１－２");
    EXPECT_EQ(s.add2, "ミルソカビル３Ｆ");
    EXPECT_EQ(s.zip, "100-0001");
    EXPECT_EQ(s.date, QDate(2013, 10, 15));
    EXPECT_FALSE(s.dateFailed);
    EXPECT_EQ(s.name2, "営業部");
    EXPECT_EQ(s.title, "事務所改装工事");
    EXPECT_EQ(s.honorific, "御中");
    EXPECT_EQ(s.tel, "03-1234-5678");
    EXPECT_EQ(s.taxMode, 1);
    EXPECT_EQ(s.person, "山田");
    EXPECT_EQ(s.ownNumber, "A-17");
    // No value at all, which is not the same as index 0: the estimate tests show 0 to mean five
    // percent, so an invoice slip has to stay distinct from it.
    EXPECT_FALSE(s.rateIndex);
    ASSERT_EQ(s.rows.size(), 2);
    EXPECT_EQ(s.rows[0], row({"1", "", "内装材", "", "1820×910", "12", "枚", "1200", "800", "", "", ""}));
    // The third cell holds a comma. A reader that split at each comma would cut it in two and push
    // the cells after it one column to the right.
    EXPECT_EQ(s.rows[1], row({"2", "", "取付, 調整", "", "", "1", "式", "30000", "", "", "", ""}));
}

// The same function reads both invoice formats. Members that a .321 does not carry hold no value;
// an empty string would fail these checks, so a caller can tell "not in this format" from "empty
// in the file".
TEST(OldInvoiceSlip, A321LeavesTheAddressAndTheTaxMode) {
    const OldSlip s = maintenance::READ_OLD_KVO_DATA(fixture("slip.321"));
    EXPECT_EQ(s.name1, "ソラ工房");
    EXPECT_FALSE(s.add1);
    EXPECT_FALSE(s.add2);
    EXPECT_FALSE(s.zip);
    EXPECT_FALSE(s.name2);
    EXPECT_FALSE(s.honorific);
    EXPECT_FALSE(s.taxMode);
    // Line 9 replaces the telephone of line 4.
    EXPECT_EQ(s.tel, "045-999-0000");
    EXPECT_EQ(s.date, QDate(2020, 4, 1));
    EXPECT_EQ(s.title, "床材");
    ASSERT_EQ(s.rows.size(), 1);
    EXPECT_EQ(s.rows[0].value(2), "床材");
}

TEST(OldInvoiceSlip, TheFormatGoesByTheExtensionNotThePath) {
    TempFolder dir;
    // QFile::copy makes no folders, so this one must exist first. Its name contains .419, which a
    // search over the whole path would take for the extension.
    QDir().mkpath(dir.file("backup.419.old"));
    QFile::copy(fixture("slip.419"), dir.file("backup.419.old/slip.321"));
    const OldSlip s = maintenance::READ_OLD_KVO_DATA(dir.file("backup.419.old/slip.321"));
    // The bytes are those of slip.419, which gives an address and tax mode 1 under its own name.
    // Both missing here shows that the ending .321 chose the format.
    EXPECT_FALSE(s.add1);
    EXPECT_FALSE(s.taxMode);
}

struct DateCase {
    const char* name; // the test's name
    const char* text;
    QDate date; // invalid: none
};
// GoogleTest finds this function through the namespace of the parameter type and uses it in its
// messages; without it the struct would appear as raw bytes.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}

class OldSlipDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(OldSlipDate, WhateverTheSeparator) {
    const std::optional<QDate> d = maintenance::oldSlipDate(QString::fromUtf8(GetParam().text));
    // An invalid QDate in the table asks for an empty optional. The text streamed after
    // EXPECT_FALSE is evaluated when the check fails, that is when d holds a date, so the
    // dereference there is valid.
    if (GetParam().date.isValid())
        EXPECT_EQ(d, GetParam().date);
    else
        EXPECT_FALSE(d) << d->toString().toStdString();
}

// "20/4/5" is placed in the century of 2000, single digits need no padding, and blanks around the
// date are dropped. "2020-13-45" has the right shape but is no day of the calendar, and four parts
// are refused instead of being cut to three. The last argument names each test; GoogleTest takes
// no blanks or hyphens there, hence the underscores.
INSTANTIATE_TEST_SUITE_P(Table, OldSlipDate,
                         ::testing::Values(DateCase{"slashes", "2020/04/05", QDate(2020, 4, 5)},
                                           DateCase{"hyphens", "2020-04-05", QDate(2020, 4, 5)},
                                           DateCase{"points", "2020.04.05", QDate(2020, 4, 5)},
                                           DateCase{"single_digits", "2020-4-5", QDate(2020, 4, 5)},
                                           DateCase{"two_digit_year", "20/4/5", QDate(2020, 4, 5)},
                                           DateCase{"blanks_around", " 2020/04/05 ", QDate(2020, 4, 5)},
                                           DateCase{"no_such_day", "2020-13-45", QDate()},
                                           DateCase{"no_day", "2020.04", QDate()},
                                           DateCase{"four_parts", "2020.04.05.06", QDate()},
                                           DateCase{"japanese_era", "平成2年4月5日", QDate()},
                                           DateCase{"empty", "", QDate()},
                                           DateCase{"letters", "abcd/ef/gh", QDate()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OldEstimate, TheFirstKindKeepsItsModeAndRoundingForTheComparison) {
    const OldSlip s = maintenance::READ_MIRUSOKA(fixture("estimate.115"));
    EXPECT_EQ(s.name1, "見積先株式会社");
    EXPECT_EQ(s.estimateTaxMode, 1);
    EXPECT_EQ(s.estimateRounding, 2);
    EXPECT_EQ(s.honorific, "様");
    EXPECT_EQ(s.person, "鈴木");
    EXPECT_EQ(s.rateIndex, 2);
    // The estimate's own codes went to estimateTaxMode and estimateRounding. taxMode, which a .419
    // invoice fills, must stay without a value, so that a caller does not take one code for the
    // other.
    EXPECT_FALSE(s.taxMode);
    ASSERT_EQ(s.rows.size(), 2);
    // Fields 2 to 6 appear nowhere; 7 to 13 fill columns 2 to 8.
    EXPECT_EQ(s.rows[0], row({"1", "*", "ケーブル", "8", "3m", "2", "本", "1500", "900", "", "", ""}));
    EXPECT_FALSE(s.rows[0].contains("x"));
}

TEST(OldEstimate, AnMrsIsAlwaysFivePercentAndNonTaxableWins) {
    const OldSlip s = maintenance::READ_MIRUSOKA(fixture("estimate.mrs"));
    // Index 0 is five percent. The .115 fixture gives 2, so for that extension the index comes
    // from the file.
    EXPECT_EQ(s.rateIndex, 0);
    EXPECT_EQ(s.estimateTaxMode, 2);
    EXPECT_EQ(s.estimateRounding, 0);
    EXPECT_FALSE(s.honorific);
    ASSERT_EQ(s.rows.size(), 1);
    EXPECT_EQ(s.rows[0].value(2), "旧品目");
}

TEST(OldEstimate, A115WithAnEmptyRateLineIsFivePercent) {
    TempFolder dir;
    QStringList lines{"先"};
    for (int i = 2; i <= 27; ++i)
        lines << "";
    writeBytes(dir.file("e.115"), cp932Lines(lines));
    EXPECT_EQ(maintenance::READ_MIRUSOKA(dir.file("e.115")).rateIndex, 0);
}

// Old invoices and old estimates share the extension .321 but not the layout. The name cannot tell
// them apart, so the caller chooses between READ_321 and READ_OLD_KVO_DATA.
TEST(OldEstimate, TheSecondKindWithItsRateMarker) {
    const OldSlip s = maintenance::READ_321(fixture("estimate.321"));
    EXPECT_EQ(s.name1, "第二見積");
    EXPECT_EQ(s.add1, "住所一");
    EXPECT_EQ(s.tel, "052-000-1111");
    EXPECT_EQ(s.date, QDate(2020, 5, 7));
    EXPECT_EQ(s.title, "件名そのもの");
    EXPECT_EQ(s.rateIndex, 1);
    ASSERT_EQ(s.rows.size(), 2);
    EXPECT_EQ(s.rows[1], row({"2", "", "品名B", "8", "", "1", "個", "500", "", "", "", ""}));
}

// ---------------------------------------------------------------- bad files

TEST(OldFileBad, AMissingFileIsAnError) {
    TempFolder dir;
    // The folder exists and the file does not. Unlike an empty file, which reads as an empty slip,
    // this has to throw.
    EXPECT_THROW(maintenance::READ_OLD_KVO_DATA(dir.file("none.419")), maintenance::OldFileError);
}

TEST(OldFileBad, AnEmptyFileGivesAnEmptySlipOutside) {
    TempFolder dir;
    writeBytes(dir.file("e.419"), "");
    const OldSlip s = maintenance::READ_OLD_KVO_DATA(dir.file("e.419"));
    // Lines that the file does not have read like empty ones, so the name is "" and nothing is
    // thrown.
    EXPECT_EQ(s.name1, "");
    EXPECT_TRUE(s.rows.isEmpty());
    // An empty date counts as a failed one, just as an impossible date does; dateFailed does not
    // tell the two apart.
    EXPECT_TRUE(s.dateFailed);
    // An empty tax line is 外税.
    EXPECT_EQ(s.taxMode, 0);
}

TEST(OldFileBad, GarbageReadsAsTextWithoutHarm) {
    TempFolder dir;
    QByteArray garbage;
    // 7919 is odd, so its multiples run through all 256 byte values in every 256 steps, with NUL,
    // quotes and line ends among them: 0, 239, 222 and so on. The bytes are the same in each run,
    // and the largest product, 4999 × 7919, fits an int.
    for (int i = 0; i < 5000; ++i)
        garbage += char((i * 7919) % 256);
    writeBytes(dir.file("g.419"), garbage);
    const OldSlip s = maintenance::READ_OLD_KVO_DATA(dir.file("g.419"));
    // How many rows come out of such bytes is left open. What must hold is the width, so that code
    // which indexes the columns can rely on it.
    for (const QStringList& r : s.rows)
        EXPECT_EQ(r.size(), maintenance::kSlipColumns);
}

TEST(OldFileBad, UnbalancedQuotesTakeTheRestOfTheLine) {
    TempFolder dir;
    // The quote opens in the third field and is not closed. Everything up to the line end, commas
    // included, becomes that cell, and the quote does not reach over into the second row.
    writeBytes(dir.file("q.419"), slipFile("名", {"1,,\"開いたまま, 続く,8", "2,,次の行,,,1"}));
    const OldSlip s = maintenance::READ_OLD_KVO_DATA(dir.file("q.419"));
    ASSERT_EQ(s.rows.size(), 2);
    EXPECT_EQ(s.rows[0].value(2), "開いたまま, 続く,8");
    EXPECT_EQ(s.rows[1].value(2), "次の行");
}

TEST(OldFileBad, SurplusFieldsAreDroppedAndTwelveColumnsStay) {
    TempFolder dir;
    QStringList fields;
    for (int i = 0; i < 30; ++i)
        fields << "f" + QString::number(i);
    writeBytes(dir.file("w.419"), slipFile("名", {fields.join(',')}));
    QStringList estimate{"名", "", "", "", "2020/1/1", "", "件名", "", "", "", "", "", "", fields.join(',')};
    writeBytes(dir.file("w.321"), cp932Lines(estimate));
    // The list is built before the loop starts, so both files have been read by the time the first
    // slip is checked.
    for (const OldSlip& s :
         {maintenance::READ_OLD_KVO_DATA(dir.file("w.419")), maintenance::READ_321(dir.file("w.321"))}) {
        ASSERT_EQ(s.rows.size(), 1);
        EXPECT_EQ(s.rows[0].size(), 12);
        // f0 to f11 fill the twelve columns; f12 to f29 are dropped and do not spill into a second
        // row.
        EXPECT_EQ(s.rows[0].value(11), "f11");
    }
}

TEST(OldFileBad, FiftyThousandRowsAreRead) {
    TempFolder dir;
    QStringList rows;
    // One arg call replaces both places of %1, so the last row carries the item 品50000. 50,000 is
    // also the figure in the notice that refuses larger files, so this many must still be read.
    for (int i = 0; i < 50000; ++i)
        rows << QString("%1,,品%1,,,1,個,100,,,,").arg(i + 1);
    writeBytes(dir.file("big.419"), slipFile("名", rows));
    testing_support::WorkTimer t;
    // Started after the file is written, so that building the rows does not count against the
    // time.
    t.start();
    const OldSlip s = maintenance::READ_OLD_KVO_DATA(dir.file("big.419"));
    EXPECT_EQ(s.rows.size(), 50000);
    EXPECT_EQ(s.rows.last().value(2), "品50000");
    EXPECT_LT(t.elapsed(), 5000);
}

TEST(OldFileBad, AnImpossibleDateAndARateOutsideTheThreeAreLeftAlone) {
    TempFolder dir;
    writeBytes(dir.file("d.321"), cp932Lines({"名", "", "", "", "2020-13-45", "", "件", "", "", "", "", "",
                                              "", "[[<<tax>>]]", "7", "1,,品,,,1"}));
    const OldSlip s = maintenance::READ_321(dir.file("d.321"));
    EXPECT_TRUE(s.dateFailed);
    EXPECT_FALSE(s.date);
    EXPECT_FALSE(s.rateIndex);
    ASSERT_EQ(s.rows.size(), 1);
    EXPECT_EQ(s.rows[0].value(2), "品");
}

TEST(OldFileBad, ATitleWithoutTheMarkIsTakenWhole) {
    TempFolder dir;
    writeBytes(dir.file("t.419"), cp932Lines({"名", "", "", "", "", "", "全部が件名"}));
    EXPECT_EQ(maintenance::READ_OLD_KVO_DATA(dir.file("t.419")).title, "全部が件名");
}

TEST(OldFileBad, AFileTooLargeIsRefused) {
    TempFolder dir;
    QFile f(dir.file("huge.419"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // resize gives the file its length without any content being written here. One byte above the
    // limit is the smallest size that must be refused.
    ASSERT_TRUE(f.resize(maintenance::kMaxOldFileBytes + 1));
    f.close();
    EXPECT_THROW(maintenance::READ_OLD_KVO_DATA(dir.file("huge.419")), maintenance::OldFileError);
}

// ---------------------------------------------------------------- bounded reading

// A slip file whose row part is these bytes as they are.
QByteArray slipWithRowBytes(const QByteArray& rows) {
    return slipFile("名", {}) + rows;
}

struct BlankCase {
    const char* what;
    QByteArray rows;       // the bytes after line 13
    QStringList itemNames; // column 2 of the rows read, in order
};
void PrintTo(const BlankCase& c, std::ostream* os) {
    *os << c.what;
}

class BlankLines : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankLines, AreNoRows) {
    const BlankCase& c = GetParam();
    TempFolder dir;
    writeBytes(dir.file("b.419"), slipWithRowBytes(c.rows));
    writeBytes(dir.file("b.321"), cp932Lines({"名", "", "", "", "2020/1/1", "", "件"}) + QByteArray(6, '\n') +
                                      "[[<<tax>>]]\r\n1\r\n" + c.rows);
    QStringList estimate{"名"};
    for (int i = 2; i <= 20; ++i)
        estimate << "";
    writeBytes(dir.file("b.mrs"), cp932Lines(estimate) + c.rows);
    // The order counts: index 2 is the .mrs slip, which the item check at the end leaves out.
    const OldSlip slips[] = {maintenance::READ_OLD_KVO_DATA(dir.file("b.419")),
                             maintenance::READ_321(dir.file("b.321")),
                             maintenance::READ_MIRUSOKA(dir.file("b.mrs"))};
    for (const OldSlip& s : slips) {
        // A wrong count stops the test here, before cells are compared that belong to different
        // rows.
        ASSERT_EQ(s.rows.size(), c.itemNames.size());
        for (qsizetype i = 0; i < s.rows.size(); ++i) {
            // Numbered without gaps, as the grid numbers them.
            EXPECT_EQ(s.rows[i].value(0), QString::number(i + 1));
            EXPECT_EQ(s.rows[i].size(), maintenance::kSlipColumns);
        }
    }
    // The estimate of the first kind takes its item from field 7.
    for (const OldSlip& s : {slips[0], slips[1]}) {
        QStringList names;
        for (const QStringList& r : s.rows)
            names << r.value(2);
        EXPECT_EQ(names, c.itemNames);
    }
}

// A lone carriage return ends a line, and the control characters \x01 and \x1f count as blank. A
// line of commas does not: it becomes row 2 with an empty item, between "one" and "three".
// testNameOf turns the labels, which contain blanks, into names GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Table, BlankLines,
    ::testing::Values(
        BlankCase{"a million empty lines", QByteArray(1000000, '\n'), {}},
        BlankCase{"blanks, tabs and line ends", QByteArray("  \t\r\n\r\n\r \x01\x1f\n"), {}},
        BlankCase{"between and after rows",
                  "1,,one,,,1\r\n\r\n   \r\n2,,two,,,1\r\n\r\n\r\n\t\r\n",
                  {"one", "two"}},
        // A row of empty cells is a row: the old slip's spacing.
        BlankCase{"commas alone are a row", "1,,one\r\n,,,,,,,,,,,\r\n3,,three\r\n", {"one", "", "three"}}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

TEST(OldFileBounded, AMillionBlankLinesReadQuickly) {
    TempFolder dir;
    writeBytes(dir.file("blank.419"), slipWithRowBytes(QByteArray(2000000, '\n')));
    testing_support::WorkTimer t;
    t.start();
    EXPECT_TRUE(maintenance::READ_OLD_KVO_DATA(dir.file("blank.419")).rows.isEmpty());
    EXPECT_LT(t.elapsed(), 5000);
}

// Rows beyond the limit refuse the file with a notice; blank lines do not
// count towards it.
TEST(OldFileBounded, OneRowMoreThanTheLimitRefusesTheFile) {
    TempFolder dir;
    QByteArray rows;
    // A blank line follows each row, so the file has twice the limit in lines. If blank lines
    // counted, it would be refused halfway.
    for (int i = 0; i < maintenance::kMaxOldSlipRows; ++i)
        rows += "1,,x\r\n\r\n";
    writeBytes(dir.file("full.419"), slipWithRowBytes(rows));
    EXPECT_EQ(maintenance::READ_OLD_KVO_DATA(dir.file("full.419")).rows.size(), maintenance::kMaxOldSlipRows);
    writeBytes(dir.file("over.419"), slipWithRowBytes(rows + "1,,x\r\n"));
    writeBytes(dir.file("over.321"), slipWithRowBytes(rows + "1,,x\r\n"));
    for (const char* name : {"over.419", "over.321"}) {
        // try and catch in place of EXPECT_THROW, because the message is compared as well: it
        // holds the full path as it was passed. ADD_FAILURE is reached when nothing was thrown.
        try {
            maintenance::READ_OLD_KVO_DATA(dir.file(name));
            ADD_FAILURE() << name << " was read";
        } catch (const maintenance::OldFileError& e) {
            EXPECT_EQ(e.message(), "[ " + dir.file(name) + " ] は 50,000 行を超えるため読み込めません。");
        }
    }
    // The same bytes through the estimate reader: the row limit holds for both readers of a .321.
    EXPECT_THROW(maintenance::READ_321(dir.file("over.321")), maintenance::OldFileError);
}

// The largest file of the most rows a file may hold stops at the limit:
// read no further than that, soon.
TEST(OldFileBounded, AFileOfEmptyRowsUpToTheSizeLimitStopsEarly) {
    TempFolder dir;
    const QByteArray row = ",,,,,,,,,,,\r\n";
    QByteArray rows;
    rows.reserve(maintenance::kMaxOldFileBytes);
    // The 200 bytes kept free have to hold the header that slipWithRowBytes puts in front: 4 bytes
    // for the name line and 24 for the twelve empty ones. The file thus stays under the size
    // limit, and the refusal must come from the number of rows.
    while (rows.size() + row.size() <= maintenance::kMaxOldFileBytes - 200)
        rows += row;
    writeBytes(dir.file("rows.419"), slipWithRowBytes(rows));
    testing_support::WorkTimer t;
    t.start();
    EXPECT_THROW(maintenance::READ_OLD_KVO_DATA(dir.file("rows.419")), maintenance::OldFileError);
    EXPECT_LT(t.elapsed(), 5000);
}

// Long lines: every value past the slip's twelve columns is left unread,
// so a line of millions of values costs no more than its first twelve.
TEST(OldFileBounded, ALineOfMillionsOfValuesKeepsTwelve) {
    TempFolder dir;
    QByteArray line;
    line.reserve(8 * 1024 * 1024);
    // Each value takes two bytes, so 8 MiB make 4,194,304 values on one line.
    while (line.size() < 8 * 1024 * 1024)
        line += "a,";
    writeBytes(dir.file("long.419"), slipWithRowBytes(line + "\r\n2,,b\r\n"));
    const OldSlip s = maintenance::READ_OLD_KVO_DATA(dir.file("long.419"));
    ASSERT_EQ(s.rows.size(), 2);
    // The first field was "a" too, but column 0 holds the number of the row. The second row shows
    // that reading goes on at the next line and not inside the long one.
    EXPECT_EQ(s.rows[0], QStringList({"1", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a"}));
    EXPECT_EQ(s.rows[1].value(2), "b");
}

// In a process of its own: an address-space limit 40 MB above what the
// process holds, then the read. Exits 0 when the file was refused, 2 when
// it was read; memory failing anywhere else ends it otherwise.
[[noreturn]] void readUnderMemoryLimit(const QString& path) {
    QFile statm("/proc/self/statm");
    // 3 sets a failed preparation apart from the results 0 and 2, so the test fails instead of
    // passing with no limit in force.
    if (!statm.open(QIODevice::ReadOnly)) std::_Exit(3);
    // The first number in statm is the whole address space of the process in pages, the same
    // measure that RLIMIT_AS bounds. Times the page size it gives the bytes in use now.
    const rlim_t pages = statm.readAll().split(' ').value(0).toULongLong();
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 40 * 1024 * 1024;
    const rlimit lim{limit, limit};
    if (setrlimit(RLIMIT_AS, &lim) != 0) std::_Exit(3);
    int code = 2;
    try {
        maintenance::READ_OLD_KVO_DATA(path);
    } catch (const maintenance::OldFileError&) {
        code = 0;
    }
    // The death test's child made this file and its folder for itself, and
    // its end runs no destructor: it takes them away itself.
    QFile::remove(path);
    // rmdir takes an empty folder only, so the file has to go first.
    QDir().rmdir(QFileInfo(path).path());
    std::_Exit(code);
}

// Memory running out while reading is a file that cannot be read, not a
// failure that leaves the reader: under an address-space limit just above
// what the process holds, a file that needs more is refused.
TEST(OldFileBoundedDeathTest, RunningOutOfMemoryRefusesTheFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reserves address space of its own and ends the process "
                    "when it runs out";
#endif
    // In this style the child starts the test program anew and runs this test from its top, so it
    // does not inherit a copy of a process with other threads in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder dir;
    // 28 MB in 2,000 rows of one long value each: about 60 MB once read.
    QByteArray rows;
    // 14,336 bytes × 2,000 rows are 28,672,000 bytes in the file. QString holds 16 bits for each
    // character, so the values alone need about 57 MB, more than the 40 MB left.
    const QByteArray value(14 * 1024, 'x');
    for (int i = 0; i < 2000; ++i)
        rows += "1,," + value + "\r\n";
    const QString path = dir.file("needs-memory.419");
    writeBytes(path, slipWithRowBytes(rows));
    // Code 0 comes from the OldFileError branch alone; 2, 3 or a signal fails the test. The empty
    // pattern accepts whatever the child prints.
    EXPECT_EXIT(readUnderMemoryLimit(path), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- selection and names

struct NameCase {
    const char* name;
    // In the order of isOldSlipFile, isEstimateFile, isSettingsFile and selectsAsPartsList.
    bool oldSlip, estimate, settings, selectedAsParts;
    maintenance::FileTaken parts;
    const char* converted;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class FileNames : public ::testing::TestWithParam<NameCase> {};

// Each name goes through all six functions, so overlaps show: a.321 is both an old slip and an
// estimate, as the name does not tell which.
TEST_P(FileNames, TakenAndNamedAsTheConversionTakesThem) {
    const NameCase& c = GetParam();
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(maintenance::isOldSlipFile(name), c.oldSlip);
    EXPECT_EQ(maintenance::isEstimateFile(name), c.estimate);
    EXPECT_EQ(maintenance::isSettingsFile(name), c.settings);
    EXPECT_EQ(maintenance::selectsAsPartsList(name), c.selectedAsParts);
    EXPECT_EQ(maintenance::partsSourceOf(name), c.parts);
    EXPECT_EQ(maintenance::convertedName(name), QString::fromUtf8(c.converted));
}

using P = maintenance::FileTaken;
// Letter case counts for A.MRS, which is no estimate though e.mrs is one. It does not count for
// settings files, and some get a fixed spelling: keijo.prn becomes KEIJO.PRN. dirlist.ini is no
// settings file and still gets the ending .ixi. selectsAsPartsList and partsSourceOf may differ:
// BUHIN1.LSTX is not selected, yet Accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, FileNames,
    ::testing::Values(NameCase{"a.419", true, false, false, false, P::Foreign, "a.419"},
                      NameCase{"a.321", true, true, false, false, P::Foreign, "a.321"},
                      NameCase{"a.4190", false, false, false, false, P::Foreign, "a.4190"},
                      NameCase{"a.419.bak", false, false, false, false, P::Foreign, "a.419.bak"},
                      NameCase{"A.MRS", false, false, false, false, P::Foreign, "A.MRS"},
                      NameCase{"e.mrs", false, true, false, false, P::Foreign, "e.mrs"},
                      NameCase{"e.115", false, true, false, false, P::Foreign, "e.115"},
                      NameCase{"print.ini", false, false, true, false, P::Foreign, "PRINT.ixi"},
                      NameCase{"PRINT.INI", false, false, true, false, P::Foreign, "PRINT.ixi"},
                      NameCase{"myown.ini", false, false, true, false, P::Foreign, "myown.ixi"},
                      NameCase{"MYOWN.INI", false, false, true, false, P::Foreign, "MYOWN.ixi"},
                      NameCase{"dirlist.ini", false, false, false, false, P::Foreign, "dirlist.ixi"},
                      NameCase{"keijo.prn", false, false, true, false, P::Foreign, "KEIJO.PRN"},
                      NameCase{"OLD.PRN", false, false, true, false, P::Foreign, "OLD.PRN"},
                      NameCase{"tanto.lst", false, false, true, false, P::Passed, "Tanto.LST"},
                      NameCase{"Keisyou.Lst", false, false, true, false, P::Passed, "KEISYOU.LST"},
                      NameCase{"bumon3.lst", false, false, false, true, P::Accepted, "BUMON3.LST"},
                      NameCase{"BUHIN2_7.LST", false, false, false, true, P::Accepted, "BUHIN2_7.LST"},
                      NameCase{"BUHIN1.LST.bak", false, false, false, false, P::Foreign, "BUHIN1.LST.bak"},
                      NameCase{"BUHIN1.LSTX", false, false, false, false, P::Accepted, "BUHIN1.LSTX"},
                      NameCase{"myBUHIN1.LST", false, false, false, false, P::Passed, "myBUHIN1.LST"},
                      NameCase{"BUHIN1.TXT", false, false, false, false, P::Foreign, "BUHIN1.TXT"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.name); });

} // namespace
