/*
 * Turns canvas drawing calls into Windows metafile records and puts the file headers in front of
 * them at the end. A drawing method first selects the pen, brush or font it needs, then appends
 * its own record; tools, text colours and background mode are remembered so that unchanged ones
 * are not written again. Object slots are tracked as the player will assign them, because records
 * name objects by slot number alone. finish() comes last, since the headers hold the total size,
 * the largest record and the slot count.
 */
#include "preview/wmf_writer.h"

#include "platform/text_codec.h"

#include <QFontMetricsF>
#include <QtEndian>
#include <algorithm>

namespace preview {

namespace {

// Record functions of the Windows metafile format.
enum : quint16 {
    META_EOF = 0x0000,
    META_SETBKCOLOR = 0x0201,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_RECTANGLE = 0x041B,
    META_ROUNDRECT = 0x061C,
    META_TEXTOUT = 0x0521,
    META_SELECTOBJECT = 0x012D,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_STRETCHDIB = 0x0F43,
};

constexpr int kAnisotropic = 8;
constexpr int kTransparent = 1, kOpaque = 2;
constexpr quint32 kSrcCopy = 0x00CC0020;
// Text and face names are written as code page 932 bytes; this charset in the font record makes
// the player read them that way.
constexpr quint8 kShiftJisCharset = 128;
// Brush styles and the hatch of the cross-hatched fill.
constexpr int kBrushSolid = 0, kBrushNull = 1, kBrushHatched = 2, kBrushDibPattern = 6;
constexpr int kHatchDiagCross = 5;

// Builds parameter bytes by chained calls, numbers little-endian. Drawing records hold their
// arguments last to first, which is why callers pass y before x and height before width.
struct Params {
    QByteArray bytes;
    // Keeps the low 16 bits unchecked, which is why i16() clamps first: 40000 becomes 32767 there
    // but would read back as -25536 from here.
    Params& u16(int v) {
        const quint16 w = qToLittleEndian(quint16(v));
        bytes.append(reinterpret_cast<const char*>(&w), 2);
        return *this;
    }
    // Coordinates are 16-bit in this format.
    Params& i16(int v) { return u16(std::clamp(v, -32768, 32767)); }
    Params& u32(quint32 v) {
        const quint32 w = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&w), 4);
        return *this;
    }
    Params& u8(int v) {
        bytes.append(char(v));
        return *this;
    }
    Params& raw(const QByteArray& b) {
        bytes.append(b);
        return *this;
    }
};

int penStyleCode(platform::PenStyle style) {
    switch (style) {
    case platform::PenStyle::Solid:
        return 0;
    case platform::PenStyle::Dash:
        return 1;
    case platform::PenStyle::Dot:
        return 2;
    case platform::PenStyle::DashDot:
        return 3;
    case platform::PenStyle::DashDotDot:
        return 4;
    case platform::PenStyle::Clear:
        return 5;
    }
    return 0;
}

// A picture as a 24-bit device-independent bitmap: its header and its
// rows bottom-up, each pixel blue, green, red.
struct Dib {
    int width = 0, height = 0;
    QByteArray header, pixels;
};

Dib dibOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Dib dib;
    dib.width = rgb.width();
    dib.height = rgb.height();
    const int w = dib.width, h = dib.height;
    // Rows fill whole four-byte units: 5 pixels need 15 bytes, and (15 + 3) & ~3 gives 16.
    const int stride = (w * 3 + 3) & ~3;
    // The positive height is what marks the rows as bottom-up. At 24 bits no colour table follows,
    // so the pixels come directly after these 40 bytes.
    dib.header = Params()
                     .u32(40)
                     .u32(quint32(w))
                     .u32(quint32(h))
                     .u16(1)
                     .u16(24)
                     .u32(0)
                     .u32(quint32(stride * h))
                     .u32(0)
                     .u32(0)
                     .u32(0)
                     .u32(0)
                     .bytes;
    dib.pixels = QByteArray(qsizetype(stride) * h, '\0');
    for (int y = 0; y < h; ++y) {
        const uchar* src = rgb.constScanLine(h - 1 - y);
        char* dst = dib.pixels.data() + qsizetype(y) * stride;
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = char(src[3 * x + 2]);
            dst[3 * x + 1] = char(src[3 * x + 1]);
            dst[3 * x + 2] = char(src[3 * x]);
        }
    }
    return dib;
}

} // namespace

WmfCanvas::WmfCanvas(const QSize& extent, const QSize& bounds, int pixelsPerInch)
    : Canvas(pixelsPerInch), bounds_(bounds) {
    // The mapping mode goes first, because the player ignores window extents under a fixed-scale
    // mode.
    record(META_SETMAPMODE, Params().u16(kAnisotropic).bytes);
    record(META_SETWINDOWORG, Params().i16(0).i16(0).bytes);
    record(META_SETWINDOWEXT, Params().i16(extent.height()).i16(extent.width()).bytes);
    // This and the next two records state the starting values of opaqueText_, textColor_ and
    // backColor_. Later comparisons rely on that: a first black text writes no colour record.
    record(META_SETBKMODE, Params().u16(kTransparent).bytes);
    record(META_SETTEXTCOLOR, Params().u32(platform::colorRef(textColor_)).bytes);
    record(META_SETBKCOLOR, Params().u32(platform::colorRef(backColor_)).bytes);
}

// Sizes count 16-bit words and include the size field (2) and the function code (1), hence the 3:
// one 16-bit parameter makes 4 words. An odd byte count is padded, as half a word cannot be
// counted.
void WmfCanvas::record(quint16 function, const QByteArray& params) {
    QByteArray p = params;
    if (p.size() % 2) p.append('\0');
    const quint32 words = 3 + quint32(p.size() / 2);
    records_.append(Params().u32(words).u16(function).raw(p).bytes);
    maxRecordWords_ = std::max(maxRecordWords_, words);
}

// The search cannot run past the eight slots: at most three objects stay selected and a replaced
// one is freed before the next is created, so no more than four exist at once.
int WmfCanvas::createObject(quint16 function, const QByteArray& params) {
    // The player puts a new object into the lowest free slot of its table.
    const int index = int(std::find(used_.begin(), used_.end(), false) - used_.begin());
    used_[size_t(index)] = true;
    objectCount_ = std::max(objectCount_, index + 1);
    record(function, params);
    return index;
}

// The new object is selected before the old one is deleted, because a selected object must not be
// deleted. With a pen in slot 0 and a brush in 1, a new pen gets slot 2, and only then is 0 free
// again.
void WmfCanvas::selectObject(Slot slot, quint16 function, const QByteArray& params) {
    const int index = createObject(function, params);
    record(META_SELECTOBJECT, Params().u16(index).bytes);
    int& old = selected_[size_t(slot)];
    if (old >= 0) {
        record(META_DELETEOBJECT, Params().u16(old).bytes);
        used_[size_t(old)] = false;
    }
    old = index;
}

void WmfCanvas::usePen(const platform::CanvasPen& pen) {
    // Below zero means no pen was created yet; without that test a first pen equal to the default
    // currentPen_ would never be written.
    if (selected_[PenSlot] >= 0 && pen == currentPen_) return;
    currentPen_ = pen;
    selectObject(
        PenSlot, META_CREATEPENINDIRECT,
        Params().u16(penStyleCode(pen.style)).i16(pen.width).i16(0).u32(platform::colorRef(pen.color)).bytes);
}

void WmfCanvas::useBrush(const platform::CanvasBrush& brush) {
    if (selected_[BrushSlot] >= 0 && brush == currentBrush_) return;
    currentBrush_ = brush;
    // A pattern brush without a picture falls through and becomes a solid brush of its colour.
    if (brush.style == platform::BrushStyle::Pattern && !brush.pattern.isNull()) {
        const Dib dib = dibOf(brush.pattern);
        selectObject(BrushSlot, META_DIBCREATEPATTERNBRUSH,
                     Params().u16(kBrushDibPattern).u16(0).raw(dib.header).raw(dib.pixels).bytes);
        return;
    }
    int style = kBrushSolid, hatch = 0;
    if (brush.style == platform::BrushStyle::Clear) style = kBrushNull;
    if (brush.style == platform::BrushStyle::DiagCross) style = kBrushHatched, hatch = kHatchDiagCross;
    selectObject(BrushSlot, META_CREATEBRUSHINDIRECT,
                 Params().u16(style).u32(platform::colorRef(brush.color)).u16(hatch).bytes);
}

void WmfCanvas::useFont(const platform::CanvasFont& font) {
    if (selected_[FontSlot] < 0 || !(font == currentFont_)) {
        currentFont_ = font;
        // The face keeps its Windows name, so that the reader's own font
        // mapping finds it; the reader emboldens a bold request itself.
        QByteArray face = platform::truncateCp932(platform::toCp932(font.name), 31);
        // The name gives at most 31 bytes, so the fixed 32-byte field ends in at least one zero:
        // 10 bytes get 22 zeros.
        face.append(QByteArray(32 - face.size(), '\0'));
        // A condensed figure asks the reader for narrower characters: the
        // font's average width at the same scale.
        const int width = font.widthScale == 1
                              ? 0
                              : std::max(1, qRound(QFontMetricsF(platform::qtFont(font)).averageCharWidth() *
                                                   font.widthScale));
        // Width 0 leaves the character width to the player, so a condensed font is kept at 1 or
        // more: an average of 9 at scale 0.5 gives 4.5, rounded to 5.
        selectObject(FontSlot, META_CREATEFONTINDIRECT,
                     Params()
                         .i16(font.height)
                         .i16(width)
                         .i16(font.escapement)
                         .i16(font.escapement)
                         .i16(font.bold ? 700 : 400)
                         .u8(font.italic)
                         .u8(font.underline)
                         .u8(font.strikeOut)
                         .u8(kShiftJisCharset)
                         .u8(0)
                         .u8(0)
                         .u8(0)
                         .u8(0)
                         .raw(face)
                         .bytes);
    }
    if (font.color != textColor_) {
        textColor_ = font.color;
        record(META_SETTEXTCOLOR, Params().u32(platform::colorRef(textColor_)).bytes);
    }
}

void WmfCanvas::textOut(int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    useFont(font);
    // The brush itself is not selected for text, which takes its background from the mode and
    // colour records alone.
    const bool opaque = brush.style == platform::BrushStyle::Solid;
    if (opaque != opaqueText_) {
        opaqueText_ = opaque;
        record(META_SETBKMODE, Params().u16(opaque ? kOpaque : kTransparent).bytes);
    }
    if (opaque && brush.color != backColor_) {
        backColor_ = brush.color;
        record(META_SETBKCOLOR, Params().u32(platform::colorRef(backColor_)).bytes);
    }
    QByteArray bytes = platform::toCp932(text).left(32767);
    // Counted before padding, so that the filler byte is not drawn; the padding keeps y and x on a
    // word boundary. Five bytes of text are stored as six with a count of 5.
    const int count = int(bytes.size());
    if (bytes.size() % 2) bytes.append('\0');
    record(META_TEXTOUT, Params().u16(count).raw(bytes).i16(y).i16(x).bytes);
}

void WmfCanvas::line(const QPoint& from, const QPoint& to) {
    usePen(pen);
    record(META_MOVETO, Params().i16(from.y()).i16(from.x()).bytes);
    record(META_LINETO, Params().i16(to.y()).i16(to.x()).bytes);
}

void WmfCanvas::drawRect(const QRect& r, const QSize& corner) {
    usePen(pen);
    useBrush(brush);
    const int x2 = r.x() + r.width(), y2 = r.y() + r.height();
    if (corner.isEmpty())
        record(META_RECTANGLE, Params().i16(y2).i16(x2).i16(r.y()).i16(r.x()).bytes);
    else
        record(META_ROUNDRECT,
               Params().i16(corner.height()).i16(corner.width()).i16(y2).i16(x2).i16(r.y()).i16(r.x()).bytes);
}

void WmfCanvas::fill(const QRect& r) {
    if (brush.style == platform::BrushStyle::Clear) return;
    // Without a pen the player leaves out the right and bottom edges.
    platform::CanvasPen none;
    none.style = platform::PenStyle::Clear;
    // The clear pen stays selected afterwards; line() and drawRect() each call usePen() and so get
    // their own back.
    usePen(none);
    useBrush(brush);
    // The extra 1 makes up for those edges: x = 10 and width 5 give a right side of 16 and cover
    // columns 10 to 14.
    record(META_RECTANGLE,
           Params().i16(r.y() + r.height() + 1).i16(r.x() + r.width() + 1).i16(r.y()).i16(r.x()).bytes);
}

void WmfCanvas::stretchDraw(const QRect& target, const QImage& image) {
    if (image.isNull()) return;
    const Dib dib = dibOf(image);
    record(META_STRETCHDIB, Params()
                                .u32(kSrcCopy)
                                .u16(0)
                                .i16(dib.height)
                                .i16(dib.width)
                                .i16(0)
                                .i16(0)
                                .i16(target.height())
                                .i16(target.width())
                                .i16(target.y())
                                .i16(target.x())
                                .raw(dib.header)
                                .raw(dib.pixels)
                                .bytes);
}

QByteArray WmfCanvas::finish() {
    // Works on a copy, so records_ never holds an end record and a second call gives the same
    // file.
    QByteArray body = records_;
    body.append(Params().u32(3).u16(META_EOF).bytes);
    const quint32 maxRecord = std::max<quint32>(maxRecordWords_, 3);
    // Counts the 9 words of the metafile header and the body, but not the placeable header in
    // front.
    const quint32 totalWords = quint32(9 + body.size() / 2);

    Params placeable;
    placeable.u32(0x9AC6CDD7).u16(0).i16(0).i16(0).i16(bounds_.width()).i16(bounds_.height()).u16(96).u32(0);
    // XOR of the ten 16-bit words written so far, each joined low byte first.
    quint16 checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= quint16(quint8(placeable.bytes[i])) | quint16(quint8(placeable.bytes[i + 1]) << 8);
    placeable.u16(checksum);

    Params header;
    header.u16(1).u16(9).u16(0x0300).u32(totalWords).u16(objectCount_).u32(maxRecord).u16(0);
    return placeable.bytes + header.bytes + body;
}

} // namespace preview
