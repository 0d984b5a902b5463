// Under a real window manager (openbox on a display of the test's own, at
// 1024x768 and 1366x768): every window that keeps its place in a file,
// moved and resized by the person through the window manager, then opened
// and closed as a person does many times and again after restarts (new
// windows reading the files), stands with its real frame exactly where the
// person left it, and its file holds exactly that frame after every close.
#include "app/list_openers.h"
#include "app/program_windows.h"
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/tf50on.h"
#include "lookup/tfbuhin.h"
#include "lookup/tfkensaku.h"
#include "lookup/tfkokyaku.h"
#include "lookup/tfrireki.h"
#include "lookup/tfubin.h"
#include "lookup/tserch.h"
#include "mainwindow/window_fixture.h"
#include "managed_window_tools.h"
#include "platform/text_file.h"
#include "statements/statement_fixture.h"
#include "statements/tkvo.h"
#include "store/zip_dictionary.h"
#include "tallies/tfuriage.h"
#include "tallies/tsyuukei.h"
#include "tallies/tsyuukei2.h"
#include "test_support.h"
#include "window_manager_display.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

using window_fixture::StartedWindow;
using namespace managed_windows;

namespace {

struct Window {
    const char* what;
    const char* file;
    // Opens it through the main window as a person does; the window.
    std::function<QWidget*(StartedWindow&, app::ProgramWindows&)> open;
    // The person may make it narrower and lower.
    bool resizable;
    // The file keeps its place only (the size is the window's own).
    bool placeOnly;
    // The file is written at the first close of a run only.
    bool writtenOncePerRun;
    // Its top is the program's (beside what it fills), not the file's.
    bool topIsOwn;
    // A modal window: looked at and closed while it waits.
    bool modal;
    // A list beside the fields it serves: the person moves it below them;
    // any other window goes to the screen's top left corner.
    bool beside;
};
void PrintTo(const Window& c, std::ostream* os) {
    *os << c.what;
}

QList<store::ZipEntry> postalHits() {
    QList<store::ZipEntry> hits;
    for (int i = 0; i < 30; ++i)
        hits << store::ZipEntry{QStringLiteral("100%1").arg(i, 4, 10, QLatin1Char('0')),
                                QStringLiteral("東京都千代田区丸の内%1丁目").arg(i)};
    return hits;
}

class UnderWindowManager : public ::testing::TestWithParam<Window> {
protected:
    void SetUp() override {
        if (const QString missing = whatIsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }
};

TEST_P(UnderWindowManager, TheWindowComesBackExactlyWhereThePersonLeftIt) {
    const Window& window = GetParam();
    StartedWindow w(statement_fixture::addCustomersForLists);
    w->show();
    ASSERT_TRUE(settled(w.w.get())) << "the main window is never framed";
    testing_support::ScriptedDialogs dialogs;
    w->to_MIRUSOKA("1001");
    w->SG1->setCurrentCell(2, 1);
    // The line being filled may go one further down while the windows
    // come and go: below that one too.
    const QRect line = w->currentLineOnScreen();
    int fieldsBottom = line.bottom() + line.height() + 2;
    for (const QWidget* f : w->customerFields() + w->slipHeaderFields() + w->slipKindFields())
        fieldsBottom = std::max(fieldsBottom, f->mapToGlobal(QPoint(0, f->height() - 1)).y());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QString path = w.folder + window.file;

    // Opens it, lets the window manager frame it, acts on it and closes it
    // as a person does; a modal one acts while it waits.
    auto others = std::make_unique<app::ProgramWindows>(*w.w);
    auto openActClose = [&](const std::function<void(QWidget*)>& act) {
        if (!window.modal) {
            QWidget* opened = window.open(w, *others);
            ASSERT_NE(opened, nullptr);
            act(opened);
            opened->close();
            return;
        }
        ASSERT_TRUE(testing_support::whileModalWaits([&] { window.open(w, *others); }, act));
    };

    // The person makes it narrower and lower and moves it: a list below
    // the fields it leaves in view, towards the bottom right, any other
    // window into the corner.
    QRect left;
    openActClose([&](QWidget* opened) {
        const std::optional<QRect> was = settled(opened);
        ASSERT_TRUE(was);
        if (window.resizable) {
            ASSERT_TRUE(resizeThroughManager(opened, opened->size() - QSize(40, 60)));
            ASSERT_TRUE(settled(opened));
        }
        const QRect now = *realFrame(opened);
        const int top = std::min(fieldsBottom + 12, area.bottom() - now.height() - 4);
        // Near the right edge: a picker's left that its width before its
        // entries narrow it would pass there stays too.
        const int leftEdge = area.right() - now.width() - 40;
        // Any other window to the top edge: into the corner, or beside it
        // when it opened there.
        const QPoint corner = area.topLeft();
        const QPoint to = window.beside ? QPoint(leftEdge, std::max(area.top() + 30, top))
                          : now.topLeft() != corner
                              ? corner
                              : corner + QPoint(std::clamp(area.width() - now.width(), 0, 203), 0);
        ASSERT_TRUE(drag(now, to - now.topLeft()));
        const std::optional<QRect> moved = settled(opened);
        ASSERT_TRUE(moved);
        EXPECT_NE(moved->topLeft(), was->topLeft()) << "not moved: " << text(*moved);
        left = *moved;
    });
    ASSERT_FALSE(HasFatalFailure());
    const QRect written = stored(path);
    EXPECT_EQ(written.topLeft(), left.topLeft()) << text(written) << " for " << text(left);
    if (!window.placeOnly) {
        EXPECT_EQ(written.size(), left.size()) << text(written) << " for " << text(left);
    }

    // Opened and closed again and again, in this run and after restarts.
    bool firstOfRun = false;
    bool topTaken = false;
    for (int restart = 0; restart <= 4; ++restart) {
        if (restart > 0) {
            others.reset();
            others = std::make_unique<app::ProgramWindows>(*w.w);
            firstOfRun = true;
        }
        for (int opening = 0; opening < (restart == 0 ? 20 : 3); ++opening) {
            SCOPED_TRACE("restart " + std::to_string(restart) + ", opening " + std::to_string(opening));
            openActClose([&](QWidget* opened) {
                const std::optional<QRect> now = settled(opened);
                ASSERT_TRUE(now);
                // The picker's top is its own: its left is the person's, and
                // from then on it stands where it first came back.
                if (window.topIsOwn && !topTaken) {
                    // Kept where it stands whole and clear of the fields it
                    // fills; else placed beside them.
                    const QRect first(left.topLeft(), left.size());
                    QVector<QRect> fields;
                    for (const QWidget* f : w->customerFields())
                        fields << QRect(f->mapToGlobal(QPoint(0, 0)), f->size());
                    if (area.contains(first) && testing_support::coveredArea(first, fields) == 0) {
                        EXPECT_EQ(now->left(), left.left()) << text(*now);
                    }
                    left = *now;
                    topTaken = true;
                }
                EXPECT_EQ(text(*now), text(left));
            });
            ASSERT_FALSE(HasFatalFailure());
            if (!window.writtenOncePerRun || firstOfRun) {
                const QRect again = stored(path);
                EXPECT_EQ(again.topLeft(), left.topLeft()) << text(again);
                if (!window.placeOnly) {
                    EXPECT_EQ(again.size(), left.size()) << text(again);
                }
            }
            firstOfRun = false;
        }
    }
}

// The functions and title-bar buttons the window asks of the window
// manager (flags, functions, decorations, ...), as the window manager reads
// them.
struct MotifHints {
    quint32 flags = 0, functions = 0, decorations = 0;
};
constexpr quint32 kMotifFunctions = 1, kMotifDecorations = 2;
constexpr quint32 kMotifMove = 4, kMotifMinimise = 8, kMotifClose = 32;
constexpr quint32 kMotifMinimiseButton = 32;
std::optional<MotifHints> motifHints(const QWidget* window) {
    const QString told = property(window, "_MOTIF_WM_HINTS");
    QList<quint32> values;
    for (const QRegularExpressionMatch& m :
         QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(told))
        values << m.captured(0).toUInt(nullptr, 16);
    if (values.size() < 3 || !(values[0] & kMotifFunctions) || !(values[0] & kMotifDecorations))
        return std::nullopt;
    return MotifHints{values[0], values[1], values[2]};
}

class WindowManagerAndLists : public UnderWindowManager {};

TEST_F(WindowManagerAndLists, AListOffersNoMinimiseAndTheSearchMadeSmallestStaysWhole) {
    StartedWindow w;
    w->show();
    ASSERT_TRUE(settled(w.w.get())) << "the main window is never framed";
    testing_support::ScriptedDialogs dialogs;
    app::ProgramWindows others(*w.w);
    // A list kept in front of the main window offers the window manager no
    // minimise button and no minimise (it would take the main window with
    // it); its close and move stay.
    w->SpeedButton28Click();
    QWidget* search = others.slipSearch();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(settled(search));
    w->SpeedButton38Click();
    QWidget* palette = others.kanaPalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(settled(palette));
    for (const QWidget* list : {search, palette}) {
        const std::string title = list->windowTitle().toStdString();
        const std::optional<MotifHints> hints = motifHints(list);
        ASSERT_TRUE(hints) << title;
        EXPECT_EQ(hints->functions & kMotifMinimise, 0u) << title;
        EXPECT_EQ(hints->decorations & kMotifMinimiseButton, 0u) << title;
        EXPECT_NE(hints->functions & kMotifClose, 0u) << title;
        EXPECT_NE(hints->functions & kMotifMove, 0u) << title;
        EXPECT_TRUE(property(list, "_NET_WM_ALLOWED_ACTIONS").contains("_NET_WM_ACTION_CLOSE")) << title;
    }

    // Made as small as the window manager lets the person make it, the
    // search keeps every field and button whole inside it.
    ASSERT_TRUE(resizeThroughManager(search, QSize(120, 90)));
    ASSERT_TRUE(settled(search));
    const QRect inside(QPoint(0, 0), search->size());
    for (const QWidget* control : search->findChildren<QWidget*>()) {
        if (!control->isVisible() ||
            (!qobject_cast<const QPushButton*>(control) && !qobject_cast<const QLineEdit*>(control)))
            continue;
        const QRect at(control->mapTo(search, QPoint(0, 0)), control->size());
        EXPECT_TRUE(inside.contains(at))
            << control->metaObject()->className() << " at " << text(at) << " in " << text(inside);
    }
}

// A list opened beside the line far down the slip (made lower to stand
// below it), dragged a little by the person through the window manager,
// comes back exactly there after a restart; made lower
// where its own height passes the work area's bottom there. The slip
// search, which keeps its place alone, is made lower by the person first.
TEST_F(WindowManagerAndLists, AListMovedALittleComesBackThereAfterARestart) {
    StartedWindow w(statement_fixture::addCustomersForLists);
    w->show();
    ASSERT_TRUE(settled(w.w.get())) << "the main window is never framed";
    testing_support::ScriptedDialogs dialogs;
    w->to_MIRUSOKA("1001");
    w->SG1->setCurrentCell(2, 4);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const list_openers::List& list : list_openers::kLists) {
        SCOPED_TRACE(list.what);
        // The slip search is made lower by the person first.
        const QSize smaller = list.open == list_openers::slipSearch ? QSize(0, 50) : QSize();
        auto others = std::make_unique<app::ProgramWindows>(*w.w);
        QWidget* opened = list.open(*w.w)(*others);
        ASSERT_NE(opened, nullptr);
        const std::optional<QRect> was = settled(opened);
        ASSERT_TRUE(was);
        if (smaller.height() > 0) {
            ASSERT_TRUE(resizeThroughManager(opened, opened->size() - smaller));
            ASSERT_TRUE(settled(opened));
        }
        const QRect before = *realFrame(opened);
        ASSERT_TRUE(drag(before, QPoint(0, 15)));
        const std::optional<QRect> left = settled(opened);
        ASSERT_TRUE(left);
        ASSERT_EQ(left->topLeft(), before.topLeft() + QPoint(0, 15)) << text(*left);
        // The program's last looks for a late frame leave the person's place.
        QTest::qWait(controls::kLastFramedLookMs + 100);
        EXPECT_EQ(realFrame(opened), left) << text(realFrame(opened).value_or(QRect()));
        opened->close();
        EXPECT_EQ(stored(w.folder + list.file).topLeft(), left->topLeft())
            << text(stored(w.folder + list.file));
        // After a restart (opened again in the same run: window_moves_test).
        others.reset();
        others = std::make_unique<app::ProgramWindows>(*w.w);
        opened = list.open(*w.w)(*others);
        const std::optional<QRect> now = settled(opened);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->topLeft(), left->topLeft()) << text(*now) << " for " << text(*left);
        EXPECT_TRUE(area.contains(*now)) << text(*now);
        if (smaller.height() <= 0) {
            EXPECT_EQ(now->width(), left->width()) << text(*now) << " for " << text(*left);
        }
        opened->close();
        EXPECT_EQ(stored(w.folder + list.file).topLeft(), left->topLeft())
            << text(stored(w.folder + list.file));
    }
}

// A list minimised all the same is put away alone. The window manager
// minimises the window a list is transient for with it (the main window,
// which the list stays in front of): the main window comes back at once.
TEST_F(WindowManagerAndLists, MinimisingAListNeverTakesTheMainWindowWithIt) {
    StartedWindow w(statement_fixture::addCustomersForLists);
    w->show();
    ASSERT_TRUE(settled(w.w.get())) << "the main window is never framed";
    testing_support::ScriptedDialogs dialogs;
    app::ProgramWindows others(*w.w);
    using OpenList = std::function<QWidget*()>;
    const std::pair<const char*, OpenList> lists[] = {
        {"伝票検索",
         [&] {
             w->SpeedButton28Click();
             return static_cast<QWidget*>(others.slipSearch());
         }},
        {"部品",
         [&] {
             w->SpeedButton23Click();
             return static_cast<QWidget*>(others.partsWindow());
         }},
        {"売上一覧",
         [&] {
             w->SpeedButton45Click();
             return static_cast<QWidget*>(others.slipList());
         }},
    };
    for (const auto& [what, open] : lists) {
        SCOPED_TRACE(what);
        QWidget* list = open();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(settled(list));
        // Whatever button or menu the window manager offers: the request
        // it acts on (WM_CHANGE_STATE to iconic).
        ASSERT_TRUE(run(QStringLiteral("xdotool"),
                        {QStringLiteral("windowminimize"), QString::number(list->winId())}));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500 && (list->isVisible() || !viewable(w.w.get()) || w->isMinimized()))
            QTest::qWait(50);
        QTest::qWait(300);
        EXPECT_TRUE(viewable(w.w.get())) << "the main window went with the list";
        EXPECT_FALSE(w->isMinimized());
        // The list is put away as its close box does: opened again, it comes back.
        EXPECT_FALSE(list->isVisible());
        list = open();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(settled(list));
        EXPECT_TRUE(viewable(list));
        list->close();
    }
}

// Where the window stands among the screen's windows as the window manager
// stacks them, the lowest first; -1 when it is not among them.
int stackedAt(const QWidget* window) {
    const QString stacking = property(nullptr, "_NET_CLIENT_LIST_STACKING");
    int at = 0;
    for (const QRegularExpressionMatch& m :
         QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(stacking.section('#', 1))) {
        if (m.captured(0).toULongLong(nullptr, 16) == window->winId()) return at;
        ++at;
    }
    return -1;
}

// The window the window manager keeps the list above.
QString transientFor(const QWidget* list) {
    return property(list, "WM_TRANSIENT_FOR").section('#', 1).trimmed();
}

// A list stays in front of the main window it serves: transient for it,
// and above it after the main window took the focus for a line read into
// the slip, and after the window manager was asked to put the list lower
// (the middle click on its title).
TEST_F(WindowManagerAndLists, AListStaysInFrontOfTheMainWindow) {
    StartedWindow w(statement_fixture::addCustomersForLists);
    w->show();
    ASSERT_TRUE(settled(w.w.get())) << "the main window is never framed";
    testing_support::ScriptedDialogs dialogs;
    w->to_MIRUSOKA("1001");
    w->SG1->setCurrentCell(2, 2);
    app::ProgramWindows others(*w.w);
    const QString main = QStringLiteral("0x") + QString::number(w->winId(), 16);
    // The window manager lowers a window whose title is clicked with the
    // middle button.
    auto middleClickTitle = [](const QRect& frame) {
        const QPoint title = frame.topLeft() + QPoint(frame.width() / 2, 8);
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y()),
                    QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"),
                    QStringLiteral("2")})
            .has_value();
    };
    auto expectInFront = [&](const QWidget* list) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000 && stackedAt(list) < stackedAt(w.w.get()))
            QTest::qWait(50);
        QTest::qWait(300);
        EXPECT_TRUE(viewable(list));
        EXPECT_GT(stackedAt(list), stackedAt(w.w.get()))
            << property(nullptr, "_NET_CLIENT_LIST_STACKING").toStdString();
    };

    // The item the slip's editor holds finds the stored slip's lines.
    w->Edit1->setText(QStringLiteral("品目"));
    QWidget* search = list_openers::itemSearch(*w.w)(others);
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(settled(search));
    EXPECT_EQ(transientFor(search), main);
    lookup::TFKENSAKU& found = *others.itemSearch();
    ASSERT_FALSE(found.SGS->cells(1, 1).isEmpty()) << "no stored line to read";
    found.SGS->setCurrentCell(2, 1);
    {
        SCOPED_TRACE("伝票に一行読込み");
        found.N1->trigger();
        expectInFront(search);
    }
    {
        SCOPED_TRACE("a middle click on its title");
        ASSERT_TRUE(middleClickTitle(*realFrame(search)));
        expectInFront(search);
    }
    search->close();

    w->SpeedButton25Click();
    QWidget* customers = others.customerList();
    ASSERT_NE(customers, nullptr);
    const std::optional<QRect> frame = settled(customers);
    ASSERT_TRUE(frame);
    EXPECT_EQ(transientFor(customers), main);
    {
        SCOPED_TRACE("a middle click on its title");
        ASSERT_TRUE(middleClickTitle(*frame));
        expectInFront(customers);
    }
}

TEST_F(WindowManagerAndLists, AMaximisedCustomerListOpensMaximisedAndItsFileKeepsItsOwnSize) {
    StartedWindow w(statement_fixture::addCustomersForLists);
    w->show();
    ASSERT_TRUE(settled(w.w.get())) << "the main window is never framed";
    testing_support::ScriptedDialogs dialogs;
    auto others = std::make_unique<app::ProgramWindows>(*w.w);
    w->SpeedButton25Click();
    QWidget* list = others->customerList();
    ASSERT_NE(list, nullptr);
    const std::optional<QRect> normal = settled(list);
    ASSERT_TRUE(normal);
    // A double click on the title bar maximises it.
    ASSERT_TRUE(doubleClickTitleBar(*normal));
    QElapsedTimer t;
    t.start();
    while (!list->isMaximized() && t.elapsed() < 10000)
        QTest::qWait(30);
    ASSERT_TRUE(list->isMaximized());
    list->close();
    const QRect written = stored(w.folder + "KOKYAKU.ixi");
    EXPECT_EQ(text(written), text(*normal));

    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        w->SpeedButton25Click();
        t.restart();
        while (!(list->isVisible() && list->isMaximized()) && t.elapsed() < 5000)
            QTest::qWait(30);
        EXPECT_TRUE(list->isMaximized());
        QTest::qWait(300);
        EXPECT_TRUE(list->isMaximized()) << "kept so";
        list->close();
    }
    // After a restart it opens at its own size.
    others.reset();
    others = std::make_unique<app::ProgramWindows>(*w.w);
    w->SpeedButton25Click();
    list = others->customerList();
    ASSERT_NE(list, nullptr);
    const std::optional<QRect> again = settled(list);
    ASSERT_TRUE(again);
    EXPECT_EQ(text(*again), text(*normal));
}

// The statement window, a new window at every opening, closed as large as
// the screen (a double click on its title bar) opens so again in the same
// run and after a restart; its file keeps its own size, and its grid the
// width it has at that size; closed at its own size, it opens so.
TEST_F(WindowManagerAndLists, AMaximisedStatementWindowOpensMaximisedAgainAfterARestartToo) {
    StartedWindow w(statement_fixture::addCustomersForLists);
    w->show();
    ASSERT_TRUE(settled(w.w.get())) << "the main window is never framed";
    testing_support::ScriptedDialogs dialogs;
    auto others = std::make_unique<app::ProgramWindows>(*w.w);
    w->SpeedButton111Click();
    QWidget* statements = others->statementWindow();
    ASSERT_NE(statements, nullptr);
    const std::optional<QRect> normal = settled(statements);
    ASSERT_TRUE(normal);
    const int normalGrid = others->statementWindow()->SG0->width();
    ASSERT_TRUE(doubleClickTitleBar(*normal));
    QElapsedTimer t;
    t.start();
    while (!statements->isMaximized() && t.elapsed() < 10000)
        QTest::qWait(30);
    ASSERT_TRUE(statements->isMaximized());
    QTest::qWait(200);
    statements->close();
    const QString path = w.folder + "KVO.ixi";
    EXPECT_EQ(text(stored(path)), text(*normal));
    EXPECT_EQ(storedValue(path, "[SG_WIDTH]="), normalGrid);
    // Opened again, it is made as large as the screen as it opens.
    auto openAsLargeAsTheScreen = [&]() -> QWidget* {
        w->SpeedButton111Click();
        QWidget* opened = others->statementWindow();
        if (!opened) return nullptr;
        QElapsedTimer waited;
        waited.start();
        while (!(opened->isVisible() && opened->isMaximized()) && waited.elapsed() < 5000)
            QTest::qWait(30);
        QTest::qWait(300);
        return opened;
    };

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        statements = openAsLargeAsTheScreen();
        ASSERT_NE(statements, nullptr);
        EXPECT_TRUE(statements->isMaximized());
        statements->close();
        EXPECT_EQ(text(stored(path)), text(*normal));
        EXPECT_EQ(storedValue(path, "[SG_WIDTH]="), normalGrid);
    }
    // After a restart too; made its own size again there and closed, it
    // opens at that size after the next.
    others.reset();
    others = std::make_unique<app::ProgramWindows>(*w.w);
    statements = openAsLargeAsTheScreen();
    ASSERT_NE(statements, nullptr);
    ASSERT_TRUE(statements->isMaximized());
    const std::optional<QRect> large = settled(statements);
    ASSERT_TRUE(large);
    ASSERT_TRUE(doubleClickTitleBar(*large));
    t.restart();
    while (statements->isMaximized() && t.elapsed() < 10000)
        QTest::qWait(30);
    ASSERT_FALSE(statements->isMaximized());
    ASSERT_TRUE(settled(statements));
    statements->close();
    EXPECT_EQ(text(stored(path)), text(*normal));
    others.reset();
    others = std::make_unique<app::ProgramWindows>(*w.w);
    w->SpeedButton111Click();
    statements = others->statementWindow();
    ASSERT_NE(statements, nullptr);
    const std::optional<QRect> again = settled(statements);
    ASSERT_TRUE(again);
    EXPECT_FALSE(statements->isMaximized());
    EXPECT_EQ(text(*again), text(*normal));
    statements->close();
}

using Open = std::function<QWidget*(StartedWindow&, app::ProgramWindows&)>;

INSTANTIATE_TEST_SUITE_P(
    Windows, UnderWindowManager,
    ::testing::Values(
        Window{"statements", "KVO.ixi", Open([](StartedWindow& w, app::ProgramWindows& o) -> QWidget* {
                   w->SpeedButton111Click();
                   return o.statementWindow();
               }),
               true, false, false, false, false, false},
        Window{"postal_picker", "UBIN.ixi", Open([](StartedWindow& w, app::ProgramWindows&) -> QWidget* {
                   w->openPostalPicker(postalHits());
                   return nullptr;
               }),
               false, true, false, true, true, true},
        Window{"slip_search", "SERCHFORM.ixi", Open([](StartedWindow& w, app::ProgramWindows& o) -> QWidget* {
                   w->SpeedButton28Click();
                   return o.slipSearch();
               }),
               false, true, false, false, false, true},
        Window{"item_search", "KENSAKU.ixi", Open([](StartedWindow& w, app::ProgramWindows& o) -> QWidget* {
                   if (o.itemSearch())
                       w->itemSearch.show();
                   else
                       w->itemSearch.create();
                   return o.itemSearch();
               }),
               true, false, false, false, false, true},
        Window{"customer_list", "KOKYAKU.ixi", Open([](StartedWindow& w, app::ProgramWindows& o) -> QWidget* {
                   w->SpeedButton25Click();
                   return o.customerList();
               }),
               true, false, true, false, false, true},
        Window{"history", "RIREKI.ixi", Open([](StartedWindow& w, app::ProgramWindows& o) -> QWidget* {
                   w->SpeedButton31Click();
                   return o.history();
               }),
               true, false, false, false, false, true},
        Window{"slip_list", "URIAGE.ixi", Open([](StartedWindow& w, app::ProgramWindows& o) -> QWidget* {
                   w->SpeedButton45Click();
                   return o.slipList();
               }),
               true, false, false, false, false, true},
        Window{"sales_tally", "SYUUKEI.ixi", Open([](StartedWindow& w, app::ProgramWindows& o) -> QWidget* {
                   w->openSalesTally();
                   return o.salesTally();
               }),
               true, false, false, false, false, false},
        Window{"annual_tally", "NENKAN.ixi", Open([](StartedWindow& w, app::ProgramWindows& o) -> QWidget* {
                   w->openAnnualTally();
                   return o.annualTally();
               }),
               true, false, false, false, false, false}),
    [](const ::testing::TestParamInfo<Window>& info) { return std::string(info.param.what); });

} // namespace
