// The windows on a whole screen of a given size (the test runs on a
// 1920x1080 and on a 1366x768 one): the statement window and the lists
// stand whole inside the work area, frame included, and a list stands
// clear of the fields of the window it serves, or where it covers least.
#include "app/program_windows.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/parts_grid.h"
#include "lookup/tf50on.h"
#include "lookup/tfbuhin.h"
#include "lookup/tfkensaku.h"
#include "lookup/tfkokyaku.h"
#include "lookup/tfrireki.h"
#include "lookup/tserch.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_file.h"
#include "raise_log.h"
#include "statements/statement_fixture.h"
#include "statements/tkvo.h"
#include "tallies/tfuriage.h"
#include "tallies/tsyuukei.h"
#include "tallies/tsyuukei2.h"
#include "test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <climits>
#include <memory>
#include <optional>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

using testing_support::coveredArea;
using testing_support::RaiseLog;

QRect workArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The least of the fields any place of that size inside the work area
// covers, of the places clear of clearOf.
qint64 leastCovered(const QSize& size, const QVector<QRect>& fields, const QRect& clearOf = QRect()) {
    const QRect area = workArea();
    qint64 least = LLONG_MAX;
    for (int x = area.left(); x + size.width() <= area.left() + area.width(); ++x)
        for (int y = area.top(); y + size.height() <= area.top() + area.height(); ++y) {
            const QRect place(QPoint(x, y), size);
            if (!place.intersects(clearOf)) least = std::min(least, coveredArea(place, fields));
        }
    return least;
}

// The window is on screen and framed, where it is placed last.
void settle(QWidget* window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(1300);
}

void expectWhole(const QWidget* window) {
    EXPECT_TRUE(workArea().contains(window->frameGeometry()))
        << window->windowTitle().toStdString() << " at " << window->frameGeometry().x() << ","
        << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
        << window->frameGeometry().height() << " on " << workArea().width() << "x" << workArea().height();
}

void expectBeside(const QWidget* list, const controls::ServedWindow& served, const QRect& clearOf = QRect()) {
    EXPECT_EQ(coveredArea(list->frameGeometry(), served.fields),
              leastCovered(list->frameGeometry().size(), served.fields, clearOf))
        << list->windowTitle().toStdString();
}

TEST(WindowPlaces, TheStatementWindowAndItsCustomerList) {
    StartedWindow w(statement_fixture::addCustomerWithSlipThisMonth);
    // Stored on a larger screen: far below and right of this one.
    ASSERT_TRUE(platform::writeLinesCp932(w.folder + "KOKYAKU.ixi",
                                          {"[TOP]=780", "[LEFT]=1500", "[WIDTH]=1032", "[HEIGHT]=528"}));
    w->show();
    settle(w.w.get());
    app::ProgramWindows others(*w.w);
    ScriptedDialogs dialogs;
    w->SpeedButton111Click();
    statements::TKVO* kvo = others.statementWindow();
    ASSERT_NE(kvo, nullptr);
    settle(kvo);
    expectWhole(kvo);
    // Its status bar, at the window's bottom, on the screen.
    const QRect bar(kvo->StatusBar1->mapToGlobal(QPoint(0, 0)), kvo->StatusBar1->size());
    EXPECT_TRUE(workArea().contains(bar));

    kvo->SpeedButton111->click();
    lookup::TFKOKYAKU* list = others.customerList();
    ASSERT_NE(list, nullptr);
    settle(list);
    expectWhole(list);
    expectBeside(list, controls::servedWindow(kvo, kvo->fieldsKeptInView()));
    EXPECT_EQ(coveredArea(list->frameGeometry(), controls::servedWindow(kvo, kvo->fieldsKeptInView()).fields),
              0)
        << "room enough below the amounts and month buttons";
    kvo->close();
}

TEST(WindowPlaces, TheMainWindowsLists) {
    StartedWindow w(statement_fixture::addCustomerWithSlipThisMonth);
    w->show();
    settle(w.w.get());
    expectWhole(w.w.get());
    app::ProgramWindows others(*w.w);
    ScriptedDialogs dialogs;
    w->SpeedButton25Click();
    lookup::TFKOKYAKU* customers = others.customerList();
    ASSERT_NE(customers, nullptr);
    settle(customers);
    expectWhole(customers);
    expectBeside(customers, controls::servedWindow(w.w.get(), w->customerFields()));
    customers->close();

    w->SpeedButton45Click();
    tallies::TFURIAGE* slips = others.slipList();
    ASSERT_NE(slips, nullptr);
    settle(slips);
    expectWhole(slips);
    expectBeside(slips, controls::servedWindow(w.w.get(), w->customerFields()));
    slips->close();
}

// Customers whose readings begin with ア, カ and サ, enough of them for the
// list to hold customers under any kana of the palette.
void kanaCustomers(const QString& folder) {
    store::SqliteDatabase db(folder + "Tamv.tvd");
    auto add = [&db](int code, const QString& furi, const QString& name) {
        statement_fixture::addCustomer(db, {code, name});
        db.execSQL("UPDATE kokyaku SET furi=? WHERE kcode=?", {furi, code});
    };
    add(1001, "ｶﾞｯｺｳ", "学校");
    add(1002, "ｱｲｳ", "青井");
    for (int i = 0; i < 30; ++i)
        add(1003 + i, QString("ｻｸﾗ%1").arg(i, 2, 10, QLatin1Char('0')), QString("桜%1").arg(i));
}

TEST(WindowPlaces, TheKanaPaletteStaysInFrontOfTheCustomerListAndPicksTheKanaClicked) {
    StartedWindow w(kanaCustomers);
    w->show();
    settle(w.w.get());
    app::ProgramWindows others(*w.w);
    ScriptedDialogs dialogs;
    w->SpeedButton38Click();
    lookup::TF50ON* palette = others.kanaPalette();
    ASSERT_NE(palette, nullptr);
    settle(palette);
    expectWhole(palette);
    QToolButton* a = palette->kanaButtons[0];
    QToolButton* ka = palette->kanaButtons[5];
    ASSERT_EQ(a->text(), "ア");
    ASSERT_EQ(ka->text(), "カ");

    RaiseLog log;
    log.watch(palette);
    QTest::mouseClick(a, Qt::LeftButton);
    lookup::TFKOKYAKU* list = others.customerList();
    ASSERT_NE(list, nullptr);
    log.watch(list);
    settle(list);
    const controls::StringGrid* g = list->SG_K;
    auto chosen = [g] { return g->cells(0, g->Row()); };
    EXPECT_EQ(chosen(), "1002");
    expectWhole(list);
    EXPECT_FALSE(list->frameGeometry().intersects(palette->frameGeometry())) << "the palette uncovered";
    expectBeside(list, controls::servedWindow(w.w.get(), w->customerFields()), palette->frameGeometry());

    // The jump brings the list up, and the palette over it again; so does
    // the list becoming the active window.
    log.raised.clear();
    QTest::mouseClick(ka, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(chosen(), "1001");
    ASSERT_FALSE(log.raised.isEmpty());
    EXPECT_EQ(log.raised.last(), palette->objectName());
    palette->activateWindow();
    QTest::qWait(20);
    log.raised.clear();
    list->activateWindow();
    QTest::qWait(50);
    ASSERT_FALSE(log.raised.isEmpty());
    EXPECT_EQ(log.raised.last(), palette->objectName());

    // The user puts the list where the palette is: a click on ア that the
    // list gets, over the row of another customer, is the palette's.
    QTest::mouseClick(ka, Qt::LeftButton);
    ASSERT_EQ(chosen(), "1001");
    QWidget* rows = g->viewport();
    const QPoint onA = a->mapToGlobal(a->rect().center());
    const QPoint overRow5 = rows->mapToGlobal(QPoint(200, g->cellRect(2, 5).center().y() - rows->y()));
    list->move(list->pos() + onA - overRow5);
    ASSERT_TRUE(list->frameGeometry().contains(onA));
    ASSERT_EQ(g->rowAt(rows->mapFromGlobal(onA).y()), 4) << "row 5 under the kana";
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, rows->mapFromGlobal(onA));
    EXPECT_EQ(chosen(), "1002") << "ア was clicked";
    // A double click there never hands a customer to the main window.
    QTest::mouseDClick(rows, Qt::LeftButton, Qt::NoModifier, rows->mapFromGlobal(onA));
    QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, rows->mapFromGlobal(onA));
    EXPECT_EQ(chosen(), "1002");
    EXPECT_TRUE(w->KCODE->text().isEmpty());
    // Beside the palette the list is the list: a click picks a row.
    const QPoint besidePalette(palette->frameGeometry().left() - 20, onA.y());
    ASSERT_TRUE(list->frameGeometry().contains(besidePalette));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, rows->mapFromGlobal(besidePalette));
    EXPECT_EQ(chosen(), "1005");
    list->close();
    palette->close();
}

// The main window on the screen with customer 1001 on its slip, and the
// windows it opens.
struct SlipOnScreen {
    StartedWindow w{kanaCustomers};
    std::unique_ptr<app::ProgramWindows> others;
    ScriptedDialogs dialogs;
    SlipOnScreen() {
        w->show();
        settle(w.w.get());
        others = std::make_unique<app::ProgramWindows>(*w.w);
        w->to_MIRUSOKA("1001");
    }
};

// 顧客履歴 stands beside the main window's customer block, slip number,
// date and title, and the line being filled.
TEST(WindowPlaces, TheHistoryBesideItsFields) {
    SlipOnScreen slip;
    StartedWindow& w = slip.w;
    ASSERT_EQ(w->KCODE->text(), "1001");

    w->SpeedButton31Click();
    lookup::TFRIREKI* history = slip.others->history();
    ASSERT_NE(history, nullptr);
    settle(history);
    expectWhole(history);
    controls::ServedWindow served =
        controls::servedWindow(w.w.get(), w->customerFields() + w->slipHeaderFields());
    served.fields << w->currentLineOnScreen();
    expectBeside(history, served);
    history->close();
}

// A window shown: its place is taken at once (there is no window manager
// to frame it later).
void shown(QWidget* window) {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

// The window's own size (the size it keeps in its file), frame included.
QSize ownSize(const QWidget* window) {
    const platform::WindowGeometry g = controls::windowGeometry(window, nullptr);
    return {g.width, g.height};
}

// 部品 and 伝票検索 leave the customer block, the slip's number and date
// and the line being filled in view: at their own size where a place of
// that size allows, else lower, at a size at which every field still
// shows whole. The
// main window at its usual size with the first line current, and as large
// as the screen with a line further down.
TEST(WindowPlaces, PartsAndSlipSearchClearOfTheSlipHeaderAndTheLine) {
    SlipOnScreen slip;
    StartedWindow& w = slip.w;
    app::ProgramWindows& others = *slip.others;
    const bool largeScreen = workArea().width() >= 1920;
    const struct {
        const char* what;
        bool maximised;
        int line;
    } states[] = {{"usual size, first line", false, 1}, {"maximised, line 8", true, 8}};
    for (const auto& state : states) {
        SCOPED_TRACE(state.what);
        if (state.maximised) {
            w->showMaximized();
            QTest::qWait(20);
            ASSERT_GT(w->width(), 1010);
        }
        w->SG1->setCurrentCell(2, state.line);
        const QRect line = w->currentLineOnScreen();
        ASSERT_FALSE(line.isEmpty());
        QVector<QRect> kept =
            controls::servedWindow(w.w.get(), w->customerFields() + w->slipHeaderFields()).fields;
        kept << line;

        w->SpeedButton23Click();
        lookup::TFBUHIN* parts = others.partsWindow();
        shown(parts);
        expectWhole(parts);
        const QRect partsFrame = parts->frameGeometry();
        EXPECT_EQ(coveredArea(partsFrame, kept), 0) << "部品 at " << partsFrame.x() << "," << partsFrame.y();
        const QSize partsOwn = ownSize(parts);
        // Its design height: a window made lower keeps its own size.
        EXPECT_EQ(partsOwn.height() - controls::frameExtent(parts).height(), 728);
        if (largeScreen || leastCovered(partsOwn, kept) == 0) {
            EXPECT_EQ(partsFrame.size(), partsOwn);
        } else {
            EXPECT_EQ(partsFrame.width(), partsOwn.width());
            EXPECT_LT(partsFrame.height(), partsOwn.height());
            EXPECT_GE(parts->SG2->viewport()->height(), 3 * parts->SG2->defaultRowHeight()) << "rows to pick";
        }
        parts->close();

        w->SpeedButton28Click();
        lookup::TSERCH* search = others.slipSearch();
        shown(search);
        expectWhole(search);
        const QRect searchFrame = search->frameGeometry();
        EXPECT_EQ(coveredArea(searchFrame, kept), 0)
            << "伝票検索 at " << searchFrame.x() << "," << searchFrame.y();
        const QSize searchOwn = ownSize(search);
        EXPECT_EQ(searchOwn - controls::frameExtent(search), QSize(509, 412));
        if (largeScreen || leastCovered(searchOwn, kept) == 0) {
            EXPECT_EQ(searchFrame.size(), searchOwn);
        } else {
            EXPECT_LT(searchFrame.height(), searchOwn.height());
        }
        // Every field and button whole, the last field too.
        for (const QWidget* control :
             {static_cast<QWidget*>(search->SUNPOU), static_cast<QWidget*>(search->CLOSE_BUTTON)}) {
            const QRect r(control->mapTo(search, QPoint(0, 0)), control->size());
            EXPECT_TRUE(search->rect().contains(r))
                << r.y() << "+" << r.height() << " in " << search->height();
        }
        search->close();
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------- a saved size comes back

// The frame the windows are counted with: the platform's own; one assumed
// from creation on; and the usual one guessed while a window is not framed
// yet (the main window hidden behind the statement window gives no other),
// the window manager's lower one once it framed the window.
struct FrameCase {
    const char* what;
    std::optional<QMargins> guessed;
    std::optional<QMargins> framed;
};
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.what;
}

class SavedSize : public ::testing::TestWithParam<FrameCase> {
protected:
    void TearDown() override { controls::assumeFrameMargins(std::nullopt); }
};

// The geometry file's lines.
QStringList geometryIn(const QString& path) {
    return platform::readLinesCp932(path).valueOrDefaults(QStringList());
}

// Every window that keeps its size in a file, opened and closed ten times
// (each time a window made anew that reads the file): the file the same
// after every closing, and the window's outer size at every opening the
// one the file held.
TEST_P(SavedSize, EveryWindowThroughTenOpenings) {
    const FrameCase& frame = GetParam();
    StartedWindow w([](const QString& folder) {
        statement_fixture::addCustomerWithSlipThisMonth(folder);
        store::SqliteDatabase db(folder + "Tamv.tvd");
        for (int i = 0; i < 5; ++i)
            statement_fixture::addCustomer(db, {1002 + i, QString("桜%1").arg(i)});
    });
    controls::assumeFrameMargins(frame.guessed);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.w.get()));
    ScriptedDialogs dialogs;
    w->to_MIRUSOKA("1001");
    ASSERT_EQ(w->KCODE->text(), "1001");

    using Open = std::function<QWidget*(app::ProgramWindows&)>;
    const struct {
        const char* what;
        const char* file;
        Open open;
    } windows[] = {
        {"請求明細書", "KVO.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->SpeedButton111Click();
             return o.statementWindow();
         }},
        {"顧客一覧", "KOKYAKU.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->SpeedButton25Click();
             return o.customerList();
         }},
        {"顧客履歴", "RIREKI.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->SpeedButton31Click();
             return o.history();
         }},
        {"品名検索", "KENSAKU.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->itemSearch.create();
             return o.itemSearch();
         }},
        {"部品", "BUHIN.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->SpeedButton23Click();
             return o.partsWindow();
         }},
        {"売上", "URIAGE.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->SpeedButton45Click();
             return o.slipList();
         }},
        {"集計", "SYUUKEI.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->openSalesTally();
             return o.salesTally();
         }},
        {"年間集計", "NENKAN.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->openAnnualTally();
             return o.annualTally();
         }},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(window.what);
        const QString path = w.folder + window.file;
        QStringList stored;
        QSize shownSize;
        std::unique_ptr<app::ProgramWindows> others;
        for (int opening = 1; opening <= 10; ++opening) {
            SCOPED_TRACE("opening " + std::to_string(opening));
            // Two runs of the program, five openings each: a window is kept
            // through a run. Its first opening in a run guesses the frame;
            // later ones take it from a window that is framed.
            const bool firstInRun = opening == 1 || opening == 6;
            controls::assumeFrameMargins(firstInRun || !frame.framed ? frame.guessed : frame.framed);
            if (firstInRun) others = std::make_unique<app::ProgramWindows>(*w.w);
            QWidget* opened = window.open(*others);
            ASSERT_NE(opened, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
            if (frame.framed) {
                // The window manager tells the frame it gave the window.
                controls::assumeFrameMargins(frame.framed);
                controls::keepFrameInWorkArea(opened);
            }
            // Its own size: a list made smaller beside the slip keeps it.
            const platform::WindowGeometry g = controls::windowGeometry(opened, nullptr);
            if (!stored.isEmpty()) {
                EXPECT_TRUE(stored.contains("[WIDTH]=" + QString::number(g.width)));
                EXPECT_TRUE(stored.contains("[HEIGHT]=" + QString::number(g.height)));
            }
            // The first opening as every later one.
            if (opening == 1) shownSize = opened->size();
            EXPECT_EQ(opened->size(), shownSize);
            opened->close();
            if (opening == 5 || opening == 10) others.reset();
            // The sizes: the place a window made at a place gets is the
            // platform's (this one puts its client area there).
            const QStringList written = geometryIn(path).mid(2);
            ASSERT_GE(written.size(), 4);
            if (!stored.isEmpty()) {
                EXPECT_EQ(written, stored);
            }
            stored = written;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SavedSize,
    ::testing::Values(FrameCase{"platform", std::nullopt, std::nullopt},
                      FrameCase{"assumed", QMargins(4, 30, 4, 4), std::nullopt},
                      FrameCase{"guessedThenFramed", QMargins(4, 30, 4, 4), QMargins(1, 21, 1, 4)}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.what); });

} // namespace

namespace {

// The kana palette stays in front of every lookup window, whichever was
// opened first: one that stands above other windows (部品, 伝票検索) does
// not bury it, and one brought up or activated raises the palette again.
TEST(WindowPlaces, TheKanaPaletteStaysInFrontOfEveryLookupWindow) {
    SlipOnScreen slip;
    StartedWindow& w = slip.w;
    app::ProgramWindows& others = *slip.others;
    const struct {
        const char* what;
        std::function<QWidget*()> open;
    } lookups[] = {
        {"部品",
         [&]() -> QWidget* {
             w->SpeedButton23Click();
             return others.partsWindow();
         }},
        {"伝票検索",
         [&]() -> QWidget* {
             w->SpeedButton28Click();
             return others.slipSearch();
         }},
        {"顧客履歴",
         [&]() -> QWidget* {
             w->SpeedButton31Click();
             return others.history();
         }},
        {"品名検索",
         [&]() -> QWidget* {
             w->itemSearch.create();
             return others.itemSearch();
         }},
    };
    // 部品 before the palette, the others after it.
    QWidget* parts = lookups[0].open();
    shown(parts);
    w->SpeedButton38Click();
    lookup::TF50ON* palette = others.kanaPalette();
    shown(palette);
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.what);
        RaiseLog log;
        log.watch(palette);
        QWidget* window = l.open();
        shown(window);
        log.watch(window);
        QTest::qWait(20);
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            EXPECT_TRUE(palette->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        }
        // Brought up and activated, as a click on it does.
        log.raised.clear();
        window->raise();
        window->activateWindow();
        QTest::qWait(50);
        ASSERT_FALSE(log.raised.isEmpty());
        EXPECT_EQ(log.raised.last(), palette->objectName());
    }
    for (const auto& l : lookups)
        l.open()->close();
    palette->close();
}

} // namespace
