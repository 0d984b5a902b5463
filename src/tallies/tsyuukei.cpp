// The annual tally window: its creation and controls, the fiscal year and
// its steps, the geometry file, resizing and closing.
#include "tallies/tsyuukei.h"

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
#include "platform/ui_services.h"
#include "preview/tprev.h"
#include "print/page_sink.h"
#include "store/customer_record.h"
#include "tallies/tally_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

namespace tallies {
namespace {

const QString kGeometryFile = QStringLiteral("NENKAN.ixi");
const QString kDateText = QStringLiteral("yyyy年MM月dd日");
const QString kOk = QStringLiteral("確認");
const QColor kSteppedBack(0, 255, 64);

// The parent owns the button, so nobody has to delete it.
QToolButton* button(QWidget* parent, const QString& caption, const QRect& at) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setGeometry(at);
    return b;
}

// A frame one pixel larger on every side than the control it surrounds.
QFrame* frameAround(QWidget* parent, const QRect& control) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::Box);
    f->setGeometry(control.adjusted(-1, -1, 1, 1));
    // Puts the frame beneath its sibling controls, so the control it surrounds stays visible and
    // clickable.
    f->lower();
    return f;
}

} // namespace

const QString TSYUUKEI::kOwnerTag = QStringLiteral("SYUUKEI");
const QString TSYUUKEI::kSenderTag = QStringLiteral("SYUUKEI");

// Called while a window is being constructed, so a replacement has to be in place before the
// window is made.
std::function<std::unique_ptr<platform::PrinterWrapper>()> TSYUUKEI::makePrinter = [] {
    return std::make_unique<platform::QtPrinterWrapper>();
};

std::function<void(TSYUUKEI&)> TSYUUKEI::openPreviewWindow = [](TSYUUKEI& w) {
    preview::TPREV::showModally(w.settingsFolder_);
};

// The controls come first, because readFiscalYear() fills the date boxes and the month choice; the
// fiscal year comes next, because its first month may decide the captions. CREATING stays true
// until FormActivate(), so FRESIZE() does nothing until then.
TSYUUKEI::TSYUUKEI(mainwindow::SlipWindow& main, Neighbours neighbours)
    : QWidget(nullptr, Qt::Window), main_(main), neighbours_(std::move(neighbours)),
      query_([&main] { return main.DB_CALL(); }, kOwnerTag, true), settingsFolder_(main.CALL_MYDOC_PATH()),
      printer_(makePrinter()), PP1_([this] { return print::printerPageInfo(*printer_); }) {
    setWindowTitle(QStringLiteral("年間集計"));
    setObjectName(QStringLiteral("SYUUKEI"));
    platform::registerOwnerWindow(kOwnerTag, this);
    preview::registerPreviewSender(kSenderTag, this);
    move(0, 0);
    resize(1024, 740);
    buildControls();
    readFiscalYear();

    // The grid: captions from the first caption month, empty rows.
    const int gatudo = GET_GATUDO();
    // A month from the table counts only from 1 to 12. An answer of 4 starts the captions at
    // April; -1 or 13 falls back to the month the fiscal year starts in.
    const int firstMonth = gatudo >= 1 && gatudo <= 12 ? gatudo : DTP_BEGIN.month();
    rows_ = AnnualGrid(annualCaptions(firstMonth));
    rows_.empty(28);
    SG1->setFont(main_.slipGridFont());
    SG1->setDefaultRowHeight(main_.slipRowHeight());
    // The flag picks the widths for a font larger than 10 points.
    const QVector<int> widths = annualWidths(main_.slipGridFont().pointSizeF() > 10);
    for (int c = 0; c < kAnnualColumns; ++c) {
        SG1->setCells(c, 0, rows_.cell(0, c));
        SG1->setColWidth(c, widths[c]);
    }
    showRows();
    // The code, reading and name, the captions and the grand total stay.
    SG1->freezePanes(4, 1);
    // Column 4 is the first one right of the four frozen columns; stepYear() returns to the same
    // cell.
    SG1->setCurrentCell(4, 2);
    statusPanels.at(1)->setText(platform::statusBarDate(QDate::currentDate()));
    readGeometry();
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return CREATING && isVisible(); });
}

TSYUUKEI::~TSYUUKEI() {
    // Each entry is taken back only while it still names this window, so that of a newer window
    // under the same tag survives.
    if (preview::previewSender(kSenderTag) == this) preview::registerPreviewSender(kSenderTag, nullptr);
    if (platform::ownerWindow(kOwnerTag) == this) platform::registerOwnerWindow(kOwnerTag, nullptr);
}

QString TSYUUKEI::settingsFile(const QString& name) const {
    return settingsFolder_ + name;
}

// ---------------------------------------------------------------- controls

void TSYUUKEI::buildControls() {
    buildToolBar();
    buildYearRow();
    Bevel4 = new QFrame(this);
    Bevel4->setFrameShape(QFrame::HLine);
    Bevel4->setFrameShadow(QFrame::Sunken);
    Bevel4->setGeometry(5, 98, width() - 10, 2);
    buildGrid();
    buildPanel();

    YAJIP = rowPointer(this);
    StatusBar1 = panelledStatusBar(this, 3, statusPanels);
    buildMenus();
}

// Makes the buttons from a table, each stored through a pointer to its member, so a button is
// added or moved by editing one row.
void TSYUUKEI::buildToolBar() {
    struct Button {
        QToolButton** slot;
        const char* caption;
        void (TSYUUKEI::*click)();
    };
    const Button buttons[] = {
        {&SpeedButton4, "閉じる", nullptr},
        {&SpeedButton2, "F5集計", &TSYUUKEI::SpeedButton2Click},
        {&SpeedButton8, "F1 金額順", &TSYUUKEI::SpeedButton8Click},
        {&SpeedButton9, "F2 あいう順", &TSYUUKEI::SpeedButton9Click},
        {&SpeedButton11, "F3 コード順", &TSYUUKEI::SpeedButton11Click},
        {&SpeedButton16, "ﾌﾟﾚﾋﾞｭｰ", &TSYUUKEI::SpeedButton16Click},
        {&SpeedButton60, "先頭", &TSYUUKEI::SpeedButton60Click},
        {&SpeedButton7, "先頭行", &TSYUUKEI::SpeedButton7Click},
        {&SpeedButton10, "最終行", &TSYUUKEI::SpeedButton10Click},
        {&SpeedButton61, "最後", &TSYUUKEI::SpeedButton61Click},
    };
    int x = 2;
    for (const Button& b : buttons) {
        // Each button is 80 wide with a gap of 2: the first stands at x = 2, the third at 166.
        QToolButton* t = button(this, QString::fromUtf8(b.caption), QRect(x, 2, 80, 28));
        x += 82;
        // The function pointer is copied into the lambda, because the table is gone by the time a
        // button is clicked. The closing button has none and is connected after the loop.
        if (b.click) connect(t, &QToolButton::clicked, this, [this, click = b.click] { (this->*click)(); });
        *b.slot = t;
    }
    connect(SpeedButton4, &QToolButton::clicked, this, &QWidget::close);
}

void TSYUUKEI::buildYearRow() {
    SpeedButton5 = button(this, QStringLiteral("◀"), QRect(8, 36, 26, 24));
    SpeedButton5->setToolTip(QStringLiteral("年度を－１します。"));
    BEGIN_TXT = new controls::TCenterEdit(this);
    // The dates are not typed: showYear() fills both boxes, and the arrow buttons beside them
    // change the year.
    BEGIN_TXT->setReadOnly(true);
    BEGIN_TXT->setGeometry(40, 36, 130, 24);
    auto* to = new QLabel(QStringLiteral("～"), this);
    to->setGeometry(176, 36, 16, 24);
    END_TXT = new controls::TCenterEdit(this);
    END_TXT->setReadOnly(true);
    END_TXT->setGeometry(196, 36, 130, 24);
    SpeedButton6 = button(this, QStringLiteral("▶"), QRect(332, 36, 26, 24));
    SpeedButton6->setToolTip(QStringLiteral("年度を＋１します。"));
    Shape1 = frameAround(this, BEGIN_TXT->geometry());
    Shape2 = frameAround(this, END_TXT->geometry());
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });

    searchLabel = new QLabel(QStringLiteral("検索"), this);
    searchLabel->setGeometry(380, 36, 34, 24);
    Edit1 = new QLineEdit(this);
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, true);
    Edit1->setGeometry(416, 36, 200, 24);
    Shape15 = frameAround(this, Edit1->geometry());
    Shape15->setAutoFillBackground(true);
    // Lets eventFilter() see the box's focus changes and its Enter key.
    Edit1->installEventFilter(this);
    SpeedButton62 = button(this, QStringLiteral("次を検索"), QRect(622, 36, 80, 24));
    SpeedButton62->setToolTip(QStringLiteral("次を検索します。"));
    connect(SpeedButton62, &QToolButton::clicked, this, [this] { SpeedButton62Click(); });

    // The month buttons, each in its frame.
    for (int m = 1; m <= 12; ++m) {
        // Buttons stand 42 pixels apart: March, m = 3, is at 8 + 2 * 42 = 92.
        QToolButton* b = button(this, QString::number(m), QRect(8 + (m - 1) * 42, 68, 38, 24));
        b->setToolTip(QStringLiteral("選択した月のデータに移動します。"));
        frameAround(this, b->geometry());
        // The button's caption is what TUKI_SERC() receives, so changing the caption changes the
        // search as well.
        connect(b, &QToolButton::clicked, this, [this, b] { TUKI_SERC(b->text()); });
        monthButtons << b;
    }
}

// The month choice stays empty here; readFiscalYear() adds its radio buttons once the first month
// is known. The panel starts hidden.
void TSYUUKEI::buildPanel() {
    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    Panel1->setGeometry(664, 72, 300, 210);
    RadioGroup1 = new QGroupBox(QStringLiteral("印刷月を選択"), Panel1);
    RadioGroup1->setGeometry(8, 8, 284, 150);
    printMonths = new QButtonGroup(this);
    SpeedButton14 = button(Panel1, QStringLiteral("印刷開始"), QRect(40, 168, 100, 30));
    SpeedButton15 = button(Panel1, QStringLiteral("中止"), QRect(160, 168, 100, 30));
    connect(SpeedButton14, &QToolButton::clicked, this, [this] { SpeedButton14Click(); });
    connect(SpeedButton15, &QToolButton::clicked, this, [this] { SpeedButton15Click(); });
    Panel1->hide();
}

void TSYUUKEI::buildMenus() {
    PopupMenu1 = new QMenu(this);
    // The popup runs the same methods as the toolbar buttons and the F1 to F3 keys, so the three
    // ways cannot drift apart.
    N1 = PopupMenu1->addAction(QStringLiteral("金額降順ソート"), this, &TSYUUKEI::SpeedButton8Click);
    N3 = PopupMenu1->addAction(QStringLiteral("あいうえお順ソート"), this, &TSYUUKEI::SpeedButton9Click);
    N2 = PopupMenu1->addAction(QStringLiteral("顧客コード順ソート"), this, &TSYUUKEI::SpeedButton11Click);
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(SG1->viewport()->mapToGlobal(at)); });
    // The hidden menu's items: their keys act though no menu shows.
    struct Key {
        QAction** slot;
        const char* caption;
        Qt::Key key;
        void (TSYUUKEI::*run)();
    };
    const Key keys[] = {
        {&F11, "F1金額順", Qt::Key_F1, &TSYUUKEI::SpeedButton8Click},
        {&F21, "F2あいう順", Qt::Key_F2, &TSYUUKEI::SpeedButton9Click},
        {&F31, "F3コード順", Qt::Key_F3, &TSYUUKEI::SpeedButton11Click},
        {&F51, "F5集計", Qt::Key_F5, &TSYUUKEI::SpeedButton2Click},
    };
    for (const Key& k : keys) {
        auto* a = new QAction(QString::fromUtf8(k.caption), this);
        a->setShortcut(QKeySequence(k.key));
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, run = k.run] { (this->*run)(); });
        // A shortcut acts only when its action belongs to a widget; these are in no menu, so the
        // window itself takes them.
        addAction(a);
        *k.slot = a;
    }
}

// ---------------------------------------------------------------- the year

void TSYUUKEI::showYear(const QDate& first, const QDate& last) {
    BEGIN_TXT->setText(first.toString(kDateText));
    END_TXT->setText(last.toString(kDateText));
}

// Called once, from the constructor: it gives RadioGroup1 its layout and its buttons, and a second
// call would add the buttons again.
void TSYUUKEI::readFiscalYear() {
    // A start that cannot be read, or none stored, leaves the year of day 0;
    // a read the file layer refused has said its cause already.
    const store::ReadValue<int> read = store::readKaisiDate(main_.DB_CALL(), kOwnerTag);
    const std::optional<int> start = read.value;
    DTP_BEGIN = platform::dateFromDayNumber(start.value_or(0));
    // The last day of the twelve months: a start of 2024-04-01 ends on 2025-03-31.
    DTP_END = DTP_BEGIN.addMonths(12).addDays(-1);
    // A stored 0 counts as no start, just like a value that could not be read; both date boxes
    // then stay empty.
    if (start && *start != 0)
        showYear(DTP_BEGIN, DTP_END);
    else if (!read.told)
        platform::showNotice(QStringLiteral("会計年度の取得ができませんでした。Error(228)"), kOk, kOwnerTag);
    NENDO_OFS = 0;
    const QStringList items = printMonthItems(DTP_BEGIN);
    auto* layout = new QGridLayout(RadioGroup1);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], RadioGroup1);
        // The id is the item's place in the list, 0 for the first, and not the calendar month.
        printMonths->addButton(r, i);
        // Four to a row: item 5 goes to row 1, column 1.
        layout->addWidget(r, i / 4, i % 4);
    }
}

// Worked out from the offset because DTP_BEGIN_2 is not set until the first step to another year.
QDate TSYUUKEI::shownStart() const {
    return NENDO_OFS == 0 ? DTP_BEGIN : DTP_BEGIN.addYears(NENDO_OFS);
}

// Gives the number in the "gatudo" table, or -1 when the table is not confirmed, the query does
// not return 1, the text is no number or reading it fails. The range is left to the caller to
// check.
int TSYUUKEI::GET_GATUDO() {
    // Without an answer the captions start as they would without the
    // table: they are all it decides.
    if (!query_.TABLE_CHK(QStringLiteral("gatudo")).yes()) return -1;
    if (query_.SQL_EXE(QStringLiteral("SELECT DISTINCT  * FROM gatudo")) != 1) return -1;
    // Taken out of query_, so the result is released on every way out of this method.
    const std::unique_ptr<store::SqliteTable> t = std::move(query_.SQL_TABLE);
    try {
        bool ok = false;
        const int month = t->fieldAsString(QStringLiteral("gatudo")).toInt(&ok);
        return ok ? month : -1;
    } catch (const store::SqliteError&) {
        return -1;
    }
}

// Moves the shown year by step and tallies it anew. The old rows and totals go first, so the
// figures of one year never stand under the dates of another, even if the tally brings nothing.
void TSYUUKEI::stepYear(int step) {
    rows_.empty(57);
    rows_.setTotals(std::nullopt);
    showRows();
    SG1->setCurrentCell(4, 2);
    SG1->setFocus();
    NENDO_OFS += step;
    // Both dates are counted from DTP_BEGIN and not from the last ones shown, so repeated steps
    // add no error. With a start of 2024-04-01 and an offset of -1 they are 2023-04-01 and
    // 2024-03-31.
    DTP_BEGIN_2 = DTP_BEGIN.addYears(NENDO_OFS);
    DTP_END_2 = DTP_BEGIN.addYears(NENDO_OFS + 1).addDays(-1);
    showYear(DTP_BEGIN_2, DTP_END_2);
    // Green while an earlier year shows.
    const QString colour =
        NENDO_OFS < 0 ? QStringLiteral("background: %1;").arg(kSteppedBack.name()) : QString();
    for (QWidget* w : std::initializer_list<QWidget*>{Shape1, Shape2, BEGIN_TXT, END_TXT})
        w->setStyleSheet(colour);
    // Comes last, when the offset and the dates already name the new year.
    SpeedButton2Click();
}

void TSYUUKEI::SpeedButton5Click() {
    stepYear(-1);
}

void TSYUUKEI::SpeedButton6Click() {
    // Keeps NENDO_OFS at 0 or below: the stored fiscal year is the latest that can be shown.
    if (NENDO_OFS >= 0) {
        platform::showNotice(QStringLiteral("今年度です。"), kOk, kOwnerTag);
        return;
    }
    stepYear(1);
}

// ---------------------------------------------------------------- files

bool TSYUUKEI::NENKAN_INI_WRITE() {
    return controls::writeWindowGeometry(this, SG1, settingsFile(kGeometryFile));
}

void TSYUUKEI::readGeometry() {
    // The design place, which the values in the file then override.
    SG1->setGeometry(0, 105, 1007, 565);
    // Without the file the grid keeps its design height until FormActivate() calls FRESIZE().
    if (!readTallyGeometry(this, SG1, settingsFile(kGeometryFile), &stored_)) return;
    controls::applyStoredGridHeight(this, SG1, stored_.value(QStringLiteral("[SG_HEIGHT]=")));
}

// ---------------------------------------------------------------- window

void TSYUUKEI::FormActivate() {
    if (!CREATING) return;
    const QSize area = controls::workAreaSize() - controls::frameExtent(this);
    // The whole work area, but for a size the person gave it.
    if (height() < area.height() && !stored_.height) resize(width(), area.height());
    if (width() < area.width() && !stored_.width) resize(area.width(), height());
    YAJIP->move(SG1->x() - YAJIP->width() + 15, YAJIP->y());
    // The grid as wide as its shown columns, the window around it.
    const int w = gridContentWidth();
    // Three cases. With a stored width the grid is cut to fit: columns of 1100 in a window of 1024
    // give 1007. In a window 1366 wide filling its work area, columns of 1400 leave the window as
    // it is and cut the grid to 1349. Columns of 1100 fit there, and the grid becomes 1101.
    if (stored_.width) {
        SG1->resize(std::min(w + 1, width() - 17), SG1->height());
    } else if (width() < w + 21) {
        if (area.width() < w + 18) {
            resize(area.width(), height());
            SG1->resize(width() - 17, SG1->height());
        } else {
            resize(w + 16, height());
            SG1->resize(w + 1, SG1->height());
        }
    } else {
        SG1->resize(w + 1, SG1->height());
    }
    SG1->move(5, SG1->y());
    // Cleared before the call below, as FRESIZE() returns at once while it is set; the resizes
    // above therefore did not disturb the grid.
    CREATING = false;
    FRESIZE();
}

// Fits a whole number of rows between the line and the status bar. RESIZING stops a resize caused
// in here from starting it again.
void TSYUUKEI::FRESIZE() {
    if (CREATING || !isVisible() || RESIZING) return;
    RESIZING = true;
    const int r = SG1->defaultRowHeight() + 1;
    // Takes at least one row. With a height of 740, a status bar of 22, the line at 98 and rows of
    // 20, (740 - 22 - 108) / 21 gives 29 rows and a grid 29 * 21 + 2 = 611 high.
    const int n = std::max(1, (height() - StatusBar1->height() - (Bevel4->y() + 10)) / r);
    // A grid the window cuts follows the window's width, as at opening.
    SG1->resize(std::min(gridContentWidth() + 1, width() - 17), n * r + 2);
    // Adds ten rows when the grid is about to outgrow them: 29 fitting rows with 30 present make
    // 40.
    if (n + 2 >= rows_.size()) setRowCount(rows_.size() + 10);
    SG1->move(SG1->x(), Bevel4->y() + 5);
    Bevel4->resize(width() - 10, Bevel4->height());
    RESIZING = false;
}

void TSYUUKEI::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    controls::keepFrameInWorkAreaWhenFramed(this);
}

// Qt holds back resize events until a window is shown, so the constructor's early resize() does
// not arrive here before StatusBar1 exists. The status bar is placed first because FRESIZE()
// subtracts its height.
void TSYUUKEI::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    StatusBar1->setGeometry(0, height() - StatusBar1->sizeHint().height(), width(),
                            StatusBar1->sizeHint().height());
    FRESIZE();
}

bool TSYUUKEI::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1) {
        // The search box and its frame are yellow while it has the focus.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const QString colour =
                event->type() == QEvent::FocusIn ? QStringLiteral("yellow") : QStringLiteral("white");
            Edit1->setStyleSheet(QStringLiteral("background: ") + colour + QLatin1Char(';'));
            Shape15->setStyleSheet(QStringLiteral("background: ") + colour + QLatin1Char(';'));
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Edit1Search();
                // Enter is used up here and does not reach the box; the focus events above are
                // passed on.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSYUUKEI::closeEvent(QCloseEvent* e) {
    e->accept();
    if (neighbours_.showMainWindow) neighbours_.showMainWindow();
    // A window closed before its first activation has no settled size, so the file is left as it
    // was.
    if (!CREATING) NENKAN_INI_WRITE();
}

} // namespace tallies
