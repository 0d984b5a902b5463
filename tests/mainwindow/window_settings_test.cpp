// The main window's settings and list files written by one run and read
// by the next.
#include "controls/string_grid.h"
#include "platform/file_faults.h"
#include "platform/text_file.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <cerrno>

using testing_support::ScriptedDialogs;

namespace {

TEST(WindowSettings, WrittenByOneRunReadByTheNext) {
    testing_support::TempFolder home;
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    platform::writeLinesCp932(folder + "PRINT.ixi", {"[RUI_CHK]=1"});
    platform::writeLinesCp932(folder + "CNT.ixi", {"[CNT]= 7 "});
    ScriptedDialogs dialogs;
    {
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        EXPECT_EQ(w.RUN_COUNTER, 7);
        w.PRN_S->setCurrentIndex(3);
        w.KAKERITU->setText("1.25");
        w.MARUME->setText("2");
        w.PIN = true;
        w.INS_MODE = false;
        w.SG1->setColWidth(6, 44);
        w.NOUHIN->setChecked(true);
        w.A5->setChecked(true);
        w.KEISYOU->setCurrentIndex(1);
        w.Tanto->clear();
        w.Tanto->addItems({"山田", "", "佐藤"});
        w.menuKeys.setShortcut(15, Qt::Key_F3);
        w.stHints[0] = "終了";
        EXPECT_TRUE(w.SET2_KAKIDASI());
        EXPECT_TRUE(w.SEIKYUU_KAKIDASI());
        EXPECT_TRUE(w.COUNTER_KAKIDASI());
        EXPECT_TRUE(w.COMBO_KAKIDASI(w.Tanto, folder + "Tanto.LST"));
        EXPECT_TRUE(w.COMBO_KAKIDASI(w.KEISYOU, folder + "KEISYOU.LST"));
    }
    EXPECT_EQ(testing_support::readBytes(folder + "CNT.ixi"), QByteArray("[CNT]=8\r\n"));
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    EXPECT_EQ(w.PRN_S->currentIndex(), 3);
    EXPECT_EQ(w.KAKERITU->text(), "1.25");
    EXPECT_EQ(w.MARUME->text(), "2");
    EXPECT_TRUE(w.PIN);
    EXPECT_FALSE(w.INS_MODE);
    EXPECT_EQ(w.SG1->colWidth(6), 44);
    EXPECT_EQ(w.SG1->colWidth(1), 20);
    EXPECT_TRUE(w.NOUHIN->isChecked());
    EXPECT_TRUE(w.A5->isChecked());
    EXPECT_FALSE(w.SEIKYUU->isChecked());
    EXPECT_EQ(w.KEISYOU->currentIndex(), 1);
    EXPECT_EQ(w.Tanto->count(), 3);
    EXPECT_EQ(w.Tanto->itemText(2), "佐藤");
    EXPECT_EQ(w.menuKeys.itemOf(Qt::Key_F3), 15);
    EXPECT_EQ(w.menuKeys.itemOf(Qt::Key_F1), -1);
    EXPECT_EQ(w.stHints[0], "終了");
}

TEST(WindowSettings, TypedHonorificIsNoSelection) {
    testing_support::TempFolder home;
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    ScriptedDialogs dialogs;
    {
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        w.KEISYOU->setEditText("先生");
        EXPECT_TRUE(w.SEIKYUU_KAKIDASI());
        // A run in which the update check did not read the counter leaves it.
        w.RUN_COUNTER = -2;
        EXPECT_TRUE(w.COUNTER_KAKIDASI());
    }
    EXPECT_TRUE(testing_support::fileLines(folder + "SEIKYUU.ixi")->contains("[敬称]=-1"));
    EXPECT_FALSE(QFile::exists(folder + "CNT.ixi"));
    mainwindow::TMIRUSOKA w;
    EXPECT_EQ(w.KEISYOU->currentIndex(), -1);
}

// The run counter read at the start's update check is what the close
// writes back one higher: where that read failed, the file keeps its count
// (and the close says so), whatever a later read of it answers.
TEST(WindowSettings, ACounterWhoseReadFailedIsNotWrittenOver) {
    for (const int error : {EIO, EACCES, ESTALE}) {
        SCOPED_TRACE(error);
        testing_support::TempFolder home;
        const QString folder = window_fixture::settingsFolderWithDatabase(home);
        platform::writeLinesCp932(folder + "CNT.ixi", {"[CNT]=7"});
        ScriptedDialogs dialogs;
        mainwindow::TMIRUSOKA w;
        {
            platform::setFileFaultHook([error](platform::FileOp op) {
                return op == platform::FileOp::Open && platform::faultName() == "CNT.ixi" ? error : 0;
            });
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            w.FormActivate();
        }
        EXPECT_EQ(w.RUN_COUNTER, -1);
        // Read well since: the door's own mark of the failure is gone.
        ASSERT_TRUE(platform::readSettingsBytes(folder + "CNT.ixi").found());
        const platform::LinesWrite written = w.COUNTER_KAKIDASI();
        EXPECT_EQ(written.status, platform::LinesWrite::Status::Unread);
        EXPECT_EQ(written.readCause, platform::errnoWords(error));
        EXPECT_EQ(testing_support::readBytes(folder + "CNT.ixi"), QByteArray("[CNT]=7\r\n"));
    }
}

} // namespace
