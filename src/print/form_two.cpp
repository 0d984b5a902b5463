/*
 * Plans and draws the slip that spreads over as many A4 pages as its lines need, and runs it on
 * the printer or the preview. printFormTwo settles the printer, makes one FormTwoPage per sheet
 * with planFormTwo and hands drawFormTwoPage to runLayoutSlips. Grid rows and total rows share one
 * line numbering, so a page is a range of lines, and drawLines decides by lastRow which sort a
 * line is. The helpers share a Page, which refers to the canvas, the job and the body origin. Font
 * and pen live on the canvas, so the order of drawing calls matters.
 */
#include "print/form_two.h"

#include "platform/canvas.h"
#include "platform/folders.h"
#include "print/layout_job.h"
#include "print/line_layout.h"
#include "print/page_sink.h"
#include "print/slip_layout.h"
#include "slip/rows_tax.h"

#include <algorithm>
#include <optional>

namespace print {
namespace {

// Height of the bands of the amount box and of the continuation strip.
constexpr int kBand = 140;
// Height of a table row and of the caption row above the first one. tableGrid and drawLines leave
// the pitch of TableGrid and TableRow at their defaults, so those have to stay equal to this step.
constexpr int kPitch = 120;

slip::Money absolute(slip::Money v) {
    return v < 0 ? -v : v;
}

// What one page draws with: the page whose yBase is the body origin.
struct Page {
    // These are references, so the canvas, body, job and form must outlive the Page, which lives
    // for one drawFormTwoPage call.
    platform::Canvas& c;
    const LogicalPage& body;
    const FormTwoJob& job;
    const FormTwoPage& form;
    QColor colour; // the kind's
    // Width of the shape column in logical units and in device pixels. shapeColumn() wants the
    // pixel width above zero and the slip's flag as well.
    int shapeW = 0, shapeWpx = 0;

    bool receipt() const { return form.kind == kJuryou; }
    bool shapeColumn() const { return job.slip.sunpou && shapeWpx > 0; }
    // On a later page the strip ends at 70 + 140 = 210, so the table can start at 230. Page 1
    // leaves the space down to 1000 for the head, the amount box and the phrases.
    int tableTop() const { return form.pageNo == 1 ? 1000 : 230; }
    // These must be the counts planFormTwo cuts the lines by, or the ruled grid and the rows drawn
    // into it would disagree.
    int lineSlots() const { return form.pageNo == 1 ? kFormTwoFirstLines : kFormTwoLaterLines; }
    bool taxFree() const { return job.slip.taxMode == slip::kHikazeiMode; }

    // Fixed captions in the kind colour, figures in black.
    void labelStyle() const {
        c.font.color = colour;
        applyFixedFontName(c, job.ini);
    }
    // Changes the colour alone, so the face set by labelStyle stays in use for the figures that
    // follow it.
    void figureStyle() const { c.font.color = Qt::black; }
    // Device y of a text of height sample's centred in the band from Y.
    int bandY(double Y, const QString& sample) const {
        // The height is measured in the canvas's current font, so the font size has to be set
        // before the call.
        return body.y(Y + rowCentre(body, c.textHeight(sample), kBand));
    }
    int rowY(double top, const QString& sample) const {
        return body.y(top + rowCentre(body, c.textHeight(sample), kPitch));
    }
    void framePen() const {
        c.pen = platform::CanvasPen{colour, job.run.frameWidth, platform::PenStyle::Solid};
    }
};

QString amountBoxLabel(const Page& p) {
    if (p.form.kind != kSeikyuu) return QStringLiteral("合計金額");
    const QString title = p.job.ini.text(QStringLiteral("[請求書]="));
    // An invoice whose own title lacks 請, say 明細書, gets the neutral 合計金額. An empty title, or one
    // such as 御請求書, keeps ご請求金額.
    return !title.isEmpty() && !title.contains(QStringLiteral("請")) ? QStringLiteral("合計金額")
                                                                     : QStringLiteral("ご請求金額");
}

// "\" + the amount + "-"; a negative amount carries "▲".
QString boxAmount(slip::Money v) {
    return kYen + (v < 0 ? kTriangle : QString()) + formatAmount(absolute(v)) + QStringLiteral("-");
}

// Draws the rule at 795, then the box with its caption, the gross amount and the tax note, and to
// the right the net and tax figures. A receipt gets the rule alone; a tax-free slip gets neither
// the note nor the net and tax line.
void drawAmountBox(const Page& p) {
    platform::Canvas& c = p.c;
    const LogicalPage& b = p.body;
    const PageFigures& f = p.job.figures;
    p.framePen();
    hLine(c, b, 250, 2700, 795);
    if (p.receipt()) return;
    roundRect(c, b, p.job.run.corner, 250, 830, 1500, 970);
    vLine(c, b, b.x(700), 830, 970);

    c.setFontSize(12);
    p.labelStyle();
    textCentred(c, b, 250, 700, p.bandY(830, QStringLiteral("発行日")), amountBoxLabel(p));

    const QString included = QStringLiteral("(消費税込み)");
    // The note shrinks once the amount has nine digits: 99,999,999 leaves it at size 7,
    // 100,000,000 gives 5. The sign does not count.
    const int includedSize = absolute(f.gross) < slip::moneyFromWhole(100000000) ? 7 : 5;
    // The amount and its note share the box right of the caption line.
    c.setFontSize(includedSize);
    // Worked out before the amount is drawn, because it limits how far right the amount may reach.
    // The text width and the gap of 60 are added in device pixels and divided back to logical
    // units: a note 200 pixels wide at 0.5 pixels per unit takes (200 + 30) / 0.5 = 460.
    const int noteW = p.taxFree() ? 0 : truncInt((c.textWidth(included) + b.w(60)) / (long double)b.xScale);
    c.setFontSize(14);
    p.figureStyle();
    const QString amount = boxAmount(f.gross);
    const int w = figureLeft(c, b, 800, 1500 - kFigureGap - noteW, p.bandY(830, kYen), amount);
    if (p.taxFree()) return;

    c.setFontSize(includedSize);
    p.labelStyle();
    // w is already in device pixels, so it is added after the scaling. 860 is the amount's left
    // edge 800 plus the gap of 60 counted in noteW.
    c.textOut(truncInt(860 * (long double)b.xScale + b.xBase + w), p.bandY(830, included), included);
    p.figureStyle();
    figureLeft(c, b, 1600, 2700, b.y(930),
               QStringLiteral("( 税抜き金額 ") + boxAmount(f.net) + QStringLiteral("　　消費税額 ") +
                   boxAmount(f.tax) + QStringLiteral(" )"));
}

// Prints up to two phrases to the right of the amount box. The invoice and the delivery note take
// theirs from the settings, which can also switch both off; the receipt has one fixed line, and
// other kinds print nothing.
void drawPhrases(const Page& p) {
    const PrintIni& ini = p.job.ini;
    QString one, two;
    // The settings window's box "do not print 「この度はお買い上げ…」"
    // replaces that default greeting; a text of the user's own stays.
    const QString greeting = ini.isOne(QStringLiteral("[お買い上げ]="))
                                 ? QStringLiteral("毎度、ありがとうございます。")
                                 : QStringLiteral("この度はお買い上げ頂き誠にありがとうございます。");
    switch (p.form.kind) {
    case kSeikyuu:
        if (ini.isOne(QStringLiteral("[請求書2文言印刷]="))) return;
        one = ini.textOr(QStringLiteral("[請求書2文言1]="), greeting);
        two =
            ini.textOr(QStringLiteral("[請求書2文言2]="), QStringLiteral("下記の通り、ご請求申し上げます。"));
        break;
    case kNouhin:
        if (ini.isOne(QStringLiteral("[納品書2文言印刷]="))) return;
        one = ini.textOr(QStringLiteral("[納品書2文言1]="), greeting);
        two = ini.textOr(QStringLiteral("[納品書2文言2]="), QStringLiteral("下記の通り、納品申し上げます。"));
        break;
    case kJuryou:
        // one stays empty and is skipped below, so this line prints alone at the second position.
        two = QStringLiteral("※下記受領いたしました。");
        break;
    default:
        return;
    }
    // A tax-free slip has no net and tax line at 930, so the phrases can move down from 820 and
    // 870 to 855 and 905.
    const int o = p.taxFree() ? 35 : 0;
    p.c.setFontSize(9);
    p.labelStyle();
    if (!one.isEmpty()) p.c.textOut(p.body.x(1600), p.body.y(820 + o), one);
    p.c.textOut(p.body.x(1600), p.body.y(870 + o), two);
}

void drawFirstPageFrame(const Page& p) {
    p.c.setFontSize(12);
    // A net amount of zero drops the whole box, together with its rule at 795. The phrases do not
    // depend on it.
    if (p.job.figures.net != 0) drawAmountBox(p);
    drawPhrases(p);
    p.c.setFontSize(11);
    p.c.font.color = Qt::black;
}

// Prints the issue date centred in its cell of the strip. The date is cut into pieces so that 年, 月
// and 日 take the kind's colour and the numbers black; the start comes from the width of the whole
// text, and x then moves on by the width of the piece just drawn.
void drawStripDate(const Page& p, double left, double width) {
    platform::Canvas& c = p.c;
    const SlipSnapshot& slip = p.job.slip;
    const bool era = p.job.ini.isOne(QStringLiteral("[年号印刷]="));
    const int y = p.bandY(70, QStringLiteral("発行日"));
    p.labelStyle();
    // Without a date the cell shows 年, 月 and 日 with blanks between them, and slip.date is not
    // read.
    if (slip.noDate) {
        const QString text = (era ? slip.gengou : QStringLiteral("  ")) + QStringLiteral("   年   月   日");
        textCentred(c, p.body, left, left + width, y, text);
        return;
    }
    struct Piece {
        QString text;
        bool label;
    };
    const QString month = QLatin1Char(' ') + QString::number(slip.date.month());
    const QString day = QLatin1Char(' ') + QString::number(slip.date.day());
    std::vector<Piece> pieces;
    QString measured;
    if (era) {
        pieces = {{slip.gengou, true}, {slip.gengouNen, false}};
        measured = slip.gengou + QLatin1Char(' ') + slip.gengouNen;
    } else {
        pieces = {{QString::number(slip.date.year()), false}};
        measured = pieces.front().text;
    }
    pieces.insert(pieces.end(), {{QStringLiteral("年"), true},
                                 {month, false},
                                 {QStringLiteral("月"), true},
                                 {day, false},
                                 {QStringLiteral("日"), true}});
    measured += QStringLiteral("年") + month + QStringLiteral("月") + day + QStringLiteral("日");
    // The cell is scaled to device pixels before the text's width is taken off, and half the rest
    // is the left margin: the cell of 620 units at 0.5 pixels per unit is 310 wide, so a text of
    // 200 pixels starts 55 pixels in.
    int x = truncInt((width * (long double)p.body.xScale - c.textWidth(measured)) / 2 +
                     left * (long double)p.body.xScale + p.body.xBase);
    for (const Piece& piece : pieces) {
        if (piece.label)
            p.labelStyle();
        else
            p.figureStyle();
        c.textOut(x, y, piece.text);
        x += c.textWidth(piece.text);
    }
}

// Draws what identifies the slip on a later page: the customer's name, and below it a framed strip
// with the slip number, the issue date and the page count of this kind.
void drawContinuationHeader(const Page& p) {
    platform::Canvas& c = p.c;
    const LogicalPage& b = p.body;
    const SlipSnapshot& slip = p.job.slip;
    c.font.color = dataColour(p.job.ini);
    const QString face = dataTextFace(p.job.ini);
    if (!face.isEmpty()) c.font.name = face;
    c.setFontSize(10);
    // An empty name2 is left out together with its blank, so that keisyou follows name1 after a
    // single space.
    const QString name = slip.name2.isEmpty()
                             ? slip.name1 + QLatin1Char(' ') + slip.keisyou
                             : slip.name1 + QLatin1Char(' ') + slip.name2 + QLatin1Char(' ') + slip.keisyou;
    c.textOut(b.x(250), b.y(0), name);

    p.framePen();
    roundRect(c, b, p.job.run.corner, 250, 70, 2700, 70 + kBand);
    // These borders must match the cells filled below: 250 + 330 = 580, 580 + 400 = 980, and so on
    // to 2260 + 440 = 2700, the right edge of the frame.
    for (const int x : {580, 980, 1310, 1930, 2260})
        vLine(c, b, b.x(x), 70, 70 + kBand);

    const int y = p.bandY(70, QStringLiteral("発行日"));
    const auto cell = [&](double left, double width, const QString& text, bool label) {
        if (label)
            p.labelStyle();
        else
            p.figureStyle();
        textCentred(c, b, left, left + width, y, text);
    };
    cell(250, 330, QStringLiteral("伝票№"), true);
    cell(580, 400, slipNumberText(slip, p.job.run.numberPrefix, 1), false);
    cell(980, 330, QStringLiteral("発行日"), true);
    drawStripDate(p, 1310, 620);
    cell(1930, 330, QStringLiteral("ページ"), true);
    cell(2260, 440, QStringLiteral("%1 / %2").arg(p.form.pageNo).arg(p.form.pageCount), false);
}

// The ruled grid and the table rows both take their columns from here, which keeps text inside its
// rules. drawTotalRow repeats 2100, 2400 and 2690 as plain numbers, so a change to the price or
// amount column has to be made there too.
TableColumns formTwoColumns() {
    TableColumns col;
    col.itemWidth = 1500;
    col.shapeRight = 1750;
    col.qtyRight = 1940;
    col.unitLeft = 1960;
    col.unitRight = 2100;
    col.priceLeft = 2100;
    col.priceRight = 2400;
    col.priceTextRight = 2390;
    col.amountTextRight = 2690;
    return col;
}

TableGrid tableGrid(const Page& p) {
    TableGrid grid;
    grid.columns = formTwoColumns();
    grid.top = p.tableTop();
    grid.rows = p.lineSlots();
    grid.corner = p.job.run.corner;
    grid.frameWidth = p.job.run.frameWidth;
    grid.innerRuleWidth = 1;
    grid.columnPenWidth = 1;
    grid.receipt = p.receipt();
    grid.shapeColumn = p.shapeColumn();
    grid.shapeW = p.shapeW;
    grid.shapeWpx = p.shapeWpx;
    grid.shapeEdgeInUnits = true;
    return grid;
}

void drawCaptions(const Page& p, const TableGrid& grid) {
    p.c.font.name = kPMincho;
    applyFixedFontName(p.c, p.job.ini);
    drawTableCaptions(p.c, p.body, p.job.ini, grid, p.colour);
}

QColor rowColour(const PrintIni& ini) {
    return ini.settingColor(QStringLiteral("[DATA色]="));
}

struct TotalRow {
    QString caption;
    slip::Money amount = 0;
    // False keeps the caption of the row but leaves out its figure.
    bool drawn = true;
};

// Total row 0, 1 or 2 by the tax mode.
TotalRow totalRow(const Page& p, int index) {
    const PageFigures& f = p.job.figures;
    // A tax-free slip has a single total row, so index is 0 here. A gross of zero prints the
    // caption without a figure.
    if (p.taxFree()) return {QStringLiteral("合計金額"), f.gross, f.gross != 0};
    const TotalRow net{QStringLiteral("税抜合計"), f.net}, tax{QStringLiteral("消 費 税"), f.tax};
    // In this mode the gross comes first and net and tax follow; otherwise net and tax lead up to
    // the gross. index must be 0 to 2, which holds because formTwoTailLines gives three lines for
    // both orders.
    if (p.job.slip.taxMode == slip::kUtizei) {
        const TotalRow rows[] = {{QStringLiteral("合計金額"), f.gross}, net, tax};
        return rows[index];
    }
    const TotalRow rows[] = {net, tax, {QStringLiteral("税込合計"), f.gross}};
    return rows[index];
}

// On a slip taxed at both rates, the item column of a total row tells the
// part of each rate.
QString twoRateText(const Page& p, const QString& caption) {
    const slip::SlipTotals& t = p.job.slip.totals;
    if (t.TAX8 == 0 || t.TAX10 == 0) return QString();
    // The text is chosen by comparing captions, so a caption reworded in totalRow has to be
    // reworded here as well.
    if (caption == QStringLiteral("合計金額"))
        return p.job.ini.textOr(QStringLiteral("[KEIGEN_MARK]="), QStringLiteral("[※]")) +
               QStringLiteral("は軽減税率8%の対象です。");
    if (caption == QStringLiteral("税抜合計"))
        return QStringLiteral("消費税10%課税対象額 (") + formatAmount(t.KAZEI10) +
               QStringLiteral("円)　消費税8%課税対象額 (") + formatAmount(t.KAZEI8) + QStringLiteral("円)");
    if (caption == QStringLiteral("消 費 税"))
        return QStringLiteral("消費税10% (") + formatAmount(t.TAX10) + QStringLiteral("円)　消費税8% (") +
               formatAmount(t.TAX8) + QStringLiteral("円)");
    return caption;
}

// Draws one total row: the caption in the price column, the rate text in the item column and the
// figure in the amount column. A caption that would have to go below size 8 to fit 1470 units goes
// through drawColumnFit in the item column instead, and the rate text is then left out.
void drawTotalRow(const Page& p, int index, double top) {
    platform::Canvas& c = p.c;
    const LogicalPage& b = p.body;
    const PrintIni& ini = p.job.ini;
    const TotalRow row = totalRow(p, index);
    c.font.color = rowColour(ini);
    c.font.name = kPGothic;
    const QString face = dataTextFace(ini);
    if (!face.isEmpty()) c.font.name = face;
    c.setFontSize(dataTextSize(ini));
    constexpr int kMinSize = 8;
    if (fitToWidth(c, row.caption, b.w(1500 - 30)) < kMinSize) {
        ColumnFit fit;
        fit.left = 250;
        fit.width = 1500;
        fit.rowTop = top;
        fit.startSize = dataTextSize(ini);
        fit.minSize = kMinSize;
        drawColumnFit(c, b, row.caption, fit);
    } else {
        const int y = p.rowY(top, row.caption);
        textCentred(c, b, 2100, 2400, y, row.caption);
        const QString rates = twoRateText(p, row.caption);
        if (!rates.isEmpty()) c.textOut(b.x(260), y, rates);
    }
    dataNumberFont(c, ini, 12);
    if (!row.drawn) return;
    const QString text = formatLineAmount(row.amount);
    // The figure is set against 2690 and may reach left as far as the price column's edge at 2400
    // plus the gap, which keeps it clear of the caption.
    figureRight(c, b, formTwoColumns().priceRight + kFigureGap, 2690, p.rowY(top, text), text);
}

void drawLines(const Page& p) {
    TableRow row;
    row.shapeW = p.shapeW;
    row.shapeWpx = p.shapeWpx;
    row.columns = formTwoColumns();
    row.subtotals = true;
    // The caption row takes the first pitch, so the lines start at 1000 + 120 = 1120 on page 1 and
    // at 230 + 120 = 350 on later pages.
    double top = p.tableTop() + kPitch;
    for (int line = p.form.firstLine; line <= p.form.lastLine; ++line, top += kPitch) {
        if (line > p.job.lastRow) {
            drawTotalRow(p, line - p.job.lastRow - 1, top);
            continue;
        }
        p.c.font.color = rowColour(p.job.ini);
        row.top = top;
        drawTableRow(p.c, p.body, p.job.ini, p.job.slip, p.form.kind, line, row);
    }
}

} // namespace

int formTwoTailLines(const SlipSnapshot& slip) {
    return slip.taxMode == slip::kHikazeiMode ? 1 : 3;
}

int formTwoLines(int kind, int lastRow, int tailLines) {
    return std::max(0, lastRow) + (kind == kJuryou ? 0 : tailLines);
}

int formTwoPageCount(int lines) {
    // Zero lines also give one page, so a receipt without rows still gets its sheet.
    if (lines <= kFormTwoFirstLines) return 1;
    // Rounds the lines left after page 1 up to whole pages: 52 lines give 1 + (29 + 28) / 29 = 2
    // pages, 53 lines give 1 + (30 + 28) / 29 = 3.
    return 1 + (lines - kFormTwoFirstLines + kFormTwoLaterLines - 1) / kFormTwoLaterLines;
}

int formTwoLastRow(const slip::SlipTable& rows) {
    // Searching from the bottom keeps empty rows that lie between filled ones and drops those at
    // the end. Row 0 and column 0 are not looked at, and a table without text gives 0.
    for (int r = rows.rowCount() - 1; r >= 1; --r)
        for (int col = 1; col <= 11; ++col)
            if (!rows.cell(col, r).isEmpty()) return r;
    return 0;
}

std::vector<FormTwoPage> planFormTwo(const QString& kinds, int lastRow, int tailLines) {
    std::vector<FormTwoPage> pages;
    for (const QChar code : kinds) {
        FormTwoPage page;
        page.kind = code.digitValue();
        const int lines = formTwoLines(page.kind, lastRow, tailLines);
        page.pageCount = formTwoPageCount(lines);
        for (page.pageNo = 1, page.firstLine = 1; page.pageNo <= page.pageCount; ++page.pageNo) {
            const int room = page.pageNo == 1 ? kFormTwoFirstLines : kFormTwoLaterLines;
            // min shortens the last page to what is left. With no lines at all it gives 0, below
            // firstLine, and drawLines then has nothing to do.
            page.lastLine = std::min(lines, page.firstLine + room - 1);
            pages.push_back(page);
            page.firstLine += room;
        }
    }
    return pages;
}

// Settles the body origin, draws the head or the strip, and then the table with its rules,
// captions and lines. job.figures has to be filled in before the call, since the amount box and
// the total rows read it.
void drawFormTwoPage(platform::Canvas& canvas, const LogicalPage& page, const FormTwoJob& job,
                     const FormTwoPage& formPage) {
    LogicalPage body = page;
    if (formPage.pageNo == 1) {
        SlipJob head;
        head.kind = QChar(u'0' + formPage.kind);
        HeaderParams params;
        params.labelSize = 10;
        params.groupNumber = false;
        params.rateSuffix = true;
        drawSlipHeader(canvas, page, job.ini, job.run, job.slip, head, params);
        // The margin file is that of the 24-line slip, so one setting moves both layouts. It
        // shifts the body alone; the head above and the punch line are placed from page.
        const SlipBodyLayout& margins = slipBodyLayout24();
        body.yBase = bodyShift(page, job.settingsFolder, margins.marginFile, margins.marginKey);
    } else {
        // A later page has no head, so its body starts 160 units below the slip origin, and the
        // margin file is not applied.
        body.yBase = page.yBase + page.h(160);
    }
    drawPunchLine(canvas, page, job.ini, page.pageHeight / 2, QStringLiteral("[パンチ穴位置3]="));

    const Page p{canvas,
                 body,
                 job,
                 formPage,
                 kindColour(job.ini, formPage.kind),
                 job.run.shapeWidth(),
                 job.run.shapeWidthPx(body)};
    p.framePen();
    if (formPage.pageNo == 1)
        drawFirstPageFrame(p);
    else
        drawContinuationHeader(p);
    // The head and the strip set fonts and sizes of their own, so both are set afresh before the
    // table.
    canvas.font.name = kMincho;
    canvas.setFontSize(11);

    const TableGrid grid = tableGrid(p);
    p.framePen();
    drawTableRules(canvas, body, grid);
    drawTableColumns(canvas, body, grid);
    // The 23 rows of page 1 end at 1000 + 120 + 23 * 120 = 3880, just above the bank lines at
    // 3895. If the table there is moved or lengthened, that number has to follow.
    if (formPage.pageNo == 1 && (formPage.kind == kSeikyuu || formPage.kind == kHikae)) {
        canvas.font.color = p.colour;
        drawBankLines(canvas, body, job.ini, job.run.accounts, 250, 3895, BankStyle::FormTwo);
    }
    drawCaptions(p, grid);
    drawLines(p);
}

LayoutResult printFormTwo(platform::PrinterWrapper& printer, PageSink& sink, const LayoutRequest& request,
                          const slip::SlipTable& rows) {
    const QString kinds = request.slip.formTwoKindCodes();
    // Refused before the printer step, so no dialog opens for a run that would have no pages.
    if (kinds.isEmpty()) {
        LayoutResult refused;
        refused.outcome = LayoutOutcome::Failed;
        refused.error = QStringLiteral("伝票の種類の指定がありません。");
        return refused;
    }
    const PrintIni ini =
        PrintIni::load(platform::withTrailingSlash(request.settingsFolder) + QStringLiteral("PRINT.ixi"));

    // Form No. 2 asks on every run, also in continuous printing, and keeps
    // the choice whether or not the file can be written.
    PrinterStepOptions step;
    step.choiceFile = kPrint24File;
    step.startOrientation = platform::PageOrientation::Portrait;
    step.showDialog = true;
    step.rewriteFile = true;
    step.fileErrorEndsRun = false;
    step.preview = sink.isPreview();
    if (PrinterSetup(printer, request.settingsFolder, step, request.dialogParent) ==
        PrinterStepResult::Cancelled)
        return LayoutResult{};
    // Called after the cancel check, so a cancelled run never reports the printer as settled.
    if (request.printerSettled) request.printerSettled();

    const LogicalPage page = a4SlipPage(printer.pageSizePixels(), ini);
    const SlipRun run = readSlipRun(ini);
    // A copy that takes in the table to be printed, while request.slip keeps its own rows, from
    // which the totals are worked out below.
    SlipSnapshot printed = request.slip;
    printed.rows = rows;
    // job refers to ini, run and printed, so these locals must live until runLayoutSlips returns.
    // Its lastRow comes from the printed table, not from the slip.
    FormTwoJob job{ini, run, printed, formTwoLastRow(rows), {}, request.settingsFolder};
    const std::vector<FormTwoPage> pages = planFormTwo(kinds, job.lastRow, formTwoTailLines(printed));

    std::vector<SlipJob> slips;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SlipJob s;
        s.kind = QChar(u'0' + pages[i].kind);
        // The index into pages, by which the drawing step finds its FormTwoPage again.
        s.page = int(i);
        slips.push_back(s);
    }
    std::optional<PageFigures> figures;
    // The row count passed is that of the whole table, since a job here stands for a page and not
    // for a block of rows. max keeps it at 1 for an empty table.
    return runLayoutSlips(
        sink, printed, slips, std::max(1, job.lastRow), [&](platform::Canvas& canvas, const SlipJob& s) {
            // The totals are the slip's own lines, whatever
            // subtotal rows the printed table carries; every row of the
            // slip counts (empty ones add nothing), so the caller's last
            // line cannot leave lines out.
            if (!figures) {
                // Worked out when the first page is drawn and kept for the rest, so pages of
                // different kinds show the same totals. The sum starts at row 1 and leaves out row
                // 0.
                const SlipSnapshot& slip = request.slip;
                figures = pageFigures(slip, slip::rowsTax(slip.rows, 1, slip.rows.rowCount() - 1,
                                                          slip.rateIndex, slip.taxMode, slip.hasuu));
                job.figures = *figures;
            }
            drawFormTwoPage(canvas, page, job, pages[std::size_t(s.page)]);
        });
}

} // namespace print
