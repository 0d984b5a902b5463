/*
 * Draws the parts slip layouts are put together from, and works out the figures for their totals.
 * Settings come from a PrintIni, places are mostly given in logical units and turned into device
 * pixels by LogicalPage. The canvas's font, colour and pen are shared state: many functions set
 * them and leave them for the next one, so the order of calls matters. The figure helpers put the
 * font back after shrinking it, while fitToWidth leaves it shrunk. The totals functions touch no
 * canvas and return figures or texts.
 */
#include "print/slip_blocks.h"

#include "platform/canvas.h"
#include "platform/folders.h"
#include "platform/picture_format.h"
#include "platform/text_codec.h"
#include "slip/money.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace print {
namespace {

const QString kIdeoSpace = QStringLiteral("　");

// The slips' sender block: at the slip's origin, both free lines spread by
// advance, the gothic face before them and before the name.
CompanyBlock slipCompanyBlock(const LogicalPage& page) {
    CompanyBlock block;
    block.frame = BlockFrame::onPage(page);
    block.freeLineFace = kGothic;
    block.nameFace = kGothic;
    return block;
}

} // namespace

SlipRun readSlipRun(const PrintIni& ini) {
    SlipRun run;
    // The offsets are read in window mode only; otherwise the run keeps its default ones, whatever
    // the settings hold.
    run.windowMode = ini.isOne(QStringLiteral("[住所枠窓付き封筒用]="));
    if (run.windowMode) {
        run.frameX = windowOffsetMm(ini, QStringLiteral("[住所枠x位置]=")) * kUnitsPerMm;
        // The frame's y offset is negated and the text's is not: an offset of 3 mm raises the
        // frame's top edge by 3 mm, while the same offset for the text lowers it.
        run.frameY = -windowOffsetMm(ini, QStringLiteral("[住所枠y位置]=")) * kUnitsPerMm;
        run.textY = windowOffsetMm(ini, QStringLiteral("[住所文字y位置]=")) * kUnitsPerMm;
    }
    run.numberPrefix = ini.text(QStringLiteral("[番号付加]="));
    run.company = readCompanyTexts(ini);
    run.accounts = readBankAccounts(ini);
    run.corner = ini.setting(QStringLiteral("[角丸]="), 0, 1000);
    run.frameWidth = ini.setting(QStringLiteral("[枠太さ]="), 0, 200);
    run.shapeWidthMm = ini.decimal(QStringLiteral("[形状幅]="), 0, 0, 90);
    return run;
}

BankAccounts readBankAccounts(const PrintIni& ini) {
    BankAccounts a;
    a.bank = ini.text(QStringLiteral("[振込先]="));
    a.account = ini.text(QStringLiteral("[口座番号]="));
    a.holder = ini.text(QStringLiteral("[名義]="));
    a.bank2 = ini.text(QStringLiteral("[振込先2]="));
    a.account2 = ini.text(QStringLiteral("[口座番号2]="));
    a.holder2 = ini.text(QStringLiteral("[名義2]="));
    return a;
}

const SlipKindInfo& slipKindInfo(int code) {
    // The place in the table is the kind code less one, so the entries must stay in code order.
    // The last two have no default title, as theirs comes from the slip.
    static const std::array<SlipKindInfo, 6> kinds{{
        {QStringLiteral("[納品書]="), QStringLiteral("納　品　書"), QStringLiteral("[納品書色]=")},
        {QStringLiteral("[請求書]="), QStringLiteral("請　求　書"), QStringLiteral("[請求書色]=")},
        {QStringLiteral("[受領書]="), QStringLiteral("受　領　書"), QStringLiteral("[受領書色]=")},
        {QStringLiteral("[伝票控]="), QStringLiteral("伝　票　控"), QStringLiteral("[伝票控色]=")},
        {QStringLiteral("[注文書]="), QString(), QStringLiteral("[発注書色]=")},
        {QStringLiteral("[見積依頼書]="), QString(), QStringLiteral("[見積依頼書色]=")},
    }};
    // A code outside 1 to 6 falls back to the first entry. This also takes in the -1 that
    // digitValue gives for a character that is no digit.
    return kinds[code >= 1 && code <= 6 ? code - 1 : 0];
}

QColor kindColour(const PrintIni& ini, int code) {
    const SlipKindInfo& kind = slipKindInfo(code);
    return ini.settingColor(kind.colourKey);
}

// A title from the settings wins over the rest; then the order form and the estimate request take
// the slip's caption, and the other kinds their default.
QString kindTitle(const PrintIni& ini, int code, const SlipSnapshot& slip) {
    const QString set = ini.text(slipKindInfo(code).titleKey);
    if (!set.isEmpty()) return set;
    if (code == kHatyuu) return slip.hatyuuCaption;
    if (code == kIrai) return slip.iraiCaption;
    return slipKindInfo(code).defaultTitle;
}

QString kindPhrase(int code, const SlipSnapshot& slip) {
    // Captions are compared exactly, so each way of spacing needs its own entry. A caption that is
    // not listed gives an empty phrase rather than one that might contradict the title.
    const auto oneOf = [](const QString& caption, std::initializer_list<const char16_t*> list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const char16_t* s) { return caption == QStringView(s); });
    };
    switch (code) {
    case kNouhin:
    case kHikae:
        return QStringLiteral("下記の通り納品申し上げます。");
    case kSeikyuu:
        return QStringLiteral("下記の通り請求申し上げます。");
    case kJuryou:
        return QStringLiteral("下記の通り納品致しました。");
    case kHatyuu:
        if (oneOf(slip.hatyuuCaption, {u"発　注　書", u"発注書", u"発 注 書"}))
            return QStringLiteral("下記の通り発注いたします。");
        if (oneOf(slip.hatyuuCaption, {u"注　文　書", u"注文書", u"注 文 書"}))
            return QStringLiteral("下記の通り注文いたします。");
        return QString();
    case kIrai:
        if (oneOf(slip.iraiCaption, {u"見積依頼書", u"見積り依頼書", u"見 積 依 頼 書"}))
            return QStringLiteral("下記項目の見積をお願い致します。");
        return QString();
    default:
        return QString();
    }
}

// An empty setting leaves the current face alone, so a caller that needs a certain default sets it
// first.
void applyFixedFontName(platform::Canvas& canvas, const PrintIni& ini) {
    const QString name = ini.text(QStringLiteral("[固定文字ﾌｫﾝﾄFONT]="));
    if (!name.isEmpty()) canvas.font.name = name;
}

// The size is set on each call, but the face only when the settings name one; otherwise the face
// used before stays.
void dataNumberFont(platform::Canvas& canvas, const PrintIni& ini, int fallbackSize) {
    const QString face = ini.text(QStringLiteral("[ﾃﾞｰﾀ数値ﾌｫﾝﾄFONT]="));
    if (!face.isEmpty()) canvas.font.name = face;
    canvas.setFontSize(fontSizeSetting(ini, QStringLiteral("[ﾃﾞｰﾀ数値ﾌｫﾝﾄSIZE]="), fallbackSize));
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

void textRight(platform::Canvas& canvas, const LogicalPage& page, double right, int y, const QString& text) {
    // The width is taken in the current font, so face and size must be final before the call.
    canvas.textOut(page.x(right) - canvas.textWidth(text), y, text);
}

namespace {

// Fits text into the room between two LU edges and draws it with draw(),
// the font restored afterwards; the width drawn.
template <typename Draw>
int drawFigure(platform::Canvas& canvas, const LogicalPage& page, double left, double right,
               const QString& text, Draw draw) {
    // An empty text returns 0 before the font is touched.
    if (text.isEmpty()) return 0;
    const platform::CanvasFont before = canvas.font;
    // The fit looks at the trimmed text, but the full text is measured and drawn. The blanks that
    // pad an amount to ten places therefore do not shrink its digits, though they may reach past
    // the left edge.
    canvas.fitText(text.trimmed(), page.x(right) - page.x(left));
    const int width = canvas.textWidth(text);
    draw(width);
    canvas.font = before;
    return width;
}

} // namespace

void figureRight(platform::Canvas& canvas, const LogicalPage& page, double left, double right, int y,
                 const QString& text) {
    // The width arrives measured after the shrinking, so the text still ends at the right edge.
    drawFigure(canvas, page, left, right, text,
               [&](int width) { canvas.textOut(page.x(right) - width, y, text); });
}

int figureLeft(platform::Canvas& canvas, const LogicalPage& page, double left, double right, int y,
               const QString& text) {
    return drawFigure(canvas, page, left, right, text, [&](int) { canvas.textOut(page.x(left), y, text); });
}

void textCentred(platform::Canvas& canvas, const LogicalPage& page, double left, double right, int y,
                 const QString& text) {
    const int w = canvas.textWidth(text);
    // Truncated once, at the end, so that roundings do not add up. Between 250 and 1490 at scale 1
    // and base 0, a text 240 wide starts at (1240 - 240) / 2 + 250 = 750.
    canvas.textOut(truncInt(((right - left) * page.xScale - w) / 2 + left * page.xScale + page.xBase), y,
                   text);
}

void roundRect(platform::Canvas& canvas, const LogicalPage& page, int corner, double x1, double y1, double x2,
               double y2) {
    canvas.roundRect(page.x(x1), page.y(y1), page.x(x2), page.y(y2), corner, corner);
}

void hLine(platform::Canvas& canvas, const LogicalPage& page, double x1, double x2, double y) {
    canvas.moveTo(page.x(x1), page.y(y));
    canvas.lineTo(page.x(x2), page.y(y));
}

// Here x is a device pixel while both y are logical. This lets the shape column's edge, which may
// be worked out in pixels, be drawn without a second rounding.
void vLine(platform::Canvas& canvas, const LogicalPage& page, int x, double y1, double y2) {
    canvas.moveTo(x, page.y(y1));
    canvas.lineTo(x, page.y(y2));
}

void drawKindTitle(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, int code,
                   const SlipSnapshot& slip, bool windowMode, int frameXpx, const QString& suffix) {
    canvas.font.name = kGothic;
    applyFixedFontName(canvas, ini);
    canvas.setFontSize(18);
    canvas.font.color = kindColour(ini, code);
    // In window mode the suffix is dropped and the title is centred right of the shifted frame. At
    // scale 1 and base 0, a shift of 90 and a title 300 wide give (690 - 90 - 300) / 2 + 1490 + 90
    // = 1730.
    const QString title = kindTitle(ini, code, slip) + (windowMode ? QString() : suffix);
    const int w = canvas.textWidth(title);
    const long double xs = page.xScale;
    if (windowMode)
        canvas.textOut(truncInt((xs * 690 - frameXpx - w) / 2 + (xs * 1490 + frameXpx) + page.xBase),
                       page.y(110), title);
    else
        canvas.textOut(truncInt((xs * 1240 - w) / 2 + xs * 250 + page.xBase), page.y(137), title);
}

QString reducedRateSuffix(int code, const SlipSnapshot& slip) {
    // The range test relies on the order of the kind codes. The suffix needs the slip's
    // reduced-rate flag and no tax at 10%; one taxed line at 10% is enough to drop it.
    if (code < kNouhin || code > kHatyuu || slip.totals.TAX10 != 0 || !slip.keigen) return QString();
    return QStringLiteral("　(軽減税率8%対象)");
}

// Draws title, customer frame, number and date, customer, then the sender. Captions are in the
// kind's colour and data in the data colour, so the colour is switched twice on the way.
void drawSlipHeader(platform::Canvas& c, const LogicalPage& page, const PrintIni& ini, const SlipRun& run,
                    const SlipSnapshot& slip, const SlipJob& job, const HeaderParams& params) {
    const int kind = job.kind.digitValue();
    const QColor colour = kindColour(ini, kind);
    drawKindTitle(c, page, ini, kind, slip, run.windowMode, page.w(run.frameX),
                  params.rateSuffix ? reducedRateSuffix(kind, slip) : QString());

    // The frame marks the envelope's window: it moves with its offsets,
    // the bottom edge stays where the customer block ends.
    c.pen = platform::CanvasPen{colour, run.frameWidth, platform::PenStyle::Solid};
    // Only the exact setting "無し" drops the frame; an empty entry prints it.
    if (ini.text(QStringLiteral("[住所枠印刷]=")) != u"無し")
        roundRect(c, page, run.corner, 250 + run.frameX, 274 + run.frameY, 1490 + run.frameX, 760);

    applyFixedFontName(c, ini);
    c.setFontSize(params.labelSize);
    const bool era = ini.isOne(QStringLiteral("[年号印刷]="));
    c.textOut(page.x(2180), page.y(137), QStringLiteral("伝票№"));
    // The era name counts as a caption here: it is printed even when the slip has no date.
    if (era) c.textOut(page.x(2090), page.y(220), slip.gengou);
    c.textOut(page.x(2300), page.y(220), QStringLiteral("年"));
    c.textOut(page.x(2450), page.y(220), QStringLiteral("月"));
    c.textOut(page.x(2600), page.y(220), QStringLiteral("日"));

    c.font.color = dataColour(ini);
    dataNumberFont(c, ini, 11);
    // Passing group 1 is how the group number is suppressed, because slipNumberText adds a suffix
    // from 2 upwards.
    c.textOut(page.x(2360), page.y(137),
              slipNumberText(slip, run.numberPrefix, params.groupNumber ? job.groupNo : 1));
    // Without a date the captions for year, month and day stay and the figures are left out.
    if (!slip.noDate) {
        const QDateTime date(slip.date, QTime(0, 0));
        if (era)
            c.textOut(page.x(2230), page.y(220), slip.gengouNen);
        else
            c.textOut(page.x(2180), page.y(220), platform::formatDateTime(QStringLiteral("yyyy"), date));
        const QString month = platform::formatDateTime(QStringLiteral("m"), date);
        // A month of one digit starts at 2410 instead of 2390, which keeps it close to its caption
        // at 2450. The day is placed the same way.
        c.textOut(page.x(month.size() == 2 ? 2390 : 2410), page.y(220), month);
        const QString day = platform::formatDateTime(QStringLiteral("d"), date);
        c.textOut(page.x(day.size() == 2 ? 2540 : 2560), page.y(220), day);
    }

    const QString face = dataTextFace(ini);
    if (!face.isEmpty()) c.font.name = face;
    c.setFontSize(fontSizeSetting(ini, QStringLiteral("[顧客名SIZE]=")));
    // The customer lines follow the frame sideways but have a vertical offset of their own.
    drawCustomerLines({slip.yubin, slip.add1, slip.add2, slip.name1, slip.name2, slip.keisyou},
                      [&](int x, int y, const QString& text) {
                          c.textOut(page.x(x + run.frameX), page.y(y + run.textY), text);
                      });

    // The company block comes last of the sender's parts because the font it leaves is the one the
    // phrase and the captions go on with.
    c.font.name = kPMincho;
    c.setFontSize(10);
    c.font.color = colour;
    slipCompanyBlock(page).drawLogo(c, ini, slip.logo);
    drawFreeTexts(c, page, ini);
    drawCompanyBlock(c, page, ini, run.company);
}

// Decides texts and places and leaves the drawing to the callback, so the caller can add its own
// offsets. Apart from an empty zip, lines are passed on even when their text is empty.
void drawCustomerLines(const CustomerLines& t,
                       const std::function<void(int x, int y, const QString&)>& line) {
    const QString honorific = QStringLiteral("   ") + t.honorific;
    // "123-4567" is 8 bytes in cp932 and gets the postal mark. "〒123-4567" is 10, so a mark typed
    // with the code is not doubled.
    if (!t.zip.isEmpty())
        line(300, 340, platform::cp932Length(t.zip) > 8 ? t.zip : QStringLiteral("〒") + t.zip);
    // A second name makes room by starting higher and closing the lines from 80 to 70 units. The
    // honorific goes to whichever name line is last.
    if (!t.name2.isEmpty()) {
        line(300, 410, t.add1);
        line(320, 480, t.add2);
        line(320, 550, t.name1);
        line(320, 620, t.name2 + honorific);
    } else {
        line(300, 430, t.add1);
        line(320, 510, t.add2);
        line(320, 590, t.name1 + honorific);
    }
}

void drawKindPhrase(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, int code,
                    const SlipSnapshot& slip, double y) {
    // The setting works in reverse: switched on, it suppresses the phrase.
    if (!ini.isOne(QStringLiteral("[下記]="))) canvas.textOut(page.x(300), page.y(y), kindPhrase(code, slip));
}

int bodyShift(const LogicalPage& page, const QString& settingsFolder, const QString& marginFile,
              const QString& marginKey) {
    const PrintIni margins = PrintIni::load(platform::withTrailingSlash(settingsFolder) + marginFile);
    // An empty entry means the standard shift of 56 units. An entry with a value replaces that
    // shift instead of adding to it.
    if (margins.text(marginKey).isEmpty()) return page.yBase + page.h(56);
    return page.yBase + page.mmY(offsetMm(margins, marginKey));
}

QString slipNumberText(const SlipSnapshot& slip, const QString& prefix, int groupNo) {
    // The prefix goes before the current number only. With prefix "A", number "12" and group 3 the
    // text is "A12-3"; an old number "7" gives "7-3".
    QString text = slip.oldNum.isEmpty() ? prefix + slip.bangou : slip.oldNum;
    if (groupNo > 1) text += QLatin1Char('-') + QString::number(groupNo);
    return text;
}

int rowCentre(const LogicalPage& page, int heightPx, int pitch) {
    // Half the free height is cut to whole pixels first and then turned into logical units. At
    // scale 2, a pitch of 60 and a text 40 pixels high leave (120 - 40) / 2 = 40 pixels, or 20
    // units. A text taller than the row gives a negative offset and rises above it.
    return truncInt(std::trunc((page.yScale * (long double)pitch - heightPx) / 2) / page.yScale);
}

// Starts from the current size and never enlarges. At 2 it gives up, so the text may still be
// wider than the limit. The canvas keeps the size that is returned.
int fitToWidth(platform::Canvas& canvas, const QString& text, int limit) {
    int size = canvas.fontSize();
    while (size > 2 && canvas.textWidth(text) > limit)
        canvas.setFontSize(--size);
    return size;
}

// Tries to set the text on one centred line by shrinking it. If that takes a size below minSize,
// the text is broken into two lines at minSize instead.
void drawColumnFit(platform::Canvas& canvas, const LogicalPage& page, const QString& text,
                   const ColumnFit& fit) {
    int size = std::clamp(fit.startSize, kMinFontSize, kMaxFontSize);
    canvas.setFontSize(size);
    long double width = fit.width, indent = 0;
    QString t = text;
    // Leading wide blanks become an indent, so they survive the shrinking at their starting width.
    // With a step of 40, two blanks turn a width of 1000 into 920 and an indent of 80.
    if (fit.indent && t.startsWith(kIdeoSpace)) {
        const int step = truncInt(canvas.textWidth(kIdeoSpace) / (long double)page.xScale);
        qsizetype n = 0;
        while (n < t.size() && t.at(n) == kIdeoSpace.at(0)) {
            ++n;
            width -= step;
            indent += step;
        }
        t = t.mid(n, 256);
    }
    // The lambda reads width by reference and so sees it less the indent. A width of 920 with
    // margin 20 at scale 2 gives 1800 pixels, to which a width given directly in pixels is added.
    const auto limit = [&](int margin) { return truncInt((width - margin) * page.xScale + fit.widthPx); };
    size = fitToWidth(canvas, t, limit(fit.shrinkMargin));
    const int x = truncInt((fit.left + 10 + indent) * page.xScale + page.xBase - fit.leftShiftPx);
    if (size >= fit.minSize) {
        canvas.textOut(x, page.y(fit.rowTop + rowCentre(page, canvas.textHeight(t), fit.rowPitch)), t);
        return;
    }
    canvas.setFontSize(std::clamp(fit.minSize, kMinFontSize, kMaxFontSize));
    // The two-line form uses a margin of 20, whatever shrinkMargin the one-line attempt had.
    const int split = limit(20);
    qsizetype cut = t.size();
    // Looks for the shortest prefix that is too wide and cuts one character before it; cut equal
    // to the text's length means none was found. If 12 characters fit and 13 do not, cut is 12. A
    // prefix that would split a surrogate pair is skipped, and a pair that does not fit moves down
    // as a whole.
    for (qsizetype i = 1; i <= t.size() && cut == t.size(); ++i) {
        if (i < t.size() && t.at(i - 1).isHighSurrogate()) continue;
        if (canvas.textWidth(t.left(i)) > split) cut = t.at(i - 1).isLowSurrogate() ? i - 2 : i - 1;
    }
    // Narrow enough at the smallest size after all: the whole text is the
    // first line and the second stays empty.
    canvas.textOut(x, page.y(fit.rowTop + fit.wrapTop1), t.left(cut));
    if (cut == t.size()) return;
    // The second line holds at most 100 code units. It is shrunk only on request and may otherwise
    // run past the column.
    const QString second = t.mid(cut, 100);
    const platform::CanvasFont before = canvas.font;
    if (fit.fitSecondLine) canvas.fitText(second, split);
    canvas.textOut(x, page.y(fit.rowTop + fit.wrapTop2), second);
    canvas.font = before;
}

// The pen's width and style stay as the last rule left them, so what is drawn next has to set its
// own or accept these.
void drawTableRules(platform::Canvas& c, const LogicalPage& page, const TableGrid& grid) {
    roundRect(c, page, grid.corner, 250, grid.top, 2700, grid.bottom());
    for (int i = 0; i < grid.rows; ++i) {
        if (i == 0) {
            c.pen.width = grid.frameWidth;
        } else {
            c.pen.width = grid.innerRuleWidth;
            if (grid.innerRulesDotted) c.pen.style = platform::PenStyle::Dot;
        }
        // On a receipt the rules after the first stop at the price column, which leaves one open
        // box for the seal.
        hLine(c, page, 250, grid.receipt && i > 0 ? grid.columns.priceLeft : 2700, grid.ruleY(i));
    }
}

void drawTableColumns(platform::Canvas& c, const LogicalPage& page, const TableGrid& grid) {
    const TableColumns& col = grid.columns;
    // With the last row open the columns end one pitch above the frame's bottom.
    const double bottom = grid.bottom() - (grid.lastRowOpen ? grid.pitch : 0);
    if (grid.columnPenWidth) c.pen.width = *grid.columnPenWidth;
    if (grid.shapeColumn) {
        c.pen.width = 1;
        c.pen.style = platform::PenStyle::Dot;
        // The shape column's width comes either in logical units or in pixels; in the second case
        // it is taken off after scaling.
        const int x = grid.shapeEdgeInUnits
                          ? page.x(col.shapeRight - grid.shapeW)
                          : truncInt(page.xScale * (long double)col.shapeRight + page.xBase - grid.shapeWpx);
        vLine(c, page, x, grid.top, bottom);
        c.pen.style = platform::PenStyle::Solid;
        // The dotted hairline was for the shape edge alone. Without a column width of its own the
        // grid goes on with the frame's width, not the one found on entry.
        c.pen.width = grid.columnPenWidth.value_or(grid.frameWidth);
    }
    for (const int x : {col.shapeRight, col.unitLeft, col.priceLeft})
        vLine(c, page, page.x(x), grid.top, bottom);
    // A receipt has no line between price and amount, as its seal box spans both.
    if (!grid.receipt) vLine(c, page, page.x(col.priceRight), grid.top, bottom);
}

void drawTableCaptions(platform::Canvas& c, const LogicalPage& page, const PrintIni& ini,
                       const TableGrid& grid, const QColor& colour) {
    const TableColumns& col = grid.columns;
    c.font.color = colour;
    c.setFontSize(11);
    // The height of one sample text serves all captions, so they share a line even where the
    // settings replace their words.
    const int y = page.y(grid.top + rowCentre(page, c.textHeight(QStringLiteral("請求書"))));
    const QString item = QStringLiteral("[品名の変更]=");
    if (grid.shapeColumn) {
        const int shapeLeft = col.shapeRight - grid.shapeW;
        textCentred(c, page, 250, shapeLeft, y, ini.textOr(item, QStringLiteral("品　　 　　　名")));
        textCentred(c, page, shapeLeft, col.shapeRight, y,
                    ini.textOr(QStringLiteral("[形状]="), QStringLiteral("形状・寸法")));
    } else {
        textCentred(c, page, 250, col.shapeRight, y,
                    ini.textOr(item, QStringLiteral("品　　  　　　　　名")));
    }
    textCentred(c, page, col.shapeRight, col.unitLeft, y,
                ini.textOr(QStringLiteral("[数量]="), QStringLiteral("数 量")));
    textCentred(c, page, col.unitLeft, col.unitRight, y,
                ini.textOr(QStringLiteral("[単位]="), QStringLiteral("単位")));
    // The seal's caption replaces both price and amount, and its words are fixed.
    if (grid.receipt) {
        textCentred(c, page, col.priceLeft, 2700, y, QStringLiteral("受　領　印"));
        return;
    }
    textCentred(c, page, col.priceLeft, col.priceRight, y,
                ini.textOr(QStringLiteral("[単価]="), QStringLiteral("単　価")));
    textCentred(c, page, col.priceRight, 2700, y,
                ini.textOr(QStringLiteral("[金額]="), QStringLiteral("金　額")));
}

bool pricedKind(int kind) {
    return kind == kNouhin || kind == kSeikyuu || kind == kHikae || kind == kHatyuu;
}

int amountColumn(int kind) {
    // The order form shows the cost column, the other kinds the sales column; the price column is
    // chosen in the same way in drawTableRow.
    return kind == kHatyuu ? slip::SlipCells::genka : slip::SlipCells::skin;
}

// Draws one row from left to right, switching between the text face and the number face as it
// goes. How far it gets depends on the kind: a receipt ends after the unit, and so do kinds
// without prices.
void drawTableRow(platform::Canvas& c, const LogicalPage& page, const PrintIni& ini, const SlipSnapshot& slip,
                  int kind, int r, const TableRow& row) {
    const slip::SlipTable& rows = slip.rows;
    // Measures in the font set at the moment of the call. The height is therefore that of the text
    // before figureRight shrinks it.
    const auto centredY = [&](const QString& text) {
        return page.y(row.top + rowCentre(page, c.textHeight(text), row.pitch));
    };

    c.font.name = kPGothic;
    const QString textFace = dataTextFace(ini);
    if (!textFace.isEmpty()) c.font.name = textFace;
    const TableColumns& col = row.columns;
    const QString shape = rows.cell(4, r);
    ColumnFit item;
    item.left = 250;
    // A row without a shape text may use the shape column for its item.
    item.width = slip.sunpou && !shape.isEmpty() ? col.itemWidth - row.shapeW : col.itemWidth;
    item.rowTop = row.top;
    item.startSize = dataTextSize(ini);
    item.minSize = row.minSize;
    item.rowPitch = row.pitch;
    item.wrapTop1 = row.wrapTop1;
    item.wrapTop2 = row.wrapTop2;
    drawColumnFit(c, page, rows.cell(2, r), item);

    if (row.shapeW > 0 && slip.sunpou) {
        // The shape starts from the item's fit, so both share sizes, row and wrapping. Its room is
        // given in pixels alone, with the left edge set back by the same amount from the column's
        // right edge.
        ColumnFit s = item;
        s.left = col.shapeRight;
        s.leftShiftPx = row.shapeWpx;
        s.width = 0;
        s.widthPx = row.shapeWpx;
        s.shrinkMargin = 20;
        s.indent = false;
        drawColumnFit(c, page, shape, s);
    }

    dataNumberFont(c, ini, 12);
    // An empty cell stays empty and draws nothing, while a text that is no number throws.
    const QString qty = formatCellNumber(rows.cell(slip::SlipCells::skazu, r), 3);
    figureRight(c, page, col.shapeRight + kFigureGap, col.qtyRight, centredY(qty), qty);

    // The number font may have changed face and size, so the text font is set again for the unit
    // and once more for the subtotal label.
    if (!textFace.isEmpty()) c.font.name = textFace;
    c.setFontSize(dataTextSize(ini));
    const QString unit = rows.cell(6, r);
    fitToWidth(c, unit, page.w(140));
    textCentred(c, page, col.unitLeft, col.unitRight, centredY(unit), unit);

    if (kind == kJuryou) return;
    dataNumberFont(c, ini, 12);
    if (!pricedKind(kind)) return;
    const int priceCol = kind == kHatyuu ? slip::SlipCells::gentan : slip::SlipCells::tanka;
    const QString price = formatCellNumber(rows.cell(priceCol, r), 2);
    figureRight(c, page, col.priceLeft + kFigureGap, col.priceTextRight, centredY(price), price);
    // A subtotal turns the label and the amount after it blue; the colour is kept here so that the
    // next row does not inherit it.
    const QColor colour = c.font.color;
    const bool subtotal = row.subtotals && rows.cell(slip::SlipCells::rui, r) == QStringLiteral("計");
    if (subtotal) {
        const QString label = QStringLiteral("-小計-");
        c.font.color = Qt::blue;
        if (!textFace.isEmpty()) c.font.name = textFace;
        c.setFontSize(dataTextSize(ini));
        textCentred(c, page, col.priceLeft, col.priceRight, centredY(label), label);
        dataNumberFont(c, ini, 12);
    }
    const QString cell = rows.cell(amountColumn(kind), r);
    if (!cell.isEmpty()) {
        const auto amount = slip::amountOfCell(cell);
        // An amount that cannot be read stops the drawing rather than printing a slip with a gap
        // in its figures.
        if (!amount) throw std::invalid_argument("amount cell is not a number");
        const QString text = formatLineAmount(*amount);
        figureRight(c, page, col.priceRight + kFigureGap, col.amountTextRight, centredY(text), text);
    }
    c.font.color = colour;
}

void drawFreeTexts(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini) {
    slipCompanyBlock(page).drawFreeLines(canvas, ini);
}

void drawCompanyBlock(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                      const CompanyTexts& company) {
    // The fax number is filled into a copy, so the texts kept for the run stay as they were read.
    CompanyTexts texts = company;
    texts.fax = ini.text(QStringLiteral("[fax]="));
    slipCompanyBlock(page).drawLines(canvas, ini, texts);
    // The phrase and the table captions start from this font.
    applyFixedFontName(canvas, ini);
    canvas.setFontSize(9);
}

// The style decides the font and the order of the texts. The lines are gathered first and drawn
// together at the end, when the size is final.
void drawBankLines(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                   const BankAccounts& accounts, double x, double y, BankStyle style) {
    canvas.setFontSize(9);
    const QString face = ini.text(QStringLiteral("[振込先FONT]="));
    // The statement leaves the bank face out and takes the fixed one instead.
    if (!face.isEmpty() && style != BankStyle::Statement) canvas.font.name = face;
    QStringList lines;
    if (style == BankStyle::Statement) {
        applyFixedFontName(canvas, ini);
        if (!accounts.bank2.isEmpty()) canvas.setFontSize(8);
        const QString gap = QStringLiteral("　　　");
        lines << accounts.bank + kIdeoSpace + accounts.account + gap + accounts.holder;
        // Any one of the second account's three texts is enough for its line here, while the
        // FormTwo style asks for the bank's name.
        if (!accounts.bank2.isEmpty() || !accounts.account2.isEmpty() || !accounts.holder2.isEmpty())
            lines << accounts.bank2 + kIdeoSpace + accounts.account2 + gap + accounts.holder2;
    } else if (style == BankStyle::FormTwo) {
        // One line per account, holder between bank and number, in the
        // caption font; a second account without a holder of its own is
        // held by the first holder.
        applyFixedFontName(canvas, ini);
        lines << accounts.bank + kIdeoSpace + accounts.holder + kIdeoSpace + accounts.account;
        if (!accounts.bank2.isEmpty())
            lines << accounts.bank2 + kIdeoSpace +
                         (accounts.holder2.isEmpty() ? accounts.holder : accounts.holder2) + kIdeoSpace +
                         accounts.account2;
    } else {
        const QString line1 = accounts.bank + kIdeoSpace + accounts.account;
        const QString line2 = accounts.bank2 + kIdeoSpace + accounts.account2;
        const int bytes = platform::cp932Length(line1);
        // The length of the first line sets a starting size: 65 bytes, being over 59 but not over
        // 70, give 8.
        int size = bytes > 70 ? 7 : bytes > 59 ? 8 : 9;
        canvas.setFontSize(size);
        const long double limit = page.xScale * 1080.0L;
        // The first line that is too wide takes one size off, and the loop ends there. The lines
        // are not measured again, so this happens once at most.
        for (const QString& t : {line1, accounts.holder, line2, accounts.holder2})
            if (canvas.textWidth(t) > limit) {
                canvas.setFontSize(--size);
                break;
            }
        // Two full accounts make four lines, and size 6 then overrides what was found above.
        if (!accounts.holder2.isEmpty() && !accounts.bank2.isEmpty()) canvas.setFontSize(6);

        lines << line1;
        // Without a bank and a number the second account line would be the
        // separator alone.
        const bool secondLine = !accounts.bank2.isEmpty() || !accounts.account2.isEmpty();
        // With a second holder each holder follows its own account. Without one, the first holder
        // stands after both accounts and serves for the two.
        if (!accounts.holder2.isEmpty()) {
            lines << accounts.holder;
            if (secondLine) lines << line2;
            lines << accounts.holder2;
        } else if (!accounts.bank2.isEmpty())
            lines << line2 << accounts.holder;
        else
            lines << accounts.holder;
    }
    // Measured after the last change of size, so the line step matches the text.
    const int h = canvas.textHeight(QStringLiteral("振"));
    const int top = page.y(y);
    for (int k = 0; k < lines.size(); ++k)
        canvas.textOut(page.x(x), top + k * h, lines.at(k));
}

void drawPunchLine(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, int baseY,
                   const QString& offsetKey) {
    // The pen is set before the setting is looked at: the caller gets a dotted pen of width 1
    // whether or not the line is printed.
    canvas.pen.width = 1;
    canvas.pen.style = platform::PenStyle::Dot;
    if (!ini.isOne(QStringLiteral("[パンチ穴線]="))) return;
    canvas.pen.color = Qt::black;
    const int y = baseY + page.mmY(ini.decimal(offsetKey, 0, -1000, 1000));
    // Starts at device x 0, at the canvas's edge rather than the page's origin.
    canvas.moveTo(0, y);
    canvas.lineTo(page.w(110), y);
}

// Fills three boxes: net, tax and total. The sign of the rows' sum decides the form for all of
// them.
TotalTexts pageTotals(const SlipSnapshot& snap, const PrintIni& ini, int kind, const slip::RowsTax& rows) {
    TotalTexts t;
    const slip::Money sum = rows.total;
    // A sum of zero leaves all three boxes blank unless the slip asks for zeros to be printed.
    if (sum == 0 && !snap.zeroPrn) return t;
    const bool positive = sum >= 0;
    const auto abs = [](slip::Money v) { return v < 0 ? -v : v; };

    if (snap.taxMode == slip::kHikazeiMode) {
        // Without tax only the total box is filled. For -1500 it holds the yen sign, the triangle
        // and 1,500.
        t.box[2] = positive ? kYen + formatAmount(sum) : kYen + kTriangle + formatAmount(abs(sum));
        return t;
    }
    if (kind == kHatyuu) {
        // The order form prints the snapshot's own order figures; the rows' sum serves for the
        // zero test and the sign alone.
        const slip::Money v[] = {snap.orderNet, snap.orderTax, snap.orderGross};
        for (int b = 0; b < 3; ++b) {
            // A figure of zero leaves its box blank, here without regard to zeroPrn.
            if (formatAmount(abs(v[b])) == QLatin1String("0")) continue;
            const int width = b < 2 ? 10 : 0;
            const QString lead =
                positive ? (b < 2 ? QString() : kYen) : (b < 2 ? kTriangle : kYen + kTriangle);
            t.box[b] = lead + formatAmount(positive ? v[b] : abs(v[b]), width);
        }
        return t;
    }
    const bool internal = snap.taxMode == slip::kUtizei;
    const PageFigures f = pageFigures(snap, rows);
    const slip::Money net = f.net, gross = f.gross;
    // Brackets mark the tax only when it is contained in the total and the setting asks for them.
    const bool brackets = internal && ini.isOne(QStringLiteral("[かっこ]="));
    const auto bracket = [&](const QString& text) {
        return brackets ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    };
    if (positive) {
        t.box[0] = formatAmount(net, 10);
        t.box[1] = bracket(formatAmount(rows.tax, internal ? 10 : 0));
        t.box[2] = kYen + formatAmount(gross);
    } else {
        t.box[0] = kTriangle + formatAmount(abs(net));
        t.box[1] = bracket(kTriangle + formatAmount(abs(rows.tax)));
        t.box[2] = kYen + kTriangle + formatAmount(abs(gross));
    }
    return t;
}

PageFigures pageFigures(const SlipSnapshot& snap, const slip::RowsTax& rows) {
    PageFigures f;
    if (snap.taxMode == slip::kHikazeiMode) {
        f.net = f.gross = rows.total;
        return f;
    }
    // Internal tax is inside the sum; external tax comes on top of it.
    const bool internal = snap.taxMode == slip::kUtizei;
    f.tax = rows.tax;
    // Internal tax: a sum of 1080 with 80 tax gives net 1000 and gross 1080. External tax: a sum
    // of 1000 with 80 tax gives the same two figures.
    f.net = internal ? rows.total - rows.tax : rows.total;
    f.gross = internal ? rows.total : rows.total + rows.tax;
    return f;
}

QString formatLineAmount(slip::Money value) {
    // Positive amounts are padded to ten places, so 12,345 gets four blanks in front. Negative
    // ones carry the triangle and no padding.
    return value >= 0 ? formatAmount(value, 10) : kTriangle + formatAmount(-value);
}

QString formatAmount(slip::Money value, int width) {
    // The width is a minimum: a longer text is not cut, and a width of 0 adds nothing.
    return slip::formatGrouped(value).rightJustified(width, QLatin1Char(' '));
}

QString formatCellNumber(const QString& cell, int decimals) {
    if (cell.isEmpty()) return QString();
    const auto v = slip::floatFromText(cell);
    // Infinity and NaN are refused along with unreadable text, since neither can be printed as a
    // figure.
    if (!v || !std::isfinite(double(*v))) throw std::invalid_argument("cell is not a number");
    return slip::formatDecimal(double(*v), decimals);
}

} // namespace print
