// The customer history window: loading, drawing, opening a slip, copying a
// line, and its geometry and column-width files.
#include "lookup/tfrireki.h"

#include "controls/list_window.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/slip_open.h"
#include "mainwindow/slip_window.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/ui_services.h"
#include "platform/window_files.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <stdexcept>

namespace lookup {
namespace {

const QString kGeometryFile = QStringLiteral("RIREKI.ixi");
const QString kWidthFile = QStringLiteral("rireki_cell.ixi");
const QString kSundryCode = QStringLiteral("999");
// One width per grid column. A negative width hides the column, as with the slip number in the
// last one.
const QVector<int> kDefaultWidths = {25, 70, 50, 280, 174, 50, 40, 60, 60, 70, 70, -1, -1};
// Text columns of the line, read back through the backslash halving.
const char* const kLineColumns[] = {"hinmei", "sunpou", "skazu", "tani", "tanka", "gentan", "skin", "genka"};
// Runs parallel to kLineColumns: entry i tells whether column i is unescaped before it goes into
// grid column i + 3. Both lists must keep the same order and length.
constexpr bool kUnescaped[] = {true, true, false, true, false, false, false, false};

const QColor kFixed(0xFF, 0x80, 0x00);
const QColor kStripe(0xE9, 0xF3, 0xF3);

// Thrown by fillRows for a line whose date cannot be read. KOKYAKU_RIREKI catches it together with
// the other standard exceptions, so one bad line ends the whole load.
struct LoadError : std::runtime_error {
    LoadError() : std::runtime_error("history row") {}
};

} // namespace

// The name subquery is added for 999 alone, because fillRows asks for name1 only in that case.
// Both subqueries look up the slip in kvo1 by the line's num.
HistoryQuery historyQuery(qint64 code) {
    const QString sundryName =
        code == 999 ? QStringLiteral("(SELECT name1 FROM kvo1 WHERE kvo1.num=kvo2.num) AS name1, ")
                    : QString();
    return {QStringLiteral("SELECT *, ") + sundryName +
                QStringLiteral("(SELECT old_num FROM kvo1 WHERE kvo1.num=kvo2.num) AS old_num FROM kvo2 "
                               "WHERE skcode=? ORDER BY sdate DESC, num DESC, gyo"),
            {code}};
}

// The query helper gets a function that calls DB_CALL, not a result fetched here. The grid has to
// be built before the widths and the geometry are restored, since both are applied to it.
TFRIREKI::TFRIREKI(mainwindow::SlipWindow& main)
    : QWidget(nullptr, Qt::Window), main_(main), query_([&main] { return main.DB_CALL(); }) {
    setWindowTitle(QStringLiteral("顧客履歴"));
    setObjectName(QStringLiteral("FRIREKI"));
    settingsFolder_ = main_.CALL_MYDOC_PATH();
    move(0, 0);
    // The grid does not exist yet at this point. Qt holds back the resize event of a window that
    // was never shown, so FRESIZE does not run on a null SGR here.
    resize(981, 193);
    buildGrid();
    CELL_WIDTH_SET();
    controls::restoreWindowGeometry(this, SGR, settingsFile(kGeometryFile));
    SGR->setFont(main_.slipGridFont());
    SGR->setDefaultRowHeight(main_.slipRowHeight());
    controls::setSmallestUsableRows(this, SGR);
    buildMenu();
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return firstActivation_ && isVisible(); });
}

TFRIREKI::~TFRIREKI() {
    // At program end a file that cannot be written is let go.
    // Still open at program end: its closing wrote nothing yet.
    if (!firstActivation_ && isVisible()) RIREKI_INI_WRITE();
}

QString TFRIREKI::settingsFile(const QString& name) const {
    return settingsFolder_ + name;
}

void TFRIREKI::buildGrid() {
    SGR = new controls::StringGrid(kColumns, this);
    SGR->setGeometry(0, 0, 979, 191);
    SGR->setDefaultRowHeight(20);
    // Fills the design height before anything is loaded: 191 / 21 gives 9 rows of 20 pixels plus a
    // line, and two more make 11.
    SGR->setRowCount(191 / 21 + 2);
    SGR->setFixedColor(kFixed);
    SGR->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGR->setToolTip(QStringLiteral("右クリックでサブメニュー表示"));
    for (int r = 1; r < SGR->RowCount(); ++r)
        SGR->setCells(0, r, QString::number(r));
    setCaptions(false);
    for (int c = 0; c < kColumns; ++c)
        SGR->setColWidth(c, kDefaultWidths[c]);
    // Drawing is handed to drawCell, which needs only the fixed flag of the state.
    SGR->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                             controls::StringGrid::DrawState state) {
        drawCell(canvas, col, row, rect, state.fixed);
    };
    SGR->OnKeyDown = [this](QKeyEvent* e) { return SGRKeyDown(e); };
}

// Columns 3 to 10 borrow the slip grid's captions. Column 3 takes the slip's caption 2, while from
// 4 on the numbers agree. For the sundry customer, column 4 is headed as the customer's name,
// matching what fillRows puts there.
void TFRIREKI::setCaptions(bool sundry) {
    const char* const own[] = {"№", "請求日", "請求№"};
    for (int c = 0; c < 3; ++c)
        SGR->setCells(c, 0, QString::fromUtf8(own[c]));
    SGR->setCells(3, 0, main_.slipCaption(2));
    SGR->setCells(4, 0, sundry ? QStringLiteral("顧客名") : main_.slipCaption(4));
    for (int c = 5; c <= 10; ++c)
        SGR->setCells(c, 0, main_.slipCaption(c));
}

void TFRIREKI::buildMenu() {
    PopupMenu1 = new QMenu(this);
    N10 = PopupMenu1->addAction(QStringLiteral("閉じる"), this, &TFRIREKI::N10Click);
    N1 = PopupMenu1->addAction(QStringLiteral("伝票読込み"), this, &TFRIREKI::N1Click);
    N55 = PopupMenu1->addAction(QStringLiteral("伝票に一行読込み"), this, &TFRIREKI::N55Click);
    // Without this policy the signal connected below would not be emitted.
    SGR->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGR, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(SGR->viewport()->mapToGlobal(at)); });
}

// ---------------------------------------------------------------- files

void TFRIREKI::CELL_WIDTH_SET() {
    // The defaults are applied to all columns when the read fails, so no mixture of stored and
    // default widths remains.
    if (controls::readAllGridWidths(*SGR, settingsFile(kWidthFile))) return;
    for (int c = 0; c < kColumns; ++c)
        SGR->setColWidth(c, kDefaultWidths[c]);
}

bool TFRIREKI::CELL_WIDTH() {
    return controls::writeGridWidths(*SGR, settingsFile(kWidthFile));
}

bool TFRIREKI::RIREKI_INI_WRITE() {
    return controls::writeWindowGeometryIfChanged(this, SGR, settingsFile(kGeometryFile));
}

// ---------------------------------------------------------------- loading

bool TFRIREKI::KOKYAKU_RIREKI(const QString& code) {
    if (code.isEmpty()) {
        platform::showNotice(QStringLiteral("顧客コードがありません。"));
        return false;
    }
    // Decides both the heading of column 4 and the field fillRows reads for it, so one value is
    // passed to both.
    const bool sundry = code == kSundryCode;
    try {
        SGR->clearContents();
        setCaptions(sundry);
        // A code that is no number has no slips; no statement is made of it.
        if (isDigits(code)) {
            const HistoryQuery q = historyQuery(code.toLongLong());
            // Any other result leaves the cleared grid as it is, and the load still counts as
            // done: a customer without lines is no error.
            if (query_.SQL_EXE(q.sql, q.params) == 1) {
                fillRows(*query_.SQL_TABLE, sundry);
                query_.SQL_TABLE.reset();
            }
        }
        fitNumberColumn();
        // Returns to the first line but keeps the column the person was in. Column 0 holds the
        // line numbers, so the column is at least 1.
        if (SGR->RowCount() > 1) SGR->setCurrentCell(std::max(SGR->Col(), 1), 1);
        FRESIZE();
    } catch (const std::exception&) {
        // fillRows switches painting off and can throw before switching it on again. Without this
        // the grid would stay frozen after a failed load.
        SGR->setUpdatesEnabled(true);
        query_.SQL_TABLE.reset();
        platform::showNotice(QStringLiteral("Error(401)"));
        return false;
    }
    return true;
}

void TFRIREKI::fillRows(store::SqliteTable& t, bool sundry) {
    SGR->setUpdatesEnabled(false);
    // One row more than there are lines, for the headings. The loop then fills from row 1.
    SGR->setRowCount(t.count() + 1);
    for (int a = 1; !t.eof(); t.next(), ++a) {
        bool ok = false;
        // The date is stored as a day number in text form. An empty or non-numeric one stops the
        // load, since no date could be shown for it.
        const double date = t.fieldAsString(QStringLiteral("sdate")).toDouble(&ok);
        if (!ok) throw LoadError();
        const QString num = t.fieldAsString(QStringLiteral("num"));
        const QString oldNum = t.fieldAsString(QStringLiteral("old_num"));
        SGR->setCells(0, a, QString::number(a));
        SGR->setCells(1, a, platform::fromDayNumber(date).date().toString(QStringLiteral("yyyy/MM/dd")));
        // The person sees old_num where there is one, while the hidden column keeps num. With num
        // 120 and old_num 87 the row shows 87, and N1Click opens slip 120.
        SGR->setCells(2, a, oldNum.isEmpty() ? num : oldNum);
        SGR->setCells(kNumColumn, a, num);
        for (int i = 0; i < 8; ++i) {
            // For the sundry customer, sunpou gives way to the slip's customer name. Index 1 lands
            // in grid column 4, whose heading setCaptions changed to match.
            const QString column = QString::fromLatin1(i == 1 && sundry ? "name1" : kLineColumns[i]);
            const QString text = t.fieldAsString(column);
            SGR->setCells(i + 3, a, kUnescaped[i] ? store::UnescapeBackslash(text) : text);
        }
    }
    SGR->setUpdatesEnabled(true);
}

void TFRIREKI::fitNumberColumn() {
    // What a wide number column took from the item column goes back first:
    // each load narrows the item column only by what its own numbers need.
    const bool itemShown = SGR->colWidth(3) >= 0;
    // 25 is the base width of the number column. If an earlier load widened it to 36, the 11 extra
    // pixels are returned to the item column here.
    const int taken = SGR->colWidth(0) - 25;
    if (itemShown && taken > 0) SGR->setColWidth(3, SGR->colWidth(3) + taken);
    SGR->setColWidth(0, 25);
    SGR->setColWidth(0, -1);
    const int width = QFontMetrics(SGR->font()).horizontalAdvance(SGR->cells(0, SGR->RowCount() - 1));
    if (width <= 19) return;
    SGR->setColWidth(0, width + 6);
    // The item column pays for the widening, so the total width stays the same: numbers 30 pixels
    // wide make column 0 36, and an item column of 280 becomes 269. It stops at 0, because a
    // negative width would hide it, and a column already hidden is left alone.
    if (itemShown) SGR->setColWidth(3, std::max(0, SGR->colWidth(3) - (width + 6 - 25)));
}

// KOKYAKU_RIREKI has already told the particular reason. This notice follows it for every kind of
// failure.
void TFRIREKI::FormShow() {
    if (!KOKYAKU_RIREKI(main_.customerCode()))
        platform::showNotice(QStringLiteral("データの読込みができませんでした。"));
}

// ---------------------------------------------------------------- commands

void TFRIREKI::N1Click() {
    const int row = SGR->Row();
    // The empty rows shown before a load carry a number in column 0 only, so column 2 tells
    // whether a line stands there.
    if (row < 1 || SGR->cells(2, row).isEmpty()) return;
    const QString num = SGR->cells(kNumColumn, row);
    // toLongLong gives 0 for text that is no number, so such text is stopped before a slip is
    // looked for.
    if (!isDigits(num)) return;
    openStoredSlip(main_, num.toLongLong());
}

void TFRIREKI::N55Click() {
    const int row = SGR->Row();
    if (row < 1 || SGR->cells(1, row).isEmpty()) return;
    // The pairs follow the captions: history column 3 carries the slip's caption 2, and the other
    // columns named here have the same number on both sides. The date, the slip number and columns
    // 5, 9 and 10 are not copied.
    copyLineIntoSlip(main_, *SGR, row, {{2, 3}, {4, 4}, {6, 6}, {7, 7}, {8, 8}});
}

void TFRIREKI::N10Click() {
    close();
}

// ---------------------------------------------------------------- window

void TFRIREKI::FRESIZE() {
    controls::FRESIZE(this, *SGR, 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 1);
}

void TFRIREKI::FormActivate() {
    if (!firstActivation_) return;
    // Besides limiting this step to one run, the flag tells closeEvent and the destructor that the
    // window has really been in use and its geometry may be stored.
    firstActivation_ = false;
    const QSize area = controls::workAreaSize();
    if (height() > area.height()) resize(width(), area.height());
    FRESIZE();
}

void TFRIREKI::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A spontaneous show comes from the window system, such as restoring a minimized window. It
    // does not reload, so the current row survives.
    if (!e->spontaneous()) FormShow();
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TFRIREKI::closeEvent(QCloseEvent* e) {
    e->accept();
    // A window closed before its first activation has not had its final size yet, so neither file
    // is written.
    if (firstActivation_) return;
    RIREKI_INI_WRITE();
    CELL_WIDTH();
}

void TFRIREKI::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FRESIZE();
}

// ---------------------------------------------------------------- drawing and keys

bool TFRIREKI::SGRKeyDown(QKeyEvent* e) {
    if (e->key() != Qt::Key_Escape) return false;
    // The focus goes to the main window's customer name before this window closes. The true
    // returned below marks the key as handled.
    main_.focusCustomerName();
    close();
    return true;
}

void TFRIREKI::drawCell(QPainter& canvas, int col, int row, const QRect& rect, bool fixed) {
    const QString text = SGR->cells(col, row);
    if (fixed) {
        canvas.setPen(Qt::white);
        if (row == 0 || col == 0) mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
        return;
    }
    // back ends up as the colour really lying under the text: white, the stripe on even rows, or
    // yellow on the current row. It is used again below as the brush for the aligned texts.
    QColor back = Qt::white;
    if (row % 2 == 0) back = kStripe;
    canvas.fillRect(rect, back);
    if (row == SGR->Row()) {
        back = Qt::yellow;
        controls::drawRowBar(canvas, rect, back, 4);
    }
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(Qt::black);
    // Column 5 and those from 7 on are numbers, set to the right with separators. Text that
    // STR_COMMA rejects is caught, and the cell is drawn without text.
    if (col == 5 || col >= 7) {
        QString shown;
        try {
            shown = main_.STR_COMMA(text);
        } catch (const std::invalid_argument&) {
        }
        canvas.setBrush(back);
        mainwindow::SlipWindow::MIGIYOSE(canvas, rect, shown);
    } else if (col == 1 || col == 2 || col == 6) {
        canvas.setBrush(back);
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
    } else {
        canvas.save();
        // Long texts would otherwise run into the neighbouring cell. The save and restore around
        // it keep the clip from affecting later cells.
        canvas.setClipRect(rect);
        canvas.drawText(rect.adjusted(2, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        canvas.restore();
    }
}

} // namespace lookup
