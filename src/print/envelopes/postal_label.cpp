// The postal dispatch label: a pre-printed form filled in, every item at a
// fixed place in 0.1 mm, the whole moved by the offsets of "YUBIN.ixi".
#include "platform/canvas.h"
#include "platform/folders.h"
#include "platform/printer_wrapper.h"
#include "print/envelopes/envelope_parts.h"
#include "print/envelopes/envelopes.h"
#include "print/layout_job.h"
#include "print/page_sink.h"
#include "print/print_ini.h"
#include "print/slip_blocks.h"

#include <array>

namespace print {
namespace {

const QString kLabelFile = QStringLiteral("YUBIN.ixi");
const QString kLabelPrinterFile = QStringLiteral("PRINTU.ixi");
const QString kCircle = QStringLiteral("○");

// The digits of a text, full-width ones as plain digits: a box holds one
// digit, never a hyphen, blank or letter typed with them.
QString digitsOf(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out += c;
        else if (c >= u'０' && c <= u'９')
            out += QChar(u'0' + (c.unicode() - u'０'));
    }
    return out;
}

// The text before the first "-" and up to 10 characters after it. Without
// a hyphen there is nothing before it and the text's first 10 characters
// come after it.
struct HyphenSplit {
    QString before, after;
};
HyphenSplit splitAtHyphen(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('-'));
    return {at < 0 ? QString() : text.left(at), text.mid(at + 1, 10)};
}

// A telephone in three boxes: the groups between its first two hyphens.
std::array<QString, 3> phoneBoxes(const QString& tel) {
    const HyphenSplit first = splitAtHyphen(tel);
    const HyphenSplit second = splitAtHyphen(first.after);
    return {first.before, second.before, second.after};
}

// The amount as the label prints it: the yen sign and the plain decimal
// number, a negative one with its mark before the absolute value.
QString amountText(slip::Money total) {
    QString number = slip::moneyToText(total);
    if (number.startsWith(QLatin1Char('-'))) number.replace(0, 1, slip::kNegativeMark);
    return kYen + number;
}

struct Label {
    platform::Canvas& canvas;
    const TenthMmPage& page;

    void text(double x, double y, const QString& s) const { canvas.textOut(page.x(x), page.y(y), s); }
    // A text narrowed to end by right (0.1 mm) when it is longer.
    void fitted(double x, double y, const QString& s, double right) const {
        envelope_parts::fittedText(canvas, page.x(x), page.y(y), s, page.x(right));
    }
    void phone(double y, const QString& tel, const std::array<double, 3>& xs) const {
        const auto boxes = phoneBoxes(tel);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            text(xs[i], y, boxes[i]);
    }
};

// The names' band: 56 mm from x 17.5 mm; the addresses keep to it too.
constexpr double kBandLeft = 175, kBandWidth = 560;

void drawLabel(platform::Canvas& canvas, const TenthMmPage& page, const PrintIni& yubin,
               const PostalLabelRequest& request) {
    const Addressee& to = request.to;
    const Label label{canvas, page};
    canvas.font.color = Qt::black;
    canvas.font.name = kPMincho;
    canvas.setFontSize(17);
    canvas.font.bold = true;
    label.text(310, 80, kCircle);
    label.text(450, 80, kCircle);
    canvas.font.bold = false;

    canvas.font.name = kGothic;
    const QString zip = digitsOf(to.yubin).left(7);
    int x = page.x(200);
    for (qsizetype i = 0; i < zip.size(); ++i) {
        canvas.textOut(x, page.y(200), zip.at(i));
        x += page.w(i == 2 ? 106 : 76);
    }

    canvas.font.name = kPMincho;
    canvas.setFontSize(11);
    const double bandRight = kBandLeft + kBandWidth;
    label.fitted(kBandLeft, 325, to.add1, bandRight);
    label.fitted(kBandLeft, 400, to.add2, bandRight);
    const auto centred = [&](double y, const QString& name) {
        const platform::CanvasFont keep = canvas.font;
        const int room = page.w(kBandWidth);
        if (canvas.textWidth(name) > room) canvas.fitText(name, room);
        const int left = page.xBase + truncInt(kBandLeft * page.xScale +
                                               (kBandWidth * page.xScale - canvas.textWidth(name)) / 2);
        canvas.textOut(left, page.y(y), name);
        canvas.font = keep;
    };
    if (!to.name2.isEmpty()) {
        centred(to.add2.isEmpty() ? 400 : 480, to.name1);
        centred(530, to.name2);
    } else if (!to.name1.isEmpty()) {
        centred(530, to.name1);
    }
    label.phone(599.1, to.tel, {280, 430, 540});

    label.text(175, 880, yubin.text(QStringLiteral("[社名]=")));
    const HyphenSplit senderZip = splitAtHyphen(yubin.text(QStringLiteral("[〒]=")));
    label.text(340, 644.5, senderZip.before);
    label.text(470, 644.5, senderZip.after);
    label.text(300, 710, yubin.text(QStringLiteral("[住所]=")));
    label.text(300, 755, yubin.text(QStringLiteral("[住所2]=")));
    label.phone(925.6, yubin.text(QStringLiteral("[tel]=")), {300, 430, 540});

    canvas.setFontSize(9);
    const qsizetype amp = request.itemName.indexOf(QLatin1Char('&'));
    if (amp >= 0) {
        label.text(800, 256, request.itemName.left(amp));
        label.text(750, 290, request.itemName.mid(amp + 1, 30));
    } else {
        label.text(750, 290, request.itemName);
    }

    canvas.font.name = kGothic;
    canvas.setFontSize(12);
    const QString amount = amountText(request.total);
    int right = page.x(1450);
    for (qsizetype i = amount.size() - 1; i >= 0; --i) {
        canvas.textOut(right, page.y(280), amount.at(i));
        right -= page.w(50);
    }
    label.text(810, 430, kCircle);

    static constexpr double kAccountX[] = {840, 887, 934, 981, 1028, 1100, 1315, 1362, 1409, 1456, 1503};
    const QString account = digitsOf(yubin.text(QStringLiteral("[口座番号]=")));
    for (qsizetype i = 0; i < account.size() && i < qsizetype(std::size(kAccountX)); ++i)
        label.text(kAccountX[i], 485, account.at(i));
}

} // namespace

LayoutResult printPostalLabel(platform::PrinterWrapper& printer, PageSink& sink,
                              const PostalLabelRequest& request) {
    PrinterStepOptions step;
    step.choiceFile = kLabelPrinterFile;
    step.keyPrefix = QStringLiteral("郵便");
    step.startOrientation.reset();
    step.fileTurnsLandscapeOnly = true;
    if (const auto ended = layoutPrinterStep(printer, sink, request, step)) return *ended;

    const PrintIni yubin = PrintIni::load(platform::withTrailingSlash(request.settingsFolder) + kLabelFile);
    TenthMmPage page = makeTenthMmPage(printer.resolution(), printer.resolution());
    page.xBase = page.w(10.0 * offsetMm(yubin, QStringLiteral("[x位置]=")));
    page.yBase = page.h(10.0 * offsetMm(yubin, QStringLiteral("[y位置]=")));
    return runDocument(sink, [&] {
        platform::Canvas& canvas = sink.canvas();
        drawLabel(canvas, page, yubin, request);
    });
}

} // namespace print
