// The program ends with its main window: closing it, after its questions,
// closes every other window before the database closes, and the event loop
// ends with exit code 0, whichever windows were open.
#include "app/program_windows.h"
#include "lookup/tf50on.h"
#include "lookup/tfkensaku.h"
#include "lookup/tfkokyaku.h"
#include "lookup/tfrireki.h"
#include "lookup/tserch.h"
#include "mainwindow/window_fixture.h"
#include "platform/shell_open.h"
#include "tallies/tfuriage.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <functional>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// A window open when the main window closes.
struct Opened {
    const char* name;
    // Works the main window the way its own controls do; it returns nothing, so the window it
    // brought up has to be fetched through the next member.
    std::function<void(mainwindow::TMIRUSOKA& w)> open;
    // Looks the window up in the program's set of windows. Meant to be asked only after open has
    // run; the test takes a null here as a failure to open.
    std::function<QWidget*(const app::ProgramWindows& others)> window;
};

const Opened kCustomerList{"customer list", [](mainwindow::TMIRUSOKA& w) { w.SpeedButton25Click(); },
                           [](const app::ProgramWindows& o) -> QWidget* { return o.customerList(); }};
const Opened kKanaPalette{"kana palette", [](mainwindow::TMIRUSOKA& w) { w.SpeedButton38Click(); },
                          [](const app::ProgramWindows& o) -> QWidget* { return o.kanaPalette(); }};
const Opened kPartsWindow{"parts window", [](mainwindow::TMIRUSOKA& w) { w.SpeedButton23Click(); },
                          [](const app::ProgramWindows& o) -> QWidget* { return o.partsWindow(); }};
const Opened kSlipSearch{"slip search", [](mainwindow::TMIRUSOKA& w) { w.SpeedButton28Click(); },
                         [](const app::ProgramWindows& o) -> QWidget* { return o.slipSearch(); }};
// Made through itemSearch directly instead of through a button's click handler.
const Opened kItemSearch{"item search", [](mainwindow::TMIRUSOKA& w) { w.itemSearch.create(); },
                         [](const app::ProgramWindows& o) -> QWidget* { return o.itemSearch(); }};
const Opened kHistory{"history",
                      [](mainwindow::TMIRUSOKA& w) {
                          // The code goes in before the click, so the field already holds 999 when
                          // the handler runs.
                          w.KCODE->setText("999");
                          w.SpeedButton31Click();
                      },
                      [](const app::ProgramWindows& o) -> QWidget* { return o.history(); }};

const Opened kSlipList{"slip list", [](mainwindow::TMIRUSOKA& w) { w.SpeedButton45Click(); },
                       [](const app::ProgramWindows& o) -> QWidget* { return o.slipList(); }};

struct EndCase {
    const char* what;
    // Opened in this order. The order in which they go is not compared with it.
    QList<Opened> open;
};

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

// googletest finds this overload by the argument's type and prints the case's name in its
// messages, where it would otherwise dump the struct's bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.what;
}

TEST_P(ProgramEnd, ClosingTheMainWindowClosesTheOthersFirstAndEndsWithZero) {
    const EndCase& c = GetParam();
    // Answers requests to open something in the shell with success, without passing them on. It
    // outlasts this scope, hence the reset in the last line.
    platform::setShellOpenHandler([](const QString&) { return true; });
    StartedWindow w;
    w->show();
    // Set up before the first window is opened, since both the opening and the lookup go through
    // it; declared after w, it is destroyed before it.
    app::ProgramWindows others(*w.w);
    QStringList destroyed;
    // A QPointer turns null when its widget is destroyed, so these can still be asked after the
    // loop has ended.
    QList<QPointer<QWidget>> windows;
    for (const Opened& o : c.open) {
        o.open(*w.w);
        QWidget* window = o.window(others);
        ASSERT_NE(window, nullptr) << o.name;
        ASSERT_TRUE(window->isVisible()) << o.name;
        windows << window;
        // Whether the database was still open when the window went.
        QObject::connect(window, &QObject::destroyed, [&destroyed, &w, name = QString(o.name)] {
            // A non-null DB_CALL() counts as an open database: a history window destroyed while it
            // is open leaves "history before", one destroyed later "history after".
            destroyed << name + (w->DB_CALL() ? " before" : " after");
        });
    }
    // Closing, the backup (which closes the database) and its notice.
    ScriptedDialogs dialogs({6, 6, 6});
    // Queued so that the close happens inside exec(): an exit asked for before the loop runs has
    // no effect, and exec() would then go on waiting.
    QTimer::singleShot(0, w.w.get(), [&w] { w->close(); });
    // A program that does not end is ended here with another code.
    QTimer::singleShot(10000, qApp, [] { QApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);

    // value(0) gives an empty string when no dialog was shown, so the comparison fails instead of
    // reading past the list's end.
    EXPECT_EQ(dialogs.messages().value(0), "終了します。");
    // This gives the recorded names their meaning: had the database stayed open, " before" would
    // be noted whatever the order.
    EXPECT_EQ(w->DB_CALL(), nullptr) << "the backup closed the database";
    QStringList expected;
    for (const Opened& o : c.open)
        expected << QString(o.name) + " before";
    // Both lists are sorted because the order among the other windows is left free. A window that
    // is missing, went twice or went after the database still makes them differ.
    std::sort(expected.begin(), expected.end());
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, expected);
    // Destroyed, not merely hidden.
    for (const QPointer<QWidget>& window : windows)
        EXPECT_TRUE(window.isNull());
    // Covers the main window too, which still exists here because w owns it.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->windowTitle().toStdString();
    platform::setShellOpenHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Windows, ProgramEnd,
                         ::testing::Values(EndCase{"customer list", {kCustomerList}},
                                           EndCase{"kana palette", {kKanaPalette}},
                                           EndCase{"parts window", {kPartsWindow}},
                                           EndCase{"slip search", {kSlipSearch}},
                                           EndCase{"item search", {kItemSearch}},
                                           EndCase{"history", {kHistory}}, EndCase{"slip list", {kSlipList}},
                                           EndCase{"every window",
                                                   {kCustomerList, kKanaPalette, kPartsWindow, kSlipSearch,
                                                    kItemSearch, kHistory, kSlipList}}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             // Test names may hold only letters, digits and underscores, so a name
                             // with a space such as "customer list" cannot be used as it stands.
                             return testing_support::testNameOf(info.param.what);
                         });

// Declining to close keeps every window as it was.
TEST(ProgramEndDeclined, NoToClosingKeepsTheOtherWindows) {
    StartedWindow w;
    w->show();
    app::ProgramWindows others(*w.w);
    w->SpeedButton25Click();
    w->SpeedButton23Click();
    // A single answer, 7, declines the first question.
    ScriptedDialogs dialogs({7});
    // close() returns false when the window refuses the close event, and here it runs directly,
    // with no event loop around it.
    EXPECT_FALSE(w->close());
    // The pointers are asserted first because the visibility checks below go through them.
    ASSERT_NE(others.customerList(), nullptr);
    ASSERT_NE(others.partsWindow(), nullptr);
    EXPECT_TRUE(others.customerList()->isVisible());
    EXPECT_TRUE(others.partsWindow()->isVisible());
    // The backup, which closes the database, must not have run either.
    EXPECT_NE(w->DB_CALL(), nullptr);
}

} // namespace
