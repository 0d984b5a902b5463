// A window's place is the person's: every window that keeps its place and
// size in a file, moved and resized by the person as a window manager does
// it, comes back where and as large as they left it, opened again in the
// same run and after a restart (a new window reading the file). The test
// runs on 1024x768 and 1366x768 screens.
#include "app/list_openers.h"
#include "app/program_windows.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/tfbuhin.h"
#include "lookup/tfkensaku.h"
#include "lookup/tfkokyaku.h"
#include "lookup/tfrireki.h"
#include "lookup/tserch.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_file.h"
#include "statements/statement_fixture.h"
#include "statements/tkvo.h"
#include "tallies/tfuriage.h"
#include "tallies/tsyuukei.h"
#include "tallies/tsyuukei2.h"
#include "test_support.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

QRect workArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The window manager puts the frame at outer: the window's client area
// inside it, no smaller than the window's least size.
QRect personPlaces(QWidget* window, const QRect& outer) {
    const QMargins m = controls::frameMargins(window);
    window->setGeometry(outer.marginsRemoved(m));
    QTest::qWait(20);
    return controls::outerRect(window);
}

struct Frame {
    const char* what;
    std::optional<QMargins> margins;
};
void PrintTo(const Frame& c, std::ostream* os) {
    *os << c.what;
}

class PersonsPlace : public ::testing::TestWithParam<Frame> {
protected:
    void SetUp() override { controls::assumeFrameMargins(GetParam().margins); }
    void TearDown() override { controls::assumeFrameMargins(std::nullopt); }
};

TEST_P(PersonsPlace, EveryWindowComesBackWhereAndAsLargeAsThePersonLeftIt) {
    StartedWindow w(statement_fixture::addCustomersForLists);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.w.get()));
    ScriptedDialogs dialogs;
    w->to_MIRUSOKA("1001");
    ASSERT_EQ(w->KCODE->text(), "1001");
    w->SG1->setCurrentCell(2, 1);

    // Below whatever a list leaves in view in the main window.
    int fieldsBottom = w->currentLineOnScreen().bottom();
    for (const QWidget* f : w->customerFields() + w->slipHeaderFields() + w->slipKindFields())
        fieldsBottom = std::max(fieldsBottom, f->mapToGlobal(QPoint(0, f->height() - 1)).y());

    using Open = std::function<QWidget*(app::ProgramWindows&)>;
    const struct {
        const char* what;
        const char* file;
        Open open;
        // The person can make it narrower (a window as wide as its contents
        // cannot), lower (one that keeps only its place cannot).
        bool narrower;
        bool lower;
        // It serves the main window's fields, and is placed clear of them.
        bool beside;
    } windows[] = {
        {"請求明細書", "KVO.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->SpeedButton111Click();
             return o.statementWindow();
         },
         true, true, false},
        {"顧客一覧", "KOKYAKU.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->SpeedButton25Click();
             return o.customerList();
         },
         true, true, true},
        {"顧客履歴", "RIREKI.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->SpeedButton31Click();
             return o.history();
         },
         true, true, true},
        {"品名検索", "KENSAKU.ixi", list_openers::itemSearch(*w.w), true, true, true},
        {"部品", "BUHIN.ixi", list_openers::partsWindow(*w.w), false, true, true},
        {"伝票検索", "SERCHFORM.ixi", list_openers::slipSearch(*w.w), false, false, true},
        {"売上", "URIAGE.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->SpeedButton45Click();
             return o.slipList();
         },
         true, true, true},
        {"集計", "SYUUKEI.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->openSalesTally();
             return o.salesTally();
         },
         true, true, false},
        {"年間集計", "NENKAN.ixi",
         [&](app::ProgramWindows& o) -> QWidget* {
             w->openAnnualTally();
             return o.annualTally();
         },
         true, true, false},
    };
    const QRect area = workArea();
    for (const auto& window : windows) {
        SCOPED_TRACE(window.what);
        auto others = std::make_unique<app::ProgramWindows>(*w.w);
        QWidget* opened = window.open(*others);
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));

        // Moved towards the bottom right, below the fields it leaves in
        // view, and made narrower and lower.
        const QRect was = controls::outerRect(opened);
        QSize size = was.size() - QSize(window.narrower ? 40 : 0, window.lower ? 60 : 0);
        const int top = window.beside ? fieldsBottom + 8 : area.top() + 12;
        size = size.boundedTo(QSize(area.width() - 16, area.bottom() + 1 - top - 4))
                   .expandedTo(opened->minimumSize() + controls::frameExtent(opened));
        const QRect wanted(QPoint(area.right() + 1 - size.width() - 9, top), size);
        QRect left = personPlaces(opened, wanted);
        ASSERT_TRUE(area.contains(left)) << text(left);
        EXPECT_EQ(left.topLeft(), wanted.topLeft()) << text(left);
        EXPECT_NE(left.topLeft(), was.topLeft()) << "moved";
        if (window.narrower) {
            EXPECT_LT(left.width(), was.width()) << text(left);
        }
        if (window.lower) {
            EXPECT_LT(left.height(), was.height()) << text(left);
        }
        opened->close();

        // Where the frame counted is not the platform's (it frames nothing),
        // a window made anew at a place gets its client area there: only
        // the sizes are compared then.
        const bool placesTold = !GetParam().margins;
        const auto expectAsLeft = [&](const QWidget* window) {
            const QRect now = controls::outerRect(window);
            if (placesTold) {
                EXPECT_EQ(text(now), text(left));
            } else {
                EXPECT_EQ(now.size(), left.size()) << text(now) << " for " << text(left);
            }
        };
        SCOPED_TRACE("opened again");
        opened = window.open(*others);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
        QTest::qWait(20);
        expectAsLeft(opened);
        // Moved once more in the same run: the place the restart finds.
        left = personPlaces(opened, left.translated(-20, 4));
        ASSERT_TRUE(area.contains(left)) << text(left);
        opened->close();
        others.reset();

        SCOPED_TRACE("after a restart");
        if (placesTold) {
            const QStringList stored =
                platform::readLinesCp932(w.folder + window.file).valueOrDefaults(QStringList());
            EXPECT_TRUE(stored.contains("[LEFT]=" + QString::number(left.left())));
            EXPECT_TRUE(stored.contains("[TOP]=" + QString::number(left.top())));
        }
        others = std::make_unique<app::ProgramWindows>(*w.w);
        opened = window.open(*others);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
        QTest::qWait(20);
        expectAsLeft(opened);
        opened->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, PersonsPlace,
                         ::testing::Values(Frame{"none", std::nullopt},
                                           Frame{"framed", QMargins(4, 30, 4, 4)}),
                         [](const ::testing::TestParamInfo<Frame>& info) {
                             return std::string(info.param.what);
                         });

} // namespace

// A list the program placed beside the line it serves (made lower to stand
// below it) and then moved a little by the person, clear of that line,
// comes back exactly where it was left, opened again in the same run, and
// its file holds what stood on the screen. Moved down past the work area's
// bottom, it comes back at that place made lower. (After a restart under a
// real window manager: window_manager_test; a platform that frames nothing
// puts a window made anew off its place by the frame it tells.)
class ListsMovedALittle : public ::testing::Test {
protected:
    // The main window shown on a slip at a line far down: the lists are
    // made lower to stand below it.
    void SetUp() override {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.w.get()));
        dialogs.emplace();
        w->to_MIRUSOKA("1001");
        w->SG1->setCurrentCell(2, 4);
    }

    StartedWindow w{statement_fixture::addCustomersForLists};
    std::optional<ScriptedDialogs> dialogs;
};

QRect storedRect(const QString& path) {
    const QStringList lines = platform::readLinesCp932(path).valueOrDefaults(QStringList());
    auto value = [&](const QString& key) {
        for (const QString& line : lines)
            if (line.startsWith(key)) return line.mid(key.size()).toInt();
        return -1;
    };
    return {value("[LEFT]="), value("[TOP]="), value("[WIDTH]="), value("[HEIGHT]=")};
}

TEST_F(ListsMovedALittle, ComeBackWhereThePersonLeftThemToThePixel) {
    QVector<QRect> fields = {w->currentLineOnScreen()};
    for (const QWidget* f : w->customerFields() + w->slipHeaderFields())
        fields << QRect(f->mapToGlobal(QPoint(0, 0)), f->size());

    const QRect area = workArea();
    for (const list_openers::List& list : list_openers::kLists) {
        // Its file keeps its place alone.
        const bool placeOnly = list.open == list_openers::slipSearch;
        for (const QPoint by : {QPoint(0, 15), QPoint(15, 0)}) {
            SCOPED_TRACE(std::string(list.what) + " moved by " + std::to_string(by.x()) + "," +
                         std::to_string(by.y()));
            // Each case from the list's place of its own: no file yet.
            QFile::remove(w.folder + list.file);
            auto others = std::make_unique<app::ProgramWindows>(*w.w);
            QWidget* opened = list.open(*w.w)(*others);
            ASSERT_NE(opened, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
            // A person moves it while the program still looks again at
            // where it stands (for a window manager that frames it late),
            // and the program's last look comes after the move.
            QTest::qWait(300);
            const QRect was = controls::outerRect(opened);
            ASSERT_TRUE(area.contains(was)) << text(was);
            const platform::WindowGeometry own = controls::windowGeometry(opened, nullptr);
            EXPECT_LT(was.height(), own.height) << "made lower";
            const QRect left = personPlaces(opened, was.translated(by));
            ASSERT_EQ(text(left), text(was.translated(by)));
            QTest::qWait(controls::kLastFramedLookMs + 200);
            ASSERT_EQ(text(controls::outerRect(opened)), text(left)) << "where the person left it";
            ASSERT_EQ(testing_support::coveredArea(left, fields), 0);
            opened->close();
            const QString path = w.folder + list.file;
            const QRect stored = storedRect(path);
            EXPECT_EQ(stored.topLeft(), left.topLeft()) << text(stored) << " for " << text(left);
            // Its own size, which the program made lower: the person only moved it.
            if (!placeOnly) {
                EXPECT_EQ(stored.size(), QSize(own.width, own.height))
                    << text(stored) << " for " << text(left);
            }
            for (int opening = 0; opening < 3; ++opening) {
                opened = list.open(*w.w)(*others);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
                QTest::qWait(20);
                const QRect now = controls::outerRect(opened);
                EXPECT_EQ(now.topLeft(), left.topLeft()) << text(now) << " for " << text(left);
                EXPECT_TRUE(area.contains(now)) << text(now);
                // As large as left, made lower only where that passes the
                // area's bottom (its last row whole).
                EXPECT_EQ(now.width(), left.width()) << text(now);
                if (area.contains(left)) {
                    EXPECT_EQ(now.height(), left.height()) << text(now);
                } else {
                    EXPECT_GT(now.height(), area.bottom() + 1 - now.top() - 40) << text(now);
                }
                opened->close();
                EXPECT_EQ(text(storedRect(path)), text(stored)) << "the file keeps what the person left";
            }
        }
    }
}

// The client area of the first window shown while it watches, as the
// window is shown, before anything of the window's own placed it.
class FirstShown : public QObject {
public:
    explicit FirstShown(QRect& shown) : shown_(shown) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && !shown_.isValid() && o->isWidgetType() &&
            static_cast<QWidget*>(o)->isWindow())
            shown_ = static_cast<QWidget*>(o)->geometry();
        return false;
    }

private:
    QRect& shown_;
};

// A window manager that answers late can apply, after the program placed a
// list beside the line, the size the program asked for before that placing,
// where it stood then or at a place of the window manager's choosing. That
// is no move of the person's: the program's later looks put the list back
// beside the line, as large as it placed it.
TEST_F(ListsMovedALittle, AnOldPlaceAWindowManagerAppliesLateIsPutRight) {
    QVector<QRect> fields = {w->currentLineOnScreen()};
    // Where it stood then, or at a place the window manager chose itself.
    for (const list_openers::List& list : list_openers::kLists)
        for (const QPoint chosen : {QPoint(0, 0), QPoint(0, 15)}) {
            SCOPED_TRACE(std::string(list.what) + " put " + std::to_string(chosen.y()) + " px lower");
            auto others = std::make_unique<app::ProgramWindows>(*w.w);
            // Where the list stands as it is shown, before the program places it.
            QRect asShown;
            FirstShown watch(asShown);
            QWidget* opened = list.open(*w.w)(*others);
            ASSERT_NE(opened, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
            // Its width follows its columns just after it is shown.
            QTest::qWait(50);
            const QRect placed = controls::outerRect(opened);
            ASSERT_TRUE(asShown.isValid());
            ASSERT_NE(opened->geometry(), asShown) << "placed beside the line";
            ASSERT_EQ(testing_support::coveredArea(placed, fields), 0) << text(placed);
            QTest::qWait(100);
            opened->setGeometry(asShown.translated(chosen));
            QTest::qWait(controls::kLastFramedLookMs + 200);
            EXPECT_EQ(text(controls::outerRect(opened)), text(placed));
            opened->close();
        }
}
