/*
 * Prints a window of thirteen grid columns as ten amount columns, stacking each month's tax under
 * its sales. Control runs from the printer step to the row selection and then to a page callback
 * that draws header, rules, captions and rows. Selection and drawing both reach the amounts
 * through one column guard and one prnCol, so a row is chosen by the same cells it prints. Cell
 * texts are pulled through the input's function while drawing, so setRows must have filled it
 * first.
 */
#include "tallies/receivables_sheet.h"

#include "platform/canvas.h"
#include "platform/printer_wrapper.h"
#include "print/page_sink.h"
#include "print/slip_blocks.h"
#include "tallies/tally_page.h"

#include <cmath>

namespace tallies {
namespace {

const QString kFixedFace = QStringLiteral("ＭＳ ゴシック");
const QString kPropFace = QStringLiteral("ＭＳ Ｐゴシック");
const QString kDateFormat = QStringLiteral("yyyy'年' M'月' d'日'");

// Layout numbers are logical page units. The 21 bands start at 260 and step by 120, so the last
// runs from 2660 to 2780, the frame's bottom; changing the pitch or the rows per page means
// changing the others too.
constexpr int kFirstRule = 260, kPitch = 120;
constexpr int kAmountLeft = 1080, kAmountWidth = 295, kAmountInset = 10;
constexpr int kNameX = 305, kNameLimit = 739;
constexpr int kColumns = 10;

SheetRules rules() {
    SheetRules r;
    r.left = 80;
    r.top = 140;
    r.right = 4040;
    r.bottom = 2780;
    r.corner = 15;
    r.frameWidth = 5;
    r.firstRule = kFirstRule;
    r.rulePitch = kPitch;
    r.rules = 21;
    r.boldRules = {0};
    r.pageOneBold = 1;
    for (int x : {217, 286, 1070})
        r.verticals.append({x, 1, false});
    // These close the carried balance (1080 + 295 = 1375) and then each block of three amount
    // columns, 885 apart; the set below divides the blocks inside.
    for (int x : {1375, 2260, 3145})
        r.verticals.append({x, 3, false});
    for (int x : {1670, 1965, 2555, 2850, 3440, 3735})
        r.verticals.append({x, 1, true});
    return r;
}

// Blanks every column left of the amounts. For fiscal month 2 the window starts at column 0, so
// without this the running number, code and name would print as amounts, and rows holding only a
// number would count as printable.
QString cellAt(const ReceivablesInput& in, int row, int col) {
    return col >= kAnCarried ? in.cell(row, col) : QString();
}

void drawHeader(platform::Canvas& c, const print::LogicalPage& page, const ReceivablesInput& in, int pageNo) {
    c.font.name = kFixedFace;
    c.font.color = Qt::black;
    c.setFontSize(16);
    c.textOut(page.x(1800), page.y(50),
              QStringLiteral("売掛管理表 (") + in.monthItem + QStringLiteral("分)"));
    c.setFontSize(11);
    c.textOut(page.x(3300), page.y(70), in.today.toString(kDateFormat));
    c.textOut(page.x(3800), page.y(70), QStringLiteral("Page.") + QString::number(pageNo));
    c.setFontSize(8);
    c.textOut(page.x(100), page.y(2790), QStringLiteral("※金額は税込み ()内は消費税"));
    c.setFontSize(11);
}

void drawCaptions(platform::Canvas& c, const print::LogicalPage& page, const ReceivablesInput& in) {
    const int y = page.y(176);
    print::textCentred(c, page, 80, 217, y, QStringLiteral("code"));
    print::textCentred(c, page, 217, 286, y, QStringLiteral("ID"));
    print::textCentred(c, page, 286, 1070, y, QStringLiteral("顧     客     名"));
    for (int i = 1; i <= kColumns; ++i) {
        const int left = kAmountLeft + kAmountWidth * (i - 1);
        const QString caption = cellAt(in, 0, upperColumn(in.prnCol, i));
        if (!caption.isEmpty()) print::textCentred(c, page, left, left + kAmountWidth, y, caption);
    }
}

void drawRow(platform::Canvas& c, const print::LogicalPage& page, const ReceivablesInput& in, int gridRow,
             const Band& band) {
    c.font.name = kFixedFace;
    c.setFontSize(9);
    fittedIn(c, page, band, 80, 217, in.cell(gridRow, kAnCode));
    fittedIn(c, page, band, 217, 288, in.cell(gridRow, kAnId));

    c.font.name = kPropFace;
    const QString name = in.cell(gridRow, kAnName);
    // Grid row 1 is the grand total, whose name cell is a label and is centred instead of wrapped.
    if (gridRow == 1) {
        c.setFontSize(9);
        if (!name.isEmpty()) print::textCentred(c, page, 286, 1070, page.y(band.top + 30), name);
    } else {
        wrappedIn(c, page, band, {double(kNameX), double(kNameLimit), 9, 6, std::nullopt, true}, name);
    }

    c.setFontSize(10);
    // The text height is in device pixels, so it is divided by the page scale before being added
    // to the logical position. The upper line is placed as if two lines were always there, which
    // keeps sales level with columns that have no tax.
    const int h0 = c.textHeight(QStringLiteral("0"));
    const double upper = band.top + print::rowCentre(page, 2 * h0, kPitch);
    const double lower = upper + std::trunc(h0 / (long double)page.yScale);
    for (int i = 1; i <= kColumns; ++i) {
        const int left = kAmountLeft + kAmountWidth * (i - 1);
        const int edge = left + kAmountWidth - kAmountInset;
        const QString top = receivablesFigure(cellAt(in, gridRow, upperColumn(in.prnCol, i)));
        if (!top.isEmpty()) print::figureRight(c, page, left + print::kFigureGap, edge, page.y(upper), top);
        const int below = lowerColumn(in.prnCol, i);
        const QString tax = below < 0 ? QString() : receivablesFigure(cellAt(in, gridRow, below));
        if (!tax.isEmpty())
            print::figureRight(c, page, left + print::kFigureGap, edge, page.y(lower),
                               QLatin1Char('(') + tax + QLatin1Char(')'));
    }
}

} // namespace

void ReceivablesInput::setRows(GridRows rows) {
    // The count has to be read before the capture below moves the rows away.
    rowCount = int(rows.size());
    cell = [rows = std::move(rows)](int row, int col) { return rows.value(row).value(col); };
}

void ReceivablesInput::setRows(AnnualGrid rows) {
    rowCount = rows.size();
    cell = [rows = std::move(rows)](int row, int col) { return rows.cell(row, col); };
}

int printWindowColumn(int fiscalMonth) {
    // For month 10 this gives 29, so the window is columns 32 to 44: the balance of month 7, then
    // the blocks of months 8, 9 and 10.
    return 4 * fiscalMonth - 11;
}

int upperColumn(int prnCol, int i) {
    // Columns 2, 5 and 8 are a month's sales; the others one column each.
    static const int offsets[kColumns] = {3, 4, 6, 7, 8, 10, 11, 12, 14, 15};
    return i >= 1 && i <= kColumns ? prnCol + offsets[i - 1] : -1;
}

int lowerColumn(int prnCol, int i) {
    return i == 2 || i == 5 || i == 8 ? upperColumn(prnCol, i) + 1 : -1;
}

QVector<int> printedRows(const ReceivablesInput& in) {
    QVector<int> out;
    for (int r = 1; r < in.rowCount; ++r) {
        // The scan covers the tax columns too, so a row whose only nonzero amount is a tax is
        // kept.
        for (int col = in.prnCol + 3; col <= in.prnCol + 15; ++col) {
            const QString cell = cellAt(in, r, col);
            if (!cell.isEmpty() && cell != QLatin1String("0")) {
                out << r;
                break;
            }
        }
    }
    return out;
}

QString receivablesFigure(const QString& cell) {
    if (cell.isEmpty()) return QString();
    const std::optional<slip::Money> m = slip::moneyFromText(cell);
    return m ? slip::formatGrouped(*m) : QString();
}

bool drawReceivablesSheet(print::PageSink& sink, const QSize& printable, const ReceivablesInput& in) {
    const print::LogicalPage page = sheetPage(printable);
    const QVector<int> rows = printedRows(in);
    const SheetRules frame = rules();
    // The callback's first is an index into the selected rows, not a grid row, hence the lookup
    // through rows.
    return runSheetPages(
        sink, int(rows.size()), kReceivablesRowsPerPage, kReceivablesMaxPages,
        [&](platform::Canvas& c, int pageNo, int first, int count) {
            drawHeader(c, page, in, pageNo);
            drawSheetRules(c, page, frame, pageNo == 1);
            c.font.name = kFixedFace;
            c.setFontSize(11);
            drawCaptions(c, page, in);
            for (int k = 0; k < count; ++k)
                drawRow(c, page, in, rows.at(first + k), Band{double(kFirstRule + kPitch * k), kPitch});
        });
}

SheetOutcome printReceivablesSheet(platform::PrinterWrapper& printer, print::PageSink& sink,
                                   QWidget* dialogParent, const ReceivablesInput& in) {
    // The page size is read only after this step, because orientation and the setup dialog can
    // change the printable area.
    if (!sheetPrinterStep(printer, dialogParent, sink.isPreview())) return SheetOutcome::Cancelled;
    return drawReceivablesSheet(sink, printer.pageSizePixels(), in) ? SheetOutcome::Printed
                                                                    : SheetOutcome::Refused;
}

} // namespace tallies
