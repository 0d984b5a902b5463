// The annual tally beside a plain reference computed the long way on
// random databases: every slip read on its own, each customer read by
// itself, the period of a slip looked up among its customer's twelve, the
// rules applied row by row (bulk tax per period, carried balances, group
// parents holding their members, sundry names, deleted and unreadable
// customers, stored figures of every kind). The tally must give the same
// cells, totals, colours and notices.
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/text_codec.h"
#include "slip/money.h"
#include "statements/billing_period.h"
#include "statements/statement.h"
#include "store/customer_record.h"
#include "tallies/annual_tally.h"
#include "tallies/sales_tally.h"
#include "tally_fixture.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <limits>
#include <map>
#include <numeric>

using slip::Money;
using tallies::AnnualRow;
using testing_support::ScriptedDialogs;

namespace {

constexpr int kSundry = store::kSundryCustomer;
// Both end columns are totalled, hence the 1. A column's place in the totals is its number less
// kAnCarried.
constexpr int kTotalled = tallies::kAnLastTotalled - tallies::kAnCarried + 1;

// What the tally is compared with. The rows stand in the order they are listed, and the notices in
// the order they were shown.
struct Reference {
    QVector<AnnualRow> rows;
    std::array<Money, kTotalled> totals{};
    QSet<qint64> parents, members;
    QStringList notices;
};

// A stored figure: none for NULL, a whole number as it is (0 beyond the
// money range), any other value through its text (0 for no number).
std::optional<Money> storedFigure(const QString& type, const QString& text) {
    // NULL stays apart from 0: it leaves a cell empty, while a stored 0 is shown as a figure.
    if (type == "null") return std::nullopt;
    if (type == "integer") {
        const qint64 whole = text.toLongLong();
        // Dividing the limit first gives the largest whole amount that can still be scaled, so the
        // conversion after the check cannot overflow.
        const qint64 most = std::numeric_limits<Money>::max() / slip::kMoneyScale;
        return whole < -most || whole > most ? Money(0) : slip::moneyFromWhole(whole);
    }
    // Text such as abc counts as a figure of 0 and not as a missing one, so it still marks the
    // period as having sales.
    return slip::moneyFromText(text).value_or(0);
}

// The reading cut to two CP932 bytes, a character at a time.
QString markOf(const QString& reading) {
    QString mark;
    int bytes = 0;
    for (qsizetype i = 0; i < reading.size();) {
        // A character outside the basic plane takes two UTF-16 units. They are converted together,
        // as half a pair is no character.
        const qsizetype n = reading.at(i).isHighSurrogate() && i + 1 < reading.size() ? 2 : 1;
        bytes += int(platform::toCp932(reading.mid(i, n)).size());
        // The character that would pass two bytes ends the mark, even if a narrower one follows.
        // For ｱア the count goes 1, then 3, and the mark is ｱ.
        if (bytes > 2) break;
        mark += reading.mid(i, n);
        i += n;
    }
    return mark;
}

// One period's sums. The flags tell a sum of 0 from a period without any figure; the three bases
// are used only for customers taxed in bulk.
struct Sums {
    Money sales = 0, tax = 0, base5 = 0, base8 = 0, base10 = 0;
    bool anySales = false, anyTax = false;
};
// The twelve periods of one customer or one sundry buyer. An account may exist only because a
// member's slips were added to a parent; listed is set just by a slip of its own, and without it
// the account gives no row.
struct Account {
    std::array<Sums, 12> months;
    bool listed = false;
};

// The notices (customers that cannot be named, a bulk tax that cannot be
// rounded) are shown as the tally shows them.
Reference referenceOf(store::SqliteDatabase& db, const QDate& start) {
    Reference out;
    // The window is wider than a single customer's year, since it has to hold the periods of
    // different closing days. A slip inside it may therefore fall in none of its customer's twelve
    // periods.
    const statements::BillingPeriod window = tallies::listWindow(start);
    // Each customer read alone, when asked for.
    std::map<qint64, std::pair<store::ReadStatus, store::KyakuRec>> customers;
    // Reads a customer on the first request and keeps the result, the failed reads too. The
    // returned reference stays valid while further customers are read, because std::map does not
    // move its elements; the row loop below relies on this when it reads the members of a parent.
    const auto customer = [&](qint64 code) -> const std::pair<store::ReadStatus, store::KyakuRec>& {
        auto it = customers.find(code);
        if (it == customers.end()) {
            store::KyakuRec r;
            const store::ReadStatus s = store::readCustomer(&db, QString::number(code), r);
            it = customers.emplace(code, std::make_pair(s, r)).first;
        }
        return it->second;
    };
    // A customer that cannot be read is not treated as bulk, so its slips fall in calendar months
    // and keep their own tax.
    const auto bulk = [&](qint64 code) {
        return customer(code).first == store::ReadStatus::Row && customer(code).second.ikatu;
    };
    // Both ends of a period belong to it. The result is 0 to 11, or -1 for a day outside the
    // twelve.
    const auto periodOf = [](const tallies::AnnualPeriods& p, int date) {
        for (int m = 0; m < 12; ++m)
            if (date >= p[m].start && date <= p[m].end) return m;
        return -1;
    };
    // The sundry buyers' slips fall in calendar months.
    const auto calendarMonth = [&](int date) { return periodOf(tallies::calendarPeriods(start), date); };
    // Closing days 1 to 30 are used as they are. Anything else, such as 0, 31 or 45, means the end
    // of the month, which is passed as 31.
    const auto monthOf = [&](qint64 code, int date) {
        const int sime = customer(code).second.sime;
        return periodOf(bulk(code) ? tallies::closingDayPeriods(start, sime >= 1 && sime < 31 ? sime : 31)
                                   : tallies::calendarPeriods(start),
                        date);
    };
    // The groups, a member once under each parent.
    std::map<qint64, QList<qint64>> parentsOf, membersOf;
    for (store::SqliteTable t = db.getTable("SELECT parent, id FROM kvo_group_sub"); !t.eof(); t.next()) {
        const qint64 parent = t.fieldAsString(0).toLongLong(), member = t.fieldAsString(1).toLongLong();
        // A pair stored twice is taken once, or the member's slips would be added to the parent
        // twice. A customer entered as its own parent is passed over for the same reason.
        if (parent == member || membersOf[parent].contains(member)) continue;
        membersOf[parent] << member;
        parentsOf[member] << parent;
    }
    // Only kvo_group makes a code a parent here. A code that is a parent in kvo_group_sub alone,
    // like 1021 in the random data, still receives its members' slips but is not in this set.
    for (store::SqliteTable t = db.getTable("SELECT id FROM kvo_group"); !t.eof(); t.next())
        out.parents.insert(t.fieldAsString(0).toLongLong());
    // A code that is both parent and member counts as a parent only.
    for (const auto& [member, parents] : parentsOf)
        if (!out.parents.contains(member)) out.members.insert(member);

    std::map<qint64, Account> accounts;
    std::map<std::array<QByteArray, 3>, Account> sundry;
    // The list holds five pairs of stored type and text: sales, tax, and the bases at 5, 8 and 10
    // percent. A slip outside the periods adds nothing. NULL leaves the sales or tax flag as it
    // was, while a NULL base simply adds 0.
    const auto add = [](Account& a, int m, const QStringList& f) {
        if (m < 0) return;
        Sums& s = a.months[std::size_t(m)];
        if (const std::optional<Money> v = storedFigure(f[0], f[1])) {
            s.sales = tallies::added(s.sales, *v);
            s.anySales = true;
        }
        if (const std::optional<Money> v = storedFigure(f[2], f[3])) {
            s.tax = tallies::added(s.tax, *v);
            s.anyTax = true;
        }
        s.base5 = tallies::added(s.base5, storedFigure(f[4], f[5]).value_or(0));
        s.base8 = tallies::added(s.base8, storedFigure(f[6], f[7]).value_or(0));
        s.base10 = tallies::added(s.base10, storedFigure(f[8], f[9]).value_or(0));
    };
    // The type is read beside each figure because the text alone cannot tell NULL from an empty
    // string, or a whole number from text that looks like one.
    for (store::SqliteTable t = db.getTable(
             "SELECT kcode, date, typeof(zeikomi), zeikomi, typeof(zei), zei, typeof(kazei5), kazei5, "
             "typeof(kazei8), kazei8, typeof(kazei10), kazei10, name1, name2, furi FROM kvo1 ORDER BY num");
         !t.eof(); t.next()) {
        const qint64 code = t.fieldAsString(0).toLongLong();
        const int date = t.fieldAsString(1).toInt();
        if (date < window.start || date > window.end) continue;
        QStringList figures;
        // Columns 2 to 11 are the five pairs in the order the adding step expects; 12 to 14 are
        // the names and the reading.
        for (int c = 2; c < 12; ++c)
            figures << t.fieldAsString(c);
        if (code == kSundry) {
            // The key is the stored bytes of both names and the reading. Two buyers with one name
            // but different readings stay apart, and the map's byte order becomes the order of the
            // sundry rows.
            Account& a = sundry[{t.fieldAsString(12).toUtf8(), t.fieldAsString(13).toUtf8(),
                                 t.fieldAsString(14).toUtf8()}];
            a.listed = true;
            add(a, calendarMonth(date), figures);
        } else {
            // Set before the period is looked up: a customer whose slips all miss its twelve
            // periods is still listed and can show a carried balance.
            accounts[code].listed = true;
            add(accounts[code], monthOf(code, date), figures);
        }
        // A slip goes to its direct parents only, not to a parent's parent. The period is looked
        // up anew for the parent, whose closing day may differ from the member's.
        for (qint64 parent : parentsOf[code])
            add(accounts[parent], monthOf(parent, date), figures);
    }

    // A row's figures; false when every balance is 0.
    const auto fill = [](AnnualRow& row, const Account& a, Money carried) {
        Money balance = carried;
        bool any = false;
        for (std::size_t m = 0; m < 12; ++m) {
            const Sums& s = a.months[m];
            // Without bulk tax the figures are the slips' own sums, and a period without a figure
            // stays empty.
            if (!row.bulk) {
                if (s.anySales) row.sales[m] = s.sales;
                if (s.anyTax) row.tax[m] = s.tax;
            } else if (s.anySales && s.sales != 0) {
                // The tax is worked out on the period's summed bases, rounded for each rate by the
                // customer's rule, and then joined to the sales; the tax stored in the slips is
                // not used. With bases of 1234 at 8 percent and 5000 at 10 percent, and fractions
                // dropped, it is 98 + 500 = 598.
                const Money tax =
                    tallies::added(tallies::added(statements::bulkTax(s.base5, slip::kRate5, row.hasuu),
                                                  statements::bulkTax(s.base8, slip::kRate8, row.hasuu)),
                                   statements::bulkTax(s.base10, slip::kRate10, row.hasuu));
                row.tax[m] = tax;
                row.sales[m] = tallies::added(s.sales, tax);
            }
            // A period without sales repeats the last balance, so all twelve balances are filled
            // even where the sales are empty.
            balance = tallies::added(balance, row.sales[m].value_or(0));
            row.balance[m] = balance;
            // One balance other than 0 keeps the row. A row whose periods have sales but always
            // end at 0 is dropped as well.
            any = any || balance != 0;
        }
        return any;
    };
    // Ordered by code, which gives the order of the rows and so of the notices. The pointers lead
    // into accounts, which gets no new entries from here on.
    std::map<qint64, const Account*> listed;
    for (const auto& [code, a] : accounts)
        if (a.listed) listed[code] = &a;
    // The sundry buyers share one entry, so that their rows come at the place of their code. The
    // null pointer is never followed: the loop handles that code before it uses the account.
    if (!sundry.empty()) listed[kSundry] = nullptr;
    for (const auto& [code, a] : listed) {
        if (code == kSundry) {
            for (const auto& [key, s] : sundry) {
                AnnualRow row;
                row.code = kSundry;
                // The grouping was done on the stored text; the doubled backslashes are undone
                // only for display and for the mark.
                const QString name1 = store::UnescapeBackslash(QString::fromUtf8(key[0]));
                const QString name2 = store::UnescapeBackslash(QString::fromUtf8(key[1]));
                row.name = name2.isEmpty() ? name1 : name1 + " " + name2;
                row.id = markOf(store::UnescapeBackslash(QString::fromUtf8(key[2])));
                // Sundry buyers carry no balance over, so theirs starts from 0.
                if (fill(row, s, 0)) out.rows << row;
            }
            continue;
        }
        AnnualRow row;
        row.code = code;
        Money carried = 0;
        const auto& [status, rec] = customer(code);
        if (status == store::ReadStatus::Row) {
            row.name = rec.kname1;
            row.id = markOf(rec.furi);
            row.bulk = rec.ikatu;
            row.hasuu = rec.hasuu;
            carried = rec.kzan;
            // A parent starts from its own carried balance plus those of its members. Members that
            // cannot be read are left out, and the list holds each member once.
            for (qint64 m : membersOf[code])
                if (customer(m).first == store::ReadStatus::Row)
                    carried = tallies::added(carried, customer(m).second.kzan);
        } else {
            // The row is kept for a customer that cannot be read: it has its code and figures, but
            // no name, no mark and nothing carried. The notice comes once for such a customer.
            platform::showNotice(status == store::ReadStatus::BadRow ? "Read Error(178)"
                                                                     : "顧客データが取得できませんでした。",
                                 "確認", QString());
        }
        if (fill(row, *a, carried)) out.rows << row;
    }
    // Collected after the empty rows are dropped, since a parent without a row must not keep its
    // members out of the totals.
    QSet<qint64> shown;
    for (const AnnualRow& r : out.rows)
        shown.insert(r.code);
    for (const AnnualRow& r : out.rows) {
        // A shown parent already holds this member's slips, so adding the member too would count
        // them twice. If none of its parents has a row, the member is added itself.
        if (std::any_of(parentsOf[r.code].begin(), parentsOf[r.code].end(),
                        [&](qint64 p) { return shown.contains(p); }))
            continue;
        for (int m = 1; m <= 12; ++m) {
            // The column helpers count months from 1, the arrays of a row from 0.
            Money& sales = out.totals[std::size_t(tallies::salesColumn(m) - tallies::kAnCarried)];
            Money& tax = out.totals[std::size_t(tallies::taxColumn(m) - tallies::kAnCarried)];
            Money& balance = out.totals[std::size_t(tallies::balanceColumn(m) - tallies::kAnCarried)];
            sales = tallies::added(sales, r.sales[std::size_t(m - 1)].value_or(0));
            tax = tallies::added(tax, r.tax[std::size_t(m - 1)].value_or(0));
            balance = tallies::added(balance, r.balance[std::size_t(m - 1)]);
        }
    }
    return out;
}

// The reference with the notices it showed, answered one by one.
Reference reference(store::SqliteDatabase& db, const QDate& start) {
    // The answers are queued up front, because the number of notices is known only once the
    // reference has run.
    platform::DialogScript::start(QList<int>(1000, 6));
    Reference out = referenceOf(db, start);
    for (const platform::DialogRecord& r : platform::DialogScript::records())
        out.notices << r.request.message;
    // The notices are copied before this call starts a new script.
    platform::DialogScript::start({});
    return out;
}

// A random database: customers of every kind (some deleted, one that does
// not read), groups, sundry buyers, and slips over several years with
// figures of every stored kind.
struct RandomYears : tally_fixture::TallyDb {
    QRandomGenerator rng;
    // The last slip number used; it is raised before each insert, so numbers begin at 1.
    int num = 0;
    explicit RandomYears(quint32 seed) : rng(seed) {}

    int pick(int n) { return int(rng.bounded(n)); }
    QString reading() {
        // Two parts are joined, so the two-byte limit of the mark can fall after a one-byte kana,
        // before a double-byte character, beside a surrogate pair or in an empty reading. The
        // doubled backslash is how such a character is stored.
        static const QStringList parts{"ﾔﾏﾀﾞ", "ｶﾞ", "ab", "ア", "やま", "A", "𠮷野", "ｷ", "", "\\\\ｶ", "ﾟ"};
        return parts[pick(parts.size())] + parts[pick(parts.size())];
    }
    // A stored figure: whole, decimal text, NULL, no number, huge or out of range.
    QVariant figure(bool huge) {
        // With huge set only the first three kinds come up, none of them negative; otherwise all
        // ten, of which the last three share the default.
        switch (pick(huge ? 3 : 10)) {
        case 0:
            // A single figure of this size fits the money range, but two of them together do not.
            return qint64(900000000000000) + pick(1000);
        case 1:
            // Beyond the money range as a whole number, so it counts 0.
            return qint64(1000000000000000);
        case 2:
            return QString::number(pick(2000000)) + "." + QString::number(pick(100));
        case 3:
            return QVariant();
        case 4:
            return "abc";
        case 5:
            // Eighths are exact both in binary and in three decimals, so the number survives its
            // way through text.
            return double(pick(100000)) / 8;
        case 6:
            return 0;
        default:
            return qint64(pick(4000000)) - 1000000;
        }
    }
    void build(const QDate& start) {
        db->execSQL("BEGIN");
        db->execSQL("CREATE TABLE kvo_group(id integer)");
        db->execSQL("CREATE TABLE kvo_group_sub(parent integer, id integer)");
        for (int code = 1001; code <= 1030; ++code) {
            // Leaves out 1004, 1011, 1018 and 1025. The last is also a group parent, so a deleted
            // parent is covered too.
            if (code % 7 == 3) continue; // deleted: its slips stay
            const bool bulk = pick(3) == 0;
            // The text closing day makes customer 1012 the one that does not read. 0 and 45 stand
            // for the month's end.
            const QVariant sime =
                code == 1012 ? QVariant("x") : QVariant(QList<int>{0, 15, 20, 28, 31, 45}[pick(6)]);
            db->execSQL(
                "INSERT INTO kokyaku(kcode, furi, kname1, keisyou, hasuu, zeisyori, sime, kzan, szan, "
                "kaisi, ikatu, mei_prn) VALUES(?, ?, ?, '様', ?, 0, ?, ?, 0, 0, ?, '')",
                {code, reading(), QString("客%1").arg(code), pick(3), sime, qint64(pick(200000)) - 50000,
                 bulk ? "true" : ""});
        }
        // The groups hold a pair stored twice, a member that is a parent in its turn (1021), and a
        // customer under itself (1004).
        db->execSQL("INSERT INTO kvo_group VALUES(1001), (1020), (1025)");
        db->execSQL("INSERT INTO kvo_group_sub VALUES(1001, 1002), (1001, 1003), (1001, 1002), (1020, 1021), "
                    "(1020, 1005), (1025, 1026), (1021, 1022), (1004, 1004)");
        const QStringList names{"山田", "O'Neil", "名\\\\前", "", "山田"};
        for (int n = 0; n < 400; ++n) {
            // About one slip in eight is a sundry one. The others are spread over all thirty
            // codes, the deleted ones included.
            const int code = pick(8) == 0 ? kSundry : 1001 + pick(30);
            // The huge figures fall on one customer only, always positive.
            const bool huge = code == 1030;
            // The days run from two years before the start to about three years after it, so most
            // slips lie outside the year and have to be left out.
            const int date = platform::dayNumber(start.addYears(-2)) + pick(365 * 5);
            // The second name is either 山田 or empty, as the index is 0 or 3. Few names make the
            // same buyer come up again.
            db->execSQL("INSERT INTO kvo1(num, date, kcode, name1, name2, furi, zeikomi, zei, kazei5, "
                        "kazei8, kazei10) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {++num, date, code, names[pick(names.size())], names[pick(2) * 3], reading(),
                         figure(huge), huge ? QVariant(0) : figure(false), huge ? QVariant(0) : figure(false),
                         huge ? QVariant(0) : figure(false), huge ? QVariant(0) : figure(false)});
        }
        db->execSQL("COMMIT");
    }
};

TEST(AnnualTallyReference, RandomDatabasesGiveTheReferenceRowsTotalsAndNotices) {
    for (const quint32 seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        // The starts differ so that the turn of the calendar year falls at different periods; for
        // January it does not fall inside the year at all.
        const QDate start = QList<QDate>{{2020, 4, 1}, {2021, 1, 1}, {2020, 10, 1}, {2019, 3, 1}}[seed - 1];
        RandomYears y(seed);
        y.build(start);
        // The reference runs first, as the number of its notices decides how many answers the
        // tally is given.
        const Reference expected = reference(*y.db, start);
        ScriptedDialogs dialogs(QList<int>(expected.notices.size(), 6));
        const tallies::AnnualTally t = tallies::computeAnnualTally(y.query, start);
        ASSERT_EQ(t.outcome, tallies::AnnualTally::Outcome::Built);
        EXPECT_EQ(dialogs.messages(), expected.notices);
        ASSERT_EQ(t.rows.size(), expected.rows.size());
        // Keeps the comparison from passing on two nearly empty results.
        EXPECT_GT(t.rows.size(), 20);
        // Cells are compared as text, so an empty figure and a 0 count as different.
        for (qsizetype i = 0; i < t.rows.size(); ++i)
            EXPECT_EQ(tallies::annualCells(t.rows[i], int(i) + 1),
                      tallies::annualCells(expected.rows[i], int(i) + 1))
                << "row " << i;
        ASSERT_TRUE(t.totals.has_value());
        EXPECT_EQ(tallies::totalsCells(t.totals), tallies::totalsCells(expected.totals));
        EXPECT_EQ(t.parents, expected.parents);
        EXPECT_EQ(t.members, expected.members);
    }
}

// The reading mark counts CP932 bytes as the converter makes them, for the
// characters a reading is mostly made of and for every other kind.
TEST(AnnualTallyReference, ReadingMarksOfEveryKindOfCharacter) {
    QStringList readings;
    // The kana after the character show how many bytes it was counted as: one byte leaves room for
    // ｱ, two bytes leave none.
    for (char16_t c = 0x20; c < 0x80; ++c)
        readings << QString(QChar(c)) + "ｱ" + "ｲ";
    // The half-width forms take one byte each, so the mark should be the character twice.
    for (char16_t c = 0xFF61; c <= 0xFF9F; ++c)
        readings << QString(QChar(c)) + QChar(c) + "ｱ";
    readings << "ア"
             << "アイ"
             << "ｱア"
             << "𠮷"
             << "ｱ𠮷"
             << "〜ｱ"
             << "−"
             << "€ｱ"
             << "\\ｱｲ"
             << "｠ｱｲ"
             << "ￂｱ"
             << "\u0080ｱｲ"
             << "¥ｱｲ"
             << "‾ｱｲ"
             << "ぁｱ"
             << "ﾟ゜";
    tally_fixture::TallyDb d;
    int code = 1001;
    for (const QString& r : readings) {
        // The reading goes in as the program stores it, while the expected mark is taken from the
        // plain reading, so the tally has to undo the stored form first.
        d.db->execSQL("INSERT INTO kokyaku(kcode, furi, kname1, keisyou, hasuu, zeisyori, sime, kzan, szan, "
                      "kaisi, ikatu, mei_prn) VALUES(?, ?, '名', '様', 0, 0, 31, 0, 0, 0, '', '')",
                      {code, store::SqlStoredText(r)});
        // One slip with sales other than 0 is enough to give the customer a row.
        d.db->execSQL("INSERT INTO kvo1(num, date, kcode, zeikomi, zei) VALUES(?, ?, ?, 100, 0)",
                      {code, tally_fixture::day(2020, 5, 1), code});
        ++code;
    }
    ScriptedDialogs none;
    const tallies::AnnualTally t = tallies::computeAnnualTally(d.query, {2020, 4, 1});
    // The rows come in the order of the codes, so row i belongs to reading i. The loop relies on
    // the sizes being equal.
    ASSERT_EQ(t.rows.size(), readings.size());
    for (qsizetype i = 0; i < readings.size(); ++i)
        EXPECT_EQ(t.rows[i].id, markOf(readings[i])) << readings[i].toStdString();
}

// The amount order takes a period's figure as its cell shows it: every
// figure reads back from its text as it is, but the least, which no text
// holds and which counts 0.
TEST(AnnualTallyReference, AmountOrderTakesFiguresAsTheirCellsReadBack) {
    const Money least = std::numeric_limits<Money>::min(), most = std::numeric_limits<Money>::max();
    const QList<Money> figures{0, 1, -1, 123456789, -5, most, least + 1, least, 10000, -10001, 42};
    for (const Money v : figures)
        EXPECT_EQ(tallies::cellMoney(slip::moneyToText(v)), v == least ? 0 : v) << v;
    // The first three columns match the fields filled below. Column 1 holds the code, which is
    // sorted by its number like an amount.
    for (const int col : {tallies::salesColumn(1), tallies::taxColumn(3), tallies::balanceColumn(12), 1}) {
        SCOPED_TRACE(col);
        tallies::AnnualTally t;
        for (qsizetype i = 0; i < figures.size(); ++i) {
            AnnualRow r;
            r.code = 1000 + i;
            r.sales[0] = figures[i];
            // Every third row has no tax, so the tax column also tests empty cells among figures.
            if (i % 3) r.tax[2] = figures[i];
            r.balance[11] = figures[i];
            t.rows << r;
        }
        // The order the cells' texts give.
        QVector<qsizetype> expected(figures.size());
        std::iota(expected.begin(), expected.end(), 0);
        // Largest first, and stable: rows that count the same, such as 0 and the least figure,
        // keep the order they had.
        std::stable_sort(expected.begin(), expected.end(), [&](qsizetype a, qsizetype b) {
            return tallies::cellMoney(tallies::annualCell(t.rows[a], 0, col)) >
                   tallies::cellMoney(tallies::annualCell(t.rows[b], 0, col));
        });
        tallies::AnnualGrid grid(tallies::annualCaptions(4));
        // The expected order had to be worked out before this, because the rows are moved away
        // here.
        grid.write(std::move(t));
        grid.sort(tallies::AnnualOrder::Amount, col);
        // The code is 1000 plus the row's first position, so it tells which row has come to this
        // place.
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(grid.code(tallies::kAnnualFirstRow + int(i)), 1000 + expected[i]) << i;
    }
}

} // namespace
