// The 5- and 7-line slips on A5 pages: across a page lying down as they are
// drawn, turned a quarter onto a page standing up, in both cases at their
// own size and proportions, the slip number clear of its caption.
#include "platform/canvas.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/slip_layout.h"
#include "run_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QTransform>
#include <optional>

namespace {

using platform::PageOrientation;
using testing_support::writeBytes;

using Run = print::LayoutResult (*)(platform::PrinterWrapper&, print::PageSink&, const print::LayoutRequest&);

struct Layout {
    const char* name;
    Run run;
    double frameHeight;   // LU, the table's box: 2450 across
    int pictureSlipPages; // the six lines of the picture slip, one slip a page
};

const Layout kLayouts[] = {{"5-line", print::printFiveLine, 720, 2},
                           {"7-line", print::printSevenLine, 960, 1}};

// Where a recorded text lies on its page, from its point, font and direction.
QRectF textBox(const preview::TextOp& t) {
    const QFontMetricsF m(platform::qtFont(t.font));
    const qreal w = m.horizontalAdvance(platform::drawnText(t.text)) * t.font.widthScale;
    const qreal h = m.ascent() + m.descent();
    if (t.font.escapement == 900) return QRectF(t.at.x(), t.at.y() - w, h, w);
    return QRectF(QPointF(t.at), QSizeF(w, h));
}

std::optional<preview::TextOp> textOf(const preview::RecordedPage& page, const QString& text) {
    for (const auto& t : page.texts())
        if (t.text == text) return t;
    return std::nullopt;
}

// The largest rectangle of the page: the table's box.
QRect frameOf(const preview::RecordedPage& page) {
    QRect frame;
    for (const auto& op : page.ops())
        if (const auto* r = std::get_if<preview::RectOp>(&op))
            if (qint64(r->rect.width()) * r->rect.height() > qint64(frame.width()) * frame.height())
                frame = r->rect;
    return frame;
}

// A run whose dialog leaves the page as it comes, or turns it.
struct A5Run : print_fixture::LayoutRun {
    A5Run(const QString& ini, std::optional<PageOrientation> picked = std::nullopt) {
        writeBytes(dir.file("PRINT.ixi"), platform::toCp932(ini));
        printer.setDialogAnswer([picked](platform::PrinterSettings& s) {
            if (picked) s.orientation = *picked;
            return true;
        });
    }
};

TEST(A5Page, TheSlipNumberStandsClearOfItsCaptionWhicheverWayThePageLies) {
    const struct {
        const char* description;
        const char* ini;
        std::optional<PageOrientation> picked;
        bool turned;
    } cases[] = {
        {"printed across, paper fed upright", "[A5縦]=1\r\n", std::nullopt, false},
        {"printed upright, paper fed sideways", "[A5横]=1\r\n", std::nullopt, true},
        {"portrait picked in the dialog", "[A5縦]=1\r\n", PageOrientation::Portrait, true},
        {"landscape picked in the dialog", "[A5横]=1\r\n", PageOrientation::Landscape, false},
    };
    for (const Layout& layout : kLayouts)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ": " + c.description);
            A5Run run(c.ini, c.picked);
            ASSERT_EQ(layout.run(run.printer, run.previewSink, run.request(3)).outcome,
                      print::LayoutOutcome::Printed);
            ASSERT_EQ(run.recorder.PageCount(), 1);
            const preview::RecordedPage& page = run.recorder.GetPage(0);
            EXPECT_EQ(page.size().height() > page.size().width(), c.turned);

            const auto label = textOf(page, QStringLiteral("伝票№"));
            const auto number = textOf(page, QStringLiteral("1024"));
            ASSERT_TRUE(label && number);
            EXPECT_EQ(label->font.escapement, c.turned ? 900 : 0);
            EXPECT_EQ(number->font.escapement, c.turned ? 900 : 0);
            const QRectF labelBox = textBox(*label), numberBox = textBox(*number);
            EXPECT_FALSE(labelBox.intersects(numberBox))
                << "caption " << labelBox.x() << "," << labelBox.y() << " " << labelBox.width() << "x"
                << labelBox.height() << ", number " << numberBox.x() << "," << numberBox.y();
            // The number follows its caption in reading order.
            if (c.turned)
                EXPECT_LE(numberBox.bottom(), labelBox.top());
            else
                EXPECT_GE(numberBox.left(), labelBox.right());
            const QRectF sheet(QPointF(), QSizeF(page.size()));
            EXPECT_TRUE(sheet.contains(labelBox) && sheet.contains(numberBox));

            // Across and down at one scale: the table's box keeps its shape.
            const QRect frame = frameOf(page);
            const double along = c.turned ? frame.height() : frame.width();
            const double down = c.turned ? frame.width() : frame.height();
            EXPECT_NEAR((along / 2450) / (down / layout.frameHeight), 1.0, 0.01);
        }
}

// The slip on a page standing up is the slip on the page lying down, turned
// a quarter: the same texts, fonts, lines, boxes and pictures, at the same
// size, every point (x, y) at (y, page height - x).
TEST(A5Page, ASlipStandingUpIsTheSlipLyingDownTurned) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const QString settings = print_fixture::kPictureIni;
        A5Run across(settings + "[A5縦]=1\r\n");
        A5Run upright(settings + "[A5横]=1\r\n");
        auto request = across.request(0);
        request.slip = print_fixture::pictureSlip();
        request.settingsFolder = across.dir.path();
        ASSERT_EQ(layout.run(across.printer, across.previewSink, request).outcome,
                  print::LayoutOutcome::Printed);
        request.settingsFolder = upright.dir.path();
        ASSERT_EQ(layout.run(upright.printer, upright.previewSink, request).outcome,
                  print::LayoutOutcome::Printed);
        ASSERT_EQ(across.recorder.PageCount(), layout.pictureSlipPages);
        ASSERT_EQ(upright.recorder.PageCount(), across.recorder.PageCount());
        int images = 0;
        for (int p = 0; p < across.recorder.PageCount(); ++p) {
            const auto& a = across.recorder.GetPage(p);
            const auto& u = upright.recorder.GetPage(p);
            ASSERT_EQ(u.size(), a.size().transposed());
            const int height = u.size().height();
            const auto at = [&](const QPoint& q) { return QPoint(q.y(), height - q.x()); };
            const auto box = [&](const QRect& r) {
                return QRect(r.y(), height - r.x() - r.width(), r.height(), r.width());
            };
            ASSERT_EQ(u.ops().size(), a.ops().size()) << p;
            for (std::size_t i = 0; i < a.ops().size(); ++i) {
                SCOPED_TRACE(i);
                const auto& was = a.ops()[i];
                const auto& is = u.ops()[i];
                ASSERT_EQ(is.index(), was.index());
                if (const auto* t = std::get_if<preview::TextOp>(&was)) {
                    const auto& turned = std::get<preview::TextOp>(is);
                    auto font = t->font;
                    font.escapement = 900;
                    EXPECT_EQ(turned.text, t->text);
                    EXPECT_EQ(turned.at, at(t->at)) << t->text.toStdString();
                    EXPECT_TRUE(turned.font == font) << t->text.toStdString();
                    EXPECT_EQ(turned.brush, t->brush);
                } else if (const auto* l = std::get_if<preview::LineOp>(&was)) {
                    const auto& turned = std::get<preview::LineOp>(is);
                    EXPECT_EQ(turned.from, at(l->from));
                    EXPECT_EQ(turned.to, at(l->to));
                    EXPECT_EQ(turned.pen, l->pen);
                } else if (const auto* r = std::get_if<preview::RectOp>(&was)) {
                    const auto& turned = std::get<preview::RectOp>(is);
                    EXPECT_EQ(turned.rect, box(r->rect));
                    EXPECT_EQ(turned.corner, r->corner.transposed());
                    EXPECT_EQ(turned.pen, r->pen);
                    EXPECT_EQ(turned.brush, r->brush);
                } else if (const auto* f = std::get_if<preview::FillOp>(&was)) {
                    EXPECT_EQ(std::get<preview::FillOp>(is).rect, box(f->rect));
                    EXPECT_EQ(std::get<preview::FillOp>(is).brush, f->brush);
                } else if (const auto* img = std::get_if<preview::ImageOp>(&was)) {
                    ++images;
                    const auto& turned = std::get<preview::ImageOp>(is);
                    EXPECT_EQ(turned.target, box(img->target));
                    EXPECT_EQ(turned.image, img->image.transformed(QTransform().rotate(-90)));
                }
            }
        }
        EXPECT_GT(images, 0) << "the logo";
    }
}

// One PDF of each layout on a portrait A5 page through the printer, for a
// person to look at; each must come out as one page with its drawing.
TEST(A5Page, PdfOfEachLayoutOnAPageStandingUp) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        A5Run run(print_fixture::kPictureIni + "[A5横]=1\r\n");
        const QString path =
            QDir::current().filePath(QStringLiteral("a5-upright-%1.pdf").arg(QLatin1String(layout.name)));
        run.printer.setQueueFileName(path);
        auto request = run.request(0);
        request.slip = print_fixture::pictureSlip();
        ASSERT_EQ(layout.run(run.printer, run.printerSink, request).outcome, print::LayoutOutcome::Printed);
        EXPECT_EQ(run.printer.pagesBegun(), layout.pictureSlipPages);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(file.read(5) == "%PDF-");
        EXPECT_GT(file.size(), 10000);
    }
}

} // namespace
