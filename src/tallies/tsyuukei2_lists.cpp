// The period tally window's lists: building the sales list, the per-person
// tally and the item tally into their grids, the popup sorts, the stored
// widths, and how the grids draw their cells and take their keys.
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/ui_services.h"
#include "tallies/tsyuukei2.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <stdexcept>

namespace tallies {
namespace {

// Fills three grids, SG1, SGT and SGH, each backed by its own TallyList member that listOf finds
// by grid pointer. A button click shows one grid, builds or merges its list, sets the column
// widths and then fits the window to them, in that order. SG1 and SGT are built from the database
// by URI_ITIRAN, which records the result in lastBuilt_; SGH is merged from that list without a
// query of its own. Sorting, painting and key handling then work on the list and grid in view.
const QString kSalesWidths = QStringLiteral("uriage_kei_cell");
const QString kPersonWidths = QStringLiteral("tanto_kei_cell");
const QString kItemWidths = QStringLiteral("hinmei_kei_cell");

const QColor kTotalRow(187, 255, 187);
const QColor kStripe(223, 223, 255);
const QColor kNavy(0, 0, 128);

// The columns the item tally does not show.
const int kItemHidden[] = {1, 2, 7, 8, 11, 13, 14, 16, 17, 18};

QColor fixedFontColour() {
    return mainwindow::toQColor(mainwindow::gridColours().fixedFont);
}

// The slip grid's font colour of a column 1..11.
QColor columnColour(int col) {
    return mainwindow::toQColor(mainwindow::gridColours().columnFont[std::size_t(col - 1)]);
}

void leftText(QPainter& canvas, const QRect& rect, int dx, const QString& text) {
    canvas.save();
    canvas.setClipRect(rect);
    canvas.drawText(rect.adjusted(dx, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    canvas.restore();
}

} // namespace

// Matches by pointer: a grid that is neither SGT nor SGH gets sales_. The reference is to the
// member itself, so assigning through it replaces the window's list.
TallyList& TSYUUKEI2::listOf(const controls::StringGrid* grid) {
    return grid == SGT ? persons_ : grid == SGH ? items_ : sales_;
}

const TallyList& TSYUUKEI2::listOf(const controls::StringGrid* grid) const {
    return grid == SGT ? persons_ : grid == SGH ? items_ : sales_;
}

// isVisibleTo asks whether the grid would show if the window did, so the answer also holds while
// the window itself is hidden. SG1 is the fallback when neither other grid is shown.
controls::StringGrid* TSYUUKEI2::gridOnView() const {
    if (SGH->isVisibleTo(this)) return SGH;
    if (SGT->isVisibleTo(this)) return SGT;
    return SG1;
}

TallyCaptionSource TSYUUKEI2::captionSource() const {
    TallyCaptionSource s;
    // The key is passed whole, brackets and equals sign included, so it must match the stored
    // spelling exactly.
    const auto ini = [this](const char* key) { return print_.value(QString::fromUtf8(key)); };
    s.item = ini("[品名の変更]=");
    s.shape = ini("[形状]=");
    s.qty = ini("[数量]=");
    s.unit = ini("[単位]=");
    s.price = ini("[単価]=");
    s.amount = ini("[金額]=");
    // Only the exact text "1" turns the ratio on; an empty or other value leaves it off.
    s.profitRatio = ini("[利益率]=") == QStringLiteral("1");
    for (int c = 0; c <= 11; ++c)
        s.slipCaptions << main_.slipCaption(c);
    s.shapeShown = main_.shapeColumnShown();
    return s;
}

// ---------------------------------------------------------------- building

int TSYUUKEI2::emptyRowsOf(const controls::StringGrid* grid) const {
    // The max keeps a row height of 0 from dividing by zero. A grid 500 high with rows of 20 gives
    // 25 + 2 = 27 rows, so the view is filled with some to spare.
    return grid->height() / std::max(1, grid->defaultRowHeight()) + 2;
}

void TSYUUKEI2::showRows(controls::StringGrid* grid) {
    const TallyList& list = listOf(grid);
    // The captions are put into row 0 cell by cell; value() gives an empty text where the list has
    // no such row or column, so an empty list is harmless here.
    for (int c = 0; c < kTallyColumns; ++c)
        grid->setCells(c, 0, list.rows.value(0).value(c));
    // The longer of the two wins: 10 list rows in a view of 27 give 27 grid rows, 300 list rows
    // give 300.
    const int rows = std::max<int>(emptyRowsOf(grid), int(list.rows.size()));
    // The callback refers to the member list rather than a copy, so it reads whatever the list
    // holds when it is called. Below the list, with fixedRows at 2, grid row 5 is numbered 5 - 2 +
    // 1 = 4.
    grid->setRowTexts(rows, [&list](int col, int row) {
        if (row < list.rows.size()) return list.rows.at(row).value(col);
        // Rows below the list go on numbering.
        return col == 0 ? QString::number(row - list.fixedRows + 1) : QString();
    });
}

void TSYUUKEI2::showList(controls::StringGrid* grid) {
    for (controls::StringGrid* g : {SG1, SGT, SGH})
        if (g != grid) g->hide();
    // SGT and SGH take over SG1's place and size each time they are shown, so SG1's geometry is
    // the one to change.
    if (grid != SG1) grid->setGeometry(SG1->geometry());
    grid->show();
    grid->raise();
}

// Resets the grid's list to a caption row and an empty grand total, and with build false stops
// there. Otherwise it replaces that list by the one buildSalesList returns, for one customer if
// given. The stored widths are left to the caller, since the default widths are set here.
void TSYUUKEI2::URI_ITIRAN(controls::StringGrid* grid, bool build, const std::optional<QString>& customer) {
    // The item tally needs a built list, so its button stays hidden until the end of a build;
    // after a call with build false it remains hidden.
    HIN_BTN->hide();
    SGH->hide();
    grid->show();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setToolTip(QStringLiteral("右クリックでサブメニュー表示"));

    TallyList& list = listOf(grid);
    const TallyCaptionSource source = captionSource();
    list = TallyList();
    // These two rows are needed even for a build: the captions go into the request, and both rows
    // are what is shown if the build throws.
    list.rows << tallyCaptions(source) << QStringList(kTallyColumns, QString());
    list.rows[1][kItemCol] = kGrandTotalLabel;
    const QVector<int> widths = tallyDefaultWidths(source.shapeShown);
    for (int c = 0; c < kTallyColumns; ++c)
        grid->setColWidth(c, widths[c]);
    if (!build) {
        showRows(grid);
        return;
    }

    platform::setWaitCursor();
    grid->setUpdatesEnabled(false);
    SalesListRequest request;
    request.period = period();
    // Taken before the list is replaced below, because the captions live in the very list that is
    // assigned to.
    request.captions = list.rows.at(0);
    request.byPerson = grid == SGT;
    request.customer = customer;
    request.profitRatio = source.profitRatio;
    try {
        // If this throws, the assignment does not take place and the list keeps its caption and
        // total rows. The code after the catch runs either way, so that painting and the cursor
        // are restored.
        list = buildSalesList(query_, request);
    } catch (const std::exception&) {
        query_.SQL_TABLE.reset();
        platform::showNotice(QStringLiteral("Read Error(185)"), QStringLiteral("確認"), kOwnerTag);
    }
    showRows(grid);
    grid->setUpdatesEnabled(true);
    platform::restoreCursor();
    // A failed row is no exception: the returned list has already been shown, and the notice comes
    // on top once the cursor is back.
    if (list.outcome == TallyList::Outcome::RowFailed)
        platform::showNotice(QStringLiteral("データの読込みができませんでした。"), QStringLiteral("確認"),
                             kOwnerTag);
    // Points at sales_ or persons_ itself, so a later sort of that list is seen by the item tally
    // too.
    lastBuilt_ = &list;
    grid->setCurrentCell(1, list.fixedRows);
    grid->setFocus();
    HIN_BTN->show();
}

void TSYUUKEI2::URI_BTNClick() {
    showList(SG1);
    URI_ITIRAN(SG1, true);
    // Has to come after URI_ITIRAN, which puts the default widths on the columns, and before the
    // window is fitted to the result.
    COL_WIDTH_READ(SG1, kSalesWidths);
    fitWindowToColumns(SG1);
    URI_FLG = true;
}

void TSYUUKEI2::TAN_BTNClick() {
    showList(SGT);
    URI_ITIRAN(SGT, true);
    COL_WIDTH_READ(SGT, kPersonWidths);
    // The row number column follows SG1, whatever width was just read for it.
    SGT->setColWidth(0, SG1->colWidth(0));
    fitWindowToColumns(SGT);
    TAN_FLG = true;
}

void TSYUUKEI2::HIN_BTNClick() {
    showList(SGH);
    // placeRowPointer does nothing for this grid, so a pointer left from another list has to be
    // hidden here.
    YAJIP->hide();
    // The widths start as a copy of SG1's, then the columns the item tally leaves out are set to
    // -1, and the stored item widths are read last.
    for (int c = 0; c < kTallyColumns; ++c)
        SGH->setColWidth(c, SG1->colWidth(c));
    for (int c : kItemHidden)
        SGH->setColWidth(c, -1);
    COL_WIDTH_READ(SGH, kItemWidths);

    platform::setWaitCursor();
    SGH->setUpdatesEnabled(false);
    try {
        // lastBuilt_ must already be set; URI_ITIRAN shows HIN_BTN only after setting it. When
        // mergeItems throws, items_ keeps its former content.
        items_ = mergeItems(*lastBuilt_);
    } catch (const std::exception&) {
        platform::restoreCursor();
        platform::showNotice(QStringLiteral("Read Error(1455)"), QStringLiteral("確認"), kOwnerTag);
    }
    showRows(SGH);
    SGH->setUpdatesEnabled(true);
    platform::restoreCursor();
    SGH->setCurrentCell(3, 2);
    SGH->setFocus();
    fitGridWidth(SGH);
    HIN_FLG = true;
}

// ---------------------------------------------------------------- widths

void TSYUUKEI2::fitWindowToColumns(const controls::StringGrid* grid) {
    // Sums the shown columns with 2 pixels each for the grid line; hidden ones, at 0 or -1, are
    // left out. Widths of 100, 50 and 80 give 1 + 102 + 52 + 82 = 237.
    int s = 1;
    for (int c = 0; c < grid->ColCount(); ++c)
        if (grid->colWidth(c) > 0) s += grid->colWidth(c) + 2;
    const QSize area = controls::workAreaSize() - controls::frameExtent(this);
    // The window is widened here but not narrowed. With s at 900, a window 800 wide and the grid
    // at x 0 it becomes 915, unless the work area less the window frame is smaller.
    if (s + 20 > width()) resize(std::min(s + 15 + grid->x(), area.width()), height());
    fitGridWidth(const_cast<controls::StringGrid*>(grid));
}

// Gives the grid the width of its shown columns, cut to what the window leaves with 10 pixels free
// at the right: a window of 915 and a grid at x 0 leave 905. The window must therefore have its
// final width first.
void TSYUUKEI2::fitGridWidth(controls::StringGrid* grid) {
    const int wanted = controls::gridWidthForShownColumns(*grid);
    const int room = std::max(0, width() - grid->x() - 10);
    const int w = std::min(wanted, room);
    if (grid->width() != w) grid->resize(w, grid->height());
}

void TSYUUKEI2::resetWidths(const QString& name, const QString&) {
    if (!platform::askYesNo(QStringLiteral("グリッドのセル幅設定を初期化しますか？"), QStringLiteral("確認"),
                            kOwnerTag))
        return;
    const QString path = settingsFile(name + QStringLiteral(".ixi"));
    // The remembered widths are dropped only if the file was removed. The grid on view is not
    // touched; the change shows at the next build.
    const bool removed = platform::removeFileOf(path);
    // The lists built from now on take the design widths, as without a file.
    if (removed) widthsRead_.insert(name, platform::CellWidthRead{});
    platform::showNotice(removed ? QStringLiteral("初期化しました。") : QStringLiteral("初期化できませんでした。"),
                         QStringLiteral("確認"), kOwnerTag);
}

void TSYUUKEI2::URI_BTNMouseUp() {
    resetWidths(kSalesWidths, URI_BTN->text());
}

void TSYUUKEI2::TAN_BTNMouseUp() {
    resetWidths(kPersonWidths, TAN_BTN->text());
}

void TSYUUKEI2::HIN_BTNMouseUp() {
    resetWidths(kItemWidths, HIN_BTN->text());
}

// ---------------------------------------------------------------- sorts

void TSYUUKEI2::sortList(const controls::RowSort& sort) {
    controls::StringGrid* grid = gridOnView();
    // The item tally stays in the order mergeItems gave it.
    if (grid == SGH) return;
    TallyList& list = listOf(grid);
    // The preset order is copied so that its first row can be set to this list's: the caption and
    // total rows stay on top while the rows below them move.
    controls::RowSort s = sort;
    s.firstRow = list.fixedRows;
    controls::sortRows(list.rows, s);
    // The rows were reordered inside the list the grid's text callback refers to, so a repaint is
    // enough.
    grid->viewport()->update();
}

void TSYUUKEI2::N1Click() {
    sortList(itemOrder());
}

void TSYUUKEI2::N3Click() {
    sortList(customerCodeOrder());
}

void TSYUUKEI2::N2Click() {
    sortList(dateOrder());
}

// ---------------------------------------------------------------- drawing

void TSYUUKEI2::drawCell(controls::StringGrid* grid, QPainter& canvas, int col, int row, const QRect& rect,
                         bool selected) {
    const TallyList& list = listOf(grid);
    const bool items = grid == SGH;
    const auto cell = [&](int c) { return grid->cells(c, row); };
    const QString text = cell(col);
    // A figure grouped; a text that is no figure is drawn empty.
    const auto grouped = [this](const QString& t, bool* failed = nullptr) {
        // STR_COMMA throws on a text that is no number. The flag is only ever raised here, so
        // callers must start it at false.
        try {
            return main_.STR_COMMA(t);
        } catch (const std::invalid_argument&) {
            if (failed) *failed = true;
            return QString();
        }
    };
    const auto figure = [&](const QColor& pen) {
        canvas.setPen(pen);
        mainwindow::SlipWindow::MIGIYOSE(canvas, rect, grouped(text));
    };
    const auto rate = [&](const QColor& pen) {
        canvas.setPen(pen);
        try {
            mainwindow::SlipWindow::CENTERPAR(canvas, rect, text);
        } catch (const std::invalid_argument&) {
            // Both callers set the brush to the row's background first, so this leaves an empty
            // cell in the row's colour.
            canvas.fillRect(rect, canvas.brush());
        }
    };
    const auto centred = [&](const QColor& pen) {
        canvas.setPen(pen);
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
    };

    if (row == 0) {
        centred(fixedFontColour());
        return;
    }
    if (row < list.fixedRows) {
        canvas.setBrush(kTotalRow);
        canvas.fillRect(rect, kTotalRow);
        // The item tally has no person rows: only its grand total.
        const bool figures = items ? (col >= 8 && col <= 10) : (col >= 8 && col <= 11);
        if (figures) return figure(kNavy);
        // Row 1 is the grand total, whose label is centred by the next test; the total rows from 2
        // on have their text at the left.
        if (col == kItemCol && row > 1) {
            canvas.setPen(kNavy);
            return leftText(canvas, rect, 4, text);
        }
        if (col == kItemCol || col == kPriceCol) return centred(kNavy);
        if (col == kRateCol) return rate(kNavy);
        if (col == kPersonCol && !items) {
            canvas.setPen(Qt::black);
            return leftText(canvas, rect, 4, text);
        }
        return centred(fixedFontColour());
    }
    if (col == 0) {
        centred(fixedFontColour());
        return;
    }

    QColor back = row % 2 == 0 ? kStripe : QColor(Qt::white);
    // In the item tally the whole current row turns yellow, in the other lists only the selected
    // cell.
    const bool current = items ? row == grid->Row() : selected;
    if (current) back = Qt::yellow;
    canvas.setBrush(back);
    canvas.fillRect(rect, back);
    QColor pen = Qt::black;
    // columnColour indexes with col - 1 and has colours for 1 to 11 only, so the range test must
    // stay. The slip column takes its colour from the tax text below.
    if (!current && col >= 1 && col <= 11 && col != kSlipCol) pen = columnColour(col);
    if (col == kSlipCol) {
        const QString tax = cell(kTaxCol);
        pen = tax == QStringLiteral("内税")   ? QColor(Qt::blue)
              : tax == QStringLiteral("非税") ? QColor(Qt::red)
                                              : pen;
    }
    // The tax colours were chosen without regard to the cursor, so black is put back for the
    // yellow cell.
    if (current) pen = Qt::black;
    canvas.setPen(pen);

    switch (col) {
    case kQtyCol:
    case kPriceCol:
    case kUnitCostCol:
    case kAmountCol:
    case kCostCol:
    case kMarginCol: {
        // The item tally shows no margin; the cell keeps just its background.
        if (items && col == kMarginCol) return;
        // A quantity or price that is no figure leaves its amounts empty too.
        bool qtyBad = false, priceBad = false, costBad = false;
        // These three calls are made for their flags alone. A bad quantity empties amount and
        // cost, a bad price only the amount, a bad unit cost only the cost.
        grouped(cell(kQtyCol), &qtyBad);
        grouped(cell(kPriceCol), &priceBad);
        grouped(cell(kUnitCostCol), &costBad);
        const bool emptied =
            (col == kAmountCol && (qtyBad || priceBad)) || (col == kCostCol && (qtyBad || costBad));
        mainwindow::SlipWindow::MIGIYOSE(canvas, rect, emptied ? QString() : grouped(text));
        return;
    }
    case kDateCol:
    case kSlipCol:
    case kUnitCol:
    case kCodeCol:
    case kTaxCol:
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
        return;
    case kItemCol:
    case kShapeCol:
    case kCustomerCol:
        leftText(canvas, rect, 2, text);
        return;
    case kPersonCol:
        if (!items) leftText(canvas, rect, 2, text);
        return;
    case kRateCol:
        rate(pen);
        return;
    default:
        return;
    }
}

void TSYUUKEI2::placeRowPointer(controls::StringGrid* grid) {
    // The item tally has no row pointer, and without focus or on the caption row the pointer stays
    // as it was.
    if (grid == SGH || !grid->hasFocus() || grid->Row() < 1) return;
    const QRect cell = grid->cellRect(std::max(grid->Col(), 1), grid->Row());
    // The pointer's right edge lies 15 pixels inside the grid: with the grid at x 20 and a pointer
    // 24 wide it starts at 20 - 24 + 15 = 11.
    YAJIP->move(grid->x() - YAJIP->width() + 15, grid->y() + cell.top() + 3);
    YAJIP->raise();
    YAJIP->show();
}

// ---------------------------------------------------------------- keys

bool TSYUUKEI2::listKeyDown(controls::StringGrid* grid, QKeyEvent* e) {
    // True stops the key. That happens when the next column is hidden or past the end; the count
    // is tested first, so no width is asked for a missing column.
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter && e->key() != Qt::Key_Right) return false;
    const int next = grid->Col() + 1;
    return next >= grid->ColCount() || grid->colWidth(next) < 1;
}

bool TSYUUKEI2::itemKeyDown(QKeyEvent* e) {
    // The grid steps over hidden columns itself; the keys stop at the
    // item and the customer columns.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        // Both stops are ranges rather than single columns, so a cursor already beyond one of them
        // is held as well.
        return SGH->Col() >= kCustomerCol;
    case Qt::Key_Left:
        return SGH->Col() <= kItemCol;
    default:
        return false;
    }
}

} // namespace tallies
