#pragma once
// Form No. 2: the slip on as many A4 pages as its lines need, one run of
// pages per ticked kind among 1 to 4. The first page of a kind carries the
// slip's head, the amount box and the phrases; later pages a strip with the
// number, the date and "page / pages". The table takes the lines, the
// category subtotals and the totals as rows of one pitch.
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_blocks.h"
#include "print/slip_snapshot.h"
#include "slip/subtotals.h"

#include <QString>
#include <vector>

namespace platform {
class Canvas;
}

namespace print {

// Lines a page holds: the first page of a kind, and every later one.
inline constexpr int kFormTwoFirstLines = 23, kFormTwoLaterLines = 29;

// Total rows after the last grid row: three, one on a non-taxable slip.
int formTwoTailLines(const SlipSnapshot& slip);
// Lines of one kind: the grid rows and the total rows; the receipt has no
// total rows.
int formTwoLines(int kind, int lastRow, int tailLines);
// Pages that many lines take (at least one).
int formTwoPageCount(int lines);
// The last row of the table with text in any of the columns 1 to 11.
int formTwoLastRow(const slip::SlipTable& rows);

// One page of the job. Lines are numbered 1 to lastRow for the grid rows,
// then lastRow + 1 on for the total rows.
struct FormTwoPage {
    int kind = 1;
    int pageNo = 1;    // within the kind
    int pageCount = 1; // of the kind
    int firstLine = 1;
    int lastLine = 0; // below firstLine: the page has no line
};
// Every page of the job, kind by kind in the order of kinds ("124").
std::vector<FormTwoPage> planFormTwo(const QString& kinds, int lastRow, int tailLines);

// What every page of one job draws from. slip.rows is the table printed
// (the slip's rows or its subtotal rows); figures are the whole slip's.
struct FormTwoJob {
    const PrintIni& ini;
    const SlipRun& run;
    const SlipSnapshot& slip;
    int lastRow = 0;
    PageFigures figures;
    QString settingsFolder; // for the margin file
};

// One page: on page 1 of a kind the slip's head and the amount box, on
// later pages the continuation strip; then the table and its lines.
// page.yBase is the slip origin.
void drawFormTwoPage(platform::Canvas& canvas, const LogicalPage& page, const FormTwoJob& job,
                     const FormTwoPage& formPage);

} // namespace print
