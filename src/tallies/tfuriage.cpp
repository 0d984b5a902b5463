// The slip list window: loading, drawing, keys, opening and deleting
// slips, and its geometry and column-width files.
#include "tallies/tfuriage.h"

#include "controls/list_window.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/slip_open.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/window_files.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace tallies {
namespace {

// Both names are joined to the settings folder by settingsFile() with nothing put between, so the
// folder text has to end in its separator.
const QString kGeometryFile = QStringLiteral("URIAGE.ixi");
const QString kWidthFile = QStringLiteral("uriage_cell.ixi");
// "1" after this key means the old-number column is hidden; an empty value means it shows.
// readGeometry() and URIAGE_INI_WRITE() have to agree on that.
const QString kOldNumKey = QStringLiteral("[OLD_NUM]=");
// A width of -1 hides a column. The two zeros are filled in by fitNumberColumns() at each load,
// which also shrinks the name column, so widths stored for those three columns do not outlast a
// load.
const QVector<int> kDefaultWidths = {0, 80, 0, TFURIAGE::kDefaultNameWidth, 300, 80, 80, -1};
constexpr int kOldNumWidth = 80;
// Counts the caption row, so an empty list shows the numbers 1 to 27.
constexpr int kEmptyRows = 28;

const QColor kFixed(0x00, 0x00, 0xBF);
const QColor kStripe(0xE9, 0xF3, 0xF3);
const QColor kMarked(0x00, 0xFF, 0xFF);

} // namespace

const QString TFURIAGE::kOwnerTag = QStringLiteral("URIAGE");

// Builds the window but loads no slips: showEvent() does that. The grid has to exist before the
// width and geometry files are read into it, and the geometry comes second so that its old-number
// flag can hide a column the width file has just sized. KIDOU_FLG stays true until FormActivate()
// has run.
TFURIAGE::TFURIAGE(mainwindow::SlipWindow& main, bool customerFilter)
    : QWidget(nullptr, Qt::Window), KOKYAKU_SIBORI(customerFilter), main_(main),
      query_([&main] { return main.DB_CALL(); }, kOwnerTag) {
    setWindowTitle(QStringLiteral("売上一覧"));
    setObjectName(QStringLiteral("FURIAGE"));
    settingsFolder_ = main_.CALL_MYDOC_PATH();
    platform::registerOwnerWindow(kOwnerTag, this);
    move(0, 0);
    resize(981, 193);
    buildGrid();
    CELL_WIDTH_SET();
    readGeometry();
    // Read once here, so a change of this setting reaches a window made later, not one already
    // made.
    const platform::SettingsRead print = platform::SettingsRead::of(settingsFile(QStringLiteral("PRINT.ixi")));
    print.tellUnread();
    NAME2_FLG = print.value(QStringLiteral("[JUSYOTOKOKYAKU2]=")) == QStringLiteral("1");
    SGG->setFont(main_.slipGridFont());
    SGG->setDefaultRowHeight(main_.slipRowHeight());
    controls::setSmallestUsableRows(this, SGG);
    buildMenu();
    // The second function tells whether the first activation is still due; it turns false once
    // FormActivate() has cleared KIDOU_FLG.
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return KIDOU_FLG && isVisible(); });
}

TFURIAGE::~TFURIAGE() {
    // Another list may have registered itself under the same tag since, and its entry must stay.
    if (platform::ownerWindow(kOwnerTag) == this) platform::registerOwnerWindow(kOwnerTag, nullptr);
    // Covers a window destroyed without being closed. One that was never activated writes nothing,
    // as its size was not yet settled.
    if (!KIDOU_FLG && !settingsWrittenAtClose_) URIAGE_INI_WRITE();
}

QString TFURIAGE::settingsFile(const QString& name) const {
    return settingsFolder_ + name;
}

void TFURIAGE::buildGrid() {
    SGG = new controls::StringGrid(kSlipListColumns, this);
    SGG->setGeometry(0, 0, 979, 191);
    SGG->setFixedColor(kFixed);
    SGG->setSelectionBehavior(QAbstractItemView::SelectRows);
    const char* const captions[] = {"№",        "請求日", "請求№", "顧　　　客　　　名",
                                    "タイトル", "金　額", "旧№",   ""};
    for (int c = 0; c < kSlipListColumns; ++c) {
        SGG->setCells(c, 0, QString::fromUtf8(captions[c]));
        SGG->setColWidth(c, kDefaultWidths[c]);
    }
    // The same count as the rows given to the grid below, so rows 1 to 10 carry numbers until the
    // first load.
    numberedRows_ = 11;
    SGG->setRowTexts(11, [this](int col, int row) { return cellText(col, row); });
    SGG->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                             controls::StringGrid::DrawState state) {
        drawCell(canvas, col, row, rect, state.fixed);
    };
    SGG->OnKeyDown = [this](QKeyEvent* e) { return SGGKeyDown(e); };
    // With the input method on, Space reaches the grid as its text.
    SGG->OnInputMethodKey = [this] { toggleMarkAndStep(); };
    connect(SGG, &QTableWidget::cellDoubleClicked, this, [this] { SGGDblClick(); });
    // Fires for widths set in code as well as for those dragged by hand, which is why
    // fitToColumns() has its guards.
    connect(SGG->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitToColumns(); });
}

void TFURIAGE::buildMenu() {
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("閉じる"), this, &TFURIAGE::N1Click);
    N2 = PopupMenu1->addAction(QStringLiteral("旧№表示のON/OFF"), this, &TFURIAGE::N2Click);
    N4 = PopupMenu1->addAction(QStringLiteral("選択伝票の削除"), this, &TFURIAGE::N4Click);
    SGG->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid reports the point in its viewport's coordinates, so it is mapped from the viewport
    // and not from the grid.
    connect(SGG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(SGG->viewport()->mapToGlobal(at)); });
}

// Row numbers and marks are worked out on the spot; the other columns come from rows_, which
// starts at 0 while the grid's row 0 holds the captions. Grid row 3 thus shows rows_.at(2). Rows
// past the list give empty text, which the commands take as "no slip here".
QString TFURIAGE::cellText(int col, int row) const {
    if (col == kListNumberCol) return row < numberedRows_ ? QString::number(row) : QString();
    if (col == kListMarkCol) return marked(row) ? QStringLiteral("1") : QString();
    return row >= 1 && row <= rows_.size() ? rows_.at(row - 1).cell(col) : QString();
}

// marks_ is indexed by grid row and its entry 0 is unused: five slips make six entries. Any row
// outside 1 to the last entry counts as unmarked.
bool TFURIAGE::marked(int row) const {
    return row >= 1 && row < marks_.size() && marks_.at(row);
}

// ---------------------------------------------------------------- files

void TFURIAGE::CELL_WIDTH_SET() {
    controls::readGridWidths(*SGG, settingsFile(kWidthFile), kSlipListColumns, kDefaultWidths);
}

bool TFURIAGE::CELL_WIDTH() {
    return controls::writeGridWidths(*SGG, settingsFile(kWidthFile));
}

// Whether the column is hidden is read from its width, so no separate flag has to be kept in step
// with N2Click().
bool TFURIAGE::URIAGE_INI_WRITE() {
    const bool oldNumHidden = SGG->colWidth(kListOldNumCol) < 0;
    return controls::writeWindowGeometryIfChanged(this, SGG, settings_,
                                                  {kOldNumKey + (oldNumHidden ? QStringLiteral("1") : QString())});
}

void TFURIAGE::readGeometry() {
    settings_ = platform::SettingsRead::of(settingsFile(kGeometryFile));
    settings_.tellUnread();
    // Remembered for FormActivate(), which then leaves the window's width alone.
    storedWidth_ = controls::restoreWindowGeometry(this, SGG, settings_).width;
    if (settings_.value(kOldNumKey) == QStringLiteral("1")) SGG->setColWidth(kListOldNumCol, -1);
    const QString gridHeight = settings_.value(QStringLiteral("[SG_HEIGHT]="));
    // A stored height is held between 0 and the work area's height: 5000 on a work area 1040 high
    // gives 1040.
    if (!gridHeight.isEmpty())
        SGG->resize(SGG->width(),
                    std::clamp(platform::geometryNumber(gridHeight), 0, controls::workAreaSize().height()));
}

// ---------------------------------------------------------------- loading

void TFURIAGE::QDATA_ITIRAN() {
    // The window follows its columns where their width changes, else it
    // keeps the width it has (the person's, perhaps).
    const int columnsBefore = controls::gridWidthForShownColumns(*SGG);
    // Holds off fitToColumns(), which each width set below would otherwise call while the columns
    // are half done.
    loading_ = true;
    rows_.clear();
    marks_.clear();
    SGG->setColWidth(kListNumberCol, 0);
    SGG->setColWidth(kListSlipCol, 0);
    SGG->setColWidth(kListNameCol, kDefaultNameWidth);
    bool loaded = true;
    try {
        const std::optional<qint64> customer = slipListCustomer(KOKYAKU_SIBORI, main_.customerCode());
        SlipListRead read = readSlipList(query_, customer, NAME2_FLG);
        // Reached only when the whole read succeeded; after an exception rows_ is still the empty
        // list made above.
        rows_ = std::move(read.rows);
    } catch (const std::exception&) {
        query_.SQL_TABLE.reset();
        loaded = false;
    }
    // One row more than the slips, for the captions: 40 slips make 41 rows.
    const int rowCount = rows_.isEmpty() ? kEmptyRows : int(rows_.size()) + 1;
    numberedRows_ = rowCount;
    // Also sizes marks_ to the grid, which marked() and toggleMarkAndStep() rely on for their
    // bounds.
    marks_.fill(false, rowCount);
    SGG->setRowTexts(rowCount, [this](int col, int row) { return cellText(col, row); });
    fitNumberColumns();
    loading_ = false;
    FRESIZE();
    // The name column gives up what the two number columns take, so the three normally still add
    // up to kDefaultNameWidth and the window keeps its width.
    if (controls::gridWidthForShownColumns(*SGG) != columnsBefore) fitToColumns();
    if (!loaded) platform::showNotice(QStringLiteral("Error(301)"), QStringLiteral("確認"), kOwnerTag);
}

// Sizes the number and slip columns to their longest text plus 12 pixels and takes both from the
// name column. With widths of 30 and 48 the name column gets 413 - 78 = 335; it never goes below
// 0.
void TFURIAGE::fitNumberColumns() {
    const QFontMetrics fm(SGG->font());
    const int numberWidth = 12 + fm.horizontalAdvance(QString::number(numberedRows_ - 1));
    // The longest number is the widest: digits are as wide as each other.
    qint64 largest = 0;
    for (const SlipListRow& r : rows_)
        largest = std::max(largest, std::abs(r.num));
    int slipWidth = 48;
    if (!rows_.isEmpty())
        slipWidth = std::max(slipWidth, 12 + fm.horizontalAdvance(QString::number(largest)));
    SGG->setColWidth(kListNumberCol, numberWidth);
    SGG->setColWidth(kListSlipCol, slipWidth);
    SGG->setColWidth(kListNameCol, std::max(0, kDefaultNameWidth - numberWidth - slipWidth));
}

// ---------------------------------------------------------------- window

void TFURIAGE::FRESIZE() {
    controls::FRESIZE(this, *SGG, 1);
}

// Does nothing before the first activation, during a load, or when called again by the width
// changes it causes itself.
void TFURIAGE::fitToColumns() {
    if (KIDOU_FLG || fitting_ || loading_) return;
    fitting_ = true;
    controls::fitWindowToGridColumns(this, SGG);
    fitting_ = false;
}

// Runs its steps once, at the first activation. The window is shrunk to the work area before the
// rows are fitted, and the cursor goes to the first slip row, in column 1 or further right.
void TFURIAGE::FormActivate() {
    if (!KIDOU_FLG) return;
    const QSize area = controls::workAreaSize();
    if (height() > area.height()) resize(width(), area.height());
    if (width() > area.width()) resize(area.width(), height());
    FRESIZE();
    if (SGG->RowCount() > 1) SGG->setCurrentCell(std::max(SGG->Col(), 1), 1);
    SGG->setFocus();
    // Has to be cleared before fitToColumns(), which returns at once while it is set.
    KIDOU_FLG = false;
    // As wide as the columns, unless the person gave it its width.
    if (!storedWidth_) fitToColumns();
}

void TFURIAGE::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    settingsWrittenAtClose_ = false;
    // A spontaneous show comes from the window system, as when a minimised window is restored; the
    // list and its marks are then kept.
    if (!e->spontaneous()) QDATA_ITIRAN();
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TFURIAGE::closeEvent(QCloseEvent* e) {
    e->accept();
    // Closed before its first activation, the window has no settled size to store.
    if (KIDOU_FLG) return;
    // A file that cannot be written is reported; the window closes all the same.
    URIAGE_INI_WRITE();
    settingsWrittenAtClose_ = true;
    CELL_WIDTH();
}

void TFURIAGE::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FRESIZE();
}

// ---------------------------------------------------------------- commands

void TFURIAGE::SGGDblClick() {
    const int row = SGG->Row();
    const QString num = cellText(kListSlipCol, row);
    if (num.isEmpty() || !lookup::isDigits(num)) return;
    lookup::openStoredSlip(main_, num.toLongLong());
}

void TFURIAGE::N1Click() {
    close();
}

// Switches the old-number column between hidden and 80 pixels, moving window and grid by the same
// step. A column dragged to another width makes that step inexact, and fitToColumns() at the end
// settles it.
void TFURIAGE::N2Click() {
    const bool hidden = SGG->colWidth(kListOldNumCol) < 0;
    const int step = hidden ? kOldNumWidth : -kOldNumWidth;
    SGG->setColWidth(kListOldNumCol, hidden ? kOldNumWidth : -1);
    resize(width() + step, height());
    SGG->resize(SGG->width() + step, SGG->height());
    fitToColumns();
}

// Asks twice, the second time with the count, and collects the slip numbers before anything is
// deleted, since the reload at the end replaces rows_ and marks_.
void TFURIAGE::N4Click() {
    if (!platform::askYesNo(QStringLiteral("選択行を削除します。\r\n\r\n"), QStringLiteral("確認"),
                            kOwnerTag))
        return;
    QStringList numbers;
    for (int r = 1; r < marks_.size(); ++r)
        if (marked(r) && !cellText(kListSlipCol, r).isEmpty()) numbers << cellText(kListSlipCol, r);
    if (numbers.isEmpty()) {
        platform::showNotice(
            QStringLiteral("選択数がゼロです。\r\n\r\n選択するには『 スペースキー 』を押して下さい。 "
                           "\r\n\r\n戻ります。"),
            QStringLiteral("確認"), kOwnerTag);
        return;
    }
    if (!platform::askYesNo(QStringLiteral("本当に削除しますか？\r\n\r\n") + QString::number(numbers.size()) +
                                QStringLiteral(" 件削除します。"),
                            QStringLiteral("確認"), kOwnerTag))
        return;
    // Whether the slip on screen was changed is known only while it is stored.
    if (numbers.contains(main_.slipNumberText())) main_.SYOGO();
    const QList<qint64> deleted =
        deleteSlips(main_.DB_CALL(), platform::folderOf(main_.CALL_DB_PATH()), numbers, kOwnerTag);
    // The main window is told of the slips that were really deleted, which can be fewer than were
    // marked; the notice then reads, say, "3 / 5".
    for (const qint64 num : deleted)
        main_.storedSlipDeleted(QString::number(num));
    platform::showNotice(QString::number(deleted.size()) + QStringLiteral(" / ") +
                             QString::number(numbers.size()) + QStringLiteral(" の伝票を削除しました。") +
                             QStringLiteral("\r\n\r\n"),
                         QStringLiteral("確認"), kOwnerTag);
    // Brings the list in line with the store and clears the marks, those of slips that were not
    // deleted included.
    QDATA_ITIRAN();
}

// ---------------------------------------------------------------- drawing and keys

bool TFURIAGE::SGGKeyDown(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SGGDblClick();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Space:
        toggleMarkAndStep();
        return true;
    default:
        return false;
    }
}

void TFURIAGE::toggleMarkAndStep() {
    const int row = SGG->Row();
    // Only a row that holds a slip takes a mark.
    if (row >= 1 && row < marks_.size() && !cellText(kListSlipCol, row).isEmpty()) marks_[row] = !marks_[row];
    // Steps down so that repeated Space marks a run of rows; on the last row the cursor stays.
    if (row < SGG->RowCount() - 1) SGG->setCurrentCell(std::max(SGG->Col(), 1), row + 1);
    SGG->setFocus();
    // The marks live in marks_ and not in the grid, so the grid has to be told to repaint.
    SGG->viewport()->update();
}

// Captions come from the grid's own cells, all other text from cellText(). Fixed cells are drawn
// in white and leave early, without a background being filled here.
void TFURIAGE::drawCell(QPainter& canvas, int col, int row, const QRect& rect, bool fixed) {
    const QString text = row == 0 ? SGG->cells(col, 0) : cellText(col, row);
    if (fixed) {
        canvas.setPen(Qt::white);
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
        return;
    }
    // The later test wins: a marked row 4 under the cursor is drawn in kMarked, not yellow or
    // striped.
    QColor back = row % 2 == 0 ? kStripe : QColor(Qt::white);
    if (row == SGG->Row()) back = Qt::yellow;
    if (marked(row)) back = kMarked;
    canvas.fillRect(rect, back);
    canvas.setBrush(back);
    canvas.setPen(Qt::black);
    switch (col) {
    case kListAmountCol: {
        QString shown;
        // Text that STR_COMMA() refuses leaves the amount blank instead of letting an exception
        // out of the painting.
        try {
            shown = main_.STR_COMMA(text);
        } catch (const std::invalid_argument&) {
        }
        mainwindow::SlipWindow::MIGIYOSE(canvas, rect, shown);
        break;
    }
    case kListDateCol:
    case kListSlipCol:
    case kListOldNumCol:
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
        break;
    default:
        canvas.save();
        canvas.setClipRect(rect);
        canvas.drawText(rect.adjusted(2, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        // Takes the clip off again, so it does not carry over to the next cell drawn with this
        // painter.
        canvas.restore();
        break;
    }
}

} // namespace tallies
