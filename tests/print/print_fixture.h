#pragma once
// Slips drawn on a page of the logical size (scale 1, so device pixels are
// logical units) and looked up by their texts.
#include "preview/page_recorder.h"
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/slip_snapshot.h"
#include "slip/subtotals.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace print_fixture {

// About the resolution of a real A4 sheet of 2878 pixels across.
inline constexpr int kDpi = 348;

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

struct Sheet {
    preview::RecordedPage page{QSize(print::kLogicalWidth, print::kLogicalHeightA4), kDpi, kDpi};
    preview::RecordingCanvas canvas{page};
    print::LogicalPage logical =
        print::makeLogicalPage(QSize(print::kLogicalWidth, print::kLogicalHeightA4), print::kLogicalHeightA4);

    std::vector<preview::TextOp> texts() const { return page.texts(); }
    // Every text op whose text is exactly text.
    std::vector<preview::TextOp> all(const QString& text) const {
        std::vector<preview::TextOp> out;
        for (const auto& t : page.texts())
            if (t.text == text) out.push_back(t);
        return out;
    }
    std::optional<preview::TextOp> find(const QString& text) const {
        const auto found = all(text);
        if (found.empty()) return std::nullopt;
        return found.front();
    }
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
    std::vector<preview::LineOp> lines() const {
        std::vector<preview::LineOp> out;
        for (const auto& op : page.ops())
            if (const auto* l = std::get_if<preview::LineOp>(&op)) out.push_back(*l);
        return out;
    }
};

} // namespace print_fixture
