// The customer list window: loading, drawing, keys, the hand-over, finds,
// and its geometry and column-width files.
#include "lookup/tfkokyaku.h"

#include "controls/list_window.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "mainwindow/slip_window.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/picture_format.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace lookup {
namespace {

const QString kOwnerTag = QStringLiteral("KOKYAKU");
const QString kGeometryFile = QStringLiteral("KOKYAKU.ixi");
const QString kWidthFile = QStringLiteral("kokyaku_cell.ixi");
const QString kNameCaption = QStringLiteral("顧客名");
// One width per grid column, used at building and again as the fallback handed to the width file's
// reader. The last two are -1, which hides the mark column and the one after it.
const QVector<int> kStartWidths = {30, 27, 245, 120, 60, 260, 125, 85, -1, -1};
// Only the shown columns come from the width file: the mark columns stay hidden.
constexpr int kStoredWidths = 8;
// The shown columns in the grid's order: code, reading, then the texts.
const QString kShownColumns = QStringLiteral("kcode, furi, kname1, kname2, zip, add1, add2, tel");
// Must equal the number of names in kShownColumns: a query field's index is used as its grid
// column, and columns from this count on are left empty by the load.
constexpr int kShownCount = 8;

const QColor kFixed(196, 255, 196);
const QColor kMarked(0, 255, 0);
const QColor kStripe(238, 255, 238);

} // namespace

std::function<QString(QWidget*, const QString&)> TFKOKYAKU::chooseExportFile;

// The query helper gets a function rather than a database, so it asks the slip window for the
// connection when it needs one. The order below matters: the settings folder comes before the
// files are read, and the grid before its widths. firstActivation_ is still true throughout, so
// the width changes made here do not resize the window.
TFKOKYAKU::TFKOKYAKU(mainwindow::SlipWindow& main)
    : QWidget(nullptr, Qt::Window), main_(main), query_([&main] { return main.DB_CALL(); }, kOwnerTag) {
    setWindowTitle(QStringLiteral("顧客一覧"));
    setObjectName(QStringLiteral("FKOKYAKU"));
    databaseFolder_ = platform::folderOf(main_.CALL_DB_PATH());
    settingsFolder_ = main_.CALL_MYDOC_PATH();
    platform::registerOwnerWindow(kOwnerTag, this);

    // A window's place is that of its frame, so that the title bar stays on screen.
    move(0, 0);
    resize(1032, 528);
    buildGrid();
    CELL_WIDTH_SET();
    // Remembers whether the file held a width. FormActivate then leaves the window at that width
    // instead of fitting it to the columns.
    storedWidth_ = controls::restoreWindowGeometry(this, SG_K, settingsFile(kGeometryFile)).width;

    SG_K->setFont(main_.slipGridFont());
    SG_K->setDefaultRowHeight(main_.slipRowHeight());
    controls::setSmallestUsableRows(this, SG_K);
    buildMenu();
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return firstActivation_; });
}

TFKOKYAKU::~TFKOKYAKU() {
    platform::registerOwnerWindow(kOwnerTag, nullptr);
    // At program end a file that cannot be written is let go.
    // Still open at program end: its closing wrote nothing yet.
    if (!firstActivation_ && isVisible()) KOKYAKU_INI_WRITE();
}

QString TFKOKYAKU::settingsFile(const QString& name) const {
    return settingsFolder_ + name;
}

void TFKOKYAKU::buildGrid() {
    SG_K = new controls::StringGrid(kColumns, this);
    SG_K->setGeometry(0, 0, 979, 485);
    SG_K->setRowCount(24);
    SG_K->setFixedColor(kFixed);
    SG_K->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_K->setRowMoving(true);
    const char* const captions[] = {"code", "IDX", "顧客名", "顧客名２", "〒", "住所", "住所２", "tel"};
    // Only the eight shown columns have captions; the mark column and the last one stay without.
    for (int c = 0; c < 8; ++c)
        SG_K->setCells(c, 0, QString::fromUtf8(captions[c]));
    for (int c = 0; c < kColumns; ++c)
        SG_K->setColWidth(c, kStartWidths[c]);
    SG_K->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                              controls::StringGrid::DrawState) { drawCell(canvas, col, row, rect); };
    SG_K->OnKeyDown = [this](QKeyEvent* e) { return SG_KKeyDown(e); };
    // With the input method on, Space (like any key) reaches the grid as
    // the input method's text, not as a key.
    SG_K->OnInputMethodKey = [this] { toggleMarkAndStep(); };
    connect(SG_K, &QTableWidget::cellDoubleClicked, this, [this] { SG_KDblClick(); });
    // The signal also comes when code sets a width, not only when the person drags a border, so
    // fitToColumns has to guard against calling itself.
    connect(SG_K->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitToColumns(); });
}

// ---------------------------------------------------------------- files

void TFKOKYAKU::CELL_WIDTH_SET() {
    controls::readGridWidths(*SG_K, settingsFile(kWidthFile), kStoredWidths, kStartWidths);
    // Hidden again after the file is read, because marks are kept as cell text in this column and
    // shown only through the row's colour.
    SG_K->setColWidth(kMarkColumn, -1);
    SG_K->setColWidth(9, -1);
}

bool TFKOKYAKU::CELL_WIDTH() {
    return controls::writeGridWidths(*SG_K, settingsFile(kWidthFile));
}

bool TFKOKYAKU::KOKYAKU_INI_WRITE() {
    return controls::writeWindowGeometryIfChanged(this, SG_K, settingsFile(kGeometryFile));
}

// ---------------------------------------------------------------- loading

QString TFKOKYAKU::IDX(const QString& furi) {
    // For a single reading. The load uses the overload below with one shared converter instead of
    // making one for each row.
    platform::Cp932Codec codec;
    return IDX(furi, codec);
}

// The index is the reading's first two CP932 bytes: one full-width character or two half-width
// ones. "アイウ" is six bytes and gives "ア"; "ｱｲｳ" is three bytes and gives "ｱｲ".
QString TFKOKYAKU::IDX(const QString& furi, platform::Cp932Codec& codec) {
    // Two bytes never hold more than the first two characters (four units
    // when both are surrogate pairs).
    return codec.decode(platform::truncateCp932(codec.encode(furi.left(4)), 2));
}

// Fills the grid from the current customer table, or from the named one, in order of reading.
// Every load rewrites all cells, so marks set before it are lost, while the current row is kept as
// far as the new row count allows.
void TFKOKYAKU::QKYAKU_ITIRAN(const QString& table) {
    const int remembered = SG_K->Row();
    // The name of an earlier year's table begins with a digit.
    const QString from = table.isEmpty() ? QStringLiteral("kokyaku") : store::quotedIdentifier(table);
    const int found = query_.SQL_EXE(QStringLiteral("SELECT ") + kShownColumns + QStringLiteral(" FROM ") +
                                     from + QStringLiteral(" ORDER BY furi"));
    int count = 0;
    try {
        if (found != 1) {
            // With no rows or a failed query the grid keeps its row count and only its texts go;
            // count stays 0 for the caption.
            SG_K->setAllCells(SG_K->RowCount(), [](int, int) { return QString(); });
        } else {
            store::SqliteTable& t = *query_.SQL_TABLE;
            count = t.count();
            // One converter for every reading, one pass over the rows; the
            // print marks and the hidden column start empty.
            platform::Cp932Codec codec;
            // Grid row 1 is record 0, hence row - 1 below. The cursor steps forward or back to the
            // wanted record, so the cells may be asked for in either direction, and further cells
            // of the same row do not move it.
            SG_K->setAllCells(count + 1, [&](int col, int row) {
                if (row > count || col >= kShownCount) return QString();
                while (t.row() < row - 1)
                    t.next();
                while (t.row() > row - 1)
                    t.previous();
                // The code is taken as stored; the other texts have their backslash escapes undone
                // first, and the reading is then cut to its index.
                if (col == 0) return t.fieldAsString(0);
                const QString text = store::UnescapeBackslash(t.fieldAsString(col));
                return col == 1 ? IDX(text, codec) : text;
            });
        }
    } catch (const std::exception&) {
        // Leaving here skips the update of lastLoad_, so a change marker newer than the earlier
        // load still causes a reload at the next activation.
        SG_K->clearContents();
        query_.SQL_TABLE.reset();
        platform::showNotice(QStringLiteral("読み込みができませんでした。(Error=67)"), QStringLiteral("確認"),
                             kOwnerTag);
        return;
    }
    query_.SQL_TABLE.reset();
    // Kept as a day number because changedSinceLoad compares it with the one in the marker file.
    lastLoad_ = platform::toDayNumber(QDateTime::currentDateTime());
    // Built from the plain caption each time, so that counts of earlier loads do not pile up in
    // it.
    SG_K->setCells(2, 0,
                   kNameCaption + QStringLiteral("　　　[ ") +
                       platform::formatFloat(QStringLiteral("###,###"), count) + QStringLiteral(" 件 ]"));
    // Brings the remembered row into the new range: row 40 becomes 10 when only 11 rows, header
    // included, are left, and row 0 becomes 1. With nothing but a header the result is 0 and no
    // cell is selected.
    const int row = std::min(std::max(remembered, 1), SG_K->RowCount() - 1);
    if (row >= 1) SG_K->setCurrentCell(std::max(SG_K->Col(), 1), row);

    const QFontMetrics fm(SG_K->font());
    // Starts from the present width, so this pass can widen the code column but not narrow it. A
    // code 42 pixels wide in a column of 30 gives 52.
    int widest = std::max(30, SG_K->colWidth(0));
    for (int r = 1; r < SG_K->RowCount(); ++r)
        widest = std::max(widest, fm.horizontalAdvance(SG_K->cells(0, r)) + 10);
    // A code column made wider widens the window (sectionResized).
    SG_K->setColWidth(0, widest);
    FRESIZE();
}

void TFKOKYAKU::FRESIZE() {
    controls::FRESIZE(this, *SG_K, 1);
}

void TFKOKYAKU::fitToColumns() {
    // Before the first activation widths are still being set up. Later, the column width set below
    // raises sectionResized and comes back here; fitting_ ends that inner call at once.
    if (firstActivation_ || fitting_) return;
    fitting_ = true;
    const QFontMetrics fm(SG_K->font());
    SG_K->setColWidth(0, fm.horizontalAdvance(SG_K->cells(0, 1)) + 20);
    controls::fitWindowToGridColumns(this, SG_K);
    fitting_ = false;
}

// ---------------------------------------------------------------- activation

bool TFKOKYAKU::changedSinceLoad() const {
    // The file's first line holds a day number, read with a decimal point whatever the system's
    // locale. A file that is absent, empty or not a positive number counts as no change. After a
    // load at 45000.25 a marker of 45000.5 asks for a reload, while 45000.25 itself does not.
    const QStringList lines =
        platform::readLinesCp932(databaseFolder_ + QStringLiteral("KOKYAKU_NOTFY")).valueOrDefaults({});
    if (lines.isEmpty()) return false;
    bool ok = false;
    const double marker = QLocale::c().toDouble(lines.first().trimmed(), &ok);
    return ok && marker > 0 && marker > lastLoad_;
}

// The first activation loads the list and settles the window's size. Later ones cost only a look
// at the marker file unless it is newer than the load.
void TFKOKYAKU::FormActivate() {
    if (!firstActivation_) {
        if (!changedSinceLoad()) return;
        QKYAKU_ITIRAN();
        FRESIZE();
        SG_K->viewport()->update();
        return;
    }
    // Cleared before the load, since fitToColumns does nothing while it is set.
    firstActivation_ = false;
    QKYAKU_ITIRAN();
    // As wide as the columns, unless the person gave it its width.
    if (!storedWidth_) fitToColumns();
    // Comes after the fit, because the columns together may be wider than the screen's work area.
    const QSize area = controls::workAreaSize();
    if (height() > area.height()) resize(width(), area.height());
    if (width() > area.width()) resize(area.width(), height());
    FRESIZE();
    // The list opens on its first customer; later reloads keep the row instead.
    if (SG_K->RowCount() > 1) SG_K->setCurrentCell(std::max(SG_K->Col(), 1), 1);
    SG_K->setFocus();
}

void TFKOKYAKU::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (main_.isSlipWindowShown()) SG_K->setContextMenuPolicy(Qt::CustomContextMenu);
    // The frame is known only once the window manager has framed it.
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TFKOKYAKU::closeEvent(QCloseEvent* e) {
    // A window that was never activated has neither its list nor its final size, so nothing is
    // written over the stored files.
    if (firstActivation_) {
        e->accept();
        return;
    }
    // A file that cannot be written is reported; the window closes all the same.
    KOKYAKU_INI_WRITE();
    CELL_WIDTH();
    e->accept();
}

void TFKOKYAKU::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FRESIZE();
}

// ---------------------------------------------------------------- drawing and keys

void TFKOKYAKU::drawCell(QPainter& canvas, int col, int row, const QRect& rect) {
    const QString text = SG_K->cells(col, row);
    if (row == 0 || col == 0) {
        canvas.setPen(Qt::black);
        // Beyond column 1 only the header row reaches this branch, so the left-aligned drawing is
        // for captions; codes and the first two captions are centred.
        if (col <= 1) {
            mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
        } else {
            canvas.fillRect(rect, canvas.brush());
            canvas.drawText(rect.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                            text);
        }
        return;
    }
    QColor back = SG_K->palette().color(QPalette::Base);
    QColor fore = Qt::black;
    // The mark goes before the current row, so a marked row stays green even under the cursor. An
    // unmarked current row is yellow, other even rows are striped, and odd ones have the palette's
    // base colour.
    if (SG_K->cells(kMarkColumn, row) == QStringLiteral("1"))
        back = kMarked;
    else if (row == SG_K->Row())
        back = Qt::yellow;
    else if (row % 2 == 0)
        back = kStripe;
    canvas.fillRect(rect, back);
    canvas.setBrush(back);
    canvas.setPen(fore);
    if (col == 1 || col == 4)
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
    else
        canvas.drawText(rect.adjusted(2, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

bool TFKOKYAKU::SG_KKeyDown(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SG_KDblClick();
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        break;
    }
    if (e->key() != Qt::Key_Space) return false;
    // The same step as OnInputMethodKey, so Space marks alike with the input method on or off.
    toggleMarkAndStep();
    return true;
}

// Marks or unmarks the current row and moves down, so that repeated Space marks a run of
// customers. A row without a code takes no mark but is still stepped over.
void TFKOKYAKU::toggleMarkAndStep() {
    const int row = SG_K->Row();
    if (row >= 1 && !SG_K->cells(0, row).isEmpty())
        SG_K->setCells(kMarkColumn, row,
                       SG_K->cells(kMarkColumn, row).isEmpty() ? QStringLiteral("1") : QString());
    // On the last row the cursor stays, so a second Space there takes the mark off again.
    if (row < SG_K->RowCount() - 1) SG_K->setCurrentCell(std::max(SG_K->Col(), 1), row + 1);
    SG_K->viewport()->update();
}

// ---------------------------------------------------------------- hand-over

void TFKOKYAKU::SG_KDblClick() {
    // The code goes to one window only: the slip if it is shown, else the first visible of the
    // statement and the tally.
    const QString code = SG_K->Row() >= 1 ? SG_K->cells(0, SG_K->Row()) : QString();
    if (main_.isSlipWindowShown()) {
        // Asked only when the slip already names a customer; a refusal leaves both the slip and
        // this list as they were.
        if (!main_.customerName().isEmpty() &&
            !platform::askYesNo(
                QStringLiteral("顧客データを読み込みます。\r\n\r\n既存のデータは上書きされます。"),
                QStringLiteral("確認"), kOwnerTag))
            return;
        main_.to_MIRUSOKA(code);
        main_.focusSlipGrid();
        return;
    }
    for (const CustomerTaker* w : {&statementWindow, &salesTally}) {
        // An unset visible function counts as not visible. The first visible window ends the
        // search even when the row has no code to give it.
        if (!w->visible || !w->visible()) continue;
        if (!code.isEmpty() && w->take) w->take(code);
        return;
    }
}

// Loads a row's customer without asking about overwriting. A row without a code is still made
// current but gives false; otherwise the result is whether the slip really holds that code
// afterwards.
bool TFKOKYAKU::selectAndLoad(int row) {
    if (row < 1 || row >= SG_K->RowCount()) return false;
    const QString code = SG_K->cells(0, row);
    SG_K->setCurrentCell(std::max(SG_K->Col(), 1), row);
    if (code.isEmpty()) return false;
    main_.to_MIRUSOKA(code);
    return main_.customerCode() == code;
}

// ---------------------------------------------------------------- finds

void TFKOKYAKU::showFound(controls::StringGrid* grid, int col, int row) {
    // Going 15 rows further first makes the grid scroll past the hit, so that rows below it are in
    // view too. Of 100 rows, a hit in row 40 goes by way of 55; one in row 90 is selected
    // directly, as 105 is beyond the end.
    grid->setCurrentCell(col, row + 15 < grid->RowCount() - 1 ? row + 15 : row);
    grid->window()->raise();
    grid->setCurrentCell(col, row);
    grid->setFocus();
}

// Looks downwards from start, which is itself included: to go on from a hit, pass the row after
// it. It does not wrap round, is case-sensitive, and an empty text matches the first row looked
// at. The header is left out even for a start of 0.
bool TFKOKYAKU::K_SERCH(controls::StringGrid* grid, int col, int start, const QString& text) {
    for (int r = std::max(start, 1); r < grid->RowCount(); ++r)
        if (grid->cells(col, r).contains(text)) {
            showFound(grid, col, r);
            return true;
        }
    platform::showNotice(QStringLiteral("見つかりませんでした。"), QStringLiteral("確認"), kOwnerTag);
    return false;
}

// The same upwards, start included. A start beyond the end begins at the last row, and one below 1
// looks at no row and shows the notice.
bool TFKOKYAKU::K_SERCH_GYAKU(controls::StringGrid* grid, int col, int start, const QString& text) {
    for (int r = std::min(start, grid->RowCount() - 1); r >= 1; --r)
        if (grid->cells(col, r).contains(text)) {
            showFound(grid, col, r);
            return true;
        }
    platform::showNotice(QStringLiteral("見つかりませんでした。"), QStringLiteral("確認"), kOwnerTag);
    return false;
}

} // namespace lookup
