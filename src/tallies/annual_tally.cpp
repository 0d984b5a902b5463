#include "tallies/annual_tally.h"

#include "platform/dialog_hook.h"
#include "platform/text_codec.h"
#include "statements/statement.h"
#include "store/customer_record.h"
#include "store/read_transaction.h"
#include "tallies/sales_tally.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <sqlite3.h>
#include <vector>

namespace tallies {
namespace {

const QString kOkCaption = QStringLiteral("確認");
constexpr int kMonthEnd = 31;
constexpr int kSundry = store::kSundryCustomer;
constexpr int kTotalled = kAnLastTotalled - kAnCarried + 1;

// ---------------------------------------------------------------- reading

// A stored figure as the engine holds it: a whole number as it is, any
// other text through the money reader; a text that is no number, or a
// number beyond the money range, adds 0, as the engine's sum counts it.
std::optional<Money> figureOf(const store::SqliteRow& r, int col) {
    qint64 whole = 0;
    const int type = r.wholeNumber(col, whole);
    if (type == SQLITE_INTEGER) {
        constexpr qint64 kMostYen = std::numeric_limits<Money>::max() / slip::kMoneyScale;
        return whole < -kMostYen || whole > kMostYen ? Money(0) : slip::moneyFromWhole(whole);
    }
    if (type == SQLITE_NULL) return std::nullopt;
    return slip::moneyFromText(r.text(col)).value_or(0);
}

// The CP932 bytes of a character: one for ASCII and the half-width
// katakana (what readings are mostly made of), else what the converter
// makes of it.
int cp932Bytes(QStringView unit, platform::Cp932Codec& codec) {
    const char16_t c = unit.at(0).unicode();
    if (unit.size() == 1 && (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F))) return 1;
    return int(codec.encode(unit.toString()).size());
}

// The reading mark: the reading's first two CP932 bytes, never half a
// double-byte character.
QString readingMark(const QString& furi, platform::Cp932Codec& codec) {
    int bytes = 0;
    qsizetype end = 0;
    while (end < furi.size()) {
        const qsizetype next = end + (furi.at(end).isHighSurrogate() && end + 1 < furi.size() ? 2 : 1);
        bytes += cp932Bytes(QStringView(furi).mid(end, next - end), codec);
        if (bytes > 2) break;
        end = next;
    }
    return furi.left(end);
}

// Positions by code: a table over a span of codes (customers are mostly
// numbered one after another), a hash for any code beyond it.
class CodeIndex {
public:
    // The table covers least..most when that span is not much wider than
    // the count of codes it is to hold.
    void cover(qint64 least, qint64 most, qsizetype count) {
        if (count <= 0 || most < least || most - least >= qint64(count) * 4 + 4096) return;
        least_ = least;
        most_ = most;
        table_.assign(std::size_t(most - least + 1), -1);
    }
    // -1 for a code without a position.
    qsizetype find(qint64 code) const {
        if (code >= least_ && code <= most_ && !table_.empty()) return table_[std::size_t(code - least_)];
        return others_.value(code, -1);
    }
    void set(qint64 code, qsizetype position) {
        if (code >= least_ && code <= most_ && !table_.empty())
            table_[std::size_t(code - least_)] = position;
        else
            others_.insert(code, position);
    }

private:
    qint64 least_ = 0, most_ = -1;
    std::vector<qsizetype> table_;
    QHash<qint64, qsizetype> others_;
};

// What the rows take of a customer.
struct Customer {
    qint64 code = 0;
    QString name, furi;
    Money kzan = 0;
    int closingDay = kMonthEnd; // by the statements' rule
    int hasuu = 0;
    bool bulk = false;
};
struct Customers {
    std::vector<Customer> rows; // as read; of one code twice the last counts
    CodeIndex index;
    QSet<int> unreadable; // codes whose rows do not read, none of them
    qint64 least = 0, most = -1;

    // A customer by a code as the slips hold it, taken as an int as the
    // customer's own code is.
    const Customer* find(qint64 code) const {
        const qsizetype i = index.find(int(code));
        return i < 0 ? nullptr : &rows[std::size_t(i)];
    }
};

// Every customer, read as the customer reads read them; nothing when the
// table cannot be read.
std::optional<Customers> readCustomerNames(store::SqliteDatabase* db) {
    Customers out;
    QList<int> unreadable;
    const bool read = store::visitCustomers(
        db, QStringLiteral("kokyaku"), store::CustomerTexts::Names,
        [&](store::KyakuRec&& r) {
            Customer& c = out.rows.emplace_back();
            c.code = r.kcode;
            c.name = std::move(r.kname1);
            c.furi = std::move(r.furi);
            c.kzan = r.kzan;
            c.closingDay = r.sime >= 1 && r.sime < kMonthEnd ? r.sime : kMonthEnd;
            c.hasuu = r.hasuu;
            c.bulk = r.ikatu;
        },
        [&](int code) { unreadable << code; });
    if (!read) return std::nullopt;
    if (!out.rows.empty()) {
        const auto [least, most] =
            std::minmax_element(out.rows.begin(), out.rows.end(),
                                [](const Customer& a, const Customer& b) { return a.code < b.code; });
        out.least = least->code;
        out.most = most->code;
    }
    out.index.cover(out.least, out.most, qsizetype(out.rows.size()));
    for (std::size_t i = 0; i < out.rows.size(); ++i)
        out.index.set(out.rows[i].code, qsizetype(i));
    for (int code : std::as_const(unreadable))
        if (out.index.find(code) < 0) out.unreadable.insert(code);
    return out;
}

// The taxable bases of a bulk-taxed row's period: 5, 8 and 10 %.
using Bases = std::array<Money, 3>;

// What a row to be needs while the slips are summed into it: the period of
// each day, its bases when it is taxed in bulk.
struct Account {
    const qint8* periodOfDay = nullptr;
    qsizetype bases = -1; // in the tally's list of bases
    bool listed = false;  // has slips of its own in the list window
};

struct Slip {
    std::optional<Money> zeikomi, zei, kazei5, kazei8, kazei10;
};

// The slip's sales and tax summed into the row's period of its day (a
// period without any kept empty), its bases beside them.
void addSlip(AnnualRow& row, const Account& a, std::array<Bases, 12>* bases, int day, const Slip& s) {
    const int p = a.periodOfDay[day];
    if (p < 0) return;
    const auto m = std::size_t(p);
    if (s.zeikomi) row.sales[m] = added(row.sales[m].value_or(0), *s.zeikomi);
    if (s.zei) row.tax[m] = added(row.tax[m].value_or(0), *s.zei);
    if (!bases) return;
    Bases& b = (*bases)[m];
    b[0] = added(b[0], s.kazei5.value_or(0));
    b[1] = added(b[1], s.kazei8.value_or(0));
    b[2] = added(b[2], s.kazei10.value_or(0));
}

// The period of each day of the list window under one closing day, -1
// for a day in none; made once per closing day in use.
class PeriodTables {
public:
    PeriodTables(const QDate& fiscalStart, const statements::BillingPeriod& window)
        : start_(fiscalStart), window_(window) {}
    const qint8* of(int closingDay) {
        const auto it = tables_.find(closingDay);
        if (it != tables_.end()) return it->second.constData();
        QVector<qint8> t(window_.end - window_.start + 1, qint8(-1));
        const AnnualPeriods periods = closingDayPeriods(start_, closingDay);
        for (int p = 0; p < 12; ++p)
            for (int d = std::max(periods[p].start, window_.start);
                 d <= std::min(periods[p].end, window_.end); ++d)
                t[d - window_.start] = qint8(p);
        return tables_.emplace(closingDay, std::move(t)).first->second.constData();
    }

private:
    QDate start_;
    statements::BillingPeriod window_;
    // Accounts keep pointers to the tables: a map never moves them.
    std::map<int, QVector<qint8>> tables_;
};

// The optional group tables.
struct Groups {
    QHash<qint64, QVector<qint64>> membersOf; // parent -> members (not itself)
    QHash<qint64, QVector<qint64>> parentsOf; // member -> parents
    bool read = true;
};

std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The rows of a group table's column(s), or nothing after the helper's
// notice when it cannot be read; no rows for a missing table.
std::optional<QVector<QStringList>> readTable(store::QueryHelper& q, const QString& table,
                                              const QStringList& columns) {
    QVector<QStringList> rows;
    const store::Look there = q.TABLE_CHK(table);
    if (there.failed()) return std::nullopt;
    if (there.no()) return rows;
    const int found = q.SQL_EXE(QStringLiteral("SELECT * FROM ") + table);
    if (found < 0) return std::nullopt;
    if (found == 0) return rows;
    const std::unique_ptr<store::SqliteTable> t = std::move(q.SQL_TABLE);
    try {
        for (; !t->eof(); t->next()) {
            QStringList row;
            for (const QString& c : columns)
                row << t->fieldAsString(c);
            rows << row;
        }
    } catch (const store::SqliteError&) {
        return std::nullopt;
    }
    return rows;
}

Groups readGroups(store::QueryHelper& q) {
    Groups g;
    const std::optional<QVector<QStringList>> sub =
        readTable(q, QStringLiteral("kvo_group_sub"), {QStringLiteral("parent"), QStringLiteral("id")});
    if (!sub) {
        g.read = false;
        return g;
    }
    for (const QStringList& r : *sub) {
        const std::optional<qint64> parent = wholeNumber(r[0]), member = wholeNumber(r[1]);
        if (!parent || !member || *parent == *member) continue;
        QVector<qint64>& members = g.membersOf[*parent];
        if (members.contains(*member)) continue;
        members << *member;
        g.parentsOf[*member] << *parent;
    }
    return g;
}

Money bulkTaxOf(const Bases& b, int hasuu) {
    return added(
        added(statements::bulkTax(b[0], slip::kRate5, hasuu), statements::bulkTax(b[1], slip::kRate8, hasuu)),
        statements::bulkTax(b[2], slip::kRate10, hasuu));
}

// The row's figures from its sums: a bulk-taxed row's tax computed on its
// bases and added to its sales, where it has sales other than 0; the
// balances from carried on. False when every balance is 0.
bool fillFigures(AnnualRow& row, const std::array<Bases, 12>* bases, Money carried) {
    Money balance = carried;
    bool any = false;
    for (std::size_t m = 0; m < 12; ++m) {
        if (row.bulk) {
            if (row.sales[m] && *row.sales[m] != 0) {
                const Money tax = bulkTaxOf((*bases)[m], row.hasuu);
                row.tax[m] = tax;
                row.sales[m] = added(*row.sales[m], tax);
            } else {
                row.sales[m].reset();
                row.tax[m].reset();
            }
        }
        balance = added(balance, row.sales[m].value_or(0));
        row.balance[m] = balance;
        any = any || balance != 0;
    }
    return any;
}

using SundryKey = std::array<QByteArray, 3>; // name1, name2, furi as stored

// Row i of the result is row places[i] of rows (places a permutation):
// each row moved to its place within the rows, a cycle of places at a
// time, without a second copy of the rows.
void permute(QVector<AnnualRow>& rows, QVector<qsizetype>& places) {
    AnnualRow* r = rows.data();
    for (qsizetype start = 0; start < places.size(); ++start) {
        if (places[start] == start) continue;
        AnnualRow held = std::move(r[start]);
        qsizetype at = start;
        while (places[at] != start) {
            const qsizetype from = places[at];
            r[at] = std::move(r[from]);
            places[at] = at;
            at = from;
        }
        r[at] = std::move(held);
        places[at] = at;
    }
}

} // namespace

// ---------------------------------------------------------------- captions

int captionMonth(int firstMonth, int m) {
    int month = firstMonth;
    for (int k = 1; k < m; ++k)
        month = month == 12 ? 1 : month + 1;
    return month;
}

QStringList annualCaptions(int firstMonth) {
    QStringList c(kAnnualColumns, QString());
    c[kAnNumber] = QStringLiteral("№");
    c[kAnCode] = QStringLiteral("コード");
    c[kAnId] = QStringLiteral("ID");
    c[kAnName] = QStringLiteral("顧　　　客　　　名");
    c[kAnCarried] = QStringLiteral("繰越");
    for (int m = 1; m <= 12; ++m) {
        const QString month = QString::number(captionMonth(firstMonth, m));
        c[salesColumn(m)] = month + QStringLiteral("月売上");
        c[taxColumn(m)] = QStringLiteral("(") + month + QStringLiteral("月税)");
        c[receiptsColumn(m)] = month + QStringLiteral("月入金");
        c[balanceColumn(m)] = month + QStringLiteral("月累計");
    }
    return c;
}

QVector<int> annualWidths(bool largeFont) {
    QVector<int> w(kAnnualColumns, largeFont ? 100 : 80);
    const int fixed[2][4] = {{35, 47, 25, 230}, {40, 57, 35, 310}};
    for (int c = 0; c < 4; ++c)
        w[c] = fixed[largeFont ? 1 : 0][c];
    w[kAnCarried] = -1;
    for (int m = 1; m <= 12; ++m)
        w[receiptsColumn(m)] = -1;
    for (int c = kAnLastTotalled; c < kAnnualColumns; ++c)
        w[c] = -1;
    return w;
}

QStringList printMonthItems(const QDate& fiscalStart) {
    QStringList items;
    for (int m = 1; m <= 12; ++m)
        items << QString::number(captionMonth(fiscalStart.month(), m)) + QStringLiteral("月");
    return items;
}

// ---------------------------------------------------------------- periods

AnnualPeriods closingDayPeriods(const QDate& fiscalStart, int closingDay) {
    AnnualPeriods p;
    for (int m = 1; m <= 12; ++m)
        p[std::size_t(m - 1)] =
            statements::monthPeriod(fiscalStart, captionMonth(fiscalStart.month(), m), closingDay);
    return p;
}

AnnualPeriods calendarPeriods(const QDate& fiscalStart) {
    return closingDayPeriods(fiscalStart, kMonthEnd);
}

statements::BillingPeriod listWindow(const QDate& fiscalStart) {
    statements::BillingPeriod w = calendarPeriods(fiscalStart)[0];
    w.end = calendarPeriods(fiscalStart)[11].end;
    for (int d = 1; d < kMonthEnd; ++d) {
        const AnnualPeriods p = closingDayPeriods(fiscalStart, d);
        w.start = std::min(w.start, p[0].start);
        w.end = std::max(w.end, p[11].end);
    }
    return w;
}

// ---------------------------------------------------------------- computing

AnnualTally computeAnnualTally(store::QueryHelper& q, const QDate& fiscalStart) {
    AnnualTally out;
    const statements::BillingPeriod window = listWindow(fiscalStart);
    // Customers, groups and slips from one state of the database.
    store::ReadTransaction reading(q.connection());
    const std::optional<Customers> customers = readCustomerNames(q.connection());
    const Groups groups = readGroups(q);
    const auto customerOf = [&](qint64 code) { return customers ? customers->find(code) : nullptr; };

    // The slips are summed into the rows themselves, a row for each code
    // met (found by the code), a bulk-taxed customer's bases beside them.
    PeriodTables tables(fiscalStart, window);
    QVector<AnnualRow>& rows = out.rows;
    std::vector<Account> accounts;
    std::vector<std::array<Bases, 12>> bases;
    CodeIndex rowOf;
    if (customers) {
        // Room for codes without a customer and the sundry buyers too.
        const std::size_t room = customers->rows.size() + customers->rows.size() / 8 + 64;
        rows.reserve(qsizetype(room));
        accounts.reserve(room);
        rowOf.cover(customers->least, customers->most, qsizetype(customers->rows.size()));
    }
    const auto account = [&](qint64 code) -> qsizetype {
        qsizetype i = rowOf.find(code);
        if (i >= 0) return i;
        rows.emplace_back().code = code;
        Account& a = accounts.emplace_back();
        const Customer* c = customerOf(code);
        a.periodOfDay = tables.of(c && c->bulk ? c->closingDay : kMonthEnd);
        if (c && c->bulk) {
            a.bases = qsizetype(bases.size());
            bases.emplace_back();
        }
        i = rows.size() - 1;
        rowOf.set(code, i);
        return i;
    };
    const auto basesOf = [&](const Account& a) {
        return a.bases < 0 ? nullptr : &bases[std::size_t(a.bases)];
    };
    const auto addTo = [&](qsizetype i, int day, const Slip& s) {
        const Account& a = accounts[std::size_t(i)];
        addSlip(rows[i], a, basesOf(a), day, s);
    };
    // The sundry customer's buyers, by the names on their slips.
    std::map<SundryKey, std::pair<AnnualRow, Account>> sundry;

    // One pass over the slips of the list window. The names on the slips
    // only tell the sundry customer's buyers apart: they are read for those
    // slips alone, by a second look-up on the customer index.
    enum { cCode, cDate, cZeikomi, cZei, cKazei5, cKazei8, cKazei10 };
    const auto slipOf = [](const store::SqliteRow& r, int first) {
        return Slip{figureOf(r, first), figureOf(r, first + 1), figureOf(r, first + 2),
                    figureOf(r, first + 3), figureOf(r, first + 4)};
    };
    const auto dayOf = [&window](const store::SqliteRow& r, int col) -> std::optional<int> {
        const qint64 day = r.integer(col) - window.start;
        if (day < 0 || day > window.end - window.start) return std::nullopt;
        return int(day);
    };
    bool anySundry = false;
    const int found =
        q.SQL_VISIT(QStringLiteral("SELECT kcode, date, zeikomi, zei, kazei5, kazei8, kazei10 FROM kvo1 "
                                   "WHERE date>=? AND date<=?"),
                    {window.start, window.end}, [&](const store::SqliteRow& r) {
                        const std::optional<int> day = dayOf(r, cDate);
                        if (!day) return;
                        const qint64 code = r.integer(cCode);
                        const Slip s = slipOf(r, cZeikomi);
                        if (code == kSundry) {
                            anySundry = true;
                        } else {
                            const qsizetype i = account(code);
                            accounts[std::size_t(i)].listed = true;
                            addTo(i, *day, s);
                        }
                        // A group parent's row holds its members' slips in its own periods.
                        const auto parents = groups.parentsOf.constFind(code);
                        if (parents != groups.parentsOf.cend())
                            for (qint64 p : *parents)
                                addTo(account(p), *day, s);
                    });
    if (found < 0) {
        out = {};
        out.outcome = AnnualTally::Outcome::ListFailed;
        return out;
    }
    enum { sDate, sZeikomi, sZei, sKazei5, sKazei8, sKazei10, sName1, sName2, sFuri };
    if (anySundry &&
        q.SQL_VISIT(
            QStringLiteral("SELECT date, zeikomi, zei, kazei5, kazei8, kazei10, name1, name2, furi FROM "
                           "kvo1 WHERE kcode=? AND date>=? AND date<=?"),
            {kSundry, window.start, window.end}, [&](const store::SqliteRow& r) {
                const std::optional<int> day = dayOf(r, sDate);
                if (!day) return;
                const SundryKey key{r.utf8(sName1).toByteArray(), r.utf8(sName2).toByteArray(),
                                    r.utf8(sFuri).toByteArray()};
                auto& [row, a] = sundry[key];
                if (!a.listed) a.periodOfDay = tables.of(kMonthEnd);
                a.listed = true;
                addSlip(row, a, nullptr, *day, slipOf(r, sZeikomi));
            }) < 0) {
        out = {};
        out.outcome = AnnualTally::Outcome::ListFailed;
        return out;
    }
    if (found == 0) {
        out = {};
        out.outcome = AnnualTally::Outcome::NoSlips;
        return out;
    }

    // The rows in code order, the sundry names at the sundry code; a row
    // of no slips of its own (a group parent's) is none.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(accounts.size() + sundry.size());
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].listed) order.emplace_back(rows[qsizetype(i)].code, qsizetype(i));
    for (auto& [key, sums] : sundry) {
        AnnualRow& row = rows.emplace_back(std::move(sums.first));
        row.code = kSundry;
        const QString name1 = store::UnescapeBackslash(QString::fromUtf8(key[0]));
        const QString name2 = store::UnescapeBackslash(QString::fromUtf8(key[1]));
        row.name = name2.isEmpty() ? name1 : name1 + QLatin1Char(' ') + name2;
        accounts.emplace_back();
        order.emplace_back(kSundry, rows.size() - 1);
    }
    // Sundry rows were added in the order of their names.
    std::sort(order.begin(), order.end());
    // One converter for every reading mark.
    platform::Cp932Codec codec;
    if (!customers)
        platform::showNotice(QStringLiteral("顧客データが取得できませんでした。"), kOkCaption, q.ownerTag());
    QVector<qsizetype> places;
    places.reserve(rows.size());
    auto key = sundry.cbegin();
    for (const auto& [code, i] : std::as_const(order)) {
        AnnualRow& row = rows[i];
        Money carried = 0;
        if (code == kSundry) {
            row.id = readingMark(store::UnescapeBackslash(QString::fromUtf8((key++)->first[2])), codec);
        } else if (const Customer* c = customerOf(code)) {
            row.name = c->name;
            row.id = readingMark(c->furi, codec);
            row.bulk = c->bulk;
            row.hasuu = c->hasuu;
            carried = c->kzan;
            // A group's row carries its members' balances as it carries their slips.
            const auto members = groups.membersOf.constFind(code);
            if (members != groups.membersOf.cend())
                for (qint64 m : *members)
                    if (const Customer* member = customerOf(m)) carried = added(carried, member->kzan);
        } else if (customers) {
            platform::showNotice(customers->unreadable.contains(int(code))
                                     ? QStringLiteral("Read Error(178)")
                                     : QStringLiteral("顧客データが取得できませんでした。"),
                                 kOkCaption, q.ownerTag());
        }
        if (fillFigures(row, basesOf(accounts[std::size_t(i)]), carried)) places << i;
    }
    // The rows kept moved to their places within the rows, the others
    // after them and then gone.
    {
        QVector<bool> kept(rows.size(), false);
        for (qsizetype i : std::as_const(places))
            kept[i] = true;
        const qsizetype keptCount = places.size();
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (!kept[i]) places << i;
        permute(rows, places);
        rows.resize(keptCount);
    }

    // Colours, and the grand total unless a group table could not be read.
    std::optional<QVector<QStringList>> parents =
        readTable(q, QStringLiteral("kvo_group"), {QStringLiteral("id")});
    if (!parents)
        platform::showNotice(QStringLiteral("SQL Error(55001)"), kOkCaption, q.ownerTag());
    else if (!groups.read)
        platform::showNotice(QStringLiteral("SQL Error(55005)"), kOkCaption, q.ownerTag());
    for (const QStringList& r : parents.value_or(QVector<QStringList>()))
        if (const std::optional<qint64> id = wholeNumber(r[0])) out.parents.insert(*id);
    for (auto it = groups.parentsOf.cbegin(); it != groups.parentsOf.cend(); ++it)
        if (!out.parents.contains(it.key())) out.members.insert(it.key());
    if (!parents || !groups.read) return out;

    // A member stays out of the total while a parent's row holds its figures.
    QSet<qint64> shown;
    if (!groups.parentsOf.isEmpty())
        for (const AnnualRow& r : std::as_const(out.rows))
            shown.insert(r.code);
    std::array<Money, kTotalled> totals{};
    for (const AnnualRow& r : std::as_const(out.rows)) {
        const auto parentsOfRow = groups.parentsOf.constFind(r.code);
        if (parentsOfRow != groups.parentsOf.cend() &&
            std::any_of(parentsOfRow->begin(), parentsOfRow->end(),
                        [&](qint64 p) { return shown.contains(p); }))
            continue;
        for (int m = 1; m <= 12; ++m) {
            Money& sales = totals[std::size_t(salesColumn(m) - kAnCarried)];
            Money& tax = totals[std::size_t(taxColumn(m) - kAnCarried)];
            Money& balance = totals[std::size_t(balanceColumn(m) - kAnCarried)];
            sales = added(sales, r.sales[std::size_t(m - 1)].value_or(0));
            tax = added(tax, r.tax[std::size_t(m - 1)].value_or(0));
            balance = added(balance, r.balance[std::size_t(m - 1)]);
        }
    }
    out.totals = totals;
    return out;
}

// ---------------------------------------------------------------- grid rows

QStringList numberedRow(int n) {
    QStringList r(kAnnualColumns, QString());
    r[kAnNumber] = QString::number(n);
    return r;
}

QString annualCell(const AnnualRow& row, int n, int col) {
    switch (col) {
    case kAnNumber:
        return QString::number(n);
    case kAnCode:
        return QString::number(row.code);
    case kAnId:
        return row.id;
    case kAnName:
        return row.name;
    case kAnBulk:
        return row.bulk ? QStringLiteral("1") : QString();
    case kAnHasuu:
        return row.bulk ? QString::number(row.hasuu) : QString();
    default:
        break;
    }
    if (col <= kAnCarried || col >= kAnLastTotalled) return QString();
    // Each period's four columns: sales, tax, receipts (never written), balance.
    const std::size_t m = std::size_t((col - kAnCarried - 1) / 4);
    switch ((col - kAnCarried - 1) % 4) {
    case 0:
        return row.sales[m] ? slip::moneyToText(*row.sales[m]) : QString();
    case 1:
        return row.tax[m] ? slip::moneyToText(*row.tax[m]) : QString();
    case 3:
        return slip::moneyToText(row.balance[m]);
    default:
        return QString();
    }
}

QStringList annualCells(const AnnualRow& row, int n) {
    QStringList r;
    r.reserve(kAnnualColumns);
    for (int c = 0; c < kAnnualColumns; ++c)
        r << annualCell(row, n, c);
    return r;
}

QStringList totalsCells(const std::optional<std::array<Money, kTotalled>>& totals) {
    QStringList r(kAnnualColumns, QString());
    r[kAnName] = kGrandTotalLabel;
    if (!totals) return r;
    for (int c = kAnCarried; c <= kAnLastTotalled; ++c)
        r[c] = slip::moneyToText((*totals)[std::size_t(c - kAnCarried)]);
    return r;
}

AnnualGrid::AnnualGrid(QStringList captions)
    : captions_(std::move(captions)), totals_(totalsCells(std::nullopt)) {}

QString AnnualGrid::cell(int row, int col) const {
    if (row < 0 || row >= rowCount_ || col < 0 || col >= kAnnualColumns) return QString();
    if (row == 0) return captions_.value(col);
    if (row == 1) return totals_.value(col);
    const qsizetype i = row - kAnnualFirstRow;
    if (i < customers_.size()) return annualCell(customers_.at(i), row - 1, col);
    return col == kAnNumber ? QString::number(row - 1) : QString();
}

std::optional<qint64> AnnualGrid::code(int row) const {
    const qsizetype i = row - kAnnualFirstRow;
    if (i < 0 || i >= customers_.size()) return std::nullopt;
    return customers_.at(i).code;
}

void AnnualGrid::setTotals(const std::optional<std::array<Money, kTotalled>>& totals) {
    totals_ = totalsCells(totals);
}

void AnnualGrid::empty(int rowCount) {
    customers_ = {};
    rowCount_ = std::max(rowCount, kAnnualFirstRow);
}

void AnnualGrid::grow(int rowCount) {
    rowCount_ = std::max(rowCount_, rowCount);
}

void AnnualGrid::write(AnnualTally&& tally) {
    customers_ = std::move(tally.rows);
    rowCount_ = std::max(rowCount_, kAnnualFirstRow + int(customers_.size()));
    if (tally.outcome == AnnualTally::Outcome::Built && tally.totals) setTotals(tally.totals);
}

void AnnualGrid::sort(AnnualOrder order, int col) {
    // The keys made once per row, then the rows moved once into their places.
    const qsizetype n = customers_.size();
    QVector<qsizetype> places(n);
    std::iota(places.begin(), places.end(), qsizetype(0));
    switch (order) {
    case AnnualOrder::Amount: {
        // The amount as the cell shows it, read back: a period's figure
        // as it is (the one figure that its text cannot hold counts 0),
        // any other column through its text.
        const auto shown = [](std::optional<Money> v) {
            return v && *v != std::numeric_limits<Money>::min() ? *v : Money(0);
        };
        const bool figure = col > kAnCarried && col < kAnLastTotalled && (col - kAnCarried - 1) % 4 != 2;
        QVector<Money> key(n);
        for (qsizetype i = 0; i < n; ++i) {
            const AnnualRow& r = customers_.at(i);
            const std::size_t m = std::size_t((col - kAnCarried - 1) / 4);
            switch (figure ? (col - kAnCarried - 1) % 4 : -1) {
            case 0:
                key[i] = shown(r.sales[m]);
                break;
            case 1:
                key[i] = shown(r.tax[m]);
                break;
            case 3:
                key[i] = shown(r.balance[m]);
                break;
            default:
                key[i] = cellMoney(annualCell(r, 0, col));
            }
        }
        std::stable_sort(places.begin(), places.end(),
                         [&](qsizetype a, qsizetype b) { return key[a] > key[b]; });
        break;
    }
    case AnnualOrder::Reading: {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // "輪" collates after the readings, so rows without one go last.
        QVector<QCollatorSortKey> key;
        key.reserve(n);
        for (const AnnualRow& r : std::as_const(customers_))
            key << collator.sortKey(r.id.isEmpty() ? QStringLiteral("輪") : r.id);
        std::stable_sort(places.begin(), places.end(),
                         [&](qsizetype a, qsizetype b) { return key[a].compare(key[b]) < 0; });
        break;
    }
    case AnnualOrder::Code:
        std::stable_sort(places.begin(), places.end(), [&](qsizetype a, qsizetype b) {
            return customers_.at(a).code < customers_.at(b).code;
        });
        break;
    }
    permute(customers_, places);
}

// ---------------------------------------------------------------- search

std::optional<GridCell> findInRows(const AnnualGrid& rows, const QVector<bool>& shownColumns,
                                   const QString& needle, bool fromTop, int startCol, int startRow) {
    const QString wanted = store::StripControlChars(needle);
    if (wanted.isEmpty()) return std::nullopt;
    // From column 4 on a customer row holds plain decimal texts only: a
    // needle with any other character is looked for in the names alone.
    const bool decimal = std::all_of(wanted.begin(), wanted.end(), [](QChar ch) {
        return (ch >= u'0' && ch <= u'9') || ch == u'-' || ch == u'.';
    });
    // The empty rows after the customers hold nothing but their numbers.
    const int last = std::min(rows.size(), kAnnualFirstRow + rows.customerRows());
    for (int r = std::max(fromTop ? 1 : startRow, int(kAnnualFirstRow)); r < last; ++r) {
        for (int c = 1; c < kAnnualColumns; ++c) {
            if (!fromTop && r == startRow && c <= startCol) continue;
            if (!shownColumns.value(c, false) || (c >= kAnCarried && !decimal)) continue;
            if (rows.cell(r, c).contains(wanted)) return GridCell{c, r};
        }
    }
    return std::nullopt;
}

} // namespace tallies
