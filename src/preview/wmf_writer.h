#pragma once
// A placeable Windows metafile written from canvas drawing, so that exported
// pages open in the mail programs and office suites of the people who get
// them. Coordinates are device pixels of the drawing (16 bits each).
#include "platform/canvas.h"

#include <QByteArray>
#include <QSize>
#include <array>

namespace preview {

class WmfCanvas : public platform::Canvas {
public:
    // extent: the drawing's size in its pixels, mapped onto a bounding box
    // of bounds (units of 1/96 inch).
    WmfCanvas(const QSize& extent, const QSize& bounds, int pixelsPerInch);

    void textOut(int x, int y, const QString& text) override;
    void stretchDraw(const QRect& target, const QImage& image) override;

    // The whole file: placeable header, metafile header, records, end record.
    QByteArray finish();

protected:
    void line(const QPoint& from, const QPoint& to) override;
    void drawRect(const QRect& r, const QSize& corner) override;
    void fill(const QRect& r) override;

private:
    enum Slot { PenSlot, BrushSlot, FontSlot };
    void record(quint16 function, const QByteArray& params);
    int createObject(quint16 function, const QByteArray& params);
    void selectObject(Slot slot, quint16 function, const QByteArray& params);
    void usePen(const platform::CanvasPen& pen);
    void useBrush(const platform::CanvasBrush& brush);
    void useFont(const platform::CanvasFont& font);

    QSize bounds_;
    QByteArray records_;
    quint32 maxRecordWords_ = 0;
    std::array<bool, 8> used_{};
    int objectCount_ = 0;
    std::array<int, 3> selected_{-1, -1, -1};
    platform::CanvasPen currentPen_;
    platform::CanvasBrush currentBrush_;
    platform::CanvasFont currentFont_;
    bool opaqueText_ = false;
    QColor textColor_ = Qt::black;
    QColor backColor_ = Qt::white;
};

} // namespace preview
