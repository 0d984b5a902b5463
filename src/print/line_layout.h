#pragma once
// The 24- and 36-line slips, one slip per A4 page: one drawing whose
// differences (rows, pitch, sizes, rules of the last row, margin file) are
// the parameters of a SlipBodyLayout.
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_blocks.h"
#include "print/slip_snapshot.h"

#include <QString>

namespace platform {
class Canvas;
}

namespace print {

struct SlipBodyLayout {
    int rowsPerSlip = 24;
    int rowPitch = 120; // LU
    int gridTop = 850;  // LU, top of the frame and of the caption row
    // Below this size an item or shape text is split in two lines.
    int minDataFontSize = 8;
    int wrapTop1 = 15, wrapTop2 = 65; // LU below the row top
    // Row lines after the first: width 2 solid, or width 1 dotted.
    bool dottedInnerRows = false;
    // A slip with reduced-rate lines sets its last row apart; the 24-line
    // slip only when some tax is at 10 % too.
    bool rateRowNeedsTax10 = true;
    // The line over that last row: every kind in the frame pen, or only the
    // receipt (whose short row lines stop at the stamp column) in the pen
    // then current.
    bool rateRowLineEveryKind = false;
    // The title may carry the reduced-rate suffix.
    bool titleRateSuffix = true;
    // Where the phrase and the first bank line stand below the body origin.
    int phraseY = 780, bankY = 3860; // LU
    // The margin file that moves the body; without one the body starts at
    // the slip origin.
    QString marginFile, marginKey;

    int firstRowTop() const { return gridTop + 120; }
    int gridBottom() const { return firstRowTop() + rowsPerSlip * rowPitch; }
};

// The A4 page of the 24- and 36-line slips and Form No. 2, with the slip
// origin of "[24/36xBase]=" and "[24/36yBase]=".
LogicalPage a4SlipPage(const QSize& pageSize, const PrintIni& ini);

const SlipBodyLayout& slipBodyLayout24();
const SlipBodyLayout& slipBodyLayout36();

// One slip from the page's origin: the head, the issuer, the phrase, the
// body with its totals and the bank lines. Leaves a dotted pen of width 1.
// The margin file is read from settingsFolder.
void drawSlipHeadAndBody(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                         const SlipRun& run, const SlipSnapshot& slip, const SlipJob& job,
                         const SlipBodyLayout& layout, const QString& settingsFolder);

// One slip on its own page: head and body, and the punch mark.
void drawLineSlip(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, const SlipRun& run,
                  const SlipSnapshot& slip, const SlipJob& job, const SlipBodyLayout& layout,
                  const QString& settingsFolder);

} // namespace print
