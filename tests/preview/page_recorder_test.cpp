/*
 * Checks the page recorder from both ends: the order of BeginDoc, NewPage and EndDoc with the
 * messages for calls out of turn, and the recorded operations with their replay through a painter.
 * While a document is being recorded its canvas can be fetched and its pages cannot; after EndDoc
 * it is the other way round. The tests therefore draw first, end the document and then look at the
 * pages. Each test builds its own recorder, so nothing carries over between them.
 */
#include "preview/page_recorder.h"

#include "ink.h"
#include "preview_fixture.h"

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

using preview::EPrintPreviewError;
using preview::TPrintPreview;

namespace {

// The recorder is built directly in the caller's variable. Its lambda captures nothing, so it
// stays valid after this function has returned.
TPrintPreview recorder() {
    return TPrintPreview([] { return preview_test::a4At600(); });
}

// Turns the outcome of a call into a text that a table can compare: a call that returns gives "(no
// error)". Exceptions of other types are not caught and fail the test.
std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const EPrintPreviewError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(PageRecorder, RefusedCallsGiveTheirMessagesAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(TPrintPreview&)> setup;
        std::function<void(TPrintPreview&)> call;
        const char* message;
        int pagesAfter;
        bool printingAfter;
    };
    // The three starting states: untouched, recording on page two, and ended with two pages.
    // BeginDoc opens the first page, so one NewPage is enough for two.
    auto none = [](TPrintPreview&) {};
    auto recording = [](TPrintPreview& p) {
        p.BeginDoc();
        p.NewPage();
    };
    auto ended = [](TPrintPreview& p) {
        p.BeginDoc();
        p.NewPage();
        p.EndDoc();
    };
    // The messages are compared to the letter, with prefixes that differ from one refusal to the
    // next. Indexes -1 and 2 lie just outside the two pages 0 and 1.
    const Case cases[] = {
        {"page of new", none, [](TPrintPreview& p) { p.GetPage(0); },
         "TPrinterCanvas.GetPage: Index is out of Range", 0, false},
        {"new page idle", none, [](TPrintPreview& p) { p.NewPage(); }, "TPrintPreview.NewPage: not Printing",
         0, false},
        {"end idle", none, [](TPrintPreview& p) { p.EndDoc(); }, "TPrintPreview.EndDoc: not Printing", 0,
         false},
        {"canvas idle", none, [](TPrintPreview& p) { p.GetCanvas(); },
         "TPrintPreview.GetCanvas: not Printing", 0, false},
        {"second end", ended, [](TPrintPreview& p) { p.EndDoc(); }, "TPrintPreview.EndDoc: not Printing", 2,
         false},
        {"canvas after end", ended, [](TPrintPreview& p) { p.GetCanvas(); },
         "TPrintPreview.GetCanvas: not Printing", 2, false},
        {"begin twice", recording, [](TPrintPreview& p) { p.BeginDoc(); },
         "TPrintPreview: BeginDoc: Already Printing", 2, true},
        {"page while recording", recording, [](TPrintPreview& p) { p.GetPage(0); },
         "TPrinterPreview.GetPage: Pages cannot be used when printing", 2, true},
        {"page -1", ended, [](TPrintPreview& p) { p.GetPage(-1); },
         "TPrinterCanvas.GetPage: Index is out of Range", 2, false},
        {"page 2 of 2", ended, [](TPrintPreview& p) { p.GetPage(2); },
         "TPrinterCanvas.GetPage: Index is out of Range", 2, false},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each row keeps the state of one row out of the next. The count and
        // the printing flag are checked after the refusal, to show that it changed neither.
        TPrintPreview p = recorder();
        c.setup(p);
        EXPECT_EQ(messageOf([&] { c.call(p); }), c.message) << c.name;
        EXPECT_EQ(p.PageCount(), c.pagesAfter) << c.name;
        EXPECT_EQ(p.Printing(), c.printingAfter) << c.name;
    }
}

TEST(PageRecorder, PageCountsFollowThePrinterProtocol) {
    TPrintPreview p = recorder();
    EXPECT_EQ(p.PageCount(), 0);
    p.BeginDoc();
    EXPECT_EQ(p.PageCount(), 1);
    p.EndDoc();
    EXPECT_EQ(p.PageCount(), 1);
    // A document that is ended without drawing still has its one page, with an empty list of
    // operations.
    EXPECT_TRUE(p.GetPage(0).ops().empty());

    p.BeginDoc();
    p.GetCanvas().textOut(10, 10, QStringLiteral("一"));
    p.NewPage();
    p.GetCanvas().textOut(10, 10, QStringLiteral("二"));
    // Opens a third page on which nothing is drawn; it counts all the same, so the document has
    // three pages.
    p.NewPage();
    p.EndDoc();
    ASSERT_EQ(p.PageCount(), 3);
    EXPECT_EQ(p.GetPage(0).texts().at(0).text, QStringLiteral("一"));
    EXPECT_EQ(p.GetPage(1).texts().at(0).text, QStringLiteral("二"));
    EXPECT_TRUE(p.GetPage(2).ops().empty());
    // A page is as large as the printable area, 4725 x 6800, not the paper of 4961 x 7016.
    EXPECT_EQ(p.GetPage(0).size(), QSize(4725, 6800));

    p.BeginDoc(); // discards the earlier document
    EXPECT_EQ(p.PageCount(), 1);
    p.EndDoc();
    EXPECT_TRUE(p.GetPage(0).ops().empty());
}

TEST(PageRecorder, DrawingStateGoesOnToTheNextPageOnly) {
    TPrintPreview p = recorder();
    p.BeginDoc();
    EXPECT_EQ(p.GetCanvas().fontSize(), 9);
    // The height is points x dpi / 72 with a minus sign: 9 x 600 / 72 = 75. The 18 points set
    // below give 150 in the same way.
    EXPECT_EQ(p.GetCanvas().font.height, -75); // 9 points at 600 dpi
    p.GetCanvas().setFontSize(18);
    p.GetCanvas().font.bold = true;
    p.GetCanvas().font.color = Qt::green;
    p.GetCanvas().pen.width = 8;
    p.NewPage();
    platform::Canvas& second = p.GetCanvas();
    EXPECT_EQ(second.fontSize(), 18);
    EXPECT_TRUE(second.font.bold);
    EXPECT_EQ(second.font.color, QColor(Qt::green));
    EXPECT_EQ(second.pen.width, 8);
    second.textOut(5, 6, QStringLiteral("控"));
    // The canvas is used up to this point and not after it, since EndDoc closes it and opens the
    // pages for reading.
    p.EndDoc();
    const auto texts = p.GetPage(1).texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].at, QPoint(5, 6));
    EXPECT_EQ(texts[0].font.height, -150);
    EXPECT_TRUE(texts[0].font.bold);

    // A new document starts again from the default font: the 18 points and the bold of the last
    // one do not pass over to it.
    p.BeginDoc();
    EXPECT_EQ(p.GetCanvas().fontSize(), 9);
    EXPECT_FALSE(p.GetCanvas().font.bold);
    p.EndDoc();
}

TEST(PageRecorder, RecordsTextsLinesAndShapesWithTheirState) {
    TPrintPreview p = recorder();
    p.BeginDoc();
    preview_test::drawScene(p.GetCanvas());
    p.EndDoc();
    const preview::RecordedPage& page = p.GetPage(0);
    // The order is text, box, line, text. Moving the pen records nothing by itself, and the
    // indexes 1 and 2 below depend on this.
    ASSERT_EQ(page.ops().size(), 4u);
    const auto texts = page.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, QStringLiteral("納　品　書"));
    EXPECT_EQ(texts[0].at, QPoint(300, 200));
    EXPECT_EQ(texts[0].font.name, QStringLiteral("ＭＳ ゴシック"));
    // 20 x 600 / 72 is 166.67, rounded to 167.
    EXPECT_EQ(texts[0].font.height, -167);
    // The scene turns bold on after this text. That it reads false here shows that an operation
    // keeps the state of the moment it was drawn.
    EXPECT_FALSE(texts[0].font.bold);
    EXPECT_EQ(texts[1].at, QPoint(1700, 360));
    EXPECT_TRUE(texts[1].font.bold);
    const auto* box = std::get_if<preview::RectOp>(&page.ops()[1]);
    ASSERT_NE(box, nullptr);
    // The scene gives the right and bottom edges, the record a width and height: 2700 - 250 = 2450
    // and 1550 - 830 = 720.
    EXPECT_EQ(box->rect, QRect(250, 830, 2450, 720));
    EXPECT_EQ(box->corner, QSize(30, 30));
    EXPECT_EQ(box->pen.width, 8);
    // The scene's colour number 32768 is 0x008000, which has 128 in the green byte.
    EXPECT_EQ(box->pen.color, QColor(0, 128, 0));
    const auto* rule = std::get_if<preview::LineOp>(&page.ops()[2]);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->from, QPoint(250, 950));
    EXPECT_EQ(rule->to, QPoint(2700, 950));
    EXPECT_EQ(rule->pen.width, 2);
}

TEST(PageRecorder, APrinterErrorPassesToTheCaller) {
    bool fail = false;
    // The flag is captured by reference, so setting it later makes the next question about the
    // printer throw. NewPage asks again, which is why the error comes out there.
    TPrintPreview p([&] {
        if (fail) throw std::runtime_error("no printer");
        return preview_test::a4At600();
    });
    p.BeginDoc();
    fail = true;
    EXPECT_THROW(p.NewPage(), std::runtime_error);
    // The failed NewPage added no page, and the recording is still open, so EndDoc below is
    // accepted.
    EXPECT_EQ(p.PageCount(), 1);
    fail = false;
    p.EndDoc();
}

TEST(PageReplay, ReplayDrawsWhatDirectDrawingDraws) {
    // Large enough for the whole scene, whose box ends at 2700 across and 1550 down.
    const QSize size(3000, 1800);
    QImage direct(size, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read or compared.
        QPainter painter(&direct);
        platform::PainterCanvas canvas(painter, 600);
        preview_test::drawScene(canvas);
    }
    TPrintPreview p = recorder();
    p.BeginDoc();
    preview_test::drawScene(p.GetCanvas());
    p.EndDoc();
    QImage replayed(size, QImage::Format_RGB32);
    replayed.fill(Qt::white);
    {
        QPainter painter(&replayed);
        // A target of the page's own size means a scale of one, which the comparison pixel by
        // pixel needs.
        p.GetPage(0).draw(painter, QRect(QPoint(0, 0), p.GetPage(0).size()));
    }
    const QRect inkDirect = ink::bounds(direct, qRgb(255, 255, 255));
    ASSERT_FALSE(inkDirect.isEmpty());
    // Comparing the bounds first gives a failure that shows where the ink moved; the full
    // comparison after it says just yes or no.
    EXPECT_EQ(ink::bounds(replayed, qRgb(255, 255, 255)), inkDirect);
    EXPECT_TRUE(replayed == direct);

    // Half the size: everything at half its place.
    QImage half(size / 2, QImage::Format_RGB32);
    half.fill(Qt::white);
    {
        QPainter painter(&half);
        const QSize s = p.GetPage(0).size();
        p.GetPage(0).draw(painter, QRect(0, 0, s.width() / 2, s.height() / 2));
    }
    const QRect inkHalf = ink::bounds(half, qRgb(255, 255, 255));
    // Scaled strokes and glyphs are rounded afresh, so the edges may differ from half the place by
    // up to three pixels.
    EXPECT_NEAR(inkHalf.left(), inkDirect.left() / 2, 3);
    EXPECT_NEAR(inkHalf.top(), inkDirect.top() / 2, 3);
    EXPECT_NEAR(inkHalf.right(), inkDirect.right() / 2, 3);
    EXPECT_NEAR(inkHalf.bottom(), inkDirect.bottom() / 2, 3);
}

TEST(PageReplay, ThePainterClipIsIgnoredWhileDrawingAndKeptAfterwards) {
    TPrintPreview p = recorder();
    p.BeginDoc();
    p.GetCanvas().brush.color = Qt::black;
    p.GetCanvas().fillRect(0, 0, 2000, 150);
    p.EndDoc();
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRegion clip(0, 0, 10, 10);
    painter.setClipRegion(clip);
    // The scale is 1/50, which makes the bar of 2000 x 150 about 40 x 3 pixels. It thus covers
    // both probed points, while the clip ends at 10.
    p.GetPage(0).draw(painter, QRect(0, 0, 4725 / 50, 6800 / 50));
    EXPECT_TRUE(painter.hasClipping());
    EXPECT_EQ(painter.clipRegion(), clip);
    painter.end();
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));  // inside the old clip
    EXPECT_EQ(image.pixel(30, 1), qRgb(0, 0, 0)); // outside it
}
