// A secondary window's files as the windows use them: the geometry file
// holds the outer size (frame included), the width file gives the defaults
// unless it covers every column, and a file that cannot be written is
// reported without keeping anything from going on.
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "first_failure.h"
#include "platform/file_faults.h"
#include "platform/text_file.h"
#include "platform/window_files.h"
#include "test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <cerrno>
#include <functional>
#include <memory>

using testing_support::ScriptedDialogs;
using testing_support::TempFolder;

namespace {

// A top-level window with a grid inside, shown so that it has its frame.
struct FramedWindow {
    QWidget window;
    QWidget* grid = new QWidget(&window);
    FramedWindow(const QSize& size, bool shown) {
        window.resize(size);
        grid->resize(size.width() - 20, size.height() - 20);
        if (shown) {
            window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
    }
    QSize frame() const { return window.frameGeometry().size() - window.size(); }
};

TEST(WindowStateFiles, OuterSizeIsWrittenAndRestored) {
    TempFolder dir;
    const QString path = dir.file("RIREKI.ixi");
    FramedWindow shown({300, 200}, true);
    shown.window.move(40, 30);
    ASSERT_NE(shown.frame(), QSize(0, 0)) << "the platform draws no frame: nothing to tell apart";
    ScriptedDialogs dialogs;
    ASSERT_TRUE(controls::writeWindowGeometry(&shown.window, shown.grid, path));
    EXPECT_EQ(platform::readLinesCp932(path).valueOrDefaults(QStringList()),
              (QStringList{"[TOP]=30", "[LEFT]=40", "[WIDTH]=" + QString::number(300 + shown.frame().width()),
                           "[HEIGHT]=" + QString::number(200 + shown.frame().height()), "[SG_WIDTH]=280",
                           "[SG_HEIGHT]=180"}));

    // A new window, not framed yet, takes the frame of the one on screen.
    FramedWindow next({500, 400}, false);
    controls::restoreWindowGeometry(&next.window, next.grid, path);
    EXPECT_EQ(next.window.size(), QSize(300, 200));
    EXPECT_EQ(next.grid->width(), 280);
    next.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next.window));
    EXPECT_EQ(next.window.frameGeometry(), shown.window.frameGeometry());
    // Written back unchanged (the grid height is the window's to set), the
    // file stays as it was.
    next.grid->resize(next.grid->width(), 180);
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(controls::writeWindowGeometryIfChanged(&next.window, next.grid, path));
    EXPECT_LT(QFileInfo(path).lastModified(), anHourAgo.addSecs(60));
    next.window.resize(301, 200);
    EXPECT_TRUE(controls::writeWindowGeometryIfChanged(&next.window, next.grid, path));
    EXPECT_EQ(platform::readLinesCp932(path).valueOrDefaults(QStringList()).value(2),
              "[WIDTH]=" + QString::number(301 + shown.frame().width()));
}

// Sizes past the work area give the work area's, frame included: a window
// stored taller than the screen stands at the top with its whole frame on
// the screen.
TEST(WindowStateFiles, StoredSizesPastTheWorkAreaFitWithTheirFrame) {
    const QSize area = controls::workAreaSize();
    struct Case {
        const char* what;
        QStringList lines;
        QRect outer; // expected frame geometry; -1: the window's own size, unchanged
    } cases[] = {
        {"taller than the work area",
         {"[TOP]=300", "[LEFT]=10", "[HEIGHT]=" + QString::number(area.height() + 900)},
         {10, 0, -1, area.height()}},
        {"wider than the work area",
         {"[TOP]=5", "[LEFT]=10", "[WIDTH]=" + QString::number(area.width() + 1)},
         {0, 5, area.width(), -1}},
        {"within it", {"[TOP]=5", "[LEFT]=10", "[WIDTH]=420", "[HEIGHT]=310"}, {10, 5, 420, 310}},
    };
    FramedWindow main({200, 100}, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        ASSERT_TRUE(platform::writeLinesCp932(dir.file("KENSAKU.ixi"), c.lines));
        FramedWindow w({400, 300}, false);
        const QSize designOuter = w.window.size() + main.frame();
        controls::restoreWindowGeometry(&w.window, w.grid, dir.file("KENSAKU.ixi"));
        w.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
        const QRect frame = w.window.frameGeometry();
        EXPECT_EQ(frame.topLeft(), c.outer.topLeft());
        EXPECT_EQ(frame.width(), c.outer.width() < 0 ? designOuter.width() : c.outer.width());
        EXPECT_EQ(frame.height(), c.outer.height() < 0 ? designOuter.height() : c.outer.height());
    }
}

// A window the person left near the work area's right edge that is wider
// for a moment (before its entries narrow it, or while a window manager
// that answers late tells a width it had before) is moved into the area
// from there, and goes back there once it has its width again: its file
// keeps the person's place all the while, and again when the window is
// given its width while it stands moved.
TEST(WindowStateFiles, ThePersonsPlaceOutlastsAWidthTheWindowHasForAMoment) {
    const QRect area = controls::workAreaFor(QRect(0, 0, 10, 10));
    const QSize narrow(290, 200);
    const int wider = 240;
    const QPoint persons(area.right() + 1 - narrow.width() - 40, area.top() + 50);
    ASSERT_GT(persons.x() + narrow.width() + wider, area.left() + area.width())
        << "wider, it passes the edge";
    QWidget window;
    window.resize(narrow);
    controls::moveFrameTo(&window, persons);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    controls::keepFrameInWorkArea(&window);
    ASSERT_EQ(controls::outerRect(&window).topLeft(), persons);
    // The place its file gets, as "left,top".
    auto filed = [&window] {
        const platform::WindowGeometry g = controls::windowGeometry(&window, nullptr);
        return std::to_string(g.left) + "," + std::to_string(g.top);
    };
    const std::string left = std::to_string(persons.x()) + "," + std::to_string(persons.y());
    for (int moment = 0; moment < 3; ++moment) {
        SCOPED_TRACE(moment);
        window.resize(narrow + QSize(wider, 0));
        controls::keepFrameInWorkArea(&window);
        const QRect fitted = controls::outerRect(&window);
        EXPECT_TRUE(area.contains(fitted)) << fitted.x() << "," << fitted.y() << " wider";
        EXPECT_EQ(fitted.top(), persons.y());
        EXPECT_EQ(filed(), left);
        window.resize(narrow);
        EXPECT_EQ(filed(), left) << "narrow again where it was moved to";
        controls::keepFrameInWorkArea(&window);
        EXPECT_EQ(controls::outerRect(&window).topLeft(), persons);
        EXPECT_EQ(filed(), left);
    }
}

// A window's file whose read failed as the window opened keeps what it
// holds at the close, whatever a later read of it answers: what the window
// or its grid holds stood in for it. The person is told which file was left
// and why; a later read that succeeds for the window makes it the file's
// again.
TEST(WindowStateFiles, WhatStoodInForAFailedReadIsNotWritten) {
    TempFolder dir;
    FramedWindow shown({300, 200}, true);
    controls::StringGrid grid(3);
    const QByteArray geometry("[TOP]=7\r\n[LEFT]=8\r\n[WIDTH]=400\r\n");
    const QByteArray widths = platform::cellWidthBytes({31, 32, 33});
    struct Case {
        const char* what;
        QByteArray bytes;
        std::function<void(const QString&)> read;
        std::function<bool(const QString&)> write;
    };
    const Case cases[] = {
        {"geometry", geometry,
         [&](const QString& p) { controls::restoreWindowGeometry(&shown.window, shown.grid, p); },
         [&](const QString& p) { return controls::writeWindowGeometry(&shown.window, shown.grid, p); }},
        {"geometry if changed", geometry,
         [&](const QString& p) { controls::restoreWindowGeometry(&shown.window, shown.grid, p); },
         [&](const QString& p) {
             return controls::writeWindowGeometryIfChanged(&shown.window, shown.grid, p);
         }},
        {"position", geometry,
         [&](const QString& p) { controls::restoreWindowGeometry(&shown.window, shown.grid, p); },
         [&](const QString& p) { return controls::writeWindowPosition(&shown.window, p); }},
        {"widths", widths,
         [&](const QString& p) {
             controls::readGridWidths(grid, p, 3, {10, 10, 10});
         },
         [&](const QString& p) { return controls::writeGridWidths(grid, p); }},
        {"every width", widths, [&](const QString& p) { controls::readAllGridWidths(grid, p); },
         [&](const QString& p) { return controls::writeGridWidths(grid, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(QString::fromLatin1(c.what) + ".ixi");
        testing_support::writeBytes(path, c.bytes);
        {
            const testing_support::FirstOperationFails fails(platform::FileOp::Read, ESTALE);
            c.read(path);
            ASSERT_TRUE(fails.failed());
        }
        ASSERT_TRUE(platform::readFileBytes(path).found());
        {
            ScriptedDialogs dialogs({6});
            EXPECT_FALSE(c.write(path));
            EXPECT_EQ(testing_support::readBytes(path), c.bytes);
            EXPECT_EQ(dialogs.messages(),
                      QStringList{"[ " + path + " ]（読み込めなかったため、上書きしません）\r\n" +
                                  platform::errnoWords(ESTALE)});
        }
        // Read anew, what the window holds is the file's.
        c.read(path);
        ScriptedDialogs quiet;
        EXPECT_TRUE(c.write(path));
    }
}

// Every writer of a window's files reports a file it cannot write, naming
// it, and says so to its caller; the caller goes on.
// A window's file whose read at its close fails is kept, and the notice
// says so, with why the read failed: not a bare "could not be saved".
TEST(WindowStateFiles, FileKeptAsItsReadAtTheCloseFailedIsNamedWithWhy) {
    TempFolder dir;
    FramedWindow shown({300, 200}, true);
    const QString path = dir.file("KEKKA.ixi");
    const QByteArray before = "[TOP]=1\r\n";
    testing_support::writeBytes(path, before);
    for (const int error : {EIO, EACCES}) {
        SCOPED_TRACE(error);
        platform::setFileFaultHook([error](platform::FileOp op) {
            return op == platform::FileOp::Read && platform::faultName() == "KEKKA.ixi" ? error : 0;
        });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        ScriptedDialogs dialogs({6});
        EXPECT_FALSE(controls::writeWindowGeometryIfChanged(&shown.window, shown.grid, path));
        EXPECT_EQ(dialogs.messages(),
                  QStringList{"[ " + path + " ]（読み込めなかったため、上書きしません）\r\n" +
                              platform::errnoWords(error)});
        EXPECT_EQ(testing_support::readBytes(path), before);
    }
}

TEST(WindowStateFiles, FileThatCannotBeWrittenIsReported) {
    TempFolder dir;
    FramedWindow shown({300, 200}, true);
    controls::StringGrid grid(3);
    const std::function<bool(const QString&)> writers[] = {
        [&](const QString& p) { return controls::writeWindowGeometry(&shown.window, shown.grid, p); },
        [&](const QString& p) {
            return controls::writeWindowGeometryIfChanged(&shown.window, shown.grid, p);
        },
        [&](const QString& p) { return controls::writeWindowPosition(&shown.window, p); },
        [&](const QString& p) { return controls::writeGridWidths(grid, p); },
    };
    // A folder in the file's place stops the write, also for root.
    const QString path = dir.file("in_the_way.ixi");
    ASSERT_TRUE(QDir().mkpath(path));
    for (const auto& write : writers) {
        ScriptedDialogs dialogs({6});
        EXPECT_FALSE(write(path));
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8("ファイル [ ") + path +
                                                  QString::fromUtf8(" ] を保存できませんでした。")});
    }
    ScriptedDialogs quiet;
    for (const auto& write : writers)
        EXPECT_TRUE(write(dir.file("free.ixi")));
}

// The width file gives a column every width it holds, even one wider than
// any screen; a file that does not cover the columns read, or that holds a
// width no column can take, gives the defaults; no file leaves them.
TEST(WindowStateFiles, WidthFileCoversTheColumnsOrGivesTheDefaults) {
    const QVector<int> defaults = {30, 40, 50, 60};
    const QVector<int> before = {1, 2, 3, 4};
    const int beyondScreen = controls::workAreaSize().width() + 700;
    struct Case {
        const char* what;
        std::optional<QVector<int>> stored; // nothing: no file
        int columns;                        // columns read from the file
        QVector<int> expected;
    } cases[] = {
        {"no file", std::nullopt, 4, before},
        {"every column", QVector<int>{11, -1, 0, 14}, 4, {11, -1, 0, 14}},
        {"more values than columns", QVector<int>{11, 12, 13, 14, 15}, 4, {11, 12, 13, 14}},
        {"shorter than the columns", QVector<int>{11, 12, 13}, 4, defaults},
        {"empty", QVector<int>{}, 4, defaults},
        {"wider than the screen", QVector<int>{beyondScreen, 12, 13, 14}, 4, {beyondScreen, 12, 13, 14}},
        {"below hidden", QVector<int>{11, -2, 13, 14}, 4, defaults},
        {"nothing a grid can hold", QVector<int>{11, 0x7fffffff, 13, 14}, 4, defaults},
        {"only the first two read", QVector<int>{11, 12}, 2, {11, 12, 3, 4}},
        {"short of the first two", QVector<int>{11}, 2, defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const QString path = dir.file("x_cell.ixi");
        if (c.stored) {
            ASSERT_TRUE(platform::writeCellWidthFile(path, *c.stored));
        }
        controls::StringGrid grid(4);
        for (int col = 0; col < 4; ++col)
            grid.setColWidth(col, before[col]);
        controls::readGridWidths(grid, path, c.columns, defaults);
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(grid.colWidth(col), c.expected[col]) << col;
    }
}

TEST(WindowStateFiles, WholeWidthFileIsReadOnlyWhenItCoversEveryColumn) {
    TempFolder dir;
    const QString path = dir.file("x_cell.ixi");
    const int beyondScreen = controls::workAreaSize().width() * 2;
    controls::StringGrid grid(3);
    ASSERT_TRUE(platform::writeCellWidthFile(path, {5, beyondScreen}));
    EXPECT_FALSE(controls::readAllGridWidths(grid, path));
    ASSERT_TRUE(platform::writeCellWidthFile(path, {5, beyondScreen, -1}));
    EXPECT_TRUE(controls::readAllGridWidths(grid, path));
    EXPECT_EQ(grid.colWidth(1), beyondScreen);
    EXPECT_EQ(grid.colWidth(2), -1);
}

} // namespace
