// The settings window over files whose read failed once as it opened, and
// read well afterwards: what the window held of such a file stood in for
// it, and none of it is written over the file, whatever the later reads
// answer. The person is told which file was left and why, and asked
// nothing about a change they did not make.
#include "first_failure.h"
#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/settings_read.h"
#include "settings_window_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <cerrno>

using maintenance::Box;
using settings_fixture::cp932Lines;
using settings_fixture::SettingsWindow;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::writeBytes;

namespace {

// While one lives, the first read of the file of that name fails with
// error; every other operation goes on.
struct FirstReadOfFails : testing_support::FirstOperationOnFails {
    FirstReadOfFails(const QString& name, int error)
        : NamedFileFaults(name, platform::FileOp::Read, error) {}
};

QString unreadLine(const QString& path, int error) {
    return "[ " + path + " ]（読み込めなかったため、上書きしません）\r\n" + platform::errnoWords(error);
}

const QByteArray kPrint =
    cp932Lines({"[社名]=山田商店", "[住所]=東京都千代田区1-1", "[TEXT1]=毎度ありがとうございます"});

// Each of the window's files, failing at its first read as the window
// opens; the window is then closed unchanged.
TEST(SettingsWindowAfterAFailedRead, ClosingLeavesTheFileAndSaysWhy) {
    struct Case {
        const char* name;
        // The files that must keep their bytes, the failing one first.
        std::map<QString, QByteArray> files;
        // The profile slot "SET.ixi" names.
        int slot;
    };
    const Case cases[] = {
        {"BUMON0.LST", {{"BUMON0.LST", cp932Lines({"電気", "水道", "ガス", "工具"})}}, 1},
        {"PRINT.ixi", {{"PRINT.ixi", kPrint}, {"2_PRINT2.ixi", kPrint}}, 2},
        {"SET.ixi",
         {{"SET.ixi", cp932Lines({"[TOP]=5", "[LEFT]=6", "[WIDTH]=700", "[HEIGHT]=600", "[SELECT_BTN]=1"})}},
         1},
    };
    for (const Case& c : cases) {
        for (const int error : {EIO, ESTALE, EACCES}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(error));
            ScriptedDialogs dialogs({6});
            std::unique_ptr<SettingsWindow> w;
            {
                const FirstReadOfFails fails(c.name, error);
                w = std::make_unique<SettingsWindow>([&c](const QString& folder) {
                    writeBytes(folder + "PRINT.ixi", kPrint);
                    writeBytes(folder + "1_PRINT2.ixi", kPrint);
                    writeBytes(folder + "2_PRINT2.ixi", kPrint);
                    writeBytes(folder + "SET.ixi", cp932Lines({"[SELECT_BTN]=" + QString::number(c.slot)}));
                    for (const auto& [name, bytes] : c.files)
                        writeBytes(folder + name, bytes);
                });
                ASSERT_TRUE(fails.failed());
            }
            SettingsWindow& window = *w;
            EXPECT_EQ(window->SELECT_BTN, c.slot);
            // The other files hold what the window shows: it is closed unchanged.
            if (!c.files.count("PRINT.ixi")) window.settle();
            // Read well now: what the window holds still stood in for it.
            ASSERT_TRUE(platform::readFileBytes(window.file(c.name)).found());
            window->close();
            for (const auto& [name, bytes] : c.files)
                EXPECT_EQ(readBytes(window.file(name)), bytes) << name.toStdString();
            EXPECT_EQ(dialogs.messages(), QStringList{unreadLine(window.file(c.name), error)});
        }
    }
}

// One failed open or read of "NETWORK.ixi" as the window opens, every later
// one good: where the class-name lists are is not known, so none is read
// or written in place of the share's, and no restore goes on without the
// share it must check; the person is told once why as the window opens,
// and again only where what they asked for does not go on. An interrupted
// read is made again and reads well; an interrupted open is a read that
// failed.
TEST(SettingsWindowAfterAFailedRead, NetworkFileNamesNoPartsFolderAndNoShareInItsPlace) {
    for (const platform::FileOp op : {platform::FileOp::Open, platform::FileOp::Read})
        for (const int error : {EIO, EACCES, EPERM, ESTALE, EINTR}) {
            SCOPED_TRACE(std::to_string(int(op)) + " " + std::to_string(error));
            const bool readWell = error == EINTR && op == platform::FileOp::Read;
            testing_support::TempFolder share;
            const QByteArray shared = cp932Lines({"共有の部門"});
            const QByteArray local = cp932Lines({"この設定フォルダの部門"});
            writeBytes(share.file("BUMON0.LST"), shared);
            ScriptedDialogs dialogs(readWell ? QList<int>{} : QList<int>{6, 6, 6});
            std::unique_ptr<SettingsWindow> w;
            {
                const testing_support::FirstOperationOnFails fails("NETWORK.ixi", op, error);
                w = std::make_unique<SettingsWindow>([&](const QString& folder) {
                    writeBytes(folder + "NETWORK.ixi", cp932Lines({"[BUHIN_PATH]=" + share.path()}));
                    writeBytes(folder + "BUMON0.LST", local);
                });
                ASSERT_TRUE(fails.failed());
            }
            SettingsWindow& window = *w;
            const QByteArray network = readBytes(window.file("NETWORK.ixi"));
            window->SpeedButton2Click();
            if (readWell) {
                EXPECT_EQ(window->BUMON_MEMO->toPlainText(), "共有の部門");
                EXPECT_EQ(dialogs.messages(), QStringList());
                continue;
            }
            const QString cause = platform::errnoWords(error);
            QStringList said{platform::unreadSettingsNotice(
                platform::ReadOrigin::failure(window.file("NETWORK.ixi"), error, cause))};
            EXPECT_EQ(window->BUMON_MEMO->toPlainText(), "");
            EXPECT_EQ(dialogs.messages(), said);
            // Names typed are said unsaved, written nowhere.
            window->BUMON_MEMO->setPlainText("新しい部門");
            window->SpeedButton3Click();
            said << "設定ファイル [ " + window.file("NETWORK.ixi") +
                        " ] を読み込めなかったため、部品データの場所が分かりません。\r\n" + cause +
                        "\r\n\r\n変更を保存できませんでした。";
            EXPECT_EQ(dialogs.messages(), said);
            // The restore asks nothing and backs nothing up.
            window->SpeedButton23Click();
            said << "設定ファイル [ " + window.file("NETWORK.ixi") +
                        " ] "
                        "を読み込めなかったため、ネットワークのデータベースを確認できません。リストアしません"
                        "。\r\n" +
                        cause;
            EXPECT_EQ(dialogs.messages(), said);
            EXPECT_FALSE(QFileInfo::exists(window.file("BACKUP")));
            EXPECT_FALSE(window->END_FLG);
            window.settle();
            window->close();
            EXPECT_EQ(dialogs.messages(), said);
            EXPECT_EQ(readBytes(share.file("BUMON0.LST")), shared);
            EXPECT_EQ(readBytes(window.file("BUMON0.LST")), local);
            EXPECT_EQ(readBytes(window.file("NETWORK.ixi")), network);
        }
}

// 登録 and a change of slot over boxes that stood in for "PRINT.ixi" write
// neither it, its copy nor a profile, even after the person typed in them.
TEST(SettingsWindowAfterAFailedRead, SavingBoxesThatStoodInWritesNothing) {
    ScriptedDialogs dialogs({6, 6, 6, 6, 6, 6});
    std::unique_ptr<SettingsWindow> w;
    {
        const FirstReadOfFails fails("PRINT.ixi", ESTALE);
        w = std::make_unique<SettingsWindow>([](const QString& folder) {
            writeBytes(folder + "PRINT.ixi", kPrint);
            writeBytes(folder + "2_PRINT2.ixi", kPrint);
            writeBytes(folder + "SET.ixi", cp932Lines({"[SELECT_BTN]=2"}));
        });
        ASSERT_TRUE(fails.failed());
    }
    SettingsWindow& window = *w;
    EXPECT_EQ(window.edit(Box::K_NAME)->text(), "");
    window.edit(Box::K_NAME)->setText("新しい会社");
    window->SpeedButton16Click();
    EXPECT_EQ(dialogs.messages(), QStringList{unreadLine(window.file("PRINT.ixi"), ESTALE)});
    EXPECT_EQ(readBytes(window.file("PRINT.ixi")), kPrint);
    EXPECT_FALSE(QFileInfo::exists(window.file("PRINT.BAK")));
    // Leaving the slot offers nothing for it and says it was left; the
    // profile of the new slot is read, and what it holds may be stored.
    window->SBClick(1);
    EXPECT_EQ(
        dialogs.messages().mid(1),
        (QStringList{"ファイル [ " + window.file("2_PRINT2.ixi") + " ] を保存できませんでした。\r\n\r\n" +
                         unreadLine(window.file("PRINT.ixi"), ESTALE),
                     "読み込むデータが有りませんが\r\n\r\n表示しているデータをクリアしますか？"}));
    EXPECT_EQ(readBytes(window.file("2_PRINT2.ixi")), kPrint);
    EXPECT_FALSE(QFileInfo::exists(window.file("1_PRINT2.ixi")));
    // The clear values the person asked for stand in for no file.
    window->SpeedButton16Click();
    EXPECT_EQ(dialogs.messages().mid(3),
              (QStringList{"『 設定1 』を保存しますか？", "登録しました。", "登録しました。"}));
    EXPECT_EQ(readBytes(window.file("PRINT.ixi")), maintenance::settingsBytes(window->screen()));
}

} // namespace
