// Every window the slip opens, on a whole screen of a given size (the test
// runs on 1024x768, 1366x768 and 1920x1080) at each name font size, with
// the main window as large as the screen and the line being filled high,
// in the middle and low: the window lies inside the work area, every
// control of it whole, and clear of what a person reads or types in the
// main window while it is open, whenever a place at its working size is.
#include "app/program_windows.h"
#include "controls/aligned_edits.h"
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
#include "statements/statement_controls.h"
#include "statements/statement_fixture.h"
#include "statements/tkvo.h"
#include "store/zip_dictionary.h"
#include "tallies/tfuriage.h"
#include "test_support.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>

using testing_support::coveredArea;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

QRect workArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QRect onScreen(const QWidget* w) {
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

QVector<QRect> onScreen(const QList<const QWidget*>& widgets) {
    QVector<QRect> rects;
    for (const QWidget* w : widgets)
        if (w->isVisible()) rects << onScreen(w);
    return rects;
}

// Whether a place of that size inside the work area covers none of the
// rectangles. Such a place, moved left and up until it meets one of them
// or the area's edge, has its left and top edges on those lines.
bool clearPlaceExists(const QSize& size, const QVector<QRect>& keep) {
    const QRect area = workArea();
    QVector<int> xs = {area.left()}, ys = {area.top()};
    for (const QRect& r : keep) {
        xs << r.right() + 1;
        ys << r.bottom() + 1;
    }
    for (const int x : xs)
        for (const int y : ys) {
            const QRect place(QPoint(x, y), size);
            if (area.contains(place) && coveredArea(place, keep) == 0) return true;
        }
    return false;
}

// A control is whole when the window shows all of it: it lies inside the
// window, and inside each control that holds it unless that hides it all
// (rows of buttons beyond a panel's chosen height). What a scrolled view
// holds scrolls into view and is not looked at.
void expectEveryControlWhole(const QWidget* window) {
    const QRect inside = window->rect();
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(window) || child->isWindow()) continue;
        bool scrolled = false;
        QRect shown(child->mapTo(window, QPoint(0, 0)), child->size());
        const QRect whole = shown;
        for (const QWidget* p = child->parentWidget(); p && p != window; p = p->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea*>(p)) scrolled = true;
            shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        }
        if (scrolled || shown.isEmpty()) continue;
        EXPECT_TRUE(inside.contains(whole) && shown == whole)
            << window->windowTitle().toStdString() << ": " << child->metaObject()->className() << " "
            << child->objectName().toStdString() << " at " << whole.x() << "," << whole.y() << " "
            << whole.width() << "x" << whole.height() << ", shown " << shown.width() << "x" << shown.height()
            << ", in a window " << inside.width() << "x" << inside.height();
    }
}

// 部品 at whatever height it was given shows every class button of its
// bars (four rows unless the person chose fewer), each whole.
void expectEveryClassButtonShown(const lookup::TFBUHIN& parts) {
    for (const auto* buttons : {&parts.BUMON_BTN, &parts.BUHIN_BTN})
        for (const QToolButton* b : *buttons) {
            const QRect r(b->mapTo(&parts, QPoint(0, 0)), b->size());
            EXPECT_TRUE(b->isVisibleTo(&parts) && parts.rect().contains(r) &&
                        b->parentWidget()->rect().contains(b->geometry()))
                << "部品 " << parts.height() << " high: a class button at " << r.y();
        }
}

// What a window opened for the slip must leave in view.
struct Keep {
    QVector<QRect> rects;
    // The least size the window takes for it (its own when it is not made
    // smaller).
    QSize smallest;
};

void expectWholeAndClear(const QWidget* window, const Keep& keep) {
    const QRect frame = window->frameGeometry();
    const std::string title = window->windowTitle().toStdString();
    EXPECT_TRUE(workArea().contains(frame))
        << title << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    expectEveryControlWhole(window);
    if (clearPlaceExists(keep.smallest, keep.rects)) {
        EXPECT_EQ(coveredArea(frame, keep.rects), 0) << title << " at " << frame.x() << "," << frame.y()
                                                     << " " << frame.width() << "x" << frame.height();
    }
}

// A window the slip opens stays in front of the window it serves (the main
// window or another kept window): the window manager keeps a window of a
// dialog's kind that is transient for that window above it. Its modality
// stays its own.
void expectInFrontOf(const QWidget* window, const QWidget* owner,
                     Qt::WindowModality modality = Qt::NonModal) {
    const std::string title = window->windowTitle().toStdString();
    ASSERT_NE(window->windowHandle(), nullptr) << title;
    EXPECT_EQ(window->windowHandle()->transientParent(), owner->windowHandle()) << title;
    EXPECT_EQ(window->windowType(), Qt::Dialog) << title;
    EXPECT_EQ(window->windowModality(), modality) << title;
}

// The working size a window declares, frame included; its own size when it
// declares none.
QSize smallestOf(const QWidget* window) {
    const QSize smallest = controls::smallestUsableSize(window);
    return (smallest.isValid() ? smallest : window->size()) + controls::frameExtent(window);
}

// Customers whose readings begin with ア and サ, and one slip this month.
void customersAndSlip(const QString& folder, int nameFontSize) {
    statement_fixture::addCustomerWithSlipThisMonth(folder);
    store::SqliteDatabase db(folder + "Tamv.tvd");
    db.execSQL("UPDATE kokyaku SET furi='ｱｲｳ' WHERE kcode=1001");
    for (int i = 0; i < 30; ++i)
        statement_fixture::addCustomer(db, {1002 + i, QString("桜%1").arg(i)});
    ASSERT_TRUE(platform::writeLinesCp932(folder + "SET2.ixi",
                                          {QStringLiteral("[SG_FONT_SIZE]=%1").arg(nameFontSize)}));
}

class WindowsWhole : public ::testing::TestWithParam<int> {};

TEST_P(WindowsWhole, BesideTheSlipAndEveryControlWhole) {
    const int points = GetParam();
    StartedWindow w([points](const QString& folder) { customersAndSlip(folder, points); });
    ASSERT_EQ(QFontInfo(w->nameFieldFont()).pointSize(), points);
    ScriptedDialogs dialogs;
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.w.get()));
    app::ProgramWindows others(*w.w);
    w->to_MIRUSOKA("1001");
    ASSERT_EQ(w->KCODE->text(), "1001");

    const QList<const QWidget*> customer = w->customerFields();
    const QList<const QWidget*> header = customer + w->slipHeaderFields();
    const QList<const QWidget*> kinds = w->slipKindFields();
    ASSERT_TRUE(kinds.contains(w->NOUHIN) && kinds.contains(w->IRAI) && kinds.contains(w->A5));
    ASSERT_TRUE(w->slipHeaderFields().contains(w->TITLE));

    struct Opened {
        const char* what;
        std::function<QWidget*()> open;
        // What it leaves in view besides the line being filled, when it
        // adds to or replaces the slip.
        QList<const QWidget*> keep;
        bool line;
    };
    const Opened windows[] = {
        {"顧客履歴",
         [&] {
             w->SpeedButton31Click();
             return others.history();
         },
         header, true},
        {"部品",
         [&] {
             w->SpeedButton23Click();
             return others.partsWindow();
         },
         header, true},
        {"伝票検索",
         [&] {
             w->SpeedButton28Click();
             return others.slipSearch();
         },
         header, true},
        {"品名検索",
         [&] {
             w->itemSearch.create();
             return others.itemSearch();
         },
         header, true},
        {"顧客一覧",
         [&] {
             w->SpeedButton25Click();
             return others.customerList();
         },
         customer + kinds, false},
        {"50音",
         [&] {
             w->SpeedButton38Click();
             return others.kanaPalette();
         },
         header, false},
        {"売上",
         [&] {
             w->SpeedButton45Click();
             return others.slipList();
         },
         customer, false},
    };

    const int lastLine = w->SG1->RowCount() - 1;
    for (const int line : {1, 8, lastLine}) {
        SCOPED_TRACE("line " + std::to_string(line));
        w->SG1->setCurrentCell(2, line);
        const QRect lineRect = w->currentLineOnScreen();
        ASSERT_FALSE(lineRect.isEmpty());
        for (const Opened& o : windows) {
            SCOPED_TRACE(o.what);
            QWidget* window = o.open();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            QVector<QRect> keep = onScreen(o.keep);
            if (o.line) keep << lineRect;
            expectWholeAndClear(window, {keep, smallestOf(window)});
            expectInFrontOf(window, w.w.get());
            if (window == others.partsWindow()) expectEveryClassButtonShown(*others.partsWindow());
            window->close();
        }

        // The postal picker waits for its pick: looked at once it waits.
        SCOPED_TRACE("郵便番号辞書");
        QList<store::ZipEntry> hits;
        for (int i = 0; i < 30; ++i)
            hits << store::ZipEntry{QStringLiteral("100%1").arg(i, 4, 10, QLatin1Char('0')),
                                    QStringLiteral("東京都千代田区丸の内%1丁目").arg(i)};
        EXPECT_TRUE(testing_support::whileModalWaits(
            [&] { w->openPostalPicker(hits); },
            [&](QDialog* picker) {
                expectWholeAndClear(picker, {onScreen(customer), smallestOf(picker)});
                expectInFrontOf(picker, w.w.get(), Qt::ApplicationModal);
            }));
    }

    // The statement window fills the screen's width at most, every amount
    // box and button inside it; its customer list keeps its amounts and
    // months in view.
    SCOPED_TRACE("請求");
    w->SpeedButton111Click();
    statements::TKVO* kvo = others.statementWindow();
    ASSERT_NE(kvo, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(kvo));
    expectWholeAndClear(kvo, {{}, smallestOf(kvo)});
    expectInFrontOf(kvo, w.w.get());
    // Amounts made narrower for the screen stay as wide as the period box:
    // a larger figure is drawn condensed, still readable.
    for (const statements::AmountBox* amount : kvo->KIN)
        EXPECT_GE(amount->width(), kvo->DATE1->width());
    kvo->SpeedButton111->click();
    lookup::TFKOKYAKU* list = others.customerList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    expectWholeAndClear(list, {onScreen(kvo->fieldsKeptInView()), smallestOf(list)});
    expectInFrontOf(list, kvo);
    // A customer picked, the statement window takes the keys and the list
    // stays in front of it for the next pick.
    kvo->takeCustomer("1001");
    QTest::qWait(20);
    ASSERT_EQ(kvo->KCODE->text(), "1001");
    EXPECT_TRUE(list->isVisible());
    expectInFrontOf(list, kvo);
    kvo->close();
    EXPECT_FALSE(list->isVisible());
    // Opened from the slip again: in front of the main window.
    w->SpeedButton25Click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    expectInFrontOf(list, w.w.get());
    list->close();
}

// Every field of a window whose fields scroll inside it stands whole in
// the part it shows.
void expectFieldsInView(const QWidget* window) {
    const auto* scroll = window->findChild<const QAbstractScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QWidget* view = scroll->viewport();
    const QRect shown(view->mapTo(window, QPoint(0, 0)), view->size());
    for (const QWidget* field : view->findChildren<QWidget*>()) {
        // The scrolled content itself is as large as all of them.
        if (!field->isVisibleTo(window) || field->parentWidget() == view) continue;
        const QRect r(field->mapTo(window, QPoint(0, 0)), field->size());
        EXPECT_TRUE(shown.contains(r))
            << window->windowTitle().toStdString() << ": " << field->metaObject()->className() << " at "
            << r.y() << ", " << r.height() << " high, in a view " << shown.height() << " high";
    }
}

// A list already open goes beside the line it serves now, opened again
// for another line or following the line as it moves; the kana palette
// never throws the customer list over the slip's header; a window made
// lower keeps every field and row whole.
TEST_P(WindowsWhole, ListsFollowTheLineAndThePaletteThrowsNothingOverTheHeader) {
    const int points = GetParam();
    StartedWindow w([points](const QString& folder) { customersAndSlip(folder, points); });
    ScriptedDialogs dialogs;
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.w.get()));
    app::ProgramWindows others(*w.w);
    w->to_MIRUSOKA("1001");
    const QList<const QWidget*> header = w->customerFields() + w->slipHeaderFields();
    auto kept = [&](int line) {
        w->SG1->setCurrentCell(2, line);
        return onScreen(header) << w->currentLineOnScreen();
    };

    SCOPED_TRACE("品名検索");
    kept(1);
    w->itemSearch.create();
    QWidget* items = others.itemSearch();
    ASSERT_NE(items, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(items));
    const QVector<QRect> line8 = kept(8);
    w->itemSearch.refresh();
    w->itemSearch.show();
    expectWholeAndClear(items, {line8, smallestOf(items)});
    items->close();

    SCOPED_TRACE("部品");
    kept(2);
    w->SpeedButton23Click();
    lookup::TFBUHIN* parts = others.partsWindow();
    ASSERT_NE(parts, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parts));
    const QVector<QRect> line3 = kept(3);
    expectWholeAndClear(parts, {line3, smallestOf(parts)});
    expectEveryClassButtonShown(*parts);
    const bool lower = controls::windowGeometry(parts, nullptr).height >
                       parts->height() + controls::frameExtent(parts).height();
    if (lower) {
        EXPECT_EQ(parts->SG2->viewport()->height() % parts->SG2->verticalHeader()->defaultSectionSize(), 0)
            << "no row cut";
    }
    parts->close();

    SCOPED_TRACE("伝票検索");
    for (const int line : {1, 8}) {
        kept(line);
        w->SpeedButton28Click();
        lookup::TSERCH* search = others.slipSearch();
        ASSERT_NE(search, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(search));
        expectFieldsInView(search);
        search->close();
    }

    SCOPED_TRACE("顧客一覧 and 50音");
    kept(1);
    w->SpeedButton25Click();
    lookup::TFKOKYAKU* list = others.customerList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    const QVector<QRect> fieldsFilled = onScreen(header + w->slipKindFields());
    const qint64 coveredBefore = coveredArea(list->frameGeometry(), fieldsFilled);
    w->SpeedButton38Click();
    lookup::TF50ON* palette = others.kanaPalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    QTest::qWait(20);
    // Never thrown over more of the header the palette fills and of its own
    // fields than where it stood; clear of them and of the palette where a
    // place allows.
    EXPECT_TRUE(workArea().contains(list->frameGeometry()));
    EXPECT_LE(coveredArea(list->frameGeometry(), fieldsFilled), coveredBefore)
        << "顧客一覧 at " << list->frameGeometry().x() << "," << list->frameGeometry().y();
    QVector<QRect> clearOf = fieldsFilled;
    clearOf << palette->frameGeometry();
    expectWholeAndClear(list, {clearOf, smallestOf(list)});
    palette->close();
    list->close();
}

INSTANTIATE_TEST_SUITE_P(NameFontSizes, WindowsWhole, ::testing::Values(9, 10, 11),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "pt";
                         });

} // namespace
