/*
 * Takes the place of a real printer, sending each document's pages to a PDF file or discarding
 * them while recording what was asked. Page size, resolution and the opened device are all worked
 * out from applied_, the settings last handed to the device. For a document, openDevice creates
 * the device and records a job, deviceNewPage adds pages to it, and closeDevice destroys it, in
 * that order. File names and queue properties are read when a document opens, so a test sets them
 * before that.
 */
#include "fake_printer_wrapper.h"

#include <QFile>
#include <QPaintEngine>
#include <QPdfWriter>

namespace platform {

namespace {

// Takes every drawing and keeps nothing, so that a test can draw whole
// documents at 600 dpi without holding their pixels.
class NullPaintEngine : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating what an engine lacks, which would be
    // work spent on drawings that are dropped.
    NullPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    Type type() const override { return QPaintEngine::User; }
};

// Reports a size and a resolution but owns no pixels. The engine is mutable because paintEngine()
// is const yet must hand out a non-const pointer.
class NullPaintDevice : public QPaintDevice {
public:
    NullPaintDevice(QSize pixels, int dpi) : pixels_(pixels), dpi_(dpi) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return pixels_.width();
        case PdmHeight:
            return pixels_.height();
        case PdmWidthMM:
            // Derived from the pixels so that the metrics agree: 4961 pixels at 600 dpi come to
            // 210.02, reported as 210 mm.
            return qRound(pixels_.width() * 25.4 / dpi_);
        case PdmHeightMM:
            return qRound(pixels_.height() * 25.4 / dpi_);
        case PdmNumColors:
            return 0x7FFFFFFF;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi_;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize pixels_;
    int dpi_;
    mutable NullPaintEngine engine_;
};

QPageLayout::Orientation toQt(PageOrientation orientation) {
    return orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

FakePrinterWrapper::FakePrinterWrapper(const QStringList& installed) : installed_(installed) {
    selectDefault();
    applied_ = settings();
}

// Done here because virtual calls made from the base destructor would no longer reach this class's
// closeDevice.
FakePrinterWrapper::~FakePrinterWrapper() {
    abortDoc();
}

void FakePrinterWrapper::note(const QString& call) {
    log_ << call;
}

void FakePrinterWrapper::setPdfFileName(const QString& path) {
    pdfFileName_ = path;
}

void FakePrinterWrapper::setQueueFileName(const QString& path) {
    queueFileName_ = path;
}

void FakePrinterWrapper::setQueueDevice(int dpi, const QMarginsF& edgesMm) {
    queueDpi_ = dpi;
    queueEdgesMm_ = edgesMm;
}

void FakePrinterWrapper::setDialogAnswer(std::function<bool(PrinterSettings&)> answer) {
    dialogAnswer_ = std::move(answer);
}

// The applied settings keep their printer index, which from now on is looked up in the new list.
void FakePrinterWrapper::setInstalled(const QStringList& installed) {
    installed_ = installed;
}

void FakePrinterWrapper::setColorQueues(const QStringList& queues) {
    colorQueues_ = queues;
}

bool FakePrinterWrapper::colorSupportedBy(int printer) const {
    return isPdfEntry(printer) || colorQueues_.contains(installed_.value(printer));
}

QStringList FakePrinterWrapper::installedPrinters() const {
    return installed_;
}

int FakePrinterWrapper::defaultInstalledPrinter() const {
    return installed_.isEmpty() ? -1 : 0;
}

// The index one past the last queue is accepted too: with two queues, 0 to 2 have both sizes,
// while -1 and 3 have none.
QList<QPageSize> FakePrinterWrapper::paperSizesOf(int printer) const {
    if (printer < 0 || printer > installed_.size()) return {};
    return {QPageSize(QPageSize::A4), QPageSize(QPageSize::A5)};
}

void FakePrinterWrapper::applyToDevice(const PrinterSettings& settings) {
    applied_ = settings;
}

bool FakePrinterWrapper::execDialog(QWidget*, const QString&, PrinterSettings& settings, DialogFor use) {
    dialogUses_ << use;
    // The answer works on the caller's settings directly, so its changes remain there even when it
    // returns false.
    const bool ok = dialogAnswer_ ? dialogAnswer_(settings) : true;
    log_ << (ok ? QStringLiteral("setupDialog OK") : QStringLiteral("setupDialog cancelled"));
    return ok;
}

// Upright A4 on the PDF entry gives 210 / 25.4 * 600 = 4960.6, hence 4961 by 7016 pixels. A paper
// index outside the list counts as A4.
QSize FakePrinterWrapper::pageSizePixels() const {
    const QPageSize paper = paperSizesOf(applied_.printer).value(applied_.paper, QPageSize(QPageSize::A4));
    QSizeF mm = paper.size(QPageSize::Millimeter);
    if (applied_.orientation == PageOrientation::Landscape) mm.transpose();
    const int dpi = resolution();
    if (!isPdfEntry(applied_.printer)) {
        // The edges lie on the sheet as it is turned.
        mm -= QSizeF(queueEdgesMm_.left() + queueEdgesMm_.right(),
                     queueEdgesMm_.top() + queueEdgesMm_.bottom());
    }
    return QSize(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi));
}

int FakePrinterWrapper::resolution() const {
    return isPdfEntry(applied_.printer) ? kResolution : queueDpi_;
}

QPaintDevice* FakePrinterWrapper::openDevice(const QString& title) {
    const PrinterSettings& s = applied_;
    const bool pdf = isPdfEntry(s.printer);
    // Kept after this call because closeDevice needs the name to remove the file of an aborted
    // document.
    openFile_ = pdf ? pdfFileName_ : queueFileName_;
    if (openFile_.isEmpty()) {
        device_ = std::make_unique<NullPaintDevice>(pageSizePixels(), resolution());
    } else {
        auto writer = std::make_unique<QPdfWriter>(openFile_);
        writer->setResolution(resolution());
        writer->setTitle(title);
        const QMarginsF edges = pdf ? QMarginsF() : queueEdgesMm_;
        // The margins are the same edges that pageSizePixels() subtracts, so the area drawn on and
        // the size reported belong together.
        writer->setPageLayout(QPageLayout(paperSizesOf(s.printer).value(s.paper, QPageSize(QPageSize::A4)),
                                          toQt(s.orientation), edges, QPageLayout::Millimeter));
        device_ = std::move(writer);
    }
    // Size and resolution come from virtual calls, so a subclass's overrides show up in the job.
    // Colour counts only when it is both asked for and supported.
    jobs_ << Job{printerNames().value(s.printer), openFile_, resolution(), pageSizePixels(),
                 s.color && colorSupportedBy(s.printer)};
    pages_ = 1;
    return device_.get();
}

bool FakePrinterWrapper::deviceNewPage() {
    // A discarding device fails the cast and is only counted; a writer that cannot start a page
    // leaves the count as it was.
    if (auto* writer = dynamic_cast<QPdfWriter*>(device_.get()); writer && !writer->newPage()) return false;
    ++pages_;
    return true;
}

void FakePrinterWrapper::closeDevice(bool aborted) {
    // The writer must be gone before the removal, so that it no longer holds the file open or
    // writes to it.
    device_.reset();
    if (aborted && !openFile_.isEmpty()) QFile::remove(openFile_);
}

} // namespace platform
