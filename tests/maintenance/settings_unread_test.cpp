// The settings window over files whose read failed once as it opened, and
// read well afterwards: what the window held of such a file stood in for
// it, and none of it is written over the file, whatever the later reads
// answer. The person is told which file was left and why, and asked
// nothing about a change they did not make.
#include "platform/file_faults.h"
#include "platform/look.h"
#include "settings_window_fixture.h"

#include <QLineEdit>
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
class FirstReadOfFails {
public:
    FirstReadOfFails(const QString& name, int error) {
        platform::setFileFaultHook([this, name, error](platform::FileOp op) {
            if (op != platform::FileOp::Read || platform::faultName() != name || failed_) return 0;
            failed_ = true;
            return error;
        });
    }
    ~FirstReadOfFails() { platform::setFileFaultHook({}); }
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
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
