#pragma once
// The drawing of one 5-line slip (header, table, totals), its punch marks and
// the tear line between the two slips of an A4 sheet. The frame decides which
// slips go where; this draws one of them.
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_blocks.h"
#include "print/slip_snapshot.h"

#include <QString>

namespace platform {
class Canvas;
}

namespace print {

// The settings a 5-line run reads once, before its first slip.
struct FiveLineRun : SlipRun {
    // Paper: A5 mode ("[A5縦]=" or "[A5横]=" is 1), and whether the A5 box is
    // ticked (then one slip per page).
    bool a5Mode = false;
    bool a5Ticked = false;
};

FiveLineRun readFiveLineRun(const PrintIni& ini);

// One slip at the page's origin (the upper or lower slip position).
void drawFiveLineSlip(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                      const FiveLineRun& run, const SlipSnapshot& slip, const SlipJob& job);
// The punch mark of the upper (position 0) or lower (1) slip, when
// "[パンチ穴線]=" is 1.
void drawPunchMark(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                   const FiveLineRun& run, int position);
// The tear line between the upper and the lower slip.
void drawTearLine(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini);

} // namespace print
