// The statement window: its controls, creation, first activation, closing
// and the fitting of the grid to the window.
#include "statements/tkvo.h"

#include "controls/aligned_edits.h"
#include "controls/list_window.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/slip_window.h"
#include "mainwindow/window_links.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/picture_format.h"
#include "print/logo.h"
#include "print/page_sink.h"
#include "statements/statement_controls.h"
#include "store/customer_record.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace statements {

const QString TKVO::kOwnerTag = QStringLiteral("KVO");
const QString TKVO::kDateFormat = QStringLiteral("yyyy/MM/dd");

// Changes the Base role in a copy of the widget's own palette, so its other colours stay as they
// are.
void TKVO::paintBase(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

namespace {

const QString kGeometryFile = QStringLiteral("KVO.ixi");
// Written only for a window closed as large as the screen, after the six
// lines; a file without it opens at the size it keeps.
const QString kMaximisedKey = QStringLiteral("[MAXIMIZED]=");
// FRESIZE takes this height off the room for the grid, and placeStatusBar gives it to the bar;
// both must use the same value.
constexpr int kStatusBarHeight = 22;

// Controls are made here and placed by the layout (kvo_layout.cpp); each
// gets its height now.
QLabel* label(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->resize(l->sizeHint().width(), 20);
    return l;
}

controls::TCenterEdit* readOnlyCentred(QWidget* parent) {
    auto* e = new controls::TCenterEdit(parent);
    e->setReadOnly(true);
    e->resize(80, 24);
    return e;
}

QLineEdit* readOnlyText(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->resize(80, 24);
    return e;
}

// The width is the parent's at the time of creation; resizeEvent has the rules placed again when
// the window changes size.
QFrame* bevel(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->resize(parent->width(), 2);
    return f;
}

} // namespace

// The query helper and the preview both keep a reference to main, so main must outlive this
// window. When FormCreate fails, no activation watch is set up: CREATE_FLG stays true, and a later
// close writes no files.
TKVO::TKVO(mainwindow::SlipWindow& main, Neighbours neighbours)
    : QWidget(nullptr, Qt::Window), main_(main), neighbours_(std::move(neighbours)),
      query_([&main] { return main.DB_CALL(); }, kOwnerTag),
      pp1_([&main] { return print::printerPageInfo(main.sharedPrinter()); }) {
    setWindowTitle(QStringLiteral("請求明細書"));
    setObjectName(QStringLiteral("KVO"));
    // Registered before FormCreate, which may already show a notice under the same tag.
    platform::registerOwnerWindow(kOwnerTag, this);
    preview::registerPreviewSender(kOwnerTag, this);
    if (!FormCreate()) {
        creationFailed_ = true;
        // It closes itself before it was ever shown: nothing is written,
        // and the main window shows again.
        if (neighbours_.closed) neighbours_.closed();
        return;
    }
    // The condition holds until FormActivate clears CREATE_FLG, so the first-activation work runs
    // once, and not before the window is visible.
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return CREATE_FLG && isVisible(); });
}

TKVO::~TKVO() {
    platform::registerOwnerWindow(kOwnerTag, nullptr);
    // Another window may have registered itself as the sender since; its entry must not be wiped
    // by this one going away.
    if (preview::previewSender(kOwnerTag) == this) preview::registerPreviewSender(kOwnerTag, nullptr);
    if (neighbours_.customerList) neighbours_.customerList->hideIfThere();
}

QString TKVO::settingsFile(const QString& name) const {
    return settingsFolder_ + name;
}

// ---------------------------------------------------------------- creation

bool TKVO::FormCreate() {
    settingsFolder_ = main_.CALL_MYDOC_PATH();
    print_ = platform::SettingsRead::of(platform::withTrailingSlash(settingsFolder_) + QStringLiteral("PRINT.ixi"));
    print_.tellUnread();
    move(0, 0);
    resize(main_.slipWindowFrame().width(), 640);
    buildControls();
    buildGrid();
    CELL_WIDTH_SET();

    // The fiscal year: a start never set (0) counts as none. A read the
    // file layer refused has said its cause: the window closes without more.
    const store::ReadValue<int> read = store::readKaisiDate(main_.DB_CALL(), kOwnerTag);
    if (read.told) return false;
    const std::optional<int> start = read.value;
    if (!start || *start < 1) {
        platform::showNotice(
            QStringLiteral("会計年度を取得できませんでした。\r\n\r\n『 設定 』→『 消費税・領収証他 』→『 "
                           "会計年度設定登録 』を行ってください。\r\n\r\n戻ります。"),
            QStringLiteral("確認"), kOwnerTag);
        return false;
    }
    DTP_BEGIN = platform::dateFromDayNumber(*start);
    BEGIN_TXT->setText(DTP_BEGIN.toString(kDateFormat));
    // The last day is one year on, less a day: a start of 2024/04/01 gives 2025/03/31, and
    // 2023/03/01 gives 2024/02/29.
    END_TXT->setText(DTP_BEGIN.addYears(1).addDays(-1).toString(kDateFormat));

    const QDate today = QDate::currentDate();
    SENTAKU_TUKI = today.month();
    // Months count from 1 and the array from 0, so May (5) is SP[4]. setChecked does not emit
    // clicked, so SP1Click does not run here; KIKAN_MONTH is called directly, and must come before
    // the pickers are filled from statement_.period.
    SP[SENTAKU_TUKI - 1]->setChecked(true);
    KIKAN_MONTH();
    DTP1->setDate(platform::dateFromDayNumber(statement_.period.start));
    DTP2->setDate(platform::dateFromDayNumber(statement_.period.end));
    DTP5->setDate(today);
    DTP6->setDate(today);

    platform::GeometryReadRules rules;
    rules.leastWidth = 600;
    // The grid's width is not read from the file because FRESIZE works it out from the columns and
    // the window's width.
    rules.readGridWidth = false;
    rules.emptyHeightIsWorkArea = true;
    const platform::GeometryGiven given =
        controls::restoreWindowGeometry(this, SG0, settingsFile(kGeometryFile), rules);
    storedPlace_ = given.place;
    storedWidth_ = given.width;
    closedMaximised_ = given.value(kMaximisedKey) == QStringLiteral("1");
    // Qt sends a hidden widget its resize event only when it is about to be shown, so the width is
    // noted here as well as in resizeEvent.
    normalWidth_ = width();
    controls::applyStoredGridHeight(this, SG0, given.value(QStringLiteral("[SG_HEIGHT]=")));

    statusPanels[1]->setText(platform::statusBarDate(today));
    SG0->setFont(main_.slipGridFont());
    // FRESIZE divides the free height by this row height plus 1, so it has to be set before the
    // first activation.
    SG0->setDefaultRowHeight(main_.slipRowHeight());
    followNameFont();
    placeControls();
    ZERO_PRN = print_.value(QStringLiteral("[ゼロ印字]=")) == QLatin1String("1");
    LOGO = print::loadLogo(settingsFolder_, print_.value(QStringLiteral("[ロゴ]=")));
    // Comes after every setDate and setChecked above. As a result the date texts are still empty
    // at this point; FormActivate fills them.
    connectControls();
    return true;
}

void TKVO::buildControls() {
    buildToolBar();
    buildHeader();
    buildAmounts();
    buildDates();
    buildStatusBar();
    // Made last of the three rules: resizeEvent places them once Bevel60 exists, and by then
    // Bevel1 and Bevel2 do too.
    Bevel60 = bevel(this);
}

void TKVO::buildToolBar() {
    // The table holds the addresses of the member pointers, so the loop can store each new button
    // in its own field.
    const std::pair<QToolButton**, const char*> buttons[] = {
        {&SpeedButton4, "戻る"},   {&SpeedButton6, "印刷"},   {&SpeedButton30, "ﾌﾟﾚﾋﾞｭｰ"},
        {&SpeedButton3, "最上行"}, {&SpeedButton7, "最下行"}, {&SpeedButton11, "領収"},
        {&SpeedButton111, "顧客"}, {&SpeedButton38, "50音"}};
    int x = 2;
    // The buttons take no focus, so a click leaves it in the box or grid being used. They are 64
    // wide with a gap of 2: x runs 2, 68, 134 and so on up to 464 for the eighth.
    for (const auto& [button, caption] : buttons) {
        *button = new QToolButton(this);
        (*button)->setText(QString::fromUtf8(caption));
        (*button)->setGeometry(x, 2, 64, 36);
        (*button)->setFocusPolicy(Qt::NoFocus);
        x += 66;
    }
}

void TKVO::buildHeader() {
    KCODE = readOnlyCentred(this);
    KNAME = readOnlyText(this);
    KNAME->resize(220, KNAME->height());
    captions_.closingDay = label(this, QStringLiteral("締日"));
    SIME = readOnlyCentred(this);
    captions_.taxMode = label(this, QStringLiteral("課税処理"));
    ZEISYORI = readOnlyCentred(this);
    CenterEdit2 = readOnlyCentred(this);
    captions_.fiscalYear = label(this, QStringLiteral("会計年度"));
    BEGIN_TXT = readOnlyCentred(this);
    Label191 = label(this, QStringLiteral("から"));
    END_TXT = readOnlyCentred(this);
    SpeedButton1 = new QPushButton(QStringLiteral("前回データ"), this);
    SpeedButton1->setToolTip(QStringLiteral("前回終了時のデータを呼び出します。"));
    SpeedButton1->resize(std::max(96, SpeedButton1->sizeHint().width()), 26);
    Shape3 = new QFrame(this);
    Shape3->setFrameShape(QFrame::Box);
    // Created after the button it frames, the box would lie on top of it and catch its clicks;
    // lowering it puts the button back in front.
    Shape3->lower();
    Bevel2 = bevel(this);
}

void TKVO::buildAmounts() {
    const char* const captions[] = {"前月請求額", "入金額", "繰越額", "今回税抜額", "消費税", "今回請求額"};
    for (int i = 0; i < 6; ++i) {
        // The typed boxes take whole yen; the others hold what the money adds to.
        const bool typed = i <= kPayment;
        KIN[i] = new AmountBox(this, typed ? 12 : 15, typed || i == kCarryOver ? 0 : 4);
        amountLabels[i] = label(this, QString::fromUtf8(captions[i]));
        if (i == kBilled) amountLabels[i]->setStyleSheet(QStringLiteral("color: blue"));
        // The boxes fall into groups by index. Previous billing and payment are typed; the
        // carry-over can also be edited and reached by Tab, though it is built with the 15 of the
        // calculated boxes; net, tax and total are read-only and skipped by Tab.
        KIN[i]->SetReadOnly(i >= kNet);
        KIN[i]->SetTabStop(i < kNet);
        // Enter takes the amount and goes on, as Tab does: typing on in the
        // same box would make one figure of two.
        KIN[i]->SetEnterFocusMove(i < kNet);
    }
    KIN[kNet]->setToolTip(QStringLiteral("税抜き金額"));
    // The mark is a single backslash, which many Japanese fonts draw as a yen sign.
    KIN[kBilled]->SetLeftMark(QStringLiteral("\\"));
    SZAN = new controls::TSaNumEdit(this);
    SZAN->hide();
    Bevel1 = bevel(this);
}

void TKVO::buildDates() {
    captions_.month = label(this, QStringLiteral("対象月"));
    auto* months = new QButtonGroup(this);
    // Checking one month releases the one that was down, so code that sets a month need not clear
    // the others.
    months->setExclusive(true);
    for (int m = 1; m <= 12; ++m) {
        QToolButton* b = new QToolButton(this);
        b->setText(QString::number(m) + QStringLiteral("月"));
        b->setCheckable(true);
        b->resize(38, 26);
        months->addButton(b, m);
        SP[m - 1] = b;
        // clicked comes from the person, not from setChecked. It is also sent for the month that
        // is already down, so SP1Click must cope with being given the same month again.
        connect(b, &QToolButton::clicked, this, [this, m] { SP1Click(m); });
    }
    DATE1 = readOnlyCentred(this);
    Label14 = label(this, QStringLiteral("から"));
    DATE2 = readOnlyCentred(this);
    CUSTOM_DATE = new QCheckBox(QStringLiteral("任意の日付を使う→"), this);
    CUSTOM_DATE->setToolTip(QStringLiteral("繰越などの計算は行いません。"));
    CUSTOM_DATE->resize(CUSTOM_DATE->sizeHint().width(), 22);

    // Takes both pointers by reference and fills them as a pair: the button holds the date, and
    // the read-only box beside it only shows it. An empty hint means no tooltip.
    const auto picker = [this](DateDropButton*& button, QLineEdit*& text, const QString& hint) {
        button = new DateDropButton(this);
        button->resize(20, 24);
        button->setToolTip(hint);
        text = readOnlyText(this);
        text->setAlignment(Qt::AlignCenter);
        text->setToolTip(hint);
    };
    picker(DTP1, DATE_TXT, QString());
    captions_.tilde = label(this, QStringLiteral("～"));
    picker(DTP2, DATE_TXT2, QString());

    captions_.number = label(this, QStringLiteral("請求№"));
    OLD_NUM = new controls::TCenterEdit(this);
    OLD_NUM->resize(80, 24);
    OLD_NUM->setToolTip(QStringLiteral("独自の請求№"));
    Button1 = new QPushButton(QStringLiteral("№"), this);
    Button1->setToolTip(QStringLiteral("新請求№呼び出し"));
    Button1->setStyleSheet(QStringLiteral("color: red"));
    Button1->resize(30, 26);

    captions_.payment = label(this, QStringLiteral("支払日"));
    picker(DTP5, DATE_TXT5, QStringLiteral("お支払い予定日"));
    CheckBox1 = new QCheckBox(QStringLiteral("支払日なし"), this);
    CheckBox1->setToolTip(QStringLiteral("チェックすると支払日を印刷しません。"));
    CheckBox1->resize(CheckBox1->sizeHint().width(), 22);
    captions_.issue = label(this, QStringLiteral("発行日"));
    picker(DTP6, DATE_TXT6, QStringLiteral("請求明細書の日付"));
    DATE_CHECK = new QCheckBox(QStringLiteral("発行日なし"), this);
    DATE_CHECK->setToolTip(QStringLiteral("チェックすると日付なし印字となります。"));
    DATE_CHECK->resize(DATE_CHECK->sizeHint().width(), 22);
    KURI_CHK = new QCheckBox(QStringLiteral("繰越OFF"), this);
    KURI_CHK->setToolTip(QStringLiteral("繰越の計算をしません。"));
    KURI_CHK->hide();

    PopupMenu4 = new QMenu(this);
    N95 = PopupMenu4->addAction(QStringLiteral("独自請求番号保存"), this, &TKVO::N95Click);
    N97 = PopupMenu4->addAction(QStringLiteral("独自請求番号自動付加停止"), this, &TKVO::N97Click);
    // Replaces the edit box's standard context menu with PopupMenu4. The requested position is
    // relative to the box, so it is mapped to the screen before the menu opens.
    OLD_NUM->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OLD_NUM, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu4->popup(OLD_NUM->mapToGlobal(at)); });
}

void TKVO::buildStatusBar() {
    StatusBar1 = new QWidget(this);
    auto* row = new QHBoxLayout(StatusBar1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The loop variable is a reference to the array's pointer, so the new label is stored in
    // statusPanels itself. FormCreate writes the date into panel 1.
    for (QLabel*& panel : statusPanels) {
        panel = new QLabel(StatusBar1);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        row->addWidget(panel);
    }
    placeStatusBar();
}

void TKVO::placeStatusBar() {
    StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

void TKVO::connectControls() {
    connect(SpeedButton4, &QToolButton::clicked, this, &QWidget::close);
    connect(SpeedButton3, &QToolButton::clicked, this, &TKVO::SpeedButton3Click);
    connect(SpeedButton7, &QToolButton::clicked, this, &TKVO::SpeedButton7Click);
    connect(SpeedButton111, &QToolButton::clicked, this, &TKVO::SpeedButton111Click);
    connect(SpeedButton38, &QToolButton::clicked, this, &TKVO::SpeedButton38Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TKVO::SpeedButton1Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TKVO::SpeedButton6Click);
    connect(SpeedButton30, &QToolButton::clicked, this, &TKVO::SpeedButton30Click);
    connect(SpeedButton11, &QToolButton::clicked, this, &TKVO::SpeedButton11Click);
    SpeedButton11->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SpeedButton11, &QWidget::customContextMenuRequested, this, &TKVO::SpeedButton11MouseUp);
    // The hidden box changes only when a saved state is restored.
    connect(KURI_CHK, &QCheckBox::toggled, this, &TKVO::KURI_CHKClick);
    connect(Button1, &QPushButton::clicked, this, &TKVO::Button1Click);

    // The box reacts to the mouse only; a key toggles its mark alone.
    mainwindow::filterEvents(CUSTOM_DATE, [this](QObject*, QEvent* e) {
        // The filter sees the release before the check box has toggled itself. Queuing the call
        // lets the toggle happen first, so CUSTOM_DATEMouseUp finds the new state; called
        // directly, it would read the old one.
        if (e->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(this, &TKVO::CUSTOM_DATEMouseUp, Qt::QueuedConnection);
        return false;
    });

    for (QWidget* w :
         {static_cast<QWidget*>(SIME), static_cast<QWidget*>(BEGIN_TXT), static_cast<QWidget*>(END_TXT)}) {
        // The filter only recolours the box and returns false, so the box still handles the focus
        // event itself.
        mainwindow::filterEvents(w, [w](QObject*, QEvent* e) {
            if (e->type() == QEvent::FocusIn)
                paintBase(w, mainwindow::toQColor(mainwindow::gridColours().focus));
            else if (e->type() == QEvent::FocusOut)
                paintBase(w, Qt::white);
            return false;
        });
    }

    const std::pair<DateDropButton*, QLineEdit*> pickers[] = {
        {DTP1, DATE_TXT}, {DTP2, DATE_TXT2}, {DTP5, DATE_TXT5}, {DTP6, DATE_TXT6}};
    // Keeps each text box in step with its picker from here on. Dates set before this connection
    // do not reach the text.
    for (const auto& [picker, text] : pickers)
        connect(picker, &DateDropButton::dateChanged, this,
                [text](const QDate& d) { text->setText(d.toString(kDateFormat)); });

    // Previous billing and payment share one handler, which runs on OnChange and again on key
    // release. One keystroke may therefore call it twice, so it must not add up anything from call
    // to call.
    for (int i : {kPrevious, kPayment}) {
        connect(KIN[i], &controls::TSaNumEdit::OnChange, this, &TKVO::KIN_1Change);
        mainwindow::filterEvents(KIN[i], [this](QObject*, QEvent* e) {
            if (e->type() == QEvent::KeyRelease) KIN_1Change();
            return false;
        });
    }
    // The carry-over has a handler of its own, so an amount entered there directly takes a
    // different path from a change to previous billing or payment.
    connect(KIN[kCarryOver], &controls::TSaNumEdit::OnChange, this, &TKVO::KIN_3Change);
    mainwindow::filterEvents(KIN[kCarryOver], [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::KeyRelease) KIN_3Change();
        return false;
    });
}

// ---------------------------------------------------------------- activation

void TKVO::FormActivate() {
    if (!CREATE_FLG) return;
    // Cleared before anything else: FRESIZE returns at once while it is set, so the call below
    // would leave the grid without a size.
    CREATE_FLG = false;
    // Where the person left it, else over the main window; as wide as they
    // made it, else as the grid needs.
    if (!storedPlace_) move(main_.slipWindowFrame().topLeft());
    const QSize area = controls::workAreaSize();
    const int frameHeight = controls::frameExtent(this).height();
    // The frame counts towards the height on screen. With a work area 1040 high and a frame that
    // adds 39, the window itself may be at most 1001 high.
    if (height() + frameHeight > area.height()) resize(width(), area.height() - frameHeight);
    FRESIZE();
    SET_READ2();
    fitToColumns(!storedWidth_);
    // The main window's place with the whole height may reach below the
    // screen: the status bar would be cut off.
    controls::keepFrameInWorkArea(this);
    // FormCreate set the pickers before their signals were connected, so the texts are filled once
    // here.
    for (const auto& [picker, text] : {std::pair{DTP1, DATE_TXT}, std::pair{DTP2, DATE_TXT2},
                                       std::pair{DTP5, DATE_TXT5}, std::pair{DTP6, DATE_TXT6}})
        text->setText(picker->date().toString(kDateFormat));
}

QList<const QWidget*> TKVO::fieldsKeptInView() const {
    QList<const QWidget*> fields{KCODE, KNAME};
    for (const AmountBox* box : KIN)
        fields << box;
    for (const QToolButton* month : SP)
        fields << month;
    return fields;
}

void TKVO::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TKVO::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Left alone while maximised or full screen, so it still holds the ordinary width when
    // KVO_INI_WRITE needs it.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) normalWidth_ = width();
    // A resize can arrive before the controls are built, hence the null checks.
    if (StatusBar1) placeStatusBar();
    if (Bevel60) placeRules();
    FRESIZE();
}

// Gives the grid a height of whole rows and a width within the window. It does nothing before the
// first activation or while hidden, and RESIZE_FLG stops it from entering itself again through the
// changes it makes.
void TKVO::FRESIZE() {
    if (CREATE_FLG || !isVisible() || RESIZE_FLG || !SG0) return;
    RESIZE_FLG = true;
    // One pixel more than the row height, for the grid line.
    const int pitch = SG0->defaultRowHeight() + 1;
    // A window made narrower than the columns scrolls them: the grid's
    // right edge and scroll bar stay in it.
    const int columns = controls::gridWidthForShownColumns(*SG0);
    const int gridWidth = gridWidthAt(width());
    const bool scrolled = gridWidth < columns;
    SG0->setHorizontalScrollBarPolicy(scrolled ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = scrolled ? SG0->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    // The grid starts 5 below Bevel60 and 10 are taken off, so even with its extra 2 pixels it
    // ends at least 3 above the status bar. The scroll bar's height is taken off here and added
    // back to the grid's height, so it covers no row.
    const int room = height() - kStatusBarHeight - (Bevel60->y() + 10) - bar;
    // With a row height of 23 the pitch is 24, so a room of 490 holds 20 rows and the grid becomes
    // 482 high plus the bar. A window too low for a single row gives 0, not a negative height.
    const int rows = std::max(0, room / pitch);
    SG0->setGeometry(20, Bevel60->y() + 5, gridWidth, rows * pitch + 2 + bar);
    // Keeps spare rows below the visible ones. When gridRows() is 23 and 21 rows fit, 23 <= 21 + 2
    // holds and the count grows to 33.
    if (gridRows() <= rows + 2) {
        gridRows_ = gridRows() + 10;
        showRows();
    }
    RESIZE_FLG = false;
}

int TKVO::gridWidthAt(int windowWidth) const {
    // With columns 700 wide, a window of 800 gives min(761, 700) = 700 and one of 600 gives 561,
    // where FRESIZE turns the scroll bar on. The columns' width must not be negative, since
    // std::clamp needs its upper bound to be no lower than its lower one.
    return std::clamp(windowWidth - kGridMargins, 0, controls::gridWidthForShownColumns(*SG0));
}

bool TKVO::KVO_INI_WRITE() {
    platform::WindowGeometry g = controls::windowGeometry(this, SG0);
    // As large as the screen, the window keeps its own size in the file; its
    // grid, which stops at its columns, the width it has at that size.
    const bool maximised = isMaximized() || isFullScreen();
    // The grid's current width belongs to the enlarged window, so it is worked out again from the
    // last ordinary width.
    if (maximised) g.gridWidth = gridWidthAt(normalWidth_);
    // The extra line is written only for an enlarged window. After an ordinary close it is absent,
    // so FormCreate reads closedMaximised_ as false.
    return controls::writeWindowGeometry(this, g, settingsFile(kGeometryFile),
                                         maximised ? QStringList{kMaximisedKey + QStringLiteral("1")}
                                                   : QStringList());
}

// ---------------------------------------------------------------- closing

void TKVO::closeEvent(QCloseEvent* e) {
    e->accept();
    // A window that was never activated holds only starting values; writing them would replace
    // what the last real session stored.
    if (!CREATE_FLG) {
        // A file that cannot be written is reported; the window closes all the same.
        if (!KCODE->text().isEmpty()) SET_HOZON();
        KVO_INI_WRITE();
        CELL_WIDTH();
        SET_HOZON2();
    }
    if (neighbours_.customerList) neighbours_.customerList->hideIfThere();
    // The list goes back to the current year's customers, which the main
    // window picks from.
    if (!NENDO_PREFIX.isEmpty() && neighbours_.customerList && neighbours_.customerList->isThere() &&
        neighbours_.reloadCustomers)
        neighbours_.reloadCustomers(QString());
    // Called last because it brings the main window back, by which time the files are written and
    // the customer list is hidden and back on the current year.
    if (neighbours_.closed) neighbours_.closed();
}

} // namespace statements
