#pragma once
// The frame every slip layout shares: the printer step with the layout's
// printer choice file, the logical page and its scale to device pixels, the
// kind codes, and the order in which slips (kind by kind, row group by row
// group) are put on pages. The layouts draw one slip at a time inside it.
#include "platform/printer_wrapper.h"

#include <QPageSize>
#include <QSize>
#include <QString>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace platform {
class Canvas;
}

namespace print {

class PageSink;

inline constexpr int kLogicalWidth = 2878;
inline constexpr int kLogicalHeightA4 = 4066;
inline constexpr int kLogicalHeightA5 = 2033;
// Millimetre settings become logical units by this factor.
inline constexpr int kUnitsPerMm = 14;

// A computed position or length as a whole number, truncated toward zero
// as every layout places its texts and lines.
inline int truncInt(long double v) {
    return int(std::trunc(v));
}

// The layouts' coordinate space: logical units mapped to device pixels by
// a scale and the origin of the slip being drawn.
struct LogicalPage {
    int pageWidth = 0, pageHeight = 0; // printable area, device pixels
    float xScale = 1, yScale = 1;
    int xBase = 0, yBase = 0; // origin of the current slip, device pixels

    // Device position of a logical point (truncated toward zero).
    int x(long double X) const { return truncInt(X * xScale + xBase); }
    int y(long double Y) const { return truncInt(Y * yScale + yBase); }
    // A length in logical units as device pixels (no origin).
    int w(long double X) const { return truncInt(X * xScale); }
    int h(long double Y) const { return truncInt(Y * yScale); }
    // Millimetres (of a setting) as device pixels: Trunc(mm x 14 x scale).
    int mmX(long double mm) const { return truncInt(mm * kUnitsPerMm * xScale); }
    int mmY(long double mm) const { return truncInt(mm * kUnitsPerMm * yScale); }
};

// Scales of a page of pageSize device pixels over a logical page of
// logicalHeight units (4066 for A4, 2033 for the A5 page) and logicalWidth
// units (4066 for the envelope lying across).
LogicalPage makeLogicalPage(const QSize& pageSize, int logicalHeight, int logicalWidth = kLogicalWidth);

// The layouts measured in 0.1 mm on paper from the printable area's top
// left corner: the device's pixels per inch / 254, whatever the page size.
struct TenthMmPage {
    double xScale = 1, yScale = 1;
    int xBase = 0, yBase = 0; // origin, device pixels

    // Device position of a point in 0.1 mm (truncated toward zero).
    int x(double X) const { return truncInt(X * xScale) + xBase; }
    int y(double Y) const { return truncInt(Y * yScale) + yBase; }
    // A length in 0.1 mm as device pixels (no origin).
    int w(double X) const { return truncInt(X * xScale); }
    int h(double Y) const { return truncInt(Y * yScale); }
};
TenthMmPage makeTenthMmPage(int dpiX, int dpiY);

// The logical page of a run on a device page of the given size. An A5 page
// lies across; one that comes out standing up (portrait chosen in the
// dialog, or paper fed sideways) gets the drawing turned a quarter at its
// own proportions, since squeezed across its texts run into each other.
struct RunPage {
    LogicalPage page;
    bool a5 = false;
    bool turned = false;
    int deviceHeight = 0; // of the device page, for the turn
};
RunPage runPage(const QSize& device, bool a5Mode);

inline const QString kPrint24File = QStringLiteral("PRINT24.ixi");
inline const QString kPrint7File = QStringLiteral("PRINT7.ixi");

struct PrinterStepOptions {
    // In the settings folder; empty: the run keeps no choice and starts from
    // whatever the printer holds (nothing is read or written).
    QString choiceFile;
    // Inside the brackets of the file's keys ("封筒" for "[封筒ORIENT]=").
    QString keyPrefix;
    // Set before the file is applied; none keeps the printer's orientation.
    std::optional<platform::PageOrientation> startOrientation = platform::PageOrientation::Portrait;
    // The file's orientation can only turn the page to landscape; any other
    // value keeps the orientation the printer has.
    bool fileTurnsLandscapeOnly = false;
    // The paper of a first run, before a choice file exists (A5 runs).
    std::optional<QPageSize> startPaper;
    bool showDialog = true;
    // The choice is written back after the dialog (when it was shown, or
    // always for the preview and Form No. 2).
    bool rewriteFile = true;
    // A choice file that cannot be written ends the run (printer routines);
    // the preview goes on silently.
    bool fileErrorEndsRun = true;
    // The choice is read but never written back (previews of a layout whose
    // printer routine alone keeps the choice).
    bool keepFile = false;
    // The pages go to the preview: its dialog writes and asks nothing about
    // a PDF file.
    bool preview = false;
};

enum class PrinterStepResult { Ok, Cancelled, FileError };

// Applies the choice file to the printer, shows the setup dialog, writes the
// choice back. A saved printer that is gone is reported and the dialog is
// shown even where it would have been skipped.
PrinterStepResult PrinterSetup(platform::PrinterWrapper& printer, const QString& settingsFolder,
                               const PrinterStepOptions& options, QWidget* dialogParent);

// One slip of a job: its kind code ('1' to '6'), the first grid row of its
// row group, the group's 1-based number (the slip number carries "-" and
// this number from group 2 on), and its place on the page (0 upper, 1 lower).
struct SlipJob {
    QChar kind;
    int rowStart = 1;
    int groupNo = 1;
    int position = 0;
    int page = 0; // 0-based page of the job
};

struct SequenceParams {
    QString kindCodes;   // the ticked kinds in order, "124"
    int rowsPerSlip = 5; // grid rows per slip
    int slipsPerPage = 1;
    int lastRow = 0;     // last grid row holding a line (0: none)
    int gridLastRow = 0; // the grid's last row (row count - 1)
};

// The slips of one job in order: every row group once per kind, kind by
// kind, groups one after the other; the job ends after the group that
// holds the last line (a slip with no line still prints one group), never
// with a blank slip or page. Empty when no kind is given or the grid has no
// rows.
std::vector<SlipJob> planSlips(const SequenceParams& params);

// Begins the document on the sink, draws it, ends it. Whatever beginDoc or
// draw throws abandons the document and passes to the caller. False when
// the sink refused to begin.
bool drawDocument(PageSink& sink, const std::function<void()>& draw);

// Draws the planned slips into the sink: beginDoc, a new page whenever a
// slip starts one, endDoc. drawSlip gets the canvas of the slip's page.
// Whatever beginDoc or drawSlip throws aborts the document and passes to
// the caller.
// False when the sink refused to begin.
bool runSlips(PageSink& sink, const std::vector<SlipJob>& slips,
              const std::function<void(platform::Canvas&, const SlipJob&)>& drawSlip);

} // namespace print
