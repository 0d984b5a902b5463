#pragma once
// A slip grid in memory for the computation: row 0 holds the captions,
// rows 1.. the lines.
#include "slip/slip_compute.h"

#include <QStringList>
#include <vector>

namespace memory_slip {

struct Line {
    QString mark, qty, price, cost;
};

class MemorySlip : public slip::SlipCells {
public:
    explicit MemorySlip(const std::vector<Line>& lines = {})
        : rows_(lines.size() + 1, QStringList(12, QString())) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            setLine(static_cast<int>(i) + 1, lines[i]);
        writes = 0;
    }
    void setLine(int row, const Line& l) {
        if (row >= rowCount()) rows_.resize(static_cast<std::size_t>(row) + 1, QStringList(12, QString()));
        rows_[static_cast<std::size_t>(row)][hikazei] = l.mark;
        rows_[static_cast<std::size_t>(row)][skazu] = l.qty;
        rows_[static_cast<std::size_t>(row)][tanka] = l.price;
        rows_[static_cast<std::size_t>(row)][gentan] = l.cost;
    }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    QString cell(int col, int row) const override { return rows_.at(static_cast<std::size_t>(row)).at(col); }
    void setCell(int col, int row, const QString& text) override {
        rows_[static_cast<std::size_t>(row)][col] = text;
        ++writes;
    }
    void productOverflow() override { ++overflows; }

    int writes = 0;
    int overflows = 0;

private:
    std::vector<QStringList> rows_;
};

// The computation's settings of a slip of that day, rate index, tax mode
// and rounding mode, with the rate fields of the rate index.
inline slip::KeisanSettings settingsOf(int date, int rateIndex, int taxMode = slip::kSotozei,
                                       int hasuu = slip::kKirisute) {
    slip::KeisanSettings s;
    s.date = date;
    s.rateIndex = rateIndex;
    s.taxMode = taxMode;
    s.hasuu = hasuu;
    s.zeiritu = slip::rateOfIndex(rateIndex);
    s.zeikomiRitu = slip::multiplierOfIndex(rateIndex);
    return s;
}

} // namespace memory_slip
