// The sender block as every layout draws it: the spreading of the free
// lines (with a fixed fake measurer), where each line stands in the logical
// and the 0.1 mm frames, the faces that carry over and the colour.
#include "print/company_block.h"

#include "platform/canvas.h"
#include "print_fixture.h"
#include "slip/money.h"
#include "test_support.h"

using print::FreeLineDraw;
using print::FreeLineSpread;
using print_fixture::pixelsOf;
using print_fixture::Sheet;

namespace {

// Ten pixels for a half-width character, twenty for any other.
int fakeWidth(const QString& text) {
    // Counts UTF-16 units, not characters, so a surrogate pair measures 40. In "A\U00020BB7B" the
    // widths are 10 + 40 + 10 = 60 against 80 for the other line, which leaves a gap of 10 and the
    // offsets 0, 20 and 70.
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() < 0x100 ? 10 : 20;
    return w;
}

// One pair of free lines with the expected plan for each. The offsets hold one entry per
// character, in pixels from the start of the line, and stay empty unless the kind is Spread.
struct PlanCase {
    const char* what;
    FreeLineSpread spread;
    const char* text1;
    const char* text2;
    FreeLineDraw::Kind kind1;
    QList<int> offsets1;
    FreeLineDraw::Kind kind2;
    QList<int> offsets2;
};

// By advance, "WXYZ" is 40 wide against 80: the missing 40 over three gaps is cut to 13, so
// characters start every 23 pixels and the last ends at 79. By pitch, the full-width character is
// 20: "XY" against 60 gets (60 - 20) / 1 = 40, while "XYZ" gets 40 / 2 = 20, which is not above
// 20, and is left out. Five characters against 190 get 170 / 4 = 42.5, rounded to 43.
TEST(FreeLinePlan, SpreadingRulesWithAFixedMeasure) {
    constexpr auto W = FreeLineDraw::Whole, S = FreeLineDraw::Spread, L = FreeLineDraw::LeftOut;
    const PlanCase cases[] = {
        // By advance: the gap is the missing width over the gaps, cut.
        {"second narrower", FreeLineSpread::ByAdvance, "ABCDEF", "XYZ", W, {}, S, {0, 25, 50}},
        {"first narrower", FreeLineSpread::ByAdvance, "XYZ", "ABCDEF", S, {0, 25, 50}, W, {}},
        {"gap cut, ends within n-1",
         FreeLineSpread::ByAdvance,
         "ABCDEFGH",
         "WXYZ",
         W,
         {},
         S,
         {0, 23, 46, 69}},
        {"full-width characters",
         FreeLineSpread::ByAdvance,
         "ありがとうございます",
         "御礼",
         W,
         {},
         S,
         {0, 180}},
        {"equal widths", FreeLineSpread::ByAdvance, "SAME", "EVEN", W, {}, W, {}},
        {"one character", FreeLineSpread::ByAdvance, "ABCDEF", "X", W, {}, W, {}},
        {"only the second", FreeLineSpread::ByAdvance, "", "ONLY", W, {}, W, {}},
        {"a surrogate pair is one character",
         FreeLineSpread::ByAdvance,
         "ABCDEFGH",
         "A\U00020BB7B",
         W,
         {},
         S,
         {0, 20, 70}},
        // By pitch: (wider - full width) / (n - 1), rounded; a pitch not
        // above a full-width character leaves the line out.
        {"pitch, second narrower", FreeLineSpread::ByPitch, "ABCDEF", "XY", W, {}, S, {0, 40}},
        {"pitch too narrow", FreeLineSpread::ByPitch, "ABCDEF", "XYZ", W, {}, L, {}},
        {"pitch, first narrower", FreeLineSpread::ByPitch, "AB", "御礼申し上げます", S, {0, 140}, W, {}},
        {"pitch rounded half up",
         FreeLineSpread::ByPitch,
         "ABCDE",
         "御礼申し上げますねA",
         S,
         {0, 43, 86, 129, 172},
         W,
         {}},
        {"equal widths spread the first", FreeLineSpread::ByPitch, "ABCDEF", "UVWXYZ", L, {}, W, {}},
        {"equal full-width lines", FreeLineSpread::ByPitch, "領収書", "御礼状", L, {}, W, {}},
        {"one character is drawn whole", FreeLineSpread::ByPitch, "A", "LONGER", W, {}, W, {}},
        {"first empty", FreeLineSpread::ByPitch, "", "ONLY", W, {}, W, {}},
        {"second empty", FreeLineSpread::ByPitch, "ONLY", "", W, {}, W, {}},
        {"no spreading", FreeLineSpread::None, "ABCDEF", "XY", W, {}, W, {}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The measurer is passed in, so the expected offsets do not depend on the fonts of the
        // machine.
        const auto plan = print::planFreeLines(c.text1, c.text2, c.spread, fakeWidth);
        EXPECT_EQ(plan[0].kind, c.kind1);
        EXPECT_EQ(plan[1].kind, c.kind2);
        // A line drawn whole or left out must carry no offsets at all.
        EXPECT_EQ(plan[0].offsets, c.kind1 == S ? c.offsets1 : QList<int>{});
        EXPECT_EQ(plan[1].offsets, c.kind2 == S ? c.offsets2 : QList<int>{});
    }
}

// The compact block of the small receipt: its own positions, no logo, no
// free lines, no fax, the face the layout set before it.
TEST(CompanyBlock, CompactFormWithOtherPositionsAndNoLogoFaxOrFreeLines) {
    Sheet sheet;
    sheet.canvas.font.name = print::kMincho;
    print::CompanyBlock block;
    block.frame = print::BlockFrame::onPage(sheet.logical);
    block.frame.x = -140;
    block.frame.y = 930;
    // Positions of its own: a line every 60 units down from (1000, 100).
    QPointF* const lines[] = {&block.positions.name,    &block.positions.branch,   &block.positions.zip,
                              &block.positions.address, &block.positions.address2, &block.positions.tel};
    // The frame's origin is added to these points: the last line, at 100 + 60 * 5 = 400, comes out
    // at 400 + 930 = 1330, and x = 1000 at 1000 - 140 = 860.
    for (int i = 0; i < 6; ++i)
        *lines[i] = QPointF(1000, 100 + 60 * i);
    block.logo = block.fax = false;
    block.freeLines = FreeLineSpread::None;
    // With no face of its own the name keeps the one already on the canvas, here Mincho; the lines
    // after it are still expected in Gothic.
    block.nameFace.clear();
    block.colourKey = "[領収証色]=";
    block.colourDefault = 0xFF0000;
    // The fax and a free line are given texts, and a real logo is passed below, so that their
    // absence from the sheet comes from the block's switches and not from missing data.
    const auto ini =
        print::PrintIni::fromText("[社名]=みるそか\r\n[fax]=FAX 1\r\n[TEXT1]=自由\r\n[社名TOP]=1\r\n"
                                  "[telLEFT]=2\r\n");
    QImage logo(20, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    block.draw(sheet.canvas, ini, print::readCompanyTexts(ini), logo);

    EXPECT_TRUE(sheet.images().empty());
    EXPECT_FALSE(sheet.has("FAX 1"));
    EXPECT_FALSE(sheet.has("自由"));
    const auto name = sheet.find("みるそか");
    ASSERT_TRUE(name);
    // One unit of a TOP or LEFT setting is 14 units in this frame: 100 + 930 + 14 = 1044 here, and
    // a telLEFT of 2 moves the last line from 860 to 888.
    EXPECT_EQ(name->at, QPoint(860, 1044));
    EXPECT_EQ(name->font.name, print::kMincho);
    EXPECT_TRUE(name->font.bold);
    EXPECT_EQ(name->font.height, pixelsOf(15));
    // The default colour has blue in its high byte and red in its low one, so 0xFF0000 is blue.
    EXPECT_EQ(name->font.color, QColor(0, 0, 255));
    // Every line is drawn, also an empty one, in its place.
    const auto texts = sheet.texts();
    // Only the name has a text in the settings; the other five are recorded empty. The order of
    // drawing is part of the check, since the points below are compared by index.
    ASSERT_EQ(texts.size(), 6u);
    const QPoint at[] = {{860, 1044}, {860, 1090}, {860, 1150}, {860, 1210}, {860, 1270}, {888, 1330}};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].at, at[i]) << i;
        EXPECT_EQ(texts[i].font.name, i == 0 ? print::kMincho : print::kGothic) << i;
    }
}

TEST(CompanyBlock, TenthMillimetreFramePositionsAndOffsets) {
    Sheet sheet;
    print::CompanyBlock block;
    // 254 pixels per inch: one pixel a tenth of a millimetre.
    block.frame = print::BlockFrame::tenthMm(254, 254, 5, 7);
    // In this frame one unit of a LEFT or TOP setting is 10 pixels, a whole millimetre. The sums
    // below keep the parts apart: the origin (5, 7), the line's own position, then the setting,
    // which may be negative as with the fax.
    const auto ini = print::PrintIni::fromText(
        "[社名]=みるそか\r\n[社名LEFT]=3\r\n[fax]=FAX\r\n[faxTOP]=-2\r\n[TEXT1]=ONE\r\n[ロゴLEFT]=1\r\n");
    QImage logo(30, 10, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    block.draw(sheet.canvas, ini, print::readCompanyTexts(ini), logo);
    ASSERT_EQ(sheet.images().size(), 1u);
    EXPECT_EQ(sheet.images().front(), QRect(5 + 1214 + 10, 7 + 142, 30, 10));
    EXPECT_EQ(sheet.find("ONE")->at, QPoint(5 + 1214, 7 + 200));
    EXPECT_EQ(sheet.find("みるそか")->at, QPoint(5 + 1244, 7 + 257));
    EXPECT_EQ(sheet.find("FAX")->at, QPoint(5 + 1214, 7 + 528 - 20));
}

TEST(CompanyBlock, FacesCarryOverAndSettingsThatAreNoNumbersTakeTheirDefaults) {
    Sheet sheet;
    sheet.canvas.font.name = print::kMincho;
    print::CompanyBlock block;
    block.frame = print::BlockFrame::onPage(sheet.logical);
    block.colourKey = "[領収証控色]=";
    block.colourDefault = 0x8000;
    // Only the postal code line names a face; the address, telephone and fax lines after it have
    // none and must take it over.
    const auto ini =
        print::PrintIni::fromText("[社名]=みるそか\r\n[社名SIZE]=large\r\n[〒]=〒100\r\n"
                                  "[〒FONT]=ＭＳ Ｐ明朝\r\n[住所]=東京\r\n[tel]=TEL\r\n[fax]=FAX\r\n"
                                  "[telSIZE]=9999\r\n[領収証控色]=blue\r\n");
    block.draw(sheet.canvas, ini, print::readCompanyTexts(ini), QImage());
    EXPECT_EQ(sheet.find("みるそか")->font.height, pixelsOf(15));
    // The Mincho set on the canvas does not reach the name here, because nameFace keeps its
    // default instead of being cleared.
    EXPECT_EQ(sheet.find("みるそか")->font.name, print::kGothic);
    // "blue" is no number, so the default 0x8000 applies, which is green.
    EXPECT_EQ(sheet.find("みるそか")->font.color, QColor(0, 128, 0));
    for (const char* line : {"〒100", "東京", "TEL", "FAX"})
        EXPECT_EQ(sheet.find(line)->font.name, "ＭＳ Ｐ明朝") << line;
    // A number that is too large is held to the maximum, unlike one that cannot be read, which
    // gives the default. The fax keeps its own size of 11: the face carries over, the size does
    // not.
    EXPECT_EQ(sheet.find("TEL")->font.height, pixelsOf(print::kMaxFontSize));
    EXPECT_EQ(sheet.find("FAX")->font.height, pixelsOf(11));
    EXPECT_TRUE(sheet.images().empty());
}

TEST(CompanyBlock, FreeLinesSpreadAtOnePitchInTheirFont) {
    Sheet sheet;
    print::CompanyBlock block;
    block.frame = print::BlockFrame::onPage(sheet.logical);
    block.freeLines = FreeLineSpread::ByPitch;
    block.freeLineFace = print::kMincho;
    const auto ini = print::PrintIni::fromText("[TEXT1]=毎度ありがとうございます\r\n[TEXT2]=感謝\r\n"
                                               "[TEXT1SIZE]=12\r\n[TEXT2LEFT]=1\r\n");
    block.drawFreeLines(sheet.canvas, ini);
    const auto whole = sheet.find("毎度ありがとうございます");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->at, QPoint(1700, 280));
    EXPECT_EQ(whole->font.name, print::kMincho);
    EXPECT_EQ(whole->font.height, pixelsOf(12));
    // The pitch must be measured in the font the wider line was drawn with, so that font goes back
    // on the canvas first.
    sheet.canvas.font = whole->font;
    // The divisor is the number of gaps, one for the two characters of the second line.
    const int pitch = slip::Roundoff(
        (sheet.canvas.textWidth("毎度ありがとうございます") - sheet.canvas.textWidth("御")) / 1.0L);
    // A spread line is recorded as one text per character, so each is looked up by itself.
    ASSERT_TRUE(sheet.find("感") && sheet.find("謝"));
    EXPECT_EQ(sheet.find("感")->at, QPoint(1714, 320));
    EXPECT_EQ(sheet.find("謝")->at, QPoint(1714 + pitch, 320));
}

} // namespace
