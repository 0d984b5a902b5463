#pragma once
// One customer's statement for one billing period as plain values: the
// customer, the period, the period's sums and taxes, the six amounts and
// the detail rows; and how it is read from the database. The statement
// window shows it, and the statement layouts print from it.
#include "slip/money.h"
#include "statements/billing_period.h"
#include "store/customer_record.h"
#include "store/query_helpers.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <array>
#include <exception>
#include <functional>
#include <optional>

namespace print {
class PrintIni;
}

namespace statements {

using slip::Money;

// The columns of a detail row, as the statement grid shows them; 3 holds
// the row's marker and 13 is never written.
inline constexpr int kColumns = 14;
enum Column {
    kNumber = 0,
    kDate = 1,
    kSlipNumber = 2,
    kMarker = 3,
    kItem = 4,
    kShape = 5,
    kQuantity = 6,
    kUnit = 7,
    kPrice = 8,
    kUnitCost = 9,
    kAmount = 10,
    kCostTotal = 11,
    kRatio = 12,
};

inline const QString kTaxRowMarker = QStringLiteral("999998");
inline const QString kTotalRowMarker = QStringLiteral("9999999");
inline const QString kTotalRowLabel = QStringLiteral("-　伝　票　計　-");

enum class RowKind { Line, Tax, SlipTotal, Blank };

struct StatementRow {
    RowKind kind = RowKind::Blank;
    // The texts of columns 0 to 13; column 0 is the row's number.
    std::array<QString, kColumns> cells;
};

} // namespace statements

// A long statement's rows grow by moving their memory, not row by row.
Q_DECLARE_TYPEINFO(statements::StatementRow, Q_RELOCATABLE_TYPE);

namespace statements {

// How the detail rows are laid out, from "PRINT.ixi".
struct RowLayout {
    bool zeroPrint = false;                      // "[ゼロ印字]=1": prices and amounts of 0 are shown
    bool noSlipTotal = false;                    // "[NOT_DENPYOU_KEI]=1": no slip total rows
    bool blankAfterTotal = false;                // "[DENPYOU_KEI_GYO_PLUS]=1": a blank row between slips
    QString reducedMark = QStringLiteral("[※]"); // "[KEIGEN_MARK]=", behind reduced-rate items

    static RowLayout fromPrintIni(const print::PrintIni& ini);
};

// Sums over the customer's slip headers of the period.
struct PeriodSums {
    Money zeinuki = 0, zei = 0, zeikomi = 0;
    Money tax5 = 0, tax8 = 0, tax10 = 0;
    Money kazei5 = 0, kazei8 = 0, kazei10 = 0;

    bool operator==(const PeriodSums&) const = default;
};

// The six amount boxes in order: previous billing, payment, carry-over, net
// of the period, tax of the period, billing total; empty while unset.
enum Amount { kPrevious = 0, kPayment, kCarryOver, kNet, kTax, kBilled };
using Amounts = std::array<std::optional<Money>, 6>;

struct Statement {
    // A customer was read; without one the statement is empty.
    bool hasCustomer = false;
    // The customer read (its kmail is not used).
    store::KyakuRec customer;
    BillingPeriod period;
    // The taxes are the slips' own, or for a customer taxed in bulk those
    // computed on the period's bases.
    PeriodSums sums;
    Amounts amounts;
    QVector<StatementRow> rows;
};

// ---------------------------------------------------------------- tax in bulk

// Whole-yen tax on a period's base at rate by the customer's rounding mode:
// 0 truncated, 1 away from zero, any other half away from zero.
Money bulkTax(Money base, Money rate, int hasuu);
// The three taxes of sums recomputed on their bases.
void taxInBulk(PeriodSums& sums, int hasuu);

// ---------------------------------------------------------------- the amounts

// What a box's text holds: empty for an empty text or one that is no
// number (the boxes hold plain decimal texts).
std::optional<Money> amountFromText(const QString& text);
QString amountText(const std::optional<Money>& amount);
// After a load: net, tax and their sum; the typed boxes empty.
Amounts loadedAmounts(const PeriodSums& sums);
// A change of the previous billing or the payment: carry-over := previous
// - payment, then the total. Each box counts 0 when empty; a sum beyond
// the money range leaves its box empty.
void carryOver(Amounts& a);
// A change of the carry-over: billing total := carry-over + net + tax.
void billingTotal(Amounts& a);

// ---------------------------------------------------------------- detail rows

// A detail value that cannot be read (a date or a tax amount that is no
// number).
struct BadDetail : std::exception {};

// The label of a slip's tax row, from its tax mode and taxes as stored.
// Throws BadDetail when tax10 or tax8 is no number.
QString taxLabel(const QString& zeisyori, const QString& tax10, const QString& tax8, const QString& zei);

// The period's lines of the customer with what the rows need of their
// slips, in date, slip and line order; the values are bound.
struct DetailQuery {
    QString sql;
    store::SqlParams params;
};
DetailQuery detailQuery(qint64 kcode, const BillingPeriod& period);

// The rows of the period, built as the detail query steps: each slip's
// lines, then (per-slip customers) its tax row, its total row unless
// switched off, and a blank row between slips when asked for. Texts are
// shown unescaped. Nothing after a notice: the query's own, or
// "明細データ読込みエラー(ME007)" for a date or a tax that is no number.
// room: rows whose memory is used again (their contents go).
std::optional<QVector<StatementRow>> readDetailRows(store::QueryHelper& q, qint64 kcode,
                                                    const BillingPeriod& period, bool bulk,
                                                    const RowLayout& layout, QVector<StatementRow> room = {});

// The last row that holds text (1 for the first row), 0 when none does.
int lastFilledRow(const QVector<StatementRow>& rows);
// The rows that hold text ordered by column col (the user's collation,
// case-insensitive, rows without a key first), each whole with its number;
// blank rows follow them.
void sortRows(QVector<StatementRow>& rows, int col);

// ---------------------------------------------------------------- loading

// The customer table of the fiscal year shown: "kokyaku" for the current
// year (empty prefix), the prefix "yyyyMMdd_" of an earlier year followed
// by "kokyaku"; empty for a prefix that is no such date.
QString customerTableOf(const QString& yearPrefix);
// The prefix of the year starting on first.
QString yearPrefixOf(const QDate& first);

// Where the period comes from: a month of the fiscal year shown, with the
// customer's closing day, or the user's own two days.
struct PeriodChoice {
    QDate fiscalStart; // first day of the fiscal year shown
    int month = 1;
    bool custom = false;
    BillingPeriod customPeriod;

    BillingPeriod periodFor(const QString& simeText) const;
};

// Nothing after the query's notice when it fails.
std::optional<PeriodSums> readPeriodSums(store::QueryHelper& q, qint64 kcode, const BillingPeriod& period);

// Why the sundry customer has no statement, when it is picked for one.
inline const QString kSundryStatementNotice =
    QStringLiteral("『 諸口 』の請求明細書は作成できません。\r\n\r\n"
                   "諸口は顧客登録のない取引先の伝票をまとめたものです。\r\n"
                   "請求するには顧客登録をして、伝票をその顧客コードに変換してください。");

enum class LoadStatus {
    Skipped,    // an empty code, or the sundry customer (after its notice): nothing happens
    NoCustomer, // the customer could not be read: the statement on screen stays
    Failed,     // the sums or the lines could not be read: the statement is cleared
    Loaded,
};
struct LoadResult {
    LoadStatus status = LoadStatus::Skipped;
    Statement statement;
};

// The statement of customer code (digits only) from the customer table of
// the year prefix, with the notices of a failed read over the window of the
// helper's owner tag: "顧客データが取得できませんでした。(KE002)" or "Read
// Error(178)" and then "顧客が見つかりませんでした。" for the customer, the
// helper's for a query, ME007 for a line. Everything is read in one read
// transaction. takeRows runs once the customer is read, before its rows
// are: it hands over the rows of the statement on screen, which the result
// replaces in any case; their room is used again, so a long statement is
// never held twice nor its room made anew at every load.
LoadResult loadStatement(store::QueryHelper& q, const QString& code, const QString& yearPrefix,
                         const PeriodChoice& choice, const RowLayout& layout,
                         const std::function<QVector<StatementRow>()>& takeRows = {});

} // namespace statements
