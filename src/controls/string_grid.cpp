#include "controls/string_grid.h"

#include <QHeaderView>

namespace controls {

StringGrid::StringGrid(int colCount, QWidget* parent) : QTableWidget(parent) {
    setColumnCount(colCount);
    for (int c = 0; c < colCount; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem());
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setFixedHeight(defaultRowHeight_);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void StringGrid::setRowCount(int rowsIncludingCaption) {
    QTableWidget::setRowCount(std::max(0, rowsIncludingCaption - 1));
}

QString StringGrid::cells(int col, int row) const {
    if (row == 0) {
        const QTableWidgetItem* h = horizontalHeaderItem(col);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* it = item(row - 1, col);
    return it ? it->text() : QString();
}

void StringGrid::setCells(int col, int row, const QString& text) {
    if (col < 0 || col >= columnCount()) return;
    if (row == 0) {
        horizontalHeaderItem(col)->setText(text);
        return;
    }
    if (row < 1 || row > rowCount()) return;
    QTableWidgetItem* it = item(row - 1, col);
    if (!it) {
        if (text.isEmpty()) return;
        it = new QTableWidgetItem();
        setItem(row - 1, col, it);
    }
    it->setText(text);
}

int StringGrid::colWidth(int col) const {
    return isColumnHidden(col) ? -1 : columnWidth(col);
}

void StringGrid::setColWidth(int col, int width) {
    if (width < 0) {
        setColumnHidden(col, true);
        return;
    }
    setColumnHidden(col, false);
    setColumnWidth(col, width);
}

void StringGrid::setDefaultRowHeight(int h) {
    defaultRowHeight_ = h;
    verticalHeader()->setDefaultSectionSize(h);
    horizontalHeader()->setFixedHeight(h);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, h);
}

void StringGrid::setCurrentCell(int col, int row) {
    if (row >= 1 && row <= rowCount()) QTableWidget::setCurrentCell(row - 1, col);
}

} // namespace controls
