#include "platform/text_file.h"

#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/settings_read.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::readFileBytes;
using platform::readLinesCp932;
using platform::splitLines;
using platform::writeLinesCp932;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

TEST(TextFile, SplitLinesAtEveryKindOfLineEnd) {
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb", {"a", "b"}}, // last line without a line end
        {"a", {"a"}},
        {"\r\n", {""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}}, // empty lines in the middle are kept
        {"a\r\n\r\n", {"a", ""}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR are two line ends
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(splitLines(c.bytes), c.lines);
    }
}

TEST(TextFile, WritesCp932WithCrLfAfterEveryLine) {
    TempFolder dir;
    const QString path = dir.file("list.LST");
    ASSERT_TRUE(writeLinesCp932(path, {QString::fromUtf8("諸口"), QString::fromUtf8("ｼｮｸﾁ"), "", "A"}));
    EXPECT_EQ(readBytes(path).toHex(), QByteArray("8f948cfb0d0abcaeb8c10d0a0d0a410d0a"));

    // Rewriting replaces the whole content, a shorter one leaves no tail.
    ASSERT_TRUE(writeLinesCp932(path, {"x"}));
    EXPECT_EQ(readBytes(path), QByteArray("x\r\n"));

    ASSERT_TRUE(writeLinesCp932(path, {}));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(readBytes(path), QByteArray());
}

TEST(TextFile, ReadsLinesBackFromCp932) {
    TempFolder dir;
    const QString path = dir.file("a.ixi");
    writeBytes(path, QByteArray::fromHex("8f948cfb0d0a0d0abcaeb8c10a41"));
    const auto lines = readLinesCp932(path);
    ASSERT_TRUE(lines.found());
    EXPECT_EQ(lines.value(), QStringList({QString::fromUtf8("諸口"), "", QString::fromUtf8("ｼｮｸﾁ"), "A"}));

    const QStringList written = {QString::fromUtf8("一行目"), "", QString::fromUtf8("〒100-0001 ﾃｽﾄ")};
    ASSERT_TRUE(writeLinesCp932(path, written));
    EXPECT_EQ(readLinesCp932(path).value(), written);
}

TEST(TextFile, MissingFilesAreNotThereAndFoldersNoFile) {
    TempFolder dir;
    EXPECT_TRUE(readFileBytes(dir.file("none.txt")).absent());
    EXPECT_TRUE(readLinesCp932(dir.file("none.txt")).absent());
    EXPECT_TRUE(readFileBytes(dir.file("nowhere/none.txt")).absent());
    // A folder stands there: no file to read, and no "nothing there".
    EXPECT_TRUE(readFileBytes(dir.path()).failed());

    writeBytes(dir.file("empty.txt"), {});
    const auto empty = readFileBytes(dir.file("empty.txt"));
    ASSERT_TRUE(empty.found());
    EXPECT_TRUE(empty.value().isEmpty());
}

TEST(TextFile, WriteUnderARegularFileFails) {
    // A parent that is a file stops the write even for root.
    TempFolder dir;
    writeBytes(dir.file("plain"), "data");
    EXPECT_FALSE(writeLinesCp932(dir.file("plain/list.LST"), {"a"}));
    EXPECT_FALSE(writeLinesCp932(dir.file("missing/list.LST"), {"a"}));
    EXPECT_EQ(readBytes(dir.file("plain")), QByteArray("data"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"plain"});
}

// A list holding text that CP932 cannot hold is not written at all, and
// the write says which line and character stopped it.
TEST(TextFile, UnencodableTextIsRefusedNotWrittenAsQuestionMarks) {
    TempFolder dir;
    const QString path = dir.file("Tanto.LST");
    ASSERT_TRUE(writeLinesCp932(path, {QString::fromUtf8("山田")}));
    const QStringList lines{QString::fromUtf8("佐藤"), QString::fromUtf8("𠮷田"), QString::fromUtf8("髙橋😀")};
    const platform::LinesWrite w = platform::writeLinesCp932Checked(path, lines);
    EXPECT_FALSE(w);
    EXPECT_EQ(w.status, platform::LinesWrite::Status::Unencodable);
    EXPECT_EQ(w.path, path);
    EXPECT_EQ(w.line, QString::fromUtf8("𠮷田"));
    EXPECT_EQ(w.character, QString::fromUtf8("𠮷"));
    EXPECT_FALSE(writeLinesCp932(path, lines));
    EXPECT_EQ(readBytes(path), QByteArray("\x8e\x52\x93\x63\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Tanto.LST"});

    EXPECT_EQ(platform::writeFailureNotice(w),
              QString::fromUtf8("「𠮷」は保存できない文字です。\r\n\r\n[ 𠮷田 ]\r\n\r\nファイル [ ") + path +
                  QString::fromUtf8(" ] を保存できませんでした。"));
    // Of a settings line the notice names the value, not the key.
    const platform::LinesWrite setting = platform::writeLinesCp932Checked(
        dir.file("SET2.ixi"), {"[Top]=1", QString::fromUtf8("[ヒント1]=𠮷の字")});
    EXPECT_EQ(setting.status, platform::LinesWrite::Status::Unencodable);
    EXPECT_TRUE(platform::writeFailureNotice(setting).startsWith(
        QString::fromUtf8("「𠮷」は保存できない文字です。\r\n\r\n[ 𠮷の字 ]\r\n\r\n")));
    EXPECT_FALSE(QFile::exists(dir.file("SET2.ixi")));
}

TEST(TextFile, FailedWriteIsTold) {
    TempFolder dir;
    writeBytes(dir.file("plain"), "data");
    const platform::LinesWrite w = platform::writeLinesCp932Checked(dir.file("plain/list.LST"), {"a"});
    EXPECT_EQ(w.status, platform::LinesWrite::Status::Failed);
    // With why: a folder of that name is a file.
    EXPECT_EQ(w.error, ENOTDIR);
    EXPECT_EQ(platform::writeFailureNotice(w), QString::fromUtf8("ファイル [ ") + dir.file("plain/list.LST") +
                                                   QString::fromUtf8(" ] を保存できませんでした。\r\n") +
                                                   platform::errnoWords(ENOTDIR, true));
    EXPECT_TRUE(platform::writeLinesCp932Checked(dir.file("list.LST"), {"a"}));
}

// A write the system refused keeps its error: the line that names the
// file says why, whether the new name or the write failed, and where
// nothing stood at the name to write over in place.
TEST(TextFile, AFailedWriteSaysWhy) {
    const struct {
        platform::FileOp failing;
        bool there;
    } cases[] = {{platform::FileOp::Create, false},
                 {platform::FileOp::Rename, true},
                 {platform::FileOp::Rename, false}};
    for (const auto& c : cases) {
        for (const int error : {ENOSPC, EIO, EACCES}) {
            SCOPED_TRACE(testing::Message() << int(c.failing) << " " << c.there << " " << error);
            TempFolder dir;
            const QString path = dir.file("KEISYOU.LST");
            if (c.there) writeBytes(path, "old\r\n");
            platform::setFileFaultHook([&](platform::FileOp op) { return op == c.failing ? error : 0; });
            const platform::LinesWrite w = platform::writeLinesCp932Checked(path, {"new"});
            platform::setFileFaultHook({});
            EXPECT_EQ(w.status, platform::LinesWrite::Status::Failed);
            EXPECT_EQ(w.error, error);
            EXPECT_EQ(platform::unwrittenFileLine(w),
                      "[ " + path + " ]\r\n" + platform::errnoWords(error, true));
            EXPECT_EQ(QFile::exists(path), c.there);
        }
    }
}

// The line naming a file not written looks at what stands there, to tell
// another's file; a look that cannot tell says nothing of whose it is: the
// write's own cause is named, else the look's, never "読み取れないもの".
TEST(TextFile, ALineWhoseLookFailsNamesACause) {
    TempFolder dir;
    const QString path = dir.file("KEISYOU.LST");
    writeBytes(path, "old\r\n");
    for (const int writeError : {0, ENOSPC}) {
        for (const int lookError : {EIO, ESTALE, EACCES}) {
            SCOPED_TRACE(testing::Message() << writeError << " " << lookError);
            platform::setFileFaultHook(
                [&](platform::FileOp op) { return op == platform::FileOp::Look ? lookError : 0; });
            const QString line = platform::unwrittenFileLine(path, writeError);
            platform::setFileFaultHook({});
            EXPECT_EQ(line, "[ " + path + " ]\r\n" +
                                (writeError ? platform::errnoWords(writeError, true)
                                            : platform::errnoWords(lookError)));
        }
    }
}

// A write that fails at any of its steps names the error of that step, not
// of the clearing up after it.
TEST(TextFile, FailedWriteNamesTheErrorOfItsStep) {
    for (const platform::FileOp step :
         {platform::FileOp::Create, platform::FileOp::Write, platform::FileOp::Rename}) {
        TempFolder dir;
        writeBytes(dir.file("list.LST"), "old\r\n");
        platform::setFileFaultHook([step](platform::FileOp op) { return op == step ? ENOSPC : 0; });
        const platform::LinesWrite w = platform::writeLinesCp932Checked(dir.file("list.LST"), {"new"}, true);
        platform::setFileFaultHook({});
        EXPECT_EQ(w.status, platform::LinesWrite::Status::Failed) << int(step);
        EXPECT_EQ(w.error, ENOSPC) << int(step);
        EXPECT_TRUE(platform::writeFailureNotice(w).endsWith(platform::errnoWords(ENOSPC, true)))
            << int(step);
        EXPECT_EQ(readBytes(dir.file("list.LST")), "old\r\n") << int(step);
    }
}

// Makes every file write beyond a few bytes fail (as a full disk would),
// which works for root too; restores the limit when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

TEST(TextFile, FailedWriteLeavesTheOldFileWhole) {
    TempFolder dir;
    const QString path = dir.file("settings.ixi");
    ASSERT_TRUE(writeLinesCp932(path, {"old", "content"}));
    const QStringList longLines(200, QString::fromUtf8("新しい内容の行"));
    {
        FileSizeLimit limit(16);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(writeLinesCp932(path, longLines));
    }
    EXPECT_EQ(readBytes(path), QByteArray("old\r\ncontent\r\n"));
    // No half-written temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{"settings.ixi"});

    ASSERT_TRUE(writeLinesCp932(path, longLines));
    EXPECT_EQ(readLinesCp932(path).value(), longLines);
}

// A program file's name that is a link, or a file with a second name, is
// not the program's own: every reader takes it as missing (the defaults),
// the start names it, and a write replaces the name with a file of its
// own, the other file untouched.
TEST(TextFile, AProgramFileWithAnotherNameReadsAsMissing) {
    TempFolder dir, outside;
    writeBytes(outside.file("theirs.ixi"), "[N]=theirs\r\n");
    writeBytes(dir.file("SET2.ixi"), "[N]=mine\r\n");
    ASSERT_TRUE(QFile::link(outside.file("theirs.ixi"), dir.file("PRINT.ixi")));
    ASSERT_TRUE(QFile::link(outside.file("gone.ixi"), dir.file("CNT.ixi")));
    ASSERT_EQ(::link(QFile::encodeName(outside.file("theirs.ixi")).constData(),
                     QFile::encodeName(dir.file("Tanto.LST")).constData()),
              0);
    ASSERT_TRUE(QFile::link(outside.file("theirs.ixi"), dir.file("notes.txt")));
    writeBytes(dir.file("SET.ixi.Backup"), "a person's copy");

    struct Case {
        const char* name;
        bool own;
    };
    for (const Case& c : {Case{"SET2.ixi", true}, Case{"PRINT.ixi", false}, Case{"CNT.ixi", false},
                          Case{"Tanto.LST", false}, Case{"none.ixi", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(c.name);
        EXPECT_EQ(platform::isOwnFile(path).value(), c.own);
        EXPECT_EQ(readFileBytes(path).found(), c.own);
        EXPECT_EQ(readLinesCp932(path).found(), c.own);
        EXPECT_EQ(platform::readSettingsBytes(path).found(), c.own);
        EXPECT_EQ(platform::SettingsRead::of(path).value("[N]="), c.own ? "mine" : "");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("B.set"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("a.ls2")).constData(), 0644), 0);
    const testing_support::NotTextFile notText(dir.path(), "x\xff.ixi", "");
    const auto lines = [&dir] {
        QStringList out;
        for (const platform::ForeignEntry& e : platform::foreignProgramFiles(dir.path()).value())
            out << e.line().mid(platform::withTrailingSlash(dir.path()).size());
        return out;
    };
    const QStringList named{"B.set（フォルダなど、通常のファイルではないもの）",
                            "CNT.ixi（別の場所へのリンク）",
                            "PRINT.ixi（別の場所へのリンク）",
                            "Tanto.LST（別の名前があるファイル）",
                            "a.ls2（フォルダなど、通常のファイルではないもの）",
                            "x\\xFF.ixi（名前が文字として読めないファイル）"};
    EXPECT_EQ(lines(), named);

    // A write gives the name a file of its own.
    ASSERT_TRUE(writeLinesCp932(dir.file("Tanto.LST"), {"山田"}));
    EXPECT_TRUE(platform::isOwnFile(dir.file("Tanto.LST")).value());
    EXPECT_EQ(readBytes(outside.file("theirs.ixi")), QByteArray("[N]=theirs\r\n"));
    QStringList left = named;
    left.removeAt(3);
    EXPECT_EQ(lines(), left);
}

// A file a person chose to bring in is read wherever links lead.
TEST(TextFile, AChosenFileIsReadThroughALink) {
    TempFolder dir, outside;
    writeBytes(outside.file("SET.ixi"), "chosen");
    ASSERT_TRUE(QFile::link(outside.file("SET.ixi"), dir.file("SET.ixi")));
    EXPECT_EQ(platform::readChosenFileBytes(dir.file("SET.ixi")), std::optional<QByteArray>("chosen"));
    EXPECT_FALSE(platform::readChosenFileBytes(dir.file("none.ixi")));
}

// Of whatever stands at a chosen path, only a regular file is read, up to
// the bound; a pipe is never waited on.
TEST(TextFile, AChosenFileIsARegularFileWithinItsBound) {
    using testing_support::Shape;
    for (const Shape shape : testing_support::kShapes) {
        SCOPED_TRACE(testing_support::shapeName(shape));
        TempFolder dir, outside;
        testing_support::makeShape(shape, dir.file("SET.ixi"), "chosen", outside);
        const testing_support::PipeWatch watch(dir.file("SET.ixi"));
        const bool read = shape == Shape::File || shape == Shape::LinkToFile || shape == Shape::SecondName;
        EXPECT_EQ(platform::readChosenFileBytes(dir.file("SET.ixi")),
                  read ? std::optional<QByteArray>("chosen") : std::nullopt);
        EXPECT_EQ(platform::readChosenFileBytes(dir.file("SET.ixi"), 6).has_value(), read);
        EXPECT_FALSE(platform::readChosenFileBytes(dir.file("SET.ixi"), 5));
        EXPECT_FALSE(watch.readerWaited());
    }
}

TEST(TextFile, TheNoticeNamesEveryFileWithItsReasonAndWhatIsDoneWithIt) {
    EXPECT_EQ(platform::foreignFilesNotice({}), "");
    EXPECT_EQ(platform::foreignFilesNotice({{"/s/PRINT.ixi", platform::Ownership::Link},
                                            {"/share/KOKYAKU_NOTFY", platform::Ownership::SecondName}}),
              "次のファイルはリンクなど、このプログラムのファイルとして扱えないため使用しません。\r\n\r\n"
              "/s/PRINT.ixi（別の場所へのリンク）\r\n/share/KOKYAKU_NOTFY（別の名前があるファイル）\r\n\r\n"
              "読み込まずに初期値を使い、保存するときは新しいファイルに置き換えます。\r\n"
              "バックアップにも含まれません。");
    // A folder cannot be replaced by a file: it is named apart, with what
    // the person can do, and never promised a replacement.
    EXPECT_EQ(platform::foreignFilesNotice({{"/s/BUHIN.ixi", platform::Ownership::NotAFile, true},
                                            {"/s/a.ls2", platform::Ownership::NotAFile, false}}),
              "次のファイルはリンクなど、このプログラムのファイルとして扱えないため使用しません。\r\n\r\n"
              "/s/a.ls2（フォルダなど、通常のファイルではないもの）\r\n\r\n"
              "読み込まずに初期値を使い、保存するときは新しいファイルに置き換えます。\r\n"
              "バックアップにも含まれません。\r\n\r\n"
              "次の名前にはフォルダがあるため、このプログラムのファイルとして使用できず、保存もできません。\r\n\r\n"
              "/s/BUHIN.ixi（フォルダなど、通常のファイルではないもの）\r\n\r\n"
              "読み込まずに初期値を使います。保存するには、そのフォルダを別の場所に移すか名前を変えてください。\r\n"
              "バックアップにも含まれません。");
}

// The listing tells a folder from what a file can replace.
TEST(TextFile, TheListingTellsAFolderAtAProgramFilesName) {
    TempFolder dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("BUHIN.ixi"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("a.ls2")).constData(), 0644), 0);
    const auto found = platform::foreignProgramFiles(dir.path());
    ASSERT_TRUE(found.found());
    ASSERT_EQ(found.value().size(), 2);
    EXPECT_TRUE(found.value()[0].folder);  // BUHIN.ixi
    EXPECT_FALSE(found.value()[1].folder); // a.ls2
}

} // namespace
