#pragma once
// Receipts drawn on pages of the logical size (scale 1, so device pixels
// are logical units): the receipt's pages through a recorder, the small
// receipt on one sheet, and the receipt value of a slip.
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/receipts/receipt_layouts.h"
#include "print_fixture.h"

#include <algorithm>
#include <memory>

namespace receipt_fixture {

// The receipt of a slip of 10,000 at 10 % external tax.
inline print::ReceiptValue receiptValue() {
    print::ReceiptValue v;
    v.name = "株式会社山田商店";
    v.honorific = "御中";
    v.number = "1024";
    v.amount = slip::moneyFromWhole(11000);
    v.net = slip::moneyFromWhole(10000);
    v.tax = slip::moneyFromWhole(1000);
    v.taxed = true;
    v.proviso = "お品代として";
    v.date = QDate(2020, 3, 5);
    v.eraName = "令和";
    v.eraYear = "2";
    return v;
}

// The figures of a receipt in whole yen.
struct Figures {
    bool nonTaxable = false;
    qint64 amount = 0, net = 0, tax = 0;
    bool taxed = false;
};
inline print::ReceiptValue withFigures(const Figures& f) {
    print::ReceiptValue v = receiptValue();
    v.nonTaxable = f.nonTaxable;
    v.amount = slip::moneyFromWhole(f.amount);
    v.net = slip::moneyFromWhole(f.net);
    v.tax = slip::moneyFromWhole(f.tax);
    v.taxed = f.taxed;
    return v;
}

// The date of a receipt and its era.
struct Dated {
    QDate date;
    bool noDate = false;
    QString eraName, eraYear;
};
inline print::ReceiptValue withDate(const Dated& d) {
    print::ReceiptValue v = receiptValue();
    v.date = d.date;
    v.noDate = d.noDate;
    v.eraName = d.eraName;
    v.eraYear = d.eraYear;
    return v;
}

// The sender of the pictures.
inline const QString kSenderIni = "[社名]=株式会社みるそか\r\n[支店]=東京営業所\r\n[〒]=〒100-0005\r\n"
                                  "[住所]=東京都千代田区丸の内1-2-3\r\n[住所2]=みるそかビル5F\r\n"
                                  "[tel]=TEL 03-1234-5678\r\n[fax]=FAX 03-1234-5679\r\n";

// The receipt's pages as drawReceipt records them: one A4 page, or two
// A5 pages lying across.
struct ReceiptPages {
    preview::PrinterPageInfo info;
    preview::TPrintPreview recorder{[this] { return info; }};

    ReceiptPages(const print::ReceiptValue& value, const QString& ini, bool a5 = false, bool withStub = true,
                 const QString& settingsFolder = {}) {
        const int height = a5 ? print::kLogicalHeightA5 : print::kLogicalHeightA4;
        info = {print::kLogicalWidth,
                height,
                print::kLogicalWidth,
                height,
                print_fixture::kDpi,
                print_fixture::kDpi,
                0,
                0};
        const auto printIni = print::PrintIni::fromText(ini);
        const print::ReceiptLook look = print::readReceiptLook(printIni, settingsFolder);
        print::RecorderSink sink(recorder);
        sink.beginDoc();
        print::drawReceipt(sink, print::runPage(QSize(print::kLogicalWidth, height), a5), printIni, look,
                           value, withStub);
        sink.endDoc();
    }
    int count() const { return recorder.PageCount(); }
    // A recorded page as a sheet, to look its texts up.
    std::unique_ptr<print_fixture::Sheet> sheet(int page = 0) const {
        auto s = std::make_unique<print_fixture::Sheet>();
        s->page = recorder.GetPage(page);
        return s;
    }
};

// The small receipt on a sheet at the page's top.
inline std::unique_ptr<print_fixture::Sheet> smallReceipt(const print::ReceiptValue& value,
                                                          const QString& ini, int physicalOffsetY = 0,
                                                          const QString& settingsFolder = {}) {
    auto sheet = std::make_unique<print_fixture::Sheet>();
    const auto printIni = print::PrintIni::fromText(ini);
    print::LogicalPage page = sheet->logical;
    page.yBase = page.mmY(printIni.number("[s領収証y位置]=", 0, -1000, 1000));
    print::drawSmallReceipt(sheet->canvas, page, printIni, print::readReceiptLook(printIni, settingsFolder),
                            value, physicalOffsetY);
    return sheet;
}

// Where a text op's measured part ends: the whole text, or its figure
// without the "円" after it.
inline int figureEnd(const print_fixture::Sheet& sheet, const preview::TextOp& op, bool withYen) {
    preview::TextOp measured = op;
    if (!withYen && measured.text.endsWith("円")) measured.text.chop(1);
    return sheet.rightEdge(measured);
}

// The texts whose top-left corner lies in box, left to right, and their x.
struct Row {
    QStringList texts;
    QList<int> xs;
};
inline Row rowIn(const print_fixture::Sheet& sheet, const QRect& box) {
    auto ops = sheet.opsIn(box);
    std::sort(ops.begin(), ops.end(), [](const auto& a, const auto& b) { return a.at.x() < b.at.x(); });
    Row row;
    for (const auto& op : ops) {
        row.texts << op.text;
        row.xs << op.at.x();
    }
    return row;
}

// The lines drawn from (x1, y) to (x2, y).
inline std::vector<preview::LineOp> linesAt(const print_fixture::Sheet& sheet, int x1, int x2, int y) {
    std::vector<preview::LineOp> out;
    for (const auto& l : sheet.lines())
        if (l.from == QPoint(x1, y) && l.to == QPoint(x2, y)) out.push_back(l);
    return out;
}

} // namespace receipt_fixture
