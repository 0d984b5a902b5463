// What a database holds, read as rows: equal for a copy written into a
// larger file whose tail a cut left, different for any row or table that
// differs; and the rule that tells, from rows, what a share holds after a
// cut.
#include "platform/file_faults.h"
#include "store/backup.h"
#include "store/engine_files.h"
#include "store/share_content.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

using testing_support::readBytes;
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

std::vector<quint64> rowsOf(const QString& path) {
    return store::contentRowsOf(path, 1000);
}

// The copy of a small database into a larger one, cut after its commit and
// before the truncation that follows it (the truncation fails, as at a cut):
// the file keeps the larger one's tail and its bytes and size differ from
// the copy's, but what it holds, read through the engine, is the copy.
TEST(ShareContent, ACopyWhoseTailWasNotCutHoldsTheCopysRows) {
    TempFolder dir;
    makeDatabase(dir.file("copy.tvd"), 5, "新");
    makeDatabase(dir.file("share.tvd"), 400, "古");
    const qint64 before = QFileInfo(dir.file("share.tvd")).size();
    ASSERT_GT(before, QFileInfo(dir.file("copy.tvd")).size());
    ASSERT_NE(rowsOf(dir.file("share.tvd")), rowsOf(dir.file("copy.tvd")));
    bool truncated = false;
    platform::setFileOpHook([&](platform::FileOp op) {
        if (op != platform::FileOp::Truncate) return true;
        truncated = true;
        return false;
    });
    try {
        store::copyDatabaseInto(dir.file("copy.tvd"), dir.file("share.tvd"), 1000);
    } catch (const store::SqliteError&) {
    }
    platform::setFileOpHook({});
    ASSERT_TRUE(truncated);
    EXPECT_EQ(QFileInfo(dir.file("share.tvd")).size(), before);
    EXPECT_NE(readBytes(dir.file("share.tvd")).left(100), readBytes(dir.file("copy.tvd")).left(100));
    EXPECT_EQ(rowsOf(dir.file("share.tvd")), rowsOf(dir.file("copy.tvd")));
}

// Any row, value, type or table that differs shows.
TEST(ShareContent, EveryDifferenceOfContentShows) {
    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"a value changed", "UPDATE kvo1 SET name1 = '別' WHERE num = 3"},
        {"a value of another type", "UPDATE kvo1 SET name1 = 3 WHERE num = 3"},
        {"a NULL for an empty text", "UPDATE kvo1 SET name2 = NULL WHERE num = 2"},
        {"a row added", "INSERT INTO kvo1 VALUES(99, '後', '')"},
        {"a row removed", "DELETE FROM kvo1 WHERE num = 5"},
        {"a row moved to another number", "UPDATE kvo1 SET num = 50 WHERE num = 5"},
        {"an empty table added", "CREATE TABLE extra(a text)"},
        {"an index added", "CREATE INDEX by_name ON kvo1(name1)"},
    };
    TempFolder dir;
    makeDatabase(dir.file("a.tvd"), 5, "伝票");
    const std::vector<quint64> original = rowsOf(dir.file("a.tvd"));
    EXPECT_EQ(original.size(), 5u + 1u + 2u); // the slips, the numbering, two tables
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(QString::fromUtf8(c.what) + ".tvd");
        makeDatabase(path, 5, "伝票");
        ASSERT_EQ(rowsOf(path), original);
        store::SqliteDatabase(path).execSQL(QString::fromUtf8(c.sql));
        EXPECT_NE(rowsOf(path), original);
    }
}

TEST(ShareContent, RecordedRowsComeBackOnlyFromTheirOwnFile) {
    const std::vector<quint64> rows{1, 5, 5, 0xFFFFFFFFFFFFFFFFULL};
    const QByteArray file = store::rowsFile(rows);
    EXPECT_EQ(store::rowsFromFile(file), rows);
    EXPECT_EQ(store::rowsFromFile(store::rowsFile({})), std::vector<quint64>());
    EXPECT_EQ(store::rowsFromFile(file.left(file.size() - 1)), std::nullopt);
    EXPECT_EQ(store::rowsFromFile(file + "x"), std::nullopt);
    EXPECT_EQ(store::rowsFromFile("not rows"), std::nullopt);
    const QByteArray unsorted = store::rowsFile({5, 1});
    EXPECT_EQ(store::rowsFromFile(unsorted), std::nullopt);
}

// Rows by number: the copy's slips 1-11 with numbering 12, the old data's
// slips 1-7 with numbering 8 (the slips the two share are alike); a save
// adds a slip and moves the numbering on.
TEST(ShareContent, WhatTheShareHoldsIsToldByItsRows) {
    using store::ShareHolds;
    auto rows = [](std::initializer_list<quint64> list) {
        std::vector<quint64> v(list);
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<quint64> copy = rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1012});
    const std::vector<quint64> old = rows({1, 2, 3, 4, 5, 6, 7, 1008});
    // An older backup over a share that grew since: the share holds every
    // slip of the copy and many more.
    const std::vector<quint64> olderCopy = rows({1, 2, 3, 1004});
    const std::vector<quint64> grown = rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1015});
    const struct {
        const char* what;
        std::vector<quint64> now, copy;
        std::optional<std::vector<quint64>> old;
        ShareHolds holds;
    } cases[] = {
        {"the copy", copy, copy, old, ShareHolds::Copy},
        {"the copy, no old rows recorded", copy, copy, std::nullopt, ShareHolds::Copy},
        {"the old data", old, copy, old, ShareHolds::Old},
        {"the copy and a save", rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2012, 1013}), copy, old,
         ShareHolds::Copy},
        {"the old data and a save", rows({1, 2, 3, 4, 5, 6, 7, 2008, 1009}), copy, old, ShareHolds::Old},
        {"the older copy and a save", rows({1, 2, 3, 2004, 1005}), olderCopy, grown, ShareHolds::Copy},
        {"the grown data and a save", rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 2015, 1016}),
         olderCopy, grown, ShareHolds::Old},
        {"saved into, no old rows recorded", rows({1, 2, 3, 2004, 1005}), olderCopy, std::nullopt,
         ShareHolds::CannotTell},
        {"as much of either", rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 5000}), copy, old, ShareHolds::CannotTell},
        {"the copy's numbering and the old data's slips", rows({1, 2, 3, 4, 5, 6, 7, 1012}), copy, old,
         ShareHolds::CannotTell},
        {"the copy alike the old data, and a save", rows({1, 2, 3, 9000}), rows({1, 2, 3}), rows({1, 2, 3}),
         ShareHolds::Copy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store::shareHolds(c.now, c.copy, c.old), c.holds);
    }
}

} // namespace
