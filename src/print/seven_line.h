#pragma once
// The 7-line slip: the 24-line head over a body of seven rows, placed at the
// upper or lower origin of an A4 sheet or on an A5 page, with the order
// form's note in the totals band.
#include "print/five_line.h"
#include "print/line_layout.h"
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_snapshot.h"

#include <QString>

namespace platform {
class Canvas;
}

namespace print {

const SlipBodyLayout& slipBodyLayout7();

// One slip at the page's origin. orderNote is the order form's own text,
// printed on kind 5 only.
void drawSevenLineSlip(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                       const SlipRun& run, const SlipSnapshot& slip, const SlipJob& job,
                       const QString& orderNote);

} // namespace print
