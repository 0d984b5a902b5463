// The settings window's editors and its class-name lists, offscreen.
#include "maintenance/setting_boxes.h"
#include "numbered.h"
#include "platform/shell_open.h"
#include "settings_window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

using maintenance::Box;
using maintenance::ColourBox;
using settings_fixture::cp932Lines;
using settings_fixture::press;
using settings_fixture::SettingsWindow;
using settings_fixture::type;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// In the "caption|text" form that dialogs.shown() gives. dialogs.messages() gives the text alone,
// so the two lists must not be compared with the same strings.
const QString kTimeout = QStringLiteral("確認|タイムアウトしました。\r\n\r\n再度、登録してください。");

// The cast is unchecked, so b must be a box whose control really is a ColourBox; any other box
// makes the later colour calls undefined behaviour.
ColourBox* colourBox(const SettingsWindow& w, Box b) {
    return static_cast<ColourBox*>(w->control(b));
}

// Delivers press and release directly to the widget, so its handler has run by the time this
// returns and the next line may check the result. A null target is a precondition failure, which
// is why looked-up buttons are asserted first where the lookup could miss.
void click(QWidget* target) {
    QTest::mouseClick(target, Qt::LeftButton);
}

// ---------------------------------------------------------------- colours

TEST(SettingsColours, QuestionThenDialog) {
    // One row is one click on a colour button: the colour held before, the answer to the question,
    // what the picker does, and the colour held afterwards.
    struct Case {
        const char* what;
        Box box;
        const char* question;
        // 6 answers yes and lets the picker open; 7 answers no, and the picker must then not be
        // called at all.
        int answer;
        int before;
        std::optional<qint32> chosen; // nothing: the dialog is cancelled
        int after;
    };
    // The white row shows the special case: 16777215 is offered to the picker as 0, and since the
    // picker is cancelled the 0 stays in the box. The change to black is therefore made before the
    // picker opens and is not undone by cancelling. The row with 4 shows that another colour
    // survives a cancel as it was.
    const Case cases[] = {
        {"chosen", Box::KVO_IRO, "印刷時の請求書の色を設定します。", 6, 8388608, 255, 255},
        {"declined: no dialog", Box::NOHIN_IRO, "印刷時の納品書の色を設定します。", 7, 32768, 255, 32768},
        {"cancelled: kept", Box::DATA_IRO, "印刷時の品名・金額などの色を設定します。", 6, 4, std::nullopt, 4},
        {"white, cancelled: black", Box::MEISAI_H_IRO, "印刷時の請求明細書控え色を設定します。", 6, 16777215,
         std::nullopt, 0},
        {"receipt stub", Box::RYOSYUU_H_IRO, "印刷時の領収証(控)色を設定します。", 6, 1, 2, 2},
        {"statement", Box::MEISAI_IRO, "印刷時の請求明細書色を設定します。", 6, 1, 3, 3},
        {"subtotal", Box::SYOKEI_IRO, "印刷時の請求明細書「伝票小計」色を設定します。", 6, 1, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set up before the window, so that a question raised while the window opens would also be
        // met by the script.
        ScriptedDialogs dialogs({c.answer});
        SettingsWindow w;
        colourBox(w, c.box)->setColour(c.before);
        QList<qint32> offered;
        // Takes the place of the picker: the colour comes in by reference as the one to start
        // from, a choice is written back through it, and false means cancelled.
        w->ColorDialog1 = [&](qint32& colour) {
            offered << colour;
            if (!c.chosen) return false;
            colour = *c.chosen;
            return true;
        };
        // Buttons are found by object name, "button_" plus the name in the box's spec, so renaming
        // either one breaks the lookup.
        auto* button = w->findChild<QToolButton*>(QString("button_") + maintenance::boxSpec(c.box).name);
        ASSERT_NE(button, nullptr);
        click(button);
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.question)});
        EXPECT_EQ(offered.size(), c.answer == 6 ? 1 : 0);
        if (!offered.isEmpty()) {
            EXPECT_EQ(offered[0], c.before == 16777215 ? 0 : c.before);
        }
        EXPECT_EQ(colourBox(w, c.box)->colour(), c.after);
    }
}

// These two colours are reached with the right mouse button, on the box or on its label. A new
// window is made for each of the four combinations, so the 77 found at the end cannot be left over
// from the pass before.
TEST(SettingsColours, BoxesAndTheirLabelsOpenTheirEditor) {
    for (const Box b : {Box::RYO_COLOR, Box::JISYA_COLOR}) {
        for (const bool onLabel : {false, true}) {
            SCOPED_TRACE(std::string(maintenance::boxSpec(b).name) + (onLabel ? " label" : " box"));
            ScriptedDialogs dialogs({6});
            SettingsWindow w;
            w->ColorDialog1 = [](qint32& colour) {
                colour = 77;
                return true;
            };
            QWidget* target = onLabel
                                  ? w->findChild<QLabel*>(QString("label_") + maintenance::boxSpec(b).name)
                                  : w->control(b);
            ASSERT_NE(target, nullptr);
            QTest::mouseClick(target, Qt::RightButton);
            EXPECT_EQ(dialogs.messages(), QStringList{b == Box::RYO_COLOR ? "領収証の色を設定します。"
                                                                          : "封筒自社名の色を設定します。"});
            EXPECT_EQ(colourBox(w, b)->colour(), 77);
        }
    }
}

// ---------------------------------------------------------------- pictures and fonts

TEST(SettingsPictures, ChosenPathStaysWholeAndLabelsEmptyTheBox) {
    // Both answers are used by the label clicks near the end: 6 empties the logo box, 7 keeps the
    // pattern box. Choosing a picture asks nothing, so it uses none.
    ScriptedDialogs dialogs({6, 7});
    SettingsWindow w;
    // 45 characters, far over the twelve that can be typed into the logo box, so a path cut to the
    // typing limit would show in the checks below.
    const QString longPath = "/home/someone/pictures/company-logo-large.bmp";
    QStringList offered;
    w->OpenPictureDialog1 = [&](QString& path) {
        offered << path;
        path = longPath;
        return true;
    };
    w.edit(Box::LOGO_NAME)->setText("old.bmp");
    click(w.edit(Box::LOGO_NAME));
    EXPECT_EQ(offered, QStringList{"old.bmp"});
    EXPECT_EQ(w.edit(Box::LOGO_NAME)->text(), longPath);
    click(w.edit(Box::MOYOU_FILE));
    EXPECT_EQ(w.edit(Box::MOYOU_FILE)->text(), longPath);
    // Cancelled: kept.
    w->OpenPictureDialog1 = [](QString&) { return false; };
    click(w.edit(Box::LOGO_NAME));
    EXPECT_EQ(w.edit(Box::LOGO_NAME)->text(), longPath);

    // A click on the label, unlike one on the box, asks whether to stop printing the picture. Yes
    // empties the box; the same question for Label46 is answered no and its path stays.
    click(w->Label91);
    EXPECT_EQ(w.edit(Box::LOGO_NAME)->text(), "");
    click(w->Label46);
    EXPECT_EQ(w.edit(Box::MOYOU_FILE)->text(), longPath);
    EXPECT_EQ(dialogs.messages(), (QStringList{"ロゴマークを印刷しないようにします。",
                                               "領収証内の模様を印刷しないようにします。"}));
}

// Without a stand-in the program's own file dialog opens at the box's file
// and leaves nothing in the home folder.
TEST(SettingsPictures, TheFileDialogStartsAtTheBoxsFileAndLeavesNothingInHome) {
    // OpenPictureDialog1 is deliberately left unset here, which is what brings up the real dialog.
    SettingsWindow w;
    TempFolder pictures;
    testing_support::writeBytes(pictures.file("logo.bmp"), "BM");
    testing_support::writeBytes(pictures.file("new.bmp"), "BM");
    const QStringList homeBefore = testing_support::entriesUnder(QDir::homePath());
    w.edit(Box::LOGO_NAME)->setText(pictures.file("logo.bmp"));
    // The empty choice cancels the dialog, so the box still holds logo.bmp when the second round
    // starts. That is why both rounds expect the same proposed file, and new.bmp appears in the
    // box only after the loop.
    for (const QString& choice : {QString(), pictures.file("new.bmp")}) {
        // Has to be armed before the click, because the lines after the click already expect the
        // dialog to have been shown and answered.
        const auto seen = testing_support::answerNextFileDialog(choice);
        click(w.edit(Box::LOGO_NAME));
        ASSERT_TRUE(seen->shown);
        EXPECT_EQ(seen->folder, QDir(pictures.path()).absolutePath());
        EXPECT_EQ(seen->proposed, QStringList{pictures.file("logo.bmp")});
    }
    EXPECT_EQ(w.edit(Box::LOGO_NAME)->text(), pictures.file("new.bmp"));
    EXPECT_EQ(testing_support::entriesUnder(QDir::homePath()), homeBefore);
}

TEST(SettingsFonts, WithSizeAndNameOnly) {
    ScriptedDialogs dialogs;
    SettingsWindow w;
    QList<std::pair<QString, int>> offered;
    w->FontDialog1 = [&](QString& face, int& size) {
        offered << std::pair{face, size};
        face = "IPAPMincho";
        size = 14;
        return true;
    };
    w.edit(Box::DATA_FONT)->setText("IPAGothic");
    // Text that is no number, to force the fallback: the picker is offered 12 for it, and the
    // picked 14 then replaces the text.
    w.edit(Box::DATA_SIZE)->setText("abc");
    click(w->findChild<QToolButton*>("button_DATA_FONT"));
    EXPECT_EQ(w.edit(Box::DATA_FONT)->text(), "IPAPMincho");
    EXPECT_EQ(w.edit(Box::DATA_SIZE)->text(), "14");
    // Just the size is filled in; the face stays empty and must be offered as an empty string
    // beside the 10.
    w.edit(Box::SUUTI_SIZE)->setText("10");
    click(w->findChild<QToolButton*>("button_SUUTI_FONT"));
    click(w.edit(Box::K_NAME_FONT));
    EXPECT_EQ(w.edit(Box::K_NAME_FONT)->text(), "IPAPMincho");
    // In click order: the stored face with 12 in place of "abc", no face with the stored 10, and
    // no face with 12 for the name-only box.
    EXPECT_EQ(offered, (QList<std::pair<QString, int>>{{"IPAGothic", 12}, {"", 10}, {"", 12}}));
    // Cancelled: kept.
    w->FontDialog1 = [](QString&, int&) { return false; };
    click(w.edit(Box::UBIN_FONT));
    EXPECT_EQ(w.edit(Box::UBIN_FONT)->text(), "");
}

// A face read from the file is written back as read unless another is picked.
TEST(SettingsFonts, FaceReadIsWrittenBackAsRead) {
    // 7 declines storing the set in a profile, 6 closes the notice that it was saved.
    ScriptedDialogs dialogs({7, 6});
    SettingsWindow w([](const QString& folder) {
        // Neither value may be normalised on the way through the window: the size is not a whole
        // number, and the face must not turn into the name of whatever font is used to draw it.
        writeBytes(folder + "PRINT.ixi", cp932Lines({"[社名FONT]=ＭＳＰ ゴシック", "[固定fontSize]=10.5"}));
    });
    w->SpeedButton16Click();
    const QByteArray bytes = readBytes(w.file("PRINT.ixi"));
    EXPECT_TRUE(bytes.contains(platform::toCp932("[社名FONT]=ＭＳＰ ゴシック\r\n")));
    EXPECT_TRUE(bytes.contains(platform::toCp932("[固定fontSize]=10.5\r\n")));
}

// ---------------------------------------------------------------- check boxes

TEST(SettingsChecks, OneOfThreeAndTheA5Boxes) {
    ScriptedDialogs dialogs;
    SettingsWindow w;
    // KIRI_CHK is on when the window opens without a file, so this click also has to switch it
    // off.
    click(w.check(Box::GONYU_CHK));
    EXPECT_TRUE(w.check(Box::GONYU_CHK)->isChecked());
    EXPECT_FALSE(w.check(Box::KIRI_CHK)->isChecked());
    click(w.check(Box::AGE_CHK));
    EXPECT_TRUE(w.check(Box::AGE_CHK)->isChecked());
    EXPECT_FALSE(w.check(Box::GONYU_CHK)->isChecked());
    // A second click on the box that is on switches it off and turns no other on, so the three
    // allow "none", which a radio group would not.
    click(w.check(Box::AGE_CHK));
    for (const Box b : {Box::KIRI_CHK, Box::AGE_CHK, Box::GONYU_CHK})
        EXPECT_FALSE(w.check(b)->isChecked()) << maintenance::boxSpec(b).name;

    // Another exclusive pair: the later click wins and the earlier box goes off.
    click(w.check(Box::SOTO_CHK));
    click(w.check(Box::HIKAZEI_CHK));
    EXPECT_FALSE(w.check(Box::SOTO_CHK)->isChecked());
    EXPECT_TRUE(w.check(Box::HIKAZEI_CHK)->isChecked());

    // Set from code to give the click something to switch off. As with the three above, a further
    // click on the checked box leaves both off.
    w.check(Box::A5_YOKO_CHK)->setChecked(true);
    click(w.check(Box::A5_TATE_CHK));
    EXPECT_TRUE(w.check(Box::A5_TATE_CHK)->isChecked());
    EXPECT_FALSE(w.check(Box::A5_YOKO_CHK)->isChecked());
    click(w.check(Box::A5_TATE_CHK));
    EXPECT_FALSE(w.check(Box::A5_TATE_CHK)->isChecked());
    EXPECT_FALSE(w.check(Box::A5_YOKO_CHK)->isChecked());
}

// ---------------------------------------------------------------- typing

TEST(SettingsTyping, LimitsApplyToTypingOnly) {
    ScriptedDialogs dialogs;
    SettingsWindow w;
    QLineEdit* logo = w.edit(Box::LOGO_NAME);
    logo->setFocus();
    // Fourteen letters are typed and the first twelve stay.
    type(logo, "abcdefghijklmn");
    EXPECT_EQ(logo->text(), "abcdefghijkl");
    // QLineEdit's own maximum length would cut text set from code as well, so the limit has to act
    // on key input alone. Replacing it with setMaxLength would shorten long picture paths read
    // from a file.
    logo->setText("/a/path/longer/than/twelve.bmp");
    EXPECT_EQ(logo->text(), "/a/path/longer/than/twelve.bmp");
    QLineEdit* kazu = w.edit(Box::KAZU_TXT);
    kazu->setFocus();
    // Twenty-one characters, of which twenty stay. The limit counts characters, not the two bytes
    // each of them takes in the file's encoding.
    type(kazu, "一二三四五六七八九十一二三四五六七八九十超");
    EXPECT_EQ(kazu->text().size(), 20);
}

TEST(SettingsTyping, BackupSuffixRefusesFileNameCharacters) {
    ScriptedDialogs dialogs;
    SettingsWindow w;
    QLineEdit* suffix = w.edit(Box::BAK_TXT);
    suffix->setFocus();
    // The four characters / | : ? are dropped and the rest is kept in order. The second byte of 表
    // in cp932 is the code of a backslash, so a filter working on bytes instead of characters
    // would lose it.
    type(suffix, "a/b|c:表?");
    EXPECT_EQ(suffix->text(), "abc表");
}

TEST(SettingsTyping, EnterMovesOnInEditsOnly) {
    ScriptedDialogs dialogs;
    SettingsWindow w;
    // QApplication::focusWidget() reports a widget only while its window is active, so the focus
    // checks below mean nothing before this has taken effect.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.w.get()));
    QLineEdit* name = w.edit(Box::K_NAME);
    name->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), name);
    press(name, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), name);
    QSpinBox* left = w.spin(Box::K_NAMELEFT);
    left->setFocus();
    // Sent to whichever widget holds the focus, as a real key press would be, and the focus must
    // then have left the spin box.
    press(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), left);
    EXPECT_TRUE(w->isVisible()) << "no default button closes the window";
    // In the class-name memo Enter is a new line.
    w->PageControl1->setCurrentIndex(2);
    // Possible only now that the memo's page is in front; a widget on a hidden page does not get
    // the focus.
    w->BUMON_MEMO->setFocus();
    w->BUMON_MEMO->setPlainText("a");
    w->BUMON_MEMO->moveCursor(QTextCursor::End);
    press(w->BUMON_MEMO, Qt::Key_Return, "\r");
    EXPECT_EQ(QApplication::focusWidget(), w->BUMON_MEMO);
    EXPECT_EQ(w->BUMON_MEMO->toPlainText(), "a\n");
    press(w->BUMON_MEMO, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible()) << "Esc does not close the window past its checks";
}

TEST(SettingsTyping, BoxBeingTypedInIsYellow) {
    ScriptedDialogs dialogs;
    SettingsWindow w;
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.w.get()));
    // FUKA is not in this list, so moving there always takes the focus away from the box under
    // test and its colour must go back to white.
    for (const Box b : {Box::YOSIKI2_NOHIN2_TXT, Box::K_NAME, Box::SET_NAME}) {
        QLineEdit* box = w.edit(b);
        box->setFocus();
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::yellow)) << maintenance::boxSpec(b).name;
        w.edit(Box::FUKA)->setFocus();
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white)) << maintenance::boxSpec(b).name;
    }
}

TEST(SettingsTyping, TenthsShowInMillimetres) {
    ScriptedDialogs dialogs;
    SettingsWindow w;
    // The spin box counts in tenths and changes only how they are shown: one step reads "0.1" and
    // -15 reads "-1.5". The settings taken from the screen keep the whole number, -15.
    QSpinBox* tear = w.spin(Box::UpDown31);
    EXPECT_EQ(tear->text(), "0");
    tear->stepUp();
    EXPECT_EQ(tear->text(), "0.1");
    tear->setValue(-15);
    EXPECT_EQ(tear->text(), "-1.5");
    EXPECT_EQ(w->screen().number(Box::UpDown31), -15);
}

TEST(SettingsWebSite, OpensThePageOnYes) {
    for (const bool yes : {true, false}) {
        ScriptedDialogs dialogs({yes ? 6 : 7});
        SettingsWindow w;
        QStringList opened;
        // Catches the address instead of starting a browser on the machine running the test.
        platform::setShellOpenHandler([&](const QString& url) {
            opened << url;
            return true;
        });
        click(w->SpeedButton25);
        // Taken out again before anything else happens, because the handler refers to the local
        // list and would outlive it.
        platform::setShellOpenHandler(nullptr);
        EXPECT_EQ(dialogs.messages(), QStringList{"ソラミナ株式会社のホームページを開きますか？"});
        EXPECT_EQ(opened.size(), yes ? 1 : 0);
        if (yes) {
            EXPECT_TRUE(opened[0].startsWith("https://"));
        }
        EXPECT_TRUE(w->isVisible());
    }
}

// ---------------------------------------------------------------- class names

TEST(SettingsClassNames, DepartmentsCaptionTheButtons) {
    ScriptedDialogs dialogs;
    SettingsWindow w([](const QString& folder) {
        // Exactly twenty names, one for each button, is what lets the list count as unchanged; a
        // shorter one is rewritten when the window opens, as the next test shows.
        writeBytes(folder + "BUMON0.LST", cp932Lines(numbered("部門", 20)));
        writeBytes(folder + "BUMON3.LST", cp932Lines(numbered("ボルト", 20)));
    });
    EXPECT_EQ(w->BUMON[0]->text(), "部門1");
    EXPECT_EQ(w->BUMON[19]->text(), "部門20");
    EXPECT_FALSE(w->BUMON_HENKOU) << "twenty names unchanged: nothing written";
    EXPECT_TRUE(w->SpeedButton2->isChecked());
    // A category list opened and left unchanged keeps the department names.
    w->BUMONClick(3);
    // List n belongs to the button at index n - 1, so list 3 checks BUMON[2].
    EXPECT_EQ(w->BUMON_NO, 3);
    EXPECT_EQ(w->BUMON_MEMO->toPlainText(), numbered("ボルト", 20).join('\n'));
    EXPECT_TRUE(w->BUMON[2]->isChecked());
    w->BUMONClick(5);
    // Still the department's name and not "ボルト3": captions come from list 0 alone, although list 3
    // was in the memo a moment ago.
    EXPECT_EQ(w->BUMON[2]->text(), "部門3");
    EXPECT_EQ(w->BUMON_MEMO->toPlainText(), "");
    EXPECT_FALSE(w->BUMON_HENKOU);
    // A missing list opened is created when left, empty.
    w->SpeedButton3Click();
    // 99 is the state with no list open, and the memo is hidden with it.
    EXPECT_EQ(w->BUMON_NO, 99);
    EXPECT_TRUE(w->BUMON_MEMO->isHidden());
    EXPECT_EQ(readBytes(w.file("BUMON5.LST")), "");
    EXPECT_TRUE(w->BUMON_HENKOU);
}

TEST(SettingsClassNames, EditedDepartmentsAreWrittenWhenLeft) {
    ScriptedDialogs dialogs;
    SettingsWindow w(
        [](const QString& folder) { writeBytes(folder + "BUMON0.LST", cp932Lines({"旧部門"})); });
    // Fewer than twenty lines: rewritten at the first activation already.
    EXPECT_TRUE(w->BUMON_HENKOU);
    EXPECT_EQ(w->BUMON[0]->text(), "旧部門");
    EXPECT_EQ(w->BUMON[1]->text(), "");
    // Twenty-five names go in; the first twenty are written and shown on the buttons, the other
    // five are dropped.
    w->BUMON_MEMO->setPlainText(numbered("部", 25).join('\n') + "\n");
    w->BUMONClick(1);
    EXPECT_EQ(readBytes(w.file("BUMON0.LST")), cp932Lines(numbered("部", 20)));
    EXPECT_EQ(w->BUMON[19]->text(), "部20");
    // Blanks typed around a name are kept.
    w->BUMON_MEMO->setPlainText(" 六角 \n");
    w->SpeedButton2Click();
    // One line and nothing after it: this list is not filled up to twenty, and the blanks around
    // the name are part of it.
    EXPECT_EQ(readBytes(w.file("BUMON1.LST")), cp932Lines({" 六角 "}));
}

TEST(SettingsClassNames, SavingWithTheMemoShownStoresTheList) {
    ScriptedDialogs dialogs({7, 6});
    SettingsWindow w;
    w->BUMONClick(2);
    w->BUMON_MEMO->setPlainText("ナット\nワッシャー");
    // Saving while list 2 is still in the memo has to store that list first and then go back to
    // the departments, or the typed names would be lost.
    w->SpeedButton16Click();
    EXPECT_EQ(readBytes(w.file("BUMON2.LST")), cp932Lines({"ナット", "ワッシャー"}));
    EXPECT_EQ(w->BUMON_NO, 0);
    EXPECT_TRUE(w->SpeedButton2->isChecked());
    EXPECT_EQ(dialogs.messages().last(), "登録しました。");
}

// A list that could not be written stays in the memo, so its names are not lost.
TEST(SettingsClassNames, ListNotWrittenStays) {
    ScriptedDialogs dialogs({6});
    SettingsWindow w(
        [](const QString& folder) { writeBytes(folder + "BUMON0.LST", cp932Lines(numbered("部門", 20))); });
    w->BUMONClick(4);
    w->BUMON_MEMO->setPlainText("新しい名前");
    // This folder marks list 4 as held by another installation. Without it the write would succeed
    // and the test would prove nothing, hence the assertion.
    ASSERT_TRUE(QDir().mkdir(w.file("__BMON_BUSY__4")));
    w->BUMONClick(6);
    EXPECT_EQ(dialogs.shown(), QStringList{kTimeout});
    // The click on list 6 is taken back: number, pressed button and memo all still belong to list
    // 4, so trying again later writes the right names to the right file.
    EXPECT_EQ(w->BUMON_NO, 4);
    EXPECT_TRUE(w->BUMON[3]->isChecked());
    EXPECT_FALSE(w->BUMON[5]->isChecked());
    EXPECT_EQ(w->BUMON_MEMO->toPlainText(), "新しい名前");
    EXPECT_FALSE(QFileInfo::exists(w.file("BUMON4.LST")));
    // Once the other installation is done, leaving writes it.
    QDir().rmdir(w.file("__BMON_BUSY__4"));
    w->BUMONClick(6);
    EXPECT_EQ(readBytes(w.file("BUMON4.LST")), cp932Lines({"新しい名前"}));
    EXPECT_EQ(w->BUMON_NO, 6);
}

TEST(SettingsClassNames, SharedPartsFolderFromNetworkIxi) {
    ScriptedDialogs dialogs;
    testing_support::TempFolder shared;
    writeBytes(shared.file("BUMON0.LST"), cp932Lines(numbered("共有", 20)));
    SettingsWindow w([&](const QString& folder) {
        writeBytes(folder + "NETWORK.ixi", cp932Lines({"[BUHIN_PATH]=" + shared.path()}));
    });
    // The department names exist only in the shared folder, so the caption checked next proves
    // that the lists are read from there.
    EXPECT_EQ(w->PartsFolder, shared.path());
    EXPECT_EQ(w->BUMON[0]->text(), "共有1");
}

TEST(SettingsClassNames, MissingPartsFolderIsToldAtOpening) {
    ScriptedDialogs dialogs({6});
    SettingsWindow w([](const QString& folder) {
        // Names a folder that is never made, and the last check makes sure that opening the window
        // does not make it either.
        writeBytes(folder + "NETWORK.ixi", cp932Lines({"[BUHIN_PATH]=" + folder + "gone/"}));
    });
    // No holder keeps it out: said at once, with the cause.
    EXPECT_EQ(dialogs.shown(),
              QStringList{"確認|[ " + w->PartsFolder + " ] を開けませんでした。\r\nフォルダがありません。"});
    // A missing folder is not worth waiting for, so no pause may be taken before the notice.
    EXPECT_EQ(w.quick.pauses, 0);
    EXPECT_EQ(w->BUMON_NO, 0);
    EXPECT_FALSE(w->BUMON_MEMO->isHidden());
    EXPECT_FALSE(QFileInfo::exists(w.file("gone")));
}

} // namespace
