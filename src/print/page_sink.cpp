#include "print/page_sink.h"

#include "platform/printer_wrapper.h"
#include "preview/page_recorder.h"

#include <QPainter>
#include <stdexcept>

namespace print {

PageSink::~PageSink() = default;

preview::PrinterPageInfo printerPageInfo(const platform::PrinterWrapper& printer) {
    preview::PrinterPageInfo info;
    const QSize printable = printer.pageSizePixels();
    const int dpi = printer.resolution();
    info.PrintableWidthPx = printable.width();
    info.PrintableHeightPx = printable.height();
    info.DpiX = info.DpiY = dpi;
    QSize paper = printable;
    const QList<QPageSize> sizes = printer.paperSizes();
    const int index = printer.paperSizeIndex();
    if (index >= 0 && index < sizes.size()) {
        paper = sizes.at(index).sizePixels(dpi);
        if (printer.orientation() == platform::PageOrientation::Landscape) paper.transpose();
    }
    paper = paper.expandedTo(printable);
    info.PaperWidthPx = paper.width();
    info.PaperHeightPx = paper.height();
    // The printer tells its printable area, not where it lies on the paper:
    // the margins are taken as equal on both sides.
    info.OffsetLeftPx = (paper.width() - printable.width()) / 2;
    info.OffsetTopPx = (paper.height() - printable.height()) / 2;
    return info;
}

PrinterSink::PrinterSink(platform::PrinterWrapper& printer) : printer_(printer) {}

PrinterSink::~PrinterSink() {
    // A job left open by an exception that passed every handler must not
    // keep the device (or a half PDF file).
    if (printer_.printing()) printer_.abortDoc();
}

bool PrinterSink::beginDoc() {
    canvas_.reset();
    return printer_.beginDoc(QString());
}

platform::Canvas& PrinterSink::canvas() {
    QPainter* painter = printer_.canvas();
    if (!painter) throw std::runtime_error("printer: no document open");
    if (!canvas_) {
        // Same starting state as a recorded page, so that paper and preview
        // agree even where a layout relies on what the canvas starts with.
        canvas_ = std::make_unique<platform::PainterCanvas>(*painter, printer_.resolution());
        canvas_->setFontSize(9);
    }
    return *canvas_;
}

void PrinterSink::newPage() {
    if (!printer_.newPage()) throw std::runtime_error("printer: the next page could not be started");
    // The drawing state goes on from the page before, as on a recorded page.
    if (canvas_) {
        auto next = std::make_unique<platform::PainterCanvas>(*printer_.canvas(), printer_.resolution());
        next->copyStateFrom(*canvas_);
        canvas_ = std::move(next);
    }
}

void PrinterSink::endDoc() {
    canvas_.reset();
    if (!printer_.endDoc()) throw std::runtime_error("printer: the document could not be finished");
}

void PrinterSink::abortDoc() {
    canvas_.reset();
    printer_.abortDoc();
}

bool RecorderSink::beginDoc() {
    if (appending_)
        recorder_.ContinueDoc();
    else
        recorder_.BeginDoc();
    return true;
}

platform::Canvas& RecorderSink::canvas() {
    return recorder_.GetCanvas();
}

void RecorderSink::newPage() {
    recorder_.NewPage();
}

void RecorderSink::endDoc() {
    recorder_.EndDoc();
}

void RecorderSink::abortDoc() {
    // The pages drawn so far stay; what matters is that the recorder is no
    // longer recording, or every later preview would be refused.
    if (recorder_.Printing()) recorder_.EndDoc();
}

} // namespace print
