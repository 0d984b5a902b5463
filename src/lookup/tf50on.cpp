// The kana palette: its panel, the kana jumps into the customer list, the
// customer finds through the list and the slip finds into the main window.
#include "lookup/tf50on.h"

#include "controls/list_window.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/slip_open.h"
#include "lookup/tfkokyaku.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/kana.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

namespace lookup {
namespace {

constexpr int kPanelWidth = 174;
constexpr int kPanelHeight = 585;
// With a left margin of 8, the fifth button runs from 8 + 4 * 32 = 136 to 166, which leaves the
// same 8 pixels on the right of the 174 wide panel.
constexpr int kPitch = 32;
constexpr int kButtonSize = 30;
// The table of kana, row by row; an empty place is a blank button, the
// last one the close button.
const char* const kKana[10][5] = {
    {"ア", "イ", "ウ", "エ", "オ"}, {"カ", "キ", "ク", "ケ", "コ"}, {"サ", "シ", "ス", "セ", "ソ"},
    {"タ", "チ", "ツ", "テ", "ト"}, {"ナ", "ニ", "ヌ", "ネ", "ノ"}, {"ハ", "ヒ", "フ", "ヘ", "ホ"},
    {"マ", "ミ", "ム", "メ", "モ"}, {"ヤ", "", "ユ", "", "ヨ"},     {"ラ", "リ", "ル", "レ", "ロ"},
    {"ワ", "", "", "", ""},
};
const QString kNotFound = QStringLiteral("見つかりませんでした。");
const QString kNextHint = QStringLiteral("マウス右ボタンクリックで前検索");
const QString kFromTopHint = QStringLiteral("ENTERキーで先頭から検索");
// These two are names of dynamic properties on the edits: the customer list column to search, and
// the small button beside the edit. An edit without the first would read as column 0, so only the
// customer finders may go through listColumnOf.
const char* const kListColumn = "listColumn";
const char* const kNextButton = "nextOf";

void paintEdit(QLineEdit* edit, const QColor& colour) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    edit->setPalette(p);
}

} // namespace

TF50ON::TF50ON(mainwindow::SlipWindow& main, std::function<TFKOKYAKU*()> customerList)
    : QWidget(nullptr, Qt::Window), main_(main), customerList_(std::move(customerList)),
      query_([&main] { return main.DB_CALL(); }) {
    setWindowTitle(QStringLiteral("50音"));
    setObjectName(QStringLiteral("F50ON"));
    buildPanel();
    // The panel plus the one-pixel border on each side.
    resize(kPanelWidth + 2, kPanelHeight + 2);
    // Only the top is settled here; the left edge waits for the first activation, when
    // FormActivate works it out from the frames.
    move(pos().x(), main_.slipWindowFrame().top());
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return isVisible() && !isActiveWindow(); });
}

// The panel keeps a fixed size inside a scroll area, so a window cut down to a low screen can
// still reach the lower finders.
void TF50ON::buildPanel() {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto* panel = new QWidget;
    panel->setFixedSize(kPanelWidth, kPanelHeight);
    panel->setAutoFillBackground(true);
    QPalette back = panel->palette();
    back.setColor(QPalette::Window, QColor(255, 255, 215));
    panel->setPalette(back);
    scroll_->setWidget(panel);
    scroll_->move(1, 1);

    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 5; ++col) {
            auto* b = new QToolButton(panel);
            b->setAutoRaise(true);
            b->setGeometry(8 + col * kPitch, 8 + row * kPitch, kButtonSize, kButtonSize);
            // The filter is on the buttons as well as the edits, so Escape hides the palette
            // whichever of them has the focus.
            b->installEventFilter(this);
            kanaButtons << b;
            const QString kana = QString::fromUtf8(kKana[row][col]);
            // The last place of the table is the close button. It skips the text and the kana
            // connection below, and its click only hides the window.
            if (row == 9 && col == 4) {
                b->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
                b->setToolTip(QStringLiteral("50音表を閉じます。"));
                connect(b, &QToolButton::clicked, this, &QWidget::hide);
                continue;
            }
            b->setText(kana);
            QPalette p = b->palette();
            p.setColor(QPalette::ButtonText, col == 0 ? QColor(Qt::red) : QColor(0, 0, 128));
            b->setPalette(p);
            // The kana is captured by value because the loop variable is gone by the time of a
            // click. Blank places stay as buttons that do nothing.
            if (!kana.isEmpty()) connect(b, &QToolButton::clicked, this, [this, kana] { kanaJump(kana); });
        }

    // The finders start at 8 + 320 + 4 = 332, and addFinder moves top down by 41 each time, so six
    // of them end at 578, inside the panel height of 585.
    int top = 8 + 10 * kPitch + 4;
    Edit5 = addFinder(panel, top, QStringLiteral("名前検索(漢字等部分検索可)"), kFromTopHint, true,
                      QStringLiteral("次"), kNextHint);
    Edit6 = addFinder(panel, top, QStringLiteral("住所検索(部分検索可)"), kFromTopHint, true,
                      QStringLiteral("次"), kNextHint);
    Edit7 = addFinder(panel, top, QStringLiteral("電話番号検索(部分検索可)"),
                      QStringLiteral("途中からでも可"), false, QStringLiteral("次"), kNextHint);
    CenterEdit1 =
        addFinder(panel, top, QStringLiteral("顧客コード検索"), QString(), false, QString(), QString());
    CenterEdit1->setAlignment(Qt::AlignCenter);
    CenterEdit1->setMaxLength(6);
    Edit4 = addFinder(panel, top, QStringLiteral("伝票顧客名検索(部分検索可)"), kFromTopHint, true,
                      QStringLiteral("次"), kNextHint);
    S_BAN = addFinder(panel, top, QStringLiteral("請求伝票№検索"), QString(), false, QStringLiteral("旧"),
                      QStringLiteral("旧請求№の検索"));
    S_BAN->setAlignment(Qt::AlignCenter);
    S_BAN->setMaxLength(20);
    Edit5->setProperty(kListColumn, 2);
    Edit6->setProperty(kListColumn, 5);
    Edit7->setProperty(kListColumn, 7);
    CenterEdit1->setProperty(kListColumn, 0);

    // Only finders that were given a caption have a button in the property. CenterEdit1 has none
    // and must stay out of this loop, or connect would get a null sender.
    for (QLineEdit* e : {Edit5, Edit6, Edit7}) {
        auto* next = e->property(kNextButton).value<QToolButton*>();
        connect(next, &QToolButton::clicked, this, [this, e] { customerFindNext(e); });
    }
    auto* slipNext = Edit4->property(kNextButton).value<QToolButton*>();
    connect(slipNext, &QToolButton::clicked, this, [this] { slipNameNext(true); });
    auto* old = S_BAN->property(kNextButton).value<QToolButton*>();
    connect(old, &QToolButton::clicked, this, &TF50ON::oldNumberClick);
}

// top is taken by reference and advanced, so the order of the calls is the order on the panel. An
// empty caption means no button and no property.
QLineEdit* TF50ON::addFinder(QWidget* panel, int& top, const QString& label, const QString& hint,
                             bool inputMethod, const QString& nextCaption, const QString& nextHint) {
    auto* l = new QLabel(label, panel);
    l->setGeometry(8, top, kPanelWidth - 8, 14);
    auto* e = new QLineEdit(panel);
    e->setGeometry(8, top + 16, 121, 21);
    e->setToolTip(hint);
    e->setAttribute(Qt::WA_InputMethodEnabled, inputMethod);
    e->installEventFilter(this);
    paintEdit(e, Qt::white);
    if (!nextCaption.isEmpty()) {
        auto* b = new QToolButton(panel);
        b->setText(nextCaption);
        b->setToolTip(nextHint);
        b->setGeometry(133, top + 16, 32, 21);
        // QToolButton gives no clicked signal for the right mouse button; the backward search
        // reaches eventFilter through this filter instead.
        b->installEventFilter(this);
        e->setProperty(kNextButton, QVariant::fromValue(b));
    }
    top += 41;
    return e;
}

int TF50ON::listColumnOf(const QLineEdit* edit) const {
    return edit->property(kListColumn).toInt();
}

bool TF50ON::mainVisible() const {
    return main_.isSlipWindowShown();
}

// Looks for the first row whose column 1 begins with the kana. The key and the cells go through
// the same width conversion, so full-width and half-width spellings can meet.
void TF50ON::kanaJump(const QString& kana) {
    const QString key = platform::ZEN_to_HANKAKU(kana);
    TFKOKYAKU* list = customerList_();
    if (!list) return;
    controls::StringGrid* g = list->SG_K;
    for (int r = 1; r < g->RowCount(); ++r) {
        if (!platform::ZEN_to_HANKAKU(g->cells(1, r)).startsWith(key)) continue;
        g->setCurrentCell(2, g->Row());
        list->raise();
        g->setVisible(true);
        // Scroll past the row first so that it shows near the top.
        if (r + 11 < g->RowCount() - 1) g->setCurrentCell(2, r + 11);
        g->setCurrentCell(2, r);
        g->setFocus();
        return;
    }
    // Without a hit the list still comes forward, with its cursor on the first row, before the
    // notice appears.
    g->setCurrentCell(2, 1);
    list->raise();
    g->setFocus();
    notFound();
}

void TF50ON::customerFindFromTop(QLineEdit* edit) {
    TFKOKYAKU* list = customerList_();
    if (!list || edit->text().isEmpty()) return;
    list->K_SERCH(list->SG_K, listColumnOf(edit), 1, store::StripControlChars(edit->text()));
}

// Continues below the list's current row, wherever the user or an earlier find has left it. On the
// last row nothing happens, and no notice is shown.
void TF50ON::customerFindNext(QLineEdit* edit) {
    if (edit->text().isEmpty()) return;
    TFKOKYAKU* list = customerList_();
    if (!list) return;
    const int row = list->SG_K->Row();
    if (row < list->SG_K->RowCount() - 1)
        list->K_SERCH(list->SG_K, listColumnOf(edit), row + 1, store::StripControlChars(edit->text()));
}

// The mirror of customerFindNext: it starts one row above the current one and does nothing on the
// first row.
void TF50ON::customerFindBack(QLineEdit* edit) {
    if (edit->text().isEmpty()) return;
    TFKOKYAKU* list = customerList_();
    if (!list) return;
    const int row = list->SG_K->Row();
    if (row > 1)
        list->K_SERCH_GYAKU(list->SG_K, listColumnOf(edit), row - 1, store::StripControlChars(edit->text()));
}

void TF50ON::notFound() {
    platform::showNotice(kNotFound);
}

// num is written only when the result is true; an empty or non-numeric number field leaves it
// untouched.
bool TF50ON::slipOnScreen(qint64& num) const {
    const QString text = main_.slipNumberText();
    if (!isDigits(text)) return false;
    num = text.toLongLong();
    return true;
}

// The queries passed in must give the slip number as their first field. One hit is loaded, none
// gives the notice, and any other result ends here without touching the screen.
void TF50ON::loadFoundSlip(const QString& sql, const store::SqlParams& params) {
    const int found = query_.SQL_EXE(sql, params);
    if (found != 1) {
        // A search that failed has said its cause in its own box.
        if (found == 0) notFound();
        return;
    }
    // The number is copied out before the reset, because the result it is read from is gone
    // afterwards.
    const QString num = query_.SQL_TABLE->fieldAsString(0);
    query_.SQL_TABLE.reset();
    // The target is known to exist before anything on screen is touched.
    main_.leaveForStoredSlip(QString(), num);
}

// Enter starts from the highest matching slip number, whatever slip is on screen. The ESCAPE
// clause makes "!" the escape character, so the pattern has to be built with the same one.
void TF50ON::Edit4Enter() {
    if (Edit4->text().isEmpty()) return;
    loadFoundSlip(
        QStringLiteral("SELECT num FROM kvo1 WHERE name1 LIKE ? ESCAPE '!' ORDER BY num DESC LIMIT 1"),
        {store::likeContainsPattern(Edit4->text())});
}

// Steps from the slip on screen, not from the last hit. With matches 10, 20 and 30 and slip 20
// showing, older gives 10 and newer gives 30; the sort direction picks the nearest match on that
// side.
void TF50ON::slipNameNext(bool older) {
    qint64 current = 0;
    if (!mainVisible() || !Edit4->isEnabled() || Edit4->text().isEmpty() || !slipOnScreen(current)) return;
    const QString sql = older ? QStringLiteral("SELECT num FROM kvo1 WHERE num<? AND name1 LIKE ? ESCAPE '!' "
                                               "ORDER BY num DESC LIMIT 1")
                              : QStringLiteral("SELECT num FROM kvo1 WHERE num>? AND name1 LIKE ? ESCAPE '!' "
                                               "ORDER BY num LIMIT 1");
    loadFoundSlip(sql, {current, store::likeContainsPattern(Edit4->text())});
}

void TF50ON::S_BANEnter() {
    const QString text = S_BAN->text();
    if (text.isEmpty() || !mainVisible()) return;
    // Only a number can be a slip number; anything else finds nothing.
    if (!isDigits(text)) {
        notFound();
        return;
    }
    loadFoundSlip(QStringLiteral("SELECT num FROM kvo1 WHERE num=?"), {text.toLongLong()});
}

// The old number is compared as text, so no digits test is needed. Where several slips share one,
// the lowest slip number is taken.
void TF50ON::oldNumberClick() {
    if (!mainVisible() || !S_BAN->isEnabled() || S_BAN->text().isEmpty()) return;
    loadFoundSlip(QStringLiteral("SELECT num FROM kvo1 WHERE old_num=? ORDER BY num LIMIT 1"),
                  {store::SqlStoredText(S_BAN->text())});
}

void TF50ON::FormActivate() {
    // Placement happens once, so a position the user chooses later is kept.
    if (firstActivation_) {
        firstActivation_ = false;
        const QSize area = controls::workAreaSize();
        const QRect mainFrame = main_.slipWindowFrame();
        const QSize frameExtra = controls::frameExtent(this);
        const QRect outer = controls::outerRect(this);
        int left = mainFrame.left() + mainFrame.width();
        // Sits to the right of the main window if there is room. With a main frame ending at 1000,
        // a work area 1100 wide and a palette of 180, the left edge becomes 920 and the two
        // overlap.
        if (left + outer.width() > area.width()) left = area.width() - outer.width();
        // When the window is as tall as the work area or taller, its height is cut to fit and its
        // width grows by a scroll bar, so that the bar does not cover the panel. The left edge is
        // then worked out again from the new width.
        if (outer.height() >= area.height()) {
            resize(width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                   area.height() - frameExtra.height());
            left = area.width() - (width() + frameExtra.width());
        }
        controls::moveFrameTo(this, QPoint(left, outer.top()));
        controls::keepFrameInWorkArea(this);
    }
    // Checked at every activation, because the main window may have been shown or hidden since.
    // The slip finds load into that window, so they are greyed out while it is not shown.
    const bool slipFinds = mainVisible();
    for (QLineEdit* e : {Edit4, S_BAN}) {
        e->setEnabled(slipFinds);
        paintEdit(e, slipFinds ? QColor(Qt::white) : QColor(192, 192, 192));
    }
}

bool TF50ON::event(QEvent* e) {
    // The scroll area sits at (1, 1), so two pixels less in each direction keep the border on all
    // four sides.
    if (e->type() == QEvent::Resize) scroll_->resize(width() - 2, height() - 2);
    return QWidget::event(e);
}

void TF50ON::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The frame is known only once the window manager has framed it.
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TF50ON::closeEvent(QCloseEvent* e) {
    // The close is refused and turned into hiding, so the window and the texts typed into it
    // remain for the next time.
    e->ignore();
    hide();
}

bool TF50ON::eventFilter(QObject* watched, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Escape) {
            hide();
            return true;
        }
        // Enter is taken only from an edit and is consumed there; on a button it passes on to the
        // default handling.
        if (edit && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (edit == Edit4)
                Edit4Enter();
            else if (edit == S_BAN)
                S_BANEnter();
            else
                customerFindFromTop(edit);
            return true;
        }
    } else if (edit && e->type() == QEvent::FocusIn) {
        paintEdit(edit, Qt::yellow);
    } else if (edit && e->type() == QEvent::FocusOut) {
        paintEdit(edit, Qt::white);
    } else if (e->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        auto* button = qobject_cast<QToolButton*>(watched);
        // A right button released outside the button it was pressed on does nothing, just like an
        // ordinary click that is dragged away.
        if (button && button->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            if (button == Edit4->property(kNextButton).value<QToolButton*>()) {
                // A right click searches towards newer slips, the opposite of the left click
                // connected in buildPanel.
                slipNameNext(false);
                return true;
            }
            for (QLineEdit* f : {Edit5, Edit6, Edit7})
                if (button == f->property(kNextButton).value<QToolButton*>()) {
                    customerFindBack(f);
                    return true;
                }
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace lookup
