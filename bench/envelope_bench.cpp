// Times the envelope, the long No. 3 envelope and the postal label of a
// slip's customer into the page recorder (the printer step included, its
// dialog answered at once), each beside its bare peer: the same texts
// measured and drawn straight onto a recorded page. Then one recorded
// envelope page in the preview at zoom 1, beside the same sheet with an
// empty page and a plain QPainter drawing the sheet and the texts on a
// picture of the same size.
#include "fake_printer_wrapper.h"
#include "platform/printer_choice.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "preview/page_export.h"
#include "preview/page_recorder.h"
#include "print/envelopes/envelopes.h"
#include "print/page_sink.h"

#include "bench_slip.h"
#include "bench_timer.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void writeCp932(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(platform::toCp932(text));
}

// Draws the texts of a recorded page again straight onto a new one, each
// measured first as a layout measures the lines it fits or stacks.
int redrawTexts(preview::TPrintPreview& recorder, const preview::RecordedPage& page) {
    recorder.BeginDoc();
    platform::Canvas& c = recorder.GetCanvas();
    int extent = 0;
    for (const preview::TextOp& t : page.texts()) {
        c.font = t.font;
        extent += c.textWidth(t.text) + c.textHeight(t.text);
        c.textOut(t.at.x(), t.at.y(), t.text);
    }
    recorder.EndDoc();
    return extent;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    const QString folder = settings.path() + QStringLiteral("/");
    writeCp932(folder + QStringLiteral("PRINT.ixi"),
               QStringLiteral("[社名]=株式会社 見本商事\r\n[支店]=東京営業所\r\n[〒]=〒100-0005\r\n"
                              "[住所]=東京都千代田区丸の内1-2-3\r\n[住所2]=見本ビル5F\r\n"
                              "[tel]=TEL 03-1234-5678\r\n[fax]=FAX 03-1234-5679\r\n"
                              "[TEXT1]=確かな品質を、確かな価格で\r\n[TEXT2]=毎度ありがとうございます\r\n"));
    writeCp932(folder + QStringLiteral("YUBIN.ixi"),
               QStringLiteral(
                   "[郵便送り状印刷]=1\r\n[社名]=株式会社 見本商事\r\n[〒]=100-0005\r\n"
                   "[住所]=東京都千代田区丸の内1-2-3\r\n[tel]=03-1234-5679\r\n[口座番号]=00120312345\r\n"));

    platform::FakePrinterWrapper printer({QStringLiteral("Office")});
    const auto info = [&] { return print::printerPageInfo(printer); };
    preview::TPrintPreview recorder(info);
    preview::TPrintPreview bare(info);
    print::RecorderSink sink(recorder);

    const print::SlipSnapshot slip = benchSlip(5);
    print::Addressee to;
    to.yubin = slip.yubin;
    to.add1 = slip.add1;
    to.add2 = QStringLiteral("見本ビル3F");
    to.name1 = slip.name1;
    to.name2 = QStringLiteral("購買部");
    to.keisyou = slip.keisyou;
    to.tel = QStringLiteral("03-1234-5678");

    print::EnvelopeRequest envelope;
    envelope.settingsFolder = folder;
    envelope.to = to;
    print::PostalLabelRequest label;
    label.settingsFolder = folder;
    label.to = to;
    label.itemName = slip.rows.cell(2, 1);
    label.total = slip.totals.KINGAKU_KEI;

    const auto check = [](const print::LayoutResult& r) {
        if (r.outcome != print::LayoutOutcome::Printed) std::printf("recording failed\n");
    };
    const struct {
        const char* name;
        std::function<print::LayoutResult()> run;
        const char* choiceFile; // rewritten by every run
    } documents[] = {
        {"envelope", [&] { return print::printEnvelope(printer, sink, envelope); }, nullptr},
        {"long No. 3 envelope", [&] { return print::printLongEnvelope(printer, sink, envelope); },
         "PRINTF.ixi"},
        {"postal label", [&] { return print::printPostalLabel(printer, sink, label); }, "PRINTU.ixi"},
    };
    for (const auto& d : documents) {
        const QByteArray what = QStringLiteral("record %1").arg(QString::fromUtf8(d.name)).toUtf8();
        timeRuns(what.constData(), 200, [&] { check(d.run()); });
        const preview::RecordedPage& page = recorder.GetPage(0);
        std::printf("  %d texts\n", int(page.texts().size()));
        timeRuns("  bare: the texts measured, recorded", 200, [&] { redrawTexts(bare, page); });
        if (!d.choiceFile) continue;
        const QString path = folder + QString::fromUtf8(d.choiceFile);
        timeRuns("  bare: its printer file rewritten", 200,
                 [&] { platform::writePrinterChoice(path, platform::currentPrinterChoice(printer)); });
    }

    check(print::printEnvelope(printer, sink, envelope));
    const preview::RecordedPage& page = recorder.GetPage(0);
    const preview::PrinterPageInfo geometry = info();
    const QSize shown = preview::previewSheetImage(page, geometry, 1.0).size();
    std::printf("preview picture %d x %d\n", shown.width(), shown.height());
    timeRuns("preview envelope page at zoom 1", 10, [&] { preview::previewSheetImage(page, geometry, 1.0); });
    const preview::RecordedPage empty(page.size(), page.dpiX(), page.dpiY());
    timeRuns("  the same sheet with an empty page", 10,
             [&] { preview::previewSheetImage(empty, geometry, 1.0); });
    timeRuns("  bare: QPainter sheet and texts", 10, [&] {
        QImage image(shown, QImage::Format_RGB888);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(double(shown.width()) / (geometry.PaperWidthPx + 150),
                      double(shown.height()) / (geometry.PaperHeightPx + 150));
        painter.fillRect(100, 100, geometry.PaperWidthPx, geometry.PaperHeightPx, Qt::gray);
        painter.fillRect(50, 50, geometry.PaperWidthPx, geometry.PaperHeightPx, Qt::white);
        for (const preview::TextOp& t : page.texts()) {
            painter.setFont(platform::qtFont(t.font));
            painter.setPen(t.font.color);
            painter.drawText(QPoint(t.at.x() + 50, t.at.y() + 50 + painter.fontMetrics().ascent()), t.text);
        }
    });
    return 0;
}
