/*
 * Checks how the settings of the main window are written to and read from SET2.ixi, SEIKYUU.ixi,
 * CNT.ixi and the list files, often down to the exact bytes. Tests work in a temporary folder:
 * they write a file through the module or as raw CP932 lines, read it back and compare the result
 * with an expected struct. The counter also needs the origin of its read handed to the write, so
 * those tests go read, count, write. The grid colours and the file fault hook are program-wide, so
 * tests that change them put them back.
 */
#include "mainwindow/main_settings.h"

#include "platform/file_faults.h"
#include "platform/text_codec.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScopeGuard>
#include <cerrno>

using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// Ends every line with CRLF, the last one too. An empty string gives a bare CRLF, and an empty
// list gives no bytes at all.
QByteArray cp932Lines(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines)
        out += platform::toCp932(l) + "\r\n";
    return out;
}

// ---- colours --------------------------------------------------------------

TEST(GridColours, DefaultsAreTheDesignColours) {
    const mainwindow::GridColours c;
    EXPECT_EQ(c.focus, 65535);
    EXPECT_EQ(c.fixed, 16744576);
    EXPECT_EQ(c.stripe, 16700369);
    EXPECT_EQ(c.fixedFont, 16777215);
    for (qint32 v : c.columnFont)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(c.partsFixed, mainwindow::kClBtnFace);
    EXPECT_EQ(c.partsStripe, 15658734);
    EXPECT_EQ(c.partsFixedFont, 0);
    EXPECT_EQ(c.colorBar, 65280);
    EXPECT_EQ(c.colorBar2, 65280);
    // The top byte FF marks a system colour. As a signed number this is -16777201, so code
    // handling colours must accept negative values.
    EXPECT_EQ(mainwindow::kClBtnFace, static_cast<qint32>(0xFF00000Fu));

    // Relies on nothing earlier in the same process having left the shared colours changed.
    EXPECT_EQ(mainwindow::gridColours(), c);
    // gridColours hands out a reference, so the assignment reaches the shared set itself.
    mainwindow::gridColours().stripe = 1;
    EXPECT_EQ(mainwindow::gridColours().stripe, 1) << "one program-wide set";
    // Puts the defaults back for the tests that run after this one.
    mainwindow::gridColours() = c;
}

// Red sits in the lowest byte and blue in the third. 16744576 is FF8080 in hex, so red and green
// are 80 and blue is FF.
TEST(GridColours, EncodedColoursBecomeScreenColours) {
    EXPECT_EQ(mainwindow::toQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(mainwindow::toQColor(65535), QColor(255, 255, 0));
    EXPECT_EQ(mainwindow::toQColor(16744576), QColor(0x80, 0x80, 0xFF));
    EXPECT_EQ(mainwindow::toQColor(16700369), QColor(0xD1, 0xD3, 0xFE));
    // With FF in the top byte the low byte picks a palette entry, so the expected value is taken
    // from the running palette and not fixed here.
    EXPECT_EQ(mainwindow::toQColor(mainwindow::kClBtnFace),
              QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(mainwindow::toQColor(static_cast<qint32>(0xFF000005u)),
              QGuiApplication::palette().color(QPalette::Base));
    // Only asks for a usable colour, without tying this index to a palette role.
    EXPECT_TRUE(mainwindow::toQColor(static_cast<qint32>(0xFF00001Eu)).isValid());
}

// Blanks are accepted before a number but not after it, and $ or 0x starts a hex number. Hex may
// fill all 32 bits, so $FFFFFFFF reads as -1, while $100000000 is too large. Decimal must fit the
// signed range: 2147483648 gives no value.
TEST(WholeNumbers, ConvertsAsTheFilesWereAlwaysRead) {
    const struct {
        const char* text;
        std::optional<qint32> value;
    } cases[] = {
        {"65535", 65535},
        {"  12", 12},
        {"-5", -5},
        {"+5", 5},
        {"$FF", 255},
        {"0x10", 16},
        {"$FFFFFFFF", -1},
        {"-16777201", static_cast<qint32>(0xFF00000Fu)},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<qint32>::min()},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"abc", std::nullopt},
        {"１２", std::nullopt},
    };
    // The texts are UTF-8 because one case uses full-width digits, which must be refused.
    for (const auto& c : cases)
        EXPECT_EQ(mainwindow::parseWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// ---- SET2.ixi -------------------------------------------------------------

mainwindow::Set2File sampleSet2() {
    // The colours differ from one another, apart from the two bars, so a line written under the
    // wrong key or read into the wrong field shows up.
    mainwindow::Set2File d;
    d.prnS = 2;
    d.sunpou = false;
    d.colours.focus = 11;
    d.colours.fixed = 12;
    d.colours.stripe = 13;
    d.colours.fixedFont = 14;
    for (int i = 0; i < 11; ++i)
        d.colours.columnFont[i] = 100 + i;
    d.colours.partsFixed = 21;
    d.colours.partsStripe = 22;
    d.colours.partsFixedFont = 23;
    // Both bars get the same value because the file has a single [color_bar] line for them, and
    // reading it sets both.
    d.colours.colorBar = 24;
    d.colours.colorBar2 = 24;
    d.kakeritu = "0.75";
    d.marume = "2";
    d.top = 10;
    d.left = -20;
    d.height = 700;
    d.width = 900;
    d.pin = true;
    d.insMode = false;
    // Deliberately out of order: the writer must keep the order of the list, not sort by key. Each
    // pair is a key number and its value, so {3, 15} becomes [F3]=15.
    d.functionKeys = {{3, 15}, {1, 13}, {12, 24}};
    for (int i = 0; i < 12; ++i)
        d.hints[i] = QString::fromUtf8("ヒ%1").arg(i);
    for (int i = 0; i < 12; ++i)
        d.columnWidths[i] = 30 + i;
    d.fontSize = 11;
    return d;
}

TEST(Set2, WritesEveryLineInItsOrder) {
    TempFolder dir;
    ASSERT_TRUE(mainwindow::writeSet2(dir.file("SET2.ixi"), sampleSet2()));
    QStringList expected{"[種別]=2", "[寸法]=0", "[色]=11", "[固定]=12", "[縞]=13", "[固定Font]=14"};
    // The file counts these columns from 1 and the array from 0. For i = 1 the value is 99 + 1 =
    // 100, which is columnFont[0].
    for (int i = 1; i <= 11; ++i)
        expected << QString("[文字%1]=%2").arg(i).arg(99 + i);
    expected << "[掛率]=0.75"
             << "[丸め]=2"
             << "[Top]=10"
             << "[Left]=-20"
             << "[Height]=700"
             << "[Width]=900"
             << "[固定2]=21"
             << "[縞2]=22"
             << "[固定Font2]=23"
             << "[color_bar]=24"
             << "[Pin]=1"
             << "[INS_MODE]=0"
             << "[F3]=15"
             << "[F1]=13"
             << "[F12]=24";
    // Hint keys start at ST7, so hints[0] is written as [ST7_HINT] and hints[11] as [ST18_HINT].
    for (int i = 0; i < 12; ++i)
        expected << QString("[ST%1_HINT]=ヒ%2").arg(7 + i).arg(i);
    for (int i = 0; i < 12; ++i)
        expected << QString("[SG1_%1_WIDTH]=%2").arg(i).arg(30 + i);
    expected << "[SG_FONT_SIZE]=11";
    // Comparing bytes holds the order of the lines, the CP932 encoding and the CRLF endings all at
    // once.
    EXPECT_EQ(readBytes(dir.file("SET2.ixi")), cp932Lines(expected));
}

TEST(Set2, ReadsBackWhatWasWritten) {
    TempFolder dir;
    const mainwindow::Set2File d = sampleSet2();
    ASSERT_TRUE(mainwindow::writeSet2(dir.file("SET2.ixi"), d));
    const mainwindow::Set2Read r = mainwindow::readSet2(dir.file("SET2.ixi"));
    EXPECT_TRUE(r.fileFound);
    EXPECT_EQ(r.prnS, 2);
    EXPECT_EQ(r.sunpou, false);
    EXPECT_EQ(r.colours, d.colours);
    EXPECT_EQ(r.kakeritu, "0.75");
    EXPECT_EQ(r.marume, "2");
    // Position and size come back as raw text. They become numbers later, in set2Top, set2Left,
    // set2Height and set2Width.
    EXPECT_EQ(r.top, "10");
    EXPECT_EQ(r.left, "-20");
    EXPECT_EQ(r.height, "700");
    EXPECT_EQ(r.width, "900");
    EXPECT_TRUE(r.pin);
    EXPECT_FALSE(r.insMode);
    EXPECT_EQ(r.functionKeys, d.functionKeys);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(r.hints[i], d.hints[i]) << i;
}

TEST(Set2, SystemColoursAndDefaultsRoundTrip) {
    TempFolder dir;
    mainwindow::Set2File d; // every default, clBtnFace among the colours
    ASSERT_TRUE(mainwindow::writeSet2(dir.file("SET2.ixi"), d));
    EXPECT_TRUE(readBytes(dir.file("SET2.ixi")).contains("[color_bar]=65280\r\n"));
    const mainwindow::Set2Read r = mainwindow::readSet2(dir.file("SET2.ixi"));
    // The default set includes the negative system colour, so this also covers writing and parsing
    // a value below zero.
    EXPECT_EQ(r.colours, mainwindow::GridColours{});
    EXPECT_EQ(r.prnS, std::nullopt) << "index 0 is the design value and is not set";
    // A ticked box reads as no value, since only [寸法]=0 changes anything.
    EXPECT_EQ(r.sunpou, std::nullopt);
    EXPECT_TRUE(r.functionKeys.isEmpty());
    // A line that is there but empty gives an empty string, whereas a missing file gives no value
    // at all.
    EXPECT_EQ(r.kakeritu, "");
    EXPECT_EQ(r.marume, "0");
}

TEST(Set2, LayoutIndexOutsideTheFourLayoutsWritesThree) {
    TempFolder dir;
    // The same file is written again in each round, so each write must replace what was there
    // before.
    for (int prnS : {-1, 4, 9}) {
        mainwindow::Set2File d;
        d.prnS = prnS;
        ASSERT_TRUE(mainwindow::writeSet2(dir.file("SET2.ixi"), d));
        // The escapes are the key 種別 in CP932. A plain literal would be UTF-8 and never match the
        // bytes of the file.
        EXPECT_TRUE(readBytes(dir.file("SET2.ixi")).startsWith("[\x8e\xed\x95\xca]=3\r\n")) << prnS;
        EXPECT_EQ(mainwindow::readSet2(dir.file("SET2.ixi")).prnS, 3);
    }
}

// The optional fields stay unset, so a caller can tell "not in the file" from a value. The others
// start at their defaults: marume "0", pin off and insMode on.
TEST(Set2, MissingFileGivesTheDefaults) {
    TempFolder dir;
    const mainwindow::Set2Read r = mainwindow::readSet2(dir.file("SET2.ixi"));
    EXPECT_FALSE(r.fileFound);
    EXPECT_EQ(r.colours, mainwindow::GridColours{});
    EXPECT_EQ(r.prnS, std::nullopt);
    EXPECT_EQ(r.sunpou, std::nullopt);
    EXPECT_EQ(r.marume, "0");
    EXPECT_EQ(r.kakeritu, std::nullopt);
    EXPECT_EQ(r.top, std::nullopt);
    EXPECT_EQ(r.height, std::nullopt);
    EXPECT_FALSE(r.pin);
    EXPECT_TRUE(r.insMode);
    EXPECT_TRUE(r.functionKeys.isEmpty());
    for (const auto& h : r.hints)
        EXPECT_EQ(h, std::nullopt);
}

// One file line and what reading it changes, compared with a default read.
struct Set2LineCase {
    const char* name;
    const char* line; // UTF-8, written as CP932
    // Applied to a default read, so it states only the difference. An empty function means that
    // the line must change nothing.
    std::function<void(mainwindow::Set2Read&)> expect;
};
void PrintTo(const Set2LineCase& c, std::ostream* os) {
    *os << c.name;
}

// One test per line of the table, each with a file that holds only that line.
class Set2Lines : public ::testing::TestWithParam<Set2LineCase> {};

// Compares field by field, so a failure names the setting that differs.
void expectSameRead(const mainwindow::Set2Read& a, const mainwindow::Set2Read& b) {
    EXPECT_EQ(a.prnS, b.prnS);
    EXPECT_EQ(a.sunpou, b.sunpou);
    EXPECT_EQ(a.colours, b.colours);
    EXPECT_EQ(a.kakeritu, b.kakeritu);
    EXPECT_EQ(a.marume, b.marume);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.pin, b.pin);
    EXPECT_EQ(a.insMode, b.insMode);
    EXPECT_EQ(a.functionKeys, b.functionKeys);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(a.hints[i], b.hints[i]) << "hint " << i;
}

// Because every compared field must match, a key that also set a neighbour would fail here. [文字1],
// for instance, must not touch the colour of [文字11].
TEST_P(Set2Lines, LineHasOnlyItsOwnEffect) {
    const Set2LineCase& c = GetParam();
    TempFolder dir;
    // The line is turned from UTF-8 into CP932 first, the encoding the reader expects.
    writeBytes(dir.file("SET2.ixi"), platform::toCp932(QString::fromUtf8(c.line)) + "\r\n");
    mainwindow::Set2Read expected;
    expected.fileFound = true;
    c.expect(expected);
    expectSameRead(mainwindow::readSet2(dir.file("SET2.ixi")), expected);
}

// Values are cut to a fixed length before use: one character for [種別], so 12 reads as 1, four for
// [Top] and five for the markup and the hints. A bad colour keeps its default, but a bad function
// key value becomes 0. ST keys count from 7, so [ST9_HINT] fills hints[2]. In [ST8_HINT]=[Pin]=1
// the value after the first "=" is "[Pin]=1": the hint keeps "[Pin]", and the pin stays off
// because its first character is not 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Set2Lines,
    ::testing::Values(
        Set2LineCase{"kind_0_leaves_design", "[種別]=0", [](mainwindow::Set2Read&) {}},
        Set2LineCase{"kind_3", "[種別]=3", [](mainwindow::Set2Read& r) { r.prnS = 3; }},
        Set2LineCase{"kind_first_char_only", "[種別]=12", [](mainwindow::Set2Read& r) { r.prnS = 1; }},
        Set2LineCase{"kind_4_ignored", "[種別]=4", [](mainwindow::Set2Read&) {}},
        Set2LineCase{"shape_0_unticks", "[寸法]=0", [](mainwindow::Set2Read& r) { r.sunpou = false; }},
        Set2LineCase{"shape_1_leaves", "[寸法]=1", [](mainwindow::Set2Read&) {}},
        Set2LineCase{"focus_colour", "[色]=255", [](mainwindow::Set2Read& r) { r.colours.focus = 255; }},
        Set2LineCase{"colour_not_a_number_keeps_default", "[固定]=abc", [](mainwindow::Set2Read&) {}},
        Set2LineCase{"empty_colour_keeps_default", "[縞]=", [](mainwindow::Set2Read&) {}},
        Set2LineCase{"colour_hex", "[固定Font]=$FF", [](mainwindow::Set2Read& r) { r.colours.fixedFont = 255; }},
        Set2LineCase{"colour_20_chars", "[縞]=123456789012345678901",
                     [](mainwindow::Set2Read&) {}}, // 20 digits overflow: default kept
        Set2LineCase{"column_font_1_not_11", "[文字1]=7", [](mainwindow::Set2Read& r) { r.colours.columnFont[0] = 7; }},
        Set2LineCase{"column_font_11_not_1", "[文字11]=9",
                     [](mainwindow::Set2Read& r) { r.colours.columnFont[10] = 9; }},
        Set2LineCase{"parts_fixed_silver_is_button_face", "[固定2]=12632256", [](mainwindow::Set2Read&) {}},
        Set2LineCase{"parts_fixed_other", "[固定2]=255", [](mainwindow::Set2Read& r) { r.colours.partsFixed = 255; }},
        Set2LineCase{"parts_stripe_not_main_stripe", "[縞2]=5", [](mainwindow::Set2Read& r) { r.colours.partsStripe = 5; }},
        Set2LineCase{"parts_font_not_main_font", "[固定Font2]=6",
                     [](mainwindow::Set2Read& r) { r.colours.partsFixedFont = 6; }},
        Set2LineCase{"color_bar_sets_both", "[color_bar]=42",
                     [](mainwindow::Set2Read& r) {
                         // One line feeds both fields, which keeps them equal after a read.
                         r.colours.colorBar = 42;
                         r.colours.colorBar2 = 42;
                     }},
        Set2LineCase{"markup_5_chars", "[掛率]=1.234567", [](mainwindow::Set2Read& r) { r.kakeritu = "1.234"; }},
        Set2LineCase{"rounding_empty", "[丸め]=", [](mainwindow::Set2Read& r) { r.marume = ""; }},
        Set2LineCase{"top_4_chars", "[Top]=12345", [](mainwindow::Set2Read& r) { r.top = "1234"; }},
        Set2LineCase{"empty_height", "[Height]=", [](mainwindow::Set2Read& r) { r.height = ""; }},
        Set2LineCase{"pin_1", "[Pin]=1", [](mainwindow::Set2Read& r) { r.pin = true; }},
        Set2LineCase{"pin_other", "[Pin]=2", [](mainwindow::Set2Read&) {}},
        Set2LineCase{"ins_mode_0", "[INS_MODE]=0", [](mainwindow::Set2Read& r) { r.insMode = false; }},
        Set2LineCase{"ins_mode_other", "[INS_MODE]=", [](mainwindow::Set2Read&) {}},
        Set2LineCase{"f1_not_f10", "[F1]=13", [](mainwindow::Set2Read& r) { r.functionKeys = {{1, 13}}; }},
        Set2LineCase{"f10_not_f1", "[F10]=22", [](mainwindow::Set2Read& r) { r.functionKeys = {{10, 22}}; }},
        Set2LineCase{"f_key_not_a_number", "[F2]=x", [](mainwindow::Set2Read& r) { r.functionKeys = {{2, 0}}; }},
        Set2LineCase{"hint_5_chars", "[ST9_HINT]=登録します。確認",
                     [](mainwindow::Set2Read& r) { r.hints[2] = QString::fromUtf8("登録します"); }},
        Set2LineCase{"hint_17_not_7", "[ST17_HINT]=x", [](mainwindow::Set2Read& r) { r.hints[10] = "x"; }},
        // A key inside a value also matches, and every key reads after the line's first "=".
        Set2LineCase{"key_inside_value_reads_after_first_equals", "[ST8_HINT]=[Pin]=1",
                     [](mainwindow::Set2Read& r) { r.hints[1] = "[Pin]"; }},
        Set2LineCase{"two_keys_in_one_line", "[Top]=12[Left]=3",
                     [](mainwindow::Set2Read& r) {
                         // Both keys take four characters after the first "=" of the line. What
                         // follows it is "12[Left]=3", so each gets "12[L" and the 3 is never
                         // reached.
                         r.top = "12[L";
                         r.left = "12[L";
                     }},
        Set2LineCase{"column_widths_are_not_read_here", "[SG1_0_WIDTH]=50", [](mainwindow::Set2Read&) {}}),
    [](const ::testing::TestParamInfo<Set2LineCase>& info) { return std::string(info.param.name); });

TEST(Set2, PartsFixedSilverReadsAsButtonFace) {
    TempFolder dir;
    // Button face is also the default, so the 255 comes first. Without it the test could not tell
    // a silver that was converted from one that was ignored.
    writeBytes(dir.file("SET2.ixi"), cp932Lines({"[固定2]=255", "[固定2]=12632256"}));
    EXPECT_EQ(mainwindow::readSet2(dir.file("SET2.ixi")).colours.partsFixed, mainwindow::kClBtnFace);
}

TEST(Set2, FunctionKeysInFileOrderAndLaterLinesWin) {
    TempFolder dir;
    // Repeated keys check that the last usable value wins: 種別 ends at 2, the pin ends off, and the
    // x leaves the colour at 1.
    writeBytes(dir.file("SET2.ixi"), cp932Lines({"[F5]=17", "[種別]=1", "[F11]=23", "[種別]=2", "[色]=1",
                                                 "[色]=x", "[Pin]=1", "[Pin]=0"}));
    const mainwindow::Set2Read r = mainwindow::readSet2(dir.file("SET2.ixi"));
    // Assignments are listed in the order in which they were read.
    EXPECT_EQ(r.functionKeys, (QList<mainwindow::FunctionKeyAssignment>{{5, 17}, {11, 23}}));
    EXPECT_EQ(r.prnS, 2);
    EXPECT_EQ(r.colours.focus, 1) << "a bad later value keeps the one read before";
    EXPECT_FALSE(r.pin);
}

// The arguments are the text, the lowest value, the highest value and the fallback. A number that
// parses but lies outside is moved to the nearest limit, so 2147483647 gives 2000. Text that does
// not parse gives the fallback 7, and that includes 99999999999, which does not fit in 32 bits.
TEST(SettingNumbers, HeldToTheirRangeBeforeUse) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"50", 50},        {"-1", -1},           {"2147483647", 2000}, {"-2147483648", -1},
        {"$FFFFFFFF", -1}, {"0x7FFFFFFF", 2000}, {"99999999999", 7},   {"abc", 7},
        {"", 7},           {" 2000", 2000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mainwindow::settingNumber(c.text, -1, 2000, 7), c.expected) << c.text;
}

TEST(Set2, IndexesFromTheFileAreHeld) {
    TempFolder dir;
    writeBytes(dir.file("SET2.ixi"), cp932Lines({"[F5]=2147483647", "[F6]=-3"}));
    // The value of a function key is held between 0 and kMaxSettingIndex, so -3 becomes 0.
    EXPECT_EQ(mainwindow::readSet2(dir.file("SET2.ixi")).functionKeys,
              (QList<mainwindow::FunctionKeyAssignment>{{5, mainwindow::kMaxSettingIndex}, {6, 0}}));
    writeBytes(dir.file("SEIKYUU.ixi"), cp932Lines({"[敬称]=-99"}));
    // Here the lower limit is -1 and not 0, because -1 stands for no selection.
    EXPECT_EQ(mainwindow::readSeikyuu(dir.file("SEIKYUU.ixi")).keisyou, -1);
}

TEST(Set2, WindowRectangleRules) {
    const struct {
        const char* raw;
        int size;
        // A position is kept while it is no further from zero than the size, on either side. With
        // 738, both -100 and 738 stay, while 1200 and -739 fall back to 0, as do empty text and
        // text that is no number.
        int top;    // set2Top / set2Left against the window's own size
        // A size uses the same range but a different fallback: empty or out of range gives the
        // full size, so 1200 becomes 738. Text that is no number still gives 0.
        int height; // set2Height / set2Width against the work area
    } cases[] = {
        {"", 738, 0, 738},          {"1200", 738, 0, 738}, {"100", 738, 100, 100}, {"-100", 738, -100, -100},
        {"738", 738, 738, 738},     {"-739", 738, 0, 738}, {"abc", 738, 0, 0},     {"2000", 1040, 0, 1040},
        {"1040", 1040, 1040, 1040}, {" 12", 1040, 12, 12},
    };
    // One expected value serves top and left, the other height and width, because both directions
    // follow the same rule.
    for (const auto& c : cases) {
        EXPECT_EQ(mainwindow::set2Top(c.raw, c.size), c.top) << c.raw;
        EXPECT_EQ(mainwindow::set2Left(c.raw, c.size), c.top) << c.raw;
        EXPECT_EQ(mainwindow::set2Height(c.raw, c.size), c.height) << c.raw;
        EXPECT_EQ(mainwindow::set2Width(c.raw, c.size), c.height) << c.raw;
    }
}

// ---- SEIKYUU.ixi ----------------------------------------------------------

TEST(Seikyuu, WritesInOrderAndReadsBack) {
    TempFolder dir;
    mainwindow::SeikyuuFile d;
    // Ticks a mixture of boxes, so that written ones and zeros alternate and a line in the wrong
    // place is noticed.
    d.boxes.nouhin = true;
    d.boxes.juryou = true;
    d.boxes.sotozei = true;
    d.boxes.a5 = true;
    d.keisyou = -1;
    ASSERT_TRUE(mainwindow::writeSeikyuu(dir.file("SEIKYUU.ixi"), d));
    // Unticked boxes are written as 0 and not left out, so the file has ten lines whatever is
    // ticked.
    EXPECT_EQ(readBytes(dir.file("SEIKYUU.ixi")),
              cp932Lines({"[納品書]=1", "[請求書]=0", "[受領書]=1", "[伝票控]=0", "[内税]=0", "[非課税]=0",
                          "[外税]=1", "[2号]=0", "[敬称]=-1", "[A5]=1"}));
    const mainwindow::SeikyuuRead r = mainwindow::readSeikyuu(dir.file("SEIKYUU.ixi"));
    EXPECT_TRUE(r.fileFound);
    EXPECT_EQ(r.ticked, d.boxes);
    EXPECT_EQ(r.keisyou, -1) << "a typed honorific reads back as no selection";
}

TEST(Seikyuu, EveryBoxRoundTrips) {
    TempFolder dir;
    // Pointers to members let one loop tick each box in turn without a copy of the test for each.
    bool mainwindow::SeikyuuBoxes::*boxes[] = {
        &mainwindow::SeikyuuBoxes::nouhin,  &mainwindow::SeikyuuBoxes::seikyuu,
        &mainwindow::SeikyuuBoxes::juryou,  &mainwindow::SeikyuuBoxes::hikae,
        &mainwindow::SeikyuuBoxes::utizei,  &mainwindow::SeikyuuBoxes::hikazei,
        &mainwindow::SeikyuuBoxes::sotozei, &mainwindow::SeikyuuBoxes::nigou,
        &mainwindow::SeikyuuBoxes::a5,
    };
    int index = 0;
    for (auto box : boxes) {
        mainwindow::SeikyuuFile d;
        d.boxes.*box = true;
        // The index doubles as the honorific, so the values 0 to 8 make the round trip as well.
        d.keisyou = index;
        ASSERT_TRUE(mainwindow::writeSeikyuu(dir.file("SEIKYUU.ixi"), d));
        const mainwindow::SeikyuuRead r = mainwindow::readSeikyuu(dir.file("SEIKYUU.ixi"));
        // Compares the whole set, so a box that was read under the key of another one fails too.
        EXPECT_EQ(r.ticked, d.boxes) << index;
        EXPECT_EQ(r.keisyou, index);
        ++index;
    }
}

// Each line acts for one key only, unlike SET2.ixi, where two keys in a line both count. The
// honorific takes three characters, so 12345 reads as 123.
TEST(Seikyuu, ReadingRules) {
    const struct {
        const char* line;
        mainwindow::SeikyuuBoxes ticked;
        // No value means that no honorific line took effect. A line whose text is no number gives
        // 0, which is a different result.
        std::optional<int> keisyou;
    } cases[] = {
        {"[納品書]=0", {}, std::nullopt},
        {"[納品書]=1[請求書]=1", {.nouhin = true}, std::nullopt}, // only the first key acts
        {"[外税]=1[敬称]=2", {.sotozei = true}, std::nullopt},
        {"[敬称]=2", {}, 2},
        {"[敬称]=2[A5]=1", {}, 0}, // "2[A" is not a number; the A5 key is not tested
        {"[敬称]=x", {}, 0},
        {"[敬称]=", {}, 0},
        {"[敬称]=12345", {}, 123},
        {"[A5]=1", {.a5 = true}, std::nullopt},
        {"[2号]=1", {.nigou = true}, std::nullopt},
        {"[他]=1", {}, std::nullopt},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        // Each case replaces the file, so nothing carries over from the line before.
        writeBytes(dir.file("SEIKYUU.ixi"), cp932Lines({QString::fromUtf8(c.line)}));
        const mainwindow::SeikyuuRead r = mainwindow::readSeikyuu(dir.file("SEIKYUU.ixi"));
        EXPECT_EQ(r.ticked, c.ticked) << c.line;
        EXPECT_EQ(r.keisyou, c.keisyou) << c.line;
    }
    EXPECT_FALSE(mainwindow::readSeikyuu(dir.file("NONE.ixi")).fileFound);
}

// ---- CNT.ixi --------------------------------------------------------------

TEST(Counter, WrittenOneHigherOnlyAfterItWasRead) {
    TempFolder dir;
    writeBytes(dir.file("CNT.ixi"), "[CNT]=7\r\n");
    const platform::SettingsRead read = platform::SettingsRead::of(dir.file("CNT.ixi"));
    // Works on the read that was already made and does not open the file again, so the count and
    // its origin belong together.
    const int counter = mainwindow::readCounter(read);
    EXPECT_EQ(counter, 7);
    // The caller passes the count it read, 7, and the writer adds the one. Adding it beforehand as
    // well would count twice.
    EXPECT_TRUE(mainwindow::writeCounter(dir.file("CNT.ixi"), counter, read.origin()));
    EXPECT_EQ(readBytes(dir.file("CNT.ixi")), QByteArray("[CNT]=8\r\n"));

    // The update check did not run: the file is left as it is.
    EXPECT_TRUE(mainwindow::writeCounter(dir.file("CNT.ixi"), -2, {}));
    EXPECT_EQ(readBytes(dir.file("CNT.ixi")), QByteArray("[CNT]=8\r\n"));

    // Counters that are no number read as -1 and are written back as 0.
    EXPECT_TRUE(mainwindow::writeCounter(dir.file("CNT.ixi"), -1, {}));
    EXPECT_EQ(readBytes(dir.file("CNT.ixi")), QByteArray("[CNT]=0\r\n"));

    // The folders do not exist, and the failure must reach the caller.
    EXPECT_FALSE(mainwindow::writeCounter(dir.file("no/such/CNT.ixi"), 3, {}));
}

// A read of the counter that failed gives -1, as a file without a number
// does, but what it stood in for is never written: the file keeps its
// count, whatever a later read of it answers.
TEST(Counter, AReadThatFailedIsNotWrittenOver) {
    // Two operations with five errors each, less the one skipped pair, make nine rounds.
    for (const platform::FileOp failing : {platform::FileOp::Open, platform::FileOp::Read})
        for (const int error : {EIO, EACCES, EPERM, ESTALE, EINTR}) {
            // A read the system broke off is made again by the door.
            if (failing == platform::FileOp::Read && error == EINTR) continue;
            // Names the operation and the error number in a failure, since all rounds share the
            // same checks.
            SCOPED_TRACE(std::to_string(int(failing)) + " " + std::to_string(error));
            TempFolder dir;
            writeBytes(dir.file("CNT.ixi"), "[CNT]=7\r\n");
            // Declared outside the block, because its origin is still needed after the hook has
            // been removed.
            platform::SettingsRead read;
            {
                // The hook returns the error to report, or 0 to let the operation through. It asks
                // for the file name too, so only CNT.ixi fails.
                platform::setFileFaultHook([failing, error](platform::FileOp op) {
                    return op == failing && platform::faultName() == "CNT.ixi" ? error : 0;
                });
                // Takes the hook away at the end of the block, even if something leaves it early.
                // The later reads and the write must meet a working file.
                const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
                read = platform::SettingsRead::of(dir.file("CNT.ixi"));
            }
            // Stops here if the fault did not take effect, as the checks below would then test an
            // ordinary read.
            ASSERT_TRUE(read.unread());
            const int counter = mainwindow::readCounter(read);
            EXPECT_EQ(counter, -1);
            // A good read since clears the door's own mark of the failure.
            EXPECT_EQ(mainwindow::readCounter(platform::SettingsRead::of(dir.file("CNT.ixi"))), 7);
            // The origin of the failed read decides, not the good read made in between. Without
            // it, -1 would be written as 0 and the count of 7 would be lost.
            const platform::LinesWrite written =
                mainwindow::writeCounter(dir.file("CNT.ixi"), counter, read.origin());
            EXPECT_EQ(written.status, platform::LinesWrite::Status::Unread);
            // The bytes are checked as well as the status, so a refusal that had already emptied
            // the file would not pass.
            EXPECT_EQ(readBytes(dir.file("CNT.ixi")), QByteArray("[CNT]=7\r\n"));
        }
}

// Blanks on both sides are dropped here, though parseWholeNumber refuses them at the end. The
// largest value reads as 2147483646, which leaves room for the one that writeCounter adds.
// Negative counts read as -1, so -7 does not come back as it stands.
TEST(Counter, ReadsTrimmedOrMinusOne) {
    const struct {
        QByteArray file;
        int value;
    } cases[] = {
        {"[CNT]= 12 \r\n", 12},
        {"[CNT]=abc\r\n", -1},
        {"[CNT]=\r\n", -1},
        {"[X]=5\r\n", -1},
        {"", -1},
        {"[CNT]=2147483647\r\n", 2147483646},
        {"[CNT]=-7\r\n", -1},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        writeBytes(dir.file("CNT.ixi"), c.file);
        EXPECT_EQ(mainwindow::readCounter(platform::SettingsRead::of(dir.file("CNT.ixi"))), c.value)
            << c.file.constData();
    }
    // A folder of its own, so that the file is truly missing and not just empty. Both give -1.
    TempFolder empty;
    EXPECT_EQ(mainwindow::readCounter(platform::SettingsRead::of(empty.file("CNT.ixi"))), -1);
}

// ---- list files -----------------------------------------------------------

TEST(ComboList, EmptyLinesAreItemsAndAreWrittenBack) {
    TempFolder dir;
    // The empty line in the middle must survive. Dropping it would move the later names up and
    // change the file when it is saved.
    const QByteArray bytes = cp932Lines({"山田", "", "鈴木"});
    writeBytes(dir.file("Tanto.LST"), bytes);
    const auto items = mainwindow::readComboList(dir.file("Tanto.LST"));
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(*items, (QStringList{"山田", "", "鈴木"}));
    // Written under a second name, so the bytes compared below cannot be left over from the first
    // file. The default origin belongs to no earlier read.
    ASSERT_TRUE(mainwindow::writeComboList(dir.file("Tanto2.LST"), *items, platform::ReadOrigin()));
    EXPECT_EQ(readBytes(dir.file("Tanto2.LST")), bytes);
}

TEST(ComboList, MissingFileLeavesTheBoxAlone) {
    TempFolder dir;
    // No value tells the caller to keep the entries it has, whereas an empty list tells it to
    // clear them.
    EXPECT_EQ(mainwindow::readComboList(dir.file("KEISYOU.LST")), std::nullopt);
    writeBytes(dir.file("KEISYOU.LST"), "");
    const auto items = mainwindow::readComboList(dir.file("KEISYOU.LST"));
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(items->isEmpty()) << "an existing empty file empties the box";
    ASSERT_TRUE(mainwindow::writeComboList(dir.file("KEISYOU.LST"), {}, platform::ReadOrigin()));
    // An empty list writes no bytes. A stray CRLF would come back as one empty entry on the next
    // read.
    EXPECT_EQ(readBytes(dir.file("KEISYOU.LST")), QByteArray());
}

} // namespace
