// A database that another program or edition altered (its tables' columns
// in another order, one column more) is written by column name: every value
// a save, a registration or a counter writes reads back by name as given.
#include "mainwindow/schema_fixture.h"
#include "sql_fixture.h"
#include "store/customer_record.h"
#include "store/schema.h"
#include "store/slip_record.h"

#include <gtest/gtest.h>

using sql_fixture::TestDb;
using testing_support::ScriptedDialogs;

namespace {

// One way of reshaping the tables, with the label it carries in test names and failure messages.
// alter runs once, from the AlteredDb constructor, before the test writes anything; the test then
// sends a slip, a customer and the counters through the store and reads them back by column name.
struct AlteredCase {
    const char* what;
    std::function<void(store::SqliteDatabase&)> alter;
};

// GoogleTest finds this function by the argument's type; without it a failure would show the
// parameter as raw bytes.
void PrintTo(const AlteredCase& c, std::ostream* os) {
    *os << c.what;
}

// The shared database of another installation, altered: the program's
// tables as they were made, then reshaped.
struct AlteredDb : TestDb {
    explicit AlteredDb(const AlteredCase& c) {
        // The base's own connection is let go before the file is made, and the alteration comes
        // last, so alter meets finished tables through the same connection the test goes on to
        // use.
        db.reset();
        window_fixture::createCurrentSchema(folder.file("Tamv.tvd"));
        db = std::make_unique<store::SqliteDatabase>(folder.file("Tamv.tvd"));
        c.alter(*db);
    }
};

// The line's figures agree with the header's: 3 at 1500 make 4500, 3 at 900 make 2700, and 4500
// plus 450 makes 4950. The eight cells set here all differ, so one written to a wrong column
// changes the joined string the test compares.
store::SlipToSave typedSlip() {
    store::SlipToSave s;
    s.header.date = 45000;
    s.header.kcode = 999;
    s.header.name1 = "並べ替え商店";
    s.header.tel = "03-1234-5678";
    s.header.zeinuki = slip::moneyFromWhole(4500);
    s.header.kazei = slip::moneyFromWhole(4500);
    s.header.zei = slip::moneyFromWhole(450);
    s.header.zeikomi = slip::moneyFromWhole(4950);
    s.header.kazei10 = slip::moneyFromWhole(4500);
    s.header.tax10 = slip::moneyFromWhole(450);
    s.header.zeiritu = "2";
    store::SlipLineCells c;
    c[1] = "角材";
    c[3] = "30x40";
    c[4] = "3";
    c[5] = "本";
    c[6] = "1500";
    c[7] = "900";
    c[8] = "4500";
    c[9] = "2700";
    s.lines.append(c);
    return s;
}

class AlteredTables : public ::testing::TestWithParam<AlteredCase> {};

TEST_P(AlteredTables, AreWrittenByColumnName) {
    AlteredDb t(GetParam());
    ScriptedDialogs none;
    const store::SlipToSave slip = typedSlip();
    // A slip already holds the counter's number: the new one moves the
    // counter past it.
    ASSERT_TRUE(store::saveSlip(*t.db, slip, false, 1, t.folder.path()).saved);
    const store::SaveResult r = store::saveSlip(*t.db, slip, true, 0, t.folder.path());
    ASSERT_TRUE(r.saved) << r.messages.join('/').toStdString();
    EXPECT_EQ(r.number, 2);
    // The highest id is the next number to give out. Slip 1 already exists, so the counter goes on
    // to 2, which the new slip takes, and then to 3. Both added rows must hold "dummy" in id2, the
    // counter's other column.
    EXPECT_EQ(t.value("SELECT MAX(id) FROM kvo_bangou"), "3");
    EXPECT_EQ(t.value("SELECT group_concat(id2) FROM kvo_bangou WHERE id > 1"), "dummy,dummy");

    // In SQLite a NULL joined with || makes the whole result NULL, so a column left unwritten
    // fails this comparison just as a misplaced value does. The 1 is the line's gyo and the 999
    // comes from the header's kcode.
    EXPECT_EQ(
        t.value("SELECT skazu || '/' || tanka || '/' || gentan || '/' || skin || '/' || genka || '/' || "
                "hinmei || '/' || sunpou || '/' || tani || '/' || gyo || '/' || skcode FROM kvo2 "
                "WHERE num=2"),
        "3/1500/900/4500/2700/角材/30x40/本/1/999");
    EXPECT_EQ(t.value("SELECT name1 || '/' || tel || '/' || zeinuki || '/' || zei || '/' || tax10 || '/' || "
                      "zeiritu || '/' || date FROM kvo1 WHERE num=2"),
              "並べ替え商店/03-1234-5678/4500/450/450/2/45000");
    store::SlipHeader h;
    ASSERT_EQ(store::readSlipHeader(t.q, store::slipHeaderQuery("", "2", ""), h), store::ReadStatus::Row);
    EXPECT_EQ(h.name1, "並べ替え商店");
    EXPECT_EQ(h.zeikomi, slip.header.zeikomi);
    QVector<store::SlipLineCells> lines;
    ASSERT_EQ(store::readSlipLines(t.q, 2, true, lines), store::ReadStatus::Row);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], slip.lines[0]);

    // A new customer takes the next code from its counter.
    store::CustomerBlock b;
    b.kname1 = "並べ替え工務店";
    b.furi = "ﾅﾗﾍﾞｶｴ";
    b.keisyou = "様";
    b.tel = "06-9876-5432";
    b.hasuu = 2;
    b.sime = "20";
    b.kzan = "1200";
    b.szan = "300";
    b.kaisi = 43922;
    b.ikatu = true;
    b.kmail = "a@example.jp";
    const store::RegisterResult reg = store::QKOKYAKU_TOUROKU(t.q, t.folder.path(), QString(), b);
    ASSERT_TRUE(reg.committed);
    EXPECT_EQ(reg.code, 1001);
    store::KyakuRec k;
    ASSERT_EQ(store::readCustomer(t.db.get(), "1001", k), store::ReadStatus::Row);
    EXPECT_EQ(k.kname1, b.kname1);
    EXPECT_EQ(k.furi, b.furi);
    EXPECT_EQ(k.tel, b.tel);
    EXPECT_EQ(k.hasuu, 2);
    EXPECT_EQ(k.sime, 20);
    // Amounts are typed as text in whole units and read back in ten-thousandths: "1200" becomes
    // 12000000.
    EXPECT_EQ(k.kzan, 1200 * 10000);
    EXPECT_EQ(k.szan, 300 * 10000);
    EXPECT_EQ(k.kaisi, 43922);
    EXPECT_TRUE(k.ikatu);
    EXPECT_EQ(k.kmail, b.kmail);
    EXPECT_EQ(t.value("SELECT MAX(id) FROM kokyaku_bangou"), "1002");

    // The statement counter, and the start's repair of a customer counter
    // behind the codes.
    EXPECT_EQ(t.q.GET_ID_SQL("meisai_bangou", true), 1);
    EXPECT_EQ(t.q.GET_ID_SQL("meisai_bangou", false), 2);
    // Code 5000 is put in behind the counter's back while the counter still stands at 1002. The
    // start check must raise it to 5001, one past the highest code, and report that one repair and
    // nothing else.
    t.exec("INSERT INTO kokyaku(kcode, kname1, hasuu, zeisyori, sime, kzan, szan, kaisi) "
           "VALUES(5000, '先', 0, 0, 31, 0, 0, 0)");
    store::SetRec rec;
    bool kaisiNasi = false;
    QStringList notices;
    EXPECT_EQ(store::checkForStart(t.q, rec, kaisiNasi, &notices).outcome, store::StartCheck::Passed);
    EXPECT_EQ(notices, QStringList{"「kokyaku_bangou」テーブルの顧客コードを更新しました。"});
    EXPECT_EQ(t.value("SELECT MAX(id) FROM kokyaku_bangou"), "5001");
}

// Reversed columns keep their number, so an INSERT without column names could still be accepted
// and fill the wrong ones; only reading back by name reveals that.
INSTANTIATE_TEST_SUITE_P(
    Table, AlteredTables,
    ::testing::Values(
        AlteredCase{"columns in reverse order",
                    [](store::SqliteDatabase& db) { window_fixture::reverseEveryTable(db, false); }},
        AlteredCase{"columns in reverse order and one more",
                    [](store::SqliteDatabase& db) { window_fixture::reverseEveryTable(db, true); }},
        AlteredCase{"one column more at the end",
                    [](store::SqliteDatabase& db) {
                        // SQLite refuses an INSERT without column names when the number of values
                        // differs from the number of columns, so here an unnamed write would fail
                        // outright.
                        for (const QString& table : window_fixture::programTables())
                            db.execSQL("ALTER TABLE " + table + " ADD COLUMN memo text");
                    }}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// A table the program does not define has no named write.
TEST(InsertInto, NamesTheProgramsColumnsOnly) {
    // The text stops at VALUES, so whoever completes it must give the values in exactly this order
    // of columns.
    EXPECT_EQ(store::insertInto("kvo_bangou"), "INSERT INTO kvo_bangou(id, id2) VALUES");
    EXPECT_TRUE(
        store::insertInto("kvo2").startsWith("INSERT INTO kvo2(id, num, gyo, del, skcode, sdate, rui, "));
    EXPECT_THROW(store::insertInto("kvo_group"), store::SqliteError);
}

} // namespace
