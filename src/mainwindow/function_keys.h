#pragma once
// The hidden menu MainMenu1 behind the function-key bar: its items, the
// shortcut each carries (fixed Ctrl keys, function keys the user gives to
// the bar's slots) and the slots' design look. No widgets.
#include "mainwindow/main_settings.h"

#include <QList>
#include <QString>
#include <array>

namespace mainwindow {

// What a menu item or a slot label runs.
enum class FkCommand {
    None,
    Exit,         // 終了
    SlipList,     // 売上
    Post,         // 伝票登録
    Print,        // 印刷
    Parts,        // 部品
    Clear,        // asks "白紙に戻します。", then clears the slip
    CustomerList, // as a double click on the customer name
    Insert,       // INS_SG1
    Delete,       // beep, DEL_SG1
    InsertEdit,   // INS_SG1, the slip is modified
    DeleteEdit,   // beep, DEL_SG1, the slip is modified
    FocusRule,    // the editor showing: the customer name; else the grid
    FocusGrid,    // the grid takes the focus
    Settings,     // 設定
    MarkUp,       // mark-up of the current row
};

struct MainMenuItem {
    const char* name;
    const char* caption;
    // Design shortcut, 0 for none.
    int shortcut;
    // The slot whose function key the item carries; 0: never given one.
    int tag;
    FkCommand command;
};

constexpr int kMainMenuCount = 25;
const std::array<MainMenuItem, kMainMenuCount>& mainMenuItems();

struct FunctionSlot {
    const char* label; // StaticText7 .. StaticText18
    const char* caption;
    int red, green, blue;
    bool whiteText; // else navy
    const char* designHint;
    FkCommand click;
};
const std::array<FunctionSlot, 12>& functionSlots();

// Qt's key of function key n (1..12), 0 outside.
int functionKeyCode(int n);
// The number n of a bare function key Fn, 0 for any other shortcut.
int functionKeyNumber(int shortcut);
// The shortcut a key event makes: the key with Ctrl, Shift, Alt and Meta;
// zero for keys of the numeric pad (the Ctrl digits are the main row's) and
// for lone modifiers. The yen key of a Japanese keyboard reads as the
// backslash it sits on.
int shortcutOf(int key, Qt::KeyboardModifiers modifiers);

class MainMenuKeys {
public:
    MainMenuKeys();
    int shortcut(int item) const;
    void setShortcut(int item, int shortcut);
    // The first item that carries the shortcut, -1 when none does.
    int itemOf(int shortcut) const;
    // Items carrying a bare function key, in menu order, as SET2.ixi holds them.
    QList<FunctionKeyAssignment> stored() const;
    // Gives each stored item its function key back, in file order; an
    // entry naming no item of the menu is left out.
    void applyStored(const QList<FunctionKeyAssignment>& entries);
    // The slot (1..12) gets function key vk (0x70..0x7B), or loses its
    // key for 0; a key has one slot at most. hints: the slots' label
    // hints, the slot's becoming "F-n" or empty.
    void assignToSlot(int slot, int vk, std::array<QString, 12>& hints);

private:
    std::array<int, kMainMenuCount> shortcuts_{};
};

} // namespace mainwindow
