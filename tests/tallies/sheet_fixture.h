#pragma once
// Tally sheets drawn on a recorder whose page is the logical page itself
// (scale 1: pixels are units, at the resolution of an A4 sheet 4066 pixels
// across), and what a test reads of the recorded pages.
#include "preview/page_recorder.h"
#include "print/page_sink.h"
#include "print/print_fixture.h"
#include "tallies/tally_page.h"
#include "tallies/tally_sheets.h"

#include <QSize>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace sheet_fixture {

constexpr int kDpi = 348;

// The canvas font height of a point size at that resolution.
inline int px(int points) {
    return -(points * kDpi + 36) / 72;
}

inline preview::PrinterPageInfo logicalPage() {
    preview::PrinterPageInfo info;
    info.DpiX = info.DpiY = kDpi;
    info.PaperWidthPx = info.PrintableWidthPx = tallies::kSheetWidth;
    info.PaperHeightPx = info.PrintableHeightPx = tallies::kSheetHeight;
    return info;
}

struct RecordedSheet {
    preview::TPrintPreview recorder{logicalPage};
    // Runs draw on a sink over the recorder with the logical page's size.
    explicit RecordedSheet(const std::function<bool(print::PageSink&, const QSize&)>& draw) {
        print::RecorderSink sink(recorder);
        EXPECT_TRUE(draw(sink, QSize(tallies::kSheetWidth, tallies::kSheetHeight)));
    }
    int pages() const { return recorder.PageCount(); }
    std::vector<preview::TextOp> texts(int page) const { return recorder.GetPage(page).texts(); }
    // The texts whose top-left corner lies in the column [x1, x2) and
    // between the rows top and bottom of the page, from the top down.
    QStringList column(int page, int x1, int x2, int top, int bottom) const {
        std::vector<preview::TextOp> ops = texts(page);
        std::stable_sort(ops.begin(), ops.end(),
                         [](const auto& a, const auto& b) { return a.at.y() < b.at.y(); });
        QStringList out;
        for (const auto& t : ops)
            if (t.at.x() >= x1 && t.at.x() < x2 && t.at.y() > top && t.at.y() < bottom) out << t.text;
        return out;
    }
    std::optional<preview::TextOp> find(int page, const QString& text) const {
        for (const auto& t : texts(page))
            if (t.text == text) return t;
        return std::nullopt;
    }
    std::vector<preview::LineOp> rulesAt(int page, int y) const {
        std::vector<preview::LineOp> out;
        for (const auto& op : recorder.GetPage(page).ops())
            if (const auto* l = std::get_if<preview::LineOp>(&op))
                if (l->from.y() == y && l->to.y() == y) out.push_back(*l);
        return out;
    }
    int savePicture(const QString& name) const {
        return print_fixture::savePagePicture(
            recorder.GetPage(0), QSize(tallies::kSheetWidth / 2, tallies::kSheetHeight / 2), name);
    }
};

// A sheet of the list for April 2020, printed on 2020-05-07, with the
// slip window's captions and the shape column shown.
inline tallies::SheetInput inputOf(const tallies::TallyList& list) {
    tallies::SheetInput in;
    in.list = list;
    in.periodStart = QDate(2020, 4, 1);
    in.periodEnd = QDate(2020, 4, 30);
    in.today = QDate(2020, 5, 7);
    in.slipCaptions = {"№",    "類",   "品名",   "",     "形状・寸法", "数量",
                       "単位", "単価", "原単価", "金額", "原価計"};
    in.shapeColumnShown = true;
    return in;
}

} // namespace sheet_fixture
