/*
 * Holds the fixed tables of menu items and bar slots, and turns key events into shortcut numbers
 * that are looked up among the items. A shortcut is one int, Qt's key code combined with its
 * modifier bits, and 0 means none. MainMenuKeys copies the design shortcuts and changes only that
 * copy, by stored assignments or slot by slot; an item's position in the table is its index
 * throughout.
 */
#include "mainwindow/function_keys.h"

#include <Qt>

namespace mainwindow {
namespace {

// Gives the same encoding as shortcutOf, so the table's values and those from key events compare
// directly.
constexpr int ctrl(int key) {
    return int(Qt::ControlModifier) | key;
}

// The virtual keys F1 .. F12.
constexpr int kVkF1 = 0x70;
constexpr int kVkF12 = 0x7B;

} // namespace

const std::array<MainMenuItem, kMainMenuCount>& mainMenuItems() {
    using C = FkCommand;
    // Stored assignments name items by position, so moving or inserting a row would hand saved
    // keys to other items. Ctrl+5 stands twice; itemOf finds the earlier row. The items tagged 1
    // to 12 start without a shortcut.
    static const std::array<MainMenuItem, kMainMenuCount> items = {{
        {"N8", "部品", ctrl(Qt::Key_5), 0, C::Parts},
        {"SG11", "SG1ﾌｫｰｶｽ", ctrl(Qt::Key_0), 0, C::FocusRule},
        {"Exit1", "終了", ctrl(Qt::Key_1), 0, C::Exit},
        {"File1", "ファイル", ctrl(Qt::Key_2), 0, C::None},
        {"Post1", "登録", ctrl(Qt::Key_3), 0, C::Post},
        {"N17", "印刷", ctrl(Qt::Key_4), 0, C::Print},
        {"N18", "白紙", ctrl(Qt::Key_6), 0, C::Clear},
        {"N19", "顧客", ctrl(Qt::Key_7), 0, C::None},
        {"N20", "行挿入", ctrl(Qt::Key_8), 0, C::Insert},
        {"N21", "行削除", ctrl(Qt::Key_9), 0, C::Delete},
        {"N22", "設定", ctrl(Qt::Key_Minus), 0, C::None},
        {"key1", "key", ctrl(Qt::Key_5), 0, C::Parts},
        {"N24", "掛率", ctrl(Qt::Key_Backslash), 0, C::MarkUp},
        {"F11", "F1終了", 0, 1, C::Exit},
        {"F21", "F2ファイル", 0, 2, C::SlipList},
        {"F31", "F3登録", 0, 3, C::Post},
        {"F41", "F4印刷", 0, 4, C::Print},
        {"F51", "F5部品", 0, 5, C::Parts},
        {"F61", "F6白紙", 0, 6, C::Clear},
        {"F71", "F7顧客", 0, 7, C::None},
        {"F81", "F8挿入", 0, 8, C::InsertEdit},
        {"F91", "F9削除", 0, 9, C::DeleteEdit},
        {"F101", "F10ﾌｫｰｶｽ", 0, 10, C::FocusGrid},
        {"F111", "F11設定", 0, 11, C::Settings},
        {"F121", "F12掛率", 0, 12, C::MarkUp},
    }};
    return items;
}

const std::array<FunctionSlot, 12>& functionSlots() {
    using C = FkCommand;
    // Entry i belongs to slot i + 1, the number the menu items carry as tag. A click may run
    // another command than the tagged item: slot 8 runs Insert here, but InsertEdit from the menu.
    static const std::array<FunctionSlot, 12> table = {{
        {"StaticText7", "1 終了", 252, 253, 213, false, "", C::Exit},
        {"StaticText8", "2 売上", 252, 253, 213, false, "", C::SlipList},
        {"StaticText9", "3 登録", 252, 253, 213, false, "", C::Post},
        {"StaticText10", "4 印刷", 252, 253, 213, false, "", C::Print},
        {"StaticText11", "5 部品", 0, 255, 255, false, "部品表示のON/OFF", C::Parts},
        {"StaticText12", "6 白紙", 252, 253, 213, false, "", C::Clear},
        {"StaticText13", "7 顧客", 0, 255, 0, false, "顧客リストの表示／非表示", C::CustomerList},
        {"StaticText14", "8 行挿入", 128, 128, 255, true, "空白行を一行挿入します。", C::Insert},
        {"StaticText15", "9 行削除", 255, 0, 0, true, "確認なしで一行削除します。", C::Delete},
        {"StaticText16", "0 ﾌｫｰｶｽ", 0, 0, 0, true, "グリッドへﾌｫｰｶｽが移ります。", C::FocusGrid},
        {"StaticText17", "- 設定", 252, 253, 213, false, "", C::Settings},
        {"StaticText18", "￥ 掛率", 0, 255, 64, false, "カーソル行のみ掛率を計算します。", C::MarkUp},
    }};
    return table;
}

int functionKeyCode(int n) {
    return n >= 1 && n <= 12 ? Qt::Key_F1 + (n - 1) : 0;
}

int functionKeyNumber(int shortcut) {
    // Modifier bits lie above the key codes, so Ctrl+F1 falls beyond Key_F12 and gives 0.
    return shortcut >= Qt::Key_F1 && shortcut <= Qt::Key_F12 ? shortcut - Qt::Key_F1 + 1 : 0;
}

int shortcutOf(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) return 0;
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_unknown:
    case 0:
        return 0;
    case Qt::Key_yen:
        key = Qt::Key_Backslash;
        break;
    default:
        break;
    }
    // Other modifier bits, such as the group switch, are dropped, as they would keep the value
    // from matching a table entry. Ctrl with the yen key thus equals the Ctrl+Backslash of the
    // mark-up item.
    const auto held =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return int(held) | key;
}

MainMenuKeys::MainMenuKeys() {
    for (int i = 0; i < kMainMenuCount; ++i)
        shortcuts_[i] = mainMenuItems()[i].shortcut;
}

int MainMenuKeys::shortcut(int item) const {
    return item >= 0 && item < kMainMenuCount ? shortcuts_[item] : 0;
}

void MainMenuKeys::setShortcut(int item, int shortcut) {
    if (item >= 0 && item < kMainMenuCount) shortcuts_[item] = shortcut;
}

int MainMenuKeys::itemOf(int shortcut) const {
    // Items without a key hold 0 too; without this test a lone Shift would match the first of
    // them, at the start index 13, which ends the program.
    if (shortcut == 0) return -1;
    for (int i = 0; i < kMainMenuCount; ++i)
        if (shortcuts_[i] == shortcut) return i;
    return -1;
}

QList<FunctionKeyAssignment> MainMenuKeys::stored() const {
    QList<FunctionKeyAssignment> out;
    // Ctrl shortcuts give the number 0 here and are left out.
    for (int i = 0; i < kMainMenuCount; ++i)
        if (const int n = functionKeyNumber(shortcuts_[i])) out.append({n, i});
    return out;
}

void MainMenuKeys::applyStored(const QList<FunctionKeyAssignment>& entries) {
    // Nothing is cleared first: items not named keep their shortcut, and a later entry for the
    // same item wins. The entry {3, 15} puts F3 on index 15, the F31 item.
    for (const FunctionKeyAssignment& e : entries)
        if (functionKeyCode(e.key) && e.itemIndex >= 0 && e.itemIndex < kMainMenuCount)
            shortcuts_[e.itemIndex] = functionKeyCode(e.key);
}

void MainMenuKeys::assignToSlot(int slot, int vk, std::array<QString, 12>& hints) {
    if (slot < 1 || slot > 12) return;
    // A code outside F1 to F12 becomes n = 0, hence key 0 and an empty hint: the slot loses its
    // key. For example, 0x74 gives 5.
    const int n = vk >= kVkF1 && vk <= kVkF12 ? vk - kVkF1 + 1 : 0;
    const int key = functionKeyCode(n);
    for (int i = 0; i < kMainMenuCount; ++i) {
        // The key is taken from whichever item holds it, before the tag test, so it is freed on
        // items of other slots too. Giving F5 to slot 7 while slot 3 has it leaves slot 3's item
        // at 0. Only the given slot's hint is written.
        if (key != 0 && shortcuts_[i] == key) shortcuts_[i] = 0;
        if (mainMenuItems()[i].tag != slot) continue;
        shortcuts_[i] = key;
        hints[slot - 1] = n ? QStringLiteral("F-%1").arg(n) : QString();
    }
}

} // namespace mainwindow
