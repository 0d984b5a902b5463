// What reaches the header fields on an active offscreen main window: the
// input method kept out of codes and numbers, pastes into the closing day,
// the wheel over header fields and the taxation box's refusal.
#include "controls/string_grid.h"
#include "grid_fixture.h"
#include "test_support.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using grid_fixture::acceptsInputMethod;
using grid_fixture::ActiveWindow;
using grid_fixture::commit;
using grid_fixture::focused;
using grid_fixture::wheel;
using testing_support::ScriptedDialogs;

namespace {

void preedit(QWidget* target, const QString& text) {
    QInputMethodEvent event(text, {});
    QApplication::sendEvent(target, &event);
}

// A key whose text is what an input method left in direct mode sends.
void keyWithText(QWidget* target, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// ---------------------------------------------------------------- input method

struct NoImeField {
    const char* name;
    QLineEdit* mainwindow::TMIRUSOKA::*field;
    const char* commitText;
    const char* expected;
};

void PrintTo(const NoImeField& c, std::ostream* os) {
    *os << c.name;
}

class HeaderNoInputMethod : public ::testing::TestWithParam<NoImeField> {};

TEST_P(HeaderNoInputMethod, FullWidthTextArrivesHalfWidth) {
    const NoImeField& c = GetParam();
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    QLineEdit* field = w.w.get()->*c.field;
    field->clear();
    EXPECT_FALSE(acceptsInputMethod(field));
    EXPECT_TRUE(field->inputMethodHints() & Qt::ImhLatinOnly);
    // The name is typed through the input method, which stays on.
    w->NAME1->setFocus();
    preedit(w->NAME1, "やまだ");
    commit(w->NAME1, "山田");
    field->setFocus();
    ASSERT_EQ(focused(), field);
    // What the input method still sends: a pre-edit is never shown, a
    // commit is typed as the keyboard would have typed it.
    preedit(field, "１");
    EXPECT_EQ(field->text(), "");
    commit(field, QString::fromUtf8(c.commitText));
    EXPECT_EQ(field->text(), QString::fromUtf8(c.expected));
    // Kana and kanji never get in.
    commit(field, "やまだ山田");
    EXPECT_EQ(field->text(), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HeaderNoInputMethod,
    ::testing::Values(
        NoImeField{"PostalCode", &mainwindow::TMIRUSOKA::YUBIN, "１０００００１", "1000001"},
        NoImeField{"Telephone", &mainwindow::TMIRUSOKA::Tel, "０３－１２３４－５６７８", "03-1234-5678"},
        NoImeField{"Fax", &mainwindow::TMIRUSOKA::FAX, "（０３）１２３４", "(03)1234"},
        NoImeField{"Mail", &mainwindow::TMIRUSOKA::MAIL, "ｔａｒｏ＠ｅｘａｍｐｌｅ．ｊｐ", "taro@example.jp"},
        NoImeField{"ClosingDay", &mainwindow::TMIRUSOKA::SIMEBI, "３１日", "31"}),
    [](const ::testing::TestParamInfo<NoImeField>& info) { return std::string(info.param.name); });

TEST(HeaderNoInputMethodKeys, PostalCodeTypedAfterTheName) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    w->NAME1->setFocus();
    commit(w->NAME1, "山田");
    w->YUBIN->setFocus();
    // Plain keys, and keys that carry full-width text.
    QTest::keyClicks(w->YUBIN, "100");
    for (const char* digit : {"０", "０", "０", "１"})
        keyWithText(w->YUBIN, QString::fromUtf8(digit));
    EXPECT_EQ(w->YUBIN->text(), "1000001");
    EXPECT_EQ(w->NAME1->text(), "山田");
}

// ---------------------------------------------------------------- closing day

TEST(HeaderClosingDay, TypedCommittedAndPastedAlike) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    QLineEdit* day = w->SIMEBI;
    day->setFocus();
    QTest::keyClicks(day, "a2x");
    keyWithText(day, "０");
    EXPECT_EQ(day->text(), "20");
    // Ctrl+V keeps the digits and points of the clipboard, as typing would.
    day->clear();
    QGuiApplication::clipboard()->setText("末日 ３1");
    QTest::keyClick(day, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(day->text(), "31");
    day->clear();
    QGuiApplication::clipboard()->setText("毎月25日");
    QTest::keyClick(day, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(day->text(), "25");
    // So does the paste command of the field's menu.
    day->clear();
    QGuiApplication::clipboard()->setText("十5日.");
    bool pasted = false;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) {
            if (a->text().section('\t', 0, 0) != QLineEdit::tr("&Paste")) continue;
            pasted = true;
            a->trigger();
        }
        menu->close();
    });
    emit day->customContextMenuRequested(QPoint(2, 2));
    EXPECT_TRUE(pasted);
    EXPECT_EQ(day->text(), "5.");
    EXPECT_FALSE(day->acceptDrops());
}

// ---------------------------------------------------------------- wheel

TEST(HeaderWheel, OverAHeaderFieldNothingMovesNorTakesTheFocus) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    controls::StringGrid* g = w.grid();
    const QList<QWidget*> over = {w->NAME1, w->NAME2, w->TITLE,  w->FURI,     w->ADD1,
                                  w->YUBIN, w->MAIL,  w->KTANTO, w->TOTALKIN, w->Shape4};
    // While the price of line 5 is being typed.
    w->NAME1->setFocus();
    g->setCurrentCell(7, 5);
    g->setFocus();
    ASSERT_EQ(focused(), w->NumEdit1);
    for (QWidget* field : over) {
        wheel(field, -120);
        wheel(field, 120);
        wheel(field, -120);
        EXPECT_EQ(g->Row(), 5) << field->metaObject()->className();
        EXPECT_EQ(focused(), w->NumEdit1) << field->metaObject()->className();
    }
    // While a header field is being typed in.
    w->TITLE->setFocus();
    for (QWidget* field : over) {
        wheel(field, -120);
        EXPECT_EQ(g->Row(), 5);
        EXPECT_EQ(focused(), w->TITLE);
        EXPECT_FALSE(w->editShowing() || w->numShowing());
    }
    // The grid itself still moves the line.
    wheel(g->viewport(), -120);
    EXPECT_EQ(g->Row(), 6);
    EXPECT_EQ(focused(), w->NumEdit1);
}

// ---------------------------------------------------------------- taxation box

TEST(HeaderTaxation, OneNoticePerClickOnceTheCustomerIsRegistered) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    w->KCODE->setText("1001");
    w->TITLE->setFocus();
    {
        ScriptedDialogs dialogs({6});
        QTest::mouseClick(w->IKKATU, Qt::LeftButton);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().startsWith("顧客登録後はこの項目は変更できません。"));
    }
    EXPECT_EQ(focused(), w->NAME1);
    EXPECT_FALSE(w->IKKATU->view()->isVisible());
    EXPECT_EQ(w->IKKATU->currentIndex(), 0);
    {
        // A double click is refused as a click is.
        ScriptedDialogs dialogs({6});
        QTest::mouseDClick(w->IKKATU, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_FALSE(w->IKKATU->view()->isVisible());
        EXPECT_EQ(focused(), w->NAME1);
    }
    {
        // Arriving by keyboard asks once too.
        ScriptedDialogs dialogs({6});
        w->IKKATU->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(focused(), w->NAME1);
    }
    // Without a customer code the click opens the list and asks nothing.
    w->KCODE->clear();
    {
        ScriptedDialogs dialogs;
        QTest::mouseClick(w->IKKATU, Qt::LeftButton);
        EXPECT_TRUE(w->IKKATU->view()->isVisible());
        w->IKKATU->hidePopup();
    }
}

// Registering a new customer with 一括課税 chosen leaves the taxation box
// with the focus: the focus coming back to it with the window, after the
// boxes of the registration, is no one changing an existing customer's
// taxation and asks nothing. Entering the box once the customer is
// registered does.
TEST(HeaderTaxation, NoNoticeWhileANewCustomerIsRegistered) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    w->NAME1->setText("新規商店");
    w->HIKAZEI->setChecked(true);
    {
        ScriptedDialogs none;
        w->IKKATU->setFocus(Qt::TabFocusReason);
        w->IKKATU->setCurrentIndex(1);
    }
    ASSERT_EQ(focused(), w->IKKATU);
    ScriptedDialogs dialogs({6, 6, 6});
    w->SpeedButton50Click();
    EXPECT_FALSE(w->KCODE->text().isEmpty());
    // A box took the activation and gave it back, as a shown box does.
    QWidget box;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.hide();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.w.get()));
    EXPECT_EQ(focused(), w->IKKATU);
    const QStringList messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[0].startsWith("今までの課税方法と違う"));
    EXPECT_TRUE(messages[1].startsWith("顧客名 [ 新規商店 ] を登録します。"));
    EXPECT_EQ(messages[2], "登録しました。");
}

TEST(HeaderTaxation, NoticeWhenARegisteredCustomersBoxIsEntered) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    w->KCODE->setText("1001");
    w->TITLE->setFocus();
    const struct {
        const char* how;
        Qt::FocusReason reason;
        int notices;
    } cases[] = {{"Tab", Qt::TabFocusReason, 1},
                 {"Shift+Tab", Qt::BacktabFocusReason, 1},
                 {"a move of the window's own", Qt::OtherFocusReason, 1},
                 {"back with the window", Qt::ActiveWindowFocusReason, 0},
                 {"back from a menu", Qt::PopupFocusReason, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ScriptedDialogs dialogs(QList<int>(c.notices, 6));
        QFocusEvent in(QEvent::FocusIn, c.reason);
        QApplication::sendEvent(w->IKKATU, &in);
        ASSERT_EQ(dialogs.messages().size(), c.notices);
        if (c.notices) {
            EXPECT_TRUE(dialogs.messages().first().startsWith("顧客登録後はこの項目は変更できません。"));
        }
    }
}

} // namespace
