#pragma once
// Statements drawn as the printer would draw them, on a page of the
// layouts' logical size (device pixels are logical units), recorded for
// the tests to read back, and statement values made row by row.
#include "platform/day_number.h"
#include "platform/text_codec.h"
#include "print/layout_job.h"
#include "print/run_fixture.h"
#include "statements/statement_layout.h"
#include "test_support.h"

#include <QList>
#include <memory>

namespace statement_print_fixture {

using statements::RowKind;

// A detail row as the statement's loading makes it.
struct Row {
    RowKind kind = RowKind::Line;
    QString date, slip, item, shape, qty, unit, price, amount;
};

inline statements::StatementRow rowOf(const Row& r, int number) {
    statements::StatementRow row;
    row.kind = r.kind;
    row.cells[statements::kNumber] = QString::number(number);
    row.cells[statements::kDate] = r.date;
    row.cells[statements::kSlipNumber] = r.slip;
    if (r.kind == RowKind::Tax) row.cells[statements::kMarker] = statements::kTaxRowMarker;
    if (r.kind == RowKind::SlipTotal) row.cells[statements::kMarker] = statements::kTotalRowMarker;
    row.cells[statements::kItem] = r.item;
    row.cells[statements::kShape] = r.shape;
    row.cells[statements::kQuantity] = r.qty;
    row.cells[statements::kUnit] = r.unit;
    row.cells[statements::kPrice] = r.price;
    row.cells[statements::kAmount] = r.amount;
    return row;
}

inline QVector<statements::StatementRow> rowsOf(const QList<Row>& rows) {
    QVector<statements::StatementRow> out;
    for (const Row& r : rows)
        out.append(rowOf(r, int(out.size()) + 1));
    return out;
}

// Lines "L1" ... "Ln" of one piece at 100 each, dated 2020/05/12.
inline QVector<statements::StatementRow> lineRows(int n) {
    QList<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.append(
            {RowKind::Line, "2020/05/12", "1024", QStringLiteral("L%1").arg(i), "", "1", "個", "100", "100"});
    return rowsOf(rows);
}

inline std::optional<slip::Money> yen(qint64 whole) {
    return slip::moneyFromWhole(whole);
}

// A customer with a full address, closing at month end, billed for the
// May of 2020: net 10,000, tax 1,000, total 11,000, nothing typed.
inline statements::Statement sampleStatement(const QVector<statements::StatementRow>& rows = lineRows(3)) {
    statements::Statement s;
    s.hasCustomer = true;
    s.customer.kcode = 1001;
    s.customer.kname1 = "株式会社山田商店";
    s.customer.keisyou = "御中";
    s.customer.zip = "123-4567";
    s.customer.add1 = "東京都千代田区丸の内1-1";
    s.customer.add2 = "みるそかビル";
    s.customer.sime = 31;
    s.period = {platform::dayNumber(QDate(2020, 5, 1)), platform::dayNumber(QDate(2020, 5, 31))};
    s.amounts[statements::kNet] = yen(10000);
    s.amounts[statements::kTax] = yen(1000);
    s.amounts[statements::kBilled] = yen(11000);
    s.rows = rows;
    return s;
}

inline statements::StatementSheet sheetOf(const statements::Statement& s) {
    statements::StatementSheet sheet;
    sheet.statement = s;
    sheet.number = "123";
    sheet.issueDate = QDate(2020, 6, 15);
    sheet.paymentDate = QDate(2020, 7, 31);
    return sheet;
}

// The issuer and the bank of the pictures.
inline const QString kSenderIni =
    "[社名]=株式会社みるそか\r\n[支店]=東京営業所\r\n[〒]=〒100-0005\r\n"
    "[住所]=東京都千代田区丸の内1-2-3\r\n[住所2]=みるそかビル5F\r\n[tel]=TEL 03-1234-5678\r\n"
    "[fax]=FAX 03-1234-5679\r\n[TEXT1]=確かな品質を、確かな価格で\r\n[TEXT2]=毎度ありがとうございます\r\n"
    "[振込先]=みるそか銀行 丸の内支店\r\n[口座番号]=普通 1234567\r\n[名義]=ｶ)ﾐﾙｿｶ\r\n";

// One run of the statement into the recorder on a printer of the logical
// page, with "PRINT.ixi" holding ini.
struct Drawn {
    testing_support::TempFolder dir;
    print_fixture::SizedPrinter printer{QSize(print::kLogicalWidth, print::kLogicalHeightA4),
                                        print_fixture::kDpi};
    preview::TPrintPreview recorder{[this] { return print::printerPageInfo(printer); }};
    print::LayoutResult result;

    Drawn(const statements::StatementSheet& sheet, const QString& ini = QString()) {
        testing_support::writeBytes(dir.file("PRINT.ixi"), platform::toCp932(ini));
        print::PrintRequest request;
        request.settingsFolder = dir.path();
        result = print::runOnSink(printer, &recorder, false,
                                  [&](platform::PrinterWrapper& p, print::PageSink& sink) {
                                      return statements::printStatement(p, sink, request, sheet);
                                  });
    }
    int pages() const { return recorder.PageCount(); }
    const preview::RecordedPage& page(int i) const { return recorder.GetPage(i); }
    std::optional<preview::TextOp> find(int i, const QString& text) const {
        return print_fixture::firstTextOp(page(i), text);
    }
    std::vector<preview::TextOp> all(int i, const QString& text) const {
        return print_fixture::textOps(page(i), text);
    }
    // The texts of page i whose top-left corner lies in the box.
    QStringList textsIn(int i, const QRect& box) const {
        QStringList out;
        for (const auto& t : page(i).texts())
            if (box.contains(t.at)) out << t.text;
        return out;
    }
    // Where the text ends, in its own font.
    int rightEdge(const preview::TextOp& op) const {
        preview::RecordedPage scratch(QSize(10, 10), print_fixture::kDpi, print_fixture::kDpi);
        preview::RecordingCanvas c(scratch);
        c.font = op.font;
        return op.at.x() + c.textWidth(op.text);
    }
    int textHeight(const preview::TextOp& op, const QString& text) const {
        preview::RecordedPage scratch(QSize(10, 10), print_fixture::kDpi, print_fixture::kDpi);
        preview::RecordingCanvas c(scratch);
        c.font = op.font;
        return c.textHeight(text);
    }
};

} // namespace statement_print_fixture
