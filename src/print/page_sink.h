#pragma once
// Where one print job goes: the printer, or the page recorder that the
// preview window shows. A layout draws the same way on both; the canvas is
// in the printer's device pixels in both.
#include "platform/canvas.h"
#include "preview/page_recorder.h"

#include <memory>

namespace platform {
class PrinterWrapper;
}
namespace preview {
class TPrintPreview;
}

namespace print {

// The page geometry of the printer's current choice, for the recorder: the
// printable area, the paper, the resolution.
preview::PrinterPageInfo printerPageInfo(const platform::PrinterWrapper& printer);

class PageSink {
public:
    virtual ~PageSink();
    // Begins the document with page 1 open; false when refused.
    virtual bool beginDoc() = 0;
    // The canvas of the page being drawn. Fetch it again after newPage.
    virtual platform::Canvas& canvas() = 0;
    virtual void newPage() = 0;
    virtual void endDoc() = 0;
    // A job that failed half-way: the printer drops the document, the
    // recorder stops recording (so that the next recording can begin).
    virtual void abortDoc() = 0;
    virtual bool isPreview() const = 0;
};

class PrinterSink : public PageSink {
public:
    explicit PrinterSink(platform::PrinterWrapper& printer);
    ~PrinterSink() override;
    bool beginDoc() override;
    platform::Canvas& canvas() override;
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;
    bool isPreview() const override { return false; }

private:
    platform::PrinterWrapper& printer_;
    std::unique_ptr<platform::Canvas> canvas_;
};

class RecorderSink : public PageSink {
public:
    // appending: the pages go after those already recorded (a second job
    // of the same preview) instead of replacing them.
    explicit RecorderSink(preview::TPrintPreview& recorder, bool appending = false)
        : recorder_(recorder), appending_(appending) {}
    bool beginDoc() override;
    platform::Canvas& canvas() override;
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;
    bool isPreview() const override { return true; }

private:
    preview::TPrintPreview& recorder_;
    bool appending_;
};

} // namespace print
