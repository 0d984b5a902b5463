// Figures on paper across every slip layout: negatives carry the mark, never
// a minus, and a figure too wide for its column or box is drawn narrower
// inside it instead of over the rule or caption beside it.
#include "print/five_line.h"
#include "print/form_two.h"
#include "print/line_layout.h"
#include "print/seven_line.h"
#include "print/slip_blocks.h"
#include "print/slip_layout.h"
#include "print_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <functional>
#include <map>
#include <memory>

using print_fixture::baseSlip;
using print_fixture::Line;
using print_fixture::Sheet;
using testing_support::TempFolder;

namespace {

enum class Layout { Five, Seven, TwentyFour, ThirtySix, FormTwo };

const char* nameOf(Layout l) {
    switch (l) {
    case Layout::Five:
        return "5-line";
    case Layout::Seven:
        return "7-line";
    case Layout::TwentyFour:
        return "24-line";
    case Layout::ThirtySix:
        return "36-line";
    case Layout::FormTwo:
        return "form 2";
    }
    return "";
}

constexpr Layout kLayouts[] = {Layout::Five, Layout::Seven, Layout::TwentyFour, Layout::ThirtySix,
                               Layout::FormTwo};

// The first page of kind 1 (an invoice, kind 2, for Form No. 2's amount
// box) of the slip in the layout; figures are the page's for Form No. 2,
// which takes them from the whole slip.
std::unique_ptr<Sheet> drawLayout(Layout layout, const print::SlipSnapshot& slip,
                                  print::PageFigures figures) {
    TempFolder folder;
    auto sheet = std::make_unique<Sheet>();
    const auto ini = print::PrintIni::fromText({});
    print::SlipJob job;
    job.kind = '1';
    job.rowStart = 1;
    switch (layout) {
    case Layout::Five:
        print::drawFiveLineSlip(sheet->canvas, sheet->logical, ini, print::readSheetRun(ini), slip, job);
        break;
    case Layout::Seven:
        print::drawSevenLineSlip(sheet->canvas, sheet->logical, ini, print::readSlipRun(ini), slip, job, {});
        break;
    case Layout::TwentyFour:
    case Layout::ThirtySix:
        print::drawLineSlip(sheet->canvas, sheet->logical, ini, print::readSlipRun(ini), slip, job,
                            layout == Layout::ThirtySix ? print::slipBodyLayout36()
                                                        : print::slipBodyLayout24(),
                            folder.path());
        break;
    case Layout::FormTwo: {
        const auto run = print::readSlipRun(ini);
        const print::FormTwoJob two{ini, run, slip, print::formTwoLastRow(slip.rows), figures, folder.path()};
        // The lines, then the three total rows.
        const auto pages = print::planFormTwo(QStringLiteral("2"), two.lastRow, 3);
        print::drawFormTwoPage(sheet->canvas, sheet->logical, two, pages.front());
        break;
    }
    }
    return sheet;
}

print::PageFigures figuresOf(qint64 net, qint64 tax) {
    return {slip::moneyFromWhole(net), slip::moneyFromWhole(tax), slip::moneyFromWhole(net + tax)};
}

// A minus in front of a figure: not one inside a postal code, a telephone
// number or an address ("123-4567", "1-1").
const QRegularExpression kMinusFigure(QStringLiteral("(^|[^0-9A-Za-z])-[0-9]"));

TEST(PaperFigures, NegativesCarryTheMarkOnEveryLayout) {
    const struct {
        const char* description;
        std::vector<Line> lines;
        qint64 net, tax; // the page's figures for Form No. 2
        QStringList expected;
    } cases[] = {
        // A non-taxable 105 and a taxable return of 100: the sum is
        // positive, the tax and the total are not.
        {"positive sum, negative tax and total",
         {{"1", "送料", "", "1", "式", "105", "", "105", ""},
          {"", "返品", "", "-1", "個", "100", "", "-100", ""}},
         5,
         -10,
         {"▲10", "\\▲5"}},
        {"negative sum",
         {{"", "返品", "", "-2.5", "個", "1200", "", "-3000", ""}},
         -3000,
         -300,
         {"▲3,000", "▲300", "\\▲3,300"}},
    };
    for (const auto& c : cases)
        for (const Layout layout : kLayouts) {
            SCOPED_TRACE(std::string(c.description) + " on " + nameOf(layout));
            const auto sheet = drawLayout(layout, baseSlip(c.lines), figuresOf(c.net, c.tax));
            QStringList all;
            for (const auto& t : sheet->texts()) {
                EXPECT_FALSE(kMinusFigure.match(t.text).hasMatch()) << t.text.toStdString();
                all << t.text;
            }
            const QString joined = all.join(QLatin1Char('|'));
            for (const QString& figure : c.expected)
                EXPECT_TRUE(joined.contains(figure))
                    << figure.toStdString() << " in " << joined.toStdString();
        }
}

// A slip of ¥104,500,000: one line of 95,000,000 and an eight-digit
// quantity, 10 % on top.
print::SlipSnapshot bigSlip() {
    return baseSlip({{"", "工作機械一式", "", "1", "台", "95000000", "", "95000000", ""},
                     {"", "ボルト", "", "12345678", "本", "", "", "", ""}});
}

// Where each figure's room begins, by the right edge the layout gives the
// figure: columns start at their rule, totals at their box, right of the
// caption.
std::map<int, int> roomsOf(Layout layout) {
    if (layout == Layout::FormTwo) return {{1940, 1750}, {2390, 2100}, {2690, 2400}};
    std::map<int, int> rooms{{1834, 1600}, {2320, 2000}, {2670, 2340}};
    if (layout != Layout::Five) rooms.insert({{1760, 1440}, {2210, 1890}});
    return rooms;
}

bool isFigure(const QString& text) {
    static const QRegularExpression figure(QStringLiteral("^[\\s(]*\\\\?▲?[0-9][0-9,.]*\\)?-?$"));
    return figure.match(text).hasMatch();
}

TEST(PaperFigures, WideFiguresStayInsideTheirColumnsAndBoxes) {
    for (const Layout layout : kLayouts) {
        SCOPED_TRACE(nameOf(layout));
        const auto sheet = drawLayout(layout, bigSlip(), figuresOf(95000000, 9500000));
        const std::map<int, int> rooms = roomsOf(layout);
        QStringList placed;
        bool condensed = false;
        for (const auto& t : sheet->texts()) {
            if (!isFigure(t.text)) continue;
            const auto room = rooms.find(sheet->rightEdge(t));
            if (room == rooms.end()) continue;
            placed << t.text.trimmed();
            EXPECT_GE(t.at.x(), room->second) << t.text.toStdString();
            EXPECT_GE(t.font.widthScale, platform::kMinWidthScale) << t.text.toStdString();
            condensed = condensed || t.font.widthScale < 1;
        }
        // The price, the quantity, the amount and the totals were all checked.
        for (const char* figure : {"95,000,000", "12,345,678"})
            EXPECT_TRUE(placed.contains(figure)) << figure << " in " << placed.join(' ').toStdString();
        if (layout != Layout::FormTwo) {
            EXPECT_TRUE(placed.contains(QStringLiteral("\\104,500,000"))) << placed.join(' ').toStdString();
        }
        EXPECT_TRUE(condensed) << "no figure of this slip needed fitting";
    }
}

TEST(PaperFigures, FormTwoAmountBoxKeepsTheAmountAndItsNoteInside) {
    const auto sheet = drawLayout(Layout::FormTwo, bigSlip(), figuresOf(9982000000LL, 998200000LL));
    const auto amount = sheet->find("\\10,980,200,000-");
    ASSERT_TRUE(amount);
    const auto note = sheet->find("(消費税込み)");
    ASSERT_TRUE(note);
    EXPECT_GE(amount->at.x(), 800);
    EXPECT_LT(sheet->rightEdge(*amount), note->at.x());
    EXPECT_LE(sheet->rightEdge(*note), 1500);
    // The total rows keep their figures right of the caption column.
    for (const char* caption : {"税抜合計", "消 費 税", "税込合計"}) {
        const auto label = sheet->find(caption);
        ASSERT_TRUE(label) << caption;
        for (const auto& t : sheet->opsIn(QRect(2000, label->at.y() - 30, 800, 60)))
            if (isFigure(t.text)) {
                EXPECT_GE(t.at.x(), 2400) << caption << " " << t.text.toStdString();
            }
    }
}

// One PDF per layout through Qt's PDF output, for a person to read back
// (text layer, pictures); each file must come out with its figures drawn.
TEST(PaperFigures, PdfOfEachLayout) {
    for (const Layout layout : kLayouts) {
        const auto sheet = drawLayout(layout, bigSlip(), figuresOf(95000000, 9500000));
        const QString path = QDir::current().filePath(
            QStringLiteral("figures-%1.pdf").arg(QString::fromLatin1(nameOf(layout))));
        {
            QPdfWriter pdf(path);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageMargins(QMarginsF());
            QPainter painter(&pdf);
            sheet->page.draw(painter, QRect(QPoint(), QSize(pdf.width(), pdf.height())));
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(file.read(5) == "%PDF-");
        EXPECT_GT(file.size(), 10000) << nameOf(layout);
    }
}

} // namespace
