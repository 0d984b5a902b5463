// Under a real window manager (openbox on a display of the test's own):
// what the program does to a window to fit it (lower at the work area's
// bottom, beside the slip's line) is never taken for the person's, and
// what the person gave comes back when there is room again.
#include "app/list_openers.h"
#include "app/program_windows.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "mainwindow/window_fixture.h"
#include "managed_window_tools.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "statements/statement_fixture.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <memory>

using window_fixture::StartedWindow;
using namespace managed_windows;

namespace {

class PersonsWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString missing = whatIsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }
};

// The main window on the screen, a customer's slip in it at its first line.
struct SlipAtItsFirstLine : StartedWindow {
    testing_support::ScriptedDialogs dialogs;
    bool shown = false;
    SlipAtItsFirstLine() : StartedWindow(statement_fixture::addCustomersForLists) {
        w->show();
        shown = settled(w.get()).has_value();
        w->to_MIRUSOKA("1001");
        w->SG1->setCurrentCell(2, 1);
    }
};

// Another start of the program's windows: the ones before go first.
void startAgain(std::unique_ptr<app::ProgramWindows>& others, mainwindow::TMIRUSOKA& main) {
    others.reset();
    others = std::make_unique<app::ProgramWindows>(main);
}

// The program's last looks for a late window manager are over.
void waitForTheLastLooks() {
    QTest::qWait(controls::kLastFramedLookMs + 100);
}

using list_openers::List;

const List kLowerLists[] = {list_openers::kItemSearch, list_openers::kParts};

// A list dragged down past the work area's bottom is made lower to end
// there, opening after opening, in the run and after restarts; its file
// keeps the height the person gave, and dragged back up it has that
// height again.
TEST_F(PersonsWindows, AListMadeLowerAtTheBottomKeepsThePersonsHeight) {
    SlipAtItsFirstLine w;
    ASSERT_TRUE(w.shown) << "the main window is never framed";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const List& list : kLowerLists) {
        SCOPED_TRACE(list.what);
        const QString path = w.folder + list.file;
        auto others = std::make_unique<app::ProgramWindows>(*w.w);
        QWidget* opened = list.open(*w.w)(*others);
        ASSERT_NE(opened, nullptr);
        const std::optional<QRect> was = settled(opened);
        ASSERT_TRUE(was);
        // Its own size, which the program may have made smaller beside the
        // line: what its file keeps (with the place the program took it from).
        opened->close();
        const QSize own = stored(path).size();
        EXPECT_GE(own.height(), was->height());
        opened = list.open(*w.w)(*others);
        ASSERT_EQ(settled(opened), was);
        // Its bottom past the work area's (the window manager holds it at
        // the edge for the first pixels).
        ASSERT_TRUE(drag(*was, QPoint(0, area.bottom() + 40 - was->bottom())));
        const std::optional<QRect> dragged = settled(opened);
        ASSERT_TRUE(dragged);
        ASSERT_GT(dragged->bottom(), area.bottom()) << text(*dragged);
        waitForTheLastLooks();
        opened->close();
        const QRect persons(dragged->topLeft(), own);
        EXPECT_EQ(text(stored(path)), text(persons));
        // Opened again, it stands there made lower, its rows whole.
        startAgain(others, *w.w);
        opened = list.open(*w.w)(*others);
        const std::optional<QRect> lower = settled(opened);
        ASSERT_TRUE(lower);
        EXPECT_EQ(lower->topLeft(), persons.topLeft()) << text(*lower);
        EXPECT_LE(lower->bottom(), area.bottom()) << text(*lower);
        EXPECT_GT(lower->bottom(), area.bottom() - 40) << text(*lower);
        opened->close();
        EXPECT_EQ(text(stored(path)), text(persons));

        for (int restart = 0; restart < 3; ++restart) {
            SCOPED_TRACE(restart);
            startAgain(others, *w.w);
            for (int opening = 0; opening < 2; ++opening) {
                opened = list.open(*w.w)(*others);
                const std::optional<QRect> now = settled(opened);
                ASSERT_TRUE(now);
                EXPECT_EQ(text(*now), text(*lower));
                opened->close();
                EXPECT_EQ(text(stored(path)), text(persons));
            }
        }
        // Dragged back up, it has room for the height the person gave.
        opened = list.open(*w.w)(*others);
        ASSERT_TRUE(settled(opened));
        ASSERT_TRUE(drag(*lower, QPoint(0, was->top() - lower->top())));
        ASSERT_TRUE(settled(opened));
        waitForTheLastLooks();
        opened->close();
        EXPECT_EQ(text(stored(path)), text(QRect(was->topLeft(), own)));
        for (int restart = 0; restart < 2; ++restart) {
            if (restart > 0) startAgain(others, *w.w);
            opened = list.open(*w.w)(*others);
            const std::optional<QRect> now = settled(opened);
            ASSERT_TRUE(now);
            EXPECT_EQ(text(*now), text(*was));
            opened->close();
        }
    }
}

// The parts list widened by its edge keeps that width, in its file and
// when it opens again, in the run and after a restart.
TEST_F(PersonsWindows, ThePartsListWidenedByThePersonKeepsItsWidth) {
    SlipAtItsFirstLine w;
    ASSERT_TRUE(w.shown) << "the main window is never framed";
    const QString path = w.folder + "BUHIN.ixi";
    auto others = std::make_unique<app::ProgramWindows>(*w.w);
    QWidget* opened = list_openers::partsWindow(*w.w)(*others);
    ASSERT_NE(opened, nullptr);
    const std::optional<QRect> was = settled(opened);
    ASSERT_TRUE(was);
    ASSERT_TRUE(dragRightEdge(*was, 30));
    const std::optional<QRect> wider = settled(opened);
    ASSERT_TRUE(wider);
    waitForTheLastLooks();
    ASSERT_EQ(settled(opened), wider);
    EXPECT_EQ(wider->width(), was->width() + 30) << text(*wider);
    opened->close();
    EXPECT_EQ(stored(path).width(), wider->width()) << text(stored(path));
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        if (restart > 0) startAgain(others, *w.w);
        opened = list_openers::partsWindow(*w.w)(*others);
        const std::optional<QRect> now = settled(opened);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->width(), wider->width()) << text(*now);
        opened->close();
        EXPECT_EQ(stored(path).width(), wider->width()) << text(stored(path));
    }
}

// A list the person left over the line now being filled, by a few pixels
// or by many, opens clear of it by the least move from where they left it,
// opened again in the run and after a restart, and its file keeps where
// they left it. The line runs across the slip and the list is taller than
// the overlaps, so the least move is straight down by the overlap.
class ListsLeftOverTheLine : public PersonsWindows, public ::testing::WithParamInterface<List> {};

TEST_P(ListsLeftOverTheLine, TheListMovesTheLeastToClearItAndItsFileKeepsThePersonsPlace) {
    const List& list = GetParam();
    SlipAtItsFirstLine w;
    ASSERT_TRUE(w.shown) << "the main window is never framed";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect line = w->currentLineOnScreen();
    ASSERT_FALSE(line.isEmpty());
    const QString path = w.folder + list.file;
    // Left over the line by overlap pixels, at x 300 or moved by step from
    // where it stood clear below it (a move of a pixel or two is a person's
    // too).
    const struct {
        int overlap;
        QPoint step;
    } cases[] = {{3, {}}, {8, {}}, {20, {}}, {55, {}}, {2, {2, -2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("over the line by " + std::to_string(c.overlap) + " px");
        auto others = std::make_unique<app::ProgramWindows>(*w.w);
        QWidget* opened = list.open(*w.w)(*others);
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(settled(opened));
        waitForTheLastLooks();
        const QRect was = *settled(opened);
        const int x = std::min(300, area.right() + 1 - was.width());
        if (!c.step.isNull()) {
            ASSERT_TRUE(drag(was, QPoint(x, line.bottom() + 1) - c.step - was.topLeft()));
            ASSERT_TRUE(settled(opened));
            waitForTheLastLooks();
        }
        const QRect from = *settled(opened);
        ASSERT_TRUE(drag(from, QPoint(x, line.bottom() + 1 - c.overlap) - from.topLeft()));
        const std::optional<QRect> left = settled(opened);
        ASSERT_TRUE(left);
        ASSERT_EQ(left->topLeft(), QPoint(x, line.bottom() + 1 - c.overlap)) << text(*left);
        waitForTheLastLooks();
        ASSERT_EQ(settled(opened), left) << "the program moved it while it was open";
        opened->close();
        EXPECT_EQ(stored(path).topLeft(), left->topLeft()) << text(stored(path));

        const QPoint cleared(left->left(), line.bottom() + 1);
        for (const bool restart : {false, true}) {
            SCOPED_TRACE(restart ? "after a restart" : "in the same run");
            if (restart) startAgain(others, *w.w);
            opened = list.open(*w.w)(*others);
            ASSERT_NE(opened, nullptr);
            const std::optional<QRect> now = settled(opened);
            ASSERT_TRUE(now);
            EXPECT_EQ(now->topLeft(), cleared) << text(*now) << " left at " << text(*left);
            EXPECT_FALSE(now->intersects(line)) << text(*now) << " line " << text(line);
            EXPECT_TRUE(area.contains(*now)) << text(*now);
            opened->close();
            EXPECT_EQ(stored(path).topLeft(), left->topLeft()) << text(stored(path));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListsLeftOverTheLine,
                         ::testing::Values(list_openers::kSlipSearch, list_openers::kItemSearch,
                                           list_openers::kParts),
                         [](const ::testing::TestParamInfo<List>& info) {
                             return std::string(info.param.name);
                         });

// Opens the slip search, and expects it where it first opened (first,
// taken from this opening when not yet known); closes it again. now: where
// it opened.
void expectSearchOpensWhereItFirstDid(mainwindow::TMIRUSOKA& main, app::ProgramWindows& others,
                                      std::optional<QRect>& first, std::optional<QRect>* now = nullptr) {
    QWidget* opened = list_openers::slipSearch(main)(others);
    ASSERT_NE(opened, nullptr);
    const std::optional<QRect> at = settled(opened);
    ASSERT_TRUE(at);
    if (!first) first = at;
    EXPECT_EQ(text(*at), text(*first));
    if (now) *now = at;
    opened->close();
}

// The slip search the person never moved opens where it opened first, at
// every start.
TEST_F(PersonsWindows, AListNeverMovedOpensWhereItOpenedBefore) {
    SlipAtItsFirstLine w;
    ASSERT_TRUE(w.shown) << "the main window is never framed";
    std::optional<QRect> first;
    for (int restart = 0; restart < 5; ++restart) {
        SCOPED_TRACE(restart);
        app::ProgramWindows others(*w.w);
        for (int opening = 0; opening < 2; ++opening) {
            expectSearchOpensWhereItFirstDid(*w.w, others, first);
        }
    }
}

// The program as a person runs it, again and again in one settings folder:
// the main window shown and activated, the slip search opened and closed,
// the main window closed (its questions answered, the files written), and
// started anew. The search, never moved by the person, opens where it
// opened first at every start, and its file keeps the same place run after
// run.
TEST_F(PersonsWindows, AListNeverMovedOpensWhereItOpenedBeforeAfterEveryRun) {
    testing_support::TempFolder home;
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    platform::setShellOpenHandler([](const QString&) { return true; });
    const auto handler = qScopeGuard([] { platform::setShellOpenHandler(nullptr); });
    const QString path = folder + "SERCHFORM.ixi";
    std::optional<QRect> first;
    std::optional<QPoint> kept;
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        auto main = std::make_unique<mainwindow::TMIRUSOKA>();
        app::ProgramWindows others(*main);
        // As the program's start does: shown, then activated.
        main->show();
        main->FormActivate();
        ASSERT_TRUE(settled(main.get())) << "the main window is never framed";
        std::optional<QRect> now;
        expectSearchOpensWhereItFirstDid(*main, others, first, &now);
        ASSERT_TRUE(now);
        {
            // 終了します, the backup and its notice.
            testing_support::ScriptedDialogs dialogs({6, 6, 6});
            ASSERT_TRUE(main->close());
        }
        const QPoint stored(storedValue(path, "[LEFT]="), storedValue(path, "[TOP]="));
        ASSERT_TRUE(QFile::exists(path));
        // Its own place lies over the customer fields: where it opened is
        // the program's, never written as the person's.
        EXPECT_NE(stored, now->topLeft());
        if (!kept) kept = stored;
        EXPECT_EQ(stored, *kept);
    }
}

// The main window opens with its frame where its settings file says and
// its client as large as the file says, and a list put away through the
// window manager changes neither; the file keeps them. Without the file it
// opens whole inside the work area.
TEST_F(PersonsWindows, TheMainWindowOpensWhereItWasLeftAndKeepsItsSize) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int height = area.height() - 60;
    const struct {
        const char* what;
        QStringList set2;
        std::optional<QRect> client; // the place and client height it must have, or none
    } cases[] = {
        {"stored place and size",
         {"[Top]=0", "[Left]=0", "[Height]=" + QString::number(height)},
         QRect(0, 0, 0, height)},
        {"no file", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartedWindow w([&c](const QString& folder) {
            if (!c.set2.isEmpty()) {
                ASSERT_TRUE(platform::writeLinesCp932(folder + "SET2.ixi", c.set2));
            }
        });
        w->show();
        const std::optional<QRect> frame = settled(w.w.get());
        ASSERT_TRUE(frame) << "the main window is never framed";
        waitForTheLastLooks();
        ASSERT_EQ(settled(w.w.get()), frame);
        EXPECT_TRUE(area.contains(*frame)) << text(*frame);
        if (c.client) {
            EXPECT_EQ(frame->topLeft(), c.client->topLeft()) << text(*frame);
            EXPECT_EQ(w->height(), c.client->height());
        }
        const QRect client = w->geometry();
        testing_support::ScriptedDialogs dialogs;
        app::ProgramWindows others(*w.w);
        QWidget* list = list_openers::slipSearch(*w.w)(others);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(settled(list));
        ASSERT_TRUE(run(QStringLiteral("xdotool"),
                        {QStringLiteral("windowminimize"), QString::number(list->winId())}));
        QTest::qWait(1500);
        EXPECT_EQ(settled(w.w.get()), frame);
        EXPECT_EQ(w->geometry(), client);
        ASSERT_EQ(w->SET2_KAKIDASI().status, platform::LinesWrite::Status::Written);
        const QString set2 = w.folder + "SET2.ixi";
        EXPECT_EQ(QRect(storedValue(set2, "[Left]="), storedValue(set2, "[Top]="),
                        storedValue(set2, "[Width]="), storedValue(set2, "[Height]=")),
                  QRect(frame->topLeft(), client.size()));
    }
}

// The window manager changes the main window's frame once it was framed
// and placed (its title bar taken away, as a person's "undecorate" does):
// looked at again with its new frame, the main window keeps the size of
// its client that its settings file gave, and the file keeps it too.
TEST_F(PersonsWindows, TheMainWindowKeepsItsSizeWhenTheWindowManagerChangesItsFrame) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int height = area.height() - 80;
    StartedWindow w([height](const QString& folder) {
        ASSERT_TRUE(platform::writeLinesCp932(
            folder + "SET2.ixi", {"[Top]=0", "[Left]=0", "[Height]=" + QString::number(height)}));
    });
    w->show();
    ASSERT_TRUE(settled(w.w.get())) << "the main window is never framed";
    waitForTheLastLooks();
    ASSERT_TRUE(settled(w.w.get()));
    ASSERT_EQ(w->height(), height);
    const QSize client = w->size();
    const QMargins before = controls::frameMargins(w.w.get());
    // The person takes the decorations away through the window manager's
    // menu of the window (Alt+Space, Un/Decorate).
    w->activateWindow();
    QTest::qWait(300);
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("key"), QStringLiteral("alt+space"), QStringLiteral("sleep"),
                     QStringLiteral("0.5"), QStringLiteral("key"), QStringLiteral("d")}));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && controls::frameMargins(w.w.get()) == before)
        QTest::qWait(50);
    ASSERT_NE(controls::frameMargins(w.w.get()), before) << "the window manager kept the frame";
    // The program looks at the frame again, as it does once the window is
    // shown and activated at the start.
    controls::keepFrameInWorkAreaWhenFramed(w.w.get());
    waitForTheLastLooks();
    const std::optional<QRect> frame = settled(w.w.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(w->size(), client);
    EXPECT_TRUE(area.contains(*frame)) << text(*frame);
    testing_support::ScriptedDialogs dialogs;
    ASSERT_EQ(w->SET2_KAKIDASI().status, platform::LinesWrite::Status::Written);
    const QString set2 = w.folder + "SET2.ixi";
    EXPECT_EQ(QSize(storedValue(set2, "[Width]="), storedValue(set2, "[Height]=")), client);
}

} // namespace
