// A database that comes from outside (an archive) is checked for what every
// start then needs, with the start's own checks and repairs, and with the
// engine's work on it bounded: a file the program could not start on, or
// one carrying another's code, is refused with its reason.
#include "platform/day_number.h"
#include "sql_fixture.h"
#include "store/schema.h"
#include "store/work_bound.h"

#include <functional>
#include <gtest/gtest.h>

using sql_fixture::boxes;
using sql_fixture::questionBox;
using sql_fixture::TestDb;
using testing_support::ScriptedDialogs;

namespace {

// The program's tables with a fiscal-year start on the 1st and numbering
// ahead of the data: a start finds nothing to say.
void createHonest(TestDb& t) {
    ScriptedDialogs dialogs;
    ASSERT_TRUE(store::SYOKIKA(t.q));
    t.exec("UPDATE kaisi_date SET date=?", {platform::dayNumber(QDate(2020, 4, 1))});
    t.exec("INSERT INTO kvo1(num, kcode, date) VALUES(1, 999, 43922)");
    t.exec("INSERT INTO kvo2(num, gyo, del) VALUES(1, 1, '')");
    t.exec("INSERT INTO kvo_bangou VALUES(2, 'dummy')");
}

// Loops without end whenever the fiscal-year start is written, as the
// start's check writes it when it is not the 1st of a month.
const char* const kEndlessTrigger =
    "CREATE TRIGGER loop AFTER UPDATE ON kaisi_date BEGIN "
    "SELECT COUNT(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); "
    "END";

// The honest file after one statement.
std::function<void(TestDb&)> after(const char* sql) {
    return [sql](TestDb& t) { t.exec(sql); };
}

struct ReplacementCase {
    const char* what;
    std::function<void(TestDb&)> prepare;
    QString problem; // "" for a file that serves; else a text the reason holds
    QList<int> answers = {};
    QStringList shown = {};
    // A statement on the file afterwards and its value.
    QString afterSql = {};
    QString afterValue = {};
};

void PrintTo(const ReplacementCase& c, std::ostream* os) {
    *os << c.what;
}

const QString kStartRefuses = "[ Tamv.tvd ] は起動時のチェックを通りません。\r\n";
const QString kForeignIndex = "[ Tamv.tvd ] には請求書が作成しないインデックス「";
const QString kOrphanQuestion = "伝票№[ 7 ]が不正です。\r\n\r\nこのデータを削除しますか？";

class Replacement : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(Replacement, IsCheckedAsTheNextStartWouldFindIt) {
    const ReplacementCase& c = GetParam();
    QString path;
    TestDb t;
    createHonest(t);
    c.prepare(t);
    path = t.db->path();
    t.db.reset();

    ScriptedDialogs dialogs(c.answers);
    testing_support::WorkTimer took;
    took.start();
    const QString problem = store::replacementDatabaseProblem(path, "Tamv.tvd", "SET");
    EXPECT_LT(took.elapsed(), 5000);
    if (c.problem.isEmpty())
        EXPECT_EQ(problem, QString());
    else
        EXPECT_TRUE(problem.contains(c.problem)) << problem.toStdString();
    // The start's notices are the reason, never boxes of their own.
    EXPECT_EQ(boxes(), c.shown);
    if (!c.afterSql.isEmpty()) {
        store::SqliteDatabase db(path, store::OpenMode::ExistingOnly);
        EXPECT_EQ(db.getTable(c.afterSql).fieldAsString(0), c.afterValue);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Replacement,
    ::testing::Values(
        ReplacementCase{"honest", [](TestDb&) {}, ""},
        // The mark a restore's copy carries into a share: no check reads it.
        ReplacementCase{"marked by a restore's copy",
                        after("PRAGMA application_id = -22136"),
                        "",
                        {},
                        {},
                        "PRAGMA application_id",
                        "-22136"},
        // Repaired in the file, so that the next start has nothing to say.
        ReplacementCase{"numbering behind the slips",
                        after("INSERT INTO kvo1(num, kcode) VALUES(120, 999)"),
                        "",
                        {},
                        {},
                        "SELECT MAX(id) FROM kvo_bangou",
                        "121"},
        ReplacementCase{"an older edition is brought up to date",
                        [](TestDb& t) {
                            t.exec("ALTER TABLE kvo1 DROP COLUMN tax10");
                            t.exec("ALTER TABLE kvo1 DROP COLUMN zeiritu");
                        },
                        "",
                        {},
                        {},
                        "SELECT COUNT(*) FROM pragma_table_info('kvo1') WHERE name IN ('zeiritu', 'tax10')",
                        "2"},
        ReplacementCase{"the statement indexes are made",
                        [](TestDb&) {},
                        "",
                        {},
                        {},
                        "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'kvo%'",
                        "3"},
        ReplacementCase{"lines without a slip, deleted when the user agrees",
                        after("INSERT INTO kvo2(num, gyo, del) VALUES(7, 1, '')"),
                        "",
                        {6},
                        {questionBox(kOrphanQuestion)},
                        "SELECT COUNT(*) FROM kvo2 WHERE num=7",
                        "0"},
        ReplacementCase{"lines without a slip, kept",
                        after("INSERT INTO kvo2(num, gyo, del) VALUES(7, 1, '')"),
                        kStartRefuses + "データに不整合があります。",
                        {7},
                        {questionBox(kOrphanQuestion)}},
        ReplacementCase{"a customer code past the range",
                        after("INSERT INTO kokyaku(kcode) VALUES(2147483648)"),
                        kStartRefuses + "「kokyaku」テーブルの顧客№が不正です。"},
        ReplacementCase{"a slip number past the range", after("INSERT INTO kvo1(num) VALUES(2147483648)"),
                        kStartRefuses + "「kvo1」テーブルの請求伝票№が不正です。"},
        // Its repair would move the counter where no start reads it.
        ReplacementCase{"the highest slip number there is", after("INSERT INTO kvo1(num) VALUES(2147483647)"),
                        kStartRefuses + "「kvo1」テーブルの請求伝票№が不正です。"},
        ReplacementCase{"a counter past the range",
                        after("INSERT INTO meisai_bangou VALUES(2147483648, 'dummy')"),
                        kStartRefuses + "「set_sequence」テーブルのデータを取得できませんでした。"},
        ReplacementCase{"an endless trigger", after(kEndlessTrigger),
                        "[ Tamv.tvd ] には請求書が作成しないトリガー「loop」があります。"},
        ReplacementCase{"a harmless trigger",
                        after("CREATE TRIGGER note AFTER INSERT ON kvo1 BEGIN SELECT 1; END"),
                        "トリガー「note」"},
        ReplacementCase{"a view", after("CREATE VIEW v AS SELECT * FROM kvo1"),
                        "[ Tamv.tvd ] には請求書が作成しないビュー「v」があります。"},
        // Only the program's own indexes: another can fail every save.
        ReplacementCase{"an index on an expression", after("CREATE INDEX item_json ON kvo2(json(hinmei))"),
                        kForeignIndex + "item_json」があります。"},
        ReplacementCase{"a unique index", after("CREATE UNIQUE INDEX one_line ON kvo2(num)"),
                        kForeignIndex + "one_line」があります。"},
        ReplacementCase{"a unique index under the program's name",
                        after("CREATE UNIQUE INDEX kvo2_num ON kvo2(num)"), kForeignIndex + "kvo2_num」"},
        ReplacementCase{"a partial index under the program's name",
                        after("CREATE INDEX kvo2_num ON kvo2(num) WHERE num > 0"),
                        kForeignIndex + "kvo2_num」"},
        ReplacementCase{"the program's index name descending",
                        after("CREATE INDEX kvo2_num ON kvo2(num DESC)"), kForeignIndex + "kvo2_num」"},
        ReplacementCase{"the program's index name in another collation",
                        after("CREATE INDEX kvo2_num ON kvo2(num COLLATE NOCASE)"),
                        kForeignIndex + "kvo2_num」"},
        ReplacementCase{"the program's index name on columns in another order",
                        after("CREATE INDEX kvo1_customer_day ON kvo1(date, kcode)"),
                        kForeignIndex + "kvo1_customer_day」"},
        ReplacementCase{"the program's index name on another table",
                        after("CREATE INDEX kvo2_num ON kokyaku(kcode)"), kForeignIndex + "kvo2_num」"},
        ReplacementCase{"the program's indexes, made by an earlier start",
                        [](TestDb& t) { store::ensureStatementIndexes(t.q); }, ""},
        ReplacementCase{"the program's indexes spelt otherwise",
                        after("CREATE INDEX KVO2_NUM ON KVO2( NUM COLLATE binary ASC )"), ""},
        ReplacementCase{"an index on a table of another's",
                        [](TestDb& t) {
                            t.exec("CREATE TABLE memo(a, b)");
                            t.exec("CREATE INDEX memo_a ON memo(a)");
                        },
                        kForeignIndex + "memo_a」"},
        // The engine's own index of a constraint comes with its table.
        ReplacementCase{"a table of another's with keys of its own",
                        after("CREATE TABLE memo(a TEXT PRIMARY KEY, b UNIQUE)"), ""},
        ReplacementCase{"a unique column of the program's table",
                        [](TestDb& t) {
                            t.exec("DROP TABLE kvo_bangou");
                            t.exec("CREATE TABLE kvo_bangou (id integer PRIMARY KEY, id2 text UNIQUE)");
                            t.exec("INSERT INTO kvo_bangou VALUES(2, 'dummy')");
                        },
                        kForeignIndex + "sqlite_autoindex_kvo_bangou_1」"},
        ReplacementCase{"a table without a column the program reads",
                        after("ALTER TABLE kvo2 DROP COLUMN ritu"),
                        "「kvo2」テーブルに「ritu」列がありません。"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

TEST(Replacement, AFileThatIsNoDatabaseIsNamed) {
    testing_support::TempFolder dir;
    testing_support::writeBytes(dir.file("net_Tamv.tvd"), QByteArray(8192, 'x'));
    ScriptedDialogs dialogs;
    EXPECT_TRUE(store::replacementDatabaseProblem(dir.file("net_Tamv.tvd"), "net_Tamv.tvd", "SET")
                    .startsWith("[ net_Tamv.tvd ] はデータベースとして読めませんでした。"));
    EXPECT_TRUE(boxes().isEmpty());
}

// ---- the bound ------------------------------------------------------------

TEST(WorkBound, StopsAQueryThatNeverEnds) {
    TestDb t;
    store::WorkBound bound(*t.db, 5'000'000);
    testing_support::WorkTimer took;
    took.start();
    try {
        t.db->getTable("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                       "SELECT COUNT(*) FROM c");
        ADD_FAILURE() << "the query ended";
    } catch (const store::SqliteError& e) {
        EXPECT_EQ(e.code(), SQLITE_INTERRUPT);
    }
    EXPECT_TRUE(bound.exceeded());
    EXPECT_GE(bound.spent(), 5'000'000);
    EXPECT_LT(took.elapsed(), 3000);
    // Spent is spent: the connection does no more work under the bound.
    EXPECT_THROW(
        t.db->getTable("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) "
                       "SELECT COUNT(*) FROM c"),
        store::SqliteError);
}

// The start's checks on a file whose trigger loops without end: under the
// bound a file's size allows, they come back, interrupted.
TEST(WorkBound, StopsTheStartsChecksOnAnEndlessTrigger) {
    TestDb t;
    createHonest(t);
    t.exec("UPDATE kaisi_date SET date=?", {platform::dayNumber(QDate(2020, 4, 15))});
    t.exec(kEndlessTrigger);
    ScriptedDialogs dialogs({0});
    store::WorkBound bound(*t.db, store::WorkBound::forDatabaseOf(QFileInfo(t.db->path()).size()));
    testing_support::WorkTimer took;
    took.start();
    store::SetRec rec;
    bool kaisiNasi = false;
    store::checkForStart(t.q, rec, kaisiNasi, nullptr);
    EXPECT_TRUE(bound.exceeded());
    // The write of the fiscal-year start, cut short.
    EXPECT_EQ(boxes(), QStringList{sql_fixture::noticeBox("SQL Error(002)")});
    EXPECT_LT(took.elapsed(), 5000);
}

// An honest file of the densest rows the program writes (lines holding
// little but their numbers), of an older edition and without its indexes,
// so that every repair and migration runs: the whole check spends well
// within what its size allows.
TEST(WorkBound, AnHonestDatabaseChecksWellWithinItsBound) {
    TestDb t;
    createHonest(t);
    t.exec("ALTER TABLE kvo1 DROP COLUMN tax10");
    t.exec("ALTER TABLE kvo1 DROP COLUMN zeiritu");
    t.exec("BEGIN");
    for (int i = 1; i <= 20000; ++i)
        t.exec("INSERT INTO kvo2(num, gyo, skcode, sdate) VALUES(?, ?, ?, ?)",
               {i / 3 + 1, i % 3, i % 97, i / 100});
    for (int n = 2; n <= 20000 / 3 + 1; ++n)
        t.exec("INSERT INTO kvo1(num, kcode, date) VALUES(?, ?, ?)", {n, n % 97, n / 30});
    t.exec("COMMIT");
    const qint64 size = QFileInfo(t.db->path()).size();
    ScriptedDialogs dialogs({6});
    store::WorkBound bound(*t.db, store::WorkBound::forDatabaseOf(size));
    t.db->getTable("PRAGMA integrity_check(1)");
    store::SetRec rec;
    bool kaisiNasi = false;
    EXPECT_EQ(store::checkForStart(t.q, rec, kaisiNasi).outcome, store::StartCheck::Passed);
    EXPECT_TRUE(store::ZEI_8_CHK(t.q));
    EXPECT_FALSE(bound.exceeded());
    // The floor aside, at most a third of what the size allows.
    EXPECT_LT(bound.spent(), (store::WorkBound::forDatabaseOf(size) - store::WorkBound::forDatabaseOf(0)) / 3)
        << bound.spent() << " steps for " << size << " bytes";
}

} // namespace
