// The envelope on its logical page lying across (4066 x 2878, scale 1):
// the addressee lines at their places, the window envelope, the sender
// block and its settings, the printer step without a choice file.
#include "envelope_fixture.h"
#include "platform/text_codec.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using envelope_fixture::envelopePage;
using envelope_fixture::fullAddressee;
using envelope_fixture::kCompanyIni;
using envelope_fixture::Recorded;
using print_fixture::pixelsOf;
using testing_support::ScriptedDialogs;

// Compared whole with the messages shown, so the CR LF pairs and the wording have to match
// exactly. The last line tells the user to choose no for an ordinary envelope, the answer 7 in the
// cases below.
const QString kWindowQuestion = "窓付き封筒ですか？\r\n\r\n\r\n通常の封筒の場合は「いいえ」を選択";

// The envelope on its page lying across at scale 1.
struct PlainRun : envelope_fixture::EnvelopeRun {
    // The default printer is built anew for each run that passes none, so no dialog answer or page
    // size carries over from one case to the next. Tests that depend on the sheet or on the
    // installed printers pass their own.
    explicit PlainRun(std::unique_ptr<platform::FakePrinterWrapper> fake = envelopePage())
        : EnvelopeRun(print::printEnvelope, std::move(fake)) {}
};

TEST(Envelope, AddresseeAndSenderAtTheirPlaces) {
    PlainRun run;
    run.writeIni(kCompanyIni);
    auto r = run.request();
    r.logo = QImage(240, 90, QImage::Format_RGB32);
    r.logo.fill(QColor(220, 230, 250));
    ScriptedDialogs none;
    ASSERT_EQ(run.record(r).outcome, print::LayoutOutcome::Printed);
    // Recorded keeps a reference to the last page in the run's recorder, so the run has to outlive
    // it and a page must have been recorded before. The ASSERT above ends the test when nothing
    // was printed.
    const Recorded page(run);
    // The addressee's origin is 4 mm (56 units) left of the setting.
    EXPECT_EQ(page.at("〒123-4567"), QPoint(794, 1410));
    EXPECT_EQ(page.at("東京都千代田区丸の内1-1"), QPoint(794, 1500));
    EXPECT_EQ(page.at("みるそかビル"), QPoint(844, 1600));
    EXPECT_EQ(page.at("株式会社山田商店"), QPoint(794, 1720));
    EXPECT_EQ(page.at("購買部　御中"), QPoint(844, 1840));
    const auto name = page.find("株式会社山田商店");
    EXPECT_EQ(name->font.name, "ＭＳ 明朝");
    EXPECT_EQ(name->font.height, pixelsOf(14));
    EXPECT_EQ(name->font.color, QColor(Qt::black));

    // The sender block from (770, 1960): no fax and no free lines.
    const auto company = page.find("株式会社みるそか");
    // find() returns an optional; stopping here keeps the lines below from dereferencing an empty
    // one.
    ASSERT_TRUE(company);
    EXPECT_EQ(company->at, QPoint(2470, 2320));
    EXPECT_TRUE(company->font.bold);
    EXPECT_EQ(company->font.name, "ＭＳ 明朝");
    EXPECT_EQ(company->font.height, pixelsOf(15));
    EXPECT_EQ(company->font.color, QColor(0, 0, 255));
    EXPECT_EQ(page.at("東京営業所"), QPoint(2470, 2400));
    EXPECT_EQ(page.find("東京営業所")->font.name, "ＭＳ ゴシック");
    EXPECT_EQ(page.at("〒100-0005"), QPoint(2470, 2460));
    EXPECT_EQ(page.at("東京都千代田区丸の内1-2-3"), QPoint(2470, 2520));
    EXPECT_EQ(page.at("みるそかビル5F"), QPoint(2470, 2580));
    EXPECT_EQ(page.at("TEL 03-1234-5678"), QPoint(2470, 2640));
    EXPECT_EQ(page.find("TEL 03-1234-5678")->font.color, QColor(0, 0, 255));
    // The settings file does hold a fax number and two free lines, so their absence comes from the
    // envelope's layout and not from a lack of data.
    EXPECT_FALSE(page.find("FAX 03-1234-5679"));
    EXPECT_FALSE(page.texts().join("").contains("毎度"));
    ASSERT_EQ(page.images().size(), 1u);
    EXPECT_EQ(page.images().front().topLeft(), QPoint(2470, 2160));

    // The page is shrunk to 2000 pixels across, about 0.49 of its width, before the inked samples
    // are counted. The low bound tells a drawn page from a blank one without depending on how the
    // fonts are rendered.
    EXPECT_GT(page.savePicture("envelope.png"), 50);
}

// A single name 1 takes one line at y = 1680; two names use 1720 and 1840, with the honorific
// after the second. Name 2 alone stays at its own y and indent and does not move up. Without names
// the honorific is not drawn by itself.
TEST(Envelope, NameLinesFollowTheNamesGiven) {
    const struct {
        const char* description;
        const char *name1, *name2, *keisyou;
        QStringList names; // "x,y:text"
    } cases[] = {
        {"name 1 only: one line with the honorific", "山田商店", "", "御中", {"794,1680:山田商店　御中"}},
        {"two names: name 1 alone, name 2 indented with the honorific",
         "山田商店",
         "購買部",
         "様",
         {"794,1720:山田商店", "844,1840:購買部　様"}},
        {"an empty honorific keeps the full-width blank", "山田商店", "", "", {"794,1680:山田商店　"}},
        {"name 2 only", "", "購買部", "様", {"844,1840:購買部　様"}},
        {"no name: no name line", "", "", "様", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        PlainRun run;
        auto to = fullAddressee();
        to.name1 = c.name1;
        to.name2 = c.name2;
        to.keisyou = c.keisyou;
        // A window envelope is asked for when name 1 is empty (address line 1
        // is not): no question here.
        ScriptedDialogs none;
        ASSERT_EQ(run.record(run.request(to)).outcome, print::LayoutOutcome::Printed);
        QStringList names;
        for (const auto& t : Recorded(run).page.texts())
            if (t.at.y() >= 1680 && t.at.y() <= 1840 && !t.text.isEmpty())
                names << QString("%1,%2:%3").arg(t.at.x()).arg(t.at.y()).arg(t.text);
        EXPECT_EQ(names, c.names);
    }
}

// No settings file is written here, so the sender's own postal code cannot appear and the search
// for the mark over all texts concerns the addressee alone. The other lines keep their fixed y and
// do not close the gap.
TEST(Envelope, NoPostalCodeLeavesTheOtherLinesInPlace) {
    PlainRun run;
    auto to = fullAddressee();
    to.yubin.clear();
    ScriptedDialogs none;
    ASSERT_EQ(run.record(run.request(to)).outcome, print::LayoutOutcome::Printed);
    const Recorded page(run);
    EXPECT_FALSE(page.texts().join("").contains("〒"));
    EXPECT_EQ(page.at("東京都千代田区丸の内1-1"), QPoint(794, 1500));
    EXPECT_EQ(page.at("株式会社山田商店"), QPoint(794, 1720));
}

// Without name 1 and address line 1 the user is asked: yes is a window
// envelope (sender block only, 30 mm further left), no an ordinary one.
TEST(Envelope, WindowEnvelope) {
    const struct {
        const char* description;
        const char *name1, *add1;
        // Message box results: 6 is Yes and 7 is No on Windows, and 0 is a box closed without a
        // choice.
        QList<int> answers;
        bool asked;
        QStringList addressee;
        // The window envelope's shift of 30 mm is 30 x 14 = 420 units, so the company name goes
        // from 2470 to 2050.
        int companyX;
    } cases[] = {
        {"window envelope", "", "", {6}, true, {}, 2050},
        {"ordinary envelope", "", "", {7}, true, {"〒123-4567", "みるそかビル", "購買部　御中"}, 2470},
        {"closed box: ordinary", "", "", {0}, true, {"〒123-4567", "みるそかビル", "購買部　御中"}, 2470},
        {"name 1 given: not asked",
         "山田商店",
         "",
         {},
         false,
         {"〒123-4567", "みるそかビル", "山田商店", "購買部　御中"},
         2470},
        {"address given: not asked",
         "",
         "丸の内",
         {},
         false,
         {"〒123-4567", "丸の内", "みるそかビル", "購買部　御中"},
         2470},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        PlainRun run;
        run.writeIni(kCompanyIni);
        auto to = fullAddressee();
        to.name1 = c.name1;
        to.add1 = c.add1;
        ScriptedDialogs dialogs(c.answers);
        ASSERT_EQ(run.record(run.request(to)).outcome, print::LayoutOutcome::Printed);
        EXPECT_EQ(dialogs.messages(), c.asked ? QStringList{kWindowQuestion} : QStringList{});
        const Recorded page(run);
        QStringList addressee;
        // The addressee is black and the sender blue by default, so the colour separates the two
        // blocks. A black sender colour in the settings would mix them here.
        for (const auto& t : page.page.texts())
            if (!t.text.isEmpty() && t.font.color == QColor(Qt::black)) addressee << t.text;
        EXPECT_EQ(addressee, c.addressee);
        EXPECT_EQ(page.at("株式会社みるそか"), QPoint(c.companyX, 2320));
    }
}

TEST(Envelope, SettingsMoveAndColourTheBlocks) {
    const struct {
        const char* description;
        const char* ini;
        QPoint address; // address line 1
        QPoint company; // company name; (-1, -1): not drawn
        // An invalid colour marks the case without a sender block; the colour check is then
        // skipped and no logo is expected.
        QColor colour;
    } cases[] = {
        {"defaults", "", {794, 1500}, {2470, 2320}, QColor(0, 0, 255)},
        {"addressee offsets",
         "[封筒宛先x位置]=10\r\n[封筒宛先y位置]=5\r\n",
         {934, 1570},
         {2470, 2320},
         QColor(0, 0, 255)},
        {"sender offsets and colour",
         "[封筒自社名x位置]=-10\r\n[封筒自社名y位置]=-5\r\n[封筒自社名色]=255\r\n",
         {794, 1500},
         {2330, 2250},
         QColor(255, 0, 0)},
        {"sender left out", "[封筒自社名]=印刷しない\r\n", {794, 1500}, {-1, -1}, QColor()},
        {"other words print the sender",
         "[封筒自社名]=印刷しない \r\n",
         {794, 1500},
         {2470, 2320},
         QColor(0, 0, 255)},
        {"numbers that are none count 0, a bad colour is blue",
         "[封筒宛先x位置]=abc\r\n[封筒自社名y位置]=1.5\r\n[封筒自社名色]=-1\r\n",
         {794, 1500},
         {2470, 2320},
         QColor(0, 0, 255)},
        {"wild offsets are held to a metre",
         "[封筒宛先x位置]=99999999\r\n[封筒自社名y位置]=-99999999\r\n",
         {14794, 1500},
         {2470, -11680},
         QColor(0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        PlainRun run;
        run.writeIni(kCompanyIni + QString::fromUtf8(c.ini));
        auto r = run.request();
        r.logo = QImage(20, 20, QImage::Format_RGB32);
        ScriptedDialogs none;
        ASSERT_EQ(run.record(r).outcome, print::LayoutOutcome::Printed);
        const Recorded page(run);
        EXPECT_EQ(page.at("東京都千代田区丸の内1-1"), c.address);
        EXPECT_EQ(page.at("株式会社みるそか"), c.company);
        if (c.colour.isValid()) {
            EXPECT_EQ(page.find("株式会社みるそか")->font.color, c.colour);
        }
        // The logo goes with the sender block.
        EXPECT_EQ(page.images().size(), c.colour.isValid() ? 1u : 0u);
    }
}

// Over-long lines are narrowed, then set smaller, to end at the page's
// edge, never below the floor; empty ones print nothing.
TEST(Envelope, LongAndEmptyAddresseeLines) {
    // With name 2 cleared the honorific joins name 1, making 96 + 3 = 99 characters. Between x =
    // 794 and 4066 that leaves about 33 units for each, while a 14-point character is about 69
    // units high.
    PlainRun run;
    auto to = fullAddressee();
    to.add1 = QString("東京都千代田区丸の内一丁目").repeated(8);
    to.name1 = QString("非常に長い会社名").repeated(12);
    to.name2.clear();
    to.add2.clear();
    ScriptedDialogs none;
    ASSERT_EQ(run.record(run.request(to)).outcome, print::LayoutOutcome::Printed);
    const Recorded page(run);
    for (const QString& text : {to.add1, to.name1 + "　御中"}) {
        SCOPED_TRACE(text.left(8).toStdString());
        const auto op = page.find(text);
        ASSERT_TRUE(op);
        // The width is measured again in the font the text was recorded with, narrowing included;
        // the extra unit allows for rounding.
        EXPECT_LE(op->at.x() + page.width(*op), 4066 + 1);
        EXPECT_GE(op->font.widthScale, platform::kMinWidthScale);
        EXPECT_LE(op->font.height, -2);
    }
    // Set smaller once condensing is not enough (a smaller height is nearer 0).
    EXPECT_GT(page.find(to.name1 + "　御中")->font.height, pixelsOf(14));
    // The short postal code keeps its full size and width: each line is fitted by itself, not the
    // block as a whole.
    EXPECT_EQ(page.find("〒123-4567")->font.height, pixelsOf(14));
    EXPECT_EQ(page.find("〒123-4567")->font.widthScale, 1);

    // An empty addressee also brings up the window question. Answering 7 keeps the run on the
    // ordinary path, so the empty page shows that empty lines print nothing and not that the
    // addressee was skipped.
    PlainRun empty;
    ScriptedDialogs ordinary({7});
    ASSERT_EQ(empty.record(empty.request(print::Addressee{})).outcome, print::LayoutOutcome::Printed);
    EXPECT_EQ(Recorded(empty).texts(), QStringList());
}

// Landscape is set before the dialog; nothing is written; Cancel draws
// nothing and leaves the previous preview's pages.
TEST(Envelope, PrinterStepWithoutChoiceFile) {
    PlainRun run;
    platform::PageOrientation inDialog{};
    bool ok = true;
    // The callback captures ok by reference, so setting it to false further down turns the same
    // printer's next dialog into a cancelled one.
    run.printer.setDialogAnswer([&](platform::PrinterSettings& s) {
        inDialog = s.orientation;
        return ok;
    });
    ScriptedDialogs none;
    ASSERT_EQ(run.record(run.request()).outcome, print::LayoutOutcome::Printed);
    EXPECT_EQ(inDialog, platform::PageOrientation::Landscape);
    EXPECT_EQ(QDir(run.dir.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(run.recorder.PageCount(), 1);

    ok = false;
    // A different address makes it visible which run the remaining page came from; with equal data
    // the page count alone could not tell a kept page from a replaced one.
    auto other = fullAddressee();
    other.add1 = "別の住所";
    EXPECT_EQ(run.record(run.request(other)).outcome, print::LayoutOutcome::Cancelled);
    ASSERT_EQ(run.recorder.PageCount(), 1);
    EXPECT_TRUE(Recorded(run).find("東京都千代田区丸の内1-1"));
    EXPECT_EQ(QDir(run.dir.path()).entryList(QDir::Files), QStringList());
}

// A sheet turned to portrait in the dialog still takes the page lying
// across, scaled to that sheet.
TEST(Envelope, PortraitSheetIsScaledToItsSize) {
    PlainRun run(std::make_unique<platform::FakePrinterWrapper>(QStringList{"Office"}));
    run.printer.setDialogAnswer([](platform::PrinterSettings& s) {
        s.orientation = platform::PageOrientation::Portrait;
        return true;
    });
    ScriptedDialogs none;
    ASSERT_EQ(run.record(run.request()).outcome, print::LayoutOutcome::Printed);
    const QSize sheet = run.printer.pageSizePixels();
    // Makes sure the dialog's change of orientation took effect, as the scales below would
    // otherwise be those of a landscape sheet.
    ASSERT_LT(sheet.width(), sheet.height());
    // The two axes are scaled independently. The start and the 4 mm shift are truncated separately
    // before they are added, and the expected x repeats that: at a scale of 0.51 it is 433 - 28 =
    // 405, while 794 x 0.51 truncates to 404.
    const float xs = float(sheet.width()) / 4066, ys = float(sheet.height()) / 2878;
    EXPECT_EQ(Recorded(run).at("東京都千代田区丸の内1-1"),
              QPoint(int(850 * xs) + int(-56 * xs), int(1500 * ys)));
}

TEST(Envelope, NoPrinterInstalledPrintsIntoPdf) {
    PlainRun run(std::make_unique<platform::FakePrinterWrapper>(QStringList{}));
    const QString pdf = run.dir.file("envelope.pdf");
    run.printer.setPdfFileName(pdf);
    ScriptedDialogs none;
    // Called directly because record() goes to the preview sink, and the PDF file is produced by
    // the printer sink.
    ASSERT_EQ(print::printEnvelope(run.printer, run.printerSink, run.request()).outcome,
              print::LayoutOutcome::Printed);
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_EQ(run.printer.printerName(), platform::pdfPrinterName());
}

} // namespace
