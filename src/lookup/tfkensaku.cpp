// The item search window: the result grid of the scan over every stored
// line, the copy of a line into the slip and the opening of its slip.
#include "lookup/tfkensaku.h"

#include "controls/aligned_edits.h"
#include "controls/list_window.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/slip_open.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/ui_services.h"
#include "platform/window_files.h"
#include "store/engine_files.h"
#include "store/item_search.h"
#include "store/query_helpers.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <stdexcept>

namespace lookup {
namespace {

const QString kOwnerTag = QStringLiteral("KENSAKU");
const QString kGeometryFile = QStringLiteral("KENSAKU.ixi");
const QString kWidthFile = QStringLiteral("kensaku_cell.ixi");
constexpr int kDateCol = 1, kNumberCol = 7, kSlipCol = 8;
// Width of a column the design left at the grid's default.
constexpr int kGridDefaultWidth = 64;

const QColor kFixed(0, 255, 255);
const QColor kFixedText(0, 0, 128);
const QColor kStripe(0xE9, 0xF3, 0xF3);

} // namespace

// ---------------------------------------------------------------- window

TFKENSAKU::TFKENSAKU(mainwindow::SlipWindow& main) : QWidget(nullptr, Qt::Window), main_(main) {
    setWindowTitle(QStringLiteral("品名検索"));
    setObjectName(QStringLiteral("FKENSAKU"));
    settingsFolder_ = main_.CALL_MYDOC_PATH();
    platform::registerOwnerWindow(kOwnerTag, this);

    move(0, 0);
    resize(870, 420);
    buildGrid();
    CELL_WIDTH_SET();
    // The hits are drawn straight from the scan's buffer, cell by cell as shown.
    SGS->setRowTexts(SGS->RowCount(), [this](int col, int row) { return cellText(col, row); });
    settings_ = platform::SettingsRead::of(settingsFile(kGeometryFile));
    settings_.tellUnread();
    storedWidth_ = controls::restoreWindowGeometry(this, SGS, settings_).width;
    const int gridHeight = platform::geometryNumber(settings_.value(QStringLiteral("[SG_HEIGHT]=")));
    if (gridHeight > 50) SGS->resize(SGS->width(), std::min(gridHeight, controls::workAreaSize().height()));

    SGS->setFont(main_.slipGridFont());
    SGS->setDefaultRowHeight(main_.slipRowHeight());
    controls::setSmallestUsableRows(this, SGS);
    buildMenu();
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return firstActivation_; });
}

TFKENSAKU::~TFKENSAKU() {
    platform::registerOwnerWindow(kOwnerTag, nullptr);
    // At program end a file that cannot be written is let go.
    // Still open at program end: its closing wrote nothing yet.
    if (!firstActivation_ && isVisible()) KENSAKU_INI_WRITE();
}

QString TFKENSAKU::settingsFile(const QString& name) const {
    return settingsFolder_ + name;
}

void TFKENSAKU::buildGrid() {
    SGS = new controls::StringGrid(kColumns, this);
    SGS->setGeometry(0, 0, 862, 400);
    SGS->setRowCount(SGS->height() / (SGS->defaultRowHeight() + 1) + 2);
    SGS->setFixedColor(kFixed);
    SGS->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGS->setToolTip(QStringLiteral("右クリックでサブメニュー表示"));
    const QString captions[] = {QStringLiteral("№"),      QStringLiteral("日付"),  main_.slipCaption(2),
                                main_.slipCaption(4),     QStringLiteral("単位"),  QStringLiteral("単価"),
                                QStringLiteral("原単価"), QStringLiteral("請求№"), QString()};
    for (int c = 0; c < kColumns; ++c)
        SGS->setCells(c, 0, captions[c]);
    SGS->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                             controls::StringGrid::DrawState) { drawCell(canvas, col, row, rect); };
    SGS->OnKeyDown = [this](QKeyEvent* e) { return SGSKeyDown(e); };
    SGS->viewport()->installEventFilter(this);
    connect(SGS, &QTableWidget::cellDoubleClicked, this, [this] { SGSDblClick(); });
    connect(SGS->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitToColumns(); });
}

void TFKENSAKU::buildMenu() {
    PopupMenu1 = new QMenu(this);
    MenuItem7 = PopupMenu1->addAction(QStringLiteral("閉じる"));
    N1 = PopupMenu1->addAction(QStringLiteral("伝票に一行読込み"));
    MenuItem8 = PopupMenu1->addAction(QStringLiteral("請求№呼び出し"));
    connect(MenuItem7, &QAction::triggered, this, [this] { MenuItem7Click(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(MenuItem8, &QAction::triggered, this, [this] { MenuItem8Click(); });
    SGS->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGS, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(SGS->viewport()->mapToGlobal(at)); });
}

// ---------------------------------------------------------------- files

void TFKENSAKU::CELL_WIDTH_SET() {
    SGS->setColWidth(kSlipCol, kGridDefaultWidth);
    if (controls::readAllGridWidths(*SGS, settingsFile(kWidthFile))) return;
    // The number column starts hidden; a width file without nine good
    // widths shows it.
    const int number = platform::isOwnFile(settingsFile(kWidthFile)).valueOrDefaults(false) ? 70 : -1;
    const int defaults[] = {30, 80, main_.slipColumnWidth(2), main_.slipColumnWidth(4), 35, 70, 70, number};
    for (int c = 0; c < kNumberCol + 1; ++c)
        SGS->setColWidth(c, defaults[c]);
}

bool TFKENSAKU::CELL_WIDTH() {
    return controls::writeGridWidths(*SGS, settingsFile(kWidthFile));
}

bool TFKENSAKU::KENSAKU_INI_WRITE() {
    return controls::writeWindowGeometryIfChanged(this, SGS, settings_);
}

// ---------------------------------------------------------------- search

void TFKENSAKU::QHINMEI_KENSAKU() {
    const QString needle = main_.itemEditorText();
    if (needle.isEmpty()) return;
    platform::setWaitCursor();
    SGS->setFixedColor(kFixed);
    // Stored texts have no line breaks or tabs: a pasted one must not hide them.
    const QString key = store::itemSearchKey(store::StripControlChars(needle));
    const bool withShape = main_.slipColumnWidth(4) != -1;

    // The earlier result goes before the scan, so that two are never held.
    hits_ = store::ItemHits();
    std::optional<store::ItemHits> hits;
    // The scan runs the engine directly: it names what the file layer
    // refused to this scan, never what an earlier read met.
    QString cause;
    if (store::SqliteDatabase* db = main_.DB_CALL()) hits = store::findItemLines(*db, key, withShape, &cause);
    if (!hits)
        platform::showNotice(store::sqlErrorNotice(QStringLiteral("SQL Error(001)"), cause),
                             QStringLiteral("確認"), kOwnerTag);
    if (hits) hits_ = std::move(*hits);

    SGS->setUpdatesEnabled(false);
    const int fit = SGS->height() / (SGS->defaultRowHeight() + 1) + 1;
    SGS->setRowCount(std::max(fit, hits_.size() + 1));

    SGS->setColWidth(kSlipCol, -1);
    SGS->setColWidth(2, main_.slipColumnWidth(2));
    SGS->setColWidth(3, main_.slipColumnWidth(4));
    int width = 27;
    for (int c = 0; c < kNumberCol + 1; ++c)
        width += SGS->colWidth(c);
    SGS->resize(width, SGS->height());
    SGS->setCurrentCell(std::max(SGS->Col(), 1), 1);
    SGS->setUpdatesEnabled(true);
    // Columns made wider or narrower resize the window (sectionResized);
    // else the grid fills the window as the person left it.
    FRESIZE();
    platform::restoreCursor();
    platform::processMessages();
}

QString TFKENSAKU::cellText(int col, int row) const {
    if (col == 0) return QString::number(row);
    if (row < 1 || row > hits_.size()) return QString();
    const store::ItemLine l = hits_.at(row - 1);
    switch (col) {
    case kDateCol:
        return l.date;
    case 2:
        return l.hinmei;
    case 3:
        return l.sunpou;
    case 4:
        return l.tani;
    case 5:
        return l.tanka;
    case 6:
        return l.gentan;
    case kNumberCol:
        return l.oldNum.isEmpty() ? l.num : l.oldNum;
    case kSlipCol:
        return l.num;
    }
    return QString();
}

// ---------------------------------------------------------------- commands

void TFKENSAKU::N1Click() {
    const int row = SGS->Row();
    if (row < 1 || SGS->cells(kDateCol, row).isEmpty()) return;
    copyLineIntoSlip(main_, *SGS, row, {{2, 2}, {4, 3}, {6, 4}, {7, 5}, {8, 6}});
}

void TFKENSAKU::MenuItem8Click() {
    const int row = SGS->Row();
    if (row < 1 || SGS->cells(kNumberCol, row).isEmpty()) return;
    const QString shown = SGS->cells(kNumberCol, row);
    const QString num = SGS->cells(kSlipCol, row);
    const auto notFound = [&shown] {
        platform::showNotice(QStringLiteral("請求№ [ ") + shown +
                                 QStringLiteral(" ] は見つかりませんでした。"),
                             QStringLiteral("確認"), kOwnerTag);
    };
    // Another installation may have deleted it since the search: the
    // screen is left alone then.
    // A look that failed has said its cause in its own box: the slip may
    // well be there.
    store::QueryHelper look([this] { return main_.DB_CALL(); }, kOwnerTag);
    const int found = look.SQL_EXE(QStringLiteral("SELECT num FROM kvo1 WHERE num=?"), {num.toLongLong()});
    if (found != 1) {
        if (found == 0) notFound();
        return;
    }
    // An edited slip is offered for saving in place of the plain question.
    main_.SYOGO();
    if (!main_.CALL_EDIT() &&
        !platform::askYesNo(QStringLiteral("現在のデータはクリアされます。\r\r読込みますか？"),
                            QStringLiteral("確認"), kOwnerTag))
        return;
    switch (main_.leaveForStoredSlip(QString(), num)) {
    case mainwindow::SlipWindow::SlipLeave::Loaded:
        main_.focusCustomerName();
        break;
    case mainwindow::SlipWindow::SlipLeave::NotRead:
        notFound();
        break;
    case mainwindow::SlipWindow::SlipLeave::Stopped:
        break;
    }
}

void TFKENSAKU::MenuItem7Click() {
    close();
}

// ---------------------------------------------------------------- geometry

void TFKENSAKU::FRESIZE() {
    const bool wide = controls::workAreaSize().width() >= width();
    SGS->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    controls::FRESIZE(this, *SGS, 1, 1, true);
}

void TFKENSAKU::fitToColumns() {
    if (firstActivation_ || fitting_) return;
    fitting_ = true;
    controls::fitWindowToGridColumns(this, SGS);
    fitting_ = false;
}

// ---------------------------------------------------------------- events

void TFKENSAKU::FormActivate() {
    if (!firstActivation_) return;
    firstActivation_ = false;
    const QSize area = controls::workAreaSize();
    if (height() > area.height()) resize(width(), area.height());
    FRESIZE();
    // As wide as the columns, unless the person gave it its width.
    if (!storedWidth_) fitToColumns();
    SGS->setFocus();
}

bool TFKENSAKU::eventFilter(QObject* watched, QEvent* e) {
    // Where the grid was last pressed places the menu of a double click.
    if (watched == SGS->viewport() && e->type() == QEvent::MouseButtonPress)
        lastPress_ = SGS->viewport()->mapTo(SGS, static_cast<QMouseEvent*>(e)->position().toPoint());
    return QWidget::eventFilter(watched, e);
}

void TFKENSAKU::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A window the desktop restores is not shown anew.
    if (!e->spontaneous()) QHINMEI_KENSAKU();
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TFKENSAKU::closeEvent(QCloseEvent* e) {
    if (!firstActivation_) {
        KENSAKU_INI_WRITE();
        CELL_WIDTH();
    }
    e->accept();
}

void TFKENSAKU::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FRESIZE();
}

// ---------------------------------------------------------------- grid

void TFKENSAKU::drawCell(QPainter& canvas, int col, int row, const QRect& rect) {
    const QString text = SGS->cells(col, row);
    if (row == 0 || col == 0) {
        canvas.setPen(kFixedText);
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
        return;
    }
    QColor back = row % 2 == 0 ? kStripe : QColor(Qt::white);
    canvas.fillRect(rect, back);
    if (row == SGS->Row()) {
        back = Qt::yellow;
        canvas.fillRect(rect, back);
        controls::drawRowBar(canvas, rect, back, 1);
    }
    canvas.setBrush(back);
    canvas.setPen(Qt::black);
    if (col == 5 || col == 6) {
        QString shown;
        try {
            shown = main_.STR_COMMA(text);
        } catch (const std::invalid_argument&) {
            shown.clear();
        }
        mainwindow::SlipWindow::MIGIYOSE(canvas, rect, shown);
    } else if (col == 1 || col == 4 || col == kNumberCol) {
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
    } else {
        canvas.save();
        canvas.setClipRect(rect);
        canvas.drawText(rect.adjusted(2, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        canvas.restore();
    }
}

bool TFKENSAKU::SGSKeyDown(QKeyEvent* e) {
    if (e->key() != Qt::Key_Escape) return false;
    main_.focusCustomerName();
    close();
    return true;
}

void TFKENSAKU::SGSDblClick() {
    PopupMenu1->popup(QPoint(x() + lastPress_.x(), y() + lastPress_.y()));
}

} // namespace lookup
