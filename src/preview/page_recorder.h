#pragma once
// The page recorder: the preview twins of the print layouts draw their pages
// here, in printer pixels with the printer's resolution, so that a recorded
// page shows exactly what the paper shows. A page is our own list of drawing
// operations, replayed onto the printer, the preview, a JPEG picture or a
// metafile file.
#include "platform/canvas.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

class QPainter;

namespace preview {

// The current printer's page geometry in printer pixels.
struct PrinterPageInfo {
    int PrintableWidthPx = 0;
    int PrintableHeightPx = 0;
    int PaperWidthPx = 0;
    int PaperHeightPx = 0;
    int DpiX = 0;
    int DpiY = 0;
    int OffsetLeftPx = 0;
    int OffsetTopPx = 0;
};

struct TextOp {
    QPoint at;
    QString text;
    platform::CanvasFont font;
    platform::CanvasBrush brush;
};
struct LineOp {
    QPoint from, to;
    platform::CanvasPen pen;
};
// rect spans the covered pixels; corner is empty for a square rectangle.
struct RectOp {
    QRect rect;
    QSize corner;
    platform::CanvasPen pen;
    platform::CanvasBrush brush;
};
struct FillOp {
    QRect rect;
    platform::CanvasBrush brush;
};
struct ImageOp {
    QRect target;
    QImage image;
};
using PageOp = std::variant<TextOp, LineOp, RectOp, FillOp, ImageOp>;

class RecordedPage {
public:
    // size: the printable area in printer pixels, the page's own frame.
    RecordedPage(const QSize& size, int dpiX, int dpiY) : size_(size), dpiX_(dpiX), dpiY_(dpiY) {}

    QSize size() const { return size_; }
    int dpiX() const { return dpiX_; }
    int dpiY() const { return dpiY_; }
    const std::vector<PageOp>& ops() const { return ops_; }
    std::vector<TextOp> texts() const;
    void append(PageOp op) { ops_.push_back(std::move(op)); }

    // Draws every operation on another canvas, moved by offset.
    void play(platform::Canvas& target, const QPoint& offset = QPoint()) const;
    // Draws the page stretched into target, ignoring the painter's clip for
    // the drawing and leaving it as it was afterwards.
    void draw(QPainter& painter, const QRect& target) const;

private:
    QSize size_;
    int dpiX_, dpiY_;
    std::vector<PageOp> ops_;
};

// Records what a layout draws into a page.
class RecordingCanvas : public platform::Canvas {
public:
    explicit RecordingCanvas(RecordedPage& page) : Canvas(page.dpiY()), page_(page) {}

    void textOut(int x, int y, const QString& text) override;
    void stretchDraw(const QRect& target, const QImage& image) override;

protected:
    void line(const QPoint& from, const QPoint& to) override;
    void drawRect(const QRect& r, const QSize& corner) override;
    void fill(const QRect& r) override;

private:
    RecordedPage& page_;
};

class EPrintPreviewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Same protocol as the printer: BeginDoc, the canvas of each page, NewPage
// between pages, EndDoc. A canvas fetched before NewPage is gone after it.
class TPrintPreview {
public:
    // currentPrinter: asked for the printer's geometry whenever a page is
    // started; whatever it throws passes to the caller.
    explicit TPrintPreview(std::function<PrinterPageInfo()> currentPrinter);
    ~TPrintPreview();

    void BeginDoc();
    // Begins recording again after the pages already recorded (one preview
    // made of two jobs); BeginDoc when nothing is recorded.
    void ContinueDoc();
    void NewPage();
    void EndDoc();
    platform::Canvas& GetCanvas();
    const RecordedPage& GetPage(int index) const;
    int PageCount() const { return int(pages_.size()); }
    bool Printing() const { return printing_; }

private:
    std::function<PrinterPageInfo()> currentPrinter_;
    bool printing_ = false;
    std::vector<std::unique_ptr<RecordedPage>> pages_;
    std::unique_ptr<RecordingCanvas> canvas_;
};

} // namespace preview
