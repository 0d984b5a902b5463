// A restore's guard and its "same database" are told by the folder itself,
// however a path to it is spelled: the settings folder by another spelling
// is the settings folder, and a folder whose name differs from it only in
// case is another folder.
#include "maintenance/data_maintenance.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

struct FolderCase {
    const char* what;
    const char* databaseFolder; // beside the settings folder "home/": "HOME/", and "linked" leading to "home"
    bool elsewhere;             // another folder than the settings folder
};
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.what;
}

struct Folders {
    TempFolder root;
    QString home = root.file("home/");
    Folders() {
        EXPECT_TRUE(QDir().mkpath(home) && QDir().mkpath(root.file("HOME")));
        EXPECT_TRUE(QFile::link(root.file("home"), root.file("linked")));
    }
};

class DatabaseFolders : public ::testing::TestWithParam<FolderCase> {};

// The settings folder's guard covers a database in it, by any spelling; a
// database elsewhere is guarded in its own folder.
TEST_P(DatabaseFolders, AreGuardedOnceEach) {
    Folders f;
    const QString database = f.root.path() + GetParam().databaseFolder + "Tamv.tvd";
    QStringList guarded;
    int alone = 0;
    bool ran = false;
    store::RegisteredCopy other;
    EXPECT_TRUE(maintenance::whileNoOtherUser(
        [&](const std::function<void()>& work, store::RegisteredCopy*) {
            ++alone;
            work();
            return true;
        },
        [&](const QString& path, const std::function<void()>& work, store::RegisteredCopy*) {
            guarded << path;
            work();
            return true;
        },
        f.home, {database}, [&] { ran = true; }, &other));
    EXPECT_TRUE(ran);
    EXPECT_EQ(alone, 1);
    EXPECT_EQ(guarded, GetParam().elsewhere ? QStringList{database} : QStringList());
}

// Two paths name one database by the file itself where it is there, else
// by the folder itself and the name.
TEST_P(DatabaseFolders, NameOneDatabaseOnlyInOneFolder) {
    Folders f;
    const QString spelled = f.root.path() + GetParam().databaseFolder + "Tamv.tvd";
    EXPECT_EQ(maintenance::sameDatabase(f.home + "Tamv.tvd", spelled).same(), !GetParam().elsewhere);
    writeBytes(f.home + "Tamv.tvd", "a database");
    EXPECT_EQ(maintenance::sameDatabase(f.home + "Tamv.tvd", spelled).same(), !GetParam().elsewhere);
    EXPECT_EQ(maintenance::sameDatabase(f.home + "Tamv.tvd", spelled).different(), GetParam().elsewhere);
    if (GetParam().elsewhere) {
        writeBytes(spelled, "another database");
        EXPECT_TRUE(maintenance::sameDatabase(f.home + "Tamv.tvd", spelled).different());
    }
}

// A path whose look fails (here a link that leads to itself) is neither
// the database nor another: the answer says it cannot tell, naming the
// path and why.
TEST(DatabaseFolders, ALookThatFailsTellsNeitherSameNorOther) {
    Folders f;
    writeBytes(f.home + "Tamv.tvd", "a database");
    const QString loop = f.root.path() + "loop";
    ASSERT_TRUE(QFile::link(loop, loop));
    const platform::Sameness answer = maintenance::sameDatabase(f.home + "Tamv.tvd", loop + "/Tamv.tvd");
    EXPECT_TRUE(answer.unknown());
    EXPECT_TRUE(answer.cause.contains(loop + "/Tamv.tvd")) << answer.cause.toStdString();
    EXPECT_TRUE(answer.cause.contains(platform::errnoWords(ELOOP))) << answer.cause.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DatabaseFolders,
    ::testing::Values(FolderCase{"the settings folder", "home/", false},
                      FolderCase{"a doubled slash", "home//", false}, FolderCase{"a dot", "home/./", false},
                      FolderCase{"a climb back", "HOME/../home/", false},
                      FolderCase{"a link to it", "linked/", false},
                      FolderCase{"a folder whose name differs only in case", "HOME/", true}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

} // namespace
