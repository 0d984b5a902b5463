// Lines and cells of the slip through the clipboard, and lines dragged
// between the slip and a stand-in parts window, on an offscreen window.
#include "controls/aligned_edits.h"
#include "controls/grid_sort.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "grid_fixture.h"
#include "platform/qt_translations.h"
#include "test_support.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTranslator>

using grid_fixture::ActiveWindow;
using grid_fixture::arrive;
using testing_support::ScriptedDialogs;

namespace {

using Grid = controls::StringGrid;
// The answers ScriptedDialogs gives to a question, with the values of Windows' IDYES and IDNO. The
// title cases below also use 0, for a dialog closed without an answer.
const int kYes = 6, kNo = 7;

// Reads columns 0 to lastCol inclusive, so the default gives twelve cells. Column 0 holds the
// line's own number, which is why expected lists begin with the row and two lines with equal
// contents still differ in their first cell.
QStringList lineOf(const Grid* g, int row, int lastCol = 11) {
    QStringList cells;
    for (int c = 0; c <= lastCol; ++c)
        cells << g->cells(c, row);
    return cells;
}

void setClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString clipboard() {
    return QGuiApplication::clipboard()->text();
}

// Finds the first action whose caption matches exactly. A caption such as 行複写 stands in both
// PopupMenu1 and PopupMenu2, so the menu passed in decides which one is triggered. A missing
// caption is recorded as a test failure naming it, and null comes back.
QAction* actionOf(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions())
        if (a->text() == caption) return a;
    ADD_FAILURE() << caption.toStdString();
    return nullptr;
}

// The parts window as the slip sees it: a grid whose current row is a part.
struct FakeParts {
    mainwindow::TMIRUSOKA& window;
    // Twelve columns, laid out like the slip's columns 0 to 11.
    Grid grid{12};
    // Read by the visible callback at each call, so a test can hide or show the parts window after
    // construction.
    bool shown = true;
    // Counts the bringToFront calls, to prove that a drag raised the parts window.
    int raised = 0;

    // Installs callbacks that hold this object's address, so it must stay where it was built and
    // not be copied or moved. Row 0 is the caption row, row 1 the part, row 2 stays empty.
    explicit FakeParts(mainwindow::TMIRUSOKA& w) : window(w) {
        grid.setRowCount(3);
        // By column: 2 item, 3 tax mark, 4 shape, 5 quantity, 6 unit, 7 and 8 prices. Tax mark and
        // quantity are filled on purpose, so a test can tell whether a copy left them behind.
        const QStringList part = {"1", "", "部品A", "1", "10x20", "7", "個", "250", "180", "", "", ""};
        for (int c = 0; c < 12; ++c)
            grid.setCells(c, 1, part[c]);
        grid.setCurrentCell(2, 1);
        window.partsWindow.exists = [] { return true; };
        window.partsWindow.visible = [this] { return shown; };
        window.partsWindow.grid = [this] { return &grid; };
        window.partsWindow.bringToFront = [this] { ++raised; };
    }
    // Empties the callbacks before the grid they point to is gone; the window lives on after this
    // object.
    ~FakeParts() { window.partsWindow = {}; }
    void setPart(int col, const QString& text) { grid.setCells(col, 1, text); }
};

// Replaces the drag of a line out of a control for one test.
struct DragStandIn {
    std::function<void(QWidget*)> saved = mainwindow::TMIRUSOKA::runDrag;
    QList<QWidget*> sources;
    // Records the source widget of each drag and then runs the callback, if there is one, in place
    // of the drop. Without a callback the drag counts as given up. The callback is captured by
    // copy, so a temporary may be passed.
    explicit DragStandIn(const std::function<void()>& dropped = nullptr) {
        mainwindow::TMIRUSOKA::runDrag = [this, dropped](QWidget* source) {
            sources << source;
            if (dropped) dropped();
        };
    }
    ~DragStandIn() { mainwindow::TMIRUSOKA::runDrag = saved; }
};

// ---------------------------------------------------------------- lines

TEST(RowClipboard, CopiedLinePastesBackOnAnotherLine) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    // Index equals column; entry 0 is a filler, since the loop starts at 1 and leaves the line
    // number alone.
    const QStringList typed = {"", "", "ボルト M8", "", "長さ 20", "2", "本", "150", "90"};
    for (int c = 1; c < typed.size(); ++c)
        g->setCells(c, 3, typed[c]);
    // Fills the amount in column 9 from quantity and price: 2 × 150 = 300.
    w->Keisan();
    ASSERT_EQ(g->cells(9, 3), "300");
    arrive(w, 2, 3);
    w->N5Click();
    // The item contains a space and is therefore quoted in the comma text; a plain word such as 品名
    // goes without quotes, as the menu test below shows.
    EXPECT_TRUE(clipboard().contains("\"ボルト M8\",")) << clipboard().toStdString();
    EXPECT_TRUE(clipboard().startsWith("3,")) << clipboard().toStdString();
    QStringList expected = lineOf(g, 3);
    g->setCurrentCell(2, 9);
    w->N6Click();
    // The paste keeps the number of the line it lands on, so the copied 3 must read 9 here.
    expected[0] = "9";
    EXPECT_EQ(lineOf(g, 9), expected);
    // Two lines of 300 make 600; the total is held in ten-thousandths, hence the factor.
    EXPECT_EQ(w->totals.KINGAKU_KEI, 600 * 10000);
}

// One clipboard text and the line it must leave behind. The first field is the copied line's
// number and is dropped in favour of 5, so field n lands in column n.
struct PasteCase {
    const char* what;
    QString text;
    // Columns 0 to 9 of line 5 afterwards.
    QStringList line;
};

TEST(RowClipboard, AnyClipboardTextPastesIntoTheLine) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    QString garbage = QString::fromUtf16(u"\x01\x02\u00ff\ufffd") + QChar(0xD800);
    // Appended on its own because fromUtf16 without a length stops at a NUL. In the paste it ends
    // the first field, which is dropped for the line number, so abc and def reach columns 1 and 2.
    garbage += QChar(u'\0');
    garbage += QString::fromUtf16(u"abc,def\x7f");
    const PasteCase cases[] = {
        {"one word leaves the line empty", "word", {"5", "", "", "", "", "", "", "", "", ""}},
        {"the amount is computed anew",
         "1,@,ナット,,M6,3,個,20,,999,,",
         {"5", "@", "ナット", "", "M6", "3", "個", "20", "", "60"}},
        {"tabs and newlines separate",
         "x\tナット\tM6\r\n",
         {"5", "ナット", "M6", "", "", "", "", "", "", ""}},
        {"quotes",
         "\"7\",\"\",\"a \"\"b\"\"\",,\"c, d\"",
         {"5", "", "a \"b\"", "", "c, d", "", "", "", "", ""}},
        {"fourteen fields: the first twelve count",
         "0,1,2,3,4,5,6,7,8,9,10,11,12,13",
         {"5", "1", "2", "3", "4", "5", "6", "7", "8", "35"}},
        {"binary garbage", garbage, {"5", "abc", "def\x7f", "", "", "", "", "", "", ""}},
        {"garbage in the number cells is emptied",
         QString::fromUtf16(u"1,2,3,4,5,\u00ff\u00fe,7,\ufffd,\x7f"),
         {"5", "2", "3", "4", "5", "", "7", "", "", ""}},
    };
    for (const bool fromEditor : {false, true}) {
        for (const PasteCase& c : cases) {
            // Old contents in columns 1 to 8, so that an empty cell afterwards proves the paste
            // cleared it. The number columns 5, 7 and 8 get a valid 1.
            for (int col = 1; col <= 8; ++col)
                g->setCells(col, 5, col == 5 || col == 7 || col == 8 ? "1" : "old");
            // Gives the line an amount of its own before the paste, so a stale one would show up
            // in column 9.
            w->Keisan();
            // Column 2 opens the text editor, whose text is compared with the pasted item after a
            // paste from the editor menu.
            arrive(w, 2, 5);
            setClipboard(c.text);
            if (fromEditor)
                w->N15Click();
            else
                w->N6Click();
            EXPECT_EQ(lineOf(g, 5, 9), c.line) << c.what << (fromEditor ? " (editor menu)" : "");
            if (fromEditor) {
                EXPECT_EQ(w->Edit1->text(), c.line[2]) << c.what;
            }
        }
    }
}

TEST(RowClipboard, MenuItemsAreWired) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    g->setCells(2, 2, "品名");
    arrive(w, 2, 2);
    QStringList captions, disabled;
    for (QAction* a : w->PopupMenu1->actions()) {
        if (a->isSeparator()) continue;
        captions << a->text();
        if (!a->isEnabled()) disabled << a->text();
    }
    // Compared as a list, so the order of the items counts as well as their wording.
    EXPECT_EQ(captions, (QStringList{"ドラッグモード", "元に戻す", "行複写", "行貼り付け", "行挿入", "行削除",
                                     "セル幅設定１保存", "セル幅設定２保存(起動時用)", "セル幅設定１呼び出し",
                                     "セル幅設定２呼び出し(起動時用)", "セル幅設定既定値呼び出し", "TXT出力",
                                     "最新版のダウンロード"}));
    // Undo is the one item that is off in a window where nothing has been edited yet.
    EXPECT_EQ(disabled, QStringList{"元に戻す"});
    actionOf(w->PopupMenu1, "行複写")->trigger();
    // A copied line is its twelve columns joined by commas, empty ones included.
    EXPECT_EQ(clipboard(), "2,,品名,,,,,,,,,");
    g->setCurrentCell(2, 6);
    actionOf(w->PopupMenu1, "行貼り付け")->trigger();
    EXPECT_EQ(g->cells(2, 6), "品名");
    EXPECT_EQ(g->cells(0, 6), "6");
    // The second menu acts on the same current line, now 6, so the copied text begins with the new
    // number.
    actionOf(w->PopupMenu2, "行複写")->trigger();
    EXPECT_EQ(clipboard(), "6,,品名,,,,,,,,,");
}

// The shortcuts the grid menus show, in the words of the program's own
// Japanese (Qt's catalogue misspells "Backspace").
TEST(RowClipboard, MenuShortcutsReadRightInJapanese) {
    // The translators act on the whole application and the caller owns them, so they must be both
    // removed and deleted below; otherwise later tests would run with Japanese Qt texts.
    const QList<QTranslator*> translators = platform::installQtJapaneseTranslations();
    ActiveWindow w;
    QStringList shown;
    for (const QMenu* menu : {w->PopupMenu1, w->PopupMenu2})
        for (const QAction* a : menu->actions())
            if (!a->shortcut().isEmpty())
                shown << a->text() + "\t" + a->shortcut().toString(QKeySequence::NativeText);
    for (QTranslator* t : translators) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    // 元に戻す appears twice because each of the two menus has its own undo; PopupMenu1 is read first.
    EXPECT_EQ(shown, (QStringList{"元に戻す\tAlt+Backspace", "文字サイズを大きくする\tCtrl+Alt+L",
                                  "文字サイズを小さくする\tCtrl+Alt+S", "元に戻す\tAlt+Backspace",
                                  "コピー\tCtrl+C", "貼り付け\tCtrl+V"}));
}

// ---------------------------------------------------------------- cells

TEST(CellClipboard, DeleteCopyAndPasteRecompute) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    g->setCells(2, 2, "品名");
    g->setCells(5, 2, "3");
    g->setCells(7, 2, "100");
    w->Keisan();
    ASSERT_EQ(g->cells(9, 2), "300");

    // セル削除 on the quantity.
    arrive(w, 5, 2);
    ASSERT_TRUE(w->numShowing());
    // Deleting a cell also puts its text on the clipboard. The paste further down relies on this
    // 3, so nothing may set the clipboard in between.
    w->N12Click();
    EXPECT_EQ(clipboard(), "3");
    EXPECT_EQ(g->cells(5, 2), "");
    EXPECT_NE(g->cells(9, 2), "300");
    EXPECT_EQ(w->totals.KINGAKU_KEI, 0);
    EXPECT_EQ(w->NumEdit1->Text(), "");

    // セル貼り付け puts it back, and the editor shows it.
    w->N9Click();
    EXPECT_EQ(g->cells(5, 2), "3");
    EXPECT_EQ(g->cells(9, 2), "300");
    EXPECT_EQ(w->NumEdit1->Text(), "3");
    EXPECT_EQ(w->totals.KINGAKU_KEI, 300 * 10000);

    // A text that is no number does not stay in a price cell.
    arrive(w, 7, 2);
    setClipboard("abc");
    w->N9Click();
    EXPECT_EQ(g->cells(7, 2), "");
    EXPECT_EQ(g->cells(9, 2), "");
    // An emptied price leaves an empty amount, not a zero, and the line drops out of the total.
    EXPECT_EQ(w->totals.KINGAKU_KEI, 0);

    // セルコピー of a text cell; the text editor is re-placed.
    arrive(w, 2, 2);
    ASSERT_TRUE(w->editShowing());
    w->N7Click();
    EXPECT_EQ(clipboard(), "品名");
    setClipboard("新しい品名");
    w->N9Click();
    EXPECT_EQ(g->cells(2, 2), "新しい品名");
    EXPECT_EQ(w->Edit1->text(), "新しい品名");
}

// One cursor position with the line and title before it, and what must follow from copying to the
// title.
struct TitleCase {
    const char* what;
    // The column decides the source: 2 takes the item, 4 the shape, and another column such as 6
    // takes nothing.
    int col;
    QString item, shape, titleBefore;
    QList<int> answers;
    QString titleAfter;
    // The question is expected just where there is text to copy and a title it would replace.
    bool asked;
    bool menuShows;
};

// A filled source goes straight into an empty title but asks before replacing one, where only yes
// replaces. An empty source leaves the title alone, even when the line's other text cell is
// filled.
TEST(CopyToTitle, ItemOrShapeIntoTheTitle) {
    const TitleCase cases[] = {
        {"item, no title yet", 2, "品名", "", "", {}, "品名", false, true},
        {"item over a title, yes", 2, "品名", "", "旧", {kYes}, "品名", true, true},
        {"item over a title, no", 2, "品名", "", "旧", {kNo}, "旧", true, true},
        {"item over a title, closed", 2, "品名", "", "旧", {0}, "旧", true, true},
        {"shape", 4, "品名", "M8", "", {}, "M8", false, true},
        {"empty item of a line with a shape", 2, "", "M8", "", {}, "", false, false},
        {"another column", 6, "品名", "M8", "旧", {}, "旧", false, false},
        {"empty line", 2, "", "", "旧", {}, "旧", false, false},
    };
    // One window serves all cases, so each case must set item, shape and title anew before it
    // moves the cursor.
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    for (const TitleCase& c : cases) {
        g->setCells(2, 3, c.item);
        g->setCells(4, 3, c.shape);
        w->TITLE->setText(c.titleBefore);
        arrive(w, c.col, 3);
        // Must run before the visibility check, because opening the menu is what decides whether
        // N61 shows for this cell.
        w->PopupMenu5Popup();
        EXPECT_EQ(w->N61->isVisible(), c.menuShows) << c.what;
        ScriptedDialogs dialogs(c.answers);
        // Called even where the menu item is hidden, so the handler itself must refuse an empty
        // source or a wrong column.
        w->N61Click();
        EXPECT_EQ(w->TITLE->text(), c.titleAfter) << c.what;
        EXPECT_EQ(dialogs.shown(),
                  c.asked ? QStringList{"確認|現在のタイトルを置き換えますか？"} : QStringList{})
            << c.what;
    }
}

// ---------------------------------------------------------------- drops

struct DropCase {
    const char* what;
    // On: the part takes the line it is dropped on. Off: it goes to the line below that one.
    bool insertMode;
    int dropRow; // -1: the last row
    bool line5Empty;
    // Items (column 2) of lines 1 to 7 afterwards.
    QStringList items;
    int partLine; // 0: nothing placed
    // 1 when a row had to be inserted for the part, 0 when an empty line took it or nothing was
    // placed.
    int rowsAdded;
};

TEST(DropOnSlip, PlacementOfTheDroppedPart) {
    const DropCase cases[] = {
        {"insert mode: the drop line moves down",
         true,
         4,
         false,
         {"L1", "L2", "L3", "部品A", "L4", "L5", "L6"},
         4,
         1},
        {"no insert mode: an empty line below is filled",
         false,
         4,
         true,
         {"L1", "L2", "L3", "L4", "部品A", "L6", ""},
         5,
         0},
        {"no insert mode: a used line below moves down",
         false,
         4,
         false,
         {"L1", "L2", "L3", "L4", "部品A", "L5", "L6"},
         5,
         1},
        {"no insert mode: the last row gets a row after it",
         false,
         -1,
         false,
         {"L1", "L2", "L3", "L4", "L5", "L6", ""},
         31,
         1},
        {"the caption row", true, 0, false, {"L1", "L2", "L3", "L4", "L5", "L6", ""}, 0, 0},
    };
    for (const DropCase& c : cases) {
        // A new window for each case, since a drop can change both the row count and the lines.
        ActiveWindow w;
        ASSERT_TRUE(w.active);
        FakeParts parts(*w.w);
        Grid* g = w.grid();
        for (int r = 1; r <= 6; ++r) {
            g->setCells(2, r, QString("L%1").arg(r));
            g->setCells(5, r, "1");
        }
        if (c.line5Empty) {
            g->setCells(2, 5, "");
            g->setCells(5, 5, "");
        }
        w->INS_MODE = c.insertMode;
        w->EDIT_FLG = false;
        const int rows = g->RowCount();
        const int dropRow = c.dropRow < 0 ? rows - 1 : c.dropRow;
        g->setCurrentCell(2, 1);
        // Brings the drop row into view first, as the last row has no usable position on screen
        // otherwise. The caption row would give index -1, which is clamped to 0.
        g->scrollTo(g->model()->index(std::max(0, dropRow - 1), 2));
        w->SG1DragDrop(g->cellRect(2, dropRow).center());

        QStringList items;
        for (int r = 1; r <= 7; ++r)
            items << g->cells(2, r);
        EXPECT_EQ(items, c.items) << c.what;
        EXPECT_EQ(g->RowCount(), rows + c.rowsAdded) << c.what;
        EXPECT_EQ(w->EDIT_FLG, c.partLine > 0) << c.what;
        // The selection moves down one line from where it stood, 1 to 2, wherever the part was
        // placed; an ignored drop leaves it.
        EXPECT_EQ(g->Row(), c.partLine > 0 ? 2 : 1) << c.what;
        if (c.partLine == 0) continue;
        // Tax mark and quantity stay behind; the amount is not computed.
        EXPECT_EQ(lineOf(g, c.partLine), (QStringList{QString::number(c.partLine), "", "部品A", "", "10x20",
                                                      "", "個", "250", "180", "", "", ""}))
            << c.what;
        // The whole number column must run on without gaps or repeats, also past an inserted row.
        for (int r = 1; r < g->RowCount(); ++r)
            ASSERT_EQ(g->cells(0, r), QString::number(r)) << c.what << " row " << r;
    }
}

TEST(DropOnSlip, IgnoredWithoutAShownPartsWindowOrForALineOfTheSlip) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    const QPoint onLine3 = g->cellRect(2, 3).center();
    w->SG1DragDrop(onLine3); // no parts window at all
    {
        FakeParts parts(*w.w);
        parts.shown = false;
        w->SG1DragDrop(onLine3);
        EXPECT_EQ(g->cells(2, 3), "");
        // A line of the slip dropped back on it.
        parts.shown = true;
        // With the grid's drag mode on, a drop counts as the slip's own line coming back: it ends
        // the mode and places nothing, although the parts window is shown.
        w->N40Click();
        ASSERT_TRUE(w->SG1DragAuto);
        w->SG1DragDrop(onLine3);
        EXPECT_FALSE(w->SG1DragAuto);
        EXPECT_EQ(g->cells(2, 3), "");
        EXPECT_FALSE(w->EDIT_FLG);
        // Below the last line of a short grid there is no cell.
        g->setRowCount(3);
        // Five pixels above the grid's lower edge, far below its three rows.
        w->SG1DragDrop(QPoint(g->width() / 2, g->height() - 5));
        EXPECT_EQ(g->RowCount(), 3);
        EXPECT_FALSE(w->EDIT_FLG);
    }
}

// Sends the real Qt events rather than calling the handler. Enter and move must be accepted, or Qt
// would not deliver a drop to the widget. The mime data stays empty because the part is read from
// the parts window.
TEST(DropOnSlip, DropEventsOnTheGrid) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    FakeParts parts(*w.w);
    Grid* g = w.grid();
    QMimeData mime;
    // cellRect is in grid coordinates while events on the viewport use its own, so the viewport's
    // offset is taken away.
    const QPoint at = g->cellRect(2, 3).center() - g->viewport()->pos();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(g->cells(2, 3), "部品A");
    EXPECT_TRUE(w->EDIT_FLG);
}

// ---------------------------------------------------------------- drags out

TEST(DragOut, GridDragModeDragsTheCurrentLineOnce) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    FakeParts parts(*w.w);
    Grid* g = w.grid();
    g->setCells(2, 3, "品名");
    arrive(w, 2, 3);
    // The parts window takes the line only while a drag mode is on.
    bool taken = false;
    // Plays the receiving parts window: it notes whether a drag mode is still on during the drag,
    // then switches the modes off as a finished drop would. The slip must therefore not clear its
    // mode before runDrag.
    DragStandIn drag([&] {
        taken = w->anyDragModeOn();
        w->dragModesOff();
    });
    const QPoint line6 = g->cellRect(2, 6).center() - g->viewport()->pos();

    actionOf(w->PopupMenu1, "ドラッグモード")->trigger();
    EXPECT_TRUE(w->SG1DragAuto);
    EXPECT_FALSE(w->editShowing());
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, line6);
    ASSERT_EQ(drag.sources, (QList<QWidget*>{g}));
    EXPECT_TRUE(taken);
    EXPECT_EQ(parts.raised, 1);
    EXPECT_EQ(g->Row(), 3); // the press dragged, it did not select
    EXPECT_FALSE(w->SG1DragAuto);
    // Ends the press so that the click below starts with the button up.
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, line6);

    // Back in manual mode a press selects.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, line6);
    // Still the one drag from before: the mode lasted for a single press.
    EXPECT_EQ(drag.sources.size(), 1);
    EXPECT_EQ(g->Row(), 6);
}

// No callback and no parts window here: the drag runs, nobody takes the line, and the mode must
// end all the same so that the next press selects again.
TEST(DragOut, DragGivenUpStillEndsTheDragMode) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    DragStandIn drag;
    w->N40Click();
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                      g->cellRect(2, 2).center() - g->viewport()->pos());
    EXPECT_EQ(drag.sources.size(), 1);
    EXPECT_FALSE(w->SG1DragAuto);
}

TEST(DragOut, MovingALineEndsTheGridDragMode) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    Grid* g = w.grid();
    g->setCells(2, 2, "二");
    w->N40Click();
    g->moveRow(2, 4);
    // Calls the move handler by hand with the rows just moved; it has to end the drag mode and
    // renumber column 0.
    g->OnRowMoved(2, 4);
    EXPECT_FALSE(w->SG1DragAuto);
    EXPECT_EQ(g->cells(2, 4), "二");
    EXPECT_EQ(g->cells(0, 4), "4");
}

TEST(DragOut, EditorMenuDragModeFollowsTheColumn) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    DragStandIn drag;
    // A number column: the numeric editor and the grid.
    arrive(w, 7, 3);
    ASSERT_TRUE(w->numShowing());
    actionOf(w->PopupMenu2, "ドラッグモード")->trigger();
    EXPECT_TRUE(w->SG1DragAuto);
    EXPECT_TRUE(w->NumEdit1DragAuto);
    EXPECT_FALSE(w->Edit1DragAuto);
    QTest::mousePress(w->NumEdit1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(drag.sources, (QList<QWidget*>{w->NumEdit1}));
    EXPECT_FALSE(w->NumEdit1DragAuto);
    // Clears what is left of the first half, so the flags checked next come from the text column
    // alone.
    w->dragModesOff();

    // A text column: the text editor and the grid; its panel hides.
    arrive(w, 2, 3);
    ASSERT_TRUE(w->editShowing());
    w->N41Click();
    EXPECT_TRUE(w->SG1DragAuto);
    EXPECT_TRUE(w->Edit1DragAuto);
    EXPECT_FALSE(w->NumEdit1DragAuto);
    EXPECT_FALSE(w->editShowing());
}

// Shift turns a mouse drag in the editor into a drag of the line. The source is the grid, not the
// editor, and no drag mode stays on afterwards.
TEST(DragOut, ShiftDragInTheTextEditorDragsTheLine) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    FakeParts parts(*w.w);
    DragStandIn drag;
    arrive(w, 2, 3);
    ASSERT_TRUE(w->editShowing());
    // A plain drag selects text.
    QMouseEvent plain(QEvent::MouseMove, QPointF(5, 5), w->Edit1->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->Edit1, &plain);
    EXPECT_TRUE(drag.sources.isEmpty());
    QMouseEvent shifted(QEvent::MouseMove, QPointF(5, 5), w->Edit1->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                        Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(w->Edit1, &shifted);
    EXPECT_EQ(drag.sources, (QList<QWidget*>{w->SG1}));
    EXPECT_EQ(parts.raised, 1);
    EXPECT_FALSE(w->SG1DragAuto);
}

// ---------------------------------------------------------------- parts copy

struct PartCopyCase {
    QString price;
    QString kept;
};

// A price is trimmed and kept in its own spelling if it reads as a number other than zero: 1e2
// stays 1e2. Zero in any form, a thousands comma, nan and plain words leave the cell empty.
TEST(PartCopy, PricesThatAreNoNonZeroNumberStayEmpty) {
    const PartCopyCase cases[] = {{" 250 ", "250"}, {"0", ""},  {"abc", ""},  {"0.0", ""},
                                  {"12.5", "12.5"}, {"", ""},   {"-3", "-3"}, {"\t1e2\r\n", "1e2"},
                                  {"1,000", ""},    {"nan", ""}};
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    FakeParts parts(*w.w);
    Grid* g = w.grid();
    for (const PartCopyCase& c : cases) {
        // The slip's own quantity, unlike the part's 7, so the last check can tell which of them
        // survived.
        g->setCells(5, 2, "2");
        g->setCurrentCell(2, 2);
        parts.setPart(7, c.price);
        parts.setPart(8, c.price);
        // Reset for each case, so a true afterwards comes from this copy and not from the one
        // before.
        w->EDIT_FLG = false;
        w->SG2_to_SG1();
        EXPECT_EQ(g->cells(7, 2), c.kept) << c.price.toStdString();
        EXPECT_EQ(g->cells(8, 2), c.kept) << c.price.toStdString();
        EXPECT_TRUE(w->EDIT_FLG);
    }
    // Item, tax mark, shape and unit come along; the quantity stays.
    parts.setPart(7, "250");
    parts.setPart(8, "180");
    w->SG2_to_SG1();
    // Unlike a drop, this copy brings the tax mark and computes the amount: the slip's quantity 2
    // × 250 = 500.
    EXPECT_EQ(lineOf(g, 2, 9), (QStringList{"2", "", "部品A", "1", "10x20", "2", "個", "250", "180", "500"}));
}

// Sorting starts below the caption row. In the numeric sort an empty key ranks as zero, between -2
// and 30. The line without text in column 2 stays last in both sorts, though its empty key or text
// would place it earlier.
TEST(ListSorts, NumericAndTextSortsFromTheFirstLine) {
    Grid grid(3);
    grid.setRowCount(5);
    const QStringList keys = {"30", "", "-2", ""};
    for (int r = 1; r <= 4; ++r) {
        grid.setCells(0, r, QString::number(r));
        grid.setCells(1, r, keys[r - 1]);
        grid.setCells(2, r, r == 4 ? "" : QString("n%1").arg(r));
    }
    controls::sortGrid(grid, controls::numericSort(1));
    EXPECT_EQ((QStringList{grid.cells(2, 1), grid.cells(2, 2), grid.cells(2, 3), grid.cells(2, 4)}),
              (QStringList{"n3", "n2", "n1", ""}));
    controls::sortGrid(grid, controls::textSort(2));
    EXPECT_EQ((QStringList{grid.cells(2, 1), grid.cells(2, 2), grid.cells(2, 3), grid.cells(2, 4)}),
              (QStringList{"n1", "n2", "n3", ""}));
}

} // namespace
