// The slip list without its window: the query newest first with and
// without the one-customer filter, the amount column, and deleting the
// marked slips as a table of situations.
#include "mainwindow/schema_fixture.h"
#include "platform/folders.h"
#include "tallies/slip_list.h"
#include "tally_fixture.h"
#include "test_support.h"

#include <QDir>

using tally_fixture::day;
using tally_fixture::slipOf;
using testing_support::ScriptedDialogs;

namespace {

// Four slips in a fresh database, entered in an order that is not the listing order: slip 4 comes
// last but is dated between slip 1 and the pair 2 and 3, which share a day. Each slip gets exactly
// one line, so kvo1 and kvo2 both start with four rows, and the deletion counts further down build
// on that.
struct Db : tally_fixture::TallyDb {
    Db() {
        auto add = [this](int num, int date, int kcode, const QString& name, const QString& oldNum,
                          const QString& total, const QString& title, const QString& name2) {
            tally_fixture::Slip s =
                slipOf(num, date, kcode, name, oldNum, "", 0, {{"品", "", "1", "", "", "", "", "", ""}});
            // The text must be readable as money, because the value is taken without a check.
            s.zeikomi = slip::moneyFromText(total).value();
            s.title = title;
            s.name2 = name2;
            // The qualifier is needed: inside the lambda a plain add would name the lambda
            // variable and not the method of the base.
            TallyDb::add(s);
        };
        add(1, day(2020, 4, 1), 1001, "山田商店", "", "1100", "工事A", "営業部");
        // Backslashes in the name and the title show that stored text comes back unchanged, and
        // the zero total gives the blank amount cell.
        add(2, day(2020, 4, 3), 1002, "鈴木\\工業", "K-7", "0", "C:\\題", "");
        add(3, day(2020, 4, 3), 1001, "山田商店", "", "-1234.5", "返品", "");
        add(4, day(2020, 4, 2), 999, "諸口", "", "1234.5", "", "二番目の名");
    }
    // Each row is joined from cells 1 to 6: date, number, name, title or second name, amount and
    // old number. A failed read is reported with EXPECT, since ASSERT cannot be used in a function
    // that returns a value.
    QStringList rows(std::optional<qint64> customer, bool secondName = false) {
        const tallies::SlipListRead read = tallies::readSlipList(query, customer, secondName);
        EXPECT_TRUE(read.ok);
        QStringList out;
        for (const tallies::SlipListRow& r : read.rows) {
            QStringList cells;
            for (int c = 1; c <= 6; ++c)
                cells << r.cell(c);
            out << cells.join('|');
        }
        return out;
    }
};

// No customer means that the list is not filtered. A plain number conversion would accept " 1001"
// and "-5", so these cases hold the code to digits alone. The last code has twenty digits and does
// not fit a qint64, whose largest value has nineteen.
TEST(SlipListCustomer, OnlyADigitCodeFilters) {
    const struct {
        bool filterOn;
        QString code;
        std::optional<qint64> customer;
    } cases[] = {
        {true, "1001", 1001},
        {true, "", std::nullopt},
        {true, "10a1", std::nullopt},
        {true, " 1001", std::nullopt},
        {true, "-5", std::nullopt},
        {false, "1001", std::nullopt},
        {true, "99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tallies::slipListCustomer(c.filterOn, c.code), c.customer) << c.code.toStdString();
}

// Slips 2 and 3 have the same date, so the higher number decides and 3 stands first. Its total of
// -1234.5 is shown as -1235.
TEST(SlipList, NewestFirstThenHigherNumber) {
    Db d;
    ScriptedDialogs none;
    EXPECT_EQ(d.rows(std::nullopt), (QStringList{
                                        "2020/04/03|3|山田商店|返品|-1235|",
                                        "2020/04/03|2|鈴木\\工業|C:\\題||K-7",
                                        "2020/04/02|4|諸口||1235|",
                                        "2020/04/01|1|山田商店|工事A|1100|",
                                    }));
}

// Slip 4 has no title: its fourth cell is empty in the full list and holds name2 when the second
// name is asked for. An unknown customer gives an empty list with a successful read.
TEST(SlipList, OneCustomerAndTheSecondName) {
    Db d;
    ScriptedDialogs none;
    EXPECT_EQ(d.rows(1001),
              (QStringList{"2020/04/03|3|山田商店|返品|-1235|", "2020/04/01|1|山田商店|工事A|1100|"}));
    EXPECT_EQ(d.rows(999, true), QStringList{"2020/04/02|4|諸口|二番目の名|1235|"});
    EXPECT_EQ(d.rows(5555), QStringList{});
}

// Halves round away from zero: 1234.5 becomes 1235 and -0.5 becomes -1. The blank is decided after
// rounding, so 0.4 is as empty as a stored 0, and text that is no amount is blank too.
TEST(SlipList, AmountIsWholeYenWithoutGroupingAndNoneForZero) {
    const struct {
        QString stored, shown;
    } cases[] = {{"0", ""},     {"1234567", "1234567"}, {"1234.5", "1235"}, {"-1234.5", "-1235"},
                 {"0.4", ""},   {"1234.4999", "1234"},  {"", ""},           {"abc", ""},
                 {"-0.5", "-1"}};
    for (const auto& c : cases) {
        tallies::SlipListRow row;
        row.amount = tallies::listAmount(c.stored);
        EXPECT_EQ(row.cell(tallies::kListAmountCol), c.shown) << c.stored.toStdString();
    }
}

TEST(SlipList, QueryFailureIsToldAndListsNothing) {
    Db d;
    // Without the header table the query itself fails. The result must differ from a list without
    // slips, which also has no rows but reads as ok.
    d.db->execSQL("DROP TABLE kvo1");
    ScriptedDialogs dialogs({6});
    const tallies::SlipListRead read = tallies::readSlipList(d.query, std::nullopt, false);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.rows.isEmpty());
    EXPECT_EQ(dialogs.messages(), QStringList{"SQL Error(001)"});
}

// The lock of another installation, fresh: never taken over.
store::LockClock neverStale() {
    store::LockClock c;
    // Waiting for a held lock takes no real time in the test.
    c.sleepMs = [](int) {};
    // The stamp is the current time at every call, so the lock never grows old however often it is
    // asked for.
    c.stamp = [](const QString&) { return QDateTime::currentDateTime(); };
    return c;
}

TEST(DeleteSlips, TableOfSituations) {
    const QString refused = tallies::undeletedSlipNotice("2");
    const struct {
        const char* what;
        QStringList marked;
        bool refuseSlip2;
        bool lockHeld;
        // The numbers that deleteSlips returns, which are those whose deletion did not fail: 77 is
        // among them although no such slip is stored.
        QList<qint64> deleted;
        QStringList notices;
        int headersLeft, linesLeft;
    } cases[] = {
        {"two marked", {"1", "3"}, false, false, {1, 3}, {}, 2, 2},
        {"one of three fails", {"1", "2", "3"}, true, false, {1, 3}, {"SQL Error(002)", refused}, 2, 2},
        {"an empty marked row is skipped", {"", "4"}, false, false, {4}, {}, 3, 3},
        {"a text that is no number is skipped", {"4 OR 1=1", "x"}, false, false, {}, {}, 4, 4},
        {"a number that is no slip deletes nothing", {"77"}, false, false, {77}, {}, 4, 4},
        {"a held lock stops after its notice",
         {"1", "3"},
         false,
         true,
         {},
         {"タイムアウトしました。\r\n\r\n再度、登録してください。"},
         4,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Db d;
        // The trigger refuses the line of slip 2. Its header must then stay as well, which leaves
        // slips 2 and 4 with two headers and two lines, while 1 and 3 are still deleted around the
        // failure.
        if (c.refuseSlip2)
            d.db->execSQL("CREATE TRIGGER keep2 BEFORE DELETE ON kvo2 WHEN old.num=2 BEGIN "
                          "SELECT RAISE(ABORT, 'kept'); END");
        const QString lock = d.folder.file("__BUSY__");
        // A folder of this name beside the database plays the lock held by another installation.
        if (c.lockHeld) QDir().mkpath(lock);
        ScriptedDialogs dialogs(QList<int>(c.notices.size(), 6));
        const QList<qint64> deleted =
            tallies::deleteSlips(d.db.get(), d.folder.path(), c.marked, QString(), neverStale());
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(dialogs.messages(), c.notices);
        EXPECT_EQ(d.count("kvo1"), c.headersLeft);
        EXPECT_EQ(d.count("kvo2"), c.linesLeft);
        // The lock of this installation is given back; another's stays.
        EXPECT_EQ(QDir(lock).exists(), c.lockHeld);
    }
}

// A null connection ends in the notice and an empty result, and the stored slips stay untouched.
TEST(DeleteSlips, WithoutConnectionNothingIsDeleted) {
    Db d;
    ScriptedDialogs dialogs({6});
    EXPECT_TRUE(tallies::deleteSlips(nullptr, d.folder.path(), {"1"}).isEmpty());
    EXPECT_EQ(dialogs.messages(), (QStringList{"SQL Error(002)"}));
    EXPECT_EQ(d.count("kvo1"), 4);
}

} // namespace
