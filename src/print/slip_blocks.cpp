#include "print/slip_blocks.h"

#include "platform/canvas.h"
#include "platform/delphi_format.h"
#include "platform/text_codec.h"
#include "slip/money.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace print {
namespace {

const QString kIdeoSpace = QStringLiteral("　");

int trunc(long double v) {
    return int(std::trunc(v));
}

// Millimetre offsets of a block, held so that a wild value cannot throw
// the text far off the page arithmetic.
int offsetMm(const PrintIni& ini, const QString& key) {
    return ini.number(key, 0, -1000, 1000);
}

// Characters of a text as the spreading counts them: a surrogate pair is one.
QStringList characters(const QString& text) {
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        out << text.mid(i, n);
        i += n - 1;
    }
    return out;
}

// Draws text with its characters spread to width: the gap between them is
// the missing width divided by the number of gaps.
void drawSpread(platform::Canvas& canvas, int x, int y, const QString& text, int width) {
    const QStringList chars = characters(text);
    if (chars.size() < 2) {
        canvas.textOut(x, y, text);
        return;
    }
    const long double gap = std::trunc((long double)(width - canvas.textWidth(text)) / (chars.size() - 1));
    long double advance = 0;
    for (const QString& c : chars) {
        canvas.textOut(x + int(advance), y, c);
        advance = std::trunc(canvas.textWidth(c) + advance + gap);
    }
}

} // namespace

const SlipKindInfo& slipKindInfo(int code) {
    static const std::array<SlipKindInfo, 6> kinds{{
        {QStringLiteral("[納品書]="), QStringLiteral("納　品　書"), QStringLiteral("[納品書色]="), 32768},
        {QStringLiteral("[請求書]="), QStringLiteral("請　求　書"), QStringLiteral("[請求書色]="), 8388608},
        {QStringLiteral("[受領書]="), QStringLiteral("受　領　書"), QStringLiteral("[受領書色]="), 4227327},
        {QStringLiteral("[伝票控]="), QStringLiteral("伝　票　控"), QStringLiteral("[伝票控色]="), 0},
        {QStringLiteral("[注文書]="), QString(), QStringLiteral("[発注書色]="), 8388608},
        {QStringLiteral("[見積依頼書]="), QString(), QStringLiteral("[見積依頼書色]="), 32768},
    }};
    return kinds[code >= 1 && code <= 6 ? code - 1 : 0];
}

QColor kindColour(const PrintIni& ini, int code) {
    const SlipKindInfo& kind = slipKindInfo(code);
    return ini.color(kind.colourKey, kind.defaultColour);
}

QString kindTitle(const PrintIni& ini, int code, const SlipSnapshot& slip) {
    const QString set = ini.text(slipKindInfo(code).titleKey);
    if (!set.isEmpty()) return set;
    if (code == kHatyuu) return slip.hatyuuCaption;
    if (code == kIrai) return slip.iraiCaption;
    return slipKindInfo(code).defaultTitle;
}

QString kindPhrase(int code, const SlipSnapshot& slip) {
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

void applyFixedFontName(platform::Canvas& canvas, const PrintIni& ini) {
    const QString name = ini.text(QStringLiteral("[固定文字ﾌｫﾝﾄFONT]="));
    if (!name.isEmpty()) canvas.font.name = name;
}

int fontSizeSetting(const PrintIni& ini, const QString& key, int fallback) {
    return ini.number(key, fallback, kMinFontSize, kMaxFontSize);
}

void drawKindTitle(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini, int code,
                   const SlipSnapshot& slip, bool windowMode, int frameXpx) {
    canvas.font.name = kGothic;
    applyFixedFontName(canvas, ini);
    canvas.setFontSize(18);
    canvas.font.color = kindColour(ini, code);
    const QString title = kindTitle(ini, code, slip);
    const int w = canvas.textWidth(title);
    const long double xs = page.xScale;
    if (windowMode)
        canvas.textOut(trunc((xs * 690 - frameXpx - w) / 2 + (xs * 1490 + frameXpx) + page.xBase),
                       page.y(110), title);
    else
        canvas.textOut(trunc((xs * 1240 - w) / 2 + xs * 250 + page.xBase), page.y(137), title);
}

QString slipNumberText(const SlipSnapshot& slip, const QString& prefix, int groupNo) {
    QString text = slip.oldNum.isEmpty() ? prefix + slip.bangou : slip.oldNum;
    if (groupNo > 1) text += QLatin1Char('-') + QString::number(groupNo);
    return text;
}

int rowCentre(const LogicalPage& page, int heightPx) {
    return trunc(std::trunc((page.yScale * 120.0L - heightPx) / 2) / page.yScale);
}

void drawColumnFit(platform::Canvas& canvas, const LogicalPage& page, const QString& text,
                   const ColumnFit& fit) {
    int size = std::clamp(fit.startSize, kMinFontSize, kMaxFontSize);
    canvas.setFontSize(size);
    long double width = fit.width, indent = 0;
    QString t = text;
    if (fit.indent && t.startsWith(kIdeoSpace)) {
        const int step = trunc(canvas.textWidth(kIdeoSpace) / (long double)page.xScale);
        qsizetype n = 0;
        while (n < t.size() && t.at(n) == kIdeoSpace.at(0)) {
            ++n;
            width -= step;
            indent += step;
        }
        t = t.mid(n, 256);
    }
    const auto limit = [&](int margin) { return trunc((width - margin) * page.xScale + fit.widthPx); };
    while (size > 2 && canvas.textWidth(t) > limit(fit.shrinkMargin))
        canvas.setFontSize(--size);
    const int x = trunc((fit.left + 10 + indent) * page.xScale + page.xBase - fit.leftShiftPx);
    const auto oneLine = [&] {
        canvas.textOut(x, page.y(fit.rowTop + rowCentre(page, canvas.textHeight(t))), t);
    };
    if (size >= 8) {
        oneLine();
        return;
    }
    canvas.setFontSize(8);
    const int split = limit(20);
    qsizetype cut = -1;
    for (qsizetype i = 1; i <= t.size() && cut < 0; ++i) {
        if (i < t.size() && t.at(i - 1).isHighSurrogate()) continue;
        if (canvas.textWidth(t.left(i)) > split) cut = t.at(i - 1).isLowSurrogate() ? i - 2 : i - 1;
    }
    // Narrow enough at 8 points after all: nothing to split.
    if (cut < 0) {
        oneLine();
        return;
    }
    canvas.textOut(x, page.y(fit.rowTop + 15), t.left(cut));
    canvas.textOut(x, page.y(fit.rowTop + 65), t.mid(cut, 100));
}

void drawFreeTexts(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini) {
    canvas.font.name = kGothic;
    canvas.font.bold = false;
    canvas.setFontSize(fontSizeSetting(ini, QStringLiteral("[TEXT1SIZE]="), 6));
    const QString face = ini.text(QStringLiteral("[TEXT1FONT]="));
    if (!face.isEmpty()) canvas.font.name = face;

    struct Line {
        QString text;
        int x, y, width;
    };
    const auto line = [&](const QString& n) {
        const QString text = ini.text(QStringLiteral("[TEXT%1]=").arg(n));
        const int left = offsetMm(ini, QStringLiteral("[TEXT%1LEFT]=").arg(n));
        const int top = offsetMm(ini, QStringLiteral("[TEXT%1TOP]=").arg(n));
        const int y = n == u"1" ? 280 : 320;
        return Line{text, page.x(1700 + left * kUnitsPerMm), page.y(y + top * kUnitsPerMm),
                    canvas.textWidth(text)};
    };
    const Line one = line(QStringLiteral("1")), two = line(QStringLiteral("2"));
    if (one.text.isEmpty() || two.text.isEmpty() || one.width == two.width) {
        for (const Line* l : {&one, &two})
            if (!l->text.isEmpty()) canvas.textOut(l->x, l->y, l->text);
        return;
    }
    const Line& wide = one.width > two.width ? one : two;
    const Line& narrow = one.width > two.width ? two : one;
    canvas.textOut(wide.x, wide.y, wide.text);
    drawSpread(canvas, narrow.x, narrow.y, narrow.text, wide.width);
}

void drawCompanyBlock(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                      const CompanyTexts& company) {
    struct Item {
        const char16_t* key;
        QString text;
        int y;
    };
    const Item items[] = {
        {u"社名", company.name, 360},
        {u"支店", company.branch, 440},
        {u"〒", company.zip, 500},
        {u"住所", company.address, 560},
        {u"住所2", company.address2, 620},
        {u"tel", company.tel, 680},
        {u"fax", ini.text(QStringLiteral("[fax]=")), 740},
    };
    for (const Item& item : items) {
        const QString key = QStringView(item.key).toString();
        const bool name = key == u"社名";
        if (name || key == u"支店") canvas.font.name = kGothic;
        canvas.font.bold = name;
        canvas.setFontSize(name
                               ? std::clamp(company.nameSize, kMinFontSize, kMaxFontSize)
                               : fontSizeSetting(ini, QLatin1Char('[') + key + QStringLiteral("SIZE]="), 11));
        const QString face = ini.text(QLatin1Char('[') + key + QStringLiteral("FONT]="));
        if (!face.isEmpty()) canvas.font.name = face;
        const int left = offsetMm(ini, QLatin1Char('[') + key + QStringLiteral("LEFT]="));
        const int top = offsetMm(ini, QLatin1Char('[') + key + QStringLiteral("TOP]="));
        canvas.textOut(page.x(1700 + left * kUnitsPerMm), page.y(item.y + top * kUnitsPerMm), item.text);
    }
    canvas.font.bold = false;
}

void drawBankLines(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                   const BankAccounts& accounts, double x, double y) {
    canvas.setFontSize(9);
    const QString face = ini.text(QStringLiteral("[振込先FONT]="));
    if (!face.isEmpty()) canvas.font.name = face;
    const QString line1 = accounts.bank + kIdeoSpace + accounts.account;
    const QString line2 = accounts.bank2 + kIdeoSpace + accounts.account2;
    const int bytes = platform::cp932Length(line1);
    int size = bytes > 70 ? 7 : bytes > 59 ? 8 : 9;
    canvas.setFontSize(size);
    const long double limit = page.xScale * 1080.0L;
    for (const QString& t : {line1, accounts.holder, line2, accounts.holder2})
        if (canvas.textWidth(t) > limit) {
            canvas.setFontSize(--size);
            break;
        }
    if (!accounts.holder2.isEmpty() && !accounts.bank2.isEmpty()) canvas.setFontSize(6);

    QStringList lines{line1};
    if (!accounts.holder2.isEmpty())
        lines << accounts.holder << line2 << accounts.holder2;
    else if (!accounts.bank2.isEmpty())
        lines << line2 << accounts.holder;
    else
        lines << accounts.holder;
    const int h = canvas.textHeight(QStringLiteral("振"));
    const int top = page.y(y);
    for (int k = 0; k < lines.size(); ++k)
        canvas.textOut(page.x(x), top + k * h, lines.at(k));
}

QString formatAmount(slip::Money value, int width) {
    return slip::formatGrouped(value).rightJustified(width, QLatin1Char(' '));
}

QString formatCellNumber(const QString& cell, int decimals) {
    if (cell.isEmpty()) return QString();
    const auto v = slip::floatFromText(cell);
    if (!v || !std::isfinite(double(*v))) throw std::invalid_argument("cell is not a number");
    const QString pattern = QStringLiteral("###,##0.") + QString(decimals, QLatin1Char('#'));
    if (cell.startsWith(QLatin1Char('-')))
        return QStringLiteral("▲") + platform::formatFloat(pattern, std::fabs(double(*v)));
    return platform::formatFloat(pattern, double(*v));
}

} // namespace print
