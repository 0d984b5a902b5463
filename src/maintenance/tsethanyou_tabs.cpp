// The settings window's controls: the tool bar, the profile bar and the
// tabs, each box made once from its kind.
#include "maintenance/setting_boxes.h"
#include "maintenance/tsethanyou.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace maintenance {
namespace {

// Only the text and the tool tip come from the caller; an omitted hint gives an empty tip. The
// width of 60 is a floor, so a longer caption widens the button, and some callers raise the floor
// afterwards.
QToolButton* toolButton(QWidget* parent, const QString& caption, const QString& hint = QString()) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    b->setMinimumWidth(60);
    return b;
}

// The parent may be left out when the label goes straight into a layout that sits on a widget,
// because that layout gives it its parent. Word wrap lets a long sentence break into lines instead
// of forcing the page wide.
QLabel* note(const QString& text, QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// A tab's page: its boxes in a scroll box, top-aligned.
QWidget* scrollPage(QWidget* content, const QString& name) {
    // The area starts without a parent and belongs to the tab widget once buildTabs adds it. It
    // owns the content from setWidget on.
    auto* area = new QScrollArea;
    area->setObjectName(name);
    // Makes the content follow the width of the view; without it the page would stay at its own
    // preferred size and the stretches in its rows would have nothing to fill.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

// Passing the page to the constructor installs the layout on it, so this may be called once for a
// page. The top alignment keeps the rows together when the page is taller than they need.
QVBoxLayout* column(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    v->setAlignment(Qt::AlignTop);
    return v;
}

} // namespace

// The list is built on the first call and shared after that, so the returned reference stays
// valid. Positions matter: buildTabs takes captions 0 to 6 by index, and a tab's index matches its
// caption's as long as both keep the same order.
const QStringList& TSetHanyou::tabCaptions() {
    static const QStringList captions = {QStringLiteral("自社名印刷項目"),
                                         QStringLiteral("項目名・振込先"),
                                         QStringLiteral("部品分類名編集"),
                                         QStringLiteral("フォント＆色設定"),
                                         QStringLiteral("太さ・位置・住所枠他"),
                                         QStringLiteral("消費税・領収証他"),
                                         QStringLiteral("その他")};
    return captions;
}

// Makes the box on the first request and returns the same widget on later ones, so any builder may
// ask for it in any order. A widget has one place only: putting the same box into a second layout
// would take it out of the first. The window is the first parent; the layout a box is later placed
// in moves it under its page.
QWidget* TSetHanyou::makeBox(Box box) {
    // A reference into the array, not a copy: the assignments to slot below are what store the new
    // box. A null entry means that the box has not been made yet. Box::Count names no box and must
    // not be passed in.
    QWidget*& slot = boxes_[static_cast<size_t>(box)];
    if (slot) return slot;
    const BoxSpec& spec = boxSpec(box);
    switch (spec.kind) {
    case BoxKind::Text: {
        auto* edit = new QLineEdit(this);
        // For a text box, high is the typing limit, and zero or less means that no validator is
        // set. The limiter is a child of the edit and is deleted with it.
        if (spec.high > 0) edit->setValidator(new TypingLimit(edit, spec.high));
        slot = edit;
        break;
    }
    case BoxKind::Font:
    case BoxKind::Size: {
        auto* edit = new QLineEdit(this);
        // Fonts and sizes are shown in a line edit but cannot be typed; their text changes only
        // through code. The two kinds differ in alignment alone, sizes standing to the right.
        edit->setReadOnly(true);
        if (spec.kind == BoxKind::Size) edit->setAlignment(Qt::AlignRight);
        slot = edit;
        break;
    }
    case BoxKind::Number: {
        auto* spin = new QSpinBox(this);
        // The spin box keeps its value within low and high, both included; a value set beyond
        // either end is moved to that end. A stored setting outside the range would therefore not
        // survive being loaded into the box.
        spin->setRange(spec.low, spec.high);
        spin->setAlignment(Qt::AlignCenter);
        slot = spin;
        break;
    }
    case BoxKind::Tenth:
        slot = new TenthSpinBox(this);
        break;
    case BoxKind::Colour:
        slot = new ColourBox(this);
        break;
    case BoxKind::Check:
        slot = new QCheckBox(QString::fromUtf8(spec.label), this);
        break;
    }
    // Common to every kind, and it needs slot to be filled: a new BoxKind must get its own case
    // above, or slot is still null here. The spec's name becomes the object name, which labelled
    // and colourButton also use to name the label or button beside the box.
    slot->setObjectName(QString::fromUtf8(spec.name));
    return slot;
}

// Wraps a box in a row with its label to the left. The row has no parent until the caller adds it
// to a layout.
QWidget* TSetHanyou::labelled(Box box, const QString& caption) {
    QWidget* control = makeBox(box);
    // A check box already carries the spec's label as its own text, so it is returned bare, and a
    // caption passed for it has no effect.
    if (boxSpec(box).kind == BoxKind::Check) return control;
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // An empty caption means the spec's own label; callers pass one where the surroundings call
    // for other words, as the logo's position rows do.
    auto* label = new QLabel(caption.isEmpty() ? QString::fromUtf8(boxSpec(box).label) : caption);
    label->setObjectName(QStringLiteral("label_") + QString::fromUtf8(boxSpec(box).name));
    // The shared minimum lines up the controls of rows that stand under each other, as long as no
    // label needs more than 180.
    label->setMinimumWidth(180);
    h->addWidget(label);
    // Numbers and colours take the room they need; texts the rest.
    if (boxSpec(box).kind == BoxKind::Text || boxSpec(box).kind == BoxKind::Font) {
        h->addWidget(control, 1);
    } else {
        // Covers every kind but Text and Font, sizes included. The stretch after the control takes
        // the rest of the row, so the box stays next to its label.
        control->setFixedWidth(100);
        h->addWidget(control);
        h->addStretch(1);
    }
    return row;
}

// Stacks the boxes in the order given and returns the layout inside the group, not the page's. A
// caller can thus append more widgets below them, as buildReceiptsTab does with the pattern file's
// label and box.
QVBoxLayout* TSetHanyou::addGroup(QVBoxLayout* page, const QString& title, std::initializer_list<Box> boxes) {
    auto* g = new QGroupBox(title);
    auto* gv = new QVBoxLayout(g);
    for (const Box b : boxes)
        gv->addWidget(labelled(b));
    page->addWidget(g);
    return gv;
}

// The button carries the box's label, so the colour box beside it needs none. A click hands the
// box's identity to pickColour.
QWidget* TSetHanyou::colourButton(Box box) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    QToolButton* b = toolButton(row, QString::fromUtf8(boxSpec(box).label));
    b->setMinimumWidth(200);
    b->setObjectName(QStringLiteral("button_") + QString::fromUtf8(boxSpec(box).name));
    // The box is captured by value because the click comes long after this function has returned;
    // a reference to the parameter would dangle.
    connect(b, &QToolButton::clicked, this, [this, box] { pickColour(box); });
    h->addWidget(b);
    h->addWidget(makeBox(box));
    h->addStretch(1);
    return row;
}

// Must run before buildProfileBar and buildTabs: it installs the window's vertical layout, which
// both fetch through layout() and append to. The order of the three calls is also the order from
// top to bottom.
void TSetHanyou::buildToolBar() {
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    SpeedButton4 = toolButton(this, QStringLiteral("戻る"), QStringLiteral("設定プログラムを終了します。"));
    SpeedButton16 = toolButton(this, QStringLiteral("登録"), QStringLiteral("各設定を登録します。"));
    SpeedButton22 = toolButton(this, QStringLiteral("初期化"), QStringLiteral("データベースの削除"));
    SpeedButton23 =
        toolButton(this, QStringLiteral("リストア"), QStringLiteral("バックアップを復元します。"));
    SpeedButton25 = toolButton(this, QStringLiteral("WebSite"));
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(SpeedButton16, &QToolButton::clicked, this, [this] { SpeedButton16Click(); });
    connect(SpeedButton22, &QToolButton::clicked, this, [this] { SpeedButton22Click(); });
    connect(SpeedButton23, &QToolButton::clicked, this, [this] { SpeedButton23Click(); });
    connect(SpeedButton25, &QToolButton::clicked, this, [this] { SpeedButton25Click(); });
    bar->addWidget(SpeedButton4);
    bar->addWidget(SpeedButton16);
    bar->addWidget(SpeedButton22);
    bar->addWidget(SpeedButton23);
    // The stretch separates the four buttons on the left from the last one, which it pushes to the
    // right edge.
    bar->addStretch(1);
    bar->addWidget(SpeedButton25);
    v->addLayout(bar);
}

void TSetHanyou::buildProfileBar() {
    auto* bar = new QFrame(this);
    // A plain child widget does not paint its own background; without this the white set in the
    // palette below would not show.
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, Qt::white);
    bar->setPalette(p);
    auto* h = new QHBoxLayout(bar);
    h->addWidget(new QLabel(QStringLiteral("[ 設定名 ]")));
    QWidget* name = makeBox(Box::SET_NAME);
    name->setToolTip(QStringLiteral("プリンタ名等を適当に入力してください。"));
    name->setMinimumWidth(240);
    h->addWidget(name);
    h->addWidget(new QLabel(QStringLiteral(" ← 例 ： 設定２＞事務所のプリンタ ")));
    h->addStretch(1);
    for (int n = 1; n <= kProfileSlots; ++n) {
        // One full-width digit for each slot, read at n - 1: slot 2 takes position 1 and is
        // captioned 設定２. The string has five digits, so raising kProfileSlots above 5 needs more
        // of them here.
        const QString digits = QStringLiteral("１２３４５");
        QToolButton* b = toolButton(bar, QStringLiteral("設定") + digits.at(n - 1));
        // A click toggles the button before SBClick runs. The buttons are not put into an
        // exclusive group here, so Qt does not release the others by itself.
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("SB") + QString::number(n));
        connect(b, &QToolButton::clicked, this, [this, n] { SBClick(n); });
        // Slots count from 1 and the array from 0: the button named SB1 is SB[0]. SBClick receives
        // the number that counts from 1.
        SB[static_cast<size_t>(n - 1)] = b;
        h->addWidget(b);
    }
    // The cast holds because buildToolBar installed a QVBoxLayout on the window; before that call
    // layout() would be null.
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel25"));
    bevel->setFrameShape(QFrame::HLine);
    static_cast<QVBoxLayout*>(layout())->addWidget(bevel);
}

// Each builder runs as its tab is added, so by the end the boxes the pages place have been made.
// Only then are the unseen ones made and hidden, some of which a page may already have requested.
void TSetHanyou::buildTabs() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const QStringList& captions = tabCaptions();
    PageControl1->addTab(scrollPage(buildCompanyTab(), QStringLiteral("SCB1")), captions[0]);
    PageControl1->addTab(scrollPage(buildCaptionsTab(), QStringLiteral("SCB2")), captions[1]);
    // The one page without a scroll box: its text editor scrolls by itself and can grow with the
    // tab's full height.
    PageControl1->addTab(buildClassNamesTab(), captions[2]);
    PageControl1->addTab(scrollPage(buildFontsTab(), QStringLiteral("SCB3")), captions[3]);
    PageControl1->addTab(scrollPage(buildFramesTab(), QStringLiteral("SCB4")), captions[4]);
    PageControl1->addTab(scrollPage(buildReceiptsTab(), QStringLiteral("SCB5")), captions[5]);
    PageControl1->addTab(scrollPage(buildOtherTab(), QStringLiteral("SCB6")), captions[6]);
    // The stretch of 1 gives the tabs all spare height, while the two bars above keep theirs.
    static_cast<QVBoxLayout*>(layout())->addWidget(PageControl1, 1);

    // Kept and written back as read, never shown.
    for (const Box hidden :
         {Box::TEXT2SIZE, Box::KOTEI_SIZE, Box::A5_YOKO_CHK, Box::SYOSIKI2_CHK, Box::CONVERT_CHK})
        makeBox(hidden)->hide();
}

// Lays out the company's lines as a table, one row for each printed line, and below it a panel for
// the logo. Boxes are requested by makeBox without labelled, since the headings and the first
// column do the naming.
QWidget* TSetHanyou::buildCompanyTab() {
    auto* page = new QWidget;
    QVBoxLayout* v = column(page);
    v->addWidget(note(QStringLiteral("未使用の項目は他に転用できます。")));

    // The grid has no parent yet, so the widgets added to it keep the parent they had, or none,
    // until the page's layout takes the grid in; that step moves them all under the page.
    auto* grid = new QGridLayout;
    // The first two headings are blank because those columns hold the line's name and its text.
    // The order must match the column numbers used in the loop below.
    const char* const heads[] = {"", "", "mm右へ", "mm下へ", "サイズ", "フォント"};
    for (int c = 0; c < 6; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(heads[c])), 0, c);
    struct Line {
        Box text, left, top, size, font;
        const char* hint;
    };
    // Box::Count stands for a column that a line does not have. It is not a box, so size and font
    // are compared with it before makeBox is called; text, left and top have no such test and must
    // name real boxes.
    constexpr Box none = Box::Count;
    const Line lines[] = {
        {Box::TEXT1, Box::TEXT1LEFT, Box::TEXT1TOP, Box::TEXT1SIZE, Box::TXT1_FONT, ""},
        {Box::TEXT2, Box::TEXT2LEFT, Box::TEXT2TOP, none, none,
         "テキスト①と、どちらか長い方で均等割付けします。"},
        {Box::K_NAME, Box::K_NAMELEFT, Box::K_NAMETOP, Box::K_NAMESIZE, Box::K_NAME_FONT,
         "社名フォントサイズは単独で変更できます。"},
        {Box::siten, Box::sitenLEFT, Box::sitenTOP, Box::sitenSIZE, Box::SITEN_FONT, ""},
        {Box::ubin, Box::ubinLEFT, Box::ubinTOP, Box::ubinSIZE, Box::UBIN_FONT,
         "先頭に”〒”or”郵便番号”を付加してください。"},
        {Box::add1, Box::add1LEFT, Box::add1TOP, Box::add1SIZE, none, ""},
        {Box::add2, Box::add2LEFT, Box::add2TOP, Box::add2SIZE, none, ""},
        {Box::tel, Box::telLEFT, Box::telTOP, Box::telSIZE, none, "先頭に”TEL”or”電話”を付加してください。"},
        {Box::fax, Box::faxLEFT, Box::faxTOP, Box::faxSIZE, none, "先頭に”FAX”を付加してください。"},
    };
    // Row 0 holds the headings.
    int row = 1;
    for (const Line& l : lines) {
        grid->addWidget(new QLabel(QString::fromUtf8(boxSpec(l.text).label)), row, 0);
        QWidget* text = makeBox(l.text);
        text->setToolTip(QString::fromUtf8(l.hint));
        text->setMinimumWidth(300);
        grid->addWidget(text, row, 1);
        makeBox(l.left)->setToolTip(QStringLiteral("マイナスは左へ"));
        makeBox(l.top)->setToolTip(QStringLiteral("マイナスは上へ"));
        // makeBox has already created both position boxes for the tool tips above, so they exist
        // by the time control is asked for them.
        grid->addWidget(control(l.left), row, 2);
        grid->addWidget(control(l.top), row, 3);
        // A missing box leaves its cell empty and the columns stay aligned. The second text has no
        // size cell here; its size box, TEXT2SIZE, is made hidden by buildTabs.
        if (l.size != none) grid->addWidget(makeBox(l.size), row, 4);
        if (l.font != none) grid->addWidget(makeBox(l.font), row, 5);
        ++row;
    }
    v->addLayout(grid);

    auto* logo = new QFrame;
    logo->setObjectName(QStringLiteral("Shape15"));
    logo->setFrameShape(QFrame::StyledPanel);
    // The signal connected below is sent only under this policy. The handler ignores the position
    // it carries, so a right click on the panel simply runs Label91Click.
    logo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(logo, &QWidget::customContextMenuRequested, this, [this] { Label91Click(); });
    auto* lv = new QVBoxLayout(logo);
    Label91 = new QLabel(QStringLiteral("ロゴマークファイル"));
    Label91->setObjectName(QStringLiteral("Label91"));
    lv->addWidget(Label91);
    lv->addWidget(makeBox(Box::LOGO_NAME));
    lv->addWidget(new QLabel(QStringLiteral("ロゴマーク印字位置")));
    lv->addWidget(labelled(Box::LOGO_LEFT, QStringLiteral("mm右へ")));
    lv->addWidget(labelled(Box::LOGO_TOP, QStringLiteral("mm下へ")));
    v->addWidget(logo);
    return page;
}

// Mixes two layouts: addGroup's rows of label and box for names and titles, and narrow form
// columns side by side for the print positions.
QWidget* TSetHanyou::buildCaptionsTab() {
    auto* page = new QWidget;
    QVBoxLayout* v = column(page);
    auto group = [&](const QString& title, std::initializer_list<Box> boxes) {
        return addGroup(v, title, boxes);
    };
    group(QStringLiteral("項目名の変更"), {Box::HINMEI, Box::SUNPOU, Box::SUNPOU_HABA, Box::SUNPOU_HABA2,
                                           Box::KAZU_TXT, Box::TANI_TXT, Box::TANKA_TXT, Box::KIN_TXT});
    group(QStringLiteral("タイトルの変更"),
          {Box::NOHIN_TXT, Box::KVO_TXT, Box::JURYO_TXT, Box::HIKAE_TXT, Box::CYUMON_TXT, Box::IRAI_TXT,
           Box::MEISAI_TXT, Box::MEISAI_H_TXT});
    v->addWidget(
        note(QStringLiteral("位置の数値は「正」の数値は右か下に「負」の数値は左か上へ移動します。")));
    auto* places = new QHBoxLayout;
    // The form shows only the last word of each box's label, the part after the final space: a
    // label "A B" is shown as "B", and one without a space is shown whole. The group's title says
    // what the words before it would.
    auto placeColumn = [&](const QString& title, std::initializer_list<Box> boxes) {
        auto* g = new QGroupBox(title);
        auto* gv = new QFormLayout(g);
        for (const Box b : boxes)
            gv->addRow(QString::fromUtf8(boxSpec(b).label).section(QLatin1Char(' '), -1), makeBox(b));
        places->addWidget(g);
    };
    placeColumn(QStringLiteral("５・７行印刷時の↓"), {Box::BASE57_X, Box::BASE57_Y1, Box::BASE57_Y2});
    placeColumn(QStringLiteral("２４・３６行印刷時の↓"), {Box::BASE2436_X, Box::BASE2436_Y});
    placeColumn(QStringLiteral("明細請求書印刷時の↓"), {Box::MEISAI_X, Box::MEISAI_Y});
    placeColumn(QStringLiteral("領収証印刷時の↓"), {Box::RYOSYUU_X, Box::RYOSYUU_Y1, Box::RYOSYUU_Y2});
    // The row of columns comes under the page only here; placed at this point, it stands between
    // the note on signs and the bank details.
    v->addLayout(places);
    group(QStringLiteral("振込先"),
          {Box::KINYUU, Box::KOUZA, Box::MEIGI, Box::KINYUU2, Box::KOUZA2, Box::MEIGI2});
    group(QStringLiteral("様式２号"),
          {Box::YOSIKI2_KVO1_TXT, Box::YOSIKI2_KVO2_TXT, Box::YOSIKI2_NOHIN1_TXT, Box::YOSIKI2_NOHIN2_TXT});
    return page;
}

// One text editor serves all 21 lists, the large classes and the 20 small ones. The buttons tell
// their handlers which list is wanted: SpeedButton2 for the large classes, BUMONClick with 1 to 20
// for the small ones.
QWidget* TSetHanyou::buildClassNamesTab() {
    auto* page = new QWidget;
    QVBoxLayout* v = column(page);
    v->addWidget(note(QStringLiteral("大分類名ボタンをクリックして20個の大分類名を入力してください。")));
    v->addWidget(note(QStringLiteral(
        "次に小分類1から小分類20までのボタンをクリックしてそれぞれの小分類名を20個づつ入力してください。")));
    v->addWidget(note(QStringLiteral("入力は大分類名20個＋小分類名20×20個の計420個となります。")));
    auto* h = new QHBoxLayout;
    auto* buttons = new QGridLayout;
    SpeedButton2 = toolButton(page, QStringLiteral("大分類"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    // A copy of the button's palette: changing one colour and setting it back leaves the other
    // colours as they were.
    QPalette red = SpeedButton2->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    SpeedButton2->setPalette(red);
    SpeedButton2->setCheckable(true);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    // Row 0, across both columns, which leaves rows 1 to 10 for the numbered buttons.
    buttons->addWidget(SpeedButton2, 0, 0, 1, 2);
    const QString digits = QStringLiteral("０１２３４５６７８９");
    for (int n = 1; n <= 20; ++n) {
        // Spells n in full-width digits for the caption, one digit at a time: 12 becomes １２. The
        // object name below keeps the ordinary digits, as in BUMON12.
        QString number;
        for (const QChar c : QString::number(n))
            number += digits.at(c.digitValue());
        QToolButton* b = toolButton(page, QStringLiteral("小分類") + number);
        b->setObjectName(QStringLiteral("BUMON") + QString::number(n));
        b->setCheckable(true);
        b->setMinimumWidth(120);
        connect(b, &QToolButton::clicked, this, [this, n] { BUMONClick(n); });
        BUMON[static_cast<size_t>(n - 1)] = b;
        // Fills downwards, ten to a column: 1 lands in row 1 and 10 in row 10 of the left column,
        // 11 in row 1 and 20 in row 10 of the right one.
        buttons->addWidget(b, 1 + (n - 1) % 10, (n - 1) / 10);
    }
    SpeedButton3 = toolButton(page, QStringLiteral("閉じる"));
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setCheckable(true);
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    // Row 11 is the first one below the numbered buttons; more rows of them would need this number
    // to grow.
    buttons->addWidget(SpeedButton3, 11, 0, 1, 2);
    h->addLayout(buttons);
    auto* memoColumn = new QVBoxLayout;
    memoColumn->addWidget(new QLabel(QStringLiteral("[ 分類名は２０行まで有効↓ ]")));
    BUMON_MEMO = new QPlainTextEdit(page);
    BUMON_MEMO->setObjectName(QStringLiteral("BUMON_MEMO"));
    // One line is one name, however long.
    BUMON_MEMO->setLineWrapMode(QPlainTextEdit::NoWrap);
    BUMON_MEMO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    BUMON_MEMO->setMinimumWidth(240);
    memoColumn->addWidget(BUMON_MEMO, 1);
    h->addLayout(memoColumn, 1);
    v->addLayout(h, 1);
    return page;
}

QWidget* TSetHanyou::buildFontsTab() {
    auto* page = new QWidget;
    QVBoxLayout* v = column(page);
    for (const Box b : {Box::DATA_IRO, Box::KVO_IRO, Box::NOHIN_IRO, Box::JURYO_IRO, Box::HIKAE_IRO,
                        Box::CYUMON_IRO, Box::IRAI_IRO, Box::RYOSYUU_IRO, Box::RYOSYUU_H_IRO, Box::MEISAI_IRO,
                        Box::MEISAI_H_IRO, Box::SYOKEI_IRO})
        v->addWidget(colourButton(b));
    // Pairs a font's name box with its size box, so that one click can hand both to
    // pickFontWithSize.
    struct FontRow {
        Box name, size;
    };
    for (const FontRow f :
         {FontRow{Box::KOTEI_FONT, Box::KOTEI_SIZE}, FontRow{Box::DATA_FONT, Box::DATA_SIZE},
          FontRow{Box::SUUTI_FONT, Box::SUUTI_SIZE}}) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QToolButton* b = toolButton(row, QString::fromUtf8(boxSpec(f.name).label));
        b->setMinimumWidth(200);
        b->setObjectName(QStringLiteral("button_") + QString::fromUtf8(boxSpec(f.name).name));
        // f is copied into the handler, since the loop variable is gone when the click comes.
        connect(b, &QToolButton::clicked, this, [this, f] { pickFontWithSize(f.name, f.size); });
        h->addWidget(b);
        h->addWidget(makeBox(f.name), 1);
        QWidget* size = makeBox(f.size);
        size->setMaximumWidth(60);
        // The fixed font's size box is made and passed to the picker, but gets no place in the
        // row. It stays a direct child of the window, and buildTabs hides it so that it does not
        // appear loose over the other controls.
        if (f.size != Box::KOTEI_SIZE) h->addWidget(size);
        v->addWidget(row);
    }
    v->addWidget(labelled(Box::KOKYAKU_SIZE));
    return page;
}

// Captions, boxes and groups go straight into the page's column in reading order. The address
// frame is built by hand instead of by addGroup because a note stands between its check boxes and
// its numbers.
QWidget* TSetHanyou::buildFramesTab() {
    auto* page = new QWidget;
    QVBoxLayout* v = column(page);
    v->addWidget(labelled(Box::UpDown31, QStringLiteral("切り取り線位置（mm　下へ）")));
    v->addWidget(labelled(Box::WAKU_FUTOSA));
    v->addWidget(labelled(Box::KADO_MARUMI));
    auto* frame = new QGroupBox(QStringLiteral("住所枠"));
    auto* fv = new QVBoxLayout(frame);
    fv->addWidget(labelled(Box::JUSYO_WAKU_CHK));
    fv->addWidget(labelled(Box::MADO_CHK));
    fv->addWidget(
        note(QStringLiteral("住所枠位置・住所枠高さ・住所文字位置などは「住所枠を窓付き封筒用にする」をチェ"
                            "ックすると有効になります。")));
    for (const Box b : {Box::JUSYO_WAKU_X, Box::MEISAI_JUSYO_WAKU_X, Box::JUSYO_WAKU_Y, Box::JUSYO_MOJI_Y})
        fv->addWidget(labelled(b));
    v->addWidget(frame);
    v->addWidget(labelled(Box::ZERO_CHK));
    v->addWidget(labelled(Box::SEIREKI_CHK));
    addGroup(v, QStringLiteral("封筒"),
             {Box::FUUTOU_JISYA_CHK, Box::FUUTOU_ATESAKI_X, Box::FUUTOU_ATESAKI_Y, Box::FUUTOU_JISYA_X,
              Box::FUUTOU_JISYA_Y, Box::JISYA_COLOR});
    addGroup(v, QStringLiteral("パンチ穴"), {Box::PUNCH_CHK, Box::UpDown32, Box::UpDown52, Box::UpDown56});
    return page;
}

// Besides the usual boxes, this page holds the accounting year's controls, which are members of
// their own and not entries of boxes_. Code that walks the boxes does not meet DTP_BEGIN, DTP_TXT
// or DTP_END.
QWidget* TSetHanyou::buildReceiptsTab() {
    auto* page = new QWidget;
    QVBoxLayout* v = column(page);
    auto group = [&](const QString& title, std::initializer_list<Box> boxes) {
        return addGroup(v, title, boxes);
    };
    group(QStringLiteral("消費税"), {Box::SOTO_CHK, Box::UTI_CHK, Box::HIKAZEI_CHK});
    group(QStringLiteral("端数処理"), {Box::KIRI_CHK, Box::AGE_CHK, Box::GONYU_CHK});

    auto* year = new QGroupBox(QStringLiteral("会計年度を設定"));
    auto* yv = new QVBoxLayout(year);
    auto* yh = new QHBoxLayout;
    yv->addLayout(yh);
    DTP_BEGIN = new QDateEdit(year);
    DTP_BEGIN->setObjectName(QStringLiteral("DTP_BEGIN"));
    DTP_BEGIN->setCalendarPopup(true);
    DTP_BEGIN->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // Only the drop-down button shows: a date is picked, never typed.
    DTP_BEGIN->setFixedWidth(22);
    DTP_TXT = new QLineEdit(year);
    DTP_END = new QLineEdit(year);
    // Both ends of the year are display only; the start is chosen through the calendar of
    // DTP_BEGIN beside them, and these fields get their text from code.
    for (QLineEdit* e : {DTP_TXT, DTP_END}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignCenter);
    }
    DTP_TXT->setObjectName(QStringLiteral("DTP_TXT"));
    DTP_END->setObjectName(QStringLiteral("DTP_END"));
    yh->addWidget(DTP_BEGIN);
    yh->addWidget(DTP_TXT);
    yh->addWidget(new QLabel(QStringLiteral("から")));
    yh->addWidget(DTP_END);
    yh->addWidget(new QLabel(QStringLiteral("まで")));
    yh->addStretch(1);
    SpeedButton20 = toolButton(year, QStringLiteral("会計年度設定登録ボタン"));
    SpeedButton20->setObjectName(QStringLiteral("SpeedButton20"));
    SpeedButton20->setStyleSheet(QStringLiteral("color: red;"));
    // The year has its own button to store it, separate from the tool bar's; the note below tells
    // the user to press it after a change.
    connect(SpeedButton20, &QToolButton::clicked, this, [this] { SpeedButton20Click(); });
    yv->addWidget(SpeedButton20, 0, Qt::AlignLeft);
    yv->addWidget(note(QStringLiteral("↑会計年度の設定を変更したらクリックする。"), year));
    v->addWidget(year);

    // The returned layout is kept so that the pattern file's label and its box can follow the
    // listed boxes inside the same group.
    QVBoxLayout* receipts =
        group(QStringLiteral("領収証"), {Box::SRYOSYUU_Y, Box::RYOSYUU_SMALL_CHK, Box::CROSS_CHK,
                                         Box::HIKAE_MOYOU_CHK, Box::RYO_COLOR});
    Label46 = new QLabel(QStringLiteral("領収証内模様ファイル↓"));
    Label46->setObjectName(QStringLiteral("Label46"));
    receipts->addWidget(Label46);
    receipts->addWidget(makeBox(Box::MOYOU_FILE));
    group(QStringLiteral("印刷"), {Box::UTI_HYOUJI_CHK, Box::KAKKO_CHK, Box::KAKI_CHK, Box::KAKI_MEISAI_CHK,
                                   Box::A5_TATE_CHK, Box::RIEKI_CHK});
    return page;
}

// Nearly all of this page is check boxes, which labelled returns without a row of their own; only
// the three texts at the end may get a label beside them.
QWidget* TSetHanyou::buildOtherTab() {
    auto* page = new QWidget;
    QVBoxLayout* v = column(page);
    for (const Box b :
         {Box::AUTO_FOLDER_CHK, Box::NAGA3_CHK, Box::GOUKEI_CHK, Box::OKAIAGE_CHK, Box::JUSYO_KOKYAKU2_CHK,
          Box::NOT_DENPYOU_KEI_CHK, Box::DENPYOU_KEI_GYO_CHK, Box::RYO_UTIWAKE_CHK, Box::RUI_CHK})
        v->addWidget(labelled(b));
    v->addWidget(labelled(Box::FUKA, QStringLiteral("伝票№前の文字列")));
    v->addWidget(labelled(Box::BAK_TXT));
    v->addWidget(labelled(Box::KEIGEN_MARK));
    return page;
}

} // namespace maintenance
