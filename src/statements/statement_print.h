#pragma once
// The printed statement without a window: what its pages print besides
// the statement value (its number, its dates and their switches), the
// order of its pages and copies, the texts of its dates and figures, its
// number from "meisai_bangou", the age question before an old period is
// printed, and the values its two receipts print.
#include "print/receipts/receipt_value.h"
#include "statements/statement.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace store {
class SqliteDatabase;
}

namespace statements {

// What the statement's pages print: the statement loaded and what the
// window adds when it prints.
struct StatementSheet {
    Statement statement;
    // The window's own number, else one of "meisai_bangou".
    QString number;
    QDate issueDate;
    bool noIssueDate = false; // 発行日なし
    QDate paymentDate;
    bool noPaymentDate = false; // 支払日なし
    // The main window's 形状・寸法: the table may show the shape column.
    bool shapeShown = true;
    QImage logo;
};

// ---------------------------------------------------------------- pages

inline constexpr int kFirstPageRows = 31;
inline constexpr int kLaterPageRows = 41;

// One page of the document: its number (1 for the first sheet), the copy
// ("(控)" or the main one) and the detail rows its table holds, counted
// from 1 as the statement's rows are.
struct StatementPage {
    int number = 1;
    bool copy = false;
    int firstRow = 1;
    int rows = kFirstPageRows;

    bool operator==(const StatementPage&) const = default;
};

// Sheets of one copy for the last row holding text (0 when none does).
int sheetCount(int lastRow);
// The document in order: sheet 1 main copy, sheet 1 "(控)" copy, sheet 2
// main copy, ...; a statement without rows prints the main copy of sheet 1
// alone.
std::vector<StatementPage> planStatementPages(int lastRow);

// ---------------------------------------------------------------- texts

struct EraTexts {
    QString name, year;
};
// The era of a date as the statement's period and payment date print it:
// the first year of Reiwa as "元", the years of earlier eras as numbers.
EraTexts statementEra(const QDate& date);
// The era as the calendar gives it ("令和", "2"); with firstAsGan the first
// year of any era is "元".
EraTexts calendarEra(const QDate& date, bool firstAsGan);

// "2020年5月21日～2020年6月20日", or in era form "令和2年5月21日～...".
QString periodText(const BillingPeriod& period, bool era);
// "2020年6月30日", or in era form "令和2年6月30日".
QString paymentText(const QDate& date, bool era);
// The statement date in the header of the later pages, "2020年06月15日" or
// "令和2年06月15日"; and the text whose width places and fits it, the era
// year always of two digits ("令和02年06月15日").
QString laterPageDateText(const QDate& date, bool era);
QString laterPageDateRoom(const QDate& date);

// The figures of the summary boxes: padded to ten characters, a negative
// one as "▲" and its absolute value; the tax of a customer taxed
// internally in brackets; the billing total after the yen sign.
QString boxAmount(slip::Money value);
QString taxBoxAmount(slip::Money value, bool internalTax);
QString billedAmount(slip::Money value);

// A grid date cell ("2020/05/01") as the table prints it ("05/01"); empty
// for a cell that is no date.
QString tableDate(const QString& cell);

// ---------------------------------------------------------------- the age question

// A period starting on or before the day four months before today (that
// month's last day when it is shorter) is old: its print asks first.
bool periodIsOld(const QDate& start, const QDate& today);
QString oldPeriodQuestion(const QDate& start);
inline const QString kFiscalYearHint = QStringLiteral("設定の 『 会計年度 』 を更新する必要はありませんか？");

// ---------------------------------------------------------------- the number

inline const QString kNoNumberNotice = QStringLiteral("明細請求№を取得できませんでした。");
// The statement number of "meisai_bangou": reserved, the highest number
// stored, the table growing by one row in one immediate transaction, so
// that two installations never take the same number; or peeked, the
// number the next reservation takes. Nothing when the table cannot be read
// or stays locked by another installation beyond the database's wait; told
// when the program's file layer refused a file on the way, after the box of
// the step that failed over it (with ownerTag).
store::ReadValue<int> statementNumber(store::SqliteDatabase* db, bool reserve,
                                      const QString& ownerTag = QString());
// The notice of a print that stopped after it took its number.
QString numberUsedNotice(const QString& number);

// ---------------------------------------------------------------- receipts

// The receipt of the statement: the billing total (cut to whole yen) as
// the amount, the net of the period and its whole tax over every rate,
// non-taxable when the tax is empty or 0; the customer's name with two
// blanks before the honorific; the statement date with its era; no number
// yet (it is taken once the printer is chosen).
print::ReceiptValue statementReceiptValue(const Statement& statement, const QString& proviso,
                                          const QDate& date, bool noDate, const QImage& logo);
// The question before the statement's receipts, the pattern note always.
QString statementReceiptQuestion(bool small, const QDate& date, bool noDate);
// The small receipt needs a billing total: this notice when there is none.
// 印刷 or 領収 with no customer loaded: stopped before a number is taken.
inline const QString kNoCustomerNotice =
    QStringLiteral("顧客が選択されていません。\r\n\r\n顧客を呼び出してから印刷してください。");
inline const QString kNoBilledAmountNotice = QStringLiteral("今回請求額がありません。\r\n\r\n中止しました。");

} // namespace statements
