// The parts window: its bars of department and category buttons, the
// switches between lists, reading and writing the lists, and its own
// settings files.
#include "lookup/tfbuhin.h"

#include "controls/list_window.h"
#include "controls/window_state.h"
#include "lookup/parts_files.h"
#include "lookup/parts_grid.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/window_files.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace lookup {
namespace {

const QString kOwnerTag = QStringLiteral("BUHIN");
const QString kGeometryFile = QStringLiteral("BUHIN.ixi");
const QString kWidthFile = QStringLiteral("buhin_cell.ixi");
constexpr int kBarWidth = 683;
constexpr int kGap = 2;

// The lists stand where "NETWORK.ixi" says: without a read of it the window
// cannot tell the share's lists from the settings folder's.
QString unknownPartsFolderNotice(const platform::SettingsRead& network) {
    return QStringLiteral("設定ファイル [ ") + network.path() + QStringLiteral(" ] を読み込めませんでした。") +
           (network.cause().isEmpty() ? QString() : QStringLiteral("\r\n") + network.cause()) +
           QStringLiteral("\r\n\r\n部品リストの場所が分からないため、部品を開きません。");
}

} // namespace

TFBUHIN::TFBUHIN(mainwindow::SlipWindow& main) : QWidget(nullptr, Qt::Window), main_(main) {
    setWindowTitle(QStringLiteral("部品"));
    setObjectName(QStringLiteral("FBUHIN"));
    platform::registerOwnerWindow(kOwnerTag, this);

    SettingsFolder = main_.CALL_MYDOC_PATH();
    const platform::SettingsRead network = platform::SettingsRead::of(settingsFile(QStringLiteral("NETWORK.ixi")));
    if (network.unread() || network.refused()) {
        creationFailed_ = true;
        platform::showNotice(unknownPartsFolderNotice(network), QStringLiteral("確認"), kOwnerTag);
        return;
    }
    PartsFolder = partsFolderOf(SettingsFolder, network.value(QStringLiteral("[BUHIN_PATH]=")));

    move(0, 0);
    resize(699, 728);
    BUMON_Bar = buildBar(0, QStringLiteral("大分類"), Label4, BUMON_BTN);
    BUHIN_Bar = buildBar(kFullBar + kGap, QStringLiteral("小分類"), Label20, BUHIN_BTN);
    for (QToolButton* b : BUMON_BTN)
        connect(b, &QToolButton::clicked, this, [this] { BUMON_BTN1Click(); });
    for (QToolButton* b : BUHIN_BTN)
        connect(b, &QToolButton::clicked, this, [this] { BUHIN_BTN1Click(); });

    auto smallButton = [](QWidget* bar, int left, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setGeometry(left, 24, 24, 20);
        b->setText(caption);
        b->setToolTip(hint);
        return b;
    };
    AUTOBTN = smallButton(BUMON_Bar, 2, QString(), QString());
    KIRIKAE_BTN =
        smallButton(BUMON_Bar, 28, QStringLiteral("■"), QStringLiteral("分類パネルの表示数の切り替え"));
    INSBTN = smallButton(BUHIN_Bar, 2, QString(), QString());
    connect(KIRIKAE_BTN, &QToolButton::clicked, this, [this] { KIRIKAE_BTNClick(); });
    connect(AUTOBTN, &QToolButton::clicked, this, [this] { AUTOBTNClick(); });
    connect(INSBTN, &QToolButton::clicked, this, [this] { INSBTNClick(); });

    SG2 = new PartsGrid(main_, this);
    SG2->setGeometry(0, BUHIN_Bar->y() + kFullBar + kGap, 650, 458);
    connect(SG2, &PartsGrid::listChanged, this, [this] { HENKOU_FLG = true; });
    connect(SG2, &PartsGrid::hideRequested, this, [this] { hide(); });
    connect(SG2->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitToColumns(); });
    SG2->OnKeyDown = [this](QKeyEvent* event) { return SG2KeyDown(event); };
    SG2->OnDblClick = [this] { return SG2DblClick(); };
    SG2->OnInputMethodKey = [this] {
        if (SG2->Row() >= 1) copyByKey();
    };
    SG2->OnKeyUp = [this] { SG2KeyUp(); };
    SG2->OnMouseUp = [this](QMouseEvent*) { SG2MouseUp(); };
    SG2->OnDragDrop = [this](const QPoint& pos) { SG2DragDrop(pos); };
    CELL_WIDTH_SET();

    settings_ = platform::SettingsRead::of(settingsFile(kGeometryFile));
    storedWidth_ = controls::restoreWindowGeometry(this, SG2, settings_).width;
    columnsWidth_ = SG2->width();
    // These replace what the main window read from its own settings; what
    // stood in for a read that failed does not: the main window keeps its
    // own, which it writes at the end.
    if (settings_.unread()) {
        settings_.tellUnread();
    } else {
        main_.setPinMode(settings_.value(QStringLiteral("[AUTO_MODE]=")) == QStringLiteral("1"));
        main_.setInsertMode(settings_.value(QStringLiteral("[INS_MODE]=")) == QStringLiteral("1"));
    }
    showAutoMode();
    showInsertMode();
    const QString rows = settings_.value(QStringLiteral("[BUNRUI_KAZU]="));
    if (rows == QStringLiteral("1"))
        setBarHeight(kThreeRows);
    else if (rows == QStringLiteral("2"))
        setBarHeight(kTwoRows);

    SG2->setFont(main_.slipGridFont());
    SG2->setDefaultRowHeight(main_.slipRowHeight());
    // The bars chosen, every class button of them whole, the column
    // captions and three rows: less and the list no longer works. The
    // width follows the columns and the bars and is never cut.
    controls::setSmallestUsableSize(this, [this] {
        return QSize(width(), BUMON_Bar->y() + 2 * (chosenBar_ + kGap) + controls::gridHeightForRows(SG2, 3));
    });
    // Made lower, it ends below a whole row of parts, under the bars.
    controls::setWholeHeight(this, [this](int height) {
        const int top = BUMON_Bar->y() + 2 * (chosenBar_ + kGap);
        return top + controls::wholeRowsHeight(SG2, height - top);
    });
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Esc is the window's before any control sees it.
    qApp->installEventFilter(this);
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return KIDOU_FLG; });
}

TFBUHIN::~TFBUHIN() {
    qApp->removeEventFilter(this);
    platform::registerOwnerWindow(kOwnerTag, nullptr);
    if (KIDOU_FLG) return;
    BUHIN_KAKIDASI(BUMON_NO, BUNRUI_NO);
    // At program end a settings file that cannot be written is let go.
    if (!settingsWrittenAtClose_) BUHIN_INI_WRITE();
}

QString TFBUHIN::settingsFile(const QString& name) const {
    return SettingsFolder + name;
}

QFrame* TFBUHIN::buildBar(int top, const QString& caption, QLabel*& label,
                          std::array<QToolButton*, 20>& buttons) {
    auto* bar = new QFrame(this);
    bar->setFrameShape(QFrame::Panel);
    bar->setGeometry(0, top, kBarWidth, kFullBar);
    label = new QLabel(caption, bar);
    label->setGeometry(4, 4, 50, 16);
    // Rows that do not fit the bar's height are hidden (showBars).
    for (int i = 0; i < kPartsClasses; ++i) {
        auto* b = new QToolButton(bar);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setGeometry(60 + (i % 5) * 122, 2 + (i / 5) * 24, 120, 20);
        buttons[static_cast<size_t>(i)] = b;
    }
    buttons[0]->setChecked(true);
    return bar;
}

int TFBUHIN::downButton(const std::array<QToolButton*, 20>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return static_cast<int>(i) + 1;
    return 0;
}

void TFBUHIN::showAutoMode() {
    const bool on = main_.pinMode();
    AUTOBTN->setText(on ? QStringLiteral("入") : QStringLiteral("切"));
    AUTOBTN->setToolTip(on ? QStringLiteral("自動表示モードです。") : QStringLiteral("通常表示モードです。"));
}

void TFBUHIN::showInsertMode() {
    const bool on = main_.insertMode();
    INSBTN->setText(on ? QStringLiteral("挿") : QStringLiteral("次"));
    INSBTN->setToolTip(on ? QStringLiteral("現在、挿入モードです。")
                          : QStringLiteral("現在、次行モードです。"));
}

// ---------------------------------------------------------------- captions

void TFBUHIN::BUMON_YOMIKOMI(const QString& fileName) {
    for (QToolButton* b : BUHIN_BTN)
        b->setText(QString());
    if (!platform::isOwnFile(fileName).valueOrDefaults(false)) return;
    const bool departments = fileName == PartsFolder + classNameListFileName(0);
    if (departments)
        for (QToolButton* b : BUMON_BTN)
            b->setText(QString());
    const QStringList names = readClassNames(fileName);
    std::array<QToolButton*, 20>& buttons = departments ? BUMON_BTN : BUHIN_BTN;
    for (qsizetype i = 0; i < names.size(); ++i)
        buttons[static_cast<size_t>(i)]->setText(names[i]);
}

// ---------------------------------------------------------------- switches

void TFBUHIN::BUMON_BTN1Click() {
    const int old = BUMON_NO;
    const int chosen = downButton(BUMON_BTN);
    // A list that could not be written stays on screen with its buttons.
    if (BUNRUI_NO != 0 && !BUHIN_KAKIDASI(old, BUNRUI_NO)) {
        if (old >= 1) BUMON_BTN[static_cast<size_t>(old - 1)]->setChecked(true);
        return;
    }
    BUMON_NO = chosen;
    BUMON_YOMIKOMI(PartsFolder + classNameListFileName(0));
    BUMON_YOMIKOMI(PartsFolder + classNameListFileName(BUMON_NO));
    if (BUMON_NO != old) SG_YOMIKOMI(PartsFolder + partsListFileName(BUMON_NO, BUNRUI_NO));
    SG2Row_FUKYU();
}

void TFBUHIN::BUHIN_BTN1Click() {
    const int old = BUNRUI_NO;
    const int chosen = downButton(BUHIN_BTN);
    // Pressing the category that is shown reloads it: its edits are written
    // first rather than lost.
    if (old != 0 && !BUHIN_KAKIDASI(BUMON_NO, old)) {
        BUHIN_BTN[static_cast<size_t>(old - 1)]->setChecked(true);
        return;
    }
    BUNRUI_NO = chosen;
    BUMON_YOMIKOMI(PartsFolder + classNameListFileName(0));
    BUMON_YOMIKOMI(PartsFolder + classNameListFileName(BUMON_NO));
    SG_YOMIKOMI(PartsFolder + partsListFileName(BUMON_NO, BUNRUI_NO));
    SG2Row_FUKYU();
}

void TFBUHIN::KIRIKAE_BTNClick() {
    const int h = chosenBar_;
    setBarHeight(h < kThreeRows ? kFullBar : h - 23);
    FormResize();
}

void TFBUHIN::setBarHeight(int height) {
    chosenBar_ = height;
    showBars(height);
}

void TFBUHIN::showBars(int height) {
    if (BUMON_Bar->height() == height) return;
    BUMON_Bar->resize(BUMON_Bar->width(), height);
    BUHIN_Bar->setGeometry(BUHIN_Bar->x(), BUMON_Bar->y() + height + kGap, BUHIN_Bar->width(), height);
    SG2->move(SG2->x(), BUHIN_Bar->y() + height + kGap);
    // A row of buttons the bar cannot hold whole is not shown at all.
    for (const auto* buttons : {&BUMON_BTN, &BUHIN_BTN})
        for (QToolButton* b : *buttons)
            b->setVisible(b->y() + b->height() <= height);
}

// ---------------------------------------------------------------- lists

void TFBUHIN::SG2_HAKUSI() {
    for (int r = 1; r < SG2->RowCount(); ++r) {
        SG2->setCells(0, r, QString::number(r));
        for (int c = 1; c < SG2->ColCount(); ++c)
            SG2->setCells(c, r, QString());
    }
}

void TFBUHIN::SG_YOMIKOMI(const QString& fileName) {
    SG2_HAKUSI();
    const PartsListRead read = readPartsList(fileName);
    listFrom_ = read.origin;
    if (!read.failure.isEmpty()) platform::showNotice(read.failure);
    const int lines = static_cast<int>(read.rows.size());
    if (lines + 1 > SG2->RowCount()) {
        const int before = SG2->RowCount();
        SG2->setRowCount(lines + 1);
        for (int r = before; r < SG2->RowCount(); ++r)
            SG2->setCells(0, r, QString::number(r));
    }
    for (int n = 1; n <= lines; ++n) {
        const QStringList& fields = read.rows[n - 1];
        for (int c = 0; c < std::min<int>(static_cast<int>(fields.size()), SG2->ColCount()); ++c)
            SG2->setCells(c, n, fields[c]);
        SG2->setCells(0, n, QString::number(n));
    }
    if (read.endsWithEmptyRow) HENKOU_FLG = true;
}

namespace {

QList<QStringList> rowsOf(const PartsGrid& grid) {
    QList<QStringList> rows;
    rows.reserve(grid.RowCount() - 1);
    for (int r = 1; r < grid.RowCount(); ++r) {
        QStringList cells;
        cells.reserve(grid.ColCount());
        for (int c = 0; c < grid.ColCount(); ++c)
            cells << grid.cells(c, r);
        rows << cells;
    }
    return rows;
}

} // namespace

int TFBUHIN::ENDGYO() const {
    return lastPartsRow(rowsOf(*SG2));
}

bool TFBUHIN::BUHIN_KAKIDASI(int department, int category) {
    if (!HENKOU_FLG || department == 0 || category == 0) return true;
    if (listFrom_.unread()) {
        // The grid stood in for a list that could not be read: whatever it
        // holds now, the list keeps its rows.
        platform::showNotice(platform::unreadFileLine(listFrom_), QStringLiteral("確認"), kOwnerTag);
        HENKOU_FLG = false;
        return true;
    }
    if (ENDGYO() > kPartsListMaxRows &&
        !platform::askYesNo(QStringLiteral("部品リストに保存できるのは301行までです。\r\n\r\n"
                                           "302行目以降は保存されません。よろしいですか？"),
                            QStringLiteral("確認"), kOwnerTag))
        return false;
    switch (writePartsList(PartsFolder, department, category, rowsOf(*SG2), lockClock, kOwnerTag)) {
    case PartsWrite::Written:
    case PartsWrite::Deleted:
        // The list now matches its file (or its absence): a list shown next
        // is written only when it is edited.
        HENKOU_FLG = false;
        return true;
    case PartsWrite::TimedOut:
    case PartsWrite::Failed:
        break;
    }
    return false;
}

void TFBUHIN::SG2Row_FUKYU() {
    SG2->setEditMode(false);
    SG2->hideEditors();
    if (isVisible()) SG2->setFocus();
    const int row = std::clamp(SG2->Row(), 1, std::max(1, SG2->RowCount() - 1));
    if (SG2->RowCount() > 1) SG2->setCurrentCell(1, row);
}

// ---------------------------------------------------------------- settings files

void TFBUHIN::CELL_WIDTH_SET() {
    SG2->setDefaultWidths();
    QVector<int> defaults;
    for (int c = 0; c < SG2->ColCount(); ++c)
        defaults << SG2->colWidth(c);
    controls::readGridWidths(*SG2, settingsFile(kWidthFile), SG2->ColCount(), defaults);
}

bool TFBUHIN::CELL_WIDTH() {
    return controls::writeGridWidths(*SG2, settingsFile(kWidthFile));
}

bool TFBUHIN::BUHIN_INI_WRITE() {
    const int bar = chosenBar_;
    const QString rows = bar == kThreeRows ? QStringLiteral("1")
                         : bar == kTwoRows ? QStringLiteral("2")
                                           : QString();
    // A mode that is off has no line at all.
    const QStringList values = {
        QStringLiteral("[AUTO_MODE]=") + (main_.pinMode() ? QStringLiteral("1") : QString()),
        QStringLiteral("[INS_MODE]=") + (main_.insertMode() ? QStringLiteral("1") : QString()),
        QStringLiteral("[BUNRUI_KAZU]=") + rows};
    return controls::writeWindowGeometryIfChanged(this, SG2, settings_, values);
}

// ---------------------------------------------------------------- window events

void TFBUHIN::FormActivate() {
    if (KIDOU_FLG) {
        SG2_HAKUSI();
        BUMON_BTN1Click();
        BUHIN_BTN1Click();
        HENKOU_FLG = false;
        KIDOU_FLG = false;
        BUMON_BTN1Click();
        fitToColumns();
    }
    // Once this activation is over: a focus moved while the platform is
    // still activating the window gets lost on the way.
    if (COPY_FLG && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (COPY_FLG && isVisible()) focusSlip();
        });
}

void TFBUHIN::FormResize() {
    if (resizing_) return;
    resizing_ = true;
    // A window made lower shows fewer rows of parts, never fewer classes.
    showBars(chosenBar_);
    // As wide as the grid's columns, and never narrower than the bars: every
    // class button stays whole beside a grid of few columns. Made wider by
    // the person, the grid fills it.
    // Before the first activation the widths are still the design's.
    int gridWidth = SG2->width();
    if (!KIDOU_FLG) {
        const int least = std::min(leastWidth(), controls::workAreaSize().width());
        if (width() < least) resize(least, height());
        gridWidth = width() > least ? width() : columnsWidth_;
    }
    SG2->resize(gridWidth, std::max(0, height() - SG2->y()));
    controls::growRowsToHeight(*SG2, 0, true);
    resizing_ = false;
}

int TFBUHIN::leastWidth() const {
    return std::max(columnsWidth_,
                    std::max(BUMON_Bar->geometry().right(), BUHIN_Bar->geometry().right()) + 1);
}

void TFBUHIN::fitToColumns() {
    if (KIDOU_FLG) return;
    columnsWidth_ = controls::gridWidthForShownColumns(*SG2);
    // The columns set the window's width, but for the first fitting of a
    // window whose file gave it one: that width is the person's.
    const bool keep = std::exchange(storedWidth_, false) && width() >= leastWidth();
    if (!keep) resize(std::min(leastWidth(), controls::workAreaSize().width()), height());
    FormResize();
}

void TFBUHIN::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    MIN_FLG = false;
    settingsWrittenAtClose_ = false;
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TFBUHIN::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized()) MIN_FLG = true;
}

void TFBUHIN::closeEvent(QCloseEvent* e) {
    if (!KIDOU_FLG) {
        BUHIN_INI_WRITE();
        settingsWrittenAtClose_ = true;
        CELL_WIDTH();
        main_.activateSlipWindow();
    }
    e->accept();
}

void TFBUHIN::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TFBUHIN::escape(bool fromGrid) {
    main_.focusCustomerName();
    close();
    if (fromGrid) main_.focusSlipGrid();
}

bool TFBUHIN::eventFilter(QObject* watched, QEvent* e) {
    if (watched == SG2 && e->type() == QEvent::InputMethod)
        return inputMethodInRowMode(static_cast<QInputMethodEvent*>(e));
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this) return false;
    escape(w == SG2 || SG2->isAncestorOf(w));
    return true;
}

} // namespace lookup
