#pragma once
// A whole layout run: a fake printer whose dialog is counted and answered,
// the recorder the preview draws into, both sinks, and a settings folder.
#include "fake_printer_wrapper.h"
#include "platform/printer_wrapper.h"
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/slip_layout.h"
#include "print_fixture.h"
#include "test_support.h"

#include <QStringList>
#include <memory>

namespace print_fixture {

// A fake printer whose printable page and resolution are given: a page of
// a layout's logical size, or 254 dpi where one pixel is 0.1 mm.
class SizedPrinter : public platform::FakePrinterWrapper {
public:
    SizedPrinter(const QSize& page, int dpi, const QStringList& installed = {"Office"})
        : FakePrinterWrapper(installed), page_(page), dpi_(dpi) {}
    QSize pageSizePixels() const override { return page_; }
    int resolution() const override { return dpi_; }

private:
    QSize page_;
    int dpi_;
};

struct LayoutRun {
    testing_support::TempFolder dir;
    std::unique_ptr<platform::FakePrinterWrapper> ownPrinter;
    platform::FakePrinterWrapper& printer;
    preview::TPrintPreview recorder{[this] { return print::printerPageInfo(printer); }};
    print::RecorderSink previewSink{recorder};
    print::PrinterSink printerSink{printer};
    int dialogs = 0;
    bool answer = true;

    explicit LayoutRun(std::unique_ptr<platform::FakePrinterWrapper> fake =
                           std::make_unique<platform::FakePrinterWrapper>(QStringList{"Office"}))
        : ownPrinter(std::move(fake)), printer(*ownPrinter) {
        printer.setDialogAnswer([this](platform::PrinterSettings&) {
            ++dialogs;
            return answer;
        });
    }
    // A slip of lines "L1" ... with the given kinds ticked, number 1024.
    print::LayoutRequest request(int lines, const QString& kinds = "1") {
        print::LayoutRequest r;
        r.slip.rows = rowsOf(linesOf(lines));
        r.slip.lastRow = lines;
        for (const QChar k : kinds)
            r.slip.kinds[std::size_t(k.digitValue() - 1)] = true;
        r.slip.bangou = "1024";
        r.slip.date = QDate(2026, 12, 14);
        r.settingsFolder = dir.path();
        return r;
    }
    // Texts of a recorded page that name a line or a slip number.
    QStringList marks(int page) const {
        QStringList out;
        for (const auto& t : recorder.GetPage(page).texts())
            if (t.text.startsWith(QLatin1Char('L')) || t.text.startsWith(QStringLiteral("1024")))
                out << t.text;
        return out;
    }
};

} // namespace print_fixture
