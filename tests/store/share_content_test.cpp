// The mark a restore's copy carries into a share: in the copy's own
// commit, also where the truncation after it was cut; kept by whatever
// other installations do since (saves, deletes, 初期化's emptying and
// compaction); not there after a copy that failed. (A marked database is
// taken by the program's own checks as any other: see the replacement
// check's table.)
#include "platform/file_faults.h"
#include "store/backup.h"
#include "store/share_content.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using testing_support::TempFolder;

namespace {

void makeDatabase(const QString& path, int slips, const QString& tag) {
    store::SqliteDatabase db(path);
    db.execSQL("CREATE TABLE kvo1(num integer PRIMARY KEY, name1 text, name2 text)");
    db.execSQL("CREATE TABLE kvo_bangou(num integer, dummy text)");
    db.execSQL("BEGIN");
    for (int i = 1; i <= slips; ++i)
        db.execSQL("INSERT INTO kvo1 VALUES(?, ?, ?)",
                   {i, tag + QString::number(i), QString(300, QChar(u'長'))});
    db.execSQL("INSERT INTO kvo_bangou VALUES(?, 'dummy')", {slips + 1});
    db.execSQL("COMMIT");
}

constexpr qint32 kBefore = 0x1234, kCopy = -0x5678;

// A share larger than the copy (its commit is followed by a truncation),
// marked as an earlier restore left it, and the copy with its own mark.
struct ShareAndCopy {
    TempFolder dir;
    QString share = dir.file("share.tvd"), copy = dir.file("copy.tvd");
    ShareAndCopy() {
        makeDatabase(copy, 5, "新");
        makeDatabase(share, 120, "古");
        store::setShareMark(share, kBefore, 1000);
        store::setShareMark(copy, kCopy, 1000);
    }
};

// What another installation does to the share after the copy went in.
struct Since {
    const char* what;
    const char* sql; // nullptr: nothing
};

TEST(ShareMark, IsCarriedByTheCopyAndKeptByWhatOthersDoSince) {
    const Since cases[] = {
        {"nothing", nullptr},
        {"a slip saved", "INSERT INTO kvo1 VALUES(99, '後', ''); UPDATE kvo_bangou SET num = 100"},
        {"a slip deleted", "DELETE FROM kvo1 WHERE num = 2"},
        {"every slip deleted", "DELETE FROM kvo1; DELETE FROM kvo_bangou"},
        // 初期化 empties the file in place: its tables dropped, then compacted.
        {"emptied by 初期化", "DROP TABLE kvo1; DROP TABLE kvo_bangou; VACUUM"},
    };
    for (const bool truncationCut : {false, true}) {
        for (const Since& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (truncationCut ? ", truncation cut" : ""));
            ShareAndCopy s;
            const qint64 before = QFileInfo(s.share).size();
            bool truncated = false;
            if (truncationCut)
                platform::setFileOpHook([&](platform::FileOp op) {
                    if (op != platform::FileOp::Truncate) return true;
                    truncated = true;
                    return false;
                });
            try {
                store::copyDatabaseInto(s.copy, s.share, 1000);
            } catch (const store::SqliteError&) {
            }
            platform::setFileOpHook({});
            if (truncationCut) {
                // The file keeps the larger one's tail.
                ASSERT_TRUE(truncated);
                EXPECT_EQ(QFileInfo(s.share).size(), before);
            }
            if (c.sql) {
                store::SqliteDatabase db(s.share, store::OpenMode::ExistingOnly);
                for (const QString& sql : QString::fromUtf8(c.sql).split("; "))
                    db.execSQL(sql);
            }
            EXPECT_EQ(store::shareMarkOf(s.share, 1000), kCopy);
            EXPECT_EQ(store::shareMarkOf(s.copy, 1000), kCopy);
        }
    }
}

// A copy that fails at any write of its pages leaves the share as it was,
// its mark of before among it.
TEST(ShareMark, ACopyThatFailsLeavesTheMarkOfBefore) {
    for (const int failAt : {1, 2, 5}) {
        SCOPED_TRACE(failAt);
        ShareAndCopy s;
        int writes = 0;
        platform::setFileOpHook(
            [&](platform::FileOp op) { return op != platform::FileOp::Write || ++writes != failAt; });
        EXPECT_THROW(store::copyDatabaseInto(s.copy, s.share, 1000), store::SqliteError);
        platform::setFileOpHook({});
        EXPECT_GE(writes, failAt);
        EXPECT_EQ(store::shareMarkOf(s.share, 1000), kBefore);
        store::SqliteDatabase db(s.share, store::OpenMode::ExistingOnly);
        EXPECT_EQ(db.getTable("SELECT COUNT(*) FROM kvo1").fieldAsString(0), "120");
    }
}

// A database never marked reads 0; a fresh mark is neither that nor the
// share's mark before.
TEST(ShareMark, AFreshMarkIsNeitherUnmarkedNorTheOneBefore) {
    TempFolder dir;
    makeDatabase(dir.file("a.tvd"), 1, "伝票");
    EXPECT_EQ(store::shareMarkOf(dir.file("a.tvd"), 1000), 0);
    for (int i = 0; i < 64; ++i) {
        const qint32 mark = store::freshShareMark(i);
        EXPECT_NE(mark, 0);
        EXPECT_NE(mark, i);
    }
}

} // namespace
