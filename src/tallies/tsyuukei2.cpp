// The period tally window: its creation and controls, the period and its
// file, the geometry and column-width files, resizing, closing and the
// tool bar.
#include "tallies/tsyuukei2.h"

#include "controls/aligned_edits.h"
#include "controls/list_window.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "mainwindow/slip_window.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/picture_format.h"
#include "platform/printer_wrapper.h"
#include "platform/text_file.h"
#include "platform/window_files.h"
#include "preview/tprev.h"
#include "print/page_sink.h"
#include "tallies/tally_files.h"
#include "tallies/tally_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cerrno>

namespace tallies {
namespace {

// Both names are appended unchanged to the settings folder, so values stored under a former name
// are no longer found once one is altered.
const QString kGeometryFile = QStringLiteral("SYUUKEI.ixi");
const QString kPeriodFile = QStringLiteral("DATE2.ixi");
const QString kDateText = QStringLiteral("yyyy年MM月dd日");
const QColor kFixed(128, 128, 255);

} // namespace

const QString TSYUUKEI2::kOwnerTag = QStringLiteral("SYUUKEI2");
const QString TSYUUKEI2::kSenderTag = QStringLiteral("SYUUKEI2");

// Called once, in the constructor's initialiser list, so a replacement has to be in place before
// the window is made.
std::function<std::unique_ptr<platform::PrinterWrapper>()> TSYUUKEI2::makePrinter = [] {
    return std::make_unique<platform::QtPrinterWrapper>();
};

std::function<void(TSYUUKEI2&)> TSYUUKEI2::openPreviewWindow = [](TSYUUKEI2& w) {
    preview::TPREV::showModally(w.settingsFolder_);
};

// Initialisation follows the order of declaration in the class: printer_ has to stay ahead of
// PP1_, whose callback reads the page measures from it. query_ keeps a reference to main, so the
// main window must outlive this one.
TSYUUKEI2::TSYUUKEI2(mainwindow::SlipWindow& main, Neighbours neighbours)
    : QWidget(nullptr, Qt::Window), main_(main), neighbours_(std::move(neighbours)),
      query_([&main] { return main.DB_CALL(); }, kOwnerTag), settingsFolder_(main.CALL_MYDOC_PATH()),
      printer_(makePrinter()), PP1_([this] { return print::printerPageInfo(*printer_); }) {
    setWindowTitle(QStringLiteral("集計"));
    setObjectName(QStringLiteral("SYUUKEI2"));
    platform::registerOwnerWindow(kOwnerTag, this);
    preview::registerPreviewSender(kSenderTag, this);
    move(0, 0);
    // Must come before buildControls, which takes the width of Bevel3 from the window: 1024 gives
    // 1014. Qt holds back the resize event of a hidden window until it is shown, so resizeEvent
    // does not run here while StatusBar1 is still null.
    resize(1024, 741);
    buildControls();

    // The period: today, unless the file keeps one.
    DTP1->setDate(QDate::currentDate());
    DTP2->setDate(QDate::currentDate());
    FS_READ();
    // FS_READ sets the pickers with their signals blocked, so the two date texts have to be
    // refreshed by hand.
    showDates();
    statusPanels.at(1)->setText(platform::statusBarDate(QDate::currentDate()));

    // Needs the grids already built, as it may resize SG1. The window is still hidden and
    // KIDOU_FLG still set, so no layout by FRESIZE interferes.
    readGeometry();
    print_ = platform::SettingsRead::of(settingsFile(QStringLiteral("PRINT.ixi")));
    print_.tellUnread();
    SGT->move(SG1->pos());
    for (controls::StringGrid* g : {SG1, SGH}) {
        g->setFont(main_.slipGridFont());
        g->setDefaultRowHeight(main_.slipRowHeight());
    }
    SGT->setFont(main_.slipGridFont());
    SGT->setDefaultRowHeight(main_.slipRowHeight());
    // The condition holds until FormActivate clears KIDOU_FLG, so the opening work is done on one
    // activation and later ones pass by.
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return KIDOU_FLG && isVisible(); });
}

// A tag is cleared only while it still points to this window: if another window has since
// registered under the same tag, its entry stays.
TSYUUKEI2::~TSYUUKEI2() {
    if (preview::previewSender(kSenderTag) == this) preview::registerPreviewSender(kSenderTag, nullptr);
    if (platform::ownerWindow(kOwnerTag) == this) platform::registerOwnerWindow(kOwnerTag, nullptr);
    if (neighbours_.hideCustomerList) neighbours_.hideCustomerList();
}

QString TSYUUKEI2::settingsFile(const QString& name) const {
    return settingsFolder_ + name;
}

// ---------------------------------------------------------------- controls

void TSYUUKEI2::buildControls() {
    buildToolBar();
    buildPeriodRow();
    Bevel3 = new QFrame(this);
    Bevel3->setFrameShape(QFrame::HLine);
    Bevel3->setFrameShadow(QFrame::Sunken);
    Bevel3->setGeometry(5, 66, width() - 10, 2);
    Label2 =
        new QLabel(QStringLiteral("※内税の場合には明細の金額は税込み表示です。合計金額は税抜き表示です。 "
                                  "(受付№が青色は内税・赤色は一括課税か非課税)"),
                   this);
    Label2->setGeometry(8, 72, 900, 16);

    SG1 = buildGrid();
    SGT = buildGrid();
    SGH = buildGrid();
    SGT->hide();
    SGH->hide();
    // The item tally highlights its whole row and has no menu.
    SGH->setSelectionBehavior(QAbstractItemView::SelectRows);

    YAJIP = rowPointer(this);
    StatusBar1 = panelledStatusBar(this, 8, statusPanels);
    buildMenu();
}

void TSYUUKEI2::buildToolBar() {
    struct Button {
        QToolButton** slot;
        const char* caption;
        void (TSYUUKEI2::*click)();
    };
    // Each row ties a member pointer to its caption and handler, and the order of rows is the
    // order on screen. Buttons are 66 pixels apart: the first stands at x 2, the second at 68, the
    // seventh at 398.
    const Button buttons[] = {
        {&SpeedButton4, "閉じる", &TSYUUKEI2::SpeedButton4Click},
        {&SpeedButton6, "印刷", &TSYUUKEI2::SpeedButton6Click},
        {&SpeedButton3, "最上行", &TSYUUKEI2::SpeedButton3Click},
        {&SpeedButton5, "最下行", &TSYUUKEI2::SpeedButton5Click},
        {&SpeedButton15, "ﾌﾟﾚﾋﾞｭｰ", &TSYUUKEI2::SpeedButton15Click},
        {&SpeedButton1, "顧客", &TSYUUKEI2::SpeedButton1Click},
        {&SpeedButton12, "50音", &TSYUUKEI2::SpeedButton12Click},
    };
    int x = 2;
    for (const Button& b : buttons) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf8(b.caption));
        button->setGeometry(x, 2, 64, 28);
        x += 66;
        // The handler pointer is copied into the lambda because the table is a local array that is
        // gone once this method returns.
        connect(button, &QToolButton::clicked, this, [this, click = b.click] { (this->*click)(); });
        *b.slot = button;
    }
    SpeedButton6->setToolTip(QStringLiteral("データを印刷します。"));
}

void TSYUUKEI2::buildPeriodRow() {
    auto picker = [this](int x) {
        auto* p = new QDateEdit(this);
        p->setCalendarPopup(true);
        p->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        p->setAttribute(Qt::WA_InputMethodEnabled, false);
        // Only 22 pixels wide, which leaves little more than the drop-down arrow; the date itself
        // is read in the text box to the left.
        p->setGeometry(x, 36, 22, 24);
        p->installEventFilter(this);
        return p;
    };
    DATE_TXT = new controls::TCenterEdit(this);
    DATE_TXT->setReadOnly(true);
    DATE_TXT->setGeometry(8, 36, 130, 24);
    DTP1 = picker(140);
    Label1 = new QLabel(QStringLiteral("から"), this);
    Label1->setGeometry(168, 36, 30, 24);
    DATE_TXT2 = new controls::TCenterEdit(this);
    DATE_TXT2->setReadOnly(true);
    DATE_TXT2->setGeometry(200, 36, 130, 24);
    DTP2 = picker(332);
    // Connected before the constructor sets any date, so setting today's date already runs these
    // handlers. They touch HIN_BTN, which therefore has to exist by the time a date changes.
    connect(DTP1, &QDateEdit::dateChanged, this, [this] { DTP1Change(); });
    connect(DTP2, &QDateEdit::dateChanged, this, [this] { DTP2Change(); });

    listButtons = new QButtonGroup(this);
    listButtons->setExclusive(true);
    struct Button {
        QToolButton** slot;
        const char* caption;
        void (TSYUUKEI2::*click)();
        void (TSYUUKEI2::*rightUp)();
    };
    const Button buttons[] = {
        {&URI_BTN, "売上一覧", &TSYUUKEI2::URI_BTNClick, &TSYUUKEI2::URI_BTNMouseUp},
        {&TAN_BTN, "担当者集計", &TSYUUKEI2::TAN_BTNClick, &TSYUUKEI2::TAN_BTNMouseUp},
        {&HIN_BTN, "商品集計", &TSYUUKEI2::HIN_BTNClick, &TSYUUKEI2::HIN_BTNMouseUp},
    };
    int x = 380;
    for (const Button& b : buttons) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf8(b.caption));
        button->setCheckable(true);
        button->setGeometry(x, 34, 100, 28);
        x += 104;
        listButtons->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, click = b.click] { (this->*click)(); });
        // Qt emits customContextMenuRequested only under this policy; without it the right button
        // would never reach the rightUp handler.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, rightUp = b.rightUp] { (this->*rightUp)(); });
        *b.slot = button;
    }
    HIN_BTN->hide();
}

// Makes one of three alike grids at the same place, so that showing a list means swapping which
// grid is visible. The callbacks capture g and ask listOf(g) when they run, so they follow the
// list as it is then, not as it was at the making.
controls::StringGrid* TSYUUKEI2::buildGrid() {
    auto* g = new controls::StringGrid(kTallyColumns, this);
    g->setGeometry(8, 93, 990, 400);
    g->setFixedColor(kFixed);
    g->setDefaultRowHeight(20);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g->OnDrawCell = [this, g](QPainter& canvas, int col, int row, const QRect& rect,
                              controls::StringGrid::DrawState state) {
        drawCell(g, canvas, col, row, rect, state.selected);
    };
    // Refuses the caption rows as a selection: with two fixed rows, rows 0 and 1 are rejected and
    // row 2 is the first accepted.
    g->OnSelectCell = [this, g](int, int row) { return row >= listOf(g).fixedRows; };
    // SGH is compared when a key arrives, not here: while this grid is being built the member has
    // not been assigned yet.
    g->OnKeyDown = [this, g](QKeyEvent* e) { return g == SGH ? itemKeyDown(e) : listKeyDown(g, e); };
    connect(g, &controls::StringGrid::currentCellChanged, this, [this, g] { placeRowPointer(g); });
    connect(g, &controls::StringGrid::focusEntered, this, [this, g] { placeRowPointer(g); });
    // Runs for widths set by code as well as for columns dragged by hand, so fitGridWidth is
    // called often and must bear being repeated.
    connect(g->horizontalHeader(), &QHeaderView::sectionResized, this, [this, g] { fitGridWidth(g); });
    return g;
}

void TSYUUKEI2::buildMenu() {
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("商品名順並び替え"), this, &TSYUUKEI2::N1Click);
    N3 = PopupMenu1->addAction(QStringLiteral("顧客コード順並び替え"), this, &TSYUUKEI2::N3Click);
    N2 = PopupMenu1->addAction(QStringLiteral("日付順並び替え"), this, &TSYUUKEI2::N2Click);
    // The position arrives in the coordinates of the viewport, not of the grid with its headers,
    // hence the mapping through viewport().
    for (controls::StringGrid* g : {SG1, SGT})
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& at) { PopupMenu1->popup(g->viewport()->mapToGlobal(at)); });
}

// ---------------------------------------------------------------- the period

TallyPeriod TSYUUKEI2::period() const {
    // The pickers hold the period; the two text boxes only display it and are never read back.
    return {platform::dayNumber(DTP1->date()), platform::dayNumber(DTP2->date())};
}

void TSYUUKEI2::showDates() {
    DATE_TXT->setText(DTP1->date().toString(kDateText));
    DATE_TXT2->setText(DTP2->date().toString(kDateText));
}

// The item tally is made of the list built last, which belongs to the former dates once a date
// changes. Hiding its button withdraws that choice.
void TSYUUKEI2::DTP1Change() {
    HIN_BTN->hide();
    DATE_TXT->setText(DTP1->date().toString(kDateText));
}

void TSYUUKEI2::DTP2Change() {
    HIN_BTN->hide();
    DATE_TXT2->setText(DTP2->date().toString(kDateText));
}

// periodFrom_ is handed over to record how the read went, which FS_KAKIDASI consults before
// writing. Without stored dates the pickers keep what they had, today at the opening. The blockers
// keep DTP1Change and DTP2Change from running, so the caller has to call showDates.
void TSYUUKEI2::FS_READ() {
    const std::optional<std::pair<double, double>> stored =
        readPeriodFile(settingsFile(kPeriodFile), &periodFrom_);
    if (!stored) return;
    const QSignalBlocker quiet1(DTP1), quiet2(DTP2);
    DTP1->setDate(platform::fromDayNumber(stored->first).date());
    DTP2->setDate(platform::fromDayNumber(stored->second).date());
}

// Returns true only if the file was written. Both ways of failing show a notice, so callers need
// not report anything.
bool TSYUUKEI2::FS_KAKIDASI() {
    const TallyPeriod p = period();
    const QString path = settingsFile(kPeriodFile);
    // Dates that stood in for a read that failed are not the person's.
    if (periodFrom_.unread()) {
        platform::showNotice(platform::unreadFileLine(periodFrom_), QStringLiteral("確認"), kOwnerTag);
        return false;
    }
    if (writePeriodFile(path, p.first, p.last)) return true;
    platform::showNotice(platform::unwrittenFileNotice(path), QStringLiteral("確認"), kOwnerTag);
    return false;
}

// ---------------------------------------------------------------- files

bool TSYUUKEI2::SYUUKEI_INI_WRITE() {
    // Said at the opening: the file is kept.
    if (settings_.unread()) return false;
    // The geometry is taken with SG1 whichever of the three grids is on view.
    return controls::writeWindowGeometry(this, SG1, settingsFile(kGeometryFile));
}

// The notice about an unread file comes before the early return, as a failed read would otherwise
// go untold.
void TSYUUKEI2::readGeometry() {
    const bool read = readTallyGeometry(this, SG1, settingsFile(kGeometryFile), &stored_, &settings_);
    settings_.tellUnread(QStringLiteral("確認"));
    if (!read) return;
    const int gridHeight = platform::geometryNumber(settings_.value(QStringLiteral("[SG_HEIGHT]=")));
    // In a window 741 high, a stored 900 becomes 741, 400 stays 400, and 50 or less leaves the
    // grid as built. FRESIZE computes the height anew once the opening is done.
    if (gridHeight > 50) SG1->resize(SG1->width(), std::min(gridHeight, height()));
}

bool TSYUUKEI2::COL_WIDTH_WRITE(controls::StringGrid* grid, const QString& name) {
    QVector<int> widths;
    for (int c = 0; c < grid->ColCount(); ++c)
        widths << grid->colWidth(c);
    const QString path = settingsFile(name + QStringLiteral(".ixi"));
    // value() yields a default entry for a name that was never read and adds nothing to the hash,
    // unlike operator[].
    const platform::ReadOrigin from = widthsRead_.value(name).origin;
    // Said when it was read: the file is kept.
    if (from.unread()) return false;
    if (writeTextWidths(path, widths, from)) return true;
    // errno still has to be that of the failed write, so no other call may be put between the two.
    platform::showNotice(platform::unwrittenFileNotice(path, errno), QStringLiteral("確認"), kOwnerTag);
    return false;
}

void TSYUUKEI2::COL_WIDTH_READ(controls::StringGrid* grid, const QString& name) {
    if (!widthsRead_.contains(name)) {
        const TextWidths first = readTextWidths(settingsFile(name + QStringLiteral(".ixi")), grid->ColCount(),
                                                controls::kWidestStoredColumn);
        // Stored even when the read failed, so the file is tried once and its notice shown once
        // per window. Later calls apply these same widths again, not ones the person has dragged
        // since.
        widthsRead_.insert(name, first);
        if (first.origin.unread())
            platform::showNotice(platform::unreadSettingsNotice(first.origin), QStringLiteral("確認"), kOwnerTag);
    }
    // A file that holds anything but widths leaves the widths as they are.
    const TextWidths& read = widthsRead_[name];
    if (read.status != TextWidths::Status::Applied) return;
    // Runs over the stored widths, not the grid's columns: three widths would set columns 0 to 2
    // and leave the others alone.
    for (int c = 0; c < read.widths.size(); ++c)
        grid->setColWidth(c, read.widths[c]);
}

// ---------------------------------------------------------------- window

void TSYUUKEI2::FormActivate() {
    if (!KIDOU_FLG) return;
    // The frame is subtracted because resize() sets the inner size; otherwise the framed window
    // would exceed the work area.
    const QSize area = controls::workAreaSize() - controls::frameExtent(this);
    // The whole work area, but for a size the person gave it.
    if (height() < area.height() && !stored_.height) resize(width(), area.height());
    if (width() < area.width() && !stored_.width) resize(area.width(), height());
    // Puts the pointer's right edge 15 pixels inside the grid's left edge; its height on screen is
    // left to placeRowPointer.
    YAJIP->move(SG1->x() - YAJIP->width() + 15, YAJIP->y());
    // With build false only captions, default widths and empty rows are set up; no sales are
    // tallied at the opening.
    URI_ITIRAN(SG1, false);
    if (stored_.width)
        fitGridWidth(SG1);
    else
        fitWindowToColumns(SG1);
    // Has to be cleared before the call below, since FRESIZE returns at once while it is set. The
    // resizes above relied on that to avoid a layout halfway through.
    KIDOU_FLG = false;
    FRESIZE();
}

// Lays the grid out for whole rows. RESIZING stops a resize caused from within from entering
// again, so every path past this guard must reset it at the end.
void TSYUUKEI2::FRESIZE() {
    if (KIDOU_FLG || !isVisible() || RESIZING) return;
    RESIZING = true;
    const int r = SG1->defaultRowHeight() + 1;
    const int below = Label2->y() + Label2->height();
    // A row takes its height plus one pixel of grid line. With a window of 741, a status bar of
    // 22, the label ending at 88 and rows of 20, this is 621 / 21, so 29 rows and a grid 611 high.
    // A very low window still gets one row.
    const int n = std::max(1, (height() - StatusBar1->height() - below - 10) / r);
    // A grid the window cuts follows the window's width.
    fitGridWidth(SG1);
    SG1->resize(SG1->width(), r * n + 2);
    SG1->move(SG1->x(), below + 5);
    // With 29 rows fitting, a grid of 31 rows or fewer is shown again to suit the new height; a
    // longer one is left as it is.
    if (n + 2 >= SG1->RowCount()) showRows(SG1);
    Bevel3->resize(width() - 10, Bevel3->height());
    RESIZING = false;
}

void TSYUUKEI2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The title bar stays on screen once the window manager has framed it.
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TSYUUKEI2::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The status bar is placed by hand, and before FRESIZE, which subtracts its height from the
    // room for the grid.
    StatusBar1->setGeometry(0, height() - StatusBar1->sizeHint().height(), width(),
                            StatusBar1->sizeHint().height());
    FRESIZE();
}

bool TSYUUKEI2::eventFilter(QObject* watched, QEvent* event) {
    // A date picker is yellow while it has the focus.
    if (watched == DTP1 || watched == DTP2) {
        // Only the colour is changed; the event goes on to the base class, so the picker still
        // handles its own focus.
        auto* picker = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn) picker->setStyleSheet(QStringLiteral("background: yellow;"));
        if (event->type() == QEvent::FocusOut) picker->setStyleSheet(QString());
    }
    return QWidget::eventFilter(watched, event);
}

// The close is accepted first and no failed write takes it back: the person gets the notices, and
// the window closes all the same.
void TSYUUKEI2::closeEvent(QCloseEvent* e) {
    e->accept();
    if (neighbours_.hideCustomerList) neighbours_.hideCustomerList();
    // A window closed before its opening was finished writes nothing, so its provisional sizes and
    // dates do not replace the stored ones.
    if (!KIDOU_FLG) {
        // Each file is written, and a failure reported, whatever came before.
        SYUUKEI_INI_WRITE();
        FS_KAKIDASI();
        if (URI_FLG) COL_WIDTH_WRITE(SG1, QStringLiteral("uriage_kei_cell"));
        if (TAN_FLG) COL_WIDTH_WRITE(SGT, QStringLiteral("tanto_kei_cell"));
        if (HIN_FLG) COL_WIDTH_WRITE(SGH, QStringLiteral("hinmei_kei_cell"));
    }
    // Comes last, so that the notices of failed writes are done with before the main window
    // returns.
    if (neighbours_.showMainWindow) neighbours_.showMainWindow();
}

// ---------------------------------------------------------------- tool bar

void TSYUUKEI2::SpeedButton4Click() {
    close();
}

void TSYUUKEI2::SpeedButton3Click() {
    controls::StringGrid* g = gridOnView();
    const int first = listOf(g).fixedRows;
    // A grid with nothing below its fixed rows has no row to go to, and the current cell stays.
    if (first >= g->RowCount()) return;
    // The column is kept but never 0: from column 0 the cell moves to column 1, from column 4 it
    // stays in 4.
    g->setCurrentCell(std::max(g->Col(), 1), first);
    g->scrollToTop();
    g->setFocus();
}

void TSYUUKEI2::SpeedButton5Click() {
    controls::StringGrid* g = gridOnView();
    g->setCurrentCell(std::max(g->Col(), 1), g->RowCount() - 1);
    g->scrollToBottom();
    g->setFocus();
}

void TSYUUKEI2::SpeedButton1Click() {
    if (neighbours_.customerList) neighbours_.customerList();
}

void TSYUUKEI2::SpeedButton12Click() {
    if (neighbours_.kanaPalette) neighbours_.kanaPalette();
}

void TSYUUKEI2::SYUUKEI_CALL(const QString& code) {
    if (code.isEmpty()) return;
    // setChecked does not emit clicked, so URI_BTNClick does not run and cannot build a list of
    // its own besides this customer's.
    URI_BTN->setChecked(true);
    showList(SG1);
    URI_ITIRAN(SG1, true, code);
    // Has to follow URI_ITIRAN, which sets the default widths and would overwrite the stored ones;
    // the grid is fitted last, to the final widths.
    COL_WIDTH_READ(SG1, QStringLiteral("uriage_kei_cell"));
    fitGridWidth(SG1);
}

} // namespace tallies
