// The header fields, clearing the slip and the tax controls on an
// offscreen main window.
#include "controls/string_grid.h"
#include "platform/text_file.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// Both halves go straight to the widget through sendEvent, so no focus or active window is needed
// and the handlers have run by the time this returns. The text is what a field would insert; it
// stays empty for keys such as the arrows.
void pressKey(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Only delivers the event: the application's real focus stays where it was, and no other widget
// gets a FocusOut. A test that moves between fields must therefore call unfocus() on the first one
// itself. The Tab reason matters to the taxation box, which reacts to how the focus came.
void focus(QWidget* w) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w, &in);
}

void unfocus(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

// The close-up handler is called by hand because setCurrentIndex opens no list. In the scripted
// answers 6 is yes and 7 is no. After the refusal the box is back at index 2, the 10 % that goes
// with the date.
TEST(HeaderRate, FiveTenthsRefusedFromReiwaDate) {
    StartedWindow w;
    ScriptedDialogs dialogs({6});
    w->DTP1->setDate(QDate(2020, 4, 1));
    w->ZEI_RITU->setCurrentIndex(0);
    w->ZEI_RITUCloseUp();
    EXPECT_EQ(dialogs.messages(), QStringList{"税率５％には設定できません。"});
    EXPECT_EQ(w->ZEI_RITU->currentIndex(), 2);
    // Rates are kept in hundredths of a percent: 10 % is 1000, and the tax-included factor is
    // 10000 plus the rate, here 11000.
    EXPECT_EQ(w->ZEIRITU, 1000);
    EXPECT_EQ(w->ZEIKOMI_RITU, 11000);
    EXPECT_EQ(w->ZEI_RITU->fill().name(), "#80ff80");
    EXPECT_TRUE(w->EDIT_FLG);
}

// The rows stand on both sides of the two changes of rate, 2014-04-01 and 2019-10-01. Setting the
// date is enough to move the box, the two rate fields, the colour and the date text. One window
// serves all rows, so each row starts from the rate the row before it left.
TEST(HeaderRate, RateByDateTable) {
    struct Case {
        QDate date;
        int index;
        qint64 rate;
        const char* colour;
    } cases[] = {{QDate(2014, 3, 31), 0, 500, "#c1ffff"},
                 {QDate(2014, 4, 1), 1, 800, "#ffffbb"},
                 {QDate(2019, 9, 30), 1, 800, "#ffffbb"},
                 {QDate(2019, 10, 1), 2, 1000, "#80ff80"}};
    StartedWindow w;
    for (const Case& c : cases) {
        w->DTP1->setDate(c.date);
        EXPECT_EQ(w->ZEI_RITU->currentIndex(), c.index) << c.date.toString().toStdString();
        EXPECT_EQ(w->ZEIRITU, c.rate);
        EXPECT_EQ(w->ZEIKOMI_RITU, 10000 + c.rate);
        // QColor::name() gives lower-case hex digits, so the colours in the table have to be
        // written in lower case.
        EXPECT_EQ(w->ZEI_RITU->fill().name(), c.colour);
        // The colour is on screen, left of the rate's text.
        const QImage drawn = w->ZEI_RITU->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(4, drawn.height() / 2).name(), c.colour);
        EXPECT_EQ(w->DATE_TXT->text(), c.date.toString("yyyy年MM月dd日"));
    }
}

TEST(HeaderRate, CalendarCloseAsksBeforeChangingTheRate) {
    const QString question = "現在の消費税は『 10 % 』 ですが『 8 % 』 に変更しますか？";
    struct Case {
        int answer;
        QStringList messages;
    } cases[] = {{6, {question}},
                 // Declining keeps the rate, but the computation then corrects
                 // the box for the date, and the rate fields follow it.
                 {7, {question, "税率８％に設定しました。"}}};
    for (const Case& c : cases) {
        StartedWindow w;
        w->DTP1->setDate(QDate(2020, 1, 1));
        w->DTP1->setDate(QDate(2019, 9, 30)); // the date handler already set 8 %
        // Must follow the dates, whose handler would overwrite it. The box now says 10 % for a day
        // that calls for 8 %, and that mismatch is what closing the calendar asks about.
        w->setRateIndex(2);
        // One answer for each expected message, all 6 except the first, which is the case's own.
        // Declining gives {7, 6}: 7 refuses the question and 6 closes the notice that follows.
        QList<int> answers(c.messages.size(), 6);
        answers[0] = c.answer;
        ScriptedDialogs dialogs(answers);
        w->DTP1CloseUp();
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(w->ZEIRITU, 800);
        EXPECT_EQ(w->ZEI_RITU->currentIndex(), 1);
    }
}

TEST(HeaderRate, CalendarCloseBefore2014IsAlwaysFivePercent) {
    StartedWindow w;
    w->setRateIndex(2);
    // With its signals blocked, the date edit cannot run the date handler, which would set 5 % by
    // itself. The 500 checked below can then come only from DTP1CloseUp.
    w->DTP1->blockSignals(true);
    w->DTP1->setDate(QDate(2010, 1, 1));
    w->DTP1->blockSignals(false);
    ScriptedDialogs dialogs;
    w->DTP1CloseUp();
    EXPECT_EQ(w->ZEIRITU, 500);
    EXPECT_EQ(w->ZEI_RITU->currentIndex(), 0);
}

// The calendar is made only when the mouse first opens it; a day picked in
// it still closes it through the rate check.
TEST(HeaderRate, ADayPickedInTheCalendarChecksTheRate) {
    StartedWindow w;
    w->show();
    w->DTP1->setDate(QDate(2019, 9, 30)); // 8 % by its date
    // Comes after the date for the same reason as above: setting the date would put the box back
    // to 8 % and leave nothing to ask.
    w->setRateIndex(2);
    // The press lands 5 pixels inside the right edge, halfway down the field. It has to come
    // before calendarWidget() is read, since the calendar is made by it.
    QTest::mousePress(w->DTP1, Qt::LeftButton, Qt::NoModifier,
                      QPoint(w->DTP1->width() - 5, w->DTP1->height() / 2));
    QCalendarWidget* calendar = w->DTP1->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    ScriptedDialogs dialogs({6});
    // The same day again: only the check can change the rate.
    emit calendar->clicked(QDate(2019, 9, 30));
    EXPECT_EQ(dialogs.messages(), QStringList{"現在の消費税は『 10 % 』 ですが『 8 % 』 に変更しますか？"});
    EXPECT_EQ(w->ZEIRITU, 800);
    EXPECT_EQ(w->ZEI_RITU->currentIndex(), 1);
}

TEST(HeaderTaxMode, ExternalTaxAsksOncePerReducedLineAndStopsOnNo) {
    StartedWindow w;
    for (int r : {1, 3, 5})
        w->SG1->setCells(3, r, "8");
    w->SG1->setCells(3, 2, "1");
    {
        ScriptedDialogs dialogs({6, 7});
        EXPECT_FALSE(w->SOTOZEIClick());
        EXPECT_EQ(dialogs.messages().size(), 2);
        EXPECT_EQ(w->SG1->cells(3, 1), "8");
        EXPECT_EQ(w->SG1->cells(3, 2), "1");
        EXPECT_FALSE(w->EDIT_FLG);
    }
    ScriptedDialogs dialogs({6, 6, 6});
    EXPECT_TRUE(w->SOTOZEIClick());
    EXPECT_EQ(dialogs.messages(), QStringList(3, "８％消費税のデータが存在しますが、非課税に変更しますか？"));
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(w->SG1->cells(3, r), "") << r;
    EXPECT_TRUE(w->EDIT_FLG);
}

// A slip of 2020-04-01 at 10 % with two reduced-rate lines, computed
// under the tax mode of button and not marked changed.
void showReducedRateSlip(mainwindow::TMIRUSOKA& w, QRadioButton* button) {
    w.show();
    // The date goes before the rate, because its handler sets the rate as well.
    w.DTP1->setDate(QDate(2020, 4, 1));
    w.setRateIndex(2);
    button->setChecked(true);
    const char* lines[][3] = {{"1", "1000", ""}, {"3", "1650", "8"}, {"1", "500", "8"}};
    for (int r = 1; r <= 3; ++r) {
        w.SG1->setCells(2, r, "品物");
        w.SG1->setCells(5, r, lines[r - 1][0]);
        w.SG1->setCells(7, r, lines[r - 1][1]);
        w.SG1->setCells(3, r, lines[r - 1][2]);
    }
    w.Keisan();
    // Cleared last, since filling the slip may have set it. A true found later then comes from the
    // action under test.
    w.EDIT_FLG = false;
}

QStringList marks(const mainwindow::TMIRUSOKA& w) {
    QStringList m;
    for (int r = 1; r <= 3; ++r)
        m << w.SG1->cells(3, r);
    return m;
}

using TaxButton = QRadioButton* mainwindow::TMIRUSOKA::*;

TEST(HeaderTaxMode, ClickOnTheSelectedModeChangesNothing) {
    using W = mainwindow::TMIRUSOKA;
    // The buttons are named by pointer to member because each case builds its own window, and no
    // button exists yet when this table is made.
    const std::pair<const char*, TaxButton> cases[] = {
        {"外税伝票", &W::SOTOZEI}, {"内税伝票", &W::UTIZEI}, {"非課税伝票", &W::HIKAZEI}};
    for (const auto& [name, button] : cases) {
        SCOPED_TRACE(name);
        StartedWindow w;
        ScriptedDialogs dialogs;
        showReducedRateSlip(*w.w, w.w.get()->*button);
        const QStringList before = marks(*w.w);
        const mainwindow::SlipTotals totals = w->totals;
        ASSERT_EQ(before, (QStringList{"", "8", "8"}));
        QRadioButton* b = w.w.get()->*button;
        // Clicking a radio button that is already checked still emits clicked, though nothing
        // toggles, so a handler can run here. The point near the left edge hits the indicator; the
        // default, the middle of the widget, can lie beyond the label.
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, b->height() / 2));
        b->setFocus();
        // The space bar is the second way to click the button, and it needs the real focus set
        // just above.
        QTest::keyClick(b, Qt::Key_Space);
        EXPECT_EQ(dialogs.messages(), QStringList());
        EXPECT_TRUE(b->isChecked());
        EXPECT_EQ(marks(*w.w), before);
        EXPECT_EQ(w->totals.TAX8, totals.TAX8);
        EXPECT_EQ(w->totals.TAX10, totals.TAX10);
        EXPECT_EQ(w->totals.TOTALKIN, totals.TOTALKIN);
        EXPECT_FALSE(w->EDIT_FLG);
    }
}

TEST(HeaderTaxMode, ChangeToExternalTaxOverReducedLines) {
    struct Case {
        const char* name;
        QList<int> answers;
        int questions;
        bool changed;
    } cases[] = {{"yes to both", {6, 6}, 2, true},
                 {"no at the first", {7}, 1, false},
                 {"no at the second", {6, 7}, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartedWindow w;
        showReducedRateSlip(*w.w, w->UTIZEI);
        const mainwindow::SlipTotals before = w->totals;
        // Without some reduced-rate tax to begin with, finding TAX8 at 0 afterwards would prove
        // nothing.
        ASSERT_GT(before.TAX8, 0);
        {
            ScriptedDialogs dialogs(c.answers);
            QTest::mouseClick(w->SOTOZEI, Qt::LeftButton, Qt::NoModifier,
                              QPoint(5, w->SOTOZEI->height() / 2));
            EXPECT_EQ(dialogs.messages(),
                      QStringList(c.questions, "８％消費税のデータが存在しますが、非課税に変更しますか？"));
        }
        EXPECT_EQ(w->EDIT_FLG, c.changed);
        if (c.changed) {
            EXPECT_TRUE(w->SOTOZEI->isChecked());
            EXPECT_EQ(marks(*w.w), (QStringList{"", "", ""}));
            EXPECT_EQ(w->totals.TAX8, 0);
            // Lines that lost their "8" leave TAX8 and fall under the slip's 10 %, so TAX10 grows.
            // The test does not call Keisan() again: the click has to bring the totals up to date.
            EXPECT_GT(w->totals.TAX10, before.TAX10);
        } else {
            // Declined: the slip keeps its mode, marks and totals.
            EXPECT_TRUE(w->UTIZEI->isChecked());
            EXPECT_EQ(marks(*w.w), (QStringList{"", "8", "8"}));
            EXPECT_EQ(w->totals.TAX8, before.TAX8);
            EXPECT_EQ(w->totals.TOTALKIN, before.TOTALKIN);
        }
        // Leaving the slip offers to save it only when it changed.
        ScriptedDialogs dialogs(c.changed ? QList<int>{7} : QList<int>{});
        // True means the slip may be left. That also holds after 7, which declines the saving and
        // not the leaving.
        EXPECT_TRUE(w->offerSaveBeforeLeaving());
        EXPECT_EQ(dialogs.messages(), c.changed ? QStringList{"変更を登録しますか？"} : QStringList());
    }
}

// Index 1 of IKKATU is bulk taxation. Checking another mode first unchecks HIKAZEI; the click
// handler of that mode then has to check it again, with one notice for each attempt.
TEST(HeaderTaxMode, BulkTaxationKeepsNonTaxable) {
    StartedWindow w;
    w->HIKAZEI->setChecked(true);
    w->IKKATU->setCurrentIndex(1);
    ScriptedDialogs dialogs({6, 6});
    w->UTIZEI->setChecked(true);
    w->RadioButton1Click();
    EXPECT_TRUE(w->HIKAZEI->isChecked());
    w->SOTOZEI->setChecked(true);
    w->SOTOZEIClick();
    EXPECT_TRUE(w->HIKAZEI->isChecked());
    EXPECT_EQ(dialogs.messages(), QStringList(2, "「一括課税」の場合は変更できません。"));
}

// Bulk taxation is accepted only while HIKAZEI is checked; otherwise the box goes back to index 0.
// Once it is accepted, both directions warn, and going back to 0 adds a reminder to check the tax
// mode, which is no longer held at non-taxable.
TEST(HeaderTaxMode, BulkTaxationChoice) {
    StartedWindow w;
    {
        ScriptedDialogs dialogs({6});
        w->IKKATU->setCurrentIndex(1);
        w->IKKATUCloseUp();
        EXPECT_EQ(w->IKKATU->currentIndex(), 0);
        EXPECT_EQ(
            dialogs.messages(),
            QStringList{"「一括課税」に変更する場合は「非課税」をチェックして下さい。\r\n\r\n戻ります。"});
    }
    w->HIKAZEI->setChecked(true);
    ScriptedDialogs dialogs({6, 6});
    w->IKKATU->setCurrentIndex(1);
    w->IKKATUCloseUp();
    EXPECT_EQ(w->IKKATU->currentIndex(), 1);
    w->IKKATU->setCurrentIndex(0);
    w->IKKATUCloseUp();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"一括課税を変更した場合は必ず「顧客登録」を実施して下さい。",
                           "一括課税を変更した場合は必ず「顧客登録」を実施して下さい。\r\n\r\n"
                           "また、「外税」「内税」「非課税」の確認をしてください。"}));
}

// A customer code in KCODE is what counts as registered. The notice comes on entering the box,
// before anything is chosen.
TEST(HeaderTaxMode, TaxationLockedOnceTheCustomerIsRegistered) {
    StartedWindow w;
    w->KCODE->setText("1001");
    ScriptedDialogs dialogs({6});
    focus(w->IKKATU);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith("顧客登録後はこの項目は変更できません。"));
}

// HASUU takes the index of the box with or without a customer code. The code only adds the
// reminder, which does not hold the change back.
TEST(HeaderTaxMode, RoundingChangeWarnsForRegisteredCustomer) {
    StartedWindow w;
    {
        ScriptedDialogs dialogs;
        w->ComboBox1->setCurrentIndex(2);
        w->ComboBox1CloseUp();
        EXPECT_EQ(w->HASUU, 2);
    }
    w->KCODE->setText("1001");
    ScriptedDialogs dialogs({6});
    w->ComboBox1->setCurrentIndex(1);
    w->ComboBox1CloseUp();
    EXPECT_EQ(w->HASUU, 1);
    EXPECT_EQ(dialogs.messages(), QStringList{"端数処理を変更する場合は必ず「顧客登録」を実施して下さい。"});
}

// Each box stands where the key would have room to move it: Down from index 0, and Up from index
// 2. The date is read beforehand because it is not fixed by the test.
TEST(HeaderTaxMode, ArrowKeysAndTypingChangeNothing) {
    StartedWindow w;
    ScriptedDialogs dialogs;
    w->ComboBox1->setCurrentIndex(0);
    pressKey(w->ComboBox1, Qt::Key_Down);
    pressKey(w->IKKATU, Qt::Key_Down);
    pressKey(w->ZEI_RITU, Qt::Key_Up);
    pressKey(w->ZEI_RITU, Qt::Key_1, "1");
    const QDate before = w->DTP1->date();
    pressKey(w->DTP1, Qt::Key_Up);
    pressKey(w->DTP1, Qt::Key_1, "1");
    EXPECT_EQ(w->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(w->IKKATU->currentIndex(), 0);
    EXPECT_EQ(w->ZEI_RITU->currentIndex(), 2);
    EXPECT_EQ(w->DTP1->date(), before);
}

TEST(HeaderMark, NonTaxableToggleNeedsAnAmount) {
    StartedWindow w;
    ScriptedDialogs dialogs;
    w->SG1->setCurrentCell(2, 4);
    w->N59Click();
    EXPECT_EQ(w->SG1->cells(3, 4), "");
    EXPECT_FALSE(w->EDIT_FLG);
    w->SG1->setCells(9, 4, "1000");
    w->N59Click();
    EXPECT_EQ(w->SG1->cells(3, 4), "1");
    EXPECT_TRUE(w->EDIT_FLG);
    w->EDIT_FLG = false;
    w->N59Click();
    EXPECT_EQ(w->SG1->cells(3, 4), "");
    EXPECT_TRUE(w->EDIT_FLG);
}

// The rows sit on the first and last days of the eras: 1989-01-07 is 昭和 64 and the next day 平成 1.
// The year is the calendar year minus the era's first year plus 1, so 2026 gives 2026 - 2019 + 1 =
// 8, and it turns on 1 January. Only 令和 writes its first year as 元; the others give "1".
TEST(HeaderEra, EraNameAndYear) {
    struct Case {
        QDate date;
        const char* name;
        const char* year;
    } cases[] = {{QDate(2019, 5, 1), "令和", "元"},   {QDate(2019, 12, 31), "令和", "元"},
                 {QDate(2020, 1, 1), "令和", "2"},    {QDate(2026, 12, 14), "令和", "8"},
                 {QDate(2019, 4, 30), "平成", "31"},  {QDate(1989, 1, 8), "平成", "1"},
                 {QDate(1989, 1, 7), "昭和", "64"},   {QDate(1926, 12, 25), "昭和", "1"},
                 {QDate(1926, 12, 24), "大正", "15"}, {QDate(1912, 7, 29), "明治", "45"}};
    StartedWindow w;
    for (const Case& c : cases) {
        w->DTP1->setDate(c.date);
        w->GET_GENGO();
        EXPECT_EQ(w->GENGOU, c.name) << c.date.toString().toStdString();
        EXPECT_EQ(w->GENGOU_NEN, c.year) << c.date.toString().toStdString();
    }
}

// The hint is real text in the field, so text() returns it and code reading the address has to
// tell the two apart. Entering removes it, and leaving the field empty puts it back in gray.
TEST(HeaderFields, MailPlaceholder) {
    StartedWindow w;
    EXPECT_EQ(w->MAIL->text(), "メールアドレス");
    focus(w->MAIL);
    EXPECT_EQ(w->MAIL->text(), "");
    unfocus(w->MAIL);
    EXPECT_EQ(w->MAIL->text(), "メールアドレス");
    EXPECT_EQ(w->MAIL->palette().color(QPalette::Text), QColor(Qt::gray));
    EXPECT_EQ(w->MAIL->width(), 161);
    focus(w->MAIL);
    w->MAIL->setText(QString(60, 'w'));
    unfocus(w->MAIL);
    // The field is entered again now that it holds a long address: it widens to 300 and shrinks
    // back to 161 when left.
    focus(w->MAIL);
    EXPECT_EQ(w->MAIL->width(), 300);
    EXPECT_EQ(w->MAIL->palette().color(QPalette::Text), QColor(Qt::black));
    unfocus(w->MAIL);
    EXPECT_EQ(w->MAIL->width(), 161);
}

TEST(HeaderFields, FocusColourOnOneFieldAtATime) {
    StartedWindow w;
    const QColor yellow(255, 255, 0);
    focus(w->NAME2);
    EXPECT_EQ(w->NAME2->palette().color(QPalette::Base), yellow);
    // Sent by hand, because focus() on the next field does not take the focus from this one.
    unfocus(w->NAME2);
    focus(w->ADD1);
    EXPECT_EQ(w->NAME2->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(w->ADD1->palette().color(QPalette::Base), yellow);
    // The name drop-down colours the name field it lies under.
    focus(w->NameX);
    EXPECT_EQ(w->NAME1->palette().color(QPalette::Base), yellow);
    unfocus(w->NameX);
    EXPECT_EQ(w->NAME1->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(w->NAME1->width(), 300);
}

// Each key is judged alone, so a, 2, x, 0 leaves "20". Points are not tried here, though the field
// takes them too.
TEST(HeaderFields, ClosingDayTakesDigitsOnly) {
    StartedWindow w;
    w->SIMEBI->setFocus();
    for (const auto& [key, text] : std::initializer_list<std::pair<int, const char*>>{
             {Qt::Key_A, "a"}, {Qt::Key_2, "2"}, {Qt::Key_X, "x"}, {Qt::Key_0, "0"}})
        pressKey(w->SIMEBI, key, text);
    EXPECT_EQ(w->SIMEBI->text(), "20");
}

// The reading exists only in the pre-edit, as the commit carries just the kanji, so the two events
// must come in this order. The reading is added behind what the field already holds, in half-width
// kana: やまだ becomes ﾔﾏﾀﾞ. With customer code 999 the reading field is left alone.
TEST(HeaderFields, NameReadingGoesIntoReadingField) {
    for (const char* code : {"", "1001", "999"}) {
        StartedWindow w;
        w->KCODE->setText(code);
        w->FURI->setText("ｶﾌﾞｼｷｶﾞｲｼｬ");
        QInputMethodEvent preedit("やまだ", {});
        QApplication::sendEvent(w->NAME1, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString("山田");
        QApplication::sendEvent(w->NAME1, &commit);
        EXPECT_EQ(w->NAME1->text(), "山田") << code;
        EXPECT_EQ(w->FURI->text(), QString(code) == "999" ? "ｶﾌﾞｼｷｶﾞｲｼｬ" : "ｶﾌﾞｼｷｶﾞｲｼｬﾔﾏﾀﾞ") << code;
    }
}

// TITLE and KEISYOU are filled as well to show that they are not part of the customer block and
// survive the clearing.
TEST(HeaderFields, CustomerBlockCleared) {
    StartedWindow w;
    for (QLineEdit* e : {w->KCODE, w->NAME1, w->ADD1, w->FURI, w->SIMEBI, w->TITLE})
        e->setText("x");
    w->KEISYOU->setEditText("御中");
    w->KOKYAKU_CLEAR();
    for (QLineEdit* e : {w->KCODE, w->NAME1, w->ADD1, w->FURI, w->SIMEBI})
        EXPECT_EQ(e->text(), "");
    EXPECT_EQ(w->TITLE->text(), "x");
    EXPECT_EQ(w->KEISYOU->currentText(), "御中");
}

// The argument decides: the button passed as sender brings the question, and 7 leaves the slip as
// it was. A null sender clears at once, even with EDIT_FLG set.
TEST(HeaderClear, ButtonAsksOtherCallersDoNot) {
    StartedWindow w;
    w->NAME1->setText("山田商店");
    {
        ScriptedDialogs dialogs({7});
        w->SpeedButton11Click(w->SpeedButton11);
        EXPECT_EQ(dialogs.messages(), QStringList{"白紙に戻します。"});
        EXPECT_EQ(w->NAME1->text(), "山田商店");
    }
    ScriptedDialogs dialogs;
    w->SG1->setCells(2, 3, "品物");
    w->EDIT_FLG = true;
    w->SpeedButton11Click(nullptr);
    EXPECT_EQ(w->NAME1->text(), "");
    EXPECT_EQ(w->SG1->cells(2, 3), "");
    // The grid gets as many rows as fit its height, by integer division, plus 10. A height of 400
    // with rows of 24 would give 16 + 10 = 26.
    EXPECT_EQ(w->SG1->RowCount(), w->SG1->height() / w->SG1->defaultRowHeight() + 10);
    // Column 0 carries the line numbers and row 0 is not a line, so the last row shows RowCount()
    // - 1.
    EXPECT_EQ(w->SG1->cells(0, w->SG1->RowCount() - 1), QString::number(w->SG1->RowCount() - 1));
    EXPECT_EQ(w->MAIL->text(), "メールアドレス");
    EXPECT_FALSE(w->EDIT_FLG);
    EXPECT_TRUE(w->SINKI_FLG);
    EXPECT_EQ(w->DTP1->date(), QDate::currentDate());
}

// Modes are 0 external, 1 included and 2 non-taxable. With no lines both defaults are 0, SOTO_CHK
// wins when UTI_CHK is set too, and a rounding value that is no number counts as 0.
TEST(HeaderClear, DefaultsFromLayoutSettings) {
    struct Case {
        QStringList lines;
        int mode;
        int hasuu;
    } cases[] = {{{}, 0, 0},
                 {{"[UTI_CHK]=1", "[HASUU_CHK]=2"}, 1, 2},
                 {{"[SOTO_CHK]=1", "[UTI_CHK]=1", "[HASUU_CHK]=1"}, 0, 1},
                 {{"[HIKAZEI_CHK]=1", "[HASUU_CHK]=x"}, 2, 0}};
    for (const Case& c : cases) {
        // The file name is appended as it is, so the folder has to end with a separator.
        StartedWindow w(
            [&](const QString& folder) { platform::writeLinesCp932(folder + "PRINT.ixi", c.lines); });
        ScriptedDialogs dialogs;
        // Mode 1 and rounding 2 are set first, so that a default of 0 found afterwards was put
        // there by the clearing and is not left from the start.
        w->UTIZEI->setChecked(true);
        w->ComboBox1->setCurrentIndex(2);
        w->SpeedButton11Click(nullptr);
        EXPECT_EQ(w->taxMode(), c.mode) << c.lines.join(' ').toStdString();
        EXPECT_EQ(w->HASUU, c.hasuu);
        EXPECT_EQ(w->ComboBox1->currentIndex(), c.hasuu);
    }
}

} // namespace
