#include "platform/settings_read.h"

#include "platform/file_faults.h"
#include "platform/look.h"
#include "test_support.h"

#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

using platform::SettingsRead;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

// Every key of one use comes from its one read: a later read that fails
// changes nothing of what was read, and a read that failed stands in as
// empty, knows it, and keeps the file from being written over.
TEST(SettingsRead, OneReadGivesEveryKeyAndKnowsWhetherItWasRead) {
    for (const int error : {EIO, EACCES, EPERM, ESTALE, EINTR}) {
        SCOPED_TRACE(error);
        TempFolder dir;
        const QString path = dir.file("URIAGE.ixi");
        writeBytes(path, "[OLD_NUM]=1\r\n[WIDTH]=640\r\n");

        const SettingsRead good = SettingsRead::of(path);
        // The open fails once, as a share's does: a broken-off read is
        // tried again by the door, an open is not.
        int failures = 1;
        platform::setFileFaultHook(
            [&](platform::FileOp op) { return op == platform::FileOp::Open && failures-- > 0 ? error : 0; });
        const SettingsRead bad = SettingsRead::of(path);
        platform::setFileFaultHook({});

        EXPECT_TRUE(good.found());
        EXPECT_FALSE(good.unread());
        EXPECT_EQ(good.value("[OLD_NUM]="), "1");
        EXPECT_EQ(good.value("[WIDTH]="), "640");
        EXPECT_TRUE(good.has("[WIDTH]="));
        EXPECT_FALSE(good.has("[HEIGHT]="));

        EXPECT_FALSE(bad.found());
        EXPECT_FALSE(bad.absent());
        EXPECT_TRUE(bad.unread());
        EXPECT_EQ(bad.value("[OLD_NUM]="), "");
        EXPECT_EQ(bad.cause(), platform::errnoWords(error));
        EXPECT_EQ(bad.origin().path(), path);

        // Later reads of the file answer well; what stood in for the
        // failed one is still refused, and the file keeps its bytes.
        EXPECT_TRUE(SettingsRead::of(path).found());
        const platform::LinesWrite w = platform::writeHeldLines(path, {"[OLD_NUM]=0"}, bad.origin());
        EXPECT_EQ(w.status, platform::LinesWrite::Status::Unread);
        EXPECT_EQ(readBytes(path), "[OLD_NUM]=1\r\n[WIDTH]=640\r\n");
        EXPECT_TRUE(platform::writeHeldLines(path, {"[OLD_NUM]=0"}, good.origin()));
        EXPECT_EQ(readBytes(path), "[OLD_NUM]=0\r\n");
    }
}

TEST(SettingsRead, MissingAndRefusedAreNoFailure) {
    TempFolder dir;
    const SettingsRead missing = SettingsRead::of(dir.file("KENSAKU.ixi"));
    EXPECT_TRUE(missing.absent());
    EXPECT_FALSE(missing.unread());
    EXPECT_EQ(missing.valueOr("[MODE]=", "2"), "2");

    writeBytes(dir.file("real.ixi"), "[MODE]=1\r\n");
    ASSERT_TRUE(QFile::link(dir.file("real.ixi"), dir.file("KENSAKU.ixi")));
    const SettingsRead refused = SettingsRead::of(dir.file("KENSAKU.ixi"));
    EXPECT_TRUE(refused.refused());
    EXPECT_FALSE(refused.unread());
    EXPECT_EQ(refused.value("[MODE]="), "");
    EXPECT_FALSE(refused.cause().isEmpty());
}

// The failure is told once, with the file and why, however often the
// value is copied and asked.
TEST(SettingsRead, AFailedReadIsToldOnceWithItsCause) {
    TempFolder dir;
    const QString path = dir.file("PROXY.ixi");
    writeBytes(path, "[PROXY]=10.0.0.1\r\n");
    platform::setFileFaultHook([](platform::FileOp op) { return op == platform::FileOp::Open ? EIO : 0; });
    const SettingsRead bad = SettingsRead::of(path);
    platform::setFileFaultHook({});
    ASSERT_TRUE(bad.unread());
    ScriptedDialogs dialogs({1});
    const SettingsRead copy = bad;
    EXPECT_TRUE(copy.tellUnread());
    EXPECT_FALSE(bad.tellUnread());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], "設定ファイル [ " + path + " ] を読み込めませんでした。\r\n" +
                                         platform::errnoWords(EIO) +
                                         "\r\n\r\n既定の値で続けます。このファイルは上書きしません。");
    const SettingsRead good = SettingsRead::of(path);
    EXPECT_FALSE(good.tellUnread());
    EXPECT_TRUE(good.unreadNotice().isEmpty());
}

// A file larger than any settings file is a read that failed: named once
// by its read, and nothing made without it replaces it.
TEST(SettingsRead, AFileTooLargeIsAReadThatFailed) {
    TempFolder dir;
    const QString path = dir.file("URIAGE.ixi");
    const QByteArray large = "[OLD_NUM]=1\r\n" + QByteArray(platform::kMaxSettingsFileBytes + 100, 'x');
    writeBytes(path, large);
    ScriptedDialogs dialogs({1});
    const SettingsRead read = SettingsRead::of(path);
    EXPECT_TRUE(read.unread());
    EXPECT_EQ(read.origin().error(), EFBIG);
    EXPECT_TRUE(read.tellUnread());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains("大きすぎるため読み込みません"));
    // Neither what was held nor a write that holds nothing of it replaces it.
    EXPECT_FALSE(platform::writeHeldLines(path, {"[OLD_NUM]=0"}, read.origin()));
    EXPECT_FALSE(platform::writeLinesCp932(path, {"[OLD_NUM]=0"}));
    EXPECT_EQ(readBytes(path), large);
}

} // namespace
