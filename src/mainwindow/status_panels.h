#pragma once
// The ten panels of the main window's status bar: their widths in each
// layout, and their places side by side.
#include <QString>
#include <array>

class QFontMetrics;
class QLabel;

namespace mainwindow {

// Start: as the window is built; Normal and Reduced: the two layouts the
// computation switches between (Reduced shows the tax per rate).
enum class StatusLayout { Start, Normal, Reduced };

using StatusWidths = std::array<int, 10>;

// The designed widths of a layout; 0 hides a panel.
StatusWidths statusDesignWidths(StatusLayout layout);

// The widest text a panel has to show whole in a layout: totals of 11
// digits with a sign, the longest date, the widest ratio; empty for a
// panel that shows nothing there.
QString statusWidestText(StatusLayout layout, int panel);

// A layout's widths in the status bar's font: its designed widths, panels 0
// to 8 widened by the one factor that lets each shown panel hold its widest
// text (1 where they all do), so that they keep their proportions.
StatusWidths statusPanelWidths(StatusLayout layout, const QFontMetrics& metrics);

// Panels are condensed no further than this: below it a figure is hard to
// read.
inline constexpr double kStatusFloor = 0.85;

// A layout's widths in a bar `room` pixels wide: where the panels that can
// show a text need more, panels 0 to 8 shrink by one factor, no further than
// kStatusFloor, and their texts are drawn condensed.
StatusWidths statusWidthsInRoom(StatusLayout layout, const QFontMetrics& metrics, int room);
// The same from the layout's widths already measured by statusPanelWidths.
StatusWidths statusWidthsInRoom(StatusLayout layout, const StatusWidths& measured, int room);
// The room those panels need at the floor.
int statusSmallestRoom(StatusLayout layout, const QFontMetrics& metrics);

// Gives each panel its width and lines them up from the left edge of their
// common parent; a panel 0 wide is hidden. Panels past the right end are cut
// off by the bar, never pushed onto one another.
void placeStatusPanels(const std::array<QLabel*, 10>& panels, const StatusWidths& widths);

} // namespace mainwindow
