#pragma once
// Pictures of recorded pages for any preview sender: the sheet shown in the
// preview window at a zoom, and every page written as a placeable metafile
// or a JPEG file into "MetaFile/" for mail attachments.
#include "preview/page_recorder.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace preview {

// A page file that could not be written.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Printer pixels in screen pixels through the page's physical size, counted
// in hundredths of a millimetre of the printer's whole-millimetre printable
// size.
QSize screenSize(const QSize& printerPixels, const PrinterPageInfo& info, int screenDpi = 96);

// The sheet with its shadow, white paper, dotted printable-area frame and
// the page inside, at zoom (screen pixels times zoom).
QSize previewSheetSize(const PrinterPageInfo& info, double zoom, int screenDpi = 96);
QImage previewSheetImage(const RecordedPage& page, const PrinterPageInfo& info, double zoom,
                         int screenDpi = 96);

// The plain white sheet with the page at the printer's offsets, at natural size.
QImage exportSheetImage(const RecordedPage& page, const PrinterPageInfo& info, int screenDpi = 96);
QByteArray exportSheetWmf(const RecordedPage& page, const PrinterPageInfo& info);
// Baseline JPEG at quality 90; throws ExportError when libjpeg fails.
QByteArray encodeJpeg(const QImage& image, int quality = 90);

// page is 1-based; an empty image when the recorder holds no such page.
QImage Display(const TPrintPreview& recorder, int page, double zoom, const PrinterPageInfo& info);
// Every page as folder + "MetaFile/" + name + "-" + n + ".WMF" (or ".jpg"),
// replacing files of that name; the paths written, in page order. A page
// that cannot be written throws ExportError; the pages before it stay.
QStringList Display2(const TPrintPreview& recorder, const QString& name, const PrinterPageInfo& info,
                     const QString& settingsFolder);
QStringList Display3(const TPrintPreview& recorder, const QString& name, const PrinterPageInfo& info,
                     const QString& settingsFolder);

} // namespace preview
