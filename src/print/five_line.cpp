#include "print/five_line.h"

#include "platform/canvas.h"
#include "platform/delphi_format.h"
#include "platform/text_codec.h"
#include "print/slip_blocks.h"
#include "slip/rows_tax.h"

#include <QDateTime>
#include <cmath>
#include <stdexcept>

namespace print {
namespace {

const QString kTriangle = QStringLiteral("▲");
const QString kYen = QStringLiteral("\\");

int trunc(long double v) {
    return int(std::trunc(v));
}

// A text whose right edge is at LU right.
void textRight(platform::Canvas& canvas, const LogicalPage& page, double right, int y, const QString& text) {
    canvas.textOut(page.x(right) - canvas.textWidth(text), y, text);
}

// A text centred between LU left and right.
void textCentred(platform::Canvas& canvas, const LogicalPage& page, double left, double right, int y,
                 const QString& text) {
    const int w = canvas.textWidth(text);
    canvas.textOut(trunc(((right - left) * page.xScale - w) / 2 + left * page.xScale + page.xBase), y, text);
}

void roundRect(platform::Canvas& canvas, const LogicalPage& page, const FiveLineRun& run, double x1,
               double y1, double x2, double y2) {
    canvas.roundRect(page.x(x1), page.y(y1), page.x(x2), page.y(y2), run.corner, run.corner);
}

void hLine(platform::Canvas& canvas, const LogicalPage& page, double x1, double x2, double y) {
    canvas.moveTo(page.x(x1), page.y(y));
    canvas.lineTo(page.x(x2), page.y(y));
}

void vLine(platform::Canvas& canvas, const LogicalPage& page, int x, double y1, double y2) {
    canvas.moveTo(x, page.y(y1));
    canvas.lineTo(x, page.y(y2));
}

void dataNumberFont(platform::Canvas& canvas, const PrintIni& ini, int size) {
    const QString face = ini.text(QStringLiteral("[ﾃﾞｰﾀ数値ﾌｫﾝﾄFONT]="));
    if (!face.isEmpty()) canvas.font.name = face;
    canvas.setFontSize(fontSizeSetting(ini, QStringLiteral("[ﾃﾞｰﾀ数値ﾌｫﾝﾄSIZE]="), size));
}

QString dataTextFace(const PrintIni& ini) {
    return ini.text(QStringLiteral("[ﾃﾞｰﾀ文字ﾌｫﾝﾄFONT]="));
}

int dataTextSize(const PrintIni& ini) {
    return fontSizeSetting(ini, QStringLiteral("[ﾃﾞｰﾀ文字ﾌｫﾝﾄSIZE]="), 10);
}

QColor dataColour(const PrintIni& ini) {
    return ini.color(QStringLiteral("[データ文字色]="), 0);
}

// Everything one slip draws from; the header and the table share it.
struct Slip {
    platform::Canvas& canvas;
    const LogicalPage& page;
    const PrintIni& ini;
    const FiveLineRun& run;
    const SlipSnapshot& slip;
    const SlipJob& job;
    int kind;
    QColor colour;
    bool lower;
    int sizeW;   // shape-and-size column width, LU
    int sizeWpx; // the same in device pixels
    int stampShift;
};

void drawHeader(const Slip& s) {
    platform::Canvas& c = s.canvas;
    const LogicalPage& page = s.page;
    const PrintIni& ini = s.ini;

    drawKindTitle(c, page, ini, s.kind, s.slip, s.run.windowMode, page.w(s.run.frameX));

    c.pen = platform::CanvasPen{s.colour, s.run.frameWidth, platform::PenStyle::Solid};
    if (ini.text(QStringLiteral("[住所枠印刷]=")) != u"無し") {
        if (s.run.frameY != 0)
            roundRect(c, page, s.run, 250 + s.run.frameX, 274 + s.run.frameY, 1490 + s.run.frameX, 760);
        else
            roundRect(c, page, s.run, 250, 274, 1490, 760);
    }

    applyFixedFontName(c, ini);
    c.setFontSize(s.lower ? 10 : 11);
    const bool era = ini.isOne(QStringLiteral("[年号印刷]="));
    c.textOut(page.x(2180), page.y(137), QStringLiteral("伝票№"));
    if (era) c.textOut(page.x(2090), page.y(220), s.slip.gengou);
    c.textOut(page.x(2300), page.y(220), QStringLiteral("年"));
    c.textOut(page.x(2450), page.y(220), QStringLiteral("月"));
    c.textOut(page.x(2600), page.y(220), QStringLiteral("日"));

    c.font.color = dataColour(ini);
    dataNumberFont(c, ini, 11);
    c.textOut(page.x(2360), page.y(137), slipNumberText(s.slip, s.run.numberPrefix, s.job.groupNo));

    if (!s.slip.noDate) {
        const QDateTime date(s.slip.date, QTime(0, 0));
        if (era)
            c.textOut(page.x(2230), page.y(220), s.slip.gengouNen);
        else
            c.textOut(page.x(2180), page.y(220), platform::formatDateTime(QStringLiteral("yyyy"), date));
        const QString month = platform::formatDateTime(QStringLiteral("m"), date);
        c.textOut(page.x(month.size() == 2 ? 2390 : 2410), page.y(220), month);
        const QString day = platform::formatDateTime(QStringLiteral("d"), date);
        c.textOut(page.x(day.size() == 2 ? 2540 : 2560), page.y(220), day);
    }

    const QString face = dataTextFace(ini);
    if (!face.isEmpty()) c.font.name = face;
    c.setFontSize(fontSizeSetting(ini, QStringLiteral("[顧客名SIZE]="), 10));
    const auto customer = [&](int x, int y, const QString& text) {
        c.textOut(page.x(x + s.run.frameX), page.y(y + s.run.textY), text);
    };
    const QString keisyou = QStringLiteral("   ") + s.slip.keisyou;
    if (!s.slip.yubin.isEmpty())
        customer(300, 340,
                 platform::cp932Length(s.slip.yubin) > 8 ? s.slip.yubin
                                                         : QStringLiteral("〒") + s.slip.yubin);
    if (!s.slip.name2.isEmpty()) {
        customer(300, 410, s.slip.add1);
        customer(320, 480, s.slip.add2);
        customer(320, 550, s.slip.name1);
        customer(320, 620, s.slip.name2 + keisyou);
    } else {
        customer(300, 430, s.slip.add1);
        customer(320, 510, s.slip.add2);
        customer(320, 590, s.slip.name1 + keisyou);
    }

    c.font.color = s.colour;
    if (!s.slip.logo.isNull()) {
        const int left = ini.number(QStringLiteral("[ロゴLEFT]="), 0, -1000, 1000);
        const int top = ini.number(QStringLiteral("[ロゴTOP]="), 0, -1000, 1000);
        c.draw(page.x(1700 + left * kUnitsPerMm), page.y(200 + top * kUnitsPerMm), s.slip.logo);
    }
    drawFreeTexts(c, page, ini);
    const FiveLineRun& r = s.run;
    drawCompanyBlock(
        c, page, ini,
        CompanyTexts{r.companyName, r.branch, r.companyZip, r.address, r.address2, r.tel, r.companyNameSize});

    c.setFontSize(9);
    applyFixedFontName(c, ini);
    if (!ini.isOne(QStringLiteral("[下記]=")))
        c.textOut(page.x(300), page.y(770), kindPhrase(s.kind, s.slip));
}

bool nonTaxableOneBox(const Slip& s) {
    return s.slip.taxMode == slip::kHikazeiMode && s.kind >= 1 && s.kind <= 5;
}

void drawTableFrame(const Slip& s) {
    platform::Canvas& c = s.canvas;
    const LogicalPage& page = s.page;
    const PrintIni& ini = s.ini;
    const bool receipt = s.kind == kJuryou;

    roundRect(c, page, s.run, 250, 830, 2700, 1550);
    const int rules[] = {950, 1070, 1190, 1310, 1430};
    for (int y : rules) {
        c.pen.width = y == 950 ? s.run.frameWidth : 2;
        if (!receipt || y == 950) hLine(c, page, 250, 2700, y);
        if (receipt) hLine(c, page, 250, 2000, y);
    }
    if (s.sizeW > 0) {
        c.pen.width = 1;
        c.pen.style = platform::PenStyle::Dot;
        vLine(c, page, trunc(page.xScale * 1600.0L + page.xBase - s.sizeWpx), 830, 1550);
        c.pen.style = platform::PenStyle::Solid;
        c.pen.width = s.run.frameWidth;
    }
    for (int x : {1600, 1854, 2000})
        vLine(c, page, page.x(x), 830, 1550);
    if (!receipt) vLine(c, page, page.x(2340), 830, 1550);

    c.font.color = s.colour;
    c.setFontSize(11);
    const int headY = page.y(830 + rowCentre(page, c.textHeight(QStringLiteral("請求書"))));
    const auto head = [&](const QString& key, const QString& fallback) {
        const QString set = key.isEmpty() ? QString() : ini.text(key);
        return set.isEmpty() ? fallback : set;
    };
    const QString itemHead =
        head(QStringLiteral("[品名の変更]="),
             s.sizeW > 0 ? QStringLiteral("品　　 　　　名") : QStringLiteral("品　　  　　　　　名"));
    textCentred(c, page, 250, 1600 - s.sizeW, headY, itemHead);
    if (s.sizeW > 0)
        textCentred(c, page, 1600 - s.sizeW, 1600, headY,
                    head(QStringLiteral("[形状]="), QStringLiteral("形状・寸法")));
    textCentred(c, page, 1600, 1854, headY, head(QStringLiteral("[数量]="), QStringLiteral("数 量")));
    textCentred(c, page, 1854, 2000, headY, head(QStringLiteral("[単位]="), QStringLiteral("単位")));
    if (receipt) {
        textCentred(c, page, 2000, 2700, headY, QStringLiteral("受　領　印"));
    } else {
        textCentred(c, page, 2000, 2340, headY, head(QStringLiteral("[単価]="), QStringLiteral("単　価")));
        textCentred(c, page, 2340, 2700, headY, head(QStringLiteral("[金額]="), QStringLiteral("金　額")));

        const auto label = [&](int y, const QString& text) { textRight(c, page, 2320, page.y(y), text); };
        if (nonTaxableOneBox(s)) {
            label(1590, QStringLiteral("合計金額"));
        } else {
            label(1590, QStringLiteral("税抜合計"));
            label(1710, s.slip.taxMode == slip::kUtizei && ini.isOne(QStringLiteral("[内税表示]="))
                            ? QStringLiteral("内税額")
                            : QStringLiteral("消費税額"));
            label(1830, QStringLiteral("税込合計"));
        }
    }

    c.font.color = dataColour(ini);
    c.pen.width = s.run.frameWidth;
    if (!receipt) {
        roundRect(c, page, s.run, 2340, 1550, 2700, 1670);
        if (!nonTaxableOneBox(s)) {
            roundRect(c, page, s.run, 2340, 1670, 2700, 1790);
            roundRect(c, page, s.run, 2340, 1790, 2700, 1910);
        }
    }
    c.pen.width = 2;
    roundRect(c, page, s.run, 1380, 1710 - s.stampShift, 1580, 1910 - s.stampShift);
    roundRect(c, page, s.run, 1620, 1710 - s.stampShift, 1820, 1910 - s.stampShift);
}

// Draws the rows of the slip's group; the sum of the amounts drawn.
slip::Money drawRows(const Slip& s) {
    platform::Canvas& c = s.canvas;
    const LogicalPage& page = s.page;
    const PrintIni& ini = s.ini;
    const slip::SlipTable& rows = s.slip.rows;
    const bool priced = s.kind == kNouhin || s.kind == kSeikyuu || s.kind == kHikae || s.kind == kHatyuu;
    const int priceCol = s.kind == kHatyuu ? slip::SlipCells::gentan : slip::SlipCells::tanka;
    const int amountCol = s.kind == kHatyuu ? slip::SlipCells::genka : slip::SlipCells::skin;
    const int gridLast = rows.rowCount() - 1;
    slip::Money total = 0;

    for (int i = 0; i < 5; ++i) {
        const int r = s.job.rowStart + i;
        if (r > gridLast) break;
        const double rowY = 950 + 120 * i;
        const auto centredY = [&](const QString& text) {
            return page.y(rowY + rowCentre(page, c.textHeight(text)));
        };

        c.font.name = kPGothic;
        const QString textFace = dataTextFace(ini);
        if (!textFace.isEmpty()) c.font.name = textFace;
        const QString size = rows.cell(4, r);
        ColumnFit item;
        item.left = 250;
        item.width = s.slip.sunpou && !size.isEmpty() ? 1350 - s.sizeW : 1350;
        item.rowTop = rowY;
        item.shrinkMargin = 30;
        item.startSize = dataTextSize(ini);
        drawColumnFit(c, page, rows.cell(2, r), item);

        if (s.sizeW > 0 && s.slip.sunpou) {
            ColumnFit shape;
            shape.left = 1600;
            shape.leftShiftPx = s.sizeWpx;
            shape.width = 0;
            shape.widthPx = s.sizeWpx;
            shape.rowTop = rowY;
            shape.shrinkMargin = 20;
            shape.startSize = dataTextSize(ini);
            shape.indent = false;
            drawColumnFit(c, page, size, shape);
        }

        dataNumberFont(c, ini, 12);
        const QString qty = formatCellNumber(rows.cell(slip::SlipCells::skazu, r), 3);
        textRight(c, page, 1834, centredY(qty), qty);

        if (!textFace.isEmpty()) c.font.name = textFace;
        int unitSize = dataTextSize(ini);
        c.setFontSize(unitSize);
        const QString unit = rows.cell(6, r);
        while (unitSize > 2 && c.textWidth(unit) > page.w(140))
            c.setFontSize(--unitSize);
        textCentred(c, page, 1854, 2000, centredY(unit), unit);

        if (s.kind == kJuryou) continue;
        dataNumberFont(c, ini, 12);
        if (!priced) continue;
        const QString price = formatCellNumber(rows.cell(priceCol, r), 2);
        textRight(c, page, 2320, centredY(price), price);
        const QString cell = rows.cell(amountCol, r);
        if (cell.isEmpty()) continue;
        const auto amount = slip::amountOfCell(cell);
        if (!amount) throw std::invalid_argument("amount cell is not a number");
        total += *amount;
        const QString text = *amount >= 0 ? formatAmount(*amount, 10) : kTriangle + formatAmount(-*amount);
        textRight(c, page, 2670, centredY(text), text);
    }
    return total;
}

// The three total boxes' texts; an empty text is not drawn.
struct TotalTexts {
    QString box[3];
};

TotalTexts totalTexts(const Slip& s, slip::Money groupTotal) {
    TotalTexts t;
    const SlipSnapshot& snap = s.slip;
    if (groupTotal == 0 && !snap.zeroPrn) return t;
    const bool positive = groupTotal >= 0;
    const auto abs = [](slip::Money v) { return v < 0 ? -v : v; };

    if (snap.taxMode == slip::kHikazeiMode) {
        t.box[0] =
            positive ? kYen + formatAmount(groupTotal) : kYen + kTriangle + formatAmount(abs(groupTotal));
        return t;
    }
    if (s.kind == kHatyuu) {
        const slip::Money v[] = {snap.orderNet, snap.orderTax, snap.orderGross};
        for (int b = 0; b < 3; ++b) {
            if (formatAmount(abs(v[b])) == QLatin1String("0")) continue;
            const int width = b < 2 ? 10 : 0;
            const QString lead =
                positive ? (b < 2 ? QString() : kYen) : (b < 2 ? kTriangle : kYen + kTriangle);
            t.box[b] = lead + formatAmount(positive ? v[b] : abs(v[b]), width);
        }
        return t;
    }
    const int last = s.job.rowStart + 4;
    const slip::RowsTax rows =
        slip::rowsTax(snap.rows, s.job.rowStart, last, snap.rateIndex, snap.taxMode, snap.hasuu);
    const slip::Money tax = rows.tax;
    if (snap.taxMode == slip::kUtizei) {
        const bool brackets = s.ini.isOne(QStringLiteral("[かっこ]="));
        const auto bracket = [&](const QString& text) {
            return brackets ? QLatin1Char('(') + text + QLatin1Char(')') : text;
        };
        if (positive) {
            t.box[0] = formatAmount(groupTotal - tax, 10);
            t.box[1] = bracket(formatAmount(tax, 10));
            t.box[2] = kYen + formatAmount(groupTotal);
        } else {
            t.box[0] = kTriangle + formatAmount(abs(groupTotal - tax));
            t.box[1] = bracket(kTriangle + formatAmount(abs(tax)));
            t.box[2] = kYen + kTriangle + formatAmount(abs(groupTotal));
        }
        return t;
    }
    if (positive) {
        t.box[0] = formatAmount(groupTotal, 10);
        t.box[1] = formatAmount(tax);
        t.box[2] = kYen + formatAmount(groupTotal + tax);
        return t;
    }
    t.box[0] = kTriangle + formatAmount(abs(groupTotal));
    t.box[1] = kTriangle + formatAmount(abs(tax));
    t.box[2] = kYen + kTriangle + formatAmount(abs(tax + groupTotal));
    // The lower slip of a sheet leaves a zero return figure out.
    if (s.lower)
        for (QString& box : t.box)
            if (box == kTriangle + QLatin1Char('0') || box == kYen + kTriangle + QLatin1Char('0'))
                box.clear();
    return t;
}

void drawTotals(const Slip& s, slip::Money groupTotal) {
    platform::Canvas& c = s.canvas;
    const TotalTexts t = totalTexts(s, groupTotal);
    const int ys[] = {1580, 1700, 1820};
    dataNumberFont(c, s.ini, 12);
    c.font.color = dataColour(s.ini);
    for (int b = 0; b < 3; ++b)
        if (!t.box[b].isEmpty()) textRight(c, s.page, 2670, s.page.y(ys[b]), t.box[b]);
}

} // namespace

FiveLineRun readFiveLineRun(const PrintIni& ini) {
    FiveLineRun run;
    run.a5Mode = ini.isOne(QStringLiteral("[A5縦]=")) || ini.isOne(QStringLiteral("[A5横]="));
    run.a5Ticked = run.a5Mode;
    run.windowMode = ini.isOne(QStringLiteral("[住所枠窓付き封筒用]="));
    if (run.windowMode) {
        run.frameX = ini.number(QStringLiteral("[住所枠x位置]="), 0, -1000, 1000) * kUnitsPerMm;
        run.frameY = -ini.number(QStringLiteral("[住所枠y位置]="), 0, -1000, 1000) * kUnitsPerMm;
        run.textY = ini.number(QStringLiteral("[住所文字y位置]="), 0, -1000, 1000) * kUnitsPerMm;
    }
    run.numberPrefix = ini.text(QStringLiteral("[番号付加]="));
    run.companyName = ini.text(QStringLiteral("[社名]="));
    run.branch = ini.text(QStringLiteral("[支店]="));
    run.companyZip = ini.text(QStringLiteral("[〒]="));
    run.address = ini.text(QStringLiteral("[住所]="));
    run.address2 = ini.text(QStringLiteral("[住所2]="));
    run.tel = ini.text(QStringLiteral("[tel]="));
    run.companyNameSize = fontSizeSetting(ini, QStringLiteral("[社名SIZE]="), 15);
    run.bank = ini.text(QStringLiteral("[振込先]="));
    run.account = ini.text(QStringLiteral("[口座番号]="));
    run.holder = ini.text(QStringLiteral("[名義]="));
    run.bank2 = ini.text(QStringLiteral("[振込先2]="));
    run.account2 = ini.text(QStringLiteral("[口座番号2]="));
    run.holder2 = ini.text(QStringLiteral("[名義2]="));
    run.corner = ini.number(QStringLiteral("[角丸]="), 30, 0, 1000);
    run.frameWidth = ini.number(QStringLiteral("[枠太さ]="), 8, 0, 200);
    run.shapeWidthMm = ini.decimal(QStringLiteral("[形状幅]="), 0, 0, 90);
    return run;
}

void drawFiveLineSlip(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                      const FiveLineRun& run, const SlipSnapshot& slip, const SlipJob& job) {
    const int kind = job.kind.digitValue();
    const bool banked = kind == kSeikyuu || kind == kHikae;
    const bool bankNamed = !run.bank.isEmpty() || !run.holder.isEmpty();
    const Slip s{canvas,
                 page,
                 ini,
                 run,
                 slip,
                 job,
                 kind,
                 kindColour(ini, kind),
                 job.position == 1,
                 trunc(run.shapeWidthMm * kUnitsPerMm),
                 page.mmX(run.shapeWidthMm),
                 run.a5Ticked && banked && bankNamed ? 120 : 0};

    drawHeader(s);
    drawTableFrame(s);
    const slip::Money groupTotal = drawRows(s);

    canvas.pen.width = 1;
    canvas.pen.style = platform::PenStyle::Dot;
    roundRect(canvas, page, run, 250, 1580, 1300, 1910 - s.stampShift);

    if (kind != kJuryou && kind != kIrai) drawTotals(s, groupTotal);

    if (banked) {
        canvas.font.color = s.colour;
        drawBankLines(canvas, page, ini,
                      BankAccounts{run.bank, run.account, run.holder, run.bank2, run.account2, run.holder2},
                      260, run.a5Ticked ? 1805 : 1920);
    }
}

void drawPunchMark(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                   const FiveLineRun& run, int position) {
    if (!ini.isOne(QStringLiteral("[パンチ穴線]="))) return;
    canvas.pen = platform::CanvasPen{Qt::black, 1, platform::PenStyle::Dot};
    int y = 0;
    if (position == 0)
        y = (run.a5Mode ? page.pageHeight / 2 : page.pageHeight / 4) +
            page.mmY(ini.decimal(QStringLiteral("[パンチ穴位置]="), 0, -1000, 1000));
    else
        y = trunc(page.pageHeight * 3.0L / 4) +
            page.mmY(ini.decimal(QStringLiteral("[パンチ穴位置2]="), 0, -1000, 1000));
    canvas.moveTo(0, y);
    canvas.lineTo(page.w(110), y);
}

void drawTearLine(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini) {
    canvas.pen = platform::CanvasPen{Qt::black, 1, platform::PenStyle::Dot};
    const int tearY = page.mmY(ini.decimal(QStringLiteral("[切取位置]="), 0, -1000, 1000));
    const int y = trunc(page.yScale * 2033.0L + tearY);
    canvas.moveTo(page.x(0), y);
    canvas.lineTo(page.x(200), y);
    canvas.moveTo(page.x(2678), y);
    canvas.lineTo(page.x(2878), y);
}

} // namespace print
