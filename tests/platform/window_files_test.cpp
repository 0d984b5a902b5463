// The geometry file and the column-width file: the reader's clamping to
// the work area, the writer's lines and its change test, and the binary
// width file with short, long and corrupt contents.
#include "platform/text_file.h"
#include "platform/window_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

using platform::CellWidthRead;
using platform::WindowGeometry;
using testing_support::TempFolder;

#include <vector>

namespace {

const QSize kArea(1000, 700);
// The fields run top, left, width, height, grid width, grid height. The values fit kArea and
// differ from one another, so a result shows which field kept its design value. The grid height
// stays 250 even where a case's file gives [SG_HEIGHT]=99.
const WindowGeometry kDesign{10, 20, 400, 300, 350, 250};

QByteArray ixi(const char* text) {
    return QByteArray(text).replace("\n", "\r\n");
}

// Sizes are settled before the position. With a width of 300, a left of 800 would end at 1100, so
// left becomes 1000 - 300 = 700; a width of 5000 is first cut to 1000, which leaves left at 0. The
// largest left must also give 1000 - 800 = 200, although adding the width to it would overflow 32
// bits. A height past the area becomes 700 and moves top to 0. Unreadable text differs by key: a
// bad top becomes 0, a bad size keeps the design, and an empty top keeps it too.
TEST(WindowGeometryFile, ReaderClampsToTheWorkArea) {
    struct Case {
        const char* what;
        const char* file; // nullptr: no file
        WindowGeometry expected;
    } cases[] = {
        {"no file keeps the design", nullptr, kDesign},
        {"all keys within the area",
         "[TOP]=5\n[LEFT]=6\n[WIDTH]=500\n[HEIGHT]=400\n[SG_WIDTH]=450\n[SG_HEIGHT]=99\n",
         {5, 6, 500, 400, 450, 250}},
        {"width 50 is ignored", "[WIDTH]=50\n", kDesign},
        {"width 51 is taken", "[WIDTH]=51\n", {10, 20, 51, 300, 350, 250}},
        {"width past the area", "[WIDTH]=5000\n", {10, 20, 1000, 300, 350, 250}},
        {"left pushing the right edge out", "[LEFT]=800\n[WIDTH]=300\n", {10, 700, 300, 300, 350, 250}},
        {"wide window at a left edge", "[LEFT]=900\n[WIDTH]=5000\n", {10, 0, 1000, 300, 350, 250}},
        {"left at the largest number", "[LEFT]=2147483647\n[WIDTH]=800\n", {10, 200, 800, 300, 350, 250}},
        {"height past the area puts it on top", "[TOP]=300\n[HEIGHT]=9000\n", {0, 20, 400, 700, 350, 250}},
        {"negative top and left", "[TOP]=-20\n[LEFT]=-5\n", {0, 0, 400, 300, 350, 250}},
        {"top not a number", "[TOP]=abc\n", {0, 20, 400, 300, 350, 250}},
        {"empty top keeps the design", "[TOP]=\n", kDesign},
        {"grid width past the area", "[SG_WIDTH]=3000\n", {10, 20, 400, 300, 1000, 250}},
        {"grid width 50 ignored", "[SG_WIDTH]=50\n", kDesign},
        {"garbage sizes", "[WIDTH]=1e9\n[HEIGHT]=--4\n[SG_WIDTH]=0x\n", kDesign},
        {"number beyond 32 bits", "[WIDTH]=99999999999\n[TOP]=99999999999\n", {0, 20, 400, 300, 350, 250}},
        {"truncated in the middle of a key", "[TOP]=7\n[LEF", {7, 20, 400, 300, 350, 250}},
        {"binary garbage", "\x01\x02\xff\xfe[\x81", kDesign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const QString path = dir.file("KOKYAKU.ixi");
        // A null text leaves the path without a file, which is a different case from a file with
        // no usable keys.
        if (c.file) testing_support::writeBytes(path, ixi(c.file));
        const WindowGeometry g = platform::readGeometryFile(path, kDesign, kArea);
        EXPECT_EQ(g.top, c.expected.top);
        EXPECT_EQ(g.left, c.expected.left);
        EXPECT_EQ(g.width, c.expected.width);
        EXPECT_EQ(g.height, c.expected.height);
        EXPECT_EQ(g.gridWidth, c.expected.gridWidth);
        EXPECT_EQ(g.gridHeight, c.expected.gridHeight);
    }
}

// The statement window's reading: a width only above 600, no grid width,
// an empty height the whole work area's.
TEST(WindowGeometryFile, ReaderRulesOfAWindow) {
    platform::GeometryReadRules rules;
    // The bound itself is excluded: 600 keeps the design's 400, while 601 is taken.
    rules.leastWidth = 600;
    rules.readGridWidth = false;
    // An absent height counts as empty here, so the case without a file expects 700 instead of the
    // design's 300. That is why cases about other keys also write [HEIGHT]=300. A height that is
    // present but too small, such as 50, still falls back to the design.
    rules.emptyHeightIsWorkArea = true;
    struct Case {
        const char* what;
        const char* file;
        WindowGeometry expected;
    } cases[] = {
        {"no file: the work area's height", nullptr, {10, 20, 400, 700, 350, 250}},
        {"width 600 ignored", "[WIDTH]=600\n[HEIGHT]=300\n", kDesign},
        {"width 601 taken", "[WIDTH]=601\n[HEIGHT]=300\n", {10, 20, 601, 300, 350, 250}},
        {"grid width not read", "[SG_WIDTH]=800\n[HEIGHT]=300\n", kDesign},
        {"empty height", "[TOP]=5\n[HEIGHT]=\n", {5, 20, 400, 700, 350, 250}},
        {"height 50 keeps the design", "[HEIGHT]=50\n", kDesign},
        {"height past the area", "[TOP]=40\n[HEIGHT]=900\n", {0, 20, 400, 700, 350, 250}},
        {"negative left", "[LEFT]=-30\n[HEIGHT]=300\n", {10, 0, 400, 300, 350, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const QString path = dir.file("KVO.ixi");
        if (c.file) testing_support::writeBytes(path, ixi(c.file));
        const WindowGeometry g = platform::readGeometryFile(path, kDesign, kArea, rules);
        EXPECT_EQ(g.top, c.expected.top);
        EXPECT_EQ(g.left, c.expected.left);
        EXPECT_EQ(g.width, c.expected.width);
        EXPECT_EQ(g.height, c.expected.height);
        EXPECT_EQ(g.gridWidth, c.expected.gridWidth);
    }
}

TEST(WindowGeometryFile, WriterWritesSixLinesAndDetectsChanges) {
    TempFolder dir;
    const QString path = dir.file("URIAGE.ixi");
    const WindowGeometry g{-3, 12, 640, 480, 600, 420};
    // No file stands at the path yet, and that counts as a difference, so a first save is not
    // skipped.
    EXPECT_TRUE(platform::geometryDiffers(path, g));
    ASSERT_TRUE(platform::writeGeometryFile(path, g, {"[OLD_NUM]=1"}));
    EXPECT_EQ(testing_support::readBytes(path),
              QByteArray("[TOP]=-3\r\n[LEFT]=12\r\n[WIDTH]=640\r\n[HEIGHT]=480\r\n[SG_WIDTH]=600\r\n"
                         "[SG_HEIGHT]=420\r\n[OLD_NUM]=1\r\n"));
    // The extra lines take part in the comparison, so they must be passed here just as they were
    // to the writer.
    EXPECT_FALSE(platform::geometryDiffers(path, g, {"[OLD_NUM]=1"}));
    WindowGeometry taller = g;
    // One pixel, 480 to 481, is enough to count as a change.
    taller.height = 481;
    EXPECT_TRUE(platform::geometryDiffers(path, taller, {"[OLD_NUM]=1"}));
    // Only the extra key changes.
    EXPECT_TRUE(platform::geometryDiffers(path, g, {"[OLD_NUM]="}));
    // What the writer wrote reads back as it was (within the area).
    const WindowGeometry back = platform::readGeometryFile(path, WindowGeometry{}, kArea);
    // The writer stores -3 as given and the reader raises it to 0, so clamping belongs to reading
    // alone. The other values fit, since 12 + 640 stays under 1000, and come back unchanged. The
    // design passed in is a default one, so they can only have come from the file.
    EXPECT_EQ(back.top, 0);
    EXPECT_EQ(back.left, 12);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480);
    EXPECT_EQ(back.gridWidth, 600);
}

TEST(CellWidthFile, RoundTripIsByteExact) {
    TempFolder dir;
    const QString path = dir.file("kokyaku_cell.ixi");
    const QVector<int> widths = {30, 27, 245, 0, 60, -1, 125, 85};
    ASSERT_TRUE(platform::writeCellWidthFile(path, widths));
    // Each width is a signed 32-bit number with its low byte first: 30 is 1e 00 00 00 and -1 is
    // four ff bytes. Some bytes appear as printable characters, as 60 is '<', 125 is '}' and 85 is
    // 'U'. The explicit length, 8 widths of 4 bytes, is needed because the text contains zero
    // bytes that would otherwise end it early.
    const QByteArray expected("\x1e\0\0\0\x1b\0\0\0\xf5\0\0\0\0\0\0\0<\0\0\0\xff\xff\xff\xff}\0\0\0U\0\0\0",
                              32);
    EXPECT_EQ(testing_support::readBytes(path), expected);
    // The arguments are the grid's column count and the largest width accepted. Both 0 and -1 lie
    // within the accepted range and must survive the trip.
    const CellWidthRead read = platform::readCellWidthFile(path, 8, 2000);
    EXPECT_EQ(read.status, CellWidthRead::Status::Applied);
    EXPECT_EQ(read.widths, widths);
}

TEST(CellWidthFile, ShortLongAndCorruptFiles) {
    // Builds the contents with the program's own encoder; the byte order itself is pinned by the
    // round trip test above.
    auto le = [](std::initializer_list<qint32> values) {
        return platform::cellWidthBytes(QVector<int>(values));
    };
    // The reader is called with 4 columns and a limit of 1920. Ten bytes hold two whole widths,
    // and the two left over are dropped. Of six widths the first four are used, and what follows
    // the fourth is not checked, so even 2147483647 there does no harm. One bad width among the
    // grid's columns rejects the whole file: {40, 1000000, 3} yields no widths, not even the 40.
    // The limit below is -1, so -7 is rejected. The text "garbage!" is eight bytes, read as two
    // numbers far beyond the limit.
    struct Case {
        const char* what;
        // The optional keeps a missing file apart from an empty one: the first reports Missing,
        // the second Applied with no widths.
        std::optional<QByteArray> bytes; // nothing: no file
        CellWidthRead::Status status;
        QVector<int> widths;
    } cases[] = {
        {"missing", std::nullopt, CellWidthRead::Status::Missing, {}},
        {"empty", QByteArray(), CellWidthRead::Status::Applied, {}},
        {"shorter than the grid", le({40, 50}), CellWidthRead::Status::Applied, {40, 50}},
        {"last value cut short",
         le({40, 50}) + QByteArray("\x10\0", 2),
         CellWidthRead::Status::Applied,
         {40, 50}},
        {"more values than columns", le({1, 2, 3, 4, 5, 6}), CellWidthRead::Status::Applied, {1, 2, 3, 4}},
        {"width beyond the screen", le({40, 1000000, 3}), CellWidthRead::Status::Rejected, {}},
        {"below hidden", le({40, -7}), CellWidthRead::Status::Rejected, {}},
        {"text garbage", QByteArray("garbage!"), CellWidthRead::Status::Rejected, {}},
        {"garbage after the grid's columns",
         le({1, 2, 3, 4}) + QByteArray("\xff\xff\xff\x7f"),
         CellWidthRead::Status::Applied,
         {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const QString path = dir.file("x_cell.ixi");
        if (c.bytes) testing_support::writeBytes(path, *c.bytes);
        const CellWidthRead read = platform::readCellWidthFile(path, 4, 1920);
        EXPECT_EQ(read.status, c.status);
        // As standard vectors: Qt's own comparison of two empty lists hands
        // a null pointer to memcmp, which the sanitizer build refuses.
        EXPECT_EQ(std::vector<int>(read.widths.begin(), read.widths.end()),
                  std::vector<int>(c.widths.begin(), c.widths.end()));
    }
}

} // namespace
