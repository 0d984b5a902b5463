// The settings window over the real main window: what the main window
// follows at once, and 設定 opening the window the program links to it.
#include "app/program_windows.h"
#include "app/settings_link.h"
#include "controls/string_grid.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

using maintenance::Box;
using maintenance::TSetHanyou;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;

namespace {

QLineEdit* edit(TSetHanyou& s, Box b) {
    return static_cast<QLineEdit*>(s.control(b));
}

QCheckBox* check(TSetHanyou& s, Box b) {
    return static_cast<QCheckBox*>(s.control(b));
}

// A department typed into the open class-name list, 登録 (into the first
// profile too), then the settings window closed: every save that writes
// the open list out.
void saveADepartment(window_fixture::StartedWindow& w) {
    TSetHanyou s(*w.w, app::settingsLinksOf(*w.w));
    s.show();
    s.FormActivate();
    ASSERT_FALSE(s.BUMON_MEMO->isHidden());
    s.BUMON_MEMO->setPlainText("営業部");
    s.SpeedButton16Click();
    s.close();
}

// A folder put at the name of a settings or list file after the start:
// the save that meets it says so in one box that names the file and what
// stands there, however many saves follow.
TEST(SettingsFilesRefused, AFolderAtTheNameIsNamedInOneBox) {
    const struct {
        const char* name;
        bool listOfTheSettingsWindow; // else written as the program closes
    } cases[] = {{"KEISYOU.LST", false},
                 {"SET2.ixi", false},
                 {"SEIKYUU.ixi", false},
                 {"CNT.ixi", false},
                 {"BUMON0.LST", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_fixture::StartedWindow w;
        const QString path = w.folder + c.name;
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkdir(path));
        const QString named = "[ " + path + " ]（フォルダなど、通常のファイルではないもの）\r\n\r\n" +
                              (c.listOfTheSettingsWindow ? "変更を保存できませんでした。"
                                                         : "設定ファイルは保存できませんでした。");
        // The list is written out at the window's opening (the name holds
        // no list of the program's own) and after each save; the program's
        // closing asks "終了します。", then whether to back up (no).
        const QStringList expected =
            c.listOfTheSettingsWindow
                ? QStringList{named, "『 設定1 』を保存しますか？", "登録しました。", "登録しました。"}
                : QStringList{"終了します。", named,
                              "バックアップを開始します。\r\n\r\n『 " + w.folder +
                                  " 』 → 『 BACKUP 』 フォルダに保存します。"};
        ScriptedDialogs dialogs(c.listOfTheSettingsWindow ? QList<int>{6, 6, 6, 6} : QList<int>{6, 6, 7});
        if (c.listOfTheSettingsWindow)
            saveADepartment(w);
        else
            w->close();
        EXPECT_EQ(dialogs.messages(), expected);
        EXPECT_TRUE(QFileInfo(path).isDir());
    }
}

TEST(SettingsOverMainWindow, SavedValuesAreThereAgainAndTheCaptionFollows) {
    ScriptedDialogs dialogs({7, 6, 7});
    window_fixture::StartedWindow w;
    ASSERT_EQ(w->SG1->cells(5, 0), "数量");
    {
        TSetHanyou s(*w.w, app::settingsLinksOf(*w.w));
        s.show();
        s.FormActivate();
        edit(s, Box::K_NAME)->setText("ルメリア商会");
        edit(s, Box::KAZU_TXT)->setText("個数");
        edit(s, Box::NOHIN_TXT)->setText("納品明細");
        s.SpeedButton16Click();
        EXPECT_EQ(w->SG1->cells(5, 0), "個数");
        EXPECT_EQ(w->NOUHIN->text(), "納品明細");
        s.close();
    }
    EXPECT_EQ(dialogs.messages(), (QStringList{"『 設定1 』を保存しますか？", "登録しました。",
                                               "『 設定1 』 の変更を登録しますか？"}));
    EXPECT_TRUE(readBytes(w.folder + "PRINT.ixi").contains(platform::toCp932("[社名]=ルメリア商会\r\n")));

    ScriptedDialogs reopened;
    TSetHanyou again(*w.w, app::settingsLinksOf(*w.w));
    again.show();
    again.FormActivate();
    EXPECT_EQ(edit(again, Box::K_NAME)->text(), "ルメリア商会");
    EXPECT_EQ(edit(again, Box::KAZU_TXT)->text(), "個数");
    EXPECT_EQ(w->SG1->cells(5, 0), "個数");
    // Profile 1 became a copy of the saved file: nothing to ask at closing.
    again.close();
    EXPECT_TRUE(reopened.shown().isEmpty());
}

TEST(SettingsOverMainWindow, ProfileWriteLeavesTheCaptionsReadingSetsThem) {
    ScriptedDialogs dialogs({6});
    window_fixture::StartedWindow w;
    TSetHanyou s(*w.w, app::settingsLinksOf(*w.w));
    s.show();
    s.FormActivate();
    edit(s, Box::TANI_TXT)->setText("ケース");
    check(s, Box::RIEKI_CHK)->setChecked(true);
    EXPECT_EQ(s.SET_TOUROKU(w.folder + "2_PRINT2.ixi"), TSetHanyou::Written::Yes);
    EXPECT_EQ(w->SG1->cells(6, 0), "単位");
    EXPECT_FALSE(w->RIEKI_FLG);
    s.YOMIKOMI("2_PRINT2.ixi");
    EXPECT_EQ(w->SG1->cells(6, 0), "ケース");
    EXPECT_TRUE(w->RIEKI_FLG);
    EXPECT_EQ(w->SG1->cells(11, 0), "利益率");
    s.ALL_CLEAR();
    EXPECT_EQ(w->SG1->cells(6, 0), "単位");
    EXPECT_FALSE(w->RIEKI_FLG);
    EXPECT_EQ(w->SG1->cells(11, 0), "原価率");
}

// 設定 on the main window: the window opens, the default tax mode is
// changed and saved, and the slip on screen follows with its notice.
TEST(SettingsOverMainWindow, DefaultTaxModeChangeReachesTheSlip) {
    ScriptedDialogs dialogs({7, 6, 7, 6});
    window_fixture::StartedWindow w;
    ASSERT_TRUE(w->SOTOZEI->isChecked());
    w->runSettingsWindow = [&] {
        TSetHanyou s(*w.w, app::settingsLinksOf(*w.w));
        s.show();
        s.FormActivate();
        check(s, Box::SOTO_CHK)->setChecked(false);
        check(s, Box::UTI_CHK)->setChecked(true);
        edit(s, Box::K_NAME)->setText("ルメリア商会");
        s.SpeedButton16Click();
        s.close();
    };
    w->SpeedButton1Click();
    EXPECT_TRUE(w->UTIZEI->isChecked());
    EXPECT_EQ(dialogs.messages().last(), "課税方法を内税に変更しました。");
    EXPECT_TRUE(readBytes(w.folder + "PRINT.ixi").contains("[UTI_CHK]=1\r\n"));
}

// The program's own link: 設定 makes the window and shows it modally.
TEST(SettingsOverMainWindow, ProgramLinksTheWindowToItsButton) {
    ScriptedDialogs dialogs({7, 7});
    window_fixture::StartedWindow w;
    app::ProgramWindows others(*w.w);
    QString shownTitle;
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<TSetHanyou*>(QApplication::activeModalWidget());
        if (!modal) return;
        shownTitle = modal->windowTitle();
        modal->FormActivate();
        modal->SpeedButton4Click();
    });
    w->SpeedButton1Click();
    EXPECT_EQ(shownTitle, "各種設定");
    EXPECT_TRUE(QFileInfo::exists(w.folder + "SET.ixi"));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"変更を登録しますか？", "『 設定1 』 の変更を登録しますか？"}));
}

} // namespace
