// The statement's form of the receipts: the same pages as the slip's, with
// the few points in which the statement's receipts are laid out otherwise.
#include "receipt_fixture.h"
#include "run_fixture.h"
#include "test_support.h"

using receipt_fixture::ReceiptPages;
using receipt_fixture::receiptValue;
using receipt_fixture::smallReceipt;

namespace {

print::ReceiptValue statementValue() {
    print::ReceiptValue v = receiptValue();
    v.form = print::statementReceiptForm();
    v.honorificGap = "  ";
    v.amountEnd = ".-";
    v.taxed = true;
    return v;
}

const QString kFreeLines = "[TEXT1]=確かな品質を、確かな価格で\r\n[TEXT2]=毎度1-2\r\n";

} // namespace

TEST(ReceiptForm, SlipDefaultsAreTheSlipsLayout) {
    const print::ReceiptForm f;
    EXPECT_EQ(f.stubHonorificGap, "   ");
    EXPECT_EQ(f.copyFreeLines, print::FreeLineSpread::ByAdvance);
    EXPECT_EQ(f.smallAmountY, 470);
    EXPECT_EQ(f.smallStubProvisoRoom, 770);
    EXPECT_TRUE(f.smallRightCutMark);
    EXPECT_FALSE(f.smallSeparatorLast);
    EXPECT_TRUE(f.stubMarksNonTaxable);
    EXPECT_FALSE(f.stubEraFromCalendar);
}

TEST(ReceiptForm, StatementReceiptAddresseeAndFreeLines) {
    const ReceiptPages slip(receiptValue(), kFreeLines);
    const ReceiptPages statement(statementValue(), kFreeLines);
    const auto s = statement.sheet();
    EXPECT_EQ(s->find("株式会社山田商店  御中")->at, QPoint(400, 620));
    EXPECT_EQ(s->find("株式会社山田商店   御中")->at.y(), 2010 + 620);
    EXPECT_TRUE(s->has("￥11,000.-"));

    // The narrower free line: by advance on the slip's copy, at one pitch
    // on the statement's (its characters an equal step apart).
    const auto steps = [](const print_fixture::Sheet& sheet, int y) {
        QList<int> xs;
        for (const auto& t : sheet.opsIn(QRect(1500, y, 1300, 1)))
            xs << t.at.x();
        QList<int> out;
        for (qsizetype i = 1; i < xs.size(); ++i)
            out << xs[i] - xs[i - 1];
        return out;
    };
    const QList<int> pitch = steps(*s, 930 + 320);
    ASSERT_EQ(pitch.size(), 4);
    EXPECT_EQ(pitch.count(pitch.front()), 4);
    const QList<int> advance = steps(*slip.sheet(), 930 + 320);
    ASSERT_EQ(advance.size(), 4);
    EXPECT_NE(advance, pitch);
}

TEST(ReceiptForm, StatementSmallReceipt) {
    print::ReceiptValue v = statementValue();
    v.proviso = QString("長い但し書きの例").repeated(4);
    v.nonTaxable = true;
    v.tax = 0;
    const auto slip = smallReceipt(receiptValue(), "");
    const auto statement = smallReceipt(v, "");

    // The receipt's amount 10 lower; the stub's where it was.
    EXPECT_EQ(statement->all("￥11,000.-").at(0).at.y(), 470);
    EXPECT_EQ(statement->all("￥11,000.-").at(1).at.y(), 480);
    EXPECT_EQ(slip->all("￥11,000-").at(1).at.y(), 470);

    // The stub's proviso fitted to 700 instead of 770.
    const auto provisos = statement->all(v.proviso);
    ASSERT_EQ(provisos.size(), 2u);
    EXPECT_LE(statement->rightEdge(provisos[0]) - provisos[0].at.x(), 700);

    // The stub's tax of a non-taxable statement is its 0, not "非課税".
    EXPECT_TRUE(statement->find("0円"));
    EXPECT_EQ(statement->all("非課税").size(), 1u);

    // The left cut mark only, the stub separator after the breakdown.
    EXPECT_EQ(receipt_fixture::linesAt(*statement, 0, 200, 1355).size(), 1u);
    EXPECT_TRUE(receipt_fixture::linesAt(*statement, 2678, 2878, 1355).empty());
    EXPECT_EQ(receipt_fixture::linesAt(*slip, 2678, 2878, 1355).size(), 1u);
    const auto& ops = statement->page.ops();
    std::size_t separator = ops.size(), breakdown = ops.size();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (const auto* l = std::get_if<preview::LineOp>(&ops[i]);
            l && l->from.x() == 770 && l->to.x() == 770)
            separator = i;
        if (const auto* t = std::get_if<preview::TextOp>(&ops[i]); t && t->text == "消費税額") breakdown = i;
    }
    ASSERT_LT(breakdown, ops.size());
    ASSERT_LT(separator, ops.size());
    EXPECT_GT(separator, breakdown);
}

TEST(ReceiptForm, StatementStubDateTakesTheCalendarsEraYear) {
    print::ReceiptValue v = statementValue();
    v.date = QDate(2019, 6, 1);
    v.eraName = "令和";
    v.eraYear = "元";
    const auto sheet = smallReceipt(v, "[年号印刷]=1\r\n");
    EXPECT_TRUE(sheet->find("令和 1年 6月 1日"));
    // The date line keeps the year as the value gives it.
    EXPECT_EQ(sheet->find("元")->at, QPoint(1100, 710));
}

TEST(ReceiptForm, CompleteValueRunsOnceThePrinterIsChosen) {
    print_fixture::LayoutRun run;
    print::ReceiptRequest request;
    request.settingsFolder = run.dir.path();
    request.value = statementValue();
    request.keepChoiceFile = true;
    QStringList calls;
    request.completeValue = [&](print::ReceiptValue& v) {
        calls << QString("dialogs %1").arg(run.dialogs);
        v.number = "77";
        return true;
    };
    ASSERT_EQ(print::printSmallReceipt(run.printer, run.previewSink, request).outcome,
              print::LayoutOutcome::Printed);
    EXPECT_EQ(calls, QStringList{"dialogs 1"});
    EXPECT_TRUE(print_fixture::firstTextOp(run.recorder.GetPage(0), "77"));

    // A cancelled dialog never asks for the value; a refused value draws nothing.
    run.answer = false;
    EXPECT_EQ(print::printReceipt(run.printer, run.previewSink, request).outcome,
              print::LayoutOutcome::Cancelled);
    EXPECT_EQ(calls.size(), 1);
    run.answer = true;
    run.printer.clearLog();
    request.completeValue = [](print::ReceiptValue&) { return false; };
    EXPECT_EQ(print::printReceipt(run.printer, run.printerSink, request).outcome,
              print::LayoutOutcome::Cancelled);
    EXPECT_TRUE(run.printer.log().filter("beginDoc").isEmpty());
}
