// The long No. 3 envelope on a printer at 254 dpi (a pixel is 0.1 mm): the
// addressee lines stacked by their heights, the full sender block in its
// form measured in tenths of a millimetre, the offsets, and the printer kept in "PRINTF.ixi".
#include "envelope_fixture.h"
#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace {

using envelope_fixture::fullAddressee;
using envelope_fixture::kCompanyIni;
using envelope_fixture::Recorded;
using envelope_fixture::tenthMmPage;
using testing_support::ScriptedDialogs;

// Binds the recording helpers to printLongEnvelope on a page measured in tenths of a millimetre:
// record() lays out a request, and a Recorded made afterwards reads back what was drawn. Settings
// have to be written before record(), and table tests take a new run for each case so that no file
// or printer state passes to the next.
struct LongRun : envelope_fixture::EnvelopeRun {
    LongRun() : EnvelopeRun(print::printLongEnvelope, tenthMmPage()) {}
};

// Each line 2 mm below the one before, by the height of the text above.
TEST(LongEnvelope, AddresseeLinesStackByTheirHeights) {
    LongRun run;
    run.writeIni(kCompanyIni);
    ScriptedDialogs none;
    ASSERT_EQ(run.record(run.request()).outcome, print::LayoutOutcome::Printed);
    const Recorded page(run);
    const QStringList lines = {"〒123-4567", "東京都千代田区丸の内1-1", "みるそかビル", "株式会社山田商店",
                               "購買部　御中"};
    // The second line of the address and of the name is indented by 50 pixels, that is 5 mm.
    const int xs[] = {360, 360, 410, 360, 410}; // 4 mm left of 0
    int y = 200;
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const auto op = page.find(lines[i]);
        ASSERT_TRUE(op);
        EXPECT_EQ(op->at, QPoint(xs[i], y));
        EXPECT_EQ(op->font.name, "ＭＳ 明朝");
        // Points to pixels, rounded by adding half of 72: 3556 + 36 = 3592, and over 72 this gives
        // 49, so the height is -49.
        EXPECT_EQ(op->font.height, -(14 * 254 + 36) / 72);
        // The step takes the measured height of this very line, so the expected rows follow
        // whatever the font gives on the machine; the 20 pixels are the 2 mm gap.
        y += page.height(*op) + 20;
    }
    // Heights close to nothing would let the stacking check pass with the rows almost on top of
    // each other, hence a floor of its own. The loop has already asserted that this line is found.
    EXPECT_GT(page.height(*page.find("〒123-4567")), 40);
    EXPECT_GT(page.savePicture("long_envelope.png"), 50);
}

// The honorific goes to the last name present: to name 1 when name 2 is empty, otherwise to name
// 2. Without a name there is no row for it.
TEST(LongEnvelope, NameLinesAndAMissingPostalCode) {
    const struct {
        const char* description;
        const char *yubin, *name1, *name2;
        QStringList texts; // "x:text" below the postal code's row, in order
    } cases[] = {
        {"no postal code: address line 1 stays",
         "",
         "山田商店",
         "",
         {"360:東京都千代田区丸の内1-1", "410:みるそかビル", "360:山田商店　御中"}},
        {"two names",
         "1234567",
         "山田商店",
         "購買部",
         {"360:東京都千代田区丸の内1-1", "410:みるそかビル", "360:山田商店", "410:購買部　御中"}},
        {"no name", "1234567", "", "", {"360:東京都千代田区丸の内1-1", "410:みるそかビル"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // No settings are written here: the final comparison takes in the remaining texts of the
        // page, so a sender block would show up in it.
        LongRun run;
        auto to = fullAddressee();
        to.yubin = c.yubin;
        to.name1 = c.name1;
        to.name2 = c.name2;
        ScriptedDialogs none;
        ASSERT_EQ(run.record(run.request(to)).outcome, print::LayoutOutcome::Printed);
        const Recorded page(run);
        QStringList texts;
        // 0 stands for no row seen yet; the rows lie at 200 or lower, so y does not come back to
        // it.
        int y = 0;
        const auto ops = page.page.texts();
        for (const auto& t : ops) {
            if (t.text.startsWith("〒") || t.text.isEmpty()) continue;
            texts << QString("%1:%2").arg(t.at.x()).arg(t.text);
            // One row after the other, the first where a postal code would
            // leave it.
            EXPECT_EQ(t.at.y(), y == 0 ? 200 + page.height(t) + 20 : y);
            // Steps on from the drawn place, not the expected one, so a single misplaced row does
            // not make the rows after it fail too.
            y = t.at.y() + page.height(t) + 20;
        }
        EXPECT_EQ(texts, c.texts);
    }
}

// The sender's rows lie in steps of 200 / 7 = 28.571 and are cut, not rounded, to whole pixels:
// ten steps below 200 are 485.71, so 485, and the logo two steps above it is at 142.86, so 142.
TEST(LongEnvelope, FullSenderBlockInTenthsOfAMillimetre) {
    LongRun run;
    run.writeIni(kCompanyIni);
    auto r = run.request();
    r.logo = QImage(40, 20, QImage::Format_RGB32);
    ScriptedDialogs none;
    ASSERT_EQ(run.record(r).outcome, print::LayoutOutcome::Printed);
    const Recorded page(run);
    // From (-40 + 550, 450): x 1214.2857; y 200, 228.571, 257.143, ...
    const int x = 510 + 1214;
    EXPECT_EQ(page.at("確かな品質を、確かな価格で"), QPoint(x, 450 + 200));
    EXPECT_EQ(page.at("株式会社みるそか"), QPoint(x, 450 + 257));
    EXPECT_EQ(page.find("株式会社みるそか")->font.name, "ＭＳ ゴシック");
    EXPECT_TRUE(page.find("株式会社みるそか")->font.bold);
    EXPECT_EQ(page.find("株式会社みるそか")->font.color, QColor(0, 0, 255));
    EXPECT_EQ(page.at("東京営業所"), QPoint(x, 450 + 314));
    EXPECT_EQ(page.at("TEL 03-1234-5678"), QPoint(x, 450 + 485));
    EXPECT_EQ(page.at("FAX 03-1234-5679"), QPoint(x, 450 + 528));
    // The narrower free line is spread over the wider one's width.
    EXPECT_FALSE(page.find("毎度ありがとうございます"));
    // The spread line is drawn in pieces, so its first character stands for it at the left edge of
    // the block.
    EXPECT_EQ(page.at("毎"), QPoint(x, 450 + 228));
    ASSERT_EQ(page.images().size(), 1u);
    EXPECT_EQ(page.images().front().topLeft(), QPoint(x, 450 + 142));
}

// Offsets count in millimetres, ten pixels each: a sender offset of -3 across moves 1724 to 1694,
// and 2 down moves 707 to 727.
TEST(LongEnvelope, OffsetsAndTheWindowEnvelope) {
    const struct {
        const char* description;
        const char* ini;
        bool window; // no name 1 nor address line 1, and yes to the question
        QPoint zip;  // the postal code line; (-1, -1): not drawn
        QPoint company;
    } cases[] = {
        {"defaults", "", false, {360, 200}, {1724, 707}},
        {"addressee across moves the sender too", "[封筒宛先x位置]=10\r\n", false, {460, 200}, {1824, 707}},
        {"addressee down leaves the sender", "[封筒宛先y位置]=10\r\n", false, {360, 300}, {1724, 707}},
        {"sender offsets", "[封筒自社名x位置]=-3\r\n[封筒自社名y位置]=2\r\n", false, {360, 200}, {1694, 727}},
        {"window envelope: 25 mm further left", "", true, {-1, -1}, {1474, 707}},
        {"sender left out", "[封筒自社名]=印刷しない\r\n", false, {360, 200}, {-1, -1}},
        {"garbage counts 0",
         "[封筒宛先x位置]=x1\r\n\xff[封筒自社名y位置]=\r\n",
         false,
         {360, 200},
         {1724, 707}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        LongRun run;
        // fromUtf8 turns the lone \xff byte into a replacement character, so the garbage case puts
        // a stray character in front of its second key.
        run.writeIni(kCompanyIni + QString::fromUtf8(c.ini));
        auto to = fullAddressee();
        // The postal code stays filled in, so its missing line in this case comes from the window
        // envelope and not from an empty field.
        if (c.window) to.name1 = to.add1 = QString();
        // 6 is the yes to the window question; the other cases expect no question and script no
        // answer.
        ScriptedDialogs dialogs(c.window ? QList<int>{6} : QList<int>{});
        ASSERT_EQ(run.record(run.request(to)).outcome, print::LayoutOutcome::Printed);
        const Recorded page(run);
        EXPECT_EQ(page.at("〒123-4567"), c.zip);
        EXPECT_EQ(page.at("株式会社みるそか"), c.company);
    }
}

// "PRINTF.ixi" with the prefix 封筒: read before the dialog (landscape only
// from "1"), written after OK in either run, untouched after Cancel.
TEST(LongEnvelope, PrinterChoiceFile) {
    // The first flag is false for the printer run, the second false for Cancel. The orientations
    // are the printer's own beforehand and the one expected, and a null file text at the end means
    // left as it was.
    const envelope_fixture::ChoiceCase cases[] = {
        {"no file: default printer, orientation kept", nullptr, true, true,
         platform::PageOrientation::Landscape, platform::PageOrientation::Landscape,
         "[封筒ORIENT]=1\r\n[封筒PRINTER]=0\r\n[封筒PAPER]=0\r\n[封筒PRINTERNAME]=Office\r\n"},
        {"the printer run writes too", "[封筒ORIENT]=1\r\n[封筒PRINTER]=1\r\n", false, true,
         platform::PageOrientation::Portrait, platform::PageOrientation::Landscape,
         "[封筒ORIENT]=1\r\n[封筒PRINTER]=1\r\n[封筒PAPER]=0\r\n[封筒PRINTERNAME]=Back\r\n"},
        {"0 keeps the printer's orientation", "[封筒ORIENT]=0\r\n", true, true,
         platform::PageOrientation::Landscape, platform::PageOrientation::Landscape,
         "[封筒ORIENT]=1\r\n[封筒PRINTER]=0\r\n[封筒PAPER]=0\r\n[封筒PRINTERNAME]=Office\r\n"},
        {"garbage", "\x01[封筒PRINTER]=-\r\n[封筒ORIENT]=yes\r\n", true, true,
         platform::PageOrientation::Portrait, platform::PageOrientation::Portrait,
         "[封筒ORIENT]=0\r\n[封筒PRINTER]=0\r\n[封筒PAPER]=0\r\n[封筒PRINTERNAME]=Office\r\n"},
        {"cancel: nothing written", "[封筒PRINTER]=1\r\n", true, false, platform::PageOrientation::Portrait,
         platform::PageOrientation::Portrait, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        LongRun run;
        // The fixture hands in the sink, so the layout is called directly here and not through
        // record().
        envelope_fixture::expectChoiceFile(run, "PRINTF.ixi", c, [&](print::PageSink& sink) {
            return print::printLongEnvelope(run.printer, sink, run.request());
        });
    }
}

} // namespace
