// The statement window's grid: set-up, the rows of the statement shown,
// drawing, the column-width file, the row helpers and the grid commands.
#include "controls/list_window.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/slip_window.h"
#include "platform/canvas.h"
#include "platform/dialog_hook.h"
#include "platform/picture_format.h"
#include "statements/tkvo.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <stdexcept>

namespace statements {
namespace {

const QString kWidthFile = QStringLiteral("kvo_cell.ixi");
// One width per column, in the order of the captions in buildGrid, which reads an entry for each
// of the kGridColumns columns; a new column needs one here too. The two columns without a caption,
// 3 and 13, are the ones at -1.
const QVector<int> kDefaultWidths = {25, 70, 60, -1, 286, 118, 50, 40, 60, 60, 70, 70, 39, -1};
// Counts the caption row: 23 leaves rows 1 to 22 for the statement.
constexpr int kStartRows = 23;

const QColor kFixed(0x80, 0x80, 0xFF);
const QColor kStripe(0xDF, 0xDF, 0xFF);
const QColor kTotalRow(0xFF, 0xEE, 0xDD);

} // namespace

// The order counts here: the captions and widths are set before sectionResized is connected, so
// that setting the first widths does not call fitToColumns, and gridRows_ gets its first value
// before showRows, which only raises it.
void TKVO::buildGrid() {
    SG0 = new controls::StringGrid(kGridColumns, this);
    SG0->setGeometry(20, 211, 980, 300);
    SG0->setFixedColor(kFixed);
    SG0->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG0->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG0->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SG0->setToolTip(QStringLiteral("右クリックでサブメニュー、セルサイズ変更可"));
    // The captions of columns 4 and 5 can be replaced from the print settings; an empty value
    // keeps the built-in caption.
    const QString item = print_.value(QStringLiteral("[品名の変更]="));
    const QString shape = print_.value(QStringLiteral("[形状]="));
    const QString captions[kGridColumns] = {QStringLiteral("№"),
                                            QStringLiteral("日付"),
                                            QStringLiteral("伝票№"),
                                            QString(),
                                            item.isEmpty() ? QStringLiteral("品名") : item,
                                            shape.isEmpty() ? QStringLiteral("形状・寸法") : shape,
                                            QStringLiteral("数量"),
                                            QStringLiteral("単位"),
                                            QStringLiteral("単価"),
                                            QStringLiteral("原単価"),
                                            QStringLiteral("金額"),
                                            QStringLiteral("原価計"),
                                            QStringLiteral("率"),
                                            QString()};
    for (int c = 0; c < kGridColumns; ++c) {
        SG0->setCells(c, 0, captions[c]);
        SG0->setColWidth(c, kDefaultWidths[c]);
    }
    gridRows_ = kStartRows;
    showRows();
    SG0->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                             controls::StringGrid::DrawState state) {
        drawCell(canvas, col, row, rect, state.fixed);
    };
    connect(SG0->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitToColumns(); });

    PopupMenu1 = new QMenu(this);
    SV1 = PopupMenu1->addAction(QStringLiteral("TSV出力"), this, &TKVO::SV1Click);
    N1 = PopupMenu1->addAction(QStringLiteral("品名ソート"), this, &TKVO::N1Click);
    // Qt sends customContextMenuRequested only under this policy. For a scrolling view the point
    // it passes is relative to the viewport, hence the mapping from there and not from the grid
    // itself.
    SG0->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG0, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(SG0->viewport()->mapToGlobal(at)); });
}

// The caption row is included, so the last row's index is one less.
int TKVO::gridRows() const {
    return gridRows_;
}

QString TKVO::cellText(int col, int row) const {
    // Grid row 1 is statement row 0. With three rows loaded, row 3 reads rows[2], while row 4
    // gives "4" in the kNumber column and an empty text in the others.
    if (row >= 1 && row <= statement_.rows.size()) return statement_.rows[row - 1].cells[col];
    return col == kNumber ? QString::number(row) : QString();
}

void TKVO::showRows() {
    // The grid grows with the rows and never shrinks.
    gridRows_ = std::max(gridRows_, static_cast<int>(statement_.rows.size()) + 1);
    // After a statement of 40 rows the grid has 41; a following one of 5 rows keeps the 41, and
    // cellText blanks the rest except for their numbers.
    SG0->setRowTexts(gridRows_, [this](int col, int row) { return cellText(col, row); });
}

// ---------------------------------------------------------------- drawing

void TKVO::drawCell(QPainter& canvas, int col, int row, const QRect& rect, bool fixed) {
    // The text comes from the grid, not from statement_, so a change to the rows shows only after
    // showRows has passed it on.
    const QString text = SG0->cells(col, row);
    if (fixed) {
        canvas.setPen(Qt::white);
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
        return;
    }
    const mainwindow::GridColours& colours = mainwindow::gridColours();
    const bool total = SG0->cells(kMarker, row) == kTotalRowMarker;
    const bool selected = row == SG0->Row();
    // Later assignments win: the selected row's yellow covers the total row's colour, which covers
    // the stripe of the even rows. The text colour below follows the same order.
    QColor back = Qt::white;
    if (row % 2 == 0) back = kStripe;
    if (total) back = kTotalRow;
    if (selected) back = Qt::yellow;
    canvas.fillRect(rect, back);
    canvas.setBrush(back);
    QColor fore = Qt::black;
    // columnFont has no entry for column 0, so grid columns 1 to 11 take entries 0 to 10; the
    // columns outside that range stay black.
    if (col >= 1 && col <= 11) fore = mainwindow::toQColor(colours.columnFont[col - 1]);
    if (total) fore = Qt::blue;
    if (selected) fore = Qt::black;
    canvas.setPen(fore);
    try {
        switch (col) {
        case kQuantity:
        case kPrice:
        case kUnitCost:
        case kAmount:
        case kCostTotal:
            mainwindow::SlipWindow::MIGIYOSE(canvas, rect, main_.STR_COMMA(text));
            break;
        case kDate:
        case kSlipNumber:
        case kUnit:
            mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
            break;
        case kRatio:
            mainwindow::SlipWindow::CENTERPAR(canvas, rect, text);
            break;
        default:
            // The clip keeps a long text out of the next cell; the restore takes it off again, as
            // the same painter goes on to draw other cells.
            canvas.save();
            canvas.setClipRect(rect);
            // The tax row's "\" mark shows as the yen sign, as on paper.
            canvas.drawText(rect.adjusted(2, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                            platform::drawnText(text));
            canvas.restore();
            break;
        }
    } catch (const std::invalid_argument&) {
        // A figure that is no number is not shown.
        canvas.fillRect(rect, back);
    }
}

void TKVO::fitToColumns(bool windowToo) {
    // Resizing the window or its columns in here can lead back to this method; fitting_ stops the
    // second entry. Both early returns skip FRESIZE as well.
    if (CREATE_FLG || fitting_) return;
    fitting_ = true;
    const int gridWidth = controls::gridWidthForShownColumns(*SG0);
    const int frame = controls::frameExtent(this).width();
    // Never narrower than its controls need, within the work area.
    const int area = controls::workAreaSize().width();
    // controlsWidth_ is worked out in placeControls, which has to run first for this limit to fit
    // the controls.
    setMinimumWidth(std::min(controlsWidth_, area - frame));
    if (windowToo) {
        const int own = std::max(gridWidth + kGridMargins, controlsWidth_);
        controls::keepContentWidth(this, own);
        // The work area limits the window with its frame, while width() and resize() leave the
        // frame out. With own 1000, frame 16 and area 1010, outer is 1010 and the window becomes
        // 994 wide.
        const int outer = std::min(own + frame, area);
        if (width() != outer - frame) resize(outer - frame, height());
    }
    fitting_ = false;
    FRESIZE();
}

// ---------------------------------------------------------------- width file

void TKVO::CELL_WIDTH_SET() {
    controls::readGridWidths(*SG0, settingsFile(kWidthFile), kGridColumns, kDefaultWidths);
    // Column 13 goes back to -1 whatever width the file held for it.
    SG0->setColWidth(13, -1);
}

bool TKVO::CELL_WIDTH() {
    return controls::writeGridWidths(*SG0, settingsFile(kWidthFile));
}

// ---------------------------------------------------------------- row helpers

void TKVO::SG_CLEAR() {
    // Only the rows go: the customer, the period and the amounts in statement_ stay, and callers
    // that want those reset do it themselves.
    statement_.rows.clear();
    showRows();
}

bool TKVO::KARA_CHK(int row) const {
    // Starts at 1 because cellText supplies a number even for rows past the statement's end, which
    // would otherwise count as filled.
    for (int c = 1; c < kGridColumns; ++c)
        if (!cellText(c, row).isEmpty()) return false;
    return true;
}

int TKVO::END_GYO() const {
    return lastFilledRow(statement_.rows);
}

void TKVO::Sort5(int col) {
    // Reorders the statement's own rows, not just the view: statementSheet hands them to a later
    // print in this order, and the old order comes back only by loading the customer again.
    sortRows(statement_.rows, col);
    showRows();
}

QString TKVO::CAMMA(const QString& text) {
    return platform::groupThousands(text);
}

// ---------------------------------------------------------------- grid commands

void TKVO::SpeedButton3Click() {
    // Setting the cell that is already current changes nothing in Qt, so from row 1 the cursor
    // steps to row 2 and back, which brings the row into view again. More than two grid rows are
    // needed for row 2 to exist. The column is held to 1 or above, off the number column.
    if (SG0->Row() == 1 && gridRows() > 2) SG0->setCurrentCell(std::max(SG0->Col(), 1), 2);
    SG0->setCurrentCell(std::max(SG0->Col(), 1), 1);
    SG0->setFocus();
}

void TKVO::SpeedButton7Click() {
    // This is the grid's last row, not the statement's: with the starting 23 rows it is row 22,
    // even if only five are filled.
    const int last = gridRows() - 1;
    // The same step aside as in SpeedButton3Click; last > 1 keeps it from landing on the caption
    // row.
    if (SG0->Row() == last && last > 1) SG0->setCurrentCell(std::max(SG0->Col(), 1), last - 1);
    SG0->setCurrentCell(std::max(SG0->Col(), 1), last);
    SG0->setFocus();
}

void TKVO::N1Click() {
    if (!platform::askYesNo(
            QStringLiteral("『 商品名でソート 』します。\r\nこれは『 TSVファイル 』出力用です。 "
                           "\r\n小計や空白行もソートしてしまいます。"),
            QStringLiteral("確認"), kOwnerTag))
        return;
    Sort5(kItem);
}

} // namespace statements
