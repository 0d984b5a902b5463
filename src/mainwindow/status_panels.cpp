/*
 * Works out the widths of the ten status panels and sets them side by side. Designed widths are
 * first widened by one factor until the widest texts fit the font, then shrunk by one factor when
 * the room is too small. Panel 9 keeps its designed width throughout. Nothing is stored between
 * calls, so a caller can keep the measured widths and only repeat the step for the room.
 */
#include "mainwindow/status_panels.h"

#include <QFontMetrics>
#include <QLabel>
#include <QtMath>

namespace mainwindow {
namespace {

// Room left after the text, so that a full panel does not run into the
// text of the next one.
constexpr int kTextAir = 4;

} // namespace

StatusWidths statusDesignWidths(StatusLayout layout) {
    switch (layout) {
    case StatusLayout::Normal:
        return {30, 150, 170, 170, 170, 170, 170, 50, 0, 50};
    case StatusLayout::Reduced:
        return {0, 0, 150, 160, 160, 160, 110, 150, 150, 50};
    case StatusLayout::Start:
        break;
    }
    return {30, 150, 170, 170, 170, 170, 170, 50, 50, 50};
}

QString statusWidestText(StatusLayout layout, int panel) {
    // The taxes per rate are shown in the reduced-rate layout only.
    if ((panel == 7 || panel == 8) && layout != StatusLayout::Reduced) return QString();
    static const char* const kTexts[10] = {
        "",
        "2020/12/30 (水曜日)",
        "消費税 = -99,999,999,999",
        "税込合計 = -99,999,999,999",
        "原価計 = -99,999,999,999",
        "粗利計 = -99,999,999,999",
        "利益率 = -9999.9%",
        "税(10%) = -99,999,999,999",
        "税(8%) = -99,999,999,999",
        "",
    };
    return panel >= 0 && panel < 10 ? QString::fromUtf8(kTexts[panel]) : QString();
}

StatusWidths statusPanelWidths(StatusLayout layout, const QFontMetrics& metrics) {
    StatusWidths widths = statusDesignWidths(layout);
    qreal factor = 1;
    for (int i = 0; i < 9; ++i) {
        const QString text = statusWidestText(layout, i);
        if (widths[i] <= 0 || text.isEmpty()) continue;
        // The largest need decides for all: a text of 187 pixels in a panel of 170 gives 191 /
        // 170, about 1.12. Starting at 1 keeps panels from getting narrower than designed.
        factor = std::max(factor, qreal(metrics.horizontalAdvance(text) + kTextAir) / widths[i]);
    }
    for (int i = 0; i < 9; ++i)
        widths[i] = qCeil(widths[i] * factor);
    return widths;
}

namespace {

// Where the last panel that can show a text ends.
int textExtent(StatusLayout layout, const StatusWidths& widths) {
    int extent = 0;
    // Panels without a text still move x on, but do not extend the result. In the Start design the
    // extent therefore ends with panel 6, at 1030.
    for (int i = 0, x = 0; i < 10; x += std::max(0, widths[i]), ++i)
        if (widths[i] > 0 && !statusWidestText(layout, i).isEmpty()) extent = x + widths[i];
    return extent;
}

} // namespace

StatusWidths statusWidthsInRoom(StatusLayout layout, const QFontMetrics& metrics, int room) {
    return statusWidthsInRoom(layout, statusPanelWidths(layout, metrics), room);
}

StatusWidths statusWidthsInRoom(StatusLayout layout, const StatusWidths& measured, int room) {
    StatusWidths widths = measured;
    const int extent = textExtent(layout, widths);
    if (room <= 0 || room >= extent) return widths;
    // A room of 927 for an extent of 1030 gives 0.9, so 170 becomes 153; a room of 800 would give
    // 0.78 and is held at 0.85, so 170 becomes 144.
    const double factor = std::max(kStatusFloor, double(room) / extent);
    for (int i = 0; i < 9; ++i)
        widths[i] = qFloor(widths[i] * factor);
    return widths;
}

int statusSmallestRoom(StatusLayout layout, const QFontMetrics& metrics) {
    return qCeil(textExtent(layout, statusPanelWidths(layout, metrics)) * kStatusFloor);
}

void placeStatusPanels(const std::array<QLabel*, 10>& panels, const StatusWidths& widths) {
    int x = 0;
    for (size_t i = 0; i < panels.size(); ++i) {
        QLabel* panel = panels[i];
        panel->setFixedWidth(std::max(0, widths[i]));
        panel->setVisible(widths[i] > 0);
        if (widths[i] <= 0) continue;
        panel->move(x, 0);
        x += widths[i];
    }
}

} // namespace mainwindow
