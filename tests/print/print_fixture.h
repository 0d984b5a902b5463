#pragma once
// Slips drawn on a page of the logical size (scale 1, so device pixels are
// logical units) and looked up by their texts.
#include "preview/page_recorder.h"
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_snapshot.h"
#include "slip/subtotals.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace print_fixture {

// A picture of 30 x 10 pixels as a PNG file holds it.
inline QByteArray pngBytes() {
    QImage picture(30, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// Calls check once for every shape (testing_support::Shape) that can stand
// at a picture's name, in the settings folder and at a path elsewhere, the
// picture's bytes behind it (pngBytes): with the settings folder, the name
// as the settings give it, and whether the picture is to be read there (in
// the settings folder only the program's own file; elsewhere, a path the
// person gave, a regular file wherever the path leads). No reader waits on
// a pipe there.
inline void forEveryPicturePlace(
    const QString& fileName,
    const std::function<void(const QString& settings, const QString& named, bool read)>& check) {
    using testing_support::Shape;
    for (const bool inSettings : {true, false}) {
        for (const Shape shape : testing_support::kShapes) {
            SCOPED_TRACE(std::string(testing_support::shapeName(shape)) +
                         (inSettings ? " in the settings folder" : " elsewhere"));
            testing_support::TempFolder settings, elsewhere, outside;
            const QString path = (inSettings ? settings : elsewhere).file(fileName);
            testing_support::makeShape(shape, path, pngBytes(), outside);
            const testing_support::PipeWatch watch(path);
            check(settings.path(), inSettings ? fileName : path,
                  shape == Shape::File ||
                      (!inSettings && (shape == Shape::LinkToFile || shape == Shape::SecondName)));
            EXPECT_FALSE(watch.readerWaited());
        }
    }
}

// About the resolution of a real A4 sheet of 2878 pixels across.
inline constexpr int kDpi = 348;

// The canvas font height of a point size at that resolution.
inline int pixelsOf(int points) {
    return -(points * kDpi + 36) / 72;
}

struct Line {
    QString mark, item, size, qty, unit, price, cost, amount, costTotal;
};

inline slip::SlipTable rowsOf(const std::vector<Line>& lines) {
    slip::SlipTable t(12, int(lines.size()) + 1);
    for (int i = 0; i < int(lines.size()); ++i) {
        const Line& l = lines[std::size_t(i)];
        const int r = i + 1;
        t.setCell(0, r, QString::number(r));
        t.setCell(slip::SlipCells::hikazei, r, l.mark);
        t.setCell(2, r, l.item);
        t.setCell(4, r, l.size);
        t.setCell(slip::SlipCells::skazu, r, l.qty);
        t.setCell(6, r, l.unit);
        t.setCell(slip::SlipCells::tanka, r, l.price);
        t.setCell(slip::SlipCells::gentan, r, l.cost);
        t.setCell(slip::SlipCells::skin, r, l.amount);
        t.setCell(slip::SlipCells::genka, r, l.costTotal);
    }
    return t;
}

// A slip of the given lines (one delivery line by default) for a customer
// with a full address, kind 1 ticked, external tax at 10 %.
inline print::SlipSnapshot baseSlip(const std::vector<Line>& lines = {
                                        {"", "六角ボルト", "", "10", "本", "120", "", "1200", ""}}) {
    print::SlipSnapshot s;
    s.rows = rowsOf(lines);
    s.lastRow = int(lines.size());
    s.kinds = {true, false, false, false, false, false};
    s.date = QDate(2020, 3, 5);
    s.bangou = "1024";
    s.yubin = "123-4567";
    s.add1 = "東京都千代田区丸の内1-1";
    s.add2 = "みるそかビル";
    s.name1 = "株式会社山田商店";
    s.keisyou = "御中";
    s.taxMode = slip::kSotozei;
    s.rateIndex = 2;
    return s;
}

// Lines "L1" ... "Ln", one piece at 100 each.
inline std::vector<Line> linesOf(int n) {
    std::vector<Line> lines;
    for (int i = 1; i <= n; ++i)
        lines.push_back({"", QStringLiteral("L%1").arg(i), "", "1", "個", "100", "", "100", ""});
    return lines;
}

// A slip that shows most of what a page can hold, for the pictures: a long
// item, an indented one, a return, a non-taxable and a reduced-rate line.
inline print::SlipSnapshot pictureSlip() {
    auto slip = baseSlip({
        {"", "ステンレス六角ボルト M8×30", "M8", "200", "本", "18.5", "", "3700", ""},
        {"8", "　　梱包用 緩衝材（軽減税率対象外の例ではない）", "", "2.5", "kg", "1234.5", "", "3086", ""},
        {"1", "運送料", "", "1", "式", "1500", "", "1500", ""},
        {"", "返品 ナット M8", "", "-20", "個", "12", "", "-240", ""},
        {"", QString("非常に長い品名の例で二行に分かれる商品説明テキスト").repeated(3), "", "1", "個", "1000",
         "", "1000", ""},
        {"", "ワッシャー", "", "1000", "個", "3.25", "", "3250", ""},
    });
    slip.name2 = "購買部";
    slip.logo = QImage(240, 90, QImage::Format_RGB32);
    slip.logo.fill(QColor(220, 230, 250));
    return slip;
}

// The issuer, the bank and the punch mark of those pictures.
inline const QString kPictureIni =
    "[社名]=株式会社みるそか\r\n[支店]=東京営業所\r\n[〒]=〒100-0005\r\n"
    "[住所]=東京都千代田区丸の内1-2-3\r\n[住所2]=みるそかビル5F\r\n[tel]=TEL 03-1234-5678\r\n"
    "[fax]=FAX 03-1234-5679\r\n[TEXT1]=確かな品質を、確かな価格で\r\n[TEXT2]=毎度ありがとうございます\r\n"
    "[振込先]=みるそか銀行 丸の内支店\r\n[口座番号]=普通 1234567\r\n[名義]=ｶ)ﾐﾙｿｶ\r\n"
    "[パンチ穴線]=1\r\n";

// Every text op of a page whose text is exactly text, and the first one.
inline std::vector<preview::TextOp> textOps(const preview::RecordedPage& page, const QString& text) {
    std::vector<preview::TextOp> out;
    for (const auto& t : page.texts())
        if (t.text == text) out.push_back(t);
    return out;
}
inline std::optional<preview::TextOp> firstTextOp(const preview::RecordedPage& page, const QString& text) {
    const auto found = textOps(page, text);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// Every operation of a page as a line of text (size and resolution first),
// for comparing two recordings of the same page whole.
inline QStringList describePage(const preview::RecordedPage& page) {
    const auto picture = [](const QImage& i) {
        return i.isNull() ? size_t(0) : qHashBits(i.constBits(), size_t(i.sizeInBytes()));
    };
    const auto pen = [](const platform::CanvasPen& p) {
        return QStringLiteral("pen %1 %2 %3").arg(p.color.name()).arg(p.width).arg(int(p.style));
    };
    const auto brush = [&picture](const platform::CanvasBrush& b) {
        return QStringLiteral("brush %1 %2 %3").arg(b.color.name()).arg(int(b.style)).arg(picture(b.pattern));
    };
    QStringList out{QStringLiteral("page %1x%2 %3x%4 dpi")
                        .arg(page.size().width())
                        .arg(page.size().height())
                        .arg(page.dpiX())
                        .arg(page.dpiY())};
    for (const auto& op : page.ops()) {
        if (const auto* t = std::get_if<preview::TextOp>(&op))
            out << QStringLiteral("text %1,%2 %3 %4 %5 %6 %7 %8")
                       .arg(t->at.x())
                       .arg(t->at.y())
                       .arg(t->text, t->font.name)
                       .arg(t->font.height)
                       .arg(t->font.bold)
                       .arg(t->font.color.name())
                       .arg(t->font.widthScale)
                << brush(t->brush);
        else if (const auto* l = std::get_if<preview::LineOp>(&op))
            out << QStringLiteral("line %1,%2 %3,%4 ")
                           .arg(l->from.x())
                           .arg(l->from.y())
                           .arg(l->to.x())
                           .arg(l->to.y()) +
                       pen(l->pen);
        else if (const auto* r = std::get_if<preview::RectOp>(&op))
            out << QStringLiteral("rect %1,%2 %3x%4 corner %5x%6 ")
                           .arg(r->rect.x())
                           .arg(r->rect.y())
                           .arg(r->rect.width())
                           .arg(r->rect.height())
                           .arg(r->corner.width())
                           .arg(r->corner.height()) +
                       pen(r->pen) + ' ' + brush(r->brush);
        else if (const auto* f = std::get_if<preview::FillOp>(&op))
            out << QStringLiteral("fill %1,%2 %3x%4 ")
                           .arg(f->rect.x())
                           .arg(f->rect.y())
                           .arg(f->rect.width())
                           .arg(f->rect.height()) +
                       brush(f->brush);
        else if (const auto* i = std::get_if<preview::ImageOp>(&op))
            out << QStringLiteral("image %1,%2 %3x%4 %5")
                       .arg(i->target.x())
                       .arg(i->target.y())
                       .arg(i->target.width())
                       .arg(i->target.height())
                       .arg(picture(i->image));
    }
    return out;
}

// Saves a recorded page drawn at size as a PNG in the working folder for a
// person to look at; how many of the sampled pixels of the file read back
// are inked (0 when it could not be written).
inline int savePagePicture(const preview::RecordedPage& page, const QSize& size, const QString& name) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        page.draw(painter, image.rect());
    }
    const QString path = QDir::current().filePath(name);
    if (!image.save(path)) return 0;
    const QImage back(path);
    int inked = 0;
    for (int y = 0; y < back.height(); y += 4)
        for (int x = 0; x < back.width(); x += 4)
            if ((back.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++inked;
    return inked;
}

struct Sheet {
    preview::RecordedPage page{QSize(print::kLogicalWidth, print::kLogicalHeightA4), kDpi, kDpi};
    preview::RecordingCanvas canvas{page};
    print::LogicalPage logical =
        print::makeLogicalPage(QSize(print::kLogicalWidth, print::kLogicalHeightA4), print::kLogicalHeightA4);

    std::vector<preview::TextOp> texts() const { return page.texts(); }
    // Every text op whose text is exactly text.
    std::vector<preview::TextOp> all(const QString& text) const { return textOps(page, text); }
    std::optional<preview::TextOp> find(const QString& text) const { return firstTextOp(page, text); }
    bool has(const QString& text) const { return find(text).has_value(); }
    // The texts drawn whose top-left corner lies in the box.
    QStringList textsIn(const QRect& box) const {
        QStringList out;
        for (const auto& t : page.texts())
            if (box.contains(t.at)) out << t.text;
        return out;
    }
    // The text ops whose top-left corner lies in the box.
    std::vector<preview::TextOp> opsIn(const QRect& box) const {
        std::vector<preview::TextOp> out;
        for (const auto& t : page.texts())
            if (box.contains(t.at)) out.push_back(t);
        return out;
    }
    std::vector<preview::RectOp> rects() const {
        std::vector<preview::RectOp> out;
        for (const auto& op : page.ops())
            if (const auto* r = std::get_if<preview::RectOp>(&op)) out.push_back(*r);
        return out;
    }
    // Where the text of op ends, in its own font.
    int rightEdge(const preview::TextOp& op) const {
        platform::Canvas& c = const_cast<preview::RecordingCanvas&>(canvas);
        const platform::CanvasFont keep = c.font;
        c.font = op.font;
        const int w = c.textWidth(op.text);
        c.font = keep;
        return op.at.x() + w;
    }
    // Saves the page at half size as a PNG in the working folder for a
    // person to look at; how many of the sampled pixels of the file read
    // back are inked (0 when it could not be written).
    int savePicture(const QString& name) const {
        return savePagePicture(page, QSize(print::kLogicalWidth / 2, print::kLogicalHeightA4 / 2), name);
    }
    // Where the pictures were drawn.
    std::vector<QRect> images() const {
        std::vector<QRect> out;
        for (const auto& op : page.ops())
            if (const auto* i = std::get_if<preview::ImageOp>(&op)) out.push_back(i->target);
        return out;
    }
    std::vector<preview::LineOp> lines() const {
        std::vector<preview::LineOp> out;
        for (const auto& op : page.ops())
            if (const auto* l = std::get_if<preview::LineOp>(&op)) out.push_back(*l);
        return out;
    }
};

// A priced line whose price and amount are amount.
inline Line amountLine(const char* mark, const char* amount) {
    return Line{mark, "品", "", "1", "", amount, "", amount, ""};
}

// "L<from> ... L<to>", the line marks of those rows.
inline QString rowsText(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("L%1").arg(i);
    return out.join(' ');
}

// The totals band of a line-layout slip whose boxes start at top (LU): the
// figures under the net, tax and total boxes by their right edges on the
// line 30 below ("" where none is drawn), the boxes, and the captions.
inline std::array<QString, 3> bandFigures(const Sheet& sheet, int top) {
    const int rights[] = {1760, 2210, 2670};
    std::array<QString, 3> out;
    for (const auto& t : sheet.opsIn(QRect(1200, top + 30, 1600, 1)))
        for (int b = 0; b < 3; ++b)
            if (sheet.rightEdge(t) == rights[b]) out[std::size_t(b)] += t.text;
    return out;
}
inline int bandBoxes(const Sheet& sheet, int top) {
    int boxes = 0;
    for (const auto& r : sheet.rects())
        if (r.rect.top() == top && r.rect.height() == 120) ++boxes;
    return boxes;
}
inline QStringList bandCaptions(const Sheet& sheet, int top) {
    QStringList labels;
    for (const auto& t : sheet.opsIn(QRect(1300, top + 8, 1000, 51)))
        if (t.at.y() == top + 8 || t.at.y() == top + 58) labels << t.text;
    return labels;
}

// One row of a totals table: a slip of the lines in the tax mode (order
// forms with the order amounts 1,000 net and gross) and the figures its
// band shows.
struct TotalsCase {
    const char* description;
    QChar kind;
    int taxMode;
    std::vector<Line> lines;
    const char* ini;
    bool zeroPrn;
    std::array<QString, 3> figures;
};
inline print::SlipSnapshot totalsSlip(const TotalsCase& c) {
    auto slip = baseSlip(c.lines);
    slip.taxMode = c.taxMode;
    slip.zeroPrn = c.zeroPrn;
    slip.orderNet = slip::moneyFromWhole(1000);
    slip.orderGross = slip::moneyFromWhole(1000);
    return slip;
}

// Where the column line at 1600 ends, and how many rules run across the
// whole frame at y.
struct LastRowRules {
    int columnBottom = 0;
    int fullLines = 0;
};
inline LastRowRules lastRowRules(const Sheet& sheet, int y) {
    LastRowRules out;
    for (const auto& l : sheet.lines()) {
        if (l.from.x() == 1600 && l.to.x() == 1600) out.columnBottom = l.to.y();
        if (l.from.y() == y && l.to.y() == y && l.from.x() == 250 && l.to.x() == 2700) ++out.fullLines;
    }
    return out;
}

} // namespace print_fixture
