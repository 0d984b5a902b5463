// The hidden menu behind the function-key bar: giving slots their keys,
// the keys' lines in SET2.ixi, and which key events reach an item.
#include "mainwindow/function_keys.h"
#include "mainwindow/main_settings.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <map>

namespace {

using mainwindow::MainMenuKeys;

// The code assignToSlot expects is the Windows virtual-key code, where F1 is 0x70: vkF(3) gives
// 0x72 and vkF(12) gives 0x7B. itemOf is asked with Qt key codes instead, so the two forms must
// not be mixed.
constexpr int vkF(int n) {
    return 0x70 + n - 1;
}

// Slots count from 1 and the array from 0, so hints[3] belongs to slot 4. Each call builds a new
// array, which assignToSlot may then overwrite.
std::array<QString, 12> designHints() {
    std::array<QString, 12> hints;
    for (int i = 0; i < 12; ++i)
        hints[i] = QString::fromUtf8(mainwindow::functionSlots()[i].designHint);
    return hints;
}

// In the expectations slot n is menu item n + 12, so slot 4 is item 16 and slot 12 is item 24.
// Only the listed keys and slots are compared, so a hint that must stay untouched has to be listed
// as well.
struct MenuItemCase {
    const char* description;
    std::vector<std::pair<int, int>> assignments; // slot, virtual key
    std::map<int, int> keyToItem;                 // F-n -> item, -1 none
    std::map<int, QString> hints;                 // slot -> hint
};

TEST(MenuItem, AssignsOneSlotPerKey) {
    const MenuItemCase cases[] = {
        {"F3 to slot 4", {{4, vkF(3)}}, {{3, 16}}, {{4, "F-3"}}},
        {"F3 moves from slot 4 to slot 1; slot 4 keeps its stale hint",
         {{4, vkF(3)}, {1, vkF(3)}},
         {{3, 13}},
         {{4, "F-3"}, {1, "F-3"}}},
        {"a second key replaces the slot's first",
         {{2, vkF(1)}, {2, vkF(2)}},
         {{1, -1}, {2, 14}},
         {{2, "F-2"}}},
        {"設定しない takes the key and empties the hint", {{5, vkF(5)}, {5, 0}}, {{5, -1}}, {{5, ""}}},
        {"設定しない on a slot without a key only empties its hint",
         {{7, 0}},
         {{7, -1}},
         {{7, ""}, {8, "空白行を一行挿入します。"}}},
        {"F12 to slot 12 and F1 to slot 10",
         {{12, vkF(12)}, {10, vkF(1)}},
         {{12, 24}, {1, 22}},
         {{12, "F-12"}, {10, "F-1"}}},
        {"a slot outside the bar changes nothing",
         {{13, vkF(4)}, {0, vkF(4)}},
         {{4, -1}},
         {{1, ""}, {5, "部品表示のON/OFF"}}},
    };
    for (const MenuItemCase& c : cases) {
        SCOPED_TRACE(c.description);
        // Keys and hints start afresh for each case, while the assignments within a case build on
        // each other in their order; moving F3 from slot 4 to slot 1 depends on that.
        MainMenuKeys keys;
        std::array<QString, 12> hints = designHints();
        for (const auto& [slot, vk] : c.assignments)
            keys.assignToSlot(slot, vk, hints);
        for (const auto& [n, item] : c.keyToItem)
            EXPECT_EQ(keys.itemOf(mainwindow::functionKeyCode(n)), item) << "F" << n;
        for (const auto& [slot, hint] : c.hints)
            EXPECT_EQ(hints[slot - 1], hint) << "slot " << slot;
        // The Ctrl layer is never touched by the slots.
        EXPECT_EQ(keys.itemOf(int(Qt::ControlModifier) | Qt::Key_5), 0);
        EXPECT_EQ(keys.itemOf(int(Qt::ControlModifier) | Qt::Key_Backslash), 12);
    }
}

TEST(MenuItem, KeyTakenFromAStoredCtrlItemLeavesItWithoutShortcut) {
    // A settings file may hand a function key to a Ctrl item; that item
    // has lost its Ctrl key, and taking the function key away leaves it bare.
    MainMenuKeys keys;
    // A stored pair is function-key number, then item, unlike the slot and virtual key of the
    // assignments above: F5 goes to item 0.
    keys.applyStored({{5, 0}});
    EXPECT_EQ(keys.itemOf(Qt::Key_F5), 0);
    // Items 0 and 11 share Ctrl+5 and the lower index answers first. Once item 0 holds F5 instead,
    // the same keys fall through to item 11.
    EXPECT_EQ(keys.itemOf(int(Qt::ControlModifier) | Qt::Key_5), 11);
    std::array<QString, 12> hints;
    keys.assignToSlot(3, vkF(5), hints);
    EXPECT_EQ(keys.itemOf(Qt::Key_F5), 15);
    // A shortcut of 0 means the item has no key; Ctrl+5 does not come back to it by itself.
    EXPECT_EQ(keys.shortcut(0), 0);
    EXPECT_EQ(keys.itemOf(int(Qt::ControlModifier) | Qt::Key_5), 11);
}

struct RoundTripCase {
    const char* description;
    std::vector<std::pair<int, int>> assignments; // slot, virtual key
    QStringList lines;                            // the [Fn]= lines, in file order
};

// Each case is checked twice: the raw lines of the file against the table, then the keys and hints
// read back against those that were written.
TEST(FunctionKeyLines, RoundTripThroughSet2) {
    const RoundTripCase cases[] = {
        {"none", {}, {}},
        {"one", {{4, vkF(3)}}, {"[F3]=16"}},
        {"written in menu order, not key order",
         {{12, vkF(1)}, {1, vkF(12)}, {6, vkF(6)}},
         {"[F12]=13", "[F6]=18", "[F1]=24"}},
        {"every slot",
         {{1, vkF(1)},
          {2, vkF(2)},
          {3, vkF(3)},
          {4, vkF(4)},
          {5, vkF(5)},
          {6, vkF(6)},
          {7, vkF(7)},
          {8, vkF(8)},
          {9, vkF(9)},
          {10, vkF(10)},
          {11, vkF(11)},
          {12, vkF(12)}},
         {"[F1]=13", "[F2]=14", "[F3]=15", "[F4]=16", "[F5]=17", "[F6]=18", "[F7]=19", "[F8]=20", "[F9]=21",
          "[F10]=22", "[F11]=23", "[F12]=24"}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.description);
        // A folder per case keeps a file written by an earlier case from being read here.
        testing_support::TempFolder dir;
        MainMenuKeys keys;
        std::array<QString, 12> hints;
        for (const auto& [slot, vk] : c.assignments)
            keys.assignToSlot(slot, vk, hints);
        mainwindow::Set2File file;
        file.functionKeys = keys.stored();
        file.hints = hints;
        ASSERT_TRUE(mainwindow::writeSet2(dir.file("SET2.ixi"), file));
        QStringList written;
        const auto lines = testing_support::fileLines(dir.file("SET2.ixi"));
        ASSERT_TRUE(lines);
        // The digit after "[F" picks out the function-key lines from whatever else the file holds,
        // and the size test keeps at(2) inside the line.
        for (const QString& line : *lines)
            if (line.size() > 2 && line.startsWith("[F") && line.at(2).isDigit()) written << line;
        EXPECT_EQ(written, c.lines);

        const mainwindow::Set2Read read = mainwindow::readSet2(dir.file("SET2.ixi"));
        MainMenuKeys back;
        back.applyStored(read.functionKeys);
        // All items are compared, not just those of the slots, so the Ctrl keys, which the
        // expected lines do not list, must come out of a new MainMenuKeys unchanged.
        for (int item = 0; item < mainwindow::kMainMenuCount; ++item)
            EXPECT_EQ(back.shortcut(item), keys.shortcut(item)) << "item " << item;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(read.hints[i].value_or("<none>"), hints[i]);
    }
}

TEST(FunctionKeyLines, EntriesNamingNoItemAreLeftOut) {
    MainMenuKeys keys;
    // Items 25 and 9999 lie past the last slot's item 24, and F0 and F13 are outside F1 to F12.
    // The valid F7 comes last, which shows that a rejected entry does not stop the ones after it.
    keys.applyStored({{3, 25}, {4, 9999}, {0, 13}, {13, 14}, {7, 24}});
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(keys.itemOf(mainwindow::functionKeyCode(n)), n == 7 ? 24 : -1) << "F" << n;
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(keys.stored(), (QList<mainwindow::FunctionKeyAssignment>{{7, 24}}));
}

// Modifiers have to match exactly: an added Shift or the number pad's own modifier makes a
// different shortcut, which reaches no item.
TEST(Shortcuts, KeyEventsAndTheItemsTheyReach) {
    struct Case {
        const char* description;
        int key;
        Qt::KeyboardModifiers modifiers;
        int item;
    };
    const Case cases[] = {
        {"Ctrl+5 reaches 部品, the first of its two items", Qt::Key_5, Qt::ControlModifier, 0},
        {"Ctrl+0", Qt::Key_0, Qt::ControlModifier, 1},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, 2},
        {"Ctrl+9", Qt::Key_9, Qt::ControlModifier, 9},
        {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, 10},
        {"Ctrl+yen", Qt::Key_yen, Qt::ControlModifier, 12},
        {"Ctrl+backslash, the yen key under X", Qt::Key_Backslash, Qt::ControlModifier, 12},
        {"Ctrl with a digit of the number pad", Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, -1},
        {"a digit alone", Qt::Key_5, Qt::NoModifier, -1},
        {"Ctrl+Shift+5", Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {"F3 before it is given", Qt::Key_F3, Qt::NoModifier, -1},
        {"Ctrl alone", Qt::Key_Control, Qt::ControlModifier, -1},
    };
    // Untouched keys serve every case, so the table describes the initial state, in which F3
    // reaches nothing.
    const MainMenuKeys keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(keys.itemOf(mainwindow::shortcutOf(c.key, c.modifiers)), c.item);
    }
    MainMenuKeys given;
    std::array<QString, 12> hints;
    // Slot 4 now answers F3 as item 16, but Shift+F3 still counts as another key.
    given.assignToSlot(4, vkF(3), hints);
    EXPECT_EQ(given.itemOf(mainwindow::shortcutOf(Qt::Key_F3, Qt::NoModifier)), 16);
    EXPECT_EQ(given.itemOf(mainwindow::shortcutOf(Qt::Key_F3, Qt::ShiftModifier)), -1);
}

} // namespace
