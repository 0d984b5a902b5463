/*
 * Keeps what a layout draws as a list of operations and replays it on other canvases. BeginDoc or
 * ContinueDoc starts a page, GetCanvas gives the canvas that records into it, NewPage goes on to
 * the next and EndDoc makes the pages readable through GetPage. Recording and reading exclude each
 * other: calls in the wrong state throw EPrintPreviewError.
 */
#include "preview/page_recorder.h"

#include <QPainter>

namespace preview {

std::vector<TextOp> RecordedPage::texts() const {
    std::vector<TextOp> result;
    for (const PageOp& op : ops_)
        if (const auto* text = std::get_if<TextOp>(&op)) result.push_back(*text);
    return result;
}

// Operations run in the order they were recorded, so later ones cover earlier ones. Each sets the
// font, pen or brush it was recorded with, and the target keeps the last of them afterwards.
void RecordedPage::play(platform::Canvas& target, const QPoint& offset) const {
    for (const PageOp& op : ops_) {
        if (const auto* t = std::get_if<TextOp>(&op)) {
            target.font = t->font;
            target.brush = t->brush;
            target.textOut(t->at.x() + offset.x(), t->at.y() + offset.y(), t->text);
        } else if (const auto* l = std::get_if<LineOp>(&op)) {
            target.pen = l->pen;
            target.moveTo(l->from.x() + offset.x(), l->from.y() + offset.y());
            target.lineTo(l->to.x() + offset.x(), l->to.y() + offset.y());
        } else if (const auto* r = std::get_if<RectOp>(&op)) {
            target.pen = r->pen;
            target.brush = r->brush;
            const QRect at = r->rect.translated(offset);
            // The end edges are x + width and y + height, one more than QRect's right() and
            // bottom(): x 10 with width 5 gives 15, not 14.
            const int x2 = at.x() + at.width(), y2 = at.y() + at.height();
            if (r->corner.isEmpty())
                target.rectangle(at.x(), at.y(), x2, y2);
            else
                target.roundRect(at.x(), at.y(), x2, y2, r->corner.width(), r->corner.height());
        } else if (const auto* f = std::get_if<FillOp>(&op)) {
            target.brush = f->brush;
            const QRect at = f->rect.translated(offset);
            target.fillRect(at.x(), at.y(), at.x() + at.width(), at.y() + at.height());
        } else if (const auto* i = std::get_if<ImageOp>(&op)) {
            target.stretchDraw(i->target.translated(offset), i->image);
        }
    }
}

// Moved first and scaled second, so the target's corner is not scaled itself: with a corner at 100
// and a factor of 0.5, page x 200 lands on 200; the other order would give 150. A page without
// size is skipped, as it would divide by zero.
void RecordedPage::draw(QPainter& painter, const QRect& target) const {
    if (size_.isEmpty()) return;
    painter.save();
    painter.setClipping(false);
    painter.translate(target.topLeft());
    painter.scale(double(target.width()) / size_.width(), double(target.height()) / size_.height());
    platform::PainterCanvas canvas(painter, dpiY_);
    play(canvas);
    painter.restore();
}

// The operation holds its own font and brush, so changes made to the canvas later do not reach
// text already recorded.
void RecordingCanvas::textOut(int x, int y, const QString& text) {
    page_.append(TextOp{QPoint(x, y), text, font, brush});
}

void RecordingCanvas::stretchDraw(const QRect& target, const QImage& image) {
    if (image.isNull()) return;
    page_.append(ImageOp{target, image});
}

void RecordingCanvas::line(const QPoint& from, const QPoint& to) {
    page_.append(LineOp{from, to, pen});
}

void RecordingCanvas::drawRect(const QRect& r, const QSize& corner) {
    page_.append(RectOp{r, corner, pen, brush});
}

void RecordingCanvas::fill(const QRect& r) {
    page_.append(FillOp{r, brush});
}

TPrintPreview::TPrintPreview(std::function<PrinterPageInfo()> currentPrinter)
    : currentPrinter_(std::move(currentPrinter)) {}

TPrintPreview::~TPrintPreview() = default;

void TPrintPreview::BeginDoc() {
    if (printing_) throw EPrintPreviewError("TPrintPreview: BeginDoc: Already Printing");
    pages_.clear();
    printing_ = true;
    NewPage();
}

// Differs from BeginDoc only in keeping pages_; the new page follows the last one recorded.
void TPrintPreview::ContinueDoc() {
    if (printing_) throw EPrintPreviewError("TPrintPreview: BeginDoc: Already Printing");
    printing_ = true;
    NewPage();
}

void TPrintPreview::NewPage() {
    if (!printing_) throw EPrintPreviewError("TPrintPreview.NewPage: not Printing");
    // Asked before anything is added, so a throw here leaves the page list as it was.
    const PrinterPageInfo info = currentPrinter_();
    // Each page lives on the heap because the canvas holds a reference to it, which must survive
    // the vector growing.
    pages_.push_back(std::make_unique<RecordedPage>(QSize(info.PrintableWidthPx, info.PrintableHeightPx),
                                                    info.DpiX, info.DpiY));
    auto canvas = std::make_unique<RecordingCanvas>(*pages_.back());
    // Point sizes give the printer's pixel heights; the drawing state goes
    // on from the page before, only a document's first page starts afresh.
    canvas->setFontSize(9);
    if (canvas_) canvas->copyStateFrom(*canvas_);
    canvas_ = std::move(canvas);
}

void TPrintPreview::EndDoc() {
    if (!printing_) throw EPrintPreviewError("TPrintPreview.EndDoc: not Printing");
    // Without a canvas left over, the next document's first page has no state to copy in NewPage.
    canvas_.reset();
    printing_ = false;
}

platform::Canvas& TPrintPreview::GetCanvas() {
    if (!printing_) throw EPrintPreviewError("TPrintPreview.GetCanvas: not Printing");
    return *canvas_;
}

// index is 0-based. The reference holds until BeginDoc clears the pages or the recorder goes away.
const RecordedPage& TPrintPreview::GetPage(int index) const {
    if (printing_) throw EPrintPreviewError("TPrinterPreview.GetPage: Pages cannot be used when printing");
    if (index < 0 || index >= PageCount())
        throw EPrintPreviewError("TPrinterCanvas.GetPage: Index is out of Range");
    return *pages_[size_t(index)];
}

} // namespace preview
