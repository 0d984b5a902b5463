#pragma once
// The drawing of one 5-line slip (header, table, totals), its punch marks and
// the tear line between the two slips of an A4 sheet. The frame decides which
// slips go where; this draws one of them.
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_blocks.h"
#include "print/slip_layout.h"
#include "print/slip_snapshot.h"

#include <QString>
#include <functional>

namespace platform {
class Canvas;
}

namespace print {

class PageSink;

// The settings a run of small slips on sheets (the 5- and 7-line layouts)
// reads once, before its first slip.
struct SheetRun : SlipRun {
    // Paper: A5 mode ("[A5縦]=" or "[A5横]=" is 1), and whether the A5 box is
    // ticked (then one slip per page).
    bool a5Mode = false;
    bool a5Ticked = false;
};

SheetRun readSheetRun(const PrintIni& ini);

// One slip at the page's origin (the upper or lower slip position).
void drawFiveLineSlip(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                      const SheetRun& run, const SlipSnapshot& slip, const SlipJob& job);
// The punch mark of the upper (position 0) or lower (1) slip, when
// "[パンチ穴線]=" is 1.
void drawPunchMark(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                   const SheetRun& run, int position);
// The tear line between the upper and the lower slip.
void drawTearLine(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini);

// How a layout of small slips fills its paper: two slips to an A4 sheet
// with the tear line between them, or one slip per page.
struct SheetParams {
    int rowsPerSlip = 5;
    int lowerSlipTop = 1950; // LU below the sheet's top
    // The main window's A5 box: the 5-line layout ticks it on A5 pages and
    // prints one slip per page while it is ticked; otherwise the page
    // setting alone decides and the box is left as the user set it.
    bool sharesA5Box = true;
};
// Draws one slip at the origin of its place on the sheet.
using SheetSlipDrawer = std::function<void(platform::Canvas&, const LogicalPage&, const PrintIni&,
                                           const SheetRun&, const SlipJob&)>;
// A whole run: the printer step on "PRINT7.ixi" (A5 pages) or "PRINT24.ixi"
// (A4 sheets), the slip origins, the slips with their punch marks and the
// tear line.
LayoutResult printSheets(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request,
                         const SheetParams& params, const SheetSlipDrawer& drawSlip);

} // namespace print
