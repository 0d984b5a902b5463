// The windows on a whole screen of a given size (the test runs on a
// 1920x1080 and on a 1366x768 one): the statement window and the lists
// stand whole inside the work area, frame included, and a list stands
// clear of the fields of the window it serves, or where it covers least.
#include "app/program_windows.h"
#include "controls/window_state.h"
#include "lookup/tfkokyaku.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_file.h"
#include "statements/statement_fixture.h"
#include "statements/tkvo.h"
#include "tallies/tfuriage.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <climits>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

using testing_support::coveredArea;

QRect workArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The least of the fields any place of that size inside the work area covers.
qint64 leastCovered(const QSize& size, const QVector<QRect>& fields) {
    const QRect area = workArea();
    qint64 least = LLONG_MAX;
    for (int x = area.left(); x + size.width() <= area.left() + area.width(); ++x)
        for (int y = area.top(); y + size.height() <= area.top() + area.height(); ++y)
            least = std::min(least, coveredArea(QRect(QPoint(x, y), size), fields));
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

void expectBeside(const QWidget* list, const controls::ServedWindow& served) {
    EXPECT_EQ(coveredArea(list->frameGeometry(), served.fields),
              leastCovered(list->frameGeometry().size(), served.fields))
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

} // namespace
