// The postal dispatch label on a printer at 254 dpi, where a pixel is a
// tenth of a millimetre: every item at its place on the form, the digit and telephone
// boxes, the amount right to left, the offsets of "YUBIN.ixi", and the
// printer kept in "PRINTU.ixi".
#include "envelope_fixture.h"
#include "platform/printer_choice.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using envelope_fixture::fullAddressee;
using envelope_fixture::LayoutRun;
using envelope_fixture::Recorded;
using envelope_fixture::tenthMmPage;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::writeBytes;

// The sender's values differ from the addressee's, if only in the last digit of the telephone
// number, because the tests look texts up by their wording and could otherwise meet the wrong one.
// The account number has one digit for each of its eleven boxes.
const QString kYubinIni =
    "[郵便送り状印刷]=1\r\n[社名]=株式会社みるそか\r\n[〒]=100-0005\r\n"
    "[住所]=東京都千代田区丸の内1-2-3\r\n[住所2]=みるそかビル5F\r\n[tel]=03-1234-5679\r\n"
    "[口座番号]=00120312345\r\n";

// A run for the label: write YUBIN.ixi if the case needs it, then print, then read the page. The
// file lands in the folder that request() names as the settings folder, which is how the layout
// comes to it. Without the file the addressee, the item and the amount are still printed, with
// offsets of 0.
struct LabelRun : LayoutRun {
    // A label sheet of 160 x 100 mm; the tests record it.
    LabelRun() : LayoutRun(tenthMmPage(QSize(1600, 1000))) {}
    void writeYubin(const QString& text) { writeBytes(dir.file("YUBIN.ixi"), platform::toCp932(text)); }
    print::PostalLabelRequest request() const {
        print::PostalLabelRequest r;
        r.settingsFolder = dir.path();
        r.to = fullAddressee();
        r.itemName = "ボルト";
        r.total = slip::moneyFromWhole(12345);
        return r;
    }
    // The preview sink keeps the page that Recorded reads back; the PDF test at the end goes
    // through the printer sink instead.
    print::LayoutResult print(const print::PostalLabelRequest& r) {
        return print::printPostalLabel(printer, previewSink, r);
    }
    // Records the label of the request changed by change; its page.
    Recorded printed(const std::function<void(print::PostalLabelRequest&)>& change) {
        // The change works on a fresh request whose other fields stay filled, so a case sets just
        // the field it is about.
        auto r = request();
        change(r);
        ScriptedDialogs none;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a Recorded.
        EXPECT_EQ(print(r).outcome, print::LayoutOutcome::Printed);
        return Recorded(*this);
    }
};

// The texts drawn on row y, in drawing order, each as "x:text".
QStringList row(const Recorded& page, int y) {
    QStringList out;
    // The row has to match exactly, so a text one pixel too high or too low drops out of the list
    // and fails the comparison.
    for (const auto& t : page.page.texts())
        if (t.at.y() == y && !t.text.isEmpty()) out << QString("%1:%2").arg(t.at.x()).arg(t.text);
    return out;
}

// The canvas height of a point size at 254 dpi.
int pixelsOf(int points) {
    // Adding 36, half of 72, rounds to the nearest pixel: 9 points are 2286 + 36 = 2322, and over
    // 72 this gives 32, where 31.75 would be cut to 31. The result is negative like the font
    // heights on the page.
    return -(points * envelope_fixture::kTenthMmDpi + 36) / 72;
}

TEST(PostalLabel, TheFormIsFilledAtItsPlaces) {
    LabelRun run;
    run.writeYubin(kYubinIni);
    ScriptedDialogs none;
    ASSERT_EQ(run.print(run.request()).outcome, print::LayoutOutcome::Printed);
    const Recorded page(run);
    const auto circles = page.all("○");
    // Asserted, because the lines below index all three circles.
    ASSERT_EQ(circles.size(), 3u);
    EXPECT_EQ(circles[0].at, QPoint(310, 80));
    EXPECT_TRUE(circles[0].font.bold);
    EXPECT_EQ(circles[0].font.name, "ＭＳ Ｐ明朝");
    EXPECT_EQ(circles[0].font.height, pixelsOf(17));
    EXPECT_EQ(circles[1].at, QPoint(450, 80));
    EXPECT_EQ(circles[2].at, QPoint(810, 430));
    EXPECT_FALSE(circles[2].font.bold);
    EXPECT_EQ(circles[2].font.name, "ＭＳ ゴシック");

    // The boxes are 76 apart, but 106 from the third to the fourth, where the hyphen of the code
    // falls.
    EXPECT_EQ(row(page, 200), QStringList({"200:1", "276:2", "352:3", "458:4", "534:5", "610:6", "686:7"}));
    // A "1" is also drawn in the amount and the account number, so this relies on find meeting the
    // postal code's digit first.
    EXPECT_EQ(page.find("1")->font.name, "ＭＳ ゴシック");
    EXPECT_EQ(page.find("1")->font.height, pixelsOf(17));
    EXPECT_EQ(page.at("東京都千代田区丸の内1-1"), QPoint(175, 325));
    EXPECT_EQ(page.find("東京都千代田区丸の内1-1")->font.height, pixelsOf(11));
    EXPECT_EQ(page.at("みるそかビル"), QPoint(175, 400));
    // Names centred in the band 560 wide from 175.
    for (const auto& [name, y] : {std::pair{"株式会社山田商店", 480}, {"購買部", 530}}) {
        const auto op = page.find(name);
        ASSERT_TRUE(op) << name;
        EXPECT_EQ(op->at.y(), y);
        // The sum is cut to a whole pixel: a name 301 wide gives 175 + 129.5 = 304.5, so 304.
        EXPECT_EQ(op->at.x(), int(175 + (560.0 - page.width(*op)) / 2));
    }
    // No honorific on the label.
    EXPECT_FALSE(page.texts().join("").contains("御中"));
    EXPECT_EQ(row(page, 599), QStringList({"280:03", "430:1234", "540:5678"}));

    EXPECT_EQ(page.at("株式会社みるそか"), QPoint(175, 880));
    // Unlike the addressee's code, the sender's is drawn as two texts, split at the hyphen, and
    // not digit by digit.
    EXPECT_EQ(row(page, 644), QStringList({"340:100", "470:0005"}));
    EXPECT_EQ(page.at("東京都千代田区丸の内1-2-3"), QPoint(300, 710));
    EXPECT_EQ(page.at("みるそかビル5F"), QPoint(300, 755));
    // The first part starts at 300, against 280 in the addressee's telephone row; the other two
    // parts share their columns.
    EXPECT_EQ(row(page, 925), QStringList({"300:03", "430:1234", "540:5679"}));
    EXPECT_EQ(page.at("ボルト"), QPoint(750, 290));
    EXPECT_EQ(page.find("ボルト")->font.height, pixelsOf(9));
    // The backslash is the yen sign of CP932 text. It comes last because the digits are drawn from
    // the right.
    EXPECT_EQ(row(page, 280), QStringList({"1450:5", "1400:4", "1350:3", "1300:2", "1250:1", "1200:\\"}));
    // The digit 5 stands in several rows, so the amount's last digit is picked by its point and
    // not by its text.
    for (const auto& t : page.page.texts())
        if (t.at == QPoint(1450, 280)) {
            EXPECT_EQ(t.font.height, pixelsOf(12));
        }
    // Five digits 47 apart, a single one at 1100, then five more 47 apart from 1315.
    EXPECT_EQ(row(page, 485), QStringList({"840:0", "887:0", "934:1", "981:2", "1028:0", "1100:3", "1315:1",
                                           "1362:2", "1409:3", "1456:4", "1503:5"}));

    EXPECT_GT(page.savePicture("postal_label.png"), 50);
}

// Only digits go into the seven boxes of the postal code, full-width ones as
// plain digits; an eighth digit has no box.
TEST(PostalLabel, PostalCodeBoxesTakeOnlyDigits) {
    // Other characters are skipped without using up a box: "12 3-45ab67-8" fills the seven boxes
    // with 1 to 7 and leaves out the 8. A short code fills from the left.
    const struct {
        const char* yubin;
        QStringList row;
    } cases[] = {
        {"123-4567", {"200:1", "276:2", "352:3", "458:4", "534:5", "610:6", "686:7"}},
        {"1234567", {"200:1", "276:2", "352:3", "458:4", "534:5", "610:6", "686:7"}},
        {"〒１２３－４５６７", {"200:1", "276:2", "352:3", "458:4", "534:5", "610:6", "686:7"}},
        {"12 3-45ab67-8", {"200:1", "276:2", "352:3", "458:4", "534:5", "610:6", "686:7"}},
        {"123", {"200:1", "276:2", "352:3"}},
        {"", {}},
        {"ー", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yubin);
        LabelRun run;
        EXPECT_EQ(row(run.printed([&](auto& r) { r.to.yubin = c.yubin; }), 200), c.row);
    }
}

TEST(PostalLabel, TelephoneBoxesSplitAtHyphens) {
    // The last part goes to 540 however many there are, so a number without hyphens stands there
    // alone. The limit of 10 counts hyphens too and applies before the next split:
    // "1234-56789012345" is cut to "1234-56789", which leaves 56789 for the last box. A third
    // hyphen no longer splits and stays in the text, as in "4567-8".
    const struct {
        const char* tel;
        QStringList row;
    } cases[] = {
        {"03-1234-5678", {"280:03", "430:1234", "540:5678"}},
        {"0312345678", {"540:0312345678"}},
        {"090-123456789012", {"280:090", "540:1234567890"}},
        // At most 10 characters after each hyphen.
        {"03-1234-56789012345", {"280:03", "430:1234", "540:56789"}},
        {"045-123-4567-89", {"280:045", "430:123", "540:4567-8"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tel);
        LabelRun run;
        EXPECT_EQ(row(run.printed([&](auto& r) { r.to.tel = c.tel; }), 599), c.row);
    }
}

TEST(PostalLabel, NameRowsFollowTheSecondNameAndAddress) {
    const struct {
        const char* description;
        const char *name1, *name2, *add2;
        QStringList names; // "row:name"
    } cases[] = {
        {"two names, two address lines", "山田商店", "購買部", "ビル", {"480:山田商店", "530:購買部"}},
        {"two names, one address line", "山田商店", "購買部", "", {"400:山田商店", "530:購買部"}},
        {"one name", "山田商店", "", "ビル", {"530:山田商店"}},
        {"no name", "", "", "ビル", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        LabelRun run;
        const Recorded page = run.printed([&](auto& r) {
            r.to.name1 = c.name1;
            r.to.name2 = c.name2;
            r.to.add2 = c.add2;
        });
        QStringList names;
        // Picks the names by their text; the empty check matters because an unset name is "" and
        // would match any empty text on the page.
        for (const auto& t : page.page.texts())
            if (!t.text.isEmpty() && (t.text == c.name1 || t.text == c.name2))
                names << QString("%1:%2").arg(t.at.y()).arg(t.text);
        EXPECT_EQ(names, c.names);
    }
}

// Over-long names and addresses keep to the names' band, narrowed and then
// smaller, never below the floor; empty ones leave their place empty.
TEST(PostalLabel, LongNamesAndAddressesKeepToTheBand) {
    // The name has 64 characters and the address 78, which leaves under 9 pixels for each in a
    // band of 560, far less than the 39 pixels of the address's 11 points.
    LabelRun run;
    auto r = run.request();
    r.to.name1 = QString("非常に長い会社名").repeated(8);
    r.to.name2.clear();
    r.to.add1 = QString("東京都千代田区丸の内一丁目").repeated(6);
    r.to.add2.clear();
    ScriptedDialogs none;
    ASSERT_EQ(run.print(r).outcome, print::LayoutOutcome::Printed);
    const Recorded page(run);
    for (const QString& text : {r.to.name1, r.to.add1}) {
        const auto op = page.find(text);
        ASSERT_TRUE(op);
        EXPECT_GE(op->at.x(), 175);
        // One pixel is allowed for rounding when the width is measured.
        EXPECT_LE(op->at.x() + page.width(*op), 175 + 560 + 1);
        EXPECT_LT(op->font.widthScale, 1);
        EXPECT_GE(op->font.widthScale, platform::kMinWidthScale);
        // Heights are negative, so "at most -2" means at least two pixels high.
        EXPECT_LE(op->font.height, -2);
    }
}

TEST(PostalLabel, ItemNameSplitsAtTheFirstAmpersand) {
    // With no ampersand, or nothing in front of it, just the lower line at 750,290 is drawn. That
    // line is cut to 30 characters: of the 34 after "前&" the last four are lost.
    const struct {
        const char* item;
        QStringList texts; // "x,y:text"
    } cases[] = {
        {"ボルト&ナット", {"800,256:ボルト", "750,290:ナット"}},
        {"ボルト", {"750,290:ボルト"}},
        {"A&B&C", {"800,256:A", "750,290:B&C"}},
        {"&後だけ", {"750,290:後だけ"}},
        {"前&0123456789012345678901234567890123", {"800,256:前", "750,290:012345678901234567890123456789"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        LabelRun run;
        const Recorded page = run.printed([&](auto& r) { r.itemName = c.item; });
        QStringList texts;
        // The item is recognised by its 9 point height, which also catches a part drawn at the
        // wrong place.
        for (const auto& t : page.page.texts())
            if (!t.text.isEmpty() && t.font.height == pixelsOf(9))
                texts << QString("%1,%2:%3").arg(t.at.x()).arg(t.at.y()).arg(t.text);
        EXPECT_EQ(texts, c.texts);
    }
}

// The amount right to left from 1450, 50 apart; a negative total with the
// triangle mark, never a minus.
TEST(PostalLabel, AmountDigitsRunRightToLeft) {
    // Each character takes a place of its own, the decimal point and the triangle too: "\1234.5"
    // has seven, so its yen sign lands at 1450 - 6 * 50 = 1150. No thousands commas are drawn, and
    // a total of 0 still shows its digit.
    const struct {
        slip::Money total;
        QStringList row;
    } cases[] = {
        {slip::moneyFromWhole(12345), {"1450:5", "1400:4", "1350:3", "1300:2", "1250:1", "1200:\\"}},
        {slip::moneyFromWhole(-12345),
         {"1450:5", "1400:4", "1350:3", "1300:2", "1250:1", "1200:▲", "1150:\\"}},
        {*slip::moneyFromText("1234.5"),
         {"1450:5", "1400:.", "1350:4", "1300:3", "1250:2", "1200:1", "1150:\\"}},
        {0, {"1450:0", "1400:\\"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(slip::moneyToText(c.total).toStdString());
        LabelRun run;
        EXPECT_EQ(row(run.printed([&](auto& r) { r.total = c.total; }), 280), c.row);
    }
}

TEST(PostalLabel, AccountDigitsFillElevenBoxes) {
    // Hyphens are dropped, full-width digits become plain ones, and a twelfth digit has no box. A
    // short number fills from the left, and a text without digits leaves the row empty.
    const struct {
        const char* account;
        QStringList row;
    } cases[] = {
        {"00120312345",
         {"840:0", "887:0", "934:1", "981:2", "1028:0", "1100:3", "1315:1", "1362:2", "1409:3", "1456:4",
          "1503:5"}},
        {"00120-3-12345",
         {"840:0", "887:0", "934:1", "981:2", "1028:0", "1100:3", "1315:1", "1362:2", "1409:3", "1456:4",
          "1503:5"}},
        {"123456789012",
         {"840:1", "887:2", "934:3", "981:4", "1028:5", "1100:6", "1315:7", "1362:8", "1409:9", "1456:0",
          "1503:1"}},
        {"１２", {"840:1", "887:2"}},
        {"口座なし", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        LabelRun run;
        // The account number comes from the settings file and not from the request, so it is
        // written before printing and the request stays unchanged.
        run.writeYubin(QString("[口座番号]=%1\r\n").arg(c.account));
        EXPECT_EQ(row(run.printed([](auto&) {}), 485), c.row);
    }
}

// Offsets move every item; numbers that are none count 0, wild ones are held.
TEST(PostalLabel, OffsetsOfTheSettingsFile) {
    // Offsets are whole millimetres, ten pixels each: 3 and -2 move the circle from 310,80 to
    // 340,60. "1.5" is no whole number and counts 0, and 99999999 is held to 1000 mm, which gives
    // 310 + 10000 = 10310.
    const struct {
        const char* description;
        const char* yubin; // nullptr: no file
        QPoint circle;     // the first "○" at (310, 80)
    } cases[] = {
        {"3 mm right, 2 mm up", "[x位置]=3\r\n[y位置]=-2\r\n", {340, 60}},
        {"no file", nullptr, {310, 80}},
        {"garbage", "[x位置]=abc\r\n[y位置]=1.5\r\n\x01\xff", {310, 80}},
        {"wild numbers held to a metre", "[x位置]=99999999\r\n[y位置]=-99999999\r\n", {10310, -9920}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        LabelRun run;
        if (c.yubin) writeBytes(run.dir.file("YUBIN.ixi"), platform::toCp932(QString::fromUtf8(c.yubin)));
        ScriptedDialogs none;
        ASSERT_EQ(run.print(run.request()).outcome, print::LayoutOutcome::Printed);
        const Recorded page(run);
        EXPECT_EQ(page.at("○"), c.circle);
        // The circle's shift, applied to the item name, shows that both move together: 30 right
        // and 20 up put the name at 780,270.
        EXPECT_EQ(page.at("ボルト"), QPoint(750, 290) + c.circle - QPoint(310, 80));
    }
}

// The label's printer: "PRINTU.ixi" with the prefix 郵便, read before the
// dialog, written after OK, untouched after Cancel.
TEST(PostalLabel, PrinterChoiceFile) {
    // Values that cannot be used fall back to 0 one by one: "x" selects printer 0, Office, and
    // paper 99999 is written back as 0, while paper 1 is kept. The file is written anew after OK
    // even if it held no key of the label.
    const envelope_fixture::ChoiceCase cases[] = {
        {"no file: the default printer, orientation kept", nullptr, true, true,
         platform::PageOrientation::Landscape, platform::PageOrientation::Landscape,
         "[郵便ORIENT]=1\r\n[郵便PRINTER]=0\r\n[郵便PAPER]=0\r\n[郵便PRINTERNAME]=Office\r\n"},
        {"landscape from the file", "[郵便ORIENT]=1\r\n[郵便PRINTER]=1\r\n[郵便PAPER]=1\r\n", true, true,
         platform::PageOrientation::Portrait, platform::PageOrientation::Landscape,
         "[郵便ORIENT]=1\r\n[郵便PRINTER]=1\r\n[郵便PAPER]=1\r\n[郵便PRINTERNAME]=Back\r\n"},
        {"0 keeps what the printer has", "[郵便ORIENT]=0\r\n", true, true,
         platform::PageOrientation::Landscape, platform::PageOrientation::Landscape,
         "[郵便ORIENT]=1\r\n[郵便PRINTER]=0\r\n[郵便PAPER]=0\r\n[郵便PRINTERNAME]=Office\r\n"},
        {"keys without the prefix are not the label's", "[ORIENT]=1\r\n[PRINTER]=1\r\n", true, true,
         platform::PageOrientation::Portrait, platform::PageOrientation::Portrait,
         "[郵便ORIENT]=0\r\n[郵便PRINTER]=0\r\n[郵便PAPER]=0\r\n[郵便PRINTERNAME]=Office\r\n"},
        {"garbage", "\xff\xfe[郵便PRINTER]=x\r\n[郵便PAPER]=99999\r\n", true, true,
         platform::PageOrientation::Portrait, platform::PageOrientation::Portrait,
         "[郵便ORIENT]=0\r\n[郵便PRINTER]=0\r\n[郵便PAPER]=0\r\n[郵便PRINTERNAME]=Office\r\n"},
        {"cancelled: nothing printed, nothing written", "[郵便PRINTER]=1\r\n", true, false,
         platform::PageOrientation::Portrait, platform::PageOrientation::Portrait, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        LabelRun run;
        // The request is built inside the call, and the fixture chooses the sink for the preview
        // or the printer run.
        envelope_fixture::expectChoiceFile(run, "PRINTU.ixi", c, [&](print::PageSink& sink) {
            return print::printPostalLabel(run.printer, sink, run.request());
        });
    }
}

// With no printer installed the label goes into a PDF file.
TEST(PostalLabel, NoPrinterInstalledPrintsIntoPdf) {
    // Built on LayoutRun directly, because LabelRun takes no printer of its own choice; the empty
    // list means no printer is installed. The request is therefore filled by hand.
    LayoutRun run(std::make_unique<platform::FakePrinterWrapper>(QStringList{}));
    const QString pdf = run.dir.file("label.pdf");
    // The file name has to be set before printing, since the document is written to it during the
    // call.
    run.printer.setPdfFileName(pdf);
    print::PostalLabelRequest r;
    r.settingsFolder = run.dir.path();
    r.to = fullAddressee();
    r.itemName = "ボルト";
    ScriptedDialogs none;
    ASSERT_EQ(print::printPostalLabel(run.printer, run.printerSink, r).outcome,
              print::LayoutOutcome::Printed);
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    // endDoc in the log shows that the document was closed and not just begun.
    EXPECT_TRUE(run.printer.log().contains("endDoc"));
    // The choice is stored in this case too, with index 0. The expected text is converted because
    // the file holds CP932 bytes.
    EXPECT_TRUE(readBytes(run.dir.file("PRINTU.ixi")).contains(platform::toCp932("[郵便PRINTER]=0")));
}

} // namespace
