// Every window whole inside the work area of its screen, frame included,
// and a list beside the window it serves rather than over its fields:
// stored places and sizes against the work areas of a 1920x1080 and a
// 1366x768 screen (each less a 40-pixel task bar) and of a screen with a
// panel at its top.
#include "controls/window_state.h"
#include "platform/text_file.h"
#include "raise_log.h"
#include "test_support.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <climits>
#include <tuple>

namespace {

using testing_support::coveredArea;
using testing_support::RaiseLog;

const QRect kWide(0, 0, 1920, 1040);
const QRect kSmall(0, 0, 1366, 728);
const QRect kPanelAbove(0, 27, 1366, 741);

struct FitCase {
    const char* what;
    QPoint place;
    QSize outer;
    QRect area;
    QRect expected;
};
void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.what;
}

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, WholeWindowInsideTheWorkArea) {
    const FitCase& c = GetParam();
    const QRect fitted = controls::fitInto(c.place, c.outer, c.area);
    EXPECT_EQ(fitted, c.expected);
    EXPECT_TRUE(c.area.contains(fitted)) << "the whole frame on the screen";
}

INSTANTIATE_TEST_SUITE_P(
    StoredPlaces, Fit,
    ::testing::Values(
        // The statement window at the main window's top, as tall as the
        // work area: it moves up, its status bar on the screen.
        FitCase{"statement_window_as_tall_as_the_screen_at_y_40",
                {0, 40},
                {1000, 1040},
                kWide,
                {0, 0, 1000, 1040}},
        FitCase{"statement_window_at_1366x768", {0, 40}, {1000, 728}, kSmall, {0, 0, 1000, 728}},
        // Stored on a larger screen, reopened on a smaller one.
        FitCase{"list_stored_at_y_780", {100, 780}, {1032, 528}, kSmall, {100, 200, 1032, 528}},
        FitCase{
            "list_stored_right_of_a_wide_screen", {1500, 300}, {1032, 528}, kSmall, {334, 200, 1032, 528}},
        FitCase{"larger_than_the_work_area", {50, 50}, {2000, 1200}, kSmall, {0, 0, 1366, 728}},
        FitCase{"wider_only", {0, 100}, {1500, 400}, kSmall, {0, 100, 1366, 400}},
        FitCase{"above_and_left_of_the_screen", {-300, -20}, {400, 300}, kSmall, {0, 0, 400, 300}},
        FitCase{"inside_stays", {10, 10}, {400, 300}, kWide, {10, 10, 400, 300}},
        FitCase{"touching_the_bottom_right_corner", {1520, 740}, {400, 300}, kWide, {1520, 740, 400, 300}},
        FitCase{"one_pixel_past_the_bottom", {10, 429}, {400, 300}, kSmall, {10, 428, 400, 300}},
        FitCase{"under_a_panel_at_the_top", {0, 0}, {400, 300}, kPanelAbove, {0, 27, 400, 300}},
        FitCase{"as_tall_as_the_screen_under_a_panel", {0, 0}, {1366, 768}, kPanelAbove, {0, 27, 1366, 741}},
        FitCase{
            "a_place_far_beyond_any_screen", {INT_MAX, INT_MAX}, {400, 300}, kSmall, {966, 428, 400, 300}}),
    [](const ::testing::TestParamInfo<FitCase>& info) {
        return testing_support::testNameOf(info.param.what);
    });

// ---------------------------------------------------------------- beside the served window

// The main window's customer fields, as they stand on the screen with the
// window at 0, 0 (its client area 60 pixels below the frame's top).
QVector<QRect> customerFields(const QPoint& window) {
    const QRect inWindow[] = {
        {75, 52, 70, 22},    {150, 52, 300, 22},  {455, 52, 70, 22},  {150, 78, 300, 22},  {35, 104, 80, 22},
        {150, 104, 300, 22}, {150, 130, 300, 22}, {55, 156, 180, 22}, {240, 156, 210, 22}, {55, 182, 120, 22},
        {210, 182, 120, 22}, {335, 182, 161, 22}, {55, 208, 30, 22}};
    QVector<QRect> fields;
    for (const QRect& r : inWindow)
        fields << r.translated(window + QPoint(1, 60));
    return fields;
}

// The statement window's customer, amounts and month buttons.
QVector<QRect> statementFields(const QPoint& window) {
    QVector<QRect> fields{{78, 46, 220, 22}, {10, 46, 64, 22}};
    int x = 10;
    for (int width : {128, 128, 128, 133, 128, 138}) {
        fields << QRect(x, 102, width, 26);
        x += width + 8;
    }
    for (int m = 0; m < 12; ++m)
        fields << QRect(56 + m * 40, 138, 38, 26);
    for (QRect& r : fields)
        r.translate(window + QPoint(1, 30));
    return fields;
}

// The least that any place of the list inside the area covers: of the
// fields first, then of the served window.
std::pair<qint64, qint64> leastCovered(const QSize& list, const controls::ServedWindow& served,
                                       const QRect& area) {
    std::pair<qint64, qint64> least{LLONG_MAX, LLONG_MAX};
    for (int x = area.left(); x + list.width() <= area.left() + area.width(); ++x)
        for (int y = area.top(); y + list.height() <= area.top() + area.height(); ++y) {
            const QRect r(QPoint(x, y), list);
            least = std::min(least, {coveredArea(r, served.fields), coveredArea(r, {served.frame})});
        }
    return least;
}

struct BesideCase {
    const char* what;
    QRect list; // the list's stored outer rectangle, already inside the area
    controls::ServedWindow served;
    QRect area;
};
void PrintTo(const BesideCase& c, std::ostream* os) {
    *os << c.what;
}

class Beside : public ::testing::TestWithParam<BesideCase> {};

TEST_P(Beside, ClearOfTheFieldsOrCoveringLeast) {
    const BesideCase& c = GetParam();
    const QRect placed = controls::placeBeside(c.list, c.served, c.area);
    EXPECT_EQ(placed.size(), c.list.size());
    EXPECT_TRUE(c.area.contains(placed)) << "the whole frame on the screen";
    const std::pair<qint64, qint64> least = leastCovered(c.list.size(), c.served, c.area);
    EXPECT_EQ(coveredArea(placed, c.served.fields), least.first) << "fields covered";
    EXPECT_EQ(coveredArea(placed, {c.served.frame}), least.second) << "window covered";
}

INSTANTIATE_TEST_SUITE_P(
    ListsOverTheirWindows, Beside,
    ::testing::Values(
        // 顧客一覧 and 売上一覧 at their design place, over the main window's customer block.
        BesideCase{"customer_list_beside_the_main_window_1920",
                   {0, 0, 1032, 528},
                   {{0, 0, 1024, 768}, customerFields({0, 0})},
                   kWide},
        BesideCase{"customer_list_over_a_main_window_as_wide_as_1366",
                   {0, 0, 1032, 528},
                   {{0, 0, 1366, 728}, customerFields({0, 0})},
                   kSmall},
        BesideCase{"slip_list_over_the_main_window_1366",
                   {0, 100, 900, 600},
                   {{0, 0, 1024, 728}, customerFields({0, 0})},
                   kSmall},
        BesideCase{"main_window_moved_right_1920",
                   {700, 100, 1032, 528},
                   {{600, 50, 1024, 768}, customerFields({600, 50})},
                   kWide},
        // 顧客一覧 over the statement's amounts and month buttons.
        BesideCase{"customer_list_over_the_statement_1366",
                   {0, 0, 1032, 528},
                   {{0, 0, 1000, 728}, statementFields({0, 0})},
                   kSmall},
        BesideCase{"customer_list_over_the_statement_1920",
                   {0, 0, 1032, 528},
                   {{0, 0, 1000, 1040}, statementFields({0, 0})},
                   kWide}),
    [](const ::testing::TestParamInfo<BesideCase>& info) {
        return testing_support::testNameOf(info.param.what);
    });

// A list the user put where it covers no field stays there, over the
// window or not.
TEST(BesideItsWindow, AListClearOfTheFieldsStaysWhereItWasPut) {
    const controls::ServedWindow main{{0, 0, 1024, 728}, customerFields({0, 0})};
    for (const QRect& list : {QRect(300, 300, 900, 400), QRect(900, 0, 400, 300), QRect(0, 320, 1032, 400)}) {
        ASSERT_EQ(coveredArea(list, main.fields), 0);
        EXPECT_EQ(controls::placeBeside(list, main, kSmall), list);
    }
}

// The list goes to the side of the window that has room.
TEST(BesideItsWindow, TheSideWithRoom) {
    const QSize list(600, 500);
    const QRect atLeft(0, 0, 1000, 700), atRight(920, 0, 1000, 700);
    const QRect right = controls::placeBeside({QPoint(0, 0), list}, {atLeft, customerFields({0, 0})}, kWide);
    EXPECT_EQ(right.left(), atLeft.right() + 1);
    const QRect left =
        controls::placeBeside({QPoint(920, 0), list}, {atRight, customerFields({920, 0})}, kWide);
    EXPECT_EQ(left.right(), atRight.left() - 1);
}

// A list the person left over the line being filled leaves it by the
// least move from their place (down, up or to the side), whole in the work
// area: made lower at the area's bottom rather than moved far to a place
// where its own size is clear. The main window is 1022 wide on a 1366x768
// screen, the line across its grid.
TEST(BesideItsWindow, APersonsPlaceOverTheLineMovesTheLeastToClearIt) {
    const QRect line(1, 340, 1020, 22);
    const controls::ServedWindow main{{0, 0, 1022, 728}, customerFields({0, 0}) + QVector<QRect>{line}};
    const QSize smallest(340, 200);
    const struct {
        const char* what;
        QRect left;
        QRect expected;
    } cases[] = {
        {"down by the overlap", {300, 359, 500, 300}, {300, 362, 500, 300}},
        {"down, made lower at the bottom", {600, 359, 340, 420}, {600, 362, 340, 366}},
        {"up by the overlap", {600, 43, 340, 300}, {600, 40, 340, 300}},
        {"to the right past the line's end", {1015, 200, 340, 300}, {1021, 200, 340, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.left.intersects(line));
        const QRect placed = controls::placeBeside(c.left, main, kSmall, smallest, QRect(), true);
        EXPECT_EQ(placed, c.expected);
        EXPECT_FALSE(placed.intersects(line));
        EXPECT_TRUE(kSmall.contains(placed));
    }
}

// ---------------------------------------------------------------- smaller where its own size finds no room

// The main window's slip number and date fields, with the window at 0, 0.
QVector<QRect> slipNumberFields(const QPoint& window) {
    const QRect inWindow[] = {{750, 52, 90, 22}, {890, 52, 100, 22}, {700, 78, 170, 22}, {875, 78, 115, 22}};
    QVector<QRect> fields;
    for (const QRect& r : inWindow)
        fields << r.translated(window + QPoint(1, 60));
    return fields;
}

// What a list opened from the slip leaves in view: the customer block, the
// slip's number and date and the line being filled, a main window as wide
// as the screen at 0, 0.
controls::ServedWindow slipFields(int lineTop, const QVector<QRect>& inFront = {}) {
    return {{0, 0, 1366, 728},
            customerFields({0, 0}) + slipNumberFields({0, 0}) + QVector<QRect>{{1, lineTop, 1364, 22}},
            inFront};
}

struct ShrinkCase {
    const char* what;
    QRect list;
    QSize smallest;
    controls::ServedWindow served;
    QRect area;
    QRect expected; // null: the place it takes at its own size
};
void PrintTo(const ShrinkCase& c, std::ostream* os) {
    *os << c.what;
}

class Shrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(Shrink, IntoTheLargestRoomClearOfTheFieldsDownToItsSmallestSize) {
    const ShrinkCase& c = GetParam();
    const QRect placed = controls::placeBeside(c.list, c.served, c.area, c.smallest);
    EXPECT_TRUE(c.area.contains(placed)) << "the whole frame on the screen";
    if (c.expected.isNull()) {
        EXPECT_EQ(placed, controls::placeBeside(c.list, c.served, c.area));
        EXPECT_EQ(placed.size(), c.list.size());
        return;
    }
    EXPECT_EQ(placed, c.expected);
    EXPECT_EQ(coveredArea(placed, c.served.fields), 0);
    EXPECT_EQ(coveredArea(placed, c.served.inFront), 0);
    EXPECT_GE(placed.width(), std::min(c.smallest.width(), c.list.width()));
    EXPECT_GE(placed.height(), std::min(c.smallest.height(), c.list.height()));
}

INSTANTIATE_TEST_SUITE_P(
    ListsBesideTheSlip, Shrink,
    ::testing::Values(
        // 部品 650x713 at 716,15 over the slip number and the date: lower,
        // under the line being filled, its width kept.
        ShrinkCase{"parts_under_the_first_line",
                   {716, 15, 650, 713},
                   {650, 330},
                   slipFields(340),
                   kSmall,
                   {716, 362, 650, 366}},
        // The line far down: right of the customer block, under the date,
        // above the line.
        ShrinkCase{"parts_above_a_line_far_down",
                   {716, 15, 650, 713},
                   {650, 300},
                   slipFields(600),
                   kSmall,
                   {716, 160, 650, 440}},
        // The room under the line is cut by a palette in front.
        ShrinkCase{"parts_beside_a_palette",
                   {716, 15, 650, 713},
                   {650, 330},
                   slipFields(340, {{716, 362, 178, 366}}),
                   kSmall,
                   {66, 362, 650, 366}},
        // 伝票検索 511x437 at 855,0 over the date: lower, under the line.
        ShrinkCase{"slip_search_under_the_line",
                   {855, 0, 511, 437},
                   {511, 228},
                   slipFields(300),
                   kSmall,
                   {855, 322, 511, 406}},
        // Room only in a strip narrower than the list: narrower too.
        ShrinkCase{"narrower_into_a_strip",
                   {0, 0, 600, 300},
                   {300, 200},
                   {{0, 0, 1000, 728}, {{0, 0, 1000, 728}}},
                   kSmall,
                   {1000, 0, 366, 300}},
        // No room even at the smallest size: its own size where it covers
        // least.
        ShrinkCase{"no_room_at_the_smallest", {716, 15, 650, 713}, {650, 300}, slipFields(450), kSmall, {}},
        // Room for its own size: never smaller.
        ShrinkCase{"room_for_its_own_size_on_a_large_screen",
                   {855, 0, 511, 437},
                   {511, 228},
                   {{0, 0, 1010, 738},
                    customerFields({0, 0}) + slipNumberFields({0, 0}) + QVector<QRect>{{1, 340, 1008, 22}}},
                   kWide,
                   {}}),
    [](const ::testing::TestParamInfo<ShrinkCase>& info) {
        return testing_support::testNameOf(info.param.what);
    });

// A list made smaller stands at its own size again once there is room,
// and its geometry file keeps its own size meanwhile; a size the user
// gives it is its own.
TEST(BesideItsWindow, AListMadeSmallerGoesBackToItsOwnSize) {
    QWidget list;
    const QRect area = controls::workAreaFor(QRect(0, 0, 10, 10));
    const QSize own(300, area.height() - 20);
    list.setGeometry(QRect(area.topLeft(), own));
    // A line across the screen, a little above its middle, leaves no room
    // for the list.
    const int acrossTop = area.top() + area.height() / 2 - 40;
    int lineTop = acrossTop;
    controls::setServedWindow(list.window(), [&] {
        return std::optional<controls::ServedWindow>({area, {QRect(area.left(), lineTop, area.width(), 20)}});
    });
    controls::setSmallestUsableSize(&list, [] { return QSize(300, 100); });

    controls::keepFrameInWorkArea(&list);
    EXPECT_EQ(list.width(), 300);
    EXPECT_EQ(list.height(), area.bottom() - (lineTop + 20) + 1) << "the larger room: under the line";
    EXPECT_GE(list.y(), lineTop + 20);
    const platform::WindowGeometry g = controls::windowGeometry(&list, nullptr);
    EXPECT_EQ(QSize(g.width, g.height), own) << "the file keeps its own size";
    // The window follows its columns meanwhile: its own height stays.
    list.resize(320, list.height());
    const platform::WindowGeometry wider = controls::windowGeometry(&list, nullptr);
    EXPECT_EQ(QSize(wider.width, wider.height), QSize(320, own.height()));
    list.resize(300, list.height());

    // The line moves to the bottom: room for its own size again.
    lineTop = area.bottom() - 5;
    controls::keepFrameInWorkArea(&list);
    EXPECT_EQ(list.size(), own);

    // Made smaller again, then given a size by the user: that size stays.
    lineTop = acrossTop;
    controls::keepFrameInWorkArea(&list);
    ASSERT_LT(list.height(), own.height());
    list.resize(280, 150);
    lineTop = area.bottom() - 5;
    controls::keepFrameInWorkArea(&list);
    EXPECT_EQ(list.size(), QSize(280, 150));
    const platform::WindowGeometry resized = controls::windowGeometry(&list, nullptr);
    EXPECT_EQ(QSize(resized.width, resized.height), QSize(280, 150));
}

// A list with a bar above its grid, the grid running to the window's
// bottom, between a header band and a line with rooms of many heights
// between them: wherever it stands, made smaller or not, the bar is
// whole and the grid shows its captions and three whole rows; made
// smaller, it ends below a whole row.
TEST(BesideItsWindow, TheSmallestListShowsItsBarAndThreeRows) {
    for (const int rowHeight : {18, 30}) {
        QWidget list;
        auto* layout = new QVBoxLayout(&list);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new QPushButton(QStringLiteral("大分類"));
        bar->setFixedHeight(57);
        auto* grid = new QTableWidget(40, 3);
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
        layout->addWidget(bar);
        layout->addWidget(grid);
        const QRect area = controls::workAreaFor(QRect(0, 0, 10, 10));
        const QSize own(400, area.height() - 10);
        const QRect header(area.left(), area.top(), area.width(), 200);
        QRect line;
        controls::setServedWindow(&list, [&] {
            return std::optional<controls::ServedWindow>({area, {header, line}});
        });
        controls::setSmallestUsableRows(&list, grid);
        list.setGeometry(QRect(area.topLeft(), own));
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        bool madeSmaller = false;
        for (int room = 100; room < 260; room += 3) {
            SCOPED_TRACE(testing::Message() << "rows " << rowHeight << ", room " << room);
            // Below the line too little room for anything.
            line = QRect(area.left(), header.bottom() + 1 + room, area.width(),
                         area.bottom() - header.bottom() - room);
            list.setGeometry(QRect(area.topLeft(), own));
            controls::keepFrameInWorkArea(&list);
            layout->activate();
            EXPECT_TRUE(list.rect().contains(bar->geometry()));
            EXPECT_TRUE(list.rect().contains(grid->geometry()));
            EXPECT_GE(grid->viewport()->height(), 3 * rowHeight) << "three rows to pick from";
            if (list.size() == own) continue;
            madeSmaller = true;
            EXPECT_EQ(grid->viewport()->height() % rowHeight, 0) << "no row cut at the bottom";
            EXPECT_EQ(list.width(), own.width());
            EXPECT_FALSE(list.frameGeometry().intersects(line));
            EXPECT_FALSE(list.frameGeometry().intersects(header));
        }
        EXPECT_TRUE(madeSmaller) << "some room holds the list at a working size";
    }
}

// ---------------------------------------------------------------- the frame counted

// Frame margins counted for every window while it lives, as a window
// manager's title bar and borders.
struct AssumedFrame {
    explicit AssumedFrame(const QMargins& m) { controls::assumeFrameMargins(m); }
    ~AssumedFrame() { controls::assumeFrameMargins(std::nullopt); }
};

// A list beside a main window whose header and current line it must leave
// in view, placed with a 30-pixel title bar and 4-pixel borders around it:
// the whole frame, title bar included, stays inside the work area and
// clear of the header and the line, wherever the line is; the client area
// stands inside the frame.
TEST(FrameCounted, TheTitleBarStaysClearOfTheHeaderAndTheLine) {
    const QMargins margins(4, 30, 4, 4);
    const AssumedFrame frame(margins);
    const QRect area = controls::workAreaFor(QRect(0, 0, 10, 10));
    const QRect header(area.left(), area.top(), area.width(), 120);
    QRect line;
    QWidget list;
    controls::setServedWindow(&list, [&] {
        return std::optional<controls::ServedWindow>({area, {header, line}});
    });
    list.resize(600, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    int checked = 0;
    for (int lineTop = header.bottom() + 1; lineTop + 20 <= area.bottom(); lineTop += 7) {
        SCOPED_TRACE(testing::Message() << "line at " << lineTop);
        line = QRect(area.left(), lineTop, area.width(), 20);
        // A place of the list's outer size clear of both: above or below the line.
        const int outerHeight = 200 + margins.top() + margins.bottom();
        if (lineTop - header.bottom() - 1 < outerHeight && area.bottom() - line.bottom() < outerHeight)
            continue;
        ++checked;
        // Put where its client area would meet the line.
        list.setGeometry(QRect(QPoint(area.left() + 50, lineTop - 100), QSize(600, 200)));
        const QRect put = controls::fitInto(list.geometry().marginsAdded(margins).topLeft(),
                                            list.size() + controls::frameExtent(&list), area);
        controls::keepFrameInWorkArea(&list);
        const QRect outer = controls::outerRect(&list);
        EXPECT_EQ(outer, list.geometry().marginsAdded(margins)) << "the frame around the client area";
        EXPECT_TRUE(area.contains(outer));
        const QRect titleBar(outer.topLeft(), QSize(outer.width(), margins.top()));
        EXPECT_FALSE(titleBar.intersects(line));
        EXPECT_FALSE(titleBar.intersects(header));
        EXPECT_FALSE(outer.intersects(line));
        EXPECT_FALSE(outer.intersects(header));
        // The file keeps the place it was put at (inside the work area), not
        // the one the program moved it to, and its outer size.
        const platform::WindowGeometry g = controls::windowGeometry(&list, nullptr);
        EXPECT_EQ(QRect(g.left, g.top, g.width, g.height), put);
    }
    EXPECT_GT(checked, 0);
}

// A window moved by its frame: not shown yet, the window manager puts the
// frame where it was moved; shown, its client area goes inside the frame.
TEST(FrameCounted, AFrameMovedStandsWhereItWasPut) {
    const QMargins margins(4, 30, 4, 4);
    const AssumedFrame frame(margins);
    QWidget window;
    window.resize(300, 200);
    controls::moveFrameTo(&window, QPoint(40, 60));
    EXPECT_EQ(window.pos(), QPoint(40, 60));
    EXPECT_EQ(controls::outerRect(&window), QRect(40, 60, 308, 234));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    controls::moveFrameTo(&window, QPoint(100, 120));
    EXPECT_EQ(window.geometry(), QRect(104, 150, 300, 200));
    EXPECT_EQ(controls::outerRect(&window), QRect(100, 120, 308, 234));
}

// Before a window is framed its frame is taken from a framed window, one
// as large as the screen included; with none, the platform's usual frame
// (none where windows get no frame, as here).
TEST(FrameCounted, TheFrameOfAWindowNotShownIsAnotherWindows) {
    QWidget notShown;
    EXPECT_EQ(controls::frameMargins(&notShown), QMargins()) << "no window framed, no frame to count";
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        QWidget shown;
        shown.resize(200, 100);
        maximised ? shown.showMaximized() : shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        const QMargins real = shown.windowHandle()->frameMargins();
        ASSERT_FALSE(real.isNull()) << "the platform draws no frame: nothing to tell apart";
        EXPECT_EQ(controls::frameMargins(&notShown), real);
        EXPECT_EQ(controls::frameExtent(&notShown), shown.frameGeometry().size() - shown.size());
    }
}

// A size taken from a stored outer size with a guessed frame (no other
// window framed) is taken anew once the window manager tells the one it
// gave: the outer size stays the stored one, written back unchanged,
// opening after opening.
TEST(FrameCounted, AStoredSizeTakenWithAGuessedFrameIsTakenAnewOnceFramed) {
    testing_support::TempFolder dir;
    const QString path = dir.file("KVO.ixi");
    const QStringList stored{"[TOP]=10",     "[LEFT]=20",      "[WIDTH]=500",
                             "[HEIGHT]=400", "[SG_WIDTH]=400", "[SG_HEIGHT]=300"};
    ASSERT_TRUE(platform::writeLinesCp932(path, stored));
    const QMargins guessed(4, 30, 4, 4), framed(1, 21, 1, 4);
    for (int opening = 1; opening <= 10; ++opening) {
        SCOPED_TRACE(testing::Message() << "opening " << opening);
        const AssumedFrame guess(guessed);
        QWidget window;
        auto* grid = new QWidget(&window);
        grid->setGeometry(10, 10, 300, 200);
        window.resize(320, 220);
        controls::restoreWindowGeometry(&window, grid, path);
        EXPECT_EQ(window.size(), QSize(492, 366));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        controls::assumeFrameMargins(framed);
        controls::keepFrameInWorkArea(&window);
        EXPECT_EQ(window.size(), QSize(498, 375));
        controls::keepFrameInWorkArea(&window);
        EXPECT_EQ(window.size(), QSize(498, 375)) << "counted once";
        grid->resize(400, 300);
        testing_support::ScriptedDialogs dialogs;
        ASSERT_TRUE(controls::writeWindowGeometry(&window, grid, path));
        // Its sizes; its place is where the window manager put its frame.
        EXPECT_EQ(platform::readLinesCp932(path).valueOrDefaults(QStringList()).mid(2), stored.mid(2));
    }
}

// ---------------------------------------------------------------- in front of the window that opened it

// A window kept in front of its owner is of a dialog's kind, with its own
// hints, modality and title-bar buttons but a minimise button. It is
// transient for its owner, the main window or another kept window, each
// time it is shown; the owner may be shown after it.
TEST(InFrontOfItsOwner, TransientForAKeptOwnerWheneverShown) {
    for (const bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "owner shown first" : "window shown first");
        QWidget main;
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        QWidget owner;
        controls::keepInFrontOf(&owner, &main);
        QWidget window(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        owner.resize(300, 200);
        window.resize(200, 100);
        controls::keepInFrontOf(&window, &owner);
        EXPECT_EQ(window.windowType(), Qt::Dialog);
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Minimised, it would take its owner with it.
        EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        if (ownerFirst) {
            owner.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (!ownerFirst) {
            owner.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
            EXPECT_EQ(window.windowHandle()->transientParent(), nullptr)
                << "no owner's window to be transient for";
            window.hide();
            window.show();
        }
        EXPECT_EQ(window.windowHandle()->transientParent(), owner.windowHandle());
        EXPECT_EQ(window.windowModality(), Qt::NonModal);
        EXPECT_EQ(window.parentWidget(), nullptr) << "no widget parent: fonts and children stay its own";
        EXPECT_EQ(owner.windowHandle()->transientParent(), main.windowHandle())
            << "in front of the main window";

        // Opened for another kept window, it stays in front of that one, at
        // once; opened for the main window, in front of that again.
        QWidget other;
        controls::keepInFrontOf(&other, &main);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        controls::keepInFrontOf(&window, &other);
        EXPECT_TRUE(window.isVisible()) << "its kind kept: not hidden by new flags";
        EXPECT_EQ(window.windowHandle()->transientParent(), other.windowHandle());
        window.hide();
        window.show();
        EXPECT_EQ(window.windowHandle()->transientParent(), other.windowHandle());
        controls::keepInFrontOf(&window, &main);
        EXPECT_EQ(window.windowHandle()->transientParent(), main.windowHandle());
    }
}

// ---------------------------------------------------------------- a palette in front of its list

// The least of the fields that a list of that size covers, of the places
// inside the area clear of clearOf.
qint64 leastCoveredClearOf(const QSize& list, const QVector<QRect>& fields, const QRect& clearOf,
                           const QRect& area) {
    qint64 least = LLONG_MAX;
    for (int x = area.left(); x + list.width() <= area.left() + area.width(); x += 2)
        for (int y = area.top(); y + list.height() <= area.top() + area.height(); ++y) {
            const QRect r(QPoint(x, y), list);
            if (!r.intersects(clearOf)) least = std::min(least, coveredArea(r, fields));
        }
    return least;
}

TEST(BesideItsWindow, NeverOverThePaletteInFrontOfIt) {
    struct Case {
        const char* what;
        QRect list;
        QRect palette;
        QRect area;
    } cases[] = {
        // The palette right of the main window, or at the screen's right edge.
        {"list at its design place, palette at the right edge, 1366",
         {0, 0, 1032, 528},
         {1188, 0, 178, 620},
         kSmall},
        {"list dragged over the palette, 1920", {900, 300, 1032, 528}, {1012, 0, 178, 500}, kWide},
        {"palette moved to the left, 1920", {0, 0, 1032, 528}, {0, 300, 178, 620}, kWide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controls::ServedWindow served{{0, 0, 1010, 728}, customerFields({0, 0}), {c.palette}};
        const QRect placed = controls::placeBeside(c.list, served, c.area);
        EXPECT_TRUE(c.area.contains(placed));
        EXPECT_EQ(placed.size(), c.list.size());
        const qint64 least = leastCoveredClearOf(c.list.size(), served.fields, c.palette, c.area);
        ASSERT_NE(least, LLONG_MAX) << "the case has room beside the palette";
        EXPECT_FALSE(placed.intersects(c.palette));
        EXPECT_EQ(coveredArea(placed, served.fields), least);
    }
}

// A palette shown in front of its list throws the list aside, never over
// the fields the palette fills: the list leaves them in view as its own.
TEST(PaletteInFront, ItNeverThrowsItsListOverTheFieldsItFills) {
    const QRect area = controls::workAreaFor(QRect(0, 0, 10, 10));
    const QRect header(area.left(), area.top(), area.width(), 150);
    const QRect customers(area.left(), area.top() + 160, 300, 60);
    QWidget list, palette;
    // The list where it covers its own fields nowhere, over the header.
    list.setGeometry(area.left() + 320, area.top() + 10, 450, 300);
    palette.setGeometry(area.left() + 650, area.top() + 160, 150, 200);
    controls::setServedWindow(&list, [&] {
        QVector<QRect> inFront;
        if (palette.isVisible()) inFront << controls::outerRect(&palette);
        return std::optional<controls::ServedWindow>({area, {customers}, inFront});
    });
    controls::setServedWindow(&palette, [&] {
        return std::optional<controls::ServedWindow>({area, {header, customers}});
    });
    controls::keepInFront(&palette, &list);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    palette.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    QTest::qWait(20);
    const QRect placed = controls::outerRect(&list);
    EXPECT_TRUE(area.contains(placed));
    EXPECT_FALSE(placed.intersects(controls::outerRect(&palette)));
    EXPECT_FALSE(placed.intersects(header)) << "the fields the palette fills";
    EXPECT_FALSE(placed.intersects(customers));
    // With the palette gone the list may stand there again.
    palette.hide();
    list.move(area.left() + 320, area.top() + 10);
    controls::keepFrameInWorkArea(&list);
    EXPECT_TRUE(controls::outerRect(&list).intersects(header));
}

TEST(PaletteInFront, ItStaysAboveItsListAndAClickMeantForItNeverReachesTheList) {
    QWidget list, palette;
    list.setObjectName("list");
    palette.setObjectName("palette");
    list.setGeometry(100, 100, 400, 300);
    auto* row = new QPushButton(&list);
    row->setGeometry(0, 0, 400, 300);
    palette.setGeometry(150, 150, 100, 100);
    auto* kana = new QToolButton(&palette);
    kana->setGeometry(10, 10, 30, 30);
    int rowClicks = 0, kanaClicks = 0;
    QObject::connect(row, &QPushButton::clicked, [&rowClicks] { ++rowClicks; });
    QObject::connect(kana, &QToolButton::clicked, [&kanaClicks] { ++kanaClicks; });
    controls::keepInFront(&palette, &list);
    RaiseLog log;
    log.watch(&list);
    log.watch(&palette);
    palette.show();
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));

    // Shown, raised or activated, the list has the palette raised after it.
    for (const auto& [what, step] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"raised", [&list] { list.raise(); }}, {"activated", [&] {
                                                         palette.activateWindow();
                                                         QTest::qWait(20);
                                                         log.raised.clear();
                                                         list.activateWindow();
                                                     }}}) {
        SCOPED_TRACE(what);
        log.raised.clear();
        step();
        QTest::qWait(20);
        ASSERT_FALSE(log.raised.isEmpty());
        EXPECT_EQ(log.raised.last(), "palette");
    }

    // A click that the list gets where the kana stands is the kana's.
    const QPoint onKana = kana->mapToGlobal(kana->rect().center());
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->mapFromGlobal(onKana));
    EXPECT_EQ(kanaClicks, 1);
    // A double click: its second press, then its release.
    QTest::mouseDClick(row, Qt::LeftButton, Qt::NoModifier, row->mapFromGlobal(onKana));
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, row->mapFromGlobal(onKana));
    EXPECT_GE(kanaClicks, 2);
    EXPECT_EQ(rowClicks, 0);
    // Beside the palette the list takes its own clicks.
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(rowClicks, 1);
    // With the palette hidden the whole list is the list's.
    palette.hide();
    const int kanaBefore = kanaClicks;
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->mapFromGlobal(onKana));
    EXPECT_EQ(rowClicks, 2);
    EXPECT_EQ(kanaClicks, kanaBefore);
    log.raised.clear();
    list.raise();
    EXPECT_EQ(log.raised, QStringList{"list"});
}

} // namespace
