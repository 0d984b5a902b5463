// Building the main window's controls at their design places.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/status_panels.h"
#include "mainwindow/tmirusoka.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace mainwindow {
namespace {

// The caption is also the key by which buildControls finds a button again: 終了 and the captions in
// its acting table are compared with it as whole texts. A caption changed here alone loses its
// connection or leaves its member unset, without any message.
struct ToolButtonDef {
    const char* caption;
    const char* hint;
};

// Left to right along the top edge.
const ToolButtonDef kToolBar[] = {
    {"終了", "プログラムを終了します。"},
    {"変換", "MIRUSOKA請求書・見積書データの変換読込み"},
    {"伝票登録", "表示している売上げ伝票を保存します。"},
    {"印刷", "伝票を印刷します。"},
    {"白紙", "表示しているデータを白紙に戻します。(保存デーは残ります)"},
    {"先頭", ""},
    {"前", ""},
    {"次", ""},
    {"最後", ""},
    {"削除", "売上げ伝票の削除"},
    {"設定", "印刷の諸設定を行います。"},
    {"領収証", "領収証を印刷します。　右クリックでプレビュー"},
    {"封筒", "封筒にあて先を印字します。右クリックでプレビュー"},
    {"請求", "請求明細書"},
    {"集計", "集計の表示"},
    {"年間", "集計の表示"},
    {"売上", "一覧表の表示"},
    {"ﾌﾟﾚﾋﾞｭｰ", "印刷のプレビュー"},
    {"部品", "部品の表示"},
    {"顧客", "顧客一覧表の表示"},
    {"50音", "50音ボタンの表示"},
    {"検索", ""},
    {"説明", "機能の補足説明"},
};

} // namespace

// The steps build on one another. The font is set first because the tool bar is measured with it,
// buttons are placed before frames are drawn round them, SG1 exists before the grid, editor and
// row clipboard builders run, and the ten status panels exist before statusWidthsNow reads the
// first one. New controls have to keep that order.
void TMIRUSOKA::buildControls() {
    setWindowTitle(QString::fromUtf8(kAppTitle));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    resize(1010, 738);

    auto* central = new QWidget(this);
    setCentralWidget(central);

    auto place = [central](QWidget* w, int left, int top, int width, int height) {
        w->setParent(central);
        w->setGeometry(left, top, width, height);
        return w;
    };
    // The height is 22 for each of these fields and an empty hint leaves the tooltip alone. The
    // result is a plain QLineEdit*, whichever aligned edit was passed in, so the members filled
    // through edit and centred cannot be declared as the derived types.
    auto placeEdit = [](QLineEdit* e, int left, int top, int width, const QString& hint) {
        e->setGeometry(left, top, width, 22);
        if (!hint.isEmpty()) e->setToolTip(hint);
        return e;
    };
    auto edit = [&](int left, int top, int width, const QString& hint = QString()) {
        return placeEdit(new controls::TLeftEdit(central), left, top, width, hint);
    };
    auto centred = [&](int left, int top, int width, const QString& hint = QString()) {
        return placeEdit(new controls::TCenterEdit(central), left, top, width, hint);
    };
    auto label = [&](const QString& text, int left, int top, int width) {
        auto* l = new QLabel(text, central);
        l->setGeometry(left, top, width, 22);
        return l;
    };
    // Adding entries to an empty combo box selects the first one, so a filled list starts there: 様
    // for KEISYOU, 切り捨て for ComboBox1. The lists passed in empty, for NameX and Tanto, start
    // without a selection.
    auto combo = [&](const QStringList& items, bool editable, int left, int top, int width) {
        auto* c = new QComboBox(central);
        c->setEditable(editable);
        c->addItems(items);
        c->setGeometry(left, top, width, 22);
        return c;
    };
    auto check = [&](const QString& text, int left, int top, int width) {
        auto* c = new QCheckBox(text, central);
        c->setGeometry(left, top, width, 20);
        return c;
    };

    // The picture buttons never take the keyboard focus, so no key typed
    // for a field or a cell can reach one.
    auto pictureButton = [central](const QString& caption) {
        auto* b = new QToolButton(central);
        b->setFocusPolicy(Qt::NoFocus);
        b->setText(caption);
        return b;
    };

    // Tool bar. Each button stays disabled until its command is connected
    // (setupCommands, setupStorageHandlers); 終了 and these four at once.
    const std::pair<QString, QToolButton**> acting[] = {{QStringLiteral("白紙"), &SpeedButton11},
                                                        {QStringLiteral("印刷"), &SpeedButton6},
                                                        {QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"), &SpeedButton30},
                                                        {QStringLiteral("領収証"), &SpeedButton16}};
    int x = 2;
    for (const ToolButtonDef& def : kToolBar) {
        auto* b = pictureButton(QString::fromUtf8(def.caption));
        b->setToolTip(QString::fromUtf8(def.hint));
        b->setAutoRaise(true);
        // Six pixels of air are added to the caption and 28 is the least width: a caption 12
        // pixels wide would give 18 and gets 28, one of 48 gets 54. The next button starts right
        // where this one ends, so a longer caption pushes all later buttons to the right.
        const int w = std::max(28, QFontMetrics(font).horizontalAdvance(b->text()) + 6);
        b->setGeometry(x, 2, w, 40);
        b->setEnabled(false);
        x += w;
        if (b->text() == QStringLiteral("終了")) {
            b->setEnabled(true);
            // Ending goes through QWidget::close, the same way as the title bar's button, so a
            // close event handler can still do its work or refuse.
            connect(b, &QToolButton::clicked, this, &QWidget::close);
        }
        // The table holds the addresses of the members, so a match both enables the button and
        // stores it in its member. Captions without a row here stay disabled, apart from 終了 above.
        for (const auto& [caption, field] : acting) {
            if (b->text() != caption) continue;
            b->setEnabled(true);
            *field = b;
        }
    }

    Label7 = label(QStringLiteral("合計金額"), 790, 9, 60);
    Shape4 = new QFrame(central);
    Shape4->setFrameShape(QFrame::Box);
    // TOTALKIN gets a size but no position here, and Shape4 gets neither; they stay at the corner
    // of the central widget until they are moved.
    TOTALKIN = new controls::TRightEdit(central);
    TOTALKIN->resize(130, 22);
    TOTALKIN->setReadOnly(true);

    // Customer block.
    label(QStringLiteral("顧客コード"), 15, 52, 60);
    KCODE = centred(75, 52, 70);
    KCODE->setReadOnly(true);
    // A maximum length also cuts texts set by the program, not only typed ones. A stored value
    // longer than the limit would be shown, and read back, shortened; the same goes for the other
    // limited fields below.
    KCODE->setMaxLength(12);
    NameX = combo({}, false, 150, 52, 300);
    NAME1 = edit(150, 52, 300, QStringLiteral("Ｗクリックで顧客リスト"));
    // The edit and the combo box NameX share one rectangle, 300 by 22 at 150, 52. The edit has to
    // lie on top, or the list would cover the name.
    NAME1->raise();
    KEISYOU = combo({QStringLiteral("様"), QStringLiteral("御中"), QStringLiteral("殿")}, true, 455, 52, 70);
    SpeedButton50 = pictureButton(QStringLiteral("顧客登録"));
    place(SpeedButton50, 535, 52, 70, 22);
    SpeedButton50->setEnabled(false);
    SpeedButton31 = pictureButton(QStringLiteral("顧客履歴"));
    SpeedButton31->setToolTip(QStringLiteral("顧客の販売履歴を表示します。"));
    place(SpeedButton31, 615, 52, 70, 22);
    SpeedButton31->setEnabled(false);
    NAME2 = edit(150, 78, 300);
    label(QStringLiteral("〒"), 15, 104, 20);
    YUBIN = edit(35, 104, 80);
    ADD1 = edit(150, 104, 300);
    ADD2 = edit(150, 130, 300);
    label(QStringLiteral("担当"), 15, 156, 40);
    KTANTO = edit(55, 156, 180);
    KTANTO->setMaxLength(100);
    label(QStringLiteral("TEL"), 15, 182, 40);
    Tel = edit(55, 182, 120);
    Tel->setMaxLength(50);
    label(QStringLiteral("FAX"), 180, 182, 30);
    FAX = edit(210, 182, 120);
    FAX->setMaxLength(50);
    FURI = edit(240, 156, 210, QStringLiteral("フリガナを入力"));
    FURI->setMaxLength(50);
    MAIL = edit(335, 182, 161);
    MAIL->setMaxLength(50);
    // This prompt is the field's real text, not a placeholder: text() returns it until something
    // else is set, so it must be told apart from an entered address.
    MAIL->setText(QStringLiteral("メールアドレス"));
    label(QStringLiteral("締日"), 15, 208, 40);
    SIMEBI = centred(55, 208, 30, QStringLiteral("末締めの場合は３１日"));
    SIMEBI->setMaxLength(2);
    // Running over the members' addresses gives both number fields the same set-up. They are
    // hidden explicitly, as a child merely not shown yet would appear together with its parent;
    // KAISIBI and DTP5 below are hidden for the same reason.
    for (controls::TSaNumEdit** field : {&KZAN, &SZAN}) {
        auto* e = new controls::TSaNumEdit(central);
        e->SetDecimalLength(0);
        e->SetIntegerLength(12);
        e->SetReadOnly(true);
        e->setEnabled(false);
        e->hide();
        *field = e;
    }
    KAISIBI = centred(0, 0, 80);
    KAISIBI->setReadOnly(true);
    KAISIBI->setEnabled(false);
    KAISIBI->hide();
    DTP5 = new QDateEdit(central);
    DTP5->setEnabled(false);
    DTP5->hide();

    // Slip fields.
    label(QStringLiteral("件名"), 100, 234, 40);
    TITLE = edit(140, 234, 310);
    label(QStringLiteral("請求№"), 700, 52, 50);
    Bangou = centred(750, 52, 90);
    Bangou->setReadOnly(true);
    Bangou->setMaxLength(12);
    SpeedButton12 = pictureButton(QStringLiteral("新№"));
    place(SpeedButton12, 845, 52, 40, 22);
    SpeedButton12->setEnabled(false);
    OLD_NUM = centred(890, 52, 100, QStringLiteral("独自の請求№"));
    DTP1 = new QDateEdit(central);
    DTP1->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    // The quoted characters are literals, and dddd takes the weekday's name from the Japanese
    // locale set above, whatever the system's language: 30 December 2020 reads 2020年12月30日 水曜日.
    DTP1->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日' dddd"));
    DTP1->setCalendarPopup(true);
    place(DTP1, 700, 78, 170, 22);
    DATE_TXT = centred(875, 78, 115);
    DATE_TXT->setReadOnly(true);
    DATE_CHECK = check(QStringLiteral("日付なし"), 875, 104, 100);
    label(QStringLiteral("担当者"), 700, 104, 50);
    Tanto = combo({}, true, 750, 104, 120);
    Tanto->setToolTip(QStringLiteral("右クリックで登録･削除。"));

    // The three tax kinds exclude one another only because they share the central widget as
    // parent. Another radio button created directly under it would join the same group. One is
    // checked below, so the group starts with a choice made.
    SOTOZEI = new QRadioButton(QStringLiteral("外税伝票"), central);
    UTIZEI = new QRadioButton(QStringLiteral("内税伝票"), central);
    HIKAZEI = new QRadioButton(QStringLiteral("非課税伝票"), central);
    place(SOTOZEI, 500, 130, 85, 20);
    place(UTIZEI, 590, 130, 85, 20);
    place(HIKAZEI, 680, 130, 95, 20);
    SOTOZEI->setChecked(true);
    IKKATU = combo({QStringLiteral("伝票毎課税"), QStringLiteral("一括課税")}, false, 780, 130, 95);
    ZEI_RITU = new controls::ColourCombo(central);
    ZEI_RITU->addItems({QStringLiteral("５ %"), QStringLiteral("８ %"), QStringLiteral("１０%")});
    ZEI_RITU->setGeometry(880, 130, 70, 22);
    ComboBox1 = combo({QStringLiteral("切り捨て"), QStringLiteral("切り上げ"), QStringLiteral("四捨五入")},
                      false, 500, 156, 85);

    NOUHIN = check(QStringLiteral("納品書"), 500, 182, 70);
    SEIKYUU = check(QStringLiteral("請求書"), 570, 182, 70);
    JURYOU = check(QStringLiteral("受領書"), 640, 182, 70);
    HIKAE = check(QStringLiteral("伝票控"), 710, 182, 70);
    HATYUU = check(QStringLiteral("発注書"), 780, 182, 70);
    IRAI = check(QStringLiteral("見積依頼書"), 850, 182, 90);
    NIGOU = check(QStringLiteral("様式２号"), 500, 208, 80);
    A5 = check(QStringLiteral("Ａ5用紙"), 580, 208, 70);
    label(QStringLiteral("伝票行数"), 655, 208, 55);
    PRN_S = combo(
        {QStringLiteral("５行"), QStringLiteral("７行"), QStringLiteral("24行"), QStringLiteral("36行")},
        false, 710, 208, 60);
    Sunpou = check(QStringLiteral("形状・寸法"), 780, 208, 90);
    Sunpou->setChecked(true);
    Sunpou->setToolTip(QStringLiteral("枠表示のON/OFF"));
    label(QStringLiteral("掛率"), 100, 208, 30);
    KAKERITU = edit(130, 208, 50);
    label(QStringLiteral("丸め"), 190, 208, 30);
    MARUME = edit(220, 208, 30);
    MARUME->setText(QStringLiteral("0"));

    // Frames round three buttons.
    auto frameRound = [central](QWidget* w) {
        auto* f = new QFrame(central);
        f->setFrameShape(QFrame::Box);
        // The place is read once, at the call: the button must already have its geometry, and a
        // frame does not follow one moved later. SpeedButton50 at 535, 52 with 70 by 22 gets a
        // frame at 534, 51 with 72 by 24, lowered so that it does not cover the button.
        f->setGeometry(w->x() - 1, w->y() - 1, w->width() + 2, w->height() + 2);
        f->lower();
        return f;
    };
    Shape1 = frameRound(SpeedButton50);
    Shape2 = frameRound(SpeedButton12);
    Shape5 = frameRound(SpeedButton31);

    SG1 = new controls::StringGrid(12, central);
    SG1->setToolTip(QStringLiteral("マウス右ボタンクリックでサブメニュー、セルサイズ変更可"));
    buildSlipGrid(central);
    buildCellEditors(central);
    buildRowClipboard();

    // The banner stays hidden until showBanner gives it text, size, place and colour. The red
    // style here is the one hideBanner puts back, so the two should be changed together.
    MSG2 = new QLabel(central);
    MSG2->setAlignment(Qt::AlignCenter);
    MSG2->setAutoFillBackground(true);
    MSG2->setStyleSheet(QStringLiteral("background-color: red; color: white;"));
    MSG2->hide();

    // The panels are placed by hand on one strip: a bar narrower than their
    // sum cuts the last ones off instead of squeezing them onto each other.
    auto* panels = new QWidget(this);
    for (int i = 0; i < 10; ++i)
        StatusBar1[i] = new controls::FittedLabel(panels);
    panels->setFixedHeight(StatusBar1[0]->sizeHint().height());
    for (QLabel* panel : StatusBar1)
        panel->setFixedHeight(panels->height());
    placeStatusPanels(StatusBar1, statusWidthsNow());
    statusBar()->addWidget(panels, 1);
    // A narrower bar narrows the panels, down to their floor.
    filterEvents(panels, [this](QObject*, QEvent* event) {
        // The width comes from the event rather than from the bar, so the panels fit even when the
        // resize arrives before the bar counts as visible.
        if (event->type() == QEvent::Resize)
            placeStatusPanels(StatusBar1, statusWidthsNow(static_cast<QResizeEvent*>(event)->size().width()));
        return false;
    });

    // The timer repeats every 2.5 seconds until it is stopped. It is started last, so its first
    // timeout finds the controls built.
    Timer1 = new QTimer(this);
    Timer1->setInterval(2500);
    connect(Timer1, &QTimer::timeout, this, &TMIRUSOKA::Timer1Timer);
    Timer1->start();
}

// A negative room asks for the bar's own present width. The panels must have been built, as the
// first one supplies the parent, the font and the resolution.
StatusWidths TMIRUSOKA::statusWidthsNow(int room) const {
    // A bar not yet laid out has no width that means anything.
    const QWidget* bar = StatusBar1[0]->parentWidget();
    // Zero, used for a bar not visible, makes statusWidthsInRoom return the measured widths
    // unshrunk.
    if (room < 0) room = bar->isVisible() ? bar->width() : 0;
    // Measuring the widest texts is slow and every computation asks: a
    // layout is measured again only in another font.
    auto& measured = measuredStatus_[static_cast<size_t>(statusLayout_)];
    const QFont font = StatusBar1[0]->font();
    const int dpi = StatusBar1[0]->logicalDpiY();
    // The resolution is compared as well, because a font given in points stays equal on another
    // screen while its texts take a different number of pixels.
    if (!measured || measured->font != font || measured->dpi != dpi)
        measured = MeasuredStatus{font, dpi, statusPanelWidths(statusLayout_, StatusBar1[0]->fontMetrics())};
    return statusWidthsInRoom(statusLayout_, measured->widths, room);
}

// The width must hold both the rightmost fixed control and the condensed status panels; the larger
// need wins. SG1 must already be at its place, since its top decides which controls count as
// header fields and enters the height.
void TMIRUSOKA::setReadableMinimum() {
    QWidget* central = centralWidget();
    // Every header field lies above the grid; the function-key bar below it
    // has its slots at fixed places too.
    int right = 0;
    // Only direct children are measured, as deeper ones have coordinates of their own parent.
    // Hidden children count too. QRect's right() is the last pixel inside, hence the 1: OLD_NUM,
    // 100 wide at 890, ends at 990 and asks for 1005 with the margin.
    for (QWidget* child : central->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != SG1 && child != P2 && child->geometry().bottom() < SG1->y())
            right = std::max(right, child->geometry().right() + 1);
    // P2 may be null. Its children's places are relative to P2 and are used as they are, which
    // fits as long as P2 starts at the left edge of the central widget.
    if (P2)
        for (QWidget* child : P2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            right = std::max(right, child->geometry().right() + 1);
    constexpr int kMargin = 15; // as on the left

    // The status panels that can show a text, at their floor, in every
    // layout; the empty ones at the end may be cut off by the bar.
    int panels = 0;
    for (const StatusLayout layout : {StatusLayout::Start, StatusLayout::Normal, StatusLayout::Reduced})
        panels = std::max(panels, statusSmallestRoom(layout, StatusBar1[0]->fontMetrics()));
    constexpr int kStatusAir = 24; // the bar's margins and its size grip

    constexpr int kLines = 3; // the caption row and a few lines of the grid
    const int bottomBar = P2 ? P2->height() : 0;
    // With rows 20 high, the grid's share is 4 * 21 + 2 = 86 pixels below its top, followed by the
    // height of P2, if there is one, and 10 more.
    central->setMinimumSize(std::max(right + kMargin, panels + kStatusAir),
                            SG1->y() + (kLines + 1) * (SG1->defaultRowHeight() + 1) + 2 + bottomBar + 10);
}

} // namespace mainwindow
