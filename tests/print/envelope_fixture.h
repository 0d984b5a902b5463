#pragma once
// Envelope and label runs on fake printers whose pixels are the layouts'
// own units: the envelope's page lying across (4066 x 2878) at scale 1, and
// 254 dpi, where a pixel is 0.1 mm. Texts of the recorded page are looked
// up by their text.
#include "platform/text_codec.h"
#include "print/envelopes/envelopes.h"
#include "run_fixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace envelope_fixture {

using print_fixture::LayoutRun;
using print_fixture::SizedPrinter;

inline constexpr int kTenthMmDpi = 254;

inline std::unique_ptr<platform::FakePrinterWrapper> envelopePage(const QStringList& installed = {"Office"}) {
    return std::make_unique<SizedPrinter>(QSize(4066, 2878), print_fixture::kDpi, installed);
}
// A page of size (0.1 mm) at 0.1 mm a pixel: the long No. 3 envelope lying
// across (235 x 120 mm) by default.
inline std::unique_ptr<platform::FakePrinterWrapper> tenthMmPage(const QSize& size = QSize(2350, 1200),
                                                                 const QStringList& installed = {"Office"}) {
    return std::make_unique<SizedPrinter>(size, kTenthMmDpi, installed);
}

inline print::Addressee fullAddressee() {
    print::Addressee to;
    to.yubin = "123-4567";
    to.add1 = "東京都千代田区丸の内1-1";
    to.add2 = "みるそかビル";
    to.name1 = "株式会社山田商店";
    to.name2 = "購買部";
    to.keisyou = "御中";
    to.tel = "03-1234-5678";
    return to;
}

// The issuer of "PRINT.ixi" as the pictures show it.
inline const QString kCompanyIni =
    "[社名]=株式会社みるそか\r\n[支店]=東京営業所\r\n[〒]=〒100-0005\r\n"
    "[住所]=東京都千代田区丸の内1-2-3\r\n[住所2]=みるそかビル5F\r\n"
    "[tel]=TEL 03-1234-5678\r\n[fax]=FAX 03-1234-5679\r\n"
    "[TEXT1]=確かな品質を、確かな価格で\r\n[TEXT2]=毎度ありがとうございます\r\n";

// A run of one of the envelopes into the recorder, with "PRINT.ixi".
using EnvelopeLayout = print::LayoutResult (*)(platform::PrinterWrapper&, print::PageSink&,
                                               const print::EnvelopeRequest&);
struct EnvelopeRun : LayoutRun {
    EnvelopeLayout layout;

    EnvelopeRun(EnvelopeLayout l, std::unique_ptr<platform::FakePrinterWrapper> fake)
        : LayoutRun(std::move(fake)), layout(l) {}
    void writeIni(const QString& text) {
        testing_support::writeBytes(dir.file("PRINT.ixi"), platform::toCp932(text));
    }
    print::EnvelopeRequest request(const print::Addressee& to = fullAddressee()) const {
        print::EnvelopeRequest r;
        r.settingsFolder = dir.path();
        r.to = to;
        return r;
    }
    print::LayoutResult record(const print::EnvelopeRequest& r) { return layout(printer, previewSink, r); }
};

// One run of a layout that keeps its printer in a choice file, with the
// printers "Office" and "Back": the file before it (nullptr: none), the
// printer's orientation before it, the sink, the dialog's answer; the
// orientation the dialog opened with and the file afterwards (nullptr: as
// it was before).
struct ChoiceCase {
    const char* description;
    const char* before;
    bool preview, ok;
    platform::PageOrientation printerHad, inDialog;
    const char* after;
};
inline void expectChoiceFile(LayoutRun& run, const QString& fileName, const ChoiceCase& c,
                             const std::function<print::LayoutResult(print::PageSink&)>& print) {
    using testing_support::readBytes;
    run.printer.setInstalled({"Office", "Back"});
    const QString file = run.dir.file(fileName);
    if (c.before) testing_support::writeBytes(file, platform::toCp932(QString::fromUtf8(c.before)));
    const QByteArray before = readBytes(file);
    run.printer.setOrientation(c.printerHad);
    run.printer.applySettings();
    platform::PageOrientation inDialog{};
    run.printer.setDialogAnswer([&](platform::PrinterSettings& s) {
        inDialog = s.orientation;
        return c.ok;
    });
    testing_support::ScriptedDialogs none;
    const auto result = print(c.preview ? static_cast<print::PageSink&>(run.previewSink) : run.printerSink);
    EXPECT_EQ(result.outcome, c.ok ? print::LayoutOutcome::Printed : print::LayoutOutcome::Cancelled);
    EXPECT_EQ(inDialog, c.inDialog);
    EXPECT_EQ(run.recorder.PageCount(), c.ok && c.preview ? 1 : 0);
    EXPECT_EQ(readBytes(file), c.after ? platform::toCp932(QString::fromUtf8(c.after)) : before);
}

// The page recorded last.
struct Recorded {
    const preview::RecordedPage& page;

    explicit Recorded(const LayoutRun& run) : page(run.recorder.GetPage(run.recorder.PageCount() - 1)) {}
    std::vector<preview::TextOp> all(const QString& text) const { return print_fixture::textOps(page, text); }
    std::optional<preview::TextOp> find(const QString& text) const {
        return print_fixture::firstTextOp(page, text);
    }
    // Where text was drawn, (-1, -1) when it was not.
    QPoint at(const QString& text) const {
        const auto op = find(text);
        return op ? op->at : QPoint(-1, -1);
    }
    // The texts drawn that are not empty, in order.
    QStringList texts() const {
        QStringList out;
        for (const auto& t : page.texts())
            if (!t.text.isEmpty()) out << t.text;
        return out;
    }
    // Where the pictures were drawn.
    std::vector<QRect> images() const {
        std::vector<QRect> out;
        for (const auto& op : page.ops())
            if (const auto* i = std::get_if<preview::ImageOp>(&op)) out.push_back(i->target);
        return out;
    }
    // The height of an op's text in its own font.
    int height(const preview::TextOp& op) const {
        preview::RecordedPage scratch(page.size(), page.dpiX(), page.dpiY());
        preview::RecordingCanvas canvas(scratch);
        canvas.font = op.font;
        return canvas.textHeight(op.text);
    }
    int width(const preview::TextOp& op) const {
        preview::RecordedPage scratch(page.size(), page.dpiX(), page.dpiY());
        preview::RecordingCanvas canvas(scratch);
        canvas.font = op.font;
        return canvas.textWidth(op.text);
    }
    // Saves the page (at most 2000 pixels across) as a PNG for a person to
    // look at; the inked samples of the file read back.
    int savePicture(const QString& name) const {
        const double shrink = std::min(1.0, 2000.0 / page.size().width());
        return print_fixture::savePagePicture(page, page.size() * shrink, name);
    }
};

} // namespace envelope_fixture
