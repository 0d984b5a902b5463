/*
 * Draws the company block of a page: logo, two free text lines, then name, branch, address and
 * phone lines, with settings read from a PrintIni. BlockFrame turns each fixed position plus a
 * millimetre offset into pixels. The free lines are measured on the canvas first, so that one can
 * be spread to the width of the other. The drawing steps share canvas.font, so their order decides
 * which face a line gets.
 */
#include "print/company_block.h"

#include "platform/canvas.h"
#include "slip/money.h"

#include <algorithm>
#include <cmath>

namespace print {
namespace {

// Characters of a text as the spreading counts them: a surrogate pair is one.
QStringList characters(const QString& text) {
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate at the very end has no partner and counts as a character by itself.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        out << text.mid(i, n);
        i += n - 1;
    }
    return out;
}

FreeLineDraw whole() {
    return FreeLineDraw{};
}

// The narrower text over width: the gap between its characters is the
// missing width divided by the number of gaps, each character after the
// advance of the one before.
FreeLineDraw spreadByAdvance(const QString& text, int width, const TextMeasure& measure) {
    FreeLineDraw d;
    d.chars = characters(text);
    // A single character has no gap to widen, and size - 1 would make the division below one by
    // zero.
    if (d.chars.size() < 2) return whole();
    d.kind = FreeLineDraw::Spread;
    // For width 100 and four characters of 10 each the gap is (100 - 40) / 3 = 20 and the offsets
    // are 0, 30, 60, 90. Fractions are cut, so the line can end slightly short of the width.
    const long double gap = std::trunc((long double)(width - measure(text)) / (d.chars.size() - 1));
    long double advance = 0;
    for (const QString& c : d.chars) {
        d.offsets << int(advance);
        advance = std::trunc(measure(c) + advance + gap);
    }
    return d;
}

// The text over width at one pitch, as if every character were as wide as
// a full-width one; left out when the pitch leaves no room between them.
FreeLineDraw spreadByPitch(const QString& text, int width, const TextMeasure& measure) {
    FreeLineDraw d;
    d.chars = characters(text);
    if (d.chars.size() < 2) return whole();
    const int full = measure(QStringLiteral("御"));
    // Room for the last character is taken off first: width 100, full width 10 and four characters
    // give 90 / 3 = 30.
    const int pitch = slip::Roundoff((long double)(width - full) / (d.chars.size() - 1));
    // At width 40 the same four characters get a pitch of 10, no more than the full width, so
    // drawFreeLines() draws nothing for this line, not even unspread.
    if (slip::Roundoff(full) >= pitch) {
        d.kind = FreeLineDraw::LeftOut;
        return d;
    }
    d.kind = FreeLineDraw::Spread;
    for (qsizetype i = 0; i < d.chars.size(); ++i)
        d.offsets << int(i) * pitch;
    return d;
}

} // namespace

int fontSizeSetting(const PrintIni& ini, const QString& key, int fallback) {
    return ini.number(key, fallback, kMinFontSize, kMaxFontSize);
}

int fontSizeSetting(const PrintIni& ini, const QString& key) {
    return ini.setting(key, kMinFontSize, kMaxFontSize);
}

// The result is meant for the mm argument of px() and py().
int offsetMm(const PrintIni& ini, const QString& key) {
    return ini.number(key, kUnlistedIniDefault, -1000, 1000);
}

int windowOffsetMm(const PrintIni& ini, const QString& key) {
    return ini.setting(key, -1000, 1000);
}

CompanyTexts readCompanyTexts(const PrintIni& ini) {
    CompanyTexts t;
    t.name = ini.text(QStringLiteral("[社名]="));
    t.branch = ini.text(QStringLiteral("[支店]="));
    t.zip = ini.text(QStringLiteral("[〒]="));
    t.address = ini.text(QStringLiteral("[住所]="));
    t.address2 = ini.text(QStringLiteral("[住所2]="));
    t.tel = ini.text(QStringLiteral("[tel]="));
    // Only the name's size travels with the texts; drawLines() reads the sizes of the other lines
    // itself.
    t.nameSize = fontSizeSetting(ini, QStringLiteral("[社名SIZE]="));
    t.fax = ini.text(QStringLiteral("[fax]="));
    return t;
}

BlockFrame BlockFrame::onPage(const LogicalPage& page) {
    BlockFrame f;
    f.xScale = page.xScale;
    f.yScale = page.yScale;
    f.x = page.xBase;
    f.y = page.yBase;
    return f;
}

// An inch is 254 tenths of a millimetre, so the scales are pixels per tenth. x and y are added
// after scaling and are therefore pixels already.
BlockFrame BlockFrame::tenthMm(int dpiX, int dpiY, int x, int y) {
    BlockFrame f;
    f.xScale = dpiX / 254.0L;
    f.yScale = dpiY / 254.0L;
    f.x = x;
    f.y = y;
    f.divisor = 1.4L;
    f.unitsPerMm = 10;
    return f;
}

// Only the fixed position goes through the divisor. In a tenthMm() frame, fixed 140 with 5 mm is
// 100 + 50 tenths before scaling.
int BlockFrame::px(long double fixed, int mm) const {
    return truncInt((fixed / divisor + (long double)mm * unitsPerMm) * xScale + x);
}

int BlockFrame::py(long double fixed, int mm) const {
    return truncInt((fixed / divisor + (long double)mm * unitsPerMm) * yScale + y);
}

std::array<FreeLineDraw, 2> planFreeLines(const QString& text1, const QString& text2, FreeLineSpread spread,
                                          const TextMeasure& measure) {
    // Both lines start whole and at most one is replaced.
    std::array<FreeLineDraw, 2> plan{whole(), whole()};
    const int w1 = measure(text1), w2 = measure(text2);
    switch (spread) {
    case FreeLineSpread::None:
        break;
    case FreeLineSpread::ByAdvance:
        // With an empty line or equal widths there is nothing to spread, and both stay whole.
        if (text1.isEmpty() || text2.isEmpty() || w1 == w2) break;
        if (w1 > w2)
            plan[1] = spreadByAdvance(text2, w1, measure);
        else
            plan[0] = spreadByAdvance(text1, w2, measure);
        break;
    case FreeLineSpread::ByPitch:
        // Equal widths spread the first line.
        if (w1 > w2)
            plan[1] = spreadByPitch(text2, w1, measure);
        else
            plan[0] = spreadByPitch(text1, std::max(w1, w2), measure);
        break;
    }
    return plan;
}

void CompanyBlock::draw(platform::Canvas& canvas, const PrintIni& ini, const CompanyTexts& texts,
                        const QImage& logoPicture) const {
    if (logo) drawLogo(canvas, ini, logoPicture);
    canvas.font.color =
        colourKey.isEmpty() ? platform::colorFromRef(colourDefault) : ini.settingColor(colourKey);
    // The face left by the free lines is still set when drawLines() starts; the name is drawn in
    // it if neither nameFace nor its FONT key gives another.
    if (freeLines != FreeLineSpread::None) drawFreeLines(canvas, ini);
    drawLines(canvas, ini, texts);
}

void CompanyBlock::drawLogo(platform::Canvas& canvas, const PrintIni& ini, const QImage& picture) const {
    if (picture.isNull()) return;
    canvas.draw(frame.px(positions.logo.x(), offsetMm(ini, QStringLiteral("[ロゴLEFT]="))),
                frame.py(positions.logo.y(), offsetMm(ini, QStringLiteral("[ロゴTOP]="))), picture);
}

void CompanyBlock::drawFreeLines(platform::Canvas& canvas, const PrintIni& ini) const {
    if (!freeLineFace.isEmpty()) canvas.font.name = freeLineFace;
    canvas.font.bold = false;
    canvas.setFontSize(fontSizeSetting(ini, QStringLiteral("[TEXT1SIZE]=")));
    // The ini face wins over freeLineFace. Size and face of TEXT1 serve both lines, and they must
    // be set before planFreeLines(), which measures with the current font.
    const QString face = ini.text(QStringLiteral("[TEXT1FONT]="));
    if (!face.isEmpty()) canvas.font.name = face;

    const QString texts[] = {ini.text(QStringLiteral("[TEXT1]=")), ini.text(QStringLiteral("[TEXT2]="))};
    const QPointF fixed[] = {positions.text1, positions.text2};
    const auto plan =
        planFreeLines(texts[0], texts[1], freeLines, [&](const QString& t) { return canvas.textWidth(t); });
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i + 1);
        const int x = frame.px(fixed[i].x(), offsetMm(ini, QStringLiteral("[TEXT%1LEFT]=").arg(n)));
        const int y = frame.py(fixed[i].y(), offsetMm(ini, QStringLiteral("[TEXT%1TOP]=").arg(n)));
        const FreeLineDraw& line = plan[std::size_t(i)];
        if (line.kind == FreeLineDraw::Whole && !texts[i].isEmpty()) canvas.textOut(x, y, texts[i]);
        if (line.kind == FreeLineDraw::Spread)
            for (qsizetype k = 0; k < line.chars.size(); ++k)
                canvas.textOut(x + line.offsets.at(k), y, line.chars.at(k));
    }
}

void CompanyBlock::drawLines(platform::Canvas& canvas, const PrintIni& ini, const CompanyTexts& texts) const {
    struct Item {
        const char16_t* key;
        const QString& text;
        QPointF at;
    };
    const Item items[] = {
        {u"社名", texts.name, positions.name},
        {u"支店", texts.branch, positions.branch},
        {u"〒", texts.zip, positions.zip},
        {u"住所", texts.address, positions.address},
        {u"住所2", texts.address2, positions.address2},
        {u"tel", texts.tel, positions.tel},
        {u"fax", texts.fax, positions.fax},
    };
    for (const Item& item : items) {
        // The key is the stem of four settings: 住所2 leads to [住所2SIZE]=, [住所2FONT]=, [住所2LEFT]=
        // and [住所2TOP]=.
        const QString key = QStringView(item.key).toString();
        const bool name = key == u"社名";
        if (key == u"fax" && !fax) continue;
        if (name && !nameFace.isEmpty()) canvas.font.name = nameFace;
        // The lines below the name start from the gothic face; a FONT key
        // carries over to the lines after it.
        if (key == u"支店") canvas.font.name = kGothic;
        canvas.font.bold = name;
        // The name's size arrives with the caller's texts, so it is held to the limits again here.
        canvas.setFontSize(name ? std::clamp(texts.nameSize, kMinFontSize, kMaxFontSize)
                                : fontSizeSetting(ini, QLatin1Char('[') + key + QStringLiteral("SIZE]=")));
        const QString face = ini.text(QLatin1Char('[') + key + QStringLiteral("FONT]="));
        // This happens even when the item's text is empty, so the FONT key of a blank line still
        // carries over.
        if (!face.isEmpty()) canvas.font.name = face;
        canvas.textOut(
            frame.px(item.at.x(), offsetMm(ini, QLatin1Char('[') + key + QStringLiteral("LEFT]="))),
            frame.py(item.at.y(), offsetMm(ini, QLatin1Char('[') + key + QStringLiteral("TOP]="))),
            item.text);
    }
    canvas.font.bold = false;
}

} // namespace print
