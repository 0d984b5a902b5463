// The statement's pages around the table: the heading, the address frame,
// the customer and company blocks, the period box, the summary and the
// foot; and the run that draws them page by page.
#include "platform/canvas.h"
#include "platform/folders.h"
#include "platform/printer_wrapper.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "statements/statement_layout.h"

namespace statements {

using print::LogicalPage;
using print::truncInt;

namespace layout {

// An empty face leaves the canvas font as it is, so callers depend on a face set earlier.
void applyFace(platform::Canvas& c, const QString& face) {
    if (!face.isEmpty()) c.font.name = face;
}

QString fixedFace(const print::PrintIni& ini) {
    return ini.text(QStringLiteral("[固定文字ﾌｫﾝﾄFONT]="));
}

// Centres a line of text in a row and returns its top in device pixels. The text's height is
// measured from one kanji and not from the text itself, so digits and kanji of one font get the
// same y. With pitch 90, yScale 0.5 and a height of 25 the text starts (45 - 25) / 2 = 10 pixels
// below the row's top. The font must be set before the call.
int rowTextY(platform::Canvas& c, const LogicalPage& at, double top, int pitch) {
    const int h = c.textHeight(QStringLiteral("票"));
    return truncInt((pitch * (long double)at.yScale - h) / 2) + at.h(top) + at.yBase;
}

} // namespace layout

namespace {

using namespace layout;

const QString kPGothicProper = QStringLiteral("ＭＳ Ｐゴシック");
constexpr int kRow = 90; // LU, the rows of the period box and the summary

int dataNumberSize(const print::PrintIni& ini, int fallback) {
    return print::fontSizeSetting(ini, QStringLiteral("[ﾃﾞｰﾀ数値ﾌｫﾝﾄSIZE]="), fallback);
}

// A text centred in a row of the boxes, fitted to room LU first.
void boxText(platform::Canvas& c, const LogicalPage& at, double left, double right, double rowTop,
             const QString& text, double room) {
    // The fit has to come first, because rowTextY measures the font that the fit leaves behind.
    print::fitToWidth(c, text, at.w(room));
    print::textCentred(c, at, left, right, rowTextY(c, at, rowTop, kRow), text);
}

// Unlike boxText this does not fit the text: a caption prints at the size the caller has set.
void caption(platform::Canvas& c, const LogicalPage& at, double left, double right, double rowTop,
             const QString& text) {
    print::textCentred(c, at, left, right, rowTextY(c, at, rowTop, kRow), text);
}

QString titleOf(const print::PrintIni& ini, bool copy) {
    return ini.text(copy ? QStringLiteral("[合計明細請求書控え]=") : QStringLiteral("[合計明細請求書]="));
}

void drawTitle(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
               const LogicalPage& at, bool copy) {
    // Kept apart from the title, because window mode places a title from the settings and the
    // default one differently.
    const QString set = titleOf(ini, copy);
    const QString title =
        set.isEmpty() ? (copy ? QStringLiteral("合計請求明細書(控)") : QStringLiteral("合計請求明細書"))
                      : set;
    c.font.bold = true;
    // Here the size is still the 17 set by drawStatementPage; window mode takes 14 for the
    // narrower place right of the frame.
    if (!run.windowMode) {
        print::textCentred(c, at, 180, 1490, at.y(157), title);
    } else {
        c.setFontSize(14);
        // The frame moves with the envelope's window; a title of the user's
        // own is centred between it and the number, the default stands.
        const long double xs = at.xScale;
        // The free space runs from the moved frame's right side, 1490 plus frameX, to 2250, where
        // the number's caption starts. With scale 1, no xBase, frameX 40 and a title 400 wide, x
        // is (760 - 40 - 400) / 2 + 1490 + 40 = 1690.
        const int x = set.isEmpty() ? at.x(1630)
                                    : truncInt(((760 * xs - run.frameX) - c.textWidth(title)) / 2 +
                                               1490 * xs + run.frameX + at.xBase);
        c.textOut(x, at.y(125), title);
    }
    // The canvas keeps its font between calls, so bold would carry over into the texts that
    // follow.
    c.font.bold = false;
}

void drawAddressFrame(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
                      const LogicalPage& at) {
    // Just this exact text turns the frame off; an empty or different setting draws it.
    if (ini.text(QStringLiteral("[住所枠印刷]=")) == u"無し") return;
    if (run.frameY == 0) {
        print::roundRect(c, at, run.corner, 250, 274, 1490, 760);
        return;
    }
    // The raised frame marks the window: its sides move with it, its
    // bottom stays where the customer block ends.
    c.roundRect(at.x(250) + run.frameX, truncInt(274 * (long double)at.yScale + run.frameY + at.yBase),
                at.x(1490) + run.frameX, at.y(760), run.corner, run.corner);
}

void drawNumberAndDate(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
                       const StatementSheet& sheet, const LogicalPage& at, const QColor& colour) {
    applyFace(c, fixedFace(ini));
    c.setFontSize(10);
    c.font.color = colour;
    c.textOut(at.x(2250), at.y(137), QStringLiteral("請求№"));
    // The era name counts as a caption here and prints even when noIssueDate leaves out the
    // figures.
    if (run.era) c.textOut(at.x(2160), at.y(220), calendarEra(sheet.issueDate, false).name);
    c.textOut(at.x(2370), at.y(220), QStringLiteral("年"));
    c.textOut(at.x(2520), at.y(220), QStringLiteral("月"));
    c.textOut(at.x(2670), at.y(220), QStringLiteral("日"));

    c.font.color = run.dataColour;
    print::dataNumberFont(c, ini, 11);
    print::figureLeft(c, at, 2430, 2770 - print::kFigureGap, at.y(137), sheet.number);
    // The number is already printed at this point; without an issue date the captions 年, 月 and 日
    // stand with blanks before them.
    if (sheet.noIssueDate) return;
    const QDate& d = sheet.issueDate;
    // The first year of an era prints as 元. The western year starts 50 LU further left to make
    // room for its four digits.
    if (run.era)
        c.textOut(at.x(2300), at.y(220), calendarEra(d, true).year);
    else
        c.textOut(at.x(2250), at.y(220), QString::number(d.year()));
    const QString month = QString::number(d.month());
    // A single digit starts 20 LU further right (2480 instead of 2460), which keeps it near its
    // caption; the day below follows the same rule.
    c.textOut(at.x(month.size() == 2 ? 2460 : 2480), at.y(220), month);
    const QString day = QString::number(d.day());
    c.textOut(at.x(day.size() == 2 ? 2610 : 2630), at.y(220), day);
}

// The text shares frameX with the address frame but has a vertical shift of its own, textY, so
// text and frame can be set to the envelope's window separately.
void drawCustomer(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
                  const store::KyakuRec& k, const LogicalPage& at) {
    c.font.color = run.dataColour;
    applyFace(c, print::dataTextFace(ini));
    c.setFontSize(print::fontSizeSetting(ini, QStringLiteral("[顧客名SIZE]=")));
    // The window's shifts are device pixels here, after the scaling.
    print::drawCustomerLines({k.zip, k.add1, k.add2, k.kname1, k.kname2, k.keisyou},
                             [&](int x, int y, const QString& text) {
                                 c.textOut(at.x(x) + run.frameX, at.y(y) + run.textY, text);
                             });
}

void drawCompany(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
                 const StatementSheet& sheet, const LogicalPage& at, bool copy) {
    print::CompanyBlock block;
    block.frame = print::BlockFrame::onPage(at);
    print::BlockPositions& p = block.positions;
    // The seven lines share the left edge 1720; setX leaves their y values as BlockPositions
    // starts them.
    for (QPointF* line : {&p.name, &p.branch, &p.zip, &p.address, &p.address2, &p.tel, &p.fax})
        line->setX(1720);
    block.colourKey = copy ? QStringLiteral("[請求明細控色]=") : QStringLiteral("[請求明細書色]=");
    block.freeLineFace = print::kGothic;
    block.nameFace = print::kGothic;
    block.draw(c, ini, run.company, sheet.logo);
}

// Page 1 above the period box: title, address frame, number and date,
// customer, sender, and the greeting below the frame.
void drawFirstHeading(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
                      const StatementSheet& sheet, LogicalPage& at, bool copy, const QColor& colour) {
    drawTitle(c, ini, run, at, copy);
    c.pen = platform::CanvasPen{colour, run.frameWidth, platform::PenStyle::Solid};
    drawAddressFrame(c, ini, run, at);
    drawNumberAndDate(c, ini, run, sheet, at, colour);
    drawCustomer(c, ini, run, sheet.statement.customer, at);
    drawCompany(c, ini, run, sheet, at, copy);

    // From here on the page lies 42 LU lower. The caller's own at is changed, so the shift also
    // reaches the period box, the summary, the table and the foot; what belongs to the heading
    // must be drawn before this line.
    at.yBase = run.yBase + at.h(42);
    applyFace(c, fixedFace(ini));
    c.setFontSize(9);
    c.font.color = colour;
    // Either setting alone suppresses the greeting.
    if (!ini.isOne(QStringLiteral("[下記]=")) && !ini.isOne(QStringLiteral("[下記明細]=")))
        c.textOut(at.x(180), at.y(780),
                  QStringLiteral("毎度ありがとうございます。下記の通りご請求申し上げます。"));
}

// The period box of every page; on the later pages with the customer line
// above it and the number and date beside it.
void drawPeriodBox(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
                   const StatementSheet& sheet, const StatementPage& page, const LogicalPage& at,
                   const QColor& colour) {
    const bool first = page.number == 1;
    c.setFontSize(14);
    const QString textFace = print::dataTextFace(ini);
    // An empty setting falls back to a fixed face here and not, as with applyFace, to the face the
    // canvas last had.
    c.font.name = textFace.isEmpty() ? kPGothicProper : textFace;
    if (!first) {
        const store::KyakuRec& k = sheet.statement.customer;
        c.textOut(at.x(200), at.y(160),
                  k.kname1 + QLatin1Char(' ') + k.kname2 + QLatin1Char(' ') + k.keisyou);
    }

    c.setFontSize(10);
    c.pen = platform::CanvasPen{colour, run.frameWidth, platform::PenStyle::Solid};
    // Page 1 gets the outline alone, and drawSummary adds its inner lines. The later pages' box
    // runs on to 2770 to hold the number and the date.
    if (first) {
        print::roundRect(c, at, run.corner, 180, 850, 1670, 1030);
    } else {
        print::roundRect(c, at, run.corner, 180, 250, 2770, 430);
        print::hLine(c, at, 180, 2770, 340);
        for (const int x : {970, 1170, 1670, 2170})
            print::vLine(c, at, at.x(x), 250, 430);
    }

    // Two rows of kRow LU each: 850 and 940 on page 1, 250 and 340 on the later pages.
    const double captionRow = first ? 850 : 250, valueRow = first ? 940 : 340;
    applyFace(c, fixedFace(ini));
    c.setFontSize(10);
    c.font.color = colour;
    caption(c, at, 180, 970, captionRow, QStringLiteral("ご 請 求 対 象 期 間"));
    caption(c, at, 970, 1170, captionRow, QStringLiteral("ページ"));
    caption(c, at, 1170, 1670, captionRow, QStringLiteral("お支払日"));

    const int numberSize = dataNumberSize(ini, 12);
    if (!first) {
        caption(c, at, 1670, 2170, captionRow, QStringLiteral("請 求 №"));
        caption(c, at, 2170, 2770, captionRow, QStringLiteral("請求日付"));
        c.font.color = run.dataColour;
        c.setFontSize(numberSize);
        boxText(c, at, 1670, 2170, valueRow, sheet.number + QLatin1Char('-') + QString::number(page.number),
                500);
        // The date is fitted and placed by its widest form, so that every
        // date of an era stands alike. It shows also without an issue date.
        c.setFontSize(numberSize);
        // This text is in the era form even when run.era is off; it then serves to fit the font,
        // and the date itself is centred.
        const QString room = laterPageDateRoom(sheet.issueDate);
        print::fitToWidth(c, room, at.w(580));
        const QString date = laterPageDateText(sheet.issueDate, run.era);
        const int y = rowTextY(c, at, valueRow, kRow);
        // An era date starts where its widest form would start if centred: with scale 1, no xBase
        // and a width of 400, x is (600 - 400) / 2 + 2170 = 2270, for year 2 as for year 12.
        if (run.era)
            c.textOut(truncInt((600 * (long double)at.xScale - c.textWidth(room)) / 2 +
                               2170 * (long double)at.xScale + at.xBase),
                      y, date);
        else
            print::textCentred(c, at, 2170, 2770, y, date);
    }

    c.font.color = run.dataColour;
    c.setFontSize(numberSize);
    // The room is 770 of the 790 LU between 180 and 970, so that a long period keeps off the
    // lines.
    boxText(c, at, 180, 970, valueRow, run.periodText, 770);
    // Set again because the fit of the text before may have changed the size.
    c.setFontSize(numberSize);
    boxText(c, at, 970, 1170, valueRow, QStringLiteral("%1/%2").arg(page.number).arg(run.sheets), 190);
    // Without a payment date the cell stays empty under its caption.
    if (!sheet.noPaymentDate) {
        c.setFontSize(numberSize);
        boxText(c, at, 1170, 1670, valueRow, run.paymentText, 480);
    }
}

void drawSummary(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
                 const StatementSheet& sheet, const LogicalPage& at, const QColor& colour) {
    c.pen.width = run.frameWidth;
    // Three cells of 227 LU each, divided at 2121 and 2348; nothing is written into them here.
    print::roundRect(c, at, run.corner, 1894, 820, 2575, 1040);
    for (const int x : {2121, 2348})
        print::vLine(c, at, at.x(x), 820, 1040);
    print::roundRect(c, at, run.corner, 180, 1090, 2770, 1270);

    // Index i means the same column here, in rights and in the statement's amounts, so a change of
    // order has to be made in all three.
    static const char16_t* const kCaptions[] = {u"前回ご請求額", u"ご入金額", u"繰 越 額",
                                                u"税抜き合計",   u"消費税額", u"今回ご請求額"};
    applyFace(c, fixedFace(ini));
    c.setFontSize(10);
    c.font.color = colour;
    for (int i = 0; i < 6; ++i)
        caption(c, at, 180 + 430 * i, 610 + 430 * i, 1090, QString::fromUtf16(kCaptions[i]));

    c.font.color = run.dataColour;
    print::dataNumberFont(c, ini, 12);
    const Amounts& a = sheet.statement.amounts;
    // The brackets need a loaded customer; without one the tax prints plain whatever zeisyori
    // holds.
    const bool internalTax = sheet.statement.hasCustomer && sheet.statement.customer.zeisyori == 1;
    // Each right edge lies 20 LU inside its column: 590 before the line at 610, 2750 before the
    // box's side at 2770.
    const double rights[] = {590, 1020, 1450, 1880, 2310, 2750};
    for (int i = 0; i < 6; ++i) {
        // The typed boxes print only when they hold something.
        if (i <= kCarryOver && !a[std::size_t(i)]) continue;
        // The boxes after kCarryOver get here even when empty and then print as 0.
        const slip::Money v = a[std::size_t(i)].value_or(0);
        const QString text = i == kTax      ? taxBoxAmount(v, internalTax)
                             : i == kBilled ? billedAmount(v)
                                            : boxAmount(v);
        print::figureRight(c, at, 180 + 430 * i + print::kFigureGap, rights[i], rowTextY(c, at, 1180, kRow),
                           text);
    }

    c.setFontSize(11);
    // These two lines and the one at 940 below divide page 1's period box, whose outline
    // drawPeriodBox has drawn.
    for (const int x : {970, 1170})
        print::vLine(c, at, at.x(x), 850, 1030);
    for (const int x : {610, 1040, 1470, 1900, 2330})
        print::vLine(c, at, at.x(x), 1090, 1270);
    print::hLine(c, at, 180, 2770, 1180);
    print::hLine(c, at, 180, 1670, 940);
}

void drawFoot(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run, const LogicalPage& at,
              bool first, const QColor& colour) {
    // The dotted pen stays on the canvas after this call. It does not reach the frames of the next
    // page, because drawFirstHeading and drawPeriodBox assign a whole new pen.
    c.pen.width = 1;
    c.pen.style = platform::PenStyle::Dot;
    c.setFontSize(9);
    c.font.color = colour;
    if (first) {
        print::drawBankLines(c, at, ini, run.accounts, 180, 3900, print::BankStyle::Statement);
        return;
    }
    applyFace(c, fixedFace(ini));
    c.setFontSize(12);
    // The later pages carry the company's name in place of the bank lines, or nothing when it is
    // empty.
    if (!run.company.name.isEmpty()) print::textCentred(c, at, 200, 2790, at.y(3900), run.company.name);
}

} // namespace

// Gathers once what stays the same on all pages. The scales and pixel offsets are computed from
// pageSize, so it must be the size of the printer that is finally used.
StatementRun readStatementRun(const print::PrintIni& ini, const QSize& pageSize,
                              const StatementSheet& sheet) {
    StatementRun run;
    run.page = print::makeLogicalPage(pageSize, print::kLogicalHeightA4);
    const long double xs = run.page.xScale, ys = run.page.yScale;
    // The result is in LU; the uses below multiply it by a scale to get device pixels.
    const auto mm = [&](const QString& key) {
        return (long double)print::offsetMm(ini, key) * print::kUnitsPerMm;
    };
    const auto windowMm = [&](const QString& key) {
        return (long double)print::windowOffsetMm(ini, key) * print::kUnitsPerMm;
    };
    // The page's horizontal offset, too, goes by the vertical scale.
    run.page.xBase = truncInt(mm(QStringLiteral("[明細xBase]=")) * ys);
    // Held beside run.page, because drawStatementPage works out the page's own yBase from it each
    // time.
    run.yBase = truncInt(mm(QStringLiteral("[明細yBase]=")) * ys);
    run.era = ini.isOne(QStringLiteral("[年号印刷]="));
    run.windowMode = ini.isOne(QStringLiteral("[住所枠窓付き封筒用]="));
    // Outside window mode the three shifts are not read and keep their initial values.
    if (run.windowMode) {
        run.frameX = truncInt(windowMm(QStringLiteral("[明細請求書住所枠x位置]=")) * xs);
        // y grows downward, so the minus makes a positive offset raise the frame's top, while a
        // positive textY lowers the text.
        run.frameY = truncInt(-windowMm(QStringLiteral("[住所枠y位置]=")) * ys);
        run.textY = truncInt(windowMm(QStringLiteral("[住所文字y位置]=")) * ys);
    }
    run.corner = ini.setting(QStringLiteral("[角丸]="), 0, 1000);
    run.frameWidth = ini.setting(QStringLiteral("[枠太さ]="), 0, 200);
    const long double shapeMm = ini.decimal(QStringLiteral("[形状幅2]="), 0, 0, 90);
    // Pixels and LU are each cut from the millimetres directly, so that the rounding of one does
    // not enter the other.
    run.shapePx = truncInt(shapeMm * xs * print::kUnitsPerMm);
    run.shapeLU = truncInt(shapeMm * print::kUnitsPerMm);
    run.mainColour = ini.settingColor(QStringLiteral("[請求明細書色]="));
    run.copyColour = ini.settingColor(QStringLiteral("[請求明細控色]="));
    run.dataColour = print::dataColour(ini);
    run.totalColour = ini.settingColor(QStringLiteral("[伝票小計色]="));
    run.numberFace = ini.text(QStringLiteral("[ﾃﾞｰﾀ数値ﾌｫﾝﾄFONT]="));
    run.numberSize = dataNumberSize(ini, 12);
    run.textFace = print::dataTextFace(ini);
    run.textSize = print::dataTextSize(ini);
    run.company = print::readCompanyTexts(ini);
    run.accounts = print::readBankAccounts(ini);
    run.periodText = periodText(sheet.statement.period, run.era);
    // Built even when noPaymentDate is set; drawPeriodBox decides whether it prints.
    run.paymentText = paymentText(sheet.paymentDate, run.era);
    // Must come before sheets, which is counted from it. drawStatement plans its pages from the
    // same value, so the total in the page cell agrees with the pages drawn.
    run.lastRow = lastFilledRow(sheet.statement.rows);
    run.sheets = sheetCount(run.lastRow);
    return run;
}

void drawStatementPage(platform::Canvas& c, const print::PrintIni& ini, const StatementRun& run,
                       const StatementSheet& sheet, const StatementPage& page) {
    const QColor colour = page.copy ? run.copyColour : run.mainColour;
    // Set before applyFace on each page, because the page before may have left another face that
    // an empty setting would keep.
    c.font.name = print::kGothic;
    applyFace(c, fixedFace(ini));
    c.setFontSize(17);
    c.font.color = colour;
    c.pen.color = colour;

    // A copy, so that the shift made for one page does not carry over to the next.
    LogicalPage at = run.page;
    const bool first = page.number == 1;
    // Later pages start 42 LU down at once. Page 1 starts at run.yBase, and drawFirstHeading adds
    // the same 42 LU after the heading, so the table and the foot have one base on all pages.
    at.yBase = run.yBase + (first ? 0 : at.h(42));
    if (first) drawFirstHeading(c, ini, run, sheet, at, page.copy, colour);
    drawPeriodBox(c, ini, run, sheet, page, at, colour);
    if (first) drawSummary(c, ini, run, sheet, at, colour);
    layout::drawTable(c, ini, run, sheet, page, at, colour);
    drawFoot(c, ini, run, at, first, colour);
}

void drawStatement(print::PageSink& sink, const print::PrintIni& ini, const StatementRun& run,
                   const StatementSheet& sheet) {
    bool firstPage = true;
    for (const StatementPage& page : planStatementPages(run.lastRow)) {
        // Called between pages and not before the first, which is drawn on the page the sink
        // already has.
        if (!firstPage) sink.newPage();
        firstPage = false;
        drawStatementPage(sink.canvas(), ini, run, sheet, page);
    }
}

print::LayoutResult printStatement(platform::PrinterWrapper& printer, print::PageSink& sink,
                                   const print::PrintRequest& request, const StatementSheet& sheet) {
    const print::PrintIni ini = print::PrintIni::load(platform::withTrailingSlash(request.settingsFolder) +
                                                      QStringLiteral("PRINT.ixi"));
    print::PrinterStepOptions step;
    step.startOrientation = platform::PageOrientation::Portrait;
    step.preview = sink.isPreview();
    // A value here means the run is over before anything was drawn; it goes to the caller
    // unchanged.
    if (const auto ended = print::printerStep(printer, request, step)) return *ended;
    // Has to follow the printer step, which may change the printer and with it the page size in
    // pixels.
    const StatementRun run = readStatementRun(ini, printer.pageSizePixels(), sheet);
    return print::runDocument(sink, [&] { drawStatement(sink, ini, run, sheet); });
}

} // namespace statements
