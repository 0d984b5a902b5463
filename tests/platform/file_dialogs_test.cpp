// The program's file dialogs leave nothing in the user's home: Qt's dialog
// writes its history and layout into the user's "QtProject" settings as it
// closes, and those lead nowhere. Every test binary runs with a private
// HOME whose configuration and cache folders are its own.
#include "platform/file_dialogs.h"
#include "test_support.h"

#include <QDir>
#include <QSettings>

using testing_support::answerNextFileDialog;
using testing_support::entriesUnder;
using testing_support::TempFolder;

namespace {

struct Pick {
    const char* description;
    QFileDialog::FileMode mode;
    QFileDialog::AcceptMode accept;
    const char* choice; // in the folder; "" cancels
};

void PrintTo(const Pick& pick, std::ostream* os) {
    *os << pick.description;
}

class FileDialogs : public ::testing::TestWithParam<Pick> {};

TEST_P(FileDialogs, OpenAtTheGivenFolderAndLeaveNothingInHome) {
    const Pick& pick = GetParam();
    TempFolder folder;
    testing_support::writeBytes(folder.file("logo.bmp"), "BM");
    const QStringList homeBefore = entriesUnder(QDir::homePath());

    const auto seen = answerNextFileDialog(*pick.choice ? folder.file(pick.choice) : QString());
    auto dialog = platform::makeFileDialog(nullptr, folder.path(), QString(), pick.mode, pick.accept);
    const QStringList chosen = platform::runFileDialog(*dialog);
    ASSERT_TRUE(seen->shown);
    EXPECT_FALSE(seen->native);
    EXPECT_EQ(seen->folder, QDir(folder.path()).absolutePath());
    EXPECT_EQ(chosen, *pick.choice ? QStringList{folder.file(pick.choice)} : QStringList());

    // A history it would keep.
    dialog->setDirectory(QDir::homePath());
    dialog->setDirectory(QDir::rootPath());
    dialog.reset();
    const QSettings qtOwn(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_TRUE(qtOwn.childGroups().isEmpty()) << qtOwn.childGroups().join(' ').toStdString();
    EXPECT_EQ(entriesUnder(QDir::homePath()), homeBefore);
}

const Pick kPicks[] = {
    {"open cancelled", QFileDialog::ExistingFile, QFileDialog::AcceptOpen, ""},
    {"open chosen", QFileDialog::ExistingFile, QFileDialog::AcceptOpen, "logo.bmp"},
    {"several files cancelled", QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, ""},
    {"save cancelled", QFileDialog::AnyFile, QFileDialog::AcceptSave, ""},
    {"save under a new name", QFileDialog::AnyFile, QFileDialog::AcceptSave, "list.txt"},
};

INSTANTIATE_TEST_SUITE_P(Picks, FileDialogs, ::testing::ValuesIn(kPicks),
                         [](const ::testing::TestParamInfo<Pick>& info) {
                             return testing_support::testNameOf(info.param.description);
                         });

// A file given as the start opens its folder with its name chosen, as the
// export proposes its list's name.
TEST(FileDialogStart, AFileOpensItsFolderWithItsName) {
    TempFolder folder;
    const auto seen = answerNextFileDialog(QString());
    EXPECT_EQ(platform::chooseFileToSave(nullptr, folder.file("顧客データ.txt")), QString());
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->folder, QDir(folder.path()).absolutePath());
    EXPECT_EQ(seen->proposed, QStringList{folder.file("顧客データ.txt")});

    testing_support::writeBytes(folder.file("logo.bmp"), "BM");
    const auto opened = answerNextFileDialog(folder.file("logo.bmp"));
    EXPECT_EQ(platform::chooseFileToOpen(nullptr, folder.file("logo.bmp"), "ビットマップ (*.bmp)"),
              folder.file("logo.bmp"));
    EXPECT_EQ(opened->proposed, QStringList{folder.file("logo.bmp")});
}

// What else of Qt keeps its memory there (the colour dialog's own colours)
// neither reads nor writes it.
TEST(QtSettings, UserScopeLeadsNowhere) {
    platform::keepQtSettingsNowhere();
    const QStringList homeBefore = entriesUnder(QDir::homePath());
    {
        QSettings written(QSettings::UserScope, QStringLiteral("QtProject"));
        written.setValue(QStringLiteral("Qt/customColors/0"), 0x123456);
        written.sync();
    }
    QSettings read(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_FALSE(read.contains(QStringLiteral("Qt/customColors/0")));
    EXPECT_EQ(entriesUnder(QDir::homePath()), homeBefore);
}

} // namespace
