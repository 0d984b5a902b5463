// Times the billing statement's print on the fake 600-dpi printer: a
// customer with 1,000 lines (100 slips of 10 lines with their tax and total
// rows) recorded for the preview, both copies of every sheet; one recorded
// page shown in the preview; and the whole document printed into a PDF
// file. Each beside its bare peer in the same run: the same operations
// recorded without the layout, and each of their texts shaped once; drawn
// straight with QPainter; and written straight into a PDF.
//
//   statement_print_bench [runs]   (5; the PDF figures take their median)
#include "fake_printer_wrapper.h"
#include "bare_page.h"
#include "bench_timer.h"
#include "platform/day_number.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "preview/page_export.h"
#include "preview/page_recorder.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "statements/statement_layout.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using statements::RowKind;

// 100 slips of 10 lines give 1,000 lines; with a tax and a total row for each slip the statement
// has 1,200 rows.
constexpr int kSlips = 100, kLines = 10;

// Sets only the kind and the running number; the caller fills the cells its kind of row needs and
// the others stay empty.
statements::StatementRow row(RowKind kind, int number) {
    statements::StatementRow r;
    r.kind = kind;
    r.cells[statements::kNumber] = QString::number(number);
    return r;
}

// Builds the statement in memory without a database. All values follow from the loop counters, so
// every start of the bench lays out the same content.
statements::Statement busyStatement() {
    statements::Statement s;
    s.hasCustomer = true;
    s.customer.kcode = 9001;
    s.customer.kname1 = "株式会社忙しい商店";
    s.customer.kname2 = "購買部";
    s.customer.keisyou = "御中";
    s.customer.zip = "123-4567";
    s.customer.add1 = "東京都千代田区丸の内1-1";
    s.customer.add2 = "みるそかビル";
    s.period = {platform::dayNumber(QDate(2021, 5, 1)), platform::dayNumber(QDate(2021, 5, 31))};
    qint64 net = 0;
    for (int slip = 0; slip < kSlips; ++slip) {
        // The remainder keeps the dates inside May: slip 30 falls on the 31st and slip 31 on the
        // 1st again, so dates don't rise throughout.
        const QString date = QDate(2021, 5, 1 + slip % 31).toString("yyyy/MM/dd");
        const QString number = QString::number(5000 + slip);
        qint64 slipNet = 0;
        for (int g = 1; g <= kLines; ++g) {
            // The number counts rows of every kind and is taken before the append. The first
            // slip's lines get 1 to 10, its tax row 11, its total row 12, and the next slip starts
            // at 13.
            statements::StatementRow r = row(RowKind::Line, s.rows.size() + 1);
            // Quantities cycle through 2, 3, 4, 1. For slip 3 and g = 2 the quantity is 3 and the
            // price 203, an amount of 609.
            const int qty = 1 + g % 4, price = 100 * g + slip % 97;
            r.cells[statements::kDate] = date;
            r.cells[statements::kSlipNumber] = number;
            // One line in each slip carries a name far longer than its neighbours', so the layout
            // also meets a long text.
            r.cells[statements::kItem] = g == 5 ? QString("ステンレス六角ボルト 長い品名の説明").repeated(3)
                                                : QStringLiteral("品名%1").arg(g);
            r.cells[statements::kShape] = "W100xH200";
            r.cells[statements::kQuantity] = QString::number(qty);
            r.cells[statements::kUnit] = "個";
            r.cells[statements::kPrice] = QString::number(price);
            r.cells[statements::kAmount] = QString::number(qty * price);
            slipNet += qty * price;
            s.rows.append(r);
        }
        statements::StatementRow tax = row(RowKind::Tax, s.rows.size() + 1);
        tax.cells[statements::kDate] = date;
        tax.cells[statements::kSlipNumber] = number;
        tax.cells[statements::kMarker] = statements::kTaxRowMarker;
        tax.cells[statements::kItem] = "消　費　税";
        // Whole-number division drops the fraction: slip 1 has a net of 13,625, so its tax is
        // 1,362 and its total 14,987.
        tax.cells[statements::kAmount] = QString::number(slipNet / 10);
        s.rows.append(tax);
        statements::StatementRow total = row(RowKind::SlipTotal, s.rows.size() + 1);
        total.cells[statements::kMarker] = statements::kTotalRowMarker;
        total.cells[statements::kItem] = statements::kTotalRowLabel;
        total.cells[statements::kAmount] = QString::number(slipNet + slipNet / 10);
        s.rows.append(total);
        net += slipNet;
    }
    // The statement's tax is taken once from the whole net, not added up from the tax rows:
    // 1,476,475 gives 147,647 and a billed amount of 1,624,122.
    s.amounts[statements::kNet] = slip::moneyFromWhole(net);
    s.amounts[statements::kTax] = slip::moneyFromWhole(net / 10);
    s.amounts[statements::kBilled] = slip::moneyFromWhole(net + net / 10);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::installFontSubstitutions();
    // Text that is no number, zero and negative values all become one run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir settings;
    {
        // The block closes the file, and so flushes it, before the first layout gets this folder
        // through the request.
        QFile ini(settings.filePath("PRINT.ixi"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(platform::toCp932("[社名]=株式会社みるそか\r\n[支店]=東京営業所\r\n[〒]=〒100-0005\r\n["
                                        "住所]=東京都千代田区丸の内1-2-"
                                        "3\r\n[tel]=TEL 03-1234-5678\r\n[振込先]=みるそか銀行 "
                                        "丸の内支店\r\n[口座番号]=普通 1234567\r\n"
                                        "[名義]=ｶ)ﾐﾙｿｶ\r\n[形状幅2]=15\r\n"));
    }
    platform::FakePrinterWrapper printer({QStringLiteral("Office")});
    // Asks the printer anew at each call. It holds a reference, so the printer has to outlive the
    // recorder that was given this lambda.
    const auto info = [&] { return print::printerPageInfo(printer); };
    preview::TPrintPreview recorder(info);

    statements::StatementSheet sheet;
    sheet.statement = busyStatement();
    sheet.number = "123";
    sheet.issueDate = QDate(2021, 6, 10);
    sheet.paymentDate = QDate(2021, 6, 30);
    print::PrintRequest request;
    request.settingsFolder = settings.path();
    // Takes the same route for both uses: with a recorder the pages are recorded for the preview,
    // with nullptr the job goes to the printer. Request and sheet are shared by reference, so each
    // call prints the same statement.
    const auto run = [&](preview::TPrintPreview* into) {
        return print::runOnSink(printer, into, false,
                                [&](platform::PrinterWrapper& p, print::PageSink& sink) {
                                    return statements::printStatement(p, sink, request, sheet);
                                });
    };

    std::printf("statement of %d lines in %lld rows\n", kSlips * kLines,
                static_cast<long long>(sheet.statement.rows.size()));
    {
        // The first run is timed apart because it also pays for whatever is loaded or cached on
        // first use, such as fonts; it would distort the repeated runs below.
        QElapsedTimer cold;
        cold.start();
        run(&recorder);
        std::printf("%-36s %8.2f ms\n", "record the statement, first run", cold.nsecsElapsed() / 1e6);
    }
    timeRuns("record the statement", runs, [&] {
        if (run(&recorder).outcome != print::LayoutOutcome::Printed) std::printf("recording failed\n");
    });
    // From here on the recorder's pages are the common input of the bare peers, so they must stay
    // as recorded until the PDF comparison is done.
    std::size_t ops = 0;
    for (int p = 0; p < recorder.PageCount(); ++p)
        ops += recorder.GetPage(p).ops().size();
    std::printf("  %d pages (%d sheets, main and (控)), %zu operations\n", recorder.PageCount(),
                recorder.PageCount() / 2, ops);
    // Replays each page into a new one of the same size and resolution, which leaves the cost of
    // recording without that of the layout. Freeing the copies falls inside each run.
    timeRuns("  bare peer: the same operations recorded", runs, [&] {
        std::vector<std::unique_ptr<preview::RecordedPage>> copies;
        for (int p = 0; p < recorder.PageCount(); ++p) {
            const preview::RecordedPage& page = recorder.GetPage(p);
            copies.push_back(std::make_unique<preview::RecordedPage>(page.size(), page.dpiX(), page.dpiY()));
            preview::RecordingCanvas canvas(*copies.back());
            page.play(canvas);
        }
    });

    // The metrics are kept by font name and height and are built anew in each run, so a run pays
    // once for each font and once for the width of each text.
    timeRuns("  bare peer: each text shaped once", runs, [&] {
        QHash<QString, QFontMetricsF> metrics;
        qreal sum = 0;
        for (int p = 0; p < recorder.PageCount(); ++p)
            for (const preview::PageOp& op : recorder.GetPage(p).ops())
                if (const auto* t = std::get_if<preview::TextOp>(&op)) {
                    const QString key = t->font.name + QString::number(t->font.height);
                    auto m = metrics.find(key);
                    if (m == metrics.end()) m = metrics.insert(key, QFontMetricsF(platform::qtFont(t->font)));
                    sum += m->horizontalAdvance(t->text);
                }
        // Uses the sum, so that the measuring above can't be dropped as work without a result.
        if (sum < 0) std::printf("?\n");
    });

    for (const double zoom : {0.75, 1.0}) {
        const preview::RecordedPage& page = recorder.GetPage(0);
        // Drawn once outside the timing to learn the image size, so that the peer paints onto the
        // same number of pixels.
        const QImage shown = preview::previewSheetImage(page, info(), zoom);
        char label[64];
        std::snprintf(label, sizeof label, "preview page 1 at zoom %.2f", zoom);
        timeSideBySide(
            label, "bare peer: QPainter, same image", 11,
            [&] { preview::previewSheetImage(page, info(), zoom); }, [&] { paintBare(page, shown.size()); });
        // An empty page of the same size shows what the sheet itself costs; the difference from
        // the figure above is the share of the page's operations.
        const preview::RecordedPage empty(page.size(), page.dpiX(), page.dpiY());
        timeRuns("  the sheet alone, an empty page", 10,
                 [&] { preview::previewSheetImage(empty, info(), zoom); });
    }

    // The job goes to the selected queue, whose paper a PDF file stands in
    // for: 600 dpi, the whole sheet, as the peer's QPdfWriter.
    const QString pdf = settings.filePath("statement.pdf");
    printer.setQueueFileName(pdf);
    const QString barePdf = settings.filePath("bare.pdf");
    timeSideBySide(
        "print the statement into a PDF file", "bare peer: QPdfWriter into a file", runs,
        [&] {
            if (run(nullptr).outcome != print::LayoutOutcome::Printed) std::printf("printing failed\n");
        },
        [&] {
            // Resolution, paper and margins are set before the painter begins, so they hold from
            // the first page. Without margins the page's coordinates span the whole sheet.
            QPdfWriter writer(barePdf);
            writer.setResolution(platform::FakePrinterWrapper::kResolution);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF());
            // Declared after the writer and so destroyed first: the painter finishes the document
            // while the writer still exists.
            QPainter painter(&writer);
            for (int p = 0; p < recorder.PageCount(); ++p) {
                // The writer starts with a page open; calling newPage for the first one too would
                // put a blank page in front.
                if (p > 0) writer.newPage();
                // Saving and restoring keeps the painter state of one page from reaching the next.
                painter.save();
                paintBare(recorder.GetPage(p), writer, painter);
                painter.restore();
            }
        });
    // Confirms that the last job really went to the PDF, as the size would otherwise say nothing
    // about this print. The test for an empty list must come first, since constLast needs an
    // element.
    const bool intoFile = !printer.jobs().isEmpty() && printer.jobs().constLast().file == pdf;
    std::printf("  %lld bytes %s, the peer's %lld bytes\n", static_cast<long long>(QFileInfo(pdf).size()),
                intoFile ? "in the file" : "NOT IN A FILE",
                static_cast<long long>(QFileInfo(barePdf).size()));
    // Failed recordings or prints show only in the output; the exit code is 0 all the same.
    return 0;
}
