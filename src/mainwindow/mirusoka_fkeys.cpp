// The function-key bar along the bottom of the window: twelve slot labels
// that run a command on a click, the user's function keys for them, and
// the commands of the hidden shortcut menu.
#include "controls/string_grid.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/ui_services.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace mainwindow {
namespace {

// The bar's height. The bar is placed from the bottom edge of the central widget by this amount,
// both when it is built and on each resize.
constexpr int kBarHeight = 28;
// Left edges in pixels within the bar. With labels 73 wide, steps of 76 or 77 leave gaps of 3 or 4
// pixels, and the last label ends at 912 + 73 = 985.
constexpr int kSlotLefts[12] = {72, 148, 224, 301, 377, 453, 530, 606, 682, 759, 835, 912};

void colourLabel(QLabel* label, const QColor& background, const QColor& text) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    label->setPalette(p);
    // Without this the label would not fill its area with the Window colour set above, and only
    // the text colour would show.
    label->setAutoFillBackground(true);
}

} // namespace

void TMIRUSOKA::buildFunctionKeyBar() {
    QWidget* central = centralWidget();
    P2 = new QFrame(central);
    P2->setGeometry(0, central->height() - kBarHeight, central->width(), kBarHeight);
    // The bar sits in no layout, so it is moved by hand whenever the central widget changes size.
    // Returning false leaves the resize event to its normal handling.
    filterEvents(central, [this, central](QObject*, QEvent* event) {
        if (event->type() == QEvent::Resize)
            P2->setGeometry(0, central->height() - kBarHeight, central->width(), kBarHeight);
        return false;
    });

    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(15);
    StaticText1 = new QLabel(QStringLiteral("Ctrl+"), P2);
    StaticText1->setFont(font);
    colourLabel(StaticText1, Qt::yellow, QColor(0, 0, 128));
    StaticText1->setToolTip(QStringLiteral("ｼｮｰﾄｶｯﾄｷｰCtrl＋テンキーでない数字を押して下さい。"));
    StaticText1->setGeometry(24, 5, 44, 20);

    PopupMenu13 = new QMenu(this);
    for (int n = 1; n <= 12; ++n) {
        QAction* a = PopupMenu13->addAction(QStringLiteral("F%1").arg(n));
        // The codes are the Windows virtual keys, so F1 gives 0x70 and F12 gives 0x7B. FKEY_SLOT
        // is read when the entry is chosen, not when the menu is built, which lets one menu serve
        // all twelve slots.
        connect(a, &QAction::triggered, this, [this, n] { MENU_ITEM(FKEY_SLOT, 0x70 + n - 1); });
    }
    // Key code 0 stands for no function key on the slot.
    connect(PopupMenu13->addAction(QStringLiteral("設定しない")), &QAction::triggered, this,
            [this] { MENU_ITEM(FKEY_SLOT, 0); });

    for (int i = 0; i < 12; ++i) {
        const FunctionSlot& def = functionSlots()[i];
        auto* label = new QLabel(QString::fromUtf8(def.caption), P2);
        label->setObjectName(QString::fromUtf8(def.label));
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Box);
        label->setCursor(Qt::PointingHandCursor);
        label->setGeometry(kSlotLefts[i], 5, 73, 20);
        colourLabel(label, QColor(def.red, def.green, def.blue),
                    def.whiteText ? Qt::white : QColor(0, 0, 128));
        stHints[i] = QString::fromUtf8(def.designHint);
        // Slots count from 1 in slotClick and FKEY_SLOT, while the label, hint and definition
        // arrays count from 0.
        const int slot = i + 1;
        filterEvents(label, [this, slot](QObject*, QEvent* event) {
            // The label acts on the release of the button; other events pass on untouched.
            if (event->type() != QEvent::MouseButtonRelease) return false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                slotClick(slot);
            } else if (mouse->button() == Qt::RightButton) {
                // Must be set before the menu opens: popup returns at once, and the chosen entry
                // reads the slot from this member later.
                FKEY_SLOT = quint8(slot);
                PopupMenu13->popup(mouse->globalPosition().toPoint());
            }
            return true;
        });
        slotLabels[i] = label;
    }
    showSlotHints();
}

void TMIRUSOKA::showSlotHints() {
    for (int i = 0; i < 12; ++i)
        if (slotLabels[i]) slotLabels[i]->setToolTip(stHints[i]);
}

void TMIRUSOKA::MENU_ITEM(int slot, int vk) {
    platform::beep();
    // The hints are handed over with the assignment, so the tooltips have to be refreshed from
    // them afterwards.
    menuKeys.assignToSlot(slot, vk, stHints);
    showSlotHints();
}

namespace {

// Clearing from a key or the bar asks once.
void clearAsked(TMIRUSOKA& w) {
    if (!platform::askYesNo(QStringLiteral("白紙に戻します。"))) return;
    // The edit flag is reset after the clearing, so it ends false whatever the clearing did to it.
    w.SpeedButton11Click(nullptr);
    w.EDIT_FLG = false;
}

void runCommand(TMIRUSOKA& w, FkCommand command) {
    switch (command) {
    case FkCommand::None:
        return;
    case FkCommand::Exit:
        w.close();
        return;
    case FkCommand::SlipList:
        w.SpeedButton45Click();
        return;
    case FkCommand::Post:
        w.SpeedButton5Click();
        return;
    case FkCommand::Print:
        w.SpeedButton6Click();
        return;
    case FkCommand::Parts:
        w.SpeedButton23Click();
        return;
    case FkCommand::Clear:
        clearAsked(w);
        return;
    case FkCommand::CustomerList:
        w.NAME1DblClick();
        return;
    case FkCommand::Insert:
    case FkCommand::InsertEdit:
        // Both commands insert the same way; plain Insert leaves the edit flag as it stands, while
        // InsertEdit sets it.
        w.INS_SG1();
        if (command == FkCommand::InsertEdit) w.EDIT_FLG = true;
        return;
    case FkCommand::Delete:
    case FkCommand::DeleteEdit:
        platform::beep();
        w.DEL_SG1();
        if (command == FkCommand::DeleteEdit) w.EDIT_FLG = true;
        return;
    case FkCommand::FocusRule:
        if (w.editShowing() || w.numShowing())
            w.NAME1->setFocus();
        else
            w.SG1->setFocus();
        return;
    case FkCommand::FocusGrid:
        // The grid's focused cell opens its editor at once, so the focus
        // rule that would follow always leaves the focus in the grid.
        w.SG1->setFocus();
        return;
    case FkCommand::Settings:
        w.SpeedButton1Click();
        return;
    case FkCommand::MarkUp:
        // The hook may be unset, in which case the command does nothing.
        if (w.markUpCurrentRow) w.markUpCurrentRow();
        return;
    }
}

} // namespace

void TMIRUSOKA::slotClick(int slot) {
    if (slot < 1 || slot > 12) return;
    const FkCommand command = functionSlots()[slot - 1].click;
    // These two commands are ignored while the window is hidden; the other slot commands run
    // regardless.
    if ((command == FkCommand::Parts || command == FkCommand::Settings) && !isVisible()) return;
    runCommand(*this, command);
}

void TMIRUSOKA::menuItemClick(int item) {
    // Items count from 0 here, unlike slots, and a hidden window refuses every menu command.
    if (item < 0 || item >= kMainMenuCount || !isVisible()) return;
    runCommand(*this, mainMenuItems()[item].command);
}

} // namespace mainwindow
