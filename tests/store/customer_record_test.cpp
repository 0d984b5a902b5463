/*
 * Runs customer registration, customer reads, the notice marker, the move of sundry slips and the
 * fiscal year start against a real SQLite database in a temporary folder. A fixture creates and
 * seeds the tables. Each test then drives the store functions and checks three things they leave
 * behind: the rows, the message boxes, and the lock folder or marker file beside the database.
 * Message boxes are answered from a script, so the expected texts and their order are part of what
 * is checked. Reads of the whole table are held against reads of a single customer, so both paths
 * must accept and reject the same rows.
 */
#include "store/customer_record.h"

#include "platform/day_number.h"
#include "sql_fixture.h"
#include "store/schema.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>
#include <optional>

using sql_fixture::boxes;
using sql_fixture::Deny;
using sql_fixture::noticeBox;
using sql_fixture::TestDb;
using store::CustomerBlock;
using store::KyakuRec;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;

namespace {

// Every customer of the table by code, and the codes of the rows that do
// not read, collected from one visit.
struct CustomerTable {
    QHash<int, KyakuRec> rows;
    QSet<int> unreadable;
};
// Gives nullopt only when the visit itself reports failure. Rows that do not read are no failure:
// they end up in unreadable and the table is still returned.
std::optional<CustomerTable> readCustomers(store::SqliteDatabase* db, const QString& table = "kokyaku",
                                           store::CustomerTexts texts = store::CustomerTexts::All) {
    CustomerTable out;
    const bool read = store::visitCustomers(
        db, table, texts,
        [&](KyakuRec&& r) {
            // Taken out before the record is moved, so the key does not depend on an object that
            // is being emptied.
            const int code = r.kcode;
            // QHash::emplace replaces the value under an existing key, so of two readable rows
            // with one code the later one stays.
            out.rows.emplace(code, std::move(r));
        },
        [&](int code) {
            // A code whose readable row came earlier in the visit is not listed as unreadable as
            // well.
            if (!out.rows.contains(code)) out.unreadable.insert(code);
        });
    if (!read) return std::nullopt;
    return out;
}

// The closing box of a registration that failed after it got the lock. A timeout on the lock shows
// its own text instead.
const QString kK057 = "顧客登録できませんでした。(K057)";
// Shown when the engine refuses a statement. It comes before the box of the operation that ran the
// statement.
const QString kSqlError = "SQL Error(002)";

// A database as SYOKIKA leaves it: one customer, 999 (諸口), the code counter at 1001 and a fiscal
// year start of 0. The counts and codes expected below rest on this seed; a row added to it would
// shift them.
struct CustomerDb : TestDb {
    CustomerDb() {
        ScriptedDialogs none;
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(store::SYOKIKA(q));
    }
    // File names are appended to this without a separator, so the path has to end in one.
    QString dir() const { return folder.path(); }
    bool locked() const { return QDir(dir() + "__BUSY__").exists(); }
    // SQLite reports autocommit as 0 while a transaction is open. Asking the handle runs no
    // statement, so this also works while a Deny is refusing statements.
    bool inTransaction() const { return sqlite3_get_autocommit(db->handle()) == 0; }
    // The next code to be handed out, not the last one used: 1001 on a fresh database, 1003 after
    // two new customers.
    int counter() { return value("SELECT MAX(id) FROM kokyaku_bangou").toInt(); }
    store::RegisterResult registerBlock(const QString& code, const CustomerBlock& b) {
        return store::QKOKYAKU_TOUROKU(q, dir(), code, b);
    }
};

// A block that registers as it stands. Closing day and balances are texts here and become numbers
// on the way into the table, so a test can also pass something that is no number.
CustomerBlock block(const QString& name) {
    CustomerBlock b;
    b.kname1 = name;
    b.furi = "ｶｲｼｬ";
    b.keisyou = "様";
    b.sime = "20";
    b.kzan = "1200";
    b.szan = "0";
    b.kaisi = 43922;
    return b;
}

// The lock of another installation, fresh: never taken over.
store::LockClock neverStale() {
    store::LockClock c;
    // Waiting for the lock costs no real time, so the timeout is reached at once.
    c.sleepMs = [](int) {};
    // The lock's time is always the present, so its age never grows however long the caller waits.
    c.stamp = [](const QString&) { return QDateTime::currentDateTime(); };
    return c;
}

// An empty code asks for a new number, a given one replaces the row under it. From the seed the
// two new customers get 1001 and 1002 and leave the counter at 1003; registering 1001 again leaves
// it there and keeps a single row.
TEST(CustomerRegistration, NewCustomersTakeTheNextCodesAndKnownOnesAreReplaced) {
    CustomerDb t;
    ScriptedDialogs none;

    const store::RegisterResult first = t.registerBlock("", block("一番"));
    EXPECT_TRUE(first.committed);
    EXPECT_EQ(first.code, 1001);
    const store::RegisterResult second = t.registerBlock("", block("二番"));
    EXPECT_EQ(second.code, 1002);
    EXPECT_EQ(t.counter(), 1003);

    CustomerBlock changed = block("一番改");
    changed.tel = "03-1111";
    const store::RegisterResult again = t.registerBlock("1001", changed);
    EXPECT_TRUE(again.committed);
    EXPECT_EQ(again.code, 1001);
    EXPECT_EQ(t.counter(), 1003) << "a known code draws no number";
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM kokyaku WHERE kcode=1001"), "1");
    EXPECT_EQ(t.value("SELECT kname1 || '/' || tel FROM kokyaku WHERE kcode=1001"), "一番改/03-1111");
    EXPECT_FALSE(t.locked());
    EXPECT_FALSE(t.inTransaction());
}

TEST(CustomerRegistration, StoredRowHoldsTheBlockInColumnOrder) {
    CustomerDb t;
    ScriptedDialogs none;
    CustomerBlock b = block("名");
    b.kname2 = "支店";
    b.zip = "100-0001";
    b.add1 = "東京都";
    b.add2 = "千代田区";
    b.tantou = "担当";
    b.tel = "03";
    b.fax = "04";
    b.hasuu = 2;
    b.zeisyori = 1;
    b.sime = "15";
    b.kzan = "-500";
    b.szan = "70000";
    b.ikatu = true;
    b.kmail = "a@b.jp";
    ASSERT_TRUE(t.registerBlock("", b).committed);
    // The columns are named one by one, so a value written to the wrong column shows up as a
    // shifted element. typeof(sime) proves that the closing day typed as the text 15 is stored as
    // an integer, which a comparison of texts alone would not show.
    store::SqliteTable s = t.db->getTable(
        "SELECT kcode, del, furi, kname1, kname2, zip, add1, add2, keisyou, tantou, tel, fax, hasuu, "
        "zeisyori, "
        "sime, typeof(sime), kzan, szan, kaisi, ikatu, mei_prn, kmail FROM kokyaku WHERE kcode=1001");
    QStringList values;
    for (int i = 0; i < s.columnCount(); ++i)
        values << s.fieldAsString(i);
    EXPECT_EQ(values, QStringList({"1001", "",      "ｶｲｼｬ",  "名",   "支店", "100-0001", "東京都", "千代田区",
                                   "様",   "担当",  "03",    "04",   "2",    "1",        "15",     "integer",
                                   "-500", "70000", "43922", "true", "",     "a@b.jp"}));

    KyakuRec r;
    ASSERT_TRUE(store::GET_KOKYAKU_READ_Rec(t.db.get(), "1001", r));
    EXPECT_EQ(r.kcode, 1001);
    EXPECT_EQ(r.hasuu, 2);
    EXPECT_EQ(r.zeisyori, 1);
    EXPECT_EQ(r.sime, 15);
    // Balances are stored as whole numbers and held in the record in ten-thousandths: -500 in the
    // table reads as -5000000.
    EXPECT_EQ(r.kzan, -500 * 10000);
    EXPECT_EQ(r.szan, 70000LL * 10000);
    EXPECT_EQ(r.kaisi, 43922);
    EXPECT_TRUE(r.ikatu);
    EXPECT_EQ(r.kmail, "a@b.jp");
}

TEST(CustomerRegistration, TextsRoundTripInTheirStoredForm) {
    struct Case {
        QString typed, stored, readBack;
    };
    const QList<Case> cases = {
        {"O'Brien's", "O'Brien's", "O'Brien's"},
        {"C:\\data\\", "C:\\\\data\\\\", "C:\\data\\"},
        {"行1\r\n行2\r行3\n行4\t終\v", "行1行2行3行4終", "行1行2行3行4終"},
        {"ソフト表示能", "ソフト表示能", "ソフト表示能"},
        {"'); DROP TABLE kokyaku; --", "'); DROP TABLE kokyaku; --", "'); DROP TABLE kokyaku; --"},
        {"\\'\\\\", "\\\\'\\\\\\\\", "\\'\\\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A fresh database for each case, so that the new customer is 1001 every time.
        CustomerDb t;
        ScriptedDialogs none;
        CustomerBlock b = block(c.typed);
        b.add1 = c.typed;
        b.kmail = c.typed;
        ASSERT_TRUE(t.registerBlock("", b).committed);
        EXPECT_EQ(t.value("SELECT kname1 FROM kokyaku WHERE kcode=1001"), c.stored);
        EXPECT_EQ(t.value("SELECT kmail FROM kokyaku WHERE kcode=1001"), c.stored);
        KyakuRec r;
        ASSERT_TRUE(store::GET_KOKYAKU_READ_Rec(t.db.get(), "1001", r));
        EXPECT_EQ(r.kname1, c.readBack);
        EXPECT_EQ(r.add1, c.readBack);
        EXPECT_EQ(r.kmail, c.readBack);

        // Registering what was read, again and again, changes nothing.
        for (int i = 0; i < 3; ++i) {
            // If reading did not undo the doubling exactly, each pass would double the backslashes
            // again and the stored text would grow. Three passes make such a drift visible.
            CustomerBlock again = block(r.kname1);
            again.add1 = r.add1;
            again.kmail = r.kmail;
            ASSERT_TRUE(t.registerBlock("1001", again).committed);
            ASSERT_TRUE(store::GET_KOKYAKU_READ_Rec(t.db.get(), "1001", r));
        }
        EXPECT_EQ(r.kname1, c.readBack);
        EXPECT_EQ(t.value("SELECT kname1 FROM kokyaku WHERE kcode=1001"), c.stored);
        // The seeded 999 and customer 1001: the repeated registrations replaced the row and added
        // none.
        EXPECT_EQ(t.value("SELECT COUNT(*) FROM kokyaku"), "2");
    }
}

// 999 lies below the numbers the counter hands out, yet it is treated like any known code: its
// seeded row is replaced and the counter stays at 1001.
TEST(CustomerRegistration, SundryCustomerIsReplacedUnderItsCode) {
    CustomerDb t;
    ScriptedDialogs none;
    CustomerBlock b = block("諸口");
    b.furi = "ｼｮｸﾁ";
    b.sime = "31";
    ASSERT_TRUE(t.registerBlock("999", b).committed);
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM kokyaku WHERE kcode=999"), "1");
    EXPECT_EQ(t.value("SELECT kname1 || sime FROM kokyaku WHERE kcode=999"), "諸口31");
    EXPECT_EQ(t.counter(), 1001);
}

TEST(CustomerRegistration, FailuresRollBackAndReportAfterTheLockWent) {
    struct Case {
        const char* name;
        int action;
        QByteArray target;
        QString code;
        QStringList notices;
    };
    // A known code is deleted and then inserted, so a refused delete has a box of its own (K005)
    // that a refused insert lacks. The commit is refused as well, since by then every statement
    // has succeeded and only the rollback can still take the changes back. K057 closes each list.
    const QList<Case> cases = {
        {"delete", SQLITE_DELETE, "kokyaku", "1001", {kSqlError, "顧客登録エラー(K005)", kK057}},
        {"insert of a known code", SQLITE_INSERT, "kokyaku", "1001", {kSqlError, kK057}},
        {"insert of a new code", SQLITE_INSERT, "kokyaku", "", {kSqlError, kK057}},
        {"no new code",
         SQLITE_READ,
         "kokyaku_bangou",
         "",
         {"新規顧客№を取得できませんでした。\r\n\r\nファイルへのアクセスが許可されていません。", kK057}},
        {"commit", SQLITE_TRANSACTION, "COMMIT", "", {kSqlError, kK057}},
        {"commit of a known code", SQLITE_TRANSACTION, "COMMIT", "1001", {kSqlError, kK057}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerDb t;
        {
            ScriptedDialogs none;
            ASSERT_TRUE(t.registerBlock("", block("元")).committed);
        }
        // 1002 here, as the customer just registered took 1001. A drawn number that was not rolled
        // back would leave 1003.
        const int counter = t.counter();

        // Each box must meet a closed transaction and a released lock.
        QStringList seen;
        // The script is stopped so that this presenter gets the boxes; an empty script is started
        // again once it is removed. A script records what a box said, but not the state of the
        // database at that moment.
        platform::DialogScript::stop();
        platform::setDialogPresenter([&](const platform::DialogRequest& r) {
            // A box shown too early carries a suffix, such as SQL Error(002) [open transaction]
            // [locked], and so no longer matches the expected notices. The user may leave a box
            // standing for long, and other installations must not wait on it.
            seen << r.message + (t.inTransaction() ? " [open transaction]" : "") +
                        (t.locked() ? " [locked]" : "");
            return 1;
        });
        store::RegisterResult result;
        {
            // Ends with the registration. Otherwise the refused read of kokyaku_bangou would also
            // stop the counter query below.
            Deny deny(*t.db, c.action, c.target);
            result = t.registerBlock(c.code, block("新"));
        }
        platform::setDialogPresenter(nullptr);
        platform::DialogScript::start({});

        EXPECT_FALSE(result.committed);
        EXPECT_EQ(seen, c.notices);
        EXPECT_FALSE(t.inTransaction());
        EXPECT_FALSE(t.locked());
        EXPECT_EQ(t.counter(), counter) << "the drawn code is given back";
        // The seeded customer and the one registered first, under its old name: for a known code
        // this shows that the delete was undone along with the insert.
        EXPECT_EQ(t.column("SELECT kname1 FROM kokyaku ORDER BY kcode"), QStringList({"諸口", "元"}));
    }
}

TEST(CustomerRegistration, HeldLockWritesNothing) {
    CustomerDb t;
    // The lock is a folder, so making it by hand stands for another installation that holds it.
    ASSERT_TRUE(QDir().mkdir(t.dir() + "__BUSY__"));
    ScriptedDialogs dialogs({1});
    const store::RegisterResult r =
        store::QKOKYAKU_TOUROKU(t.q, t.dir(), "", block("新"), QString(), neverStale());
    EXPECT_FALSE(r.committed);
    EXPECT_EQ(boxes(), QStringList({noticeBox("タイムアウトしました。\r\n\r\n再度、登録してください。")}));
    EXPECT_EQ(t.value("SELECT COUNT(*) FROM kokyaku"), "1");
    EXPECT_EQ(t.counter(), 1001);
    EXPECT_TRUE(t.locked()) << "another installation's lock stays";
    // The marker announces a change to the customers, so an attempt that wrote nothing must not
    // leave one.
    EXPECT_FALSE(QFile::exists(t.dir() + "KOKYAKU_NOTFY"));
}

TEST(CustomerRegistration, NonNumericClosingDayIsRefused) {
    CustomerDb t;
    ScriptedDialogs dialogs({1});
    CustomerBlock b = block("名");
    b.sime = "x";
    EXPECT_FALSE(t.registerBlock("", b).committed);
    // K057 alone, with no SQL Error before it: the closing day is turned down without the engine
    // refusing a statement.
    EXPECT_EQ(boxes(), QStringList({noticeBox(kK057)}));
    EXPECT_EQ(t.counter(), 1001);
}

TEST(CustomerNotice, MarkerHoldsTheTimeAsADayNumber) {
    testing_support::TempFolder f;
    ASSERT_TRUE(store::KOKYAKU_NOTIFY(f.path(), platform::fromDayNumber(45000.5)));
    EXPECT_EQ(readBytes(f.file("KOKYAKU_NOTFY")), QByteArray("45000.5\r\n"));
    // The second call has to replace the content, not append to it. A whole day is written without
    // a decimal point, and both numbers are exact as doubles, so the bytes can be compared
    // directly.
    ASSERT_TRUE(store::KOKYAKU_NOTIFY(f.path(), platform::fromDayNumber(45001)));
    EXPECT_EQ(readBytes(f.file("KOKYAKU_NOTFY")), QByteArray("45001\r\n"));
    EXPECT_FALSE(store::KOKYAKU_NOTIFY(f.path() + "missing/"));
}

TEST(CustomerNotice, RegistrationRewritesTheMarker) {
    CustomerDb t;
    ScriptedDialogs none;
    const double before = platform::toDayNumber(QDateTime::currentDateTime());
    ASSERT_TRUE(t.registerBlock("", block("名")).committed);
    const QByteArray bytes = readBytes(t.dir() + "KOKYAKU_NOTFY");
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    bool ok = false;
    // The two bytes cut off are the line end checked above; that check also ensures there are two
    // bytes to cut.
    const double stamp = bytes.chopped(2).toDouble(&ok);
    ASSERT_TRUE(ok) << bytes.constData();
    // One second of slack on either side, as 1/86400 of a day, for a stamp that keeps less than
    // the clock's full precision.
    EXPECT_GE(stamp, before - 1.0 / 86400);
    EXPECT_LE(stamp, platform::toDayNumber(QDateTime::currentDateTime()) + 1.0 / 86400);
}

TEST(CustomerRead, FieldsAndFailures) {
    CustomerDb t;
    // The values follow the table's column order. The flags are texts: 'x' in del counts as
    // deleted, and the text 'null' in ikatu is not 'true', so it reads as false.
    t.exec(
        "INSERT INTO kokyaku VALUES(1001, 'x', 'ｶ', '名', '', '', '', '', '様', '', '', '', 1, 2, 31, 5, 6, "
        "43922, 'null', 'true', '')");
    // Only code and name are given, so the row exists but does not read. It gets the same notice
    // as a code without a row.
    t.exec("INSERT INTO kokyaku (kcode, kname1) VALUES (1002, '欠け')");
    {
        ScriptedDialogs none;
        KyakuRec r;
        ASSERT_TRUE(store::GET_KOKYAKU_READ_Rec(t.db.get(), "1001", r));
        EXPECT_TRUE(r.del);
        EXPECT_FALSE(r.ikatu) << "only 'true' is bulk taxation";
        EXPECT_TRUE(r.mei_prn);
        EXPECT_EQ(r.kzan, 50000);
        ASSERT_TRUE(store::GET_KOKYAKU_READ_Rec(t.db.get(), "999", r));
        EXPECT_FALSE(r.ikatu);
        EXPECT_EQ(r.kname1, "諸口");
    }
    struct Case {
        QString code;
        QString notice;
    };
    // Read Error(178) means the query ran but gave no usable row. KE002 means the query itself
    // failed: an empty code gets it, and so does the dropped table below.
    for (const Case& c : QList<Case>{{"1500", "Read Error(178)"},
                                     {"1002", "Read Error(178)"},
                                     {"", "顧客データが取得できませんでした。(KE002)"}}) {
        SCOPED_TRACE(c.code.toStdString());
        ScriptedDialogs dialogs({1});
        KyakuRec r;
        // Filled beforehand, so the check below can tell a cleared record from one that was never
        // touched.
        r.kname1 = "前の顧客";
        EXPECT_FALSE(store::GET_KOKYAKU_READ_Rec(t.db.get(), c.code, r));
        EXPECT_EQ(r.kname1, "") << "the record is cleared";
        EXPECT_EQ(boxes(), QStringList({noticeBox(c.notice)}));
    }
    t.exec("DROP TABLE kokyaku");
    ScriptedDialogs dialogs({1});
    KyakuRec r;
    EXPECT_FALSE(store::GET_KOKYAKU_READ_Rec(t.db.get(), "1001", r));
    EXPECT_EQ(boxes(), QStringList({noticeBox("顧客データが取得できませんでした。(KE002)")}));
}

// The whole table read at once reads each row as the read of one does;
// with names only, the same rows read (or fail) with the same names,
// numbers and flags, and no other text.
TEST(CustomerRead, TheWholeTableAsEachRowAloneAlsoWithNamesOnly) {
    CustomerDb t;
    t.exec("INSERT INTO kokyaku VALUES(1001, 'x', 'ｶ', '名\\\\一', '二', '100-0001', '住所', '2', '様', "
           "'担', '03', "
           "'04', 1, 2, 31, 5, 6, 43922, 'true', 'true', 'a@b')");
    t.exec(
        "INSERT INTO kokyaku VALUES(1002, '', 'ｷ', '木', '', '', '', '', '', '', '', '', 2, 0, 20, -7, 0, 0, "
        "'', '', '')");
    t.exec("INSERT INTO kokyaku VALUES(1003, '', 'ｸ', '数でない', '', '', '', '', '', '', '', '', 'x', 0, "
           "20, 0, "
           "0, 0, '', '', '')");
    t.exec(
        "INSERT INTO kokyaku VALUES(1004, '', 'ｹ', '小数', '', '', '', '', '', '', '', '', 0, 0, 20.5, 0, 0, "
        "0, '', '', '')");
    t.exec("INSERT INTO kokyaku (kcode, kname1) VALUES (1005, '欠け')");
    // 922337203685477 is the largest whole balance that still fits 64 bits in ten-thousandths:
    // times 10000 it is 9223372036854770000, just under the limit of 9223372036854775807. This row
    // must read.
    t.exec("INSERT INTO kokyaku VALUES(1006, '', 'ｺ', '大きい', '', '', '', '', '', '', '', '', 0, 0, 31, "
           "922337203685477, 0, 0, '', '', '')");
    // One comparable text per record. With names set it holds just the fields that a visit for
    // names fills; without it the remaining texts, del and mei_prn follow.
    const auto key = [](const KyakuRec& r, bool names) {
        QStringList k{QString::number(r.kcode),
                      r.furi,
                      r.kname1,
                      QString::number(r.hasuu),
                      QString::number(r.zeisyori),
                      QString::number(r.sime),
                      QString::number(r.kzan),
                      QString::number(r.szan),
                      QString::number(r.kaisi),
                      r.ikatu ? "bulk" : "-"};
        if (!names)
            k << (r.del ? "del" : "-") << r.kname2 << r.zip << r.add1 << r.add2 << r.keisyou << r.tantou
              << r.tel << r.fax << (r.mei_prn ? "prn" : "-") << r.kmail;
        return k.join('|');
    };
    ScriptedDialogs none;
    const std::optional<CustomerTable> all = readCustomers(t.db.get());
    const std::optional<CustomerTable> names =
        readCustomers(t.db.get(), "kokyaku", store::CustomerTexts::Names);
    ASSERT_TRUE(all && names);
    EXPECT_EQ(all->unreadable, (QSet<int>{1003, 1004, 1005}));
    EXPECT_EQ(names->unreadable, all->unreadable);
    EXPECT_EQ(QSet<int>(names->rows.keyBegin(), names->rows.keyEnd()),
              QSet<int>(all->rows.keyBegin(), all->rows.keyEnd()));
    for (const int code : {999, 1001, 1002, 1003, 1004, 1005, 1006}) {
        SCOPED_TRACE(code);
        KyakuRec one;
        const bool read =
            store::readCustomer(t.db.get(), QString::number(code), one) == store::ReadStatus::Row;
        EXPECT_EQ(all->rows.contains(code), read);
        if (!read) continue;
        EXPECT_EQ(key(all->rows.value(code), false), key(one, false));
        EXPECT_EQ(key(names->rows.value(code), true), key(one, true));
        // The tail is the second part of the key at its defaults: a dash for del, eight empty
        // texts, a dash for mei_prn and an empty kmail. Customer 1001 has both flags set in the
        // table, so this also shows that a visit for names leaves them false.
        EXPECT_EQ(key(names->rows.value(code), false), key(one, true) + "|-|||||||||-|") << "no other text";
    }
    EXPECT_EQ(all->rows.value(1001).kname1, "名\\一");
    // A table without a column of the whole record reads no row either way.
    t.exec("ALTER TABLE kokyaku DROP COLUMN tel");
    // tel is not among the fields a visit for names hands out, yet without that column it must
    // reject the rows too. The visit still succeeds and reports the codes as unreadable.
    for (const store::CustomerTexts texts : {store::CustomerTexts::All, store::CustomerTexts::Names}) {
        const std::optional<CustomerTable> without = readCustomers(t.db.get(), "kokyaku", texts);
        ASSERT_TRUE(without);
        EXPECT_TRUE(without->rows.isEmpty());
        EXPECT_TRUE(without->unreadable.contains(1001));
    }
}

// Whole numbers read from the engine's values as from their texts: a whole
// number beyond an int's range does not read where an int is kept, a text
// that spells a number reads, NULL and a fraction do not; a table whose
// columns stand in another order reads the same.
TEST(CustomerRead, TheWholeTableReadsNumbersOfEveryStoredKindAsTheReadOfOne) {
    CustomerDb t;
    // The columns stand in reverse order and have no declared type, so SQLite keeps each value as
    // written: '1' stays a text and 3.0 a real. A typed column may convert them on insert, so the
    // two tables can hold different kinds for the same case.
    t.exec("CREATE TABLE other(ikatu, kaisi, szan, kzan, sime, zeisyori, hasuu, kmail, mei_prn, fax, tel, "
           "tantou, keisyou, add2, add1, zip, kname2, kname1, furi, del, kcode)");
    const struct {
        const char* what;
        const char* hasuu;
        const char* kzan;
        const char* kaisi;
    } cases[] = {
        {"plain", "2", "-7", "43922"},
        {"an int and a balance at their limits", "2147483647", "922337203685477", "-2147483648"},
        {"beyond an int", "2147483648", "0", "0"},
        {"beyond an int below", "0", "0", "-2147483649"},
        {"texts that spell numbers", "'1'", "'-12'", "' 5'"},
        {"a fraction", "1.5", "0", "0"},
        {"a whole fraction", "0", "3.0", "0"},
        {"NULL", "NULL", "0", "0"},
        {"no number", "0", "'x'", "0"},
        {"an empty text", "0", "0", "''"},
        {"a balance money cannot hold", "0", "9223372036854775807", "0"},
        {"the same below", "0", "-922337203685478", "0"},
    };
    // Each case takes two codes, the odd one in kokyaku and the even one in other. The third case
    // is thus 2005 and 2006.
    int code = 2001;
    for (const auto& c : cases)
        for (const char* table : {"kokyaku", "other"}) {
            // The code fills %1 first; the three literals then go into the remaining places in one
            // step. They are pasted in as SQL, not bound, so that NULL, quoted texts and reals
            // reach the engine as such.
            const QString values =
                QString("%1, '', 'ｶ', '名', '', '', '', '', '', '', '', '', %2, 0, 20, %3, 0, "
                        "%4, 'true', '', ''")
                    .arg(code)
                    .arg(c.hasuu, c.kzan, c.kaisi);
            // kokyaku takes the values by position. The other table has to name its columns, or
            // the values would land in reverse.
            if (QString(table) == "kokyaku")
                t.exec("INSERT INTO kokyaku VALUES(" + values + ")");
            else
                t.exec(
                    "INSERT INTO other(kcode, del, furi, kname1, kname2, zip, add1, add2, keisyou, tantou, "
                    "tel, fax, hasuu, zeisyori, sime, kzan, szan, kaisi, ikatu, mei_prn, kmail) VALUES(" +
                    values + ")");
            ++code;
        }
    ScriptedDialogs none;
    for (const char* table : {"kokyaku", "other"}) {
        const std::optional<CustomerTable> all = readCustomers(t.db.get(), table);
        ASSERT_TRUE(all);
        // Starts at 2001 or 2002 and goes up by two, matching the codes given out above.
        int code = 2001 + (QString(table) == "other");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(table) + ": " + c.what);
            KyakuRec one;
            const store::ReadStatus status =
                store::readCustomer(t.db.get(), QString::number(code), one, table);
            // A row that does not read must be told apart from a query that failed. Without this
            // check a failed query would pass for an unreadable row.
            ASSERT_NE(status, store::ReadStatus::Failed);
            const bool read = status == store::ReadStatus::Row;
            EXPECT_EQ(all->rows.contains(code), read);
            EXPECT_EQ(all->unreadable.contains(code), !read);
            if (read) {
                const KyakuRec& r = all->rows.value(code);
                EXPECT_EQ(r.hasuu, one.hasuu);
                EXPECT_EQ(r.kzan, one.kzan);
                EXPECT_EQ(r.kaisi, one.kaisi);
                EXPECT_EQ(r.ikatu, one.ikatu);
                EXPECT_EQ(r.kname1, one.kname1);
            }
            code += 2;
        }
    }
    // Which rows read, as the read of one finds them.
    const std::optional<CustomerTable> all = readCustomers(t.db.get());
    // The loop above only shows that both reads agree, and they could agree on a wrong answer.
    // These lines pin the results themselves.
    EXPECT_EQ(all->rows.value(2001).kzan, -70000);
    // Written as a difference because 2147483648 does not fit an int, so its negation would not be
    // an int constant.
    EXPECT_EQ(all->rows.value(2003).kaisi, -2147483647 - 1);
    EXPECT_EQ(all->rows.value(2003).kzan, Q_INT64_C(922337203685477) * 10000);
    EXPECT_FALSE(all->rows.contains(2005));
    EXPECT_FALSE(all->rows.contains(2007));
    EXPECT_EQ(all->rows.value(2009).kzan, -120000);
    EXPECT_FALSE(all->rows.contains(2011));
    EXPECT_FALSE(all->rows.contains(2015));
    EXPECT_TRUE(all->unreadable.contains(2021));
    // One whole unit beyond the range: -922337203685478 times 10000 falls below the smallest
    // 64-bit number, while a size of 922337203685477 still fits.
    EXPECT_TRUE(all->unreadable.contains(2023));
}

// Sundry slips: (num, name1, name2, ikatu); each has two lines of 999.
struct SundryDb : CustomerDb {
    // The amounts agree with each other: 1000 before tax plus 100 tax gives 1100, with all of the
    // tax under tax10. Any slip that had its tax removed is therefore easy to tell.
    void slip(int num, const QString& name1, const QString& name2, const QVariant& ikatu, int kcode = 999) {
        exec("INSERT INTO kvo1 (num, del, date, hasuu, zeisyori, zeinuki, kazei, zei, zeikomi, kcode, name1, "
             "name2, ikatu, tax5, tax8, tax10) VALUES (?, '', 43922, 0, 0, 1000, 900, 100, 1100, ?, ?, ?, ?, "
             "0, 0, 100)",
             {qint64(num), qint64(kcode), store::SqlStoredText(name1), store::SqlStoredText(name2), ikatu});
        for (int gyo = 1; gyo <= 2; ++gyo)
            exec("INSERT INTO kvo2 (num, gyo, del, skcode) VALUES (?, ?, '', ?)",
                 {qint64(num), qint64(gyo), qint64(kcode)});
    }
    // One text per slip, ending in the customer codes of its lines, so a header moved without its
    // lines, or the reverse, shows up.
    QStringList slips() {
        return column(
            "SELECT num || ':' || kcode || ':' || zeisyori || ':' || hasuu || ':' || zei || ':' || "
            "tax5 || ':' || tax8 || ':' || tax10 || ':' || zeikomi || ':' || ikatu || ':' || "
            "(SELECT group_concat(skcode) FROM kvo2 WHERE kvo2.num = kvo1.num) FROM kvo1 ORDER BY num");
    }
};

TEST(SundrySlips, MoveOnlyTheSlipsOfExactlyThatName) {
    struct Case {
        const char* name;
        bool bulk;
        QStringList after;
    };
    // Per slip, slip 2 stays because it is marked as bulk-taxed. In bulk it moves too, and both
    // moved slips lose their tax: zei and tax10 become 0, zeikomi falls from 1100 to 1000, and
    // ikatu becomes true. The rounding passed to the move, 1, is written only in the bulk case.
    const QList<Case> cases = {
        {"per slip",
         false,
         {"1:1005:0:0:100:0:0:100:1100::1005,1005", "2:999:0:0:100:0:0:100:1100:true:999,999",
          "3:999:0:0:100:0:0:100:1100::999,999", "4:999:0:0:100:0:0:100:1100::999,999",
          "5:999:0:0:100:0:0:100:1100::999,999", "6:1005:0:0:100:0:0:100:1100::1005,1005"}},
        {"bulk",
         true,
         {"1:1005:2:1:0:0:0:0:1000:true:1005,1005", "2:1005:2:1:0:0:0:0:1000:true:1005,1005",
          "3:999:0:0:100:0:0:100:1100::999,999", "4:999:0:0:100:0:0:100:1100::999,999",
          "5:999:0:0:100:0:0:100:1100::999,999", "6:1005:0:0:100:0:0:100:1100::1005,1005"}},
    };
    // The quote and the backslash matter: the slips bind the name as SqlStoredText while the move
    // receives it plain, and the two must still match.
    const QString name1 = "A's \\商店", name2 = "B";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SundryDb t;
        t.slip(1, name1, name2, "");
        t.slip(2, name1, name2, "true");
        t.slip(3, name1, "C", "");
        t.slip(4, "A", name2, "");
        // Differs only by a trailing space, so a comparison that trims would wrongly move it.
        t.slip(5, name1, name2 + " ", "");
        // Already belongs to 1005 under the same name. In bulk it keeps its tax, which shows that
        // only slips of 999 are picked.
        t.slip(6, name1, name2, "", 1005);
        ScriptedDialogs dialogs({1});
        EXPECT_TRUE(store::moveSundrySlips(t.q, t.dir(), {1005, name1, name2, c.bulk, 1}));
        EXPECT_EQ(boxes(), QStringList({noticeBox("変換しました。")}));
        EXPECT_EQ(t.slips(), c.after);
        EXPECT_FALSE(t.locked());
    }
}

TEST(SundrySlips, NothingToMoveOrAFailureChangesNothing) {
    SundryDb t;
    t.slip(1, "A", "B", "true");
    const QStringList before = t.slips();
    {
        // Per slip, the bulk-taxed slip stays and the customer has none.
        ScriptedDialogs dialogs({1});
        EXPECT_FALSE(store::moveSundrySlips(t.q, t.dir(), {1005, "A", "B", false, 0}));
        EXPECT_EQ(boxes(), QStringList({noticeBox("変換できませんでした。")}));
    }
    {
        ScriptedDialogs dialogs({1, 1});
        // Headers and lines are updated by separate statements. With the lines refused, the header
        // must not stay moved either.
        Deny deny(*t.db, SQLITE_UPDATE, "kvo2");
        EXPECT_FALSE(store::moveSundrySlips(t.q, t.dir(), {1005, "A", "B", true, 0}));
        EXPECT_EQ(boxes(), QStringList({noticeBox(kSqlError), noticeBox("変換できませんでした。")}));
    }
    EXPECT_EQ(t.slips(), before);
    EXPECT_FALSE(t.locked());
    EXPECT_FALSE(t.inTransaction());

    ASSERT_TRUE(QDir().mkdir(t.dir() + "__BUSY__"));
    ScriptedDialogs dialogs({1});
    EXPECT_FALSE(store::moveSundrySlips(t.q, t.dir(), {1005, "A", "B", true, 0}, QString(), neverStale()));
    EXPECT_EQ(boxes(), QStringList({noticeBox("タイムアウトしました。\r\n\r\n再度、登録してください。")}));
    EXPECT_EQ(t.slips(), before);
}

TEST(FiscalYearStart, StoredStartSeedAndFailures) {
    CustomerDb t;
    {
        ScriptedDialogs none;
        // 0 is a valid answer and not the same as nullopt, which stands for a start that could not
        // be read.
        EXPECT_EQ(store::GET_KAISI_DATE(t.db.get()), std::optional<int>(0)) << "the seed";
        // The seeded row stays beside this one, and the read has to give the new start rather than
        // the 0.
        t.exec("INSERT INTO kaisi_date VALUES (43922)");
        EXPECT_EQ(store::GET_KAISI_DATE(t.db.get()), std::optional<int>(43922));
    }
    const QString notice =
        "会計年度を取得できませんでした。\r\n\r\n「設定」の会計年度設定を確認してください。";
    t.exec("DELETE FROM kaisi_date");
    {
        ScriptedDialogs dialogs({1});
        EXPECT_EQ(store::GET_KAISI_DATE(t.db.get()), std::nullopt);
        EXPECT_EQ(boxes(), QStringList({noticeBox(notice)}));
    }
    // A missing table gives the same single notice as an empty one, with no box about the SQL
    // error before it.
    t.exec("DROP TABLE kaisi_date");
    ScriptedDialogs dialogs({1});
    EXPECT_EQ(store::GET_KAISI_DATE(t.db.get()), std::nullopt);
    EXPECT_EQ(boxes(), QStringList({noticeBox(notice)}));
}

} // namespace
