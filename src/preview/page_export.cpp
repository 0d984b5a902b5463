/*
 * Turns recorded pages into pictures and files. A sheet routine draws the paper and replays the
 * page in printer pixels; renderSheet scales that onto an image of screen size, while the metafile
 * path hands the export drawing to a WmfCanvas. Exports run through exportPages, which encodes a
 * page, opens the folder and writes the file before it takes the next page. The recorder must have
 * ended its document first, since GetPage throws while one is being recorded.
 */
#include "preview/page_export.h"

#include "platform/folders.h"
#include "platform/open_folder.h"
#include "preview/wmf_writer.h"

#include <QPainter>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace preview {

namespace {

// The shadow, paper and frame of the preview picture lie this many printer
// pixels apart.
constexpr int kBorder = 50;

// Three roundings in a fixed order: the printable length to whole millimetres, the asked length to
// hundredths, then to screen pixels. With 4760 printable pixels at 600 dpi, 201.51 mm becomes 202;
// 4960 paper pixels are then 21049 hundredths and, at 96 dpi, 796 pixels. A direct 4960 * 96 / 600
// would give 794. A missing printable size or resolution yields 0, which renderSheet turns into a
// null image.
int toScreen(int pixels, int printablePixels, int dpi, int screenDpi) {
    if (printablePixels <= 0 || dpi <= 0) return 0;
    const long long wholeMm = std::llround(printablePixels * 25.4 / dpi);
    const long long hundredths = std::llround(double(pixels) * wholeMm * 100 / printablePixels);
    return int(std::llround(double(hundredths) * screenDpi / 2540));
}

// Painted back to front: the shadow from 100, the paper from 50 over it, then the frame and the
// page. Recorded coordinates start at the printable area's corner, so the page is replayed at the
// frame's top left, not at the paper's.
void drawPreviewSheet(platform::Canvas& canvas, const RecordedPage& page, const PrinterPageInfo& info) {
    canvas.brush.color = QColor(0x80, 0x80, 0x80);
    canvas.fillRect(2 * kBorder, 2 * kBorder, info.PaperWidthPx + 2 * kBorder,
                    info.PaperHeightPx + 2 * kBorder);
    canvas.brush.color = Qt::white;
    canvas.rectangle(kBorder, kBorder, info.PaperWidthPx + kBorder, info.PaperHeightPx + kBorder);
    const int left = info.OffsetLeftPx + kBorder, top = info.OffsetTopPx + kBorder;
    canvas.pen.style = platform::PenStyle::Dot;
    canvas.rectangle(left, top, left + info.PrintableWidthPx, top + info.PrintableHeightPx);
    canvas.pen.style = platform::PenStyle::Solid;
    page.play(canvas, QPoint(left, top));
}

void drawExportSheet(platform::Canvas& canvas, const RecordedPage& page, const PrinterPageInfo& info) {
    // The outline lies off the sheet, so the paper is white edge to edge.
    canvas.brush.color = Qt::white;
    canvas.rectangle(-20, -20, info.PaperWidthPx + 20, info.PaperHeightPx + 20);
    page.play(canvas, QPoint(info.OffsetLeftPx, info.OffsetTopPx));
}

// Draws a sheet given in printer pixels (nominal) onto an image of the given size.
template <typename Draw> QImage renderSheet(const QSize& size, const QSize& nominal, int dpi, Draw draw) {
    if (size.isEmpty() || nominal.isEmpty()) return QImage();
    // Drawn in 32 bits, which the raster engine fills and blends on its fast
    // paths; the JPEG encoder takes its 24 bits from it.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(double(size.width()) / nominal.width(), double(size.height()) / nominal.height());
    platform::PainterCanvas canvas(painter, dpi);
    draw(canvas);
    return image;
}

// mgr must stay the first member: libjpeg hands back only a pointer to it, which jpegErrorExit
// casts to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's own handler ends the process, and error_exit must not return; the jump goes back to
// the setjmp in compressRgb.
void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Kept free of C++ objects, since libjpeg leaves through longjmp on error.
bool compressRgb(const unsigned char* pixels, int width, int height, int stride, int quality,
                 unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegErrorExit;
    // Set before jpeg_create_compress, since that call can already fail and needs a valid jump
    // target.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With *out null on entry libjpeg allocates the buffer itself; it belongs to the caller, who
    // releases it with free.
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and also reset the quality, so the colour space is set
    // before this call and the quality after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are stride bytes apart, not width * 3: QImage pads them to 4 bytes, so 795 pixels
        // take 2388 bytes instead of 2385. next_scanline is advanced by jpeg_write_scanlines,
        // which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(cinfo.next_scanline) * size_t(stride));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

platform::OpenFolder exportFolder(const QString& settingsFolder) {
    // Only a real folder of that name: a link there would take the pages
    // elsewhere.
    platform::OpenFolder folder = platform::OpenFolder(platform::withTrailingSlash(settingsFolder))
                                      .ensureFolder(QStringLiteral("MetaFile"));
    if (!folder.isOpen())
        throw ExportError(QStringLiteral("Cannot create %1").arg(folder.path()).toStdString());
    return folder;
}

// Files count from 1 and the recorder from 0, so GetPage(0) becomes name-1. Encoding comes first,
// so a page that fails there leaves no file of its own. With no pages the list is empty and the
// folder is not touched.
template <typename Encode>
QStringList exportPages(const TPrintPreview& recorder, const QString& name, const QString& settingsFolder,
                        const QString& extension, Encode encode) {
    QStringList written;
    for (int n = 1; n <= recorder.PageCount(); ++n) {
        const QByteArray bytes = encode(recorder.GetPage(n - 1));
        const platform::OpenFolder folder = exportFolder(settingsFolder);
        const QString file = name + "-" + QString::number(n) + extension;
        // A new file renamed over the name: a link there is replaced.
        if (!folder.writeFile(file, bytes, platform::FileAccess::Usual))
            throw ExportError(
                QStringLiteral("Cannot create file \"%1\".").arg(folder.pathOf(file)).toStdString());
        written << folder.pathOf(file);
    }
    return written;
}

} // namespace

QSize screenSize(const QSize& printerPixels, const PrinterPageInfo& info, int screenDpi) {
    return QSize(toScreen(printerPixels.width(), info.PrintableWidthPx, info.DpiX, screenDpi),
                 toScreen(printerPixels.height(), info.PrintableHeightPx, info.DpiY, screenDpi));
}

// The three borders are the margin before the paper, the shadow's offset and the margin behind the
// shadow. For 4960 paper pixels, 4760 of them printable at 600 dpi, 5110 pixels make 820 on a 96
// dpi screen and 615 at zoom 0.75.
QSize previewSheetSize(const PrinterPageInfo& info, double zoom, int screenDpi) {
    const QSize natural =
        screenSize(QSize(info.PaperWidthPx + 3 * kBorder, info.PaperHeightPx + 3 * kBorder), info, screenDpi);
    // Halves go to the even neighbour.
    return QSize(int(std::nearbyint(natural.width() * zoom)), int(std::nearbyint(natural.height() * zoom)));
}

QImage previewSheetImage(const RecordedPage& page, const PrinterPageInfo& info, double zoom, int screenDpi) {
    // The nominal size must carry the same three borders as previewSheetSize, or the sheet would
    // be stretched or cut.
    return renderSheet(previewSheetSize(info, zoom, screenDpi),
                       QSize(info.PaperWidthPx + 3 * kBorder, info.PaperHeightPx + 3 * kBorder), info.DpiY,
                       [&](platform::Canvas& canvas) { drawPreviewSheet(canvas, page, info); });
}

QImage exportSheetImage(const RecordedPage& page, const PrinterPageInfo& info, int screenDpi) {
    const QSize paper(info.PaperWidthPx, info.PaperHeightPx);
    return renderSheet(screenSize(paper, info, screenDpi), paper, info.DpiY,
                       [&](platform::Canvas& canvas) { drawExportSheet(canvas, page, info); });
}

QByteArray exportSheetWmf(const RecordedPage& page, const PrinterPageInfo& info) {
    const QSize paper(info.PaperWidthPx, info.PaperHeightPx);
    // The canvas takes the paper both in printer pixels, in which the page is drawn, and in pixels
    // at 96 dpi, the natural size of the sheet.
    WmfCanvas canvas(paper, screenSize(paper, info, 96), info.DpiY);
    drawExportSheet(canvas, page, info);
    return canvas.finish();
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    // renderSheet returns a null image for an empty sheet size; here that becomes an error instead
    // of an empty file.
    if (image.isNull()) throw ExportError("No picture to write as JPEG");
    // RGB888 stores red, green, blue in that byte order, as JCS_RGB with three components expects.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok = compressRgb(rgb.constBits(), rgb.width(), rgb.height(), int(rgb.bytesPerLine()), quality,
                                &out, &size);
    QByteArray bytes;
    if (ok) bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    // Reached on success and failure alike, after the bytes are copied and before the throw; free
    // accepts a null pointer.
    std::free(out);
    if (!ok) throw ExportError("JPEG compression failed");
    return bytes;
}

QImage Display(const TPrintPreview& recorder, int page, double zoom, const PrinterPageInfo& info) {
    if (page < 1 || page > recorder.PageCount()) return QImage();
    return previewSheetImage(recorder.GetPage(page - 1), info, zoom);
}

QStringList Display2(const TPrintPreview& recorder, const QString& name, const PrinterPageInfo& info,
                     const QString& settingsFolder) {
    return exportPages(recorder, name, settingsFolder, QStringLiteral(".WMF"),
                       [&](const RecordedPage& page) { return exportSheetWmf(page, info); });
}

QStringList Display3(const TPrintPreview& recorder, const QString& name, const PrinterPageInfo& info,
                     const QString& settingsFolder) {
    return exportPages(recorder, name, settingsFolder, QStringLiteral(".jpg"),
                       [&](const RecordedPage& page) { return encodeJpeg(exportSheetImage(page, info)); });
}

} // namespace preview
