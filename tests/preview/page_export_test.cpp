/*
 * Checks the exports of a recorded document by reading the results back: the sheet shown on screen
 * as pixels, WMF bytes record by record, JPEG bytes marker by marker, and the numbered files on
 * disk. A test records pages at 600 dpi, ends the document, because pages can be fetched just from
 * an ended one, and then hands a page or the whole recorder to the export. Positions are written
 * in printer pixels and scaled down to the picture's size before they are compared. The fixture
 * holds the temporary folder, the printer's measures and the recorder that these steps share.
 */
#include "preview/page_export.h"

#include "ink.h"
#include "platform/text_codec.h"
#include "preview_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using preview::TPrintPreview;

namespace {

// Metafile fields are little-endian and need not be aligned in the array; qFromLittleEndian on a
// raw pointer deals with both on a host of either byte order. No bounds are checked, so at + 2
// must not pass the end.
quint16 u16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
// Four bytes are read, with the same lack of a bounds check. JPEG lengths are big-endian and are
// put together by hand in the JPEG test instead.
quint32 u32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// A4 is 210 x 297 mm: at 96 pixels per inch about 794 x 1123.
const QSize kA4AtScreen(794, 1123);

class PageExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        info = preview_test::a4At600();
    }
    // BeginDoc opens page one itself, so NewPage is called from the second turn on: record(3)
    // calls it twice. The number written at the foot makes the pages differ, so that a page
    // exported under another page's number would show.
    void record(int pages) {
        recorder.BeginDoc();
        for (int n = 1; n <= pages; ++n) {
            if (n > 1) recorder.NewPage();
            preview_test::drawScene(recorder.GetCanvas());
            recorder.GetCanvas().textOut(300, 6000, QStringLiteral("頁") + QString::number(n));
        }
        recorder.EndDoc();
    }
    QTemporaryDir folder;
    preview::PrinterPageInfo info;
    // The lambda reads info at the moment it is called, so calls made after SetUp see the A4
    // measures although the recorder is built before SetUp runs.
    TPrintPreview recorder{[this] { return info; }};
};

} // namespace

TEST_F(PageExport, PreviewSheetIsThePhysicalSheetPlusBorderAtTheZoom) {
    // (4961 + 150) x (7016 + 150) printer pixels at 600 dpi, shown at 96.
    const QSize natural = preview::previewSheetSize(info, 1.0);
    // 5111 x 0.16 is 817.76 and 7166 x 0.16 is 1146.56; the margin of 1.5 accepts rounding in
    // either direction.
    EXPECT_NEAR(natural.width(), (4961 + 150) * 96.0 / 600, 1.5);
    EXPECT_NEAR(natural.height(), (7016 + 150) * 96.0 / 600, 1.5);
    const double zooms[] = {0.25, 0.5, 0.75, 1.25, 2.0};
    for (double zoom : zooms) {
        const QSize z = preview::previewSheetSize(info, zoom);
        // The zoom is applied to the whole-pixel size at zoom 1, not to the printer's measures.
        // Halves go to the even number in the default rounding mode: a natural width of 818 at
        // 0.25 is 204.5 and gives 204.
        EXPECT_EQ(z.width(), int(std::nearbyint(natural.width() * zoom))) << zoom;
        EXPECT_EQ(z.height(), int(std::nearbyint(natural.height() * zoom))) << zoom;
    }
    EXPECT_EQ(preview::previewSheetSize(info, 2.0), natural * 2);
}

TEST_F(PageExport, DisplayShowsThePageOnTheSheetWithShadow) {
    record(2);
    // Display counts pages from one, while GetPage counts from zero. Page 3 of two and page 1 of
    // an empty recorder both give a null image and no exception.
    EXPECT_TRUE(preview::Display(recorder, 3, 0.75, info).isNull());
    TPrintPreview empty([this] { return info; });
    EXPECT_TRUE(preview::Display(empty, 1, 0.75, info).isNull());

    const QImage sheet = preview::Display(recorder, 1, 1.0, info);
    ASSERT_EQ(sheet.size(), preview::previewSheetSize(info, 1.0));
    // Sheet pixels for one printer pixel, about 0.16. The paper starts 50 printer pixels in, so
    // its right edge lies at 50 + 4961 = 5011, and the shadow is probed 25 further on, at 4961 +
    // 75 = 5036.
    const double s = sheet.width() / double(4961 + 150);
    // Shadow beyond the sheet's right edge, white border above it, white paper.
    EXPECT_EQ(sheet.pixel(int((4961 + 75) * s), int(3000 * s)), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(sheet.pixel(int(3000 * s), int(20 * s)), qRgb(255, 255, 255));
    EXPECT_EQ(sheet.pixel(int(3000 * s), int(3000 * s)), qRgb(255, 255, 255));
    // The title's ink starts at the printable area's corner plus its point.
    const QRect title = ink::bounds(
        sheet, QRect(int((118 + 50 + 250) * s), int((100 + 50 + 150) * s), 60, 40), qRgb(255, 255, 255));
    ASSERT_FALSE(title.isEmpty());
    // The searched window starts 50 printer pixels, or 8 on the sheet, before the text's point, so
    // ink that begins too early is found as well. The left edge is expected near 468 x 0.16 = 75;
    // the margin allows for the blank at the side of the first glyph.
    EXPECT_NEAR(title.left(), (118 + 50 + 300) * s, 4);
    // A glyph may start below the top of its cell but not above it, so the limit at 350 x 0.16 =
    // 56 is firm and the 8 pixels of play lie below it.
    EXPECT_GE(title.top(), int((100 + 50 + 200) * s));
    EXPECT_LE(title.top(), (100 + 50 + 200) * s + 8);
}

TEST_F(PageExport, WmfHasThePlaceableHeaderAndWellFormedRecords) {
    record(1);
    const QByteArray wmf = preview::exportSheetWmf(recorder.GetPage(0), info);
    // 22 bytes of placeable header, 18 of metafile header and 6 of end record are the least a file
    // can have. Stopping here keeps the reads at fixed offsets below inside the array.
    ASSERT_GT(wmf.size(), 22 + 18 + 6);
    EXPECT_EQ(u32(wmf, 0), 0x9AC6CDD7u);
    EXPECT_EQ(u16(wmf, 4), 0);
    EXPECT_EQ(u16(wmf, 6), 0);
    EXPECT_EQ(u16(wmf, 8), 0);
    // The words at 6 to 12 are the bounding box: left, top, right, bottom. The word at 14 gives
    // the units in an inch, so with 96 there the box is the sheet's size in screen pixels.
    EXPECT_NEAR(u16(wmf, 10), kA4AtScreen.width(), 1);
    EXPECT_NEAR(u16(wmf, 12), kA4AtScreen.height(), 1);
    EXPECT_EQ(u16(wmf, 14), 96);
    EXPECT_EQ(u32(wmf, 16), 0u);
    quint16 sum = 0;
    // The checksum is the XOR of the ten words in front of it, bytes 0 to 19, and is stored in the
    // word at 20.
    for (int at = 0; at < 20; at += 2)
        sum ^= u16(wmf, at);
    EXPECT_EQ(u16(wmf, 20), sum);

    // The metafile header and then records whose sizes add up to the file.
    EXPECT_EQ(u16(wmf, 22), 1);      // in memory
    EXPECT_EQ(u16(wmf, 24), 9);      // header words
    EXPECT_EQ(u16(wmf, 26), 0x0300); // version
    // The metafile gives its size in 16-bit words and does not count the 22 bytes of the placeable
    // header.
    EXPECT_EQ(qsizetype(u32(wmf, 28)) * 2, wmf.size() - 22);
    const quint32 maxRecord = u32(wmf, 34);
    qsizetype at = 22 + 18;
    quint32 largest = 0;
    // Starts at a value other than the end record's 0x0000, so that a file without records cannot
    // pass for one that ends properly.
    quint16 last = 0xFFFF;
    int mapMode = -1, objectsMade = 0;
    QStringList texts;
    while (at < wmf.size()) {
        ASSERT_LE(at + 6, wmf.size());
        const quint32 words = u32(wmf, at);
        // A record has two words of size and one of function, so fewer than three is malformed. A
        // size of 0 would also keep the loop on the same record for good.
        ASSERT_GE(words, 3u);
        ASSERT_LE(at + qsizetype(words) * 2, wmf.size());
        last = u16(wmf, at + 4);
        largest = std::max(largest, words);
        // 0x0103 sets the mapping mode, and the 8 expected below is the anisotropic one. 0x02FA,
        // 0x02FB and 0x02FC create a pen, a font and a brush.
        if (last == 0x0103) mapMode = u16(wmf, at + 6);
        if (last == 0x02FA || last == 0x02FB || last == 0x02FC) ++objectsMade;
        if (last == 0x0521) {
            // The count of a text record is in bytes, not characters: "頁1" is 2 + 1 = 3 in code
            // page 932. Taking exactly that many leaves out the byte that pads an odd length to a
            // whole word.
            const int count = u16(wmf, at + 6);
            texts << platform::fromCp932(wmf.mid(at + 8, count));
        }
        // The step comes before the break, so at stands behind the end record when the loop stops.
        // The checks after the loop rely on this: at equals the file's size if nothing follows,
        // and at - 6 is where the end record begins.
        at += qsizetype(words) * 2;
        if (last == 0x0000) break;
    }
    EXPECT_EQ(at, wmf.size());
    EXPECT_EQ(last, 0x0000);
    EXPECT_EQ(u32(wmf, at - 6), 3u);
    EXPECT_EQ(largest, maxRecord);
    EXPECT_EQ(mapMode, 8);
    EXPECT_GT(objectsMade, 0);
    EXPECT_GE(u16(wmf, 32), 3); // object table: pen, brush, font
    EXPECT_EQ(texts, QStringList({QStringLiteral("納　品　書"), QStringLiteral("株式会社見本商事"),
                                  QStringLiteral("頁1")}));
}

// The receipt's amount box: a cross hatch and a tiled picture become the
// metafile's hatched brush and its pattern brush of the same picture.
TEST_F(PageExport, WmfWritesTheHatchAndThePictureBrushes) {
    // Width and height differ, so a bitmap header with the two swapped would be noticed.
    QImage tile(6, 3, QImage::Format_RGB32);
    tile.fill(QColor(10, 20, 30));
    recorder.BeginDoc();
    platform::Canvas& c = recorder.GetCanvas();
    c.brush = {QColor(0xEC, 0xFF, 0xFF), platform::BrushStyle::DiagCross, {}};
    c.roundRect(100, 100, 900, 500, 30, 30);
    c.brush = {Qt::white, platform::BrushStyle::Pattern, tile};
    c.roundRect(100, 600, 900, 900, 30, 30);
    recorder.EndDoc();
    const QByteArray wmf = preview::exportSheetWmf(recorder.GetPage(0), info);
    bool hatched = false, pattern = false;
    for (qsizetype at = 22 + 18; at + 6 <= wmf.size();) {
        const quint32 words = u32(wmf, at);
        const quint16 function = u16(wmf, at + 4);
        // Brush style 2 is a hatched one. Its colour follows with red in the lowest byte, so (EC,
        // FF, FF) reads as 0xFFFFEC, and the hatch's number comes after the colour.
        if (function == 0x02FC && u16(wmf, at + 6) == 2) {
            hatched = true;
            EXPECT_EQ(u32(wmf, at + 8), 0xFFFFECu);
            EXPECT_EQ(u16(wmf, at + 12), 5); // diagonal cross
        }
        // 0x0142 creates a pattern brush from a bitmap: the style at 6, the colour use at 8, and
        // from 10 on the bitmap header with its own size, the width and the height.
        if (function == 0x0142) {
            pattern = true;
            EXPECT_EQ(u16(wmf, at + 6), 6);    // a packed bitmap
            EXPECT_EQ(u32(wmf, at + 10), 40u); // its header
            EXPECT_EQ(u32(wmf, at + 14), 6u);
            EXPECT_EQ(u32(wmf, at + 18), 3u);
        }
        // The end record stops the walk, and so does a size below three words, which could hold
        // the loop in place.
        if (words < 3 || function == 0x0000) break;
        at += qsizetype(words) * 2;
    }
    EXPECT_TRUE(hatched);
    EXPECT_TRUE(pattern);
}

// A text drawn up the page (a slip turned onto a page standing up) asks the
// reader for a font of the same direction.
TEST_F(PageExport, WmfFontsKeepTheTextDirection) {
    for (const int escapement : {0, 900}) {
        SCOPED_TRACE(escapement);
        // A new BeginDoc drops the document of the previous turn, so GetPage(0) below is the page
        // with this turn's direction.
        recorder.BeginDoc();
        recorder.GetCanvas().setFontSize(11);
        recorder.GetCanvas().font.escapement = escapement;
        recorder.GetCanvas().textOut(300, 3000, QStringLiteral("伝票№"));
        recorder.EndDoc();
        const QByteArray wmf = preview::exportSheetWmf(recorder.GetPage(0), info);
        std::vector<std::pair<int, int>> fonts; // escapement, orientation
        for (qsizetype at = 22 + 18; at + 6 <= wmf.size();) {
            const quint32 words = u32(wmf, at);
            if (words < 3) break;
            // In a font record the height and width come first, then the escapement at 10 and the
            // orientation at 12, both signed and in tenths of a degree: 900 is a quarter turn.
            if (u16(wmf, at + 4) == 0x02FB)
                fonts.emplace_back(qint16(u16(wmf, at + 10)), qint16(u16(wmf, at + 12)));
            at += qsizetype(words) * 2;
        }
        // The whole list is compared, so a second font record fails the test just as a wrong angle
        // does.
        EXPECT_EQ(fonts, (std::vector<std::pair<int, int>>{{escapement, escapement}}));
    }
}

TEST_F(PageExport, JpegIsBaselineAtQuality90OfTheWholeSheet) {
    record(1);
    const QImage sheet = preview::exportSheetImage(recorder.GetPage(0), info);
    EXPECT_NEAR(sheet.width(), kA4AtScreen.width(), 1);
    EXPECT_NEAR(sheet.height(), kA4AtScreen.height(), 1);
    const QByteArray jpeg = preview::encodeJpeg(sheet);
    ASSERT_GT(jpeg.size(), 4);
    EXPECT_EQ(quint8(jpeg[0]), 0xFF);
    EXPECT_EQ(quint8(jpeg[1]), 0xD8);
    // Walk the markers up to the start of the scan.
    bool baseline = false, progressive = false;
    int firstQuant = -1;
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        ASSERT_EQ(quint8(jpeg[at]), 0xFF);
        const quint8 marker = quint8(jpeg[at + 1]);
        // The length is big-endian and counts its own two bytes but not the marker's two, hence
        // the step of 2 + length below.
        const int length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        if (marker == 0xC0) baseline = true;
        if (marker == 0xC2) progressive = true;
        // A table segment has a byte for precision and number at 4, so its first entry is at 5.
        // Quality 90 scales by 200 - 2 x 90 = 20 percent, and 370 / 100 is cut to 3.
        if (marker == 0xDB && firstQuant < 0) firstQuant = quint8(jpeg[at + 5]);
        // Compressed data without a length follows the start of the scan, so the walk from segment
        // to segment has to end here.
        if (marker == 0xDA) break;
        at += 2 + length;
    }
    EXPECT_TRUE(baseline);
    EXPECT_FALSE(progressive);
    // The standard luminance table's first entry 16 scaled for quality 90:
    // (16 x 20 + 50) / 100.
    EXPECT_EQ(firstQuant, 3);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(jpeg, "JPG"));
    EXPECT_EQ(decoded.size(), sheet.size());
    // Paper white away from the drawing, ink where the title stands.
    EXPECT_GT(qGray(decoded.pixel(10, 10)), 245);
    // The exported sheet has no border, so the scale is taken from the paper's 4961 pixels alone.
    // The title stands at 118 + 300 = 418 across and 100 + 200 = 300 down.
    const double s = sheet.width() / 4961.0;
    EXPECT_FALSE(
        ink::bounds(sheet, QRect(int(418 * s), int(300 * s), 40, 30), qRgb(255, 255, 255)).isEmpty());
}

TEST_F(PageExport, ExportsWriteOneNumberedFilePerPage) {
    const QString settings = folder.path() + "/";
    EXPECT_TRUE(preview::Display2(recorder, "N", info, settings).isEmpty()); // no pages, no files
    EXPECT_FALSE(QDir(settings + "MetaFile").exists());

    record(3);
    const QStringList wmf = preview::Display2(recorder, "N", info, settings);
    EXPECT_EQ(wmf, QStringList({settings + "MetaFile/N-1.WMF", settings + "MetaFile/N-2.WMF",
                                settings + "MetaFile/N-3.WMF"}));
    const QStringList jpg = preview::Display3(recorder, "N", info, settings);
    EXPECT_EQ(jpg, QStringList({settings + "MetaFile/N-1.jpg", settings + "MetaFile/N-2.jpg",
                                settings + "MetaFile/N-3.jpg"}));
    for (const QString& path : wmf + jpg)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // File names count from one and pages from zero: the second path, N-2.WMF, must hold the bytes
    // of GetPage(1).
    QFile page2(wmf[1]);
    ASSERT_TRUE(page2.open(QIODevice::ReadOnly));
    EXPECT_EQ(page2.readAll(), preview::exportSheetWmf(recorder.GetPage(1), info));

    // The folder comes back when it was deleted; a file of the name is replaced.
    ASSERT_TRUE(QDir(settings + "MetaFile").removeRecursively());
    QDir().mkpath(settings + "MetaFile");
    QFile old(settings + "MetaFile/N-1.jpg");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(QDir(settings + "MetaFile").removeRecursively());
    preview::Display3(recorder, "N", info, settings);
    QImage back(settings + "MetaFile/N-1.jpg");
    EXPECT_FALSE(back.isNull());
    // The same QFile still has the path after the folder was removed and made again. Its three
    // bytes are no JPEG, so an image that loads afterwards proves that the file was replaced.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    preview::Display3(recorder, "N", info, settings);
    EXPECT_FALSE(QImage(settings + "MetaFile/N-1.jpg").isNull());
}

TEST_F(PageExport, AFolderThatCannotBeMadeStopsTheExport) {
    record(1);
    QFile blocker(folder.path() + "/MetaFile");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    // The folder is given without a closing slash here, so the blocking file is met just when the
    // export puts the separator in itself.
    EXPECT_THROW(preview::Display2(recorder, "N", info, folder.path()), preview::ExportError);
    EXPECT_THROW(preview::Display3(recorder, "N", info, folder.path()), preview::ExportError);
}

// The pages go only into a real folder "MetaFile": one of that name that
// is a link stops the export, and a page's name that is a link is
// replaced; what a link names stays as it was.
TEST_F(PageExport, NoPageGoesThroughALink) {
    record(1);
    QTemporaryDir outside;
    const QString secret = outside.path() + "/secret.jpg";
    QFile theirs(secret);
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    theirs.write("theirs");
    theirs.close();
    const QString settings = folder.path() + "/";
    ASSERT_TRUE(QFile::link(outside.path(), settings + "MetaFile"));
    EXPECT_THROW(preview::Display3(recorder, "N", info, settings), preview::ExportError);
    // The exception alone would not rule out a page written through the link before it was thrown;
    // the listing does.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"secret.jpg"});

    // Removes the link itself; the folder outside and its file stay for the second half, where the
    // page's name is the link.
    ASSERT_TRUE(QFile::remove(settings + "MetaFile"));
    ASSERT_TRUE(QDir().mkpath(settings + "MetaFile"));
    ASSERT_TRUE(QFile::link(secret, settings + "MetaFile/N-1.jpg"));
    preview::Display3(recorder, "N", info, settings);
    EXPECT_FALSE(QFileInfo(settings + "MetaFile/N-1.jpg").isSymLink());
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "theirs");
}

TEST_F(PageExport, AnIndependentReaderOpensTheMetafile) {
    const QString reader = QStandardPaths::findExecutable("wmf2svg");
    // The skip leaves the test at once, so a machine without the converter reports it as skipped
    // and not as failed.
    if (reader.isEmpty()) GTEST_SKIP() << "wmf2svg is not installed";
    record(1);
    const QStringList files = preview::Display2(recorder, "N", info, folder.path());
    QProcess run;
    run.start(reader, {"-o", folder.path() + "/out.svg", files[0]});
    ASSERT_TRUE(testing_support::finishWithCode(run, 30000));
    QFile svg(folder.path() + "/out.svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
}
