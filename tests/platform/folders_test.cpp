/*
 * Checks the path helpers that name the program's folders and the ones that test or create folders
 * on disk. Folder paths are expected to end in exactly one slash, so that a file name can be
 * appended directly. The settings folder is expected to follow the environment at each call, so
 * its test changes MIRUSOKA_HOME through a scoped override, while the disk checks work inside a
 * temporary folder.
 */
#include "platform/folders.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

using namespace platform;
using testing_support::TempFolder;
using testing_support::writeBytes;

// Sets MIRUSOKA_HOME for one test and puts the old value back.
class HomeOverride {
public:
    explicit HomeOverride(const std::optional<QByteArray>& value) {
        if (qEnvironmentVariableIsSet("MIRUSOKA_HOME")) old_ = qgetenv("MIRUSOKA_HOME");
        if (value)
            qputenv("MIRUSOKA_HOME", *value);
        else
            qunsetenv("MIRUSOKA_HOME");
    }
    ~HomeOverride() {
        if (old_)
            qputenv("MIRUSOKA_HOME", *old_);
        else
            qunsetenv("MIRUSOKA_HOME");
    }

private:
    // Empty when the variable was not set at all, so the destructor unsets it again instead of
    // leaving it set to an empty value.
    std::optional<QByteArray> old_;
};

TEST(Folders, SettingsFolderFollowsMirusokaHome) {
    struct Case {
        std::optional<QByteArray> env;
        QString expected;
    };
    // A set path comes back absolute and cleaned: "/srv//slips/old/../" loses the doubled slash
    // and the climb, giving "/srv/slips/". Unset, empty and blank values all fall back to the
    // folder under the user's home.
    const Case cases[] = {
        {QByteArray("/srv/slips"), "/srv/slips/"},
        {QByteArray("/srv/slips/"), "/srv/slips/"},
        {QByteArray("/srv//slips/old/../"), "/srv/slips/"},
        {QByteArray("relative/here"), QDir::currentPath() + "/relative/here/"},
        {std::nullopt, QDir::homePath() + "/.local/share/mirusoka/"},
        {QByteArray(""), QDir::homePath() + "/.local/share/mirusoka/"},
        {QByteArray("  "), QDir::homePath() + "/.local/share/mirusoka/"},
    };
    const QString before = settingsFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env ? c.env->toStdString() : "(unset)");
        // Lives for one pass of the loop, so each case starts from the original environment and
        // the check after the loop sees it restored.
        HomeOverride home(c.env);
        EXPECT_EQ(settingsFolder(), c.expected);
    }
    EXPECT_EQ(settingsFolder(), before);
}

TEST(Folders, FolderOfAndTrailingSlash) {
    const std::pair<const char*, const char*> folderCases[] = {
        {"/a/b/c.txt", "/a/b/"},    {"c.txt", ""}, {"/c.txt", "/"}, {"a/", "a/"}, {"", ""},
        {"/a/b/諸口.LST", "/a/b/"},
    };
    for (const auto& [path, folder] : folderCases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(folderOf(QString::fromUtf8(path)), QString::fromUtf8(folder));
    }
    // An empty path stays empty, since adding a slash would turn it into the root.
    const std::pair<const char*, const char*> slashCases[] = {
        {"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"/", "/"}, {"a", "a/"},
    };
    for (const auto& [in, out] : slashCases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(withTrailingSlash(in), QString(out));
    }
}

TEST(Folders, FilesAndFoldersOnDisk) {
    TempFolder dir;
    writeBytes(dir.file("five.txt"), "12345");
    writeBytes(dir.file("empty.txt"), "");

    EXPECT_TRUE(directoryExists(dir.path()));
    EXPECT_FALSE(directoryExists(dir.file("five.txt")));
    EXPECT_FALSE(directoryExists(dir.file("missing")));

    EXPECT_TRUE(forceDirectories(dir.file("BACKUP/2026/12/")));
    EXPECT_TRUE(directoryExists(dir.file("BACKUP/2026/12")));
    EXPECT_TRUE(forceDirectories(dir.file("BACKUP"))); // already there
    EXPECT_FALSE(forceDirectories(dir.file("five.txt/sub")));
    // Success means a folder stands there; a file already holding the name is a failure.
    EXPECT_FALSE(forceDirectories(dir.file("five.txt")));
    EXPECT_FALSE(forceDirectories(""));
}

TEST(Folders, SpecialFoldersEndWithASlash) {
    for (const QString& folder : {documentsFolder(), desktopFolder(), settingsFolder()}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(folder.endsWith('/'));
        EXPECT_FALSE(folder.endsWith("//"));
        EXPECT_TRUE(QDir::isAbsolutePath(folder));
    }
}

} // namespace
