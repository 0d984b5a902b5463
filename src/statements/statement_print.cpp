/*
 * Works out what a printed statement shows, apart from the drawing: the plan of its pages, the
 * texts of its dates and amounts, its number and the values of its receipt. The page plan follows
 * from the last filled row alone, and the total of sheets and the list of pages both rest on
 * sheetCount. Dates take their era either from statementEra or from calendarEra, which treat the
 * first year differently. Only statementNumber touches the database; the other functions work from
 * their arguments and can be called in any order.
 */
#include "statements/statement_print.h"

#include "platform/day_number.h"
#include "print/receipts/receipt_layouts.h"
#include "print/slip_blocks.h"
#include "slip/era.h"
#include "store/locked_transaction.h"
#include "store/schema.h"
#include "store/sqlite_db.h"

#include <algorithm>

namespace statements {
namespace {

const QString kNumberTable = QStringLiteral("SELECT MAX(id) FROM meisai_bangou");

// Month and day are not padded here ("5月1日"), unlike in laterPageDateText.
QString westernDate(const QDate& date) {
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString eraDate(const QDate& date) {
    const EraTexts era = statementEra(date);
    return era.name + era.year + QStringLiteral("年%1月%2日").arg(date.month()).arg(date.day());
}

// MAX gives one row even for an empty table, so the row count alone does not prove a number; the
// field must convert to an int as well.
std::optional<int> highestNumber(const store::SqliteTable& t) {
    if (t.count() != 1) return std::nullopt;
    bool ok = false;
    const int n = t.fieldAsString(0).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

// ---------------------------------------------------------------- pages

int sheetCount(int lastRow) {
    if (lastRow <= kFirstPageRows) return 1;
    // Rounds the rows beyond the first page up to whole pages: row 32 gives 1 + (1 + 40) / 41 = 2
    // sheets, row 72 still 2, row 73 gives 3.
    return 1 + (lastRow - kFirstPageRows + kLaterPageRows - 1) / kLaterPageRows;
}

std::vector<StatementPage> planStatementPages(int lastRow) {
    std::vector<StatementPage> pages;
    const int sheets = sheetCount(lastRow);
    for (int sheet = 1, first = 1; sheet <= sheets; ++sheet) {
        // This is the room of the table and not the count of filled rows. first runs on from sheet
        // to sheet: 1, 32, 73.
        const int rows = sheet == 1 ? kFirstPageRows : kLaterPageRows;
        pages.push_back({sheet, false, first, rows});
        // Without a row there is nothing to keep a copy of.
        if (lastRow > 0) pages.push_back({sheet, true, first, rows});
        first += rows;
    }
    return pages;
}

// ---------------------------------------------------------------- texts

EraTexts statementEra(const QDate& date) {
    const slip::EraText era = slip::slipEra(date);
    return {era.name, era.year};
}

EraTexts calendarEra(const QDate& date, bool firstAsGan) {
    const slip::EraYear era = slip::japaneseEra(date);
    // A date without an era gives two empty texts, so no year number appears without its name.
    if (era.name.isEmpty()) return {};
    return {era.name, firstAsGan && era.year == 1 ? QStringLiteral("元") : QString::number(era.year)};
}

QString periodText(const BillingPeriod& period, bool era) {
    const QDate start = platform::dateFromDayNumber(period.start);
    const QDate end = platform::dateFromDayNumber(period.end);
    if (era) return eraDate(start) + QStringLiteral("～") + eraDate(end);
    return westernDate(start) + QStringLiteral("～") + westernDate(end);
}

QString paymentText(const QDate& date, bool era) {
    return era ? eraDate(date) : westernDate(date);
}

QString laterPageDateText(const QDate& date, bool era) {
    // Two digits for month and day, so that among the dates of one era just the year changes the
    // number of characters.
    const QString monthDay = date.toString(QStringLiteral("MM月dd日"));
    if (!era) return QString::number(date.year()) + QStringLiteral("年") + monthDay;
    const EraTexts e = calendarEra(date, false);
    return e.name + e.year + QStringLiteral("年") + monthDay;
}

QString laterPageDateRoom(const QDate& date) {
    // Year 2 is written "02" here and the first year "01", never 元, so the text has the same
    // length throughout an era.
    const slip::EraYear era = slip::japaneseEra(date);
    return era.name + QStringLiteral("%1年").arg(era.year, 2, 10, QLatin1Char('0')) +
           date.toString(QStringLiteral("MM月dd日"));
}

QString boxAmount(slip::Money value) {
    return print::formatLineAmount(value);
}

QString taxBoxAmount(slip::Money value, bool internalTax) {
    const QString figure = boxAmount(value);
    // The brackets go round the finished figure, its padding included.
    return internalTax ? QLatin1Char('(') + figure + QLatin1Char(')') : figure;
}

QString billedAmount(slip::Money value) {
    return print::kYen + slip::formatGrouped(value);
}

QString tableDate(const QString& cell) {
    QDate d = QDate::fromString(cell, QStringLiteral("yyyy/MM/dd"));
    // The second try takes cells without leading zeros: "2020/5/1" also becomes "05/01". A day
    // that does not exist, such as "2020/02/30", fails both and gives an empty text.
    if (!d.isValid()) d = QDate::fromString(cell, QStringLiteral("yyyy/M/d"));
    return d.isValid() ? d.toString(QStringLiteral("MM/dd")) : QString();
}

// ---------------------------------------------------------------- the age question

bool periodIsOld(const QDate& start, const QDate& today) {
    // A start that is no date counts as old, so the question is asked. For today 2020/06/30 the
    // limit is 2020/02/29: a start on that day is old, one on 2020/03/01 is not.
    return !start.isValid() || start <= today.addMonths(-4);
}

QString oldPeriodQuestion(const QDate& start) {
    return QStringLiteral("過去のデータ [ ") + start.toString(QStringLiteral("yyyy年 MM月")) +
           QStringLiteral(" ] ですが印刷しますか？");
}

// ---------------------------------------------------------------- the number

store::ReadValue<int> statementNumber(store::SqliteDatabase* db, bool reserve, const QString& ownerTag) {
    store::ReadValue<int> read;
    if (db == nullptr) return read;
    // The peek reads outside a transaction and holds nothing, so another installation may take the
    // number before it is reserved.
    if (!reserve) {
        try {
            read.value = highestNumber(db->getTable(kNumberTable));
        } catch (const store::SqliteError& e) {
            read.told = store::tellRefusedRead(e, ownerTag);
        }
        return read;
    }
    std::optional<int> number;
    // The failed steps' own notices are not shown: the caller's one says it,
    // but for a file the file layer refused, which the failed step names.
    db->forgetFailure();
    QStringList notices;
    const store::TransactionResult r = store::runTransaction(
        *db,
        [&](store::Transaction& tx) {
            const std::optional<store::SqliteTable> t = tx.tryQuery(kNumberTable);
            number = t ? highestNumber(*t) : std::nullopt;
            if (!number) tx.abort(QString());
            // The new row raises the maximum that the next call reads, which uses up the number
            // just read. Read and insert must therefore stay in one transaction.
            tx.exec(store::insertInto(QStringLiteral("meisai_bangou")) + QStringLiteral("(null, 'dummy')"));
        },
        notices);
    // The number is handed out after the commit alone; one read in a transaction that then failed
    // is dropped.
    if (r == store::TransactionResult::Committed) {
        read.value = number;
        return read;
    }
    const QString cause = db->lastFailure().cause;
    // An empty cause returns without a value and without a box, which leaves the message to the
    // caller; told marks that the user has already seen one.
    if (!cause.isEmpty()) {
        // The number's own read is the one a step may pass over quietly.
        store::showNotices(notices.isEmpty()
                               ? QStringList{store::sqlErrorNotice(QStringLiteral("SQL Error(001)"), cause)}
                               : notices,
                           ownerTag);
        read.told = true;
    }
    return read;
}

QString numberUsedNotice(const QString& number) {
    return QStringLiteral("印刷を中止しました。\r\n\r\n明細請求№ [ ") + number +
           QStringLiteral(" ] は使用済みとなります。");
}

// ---------------------------------------------------------------- receipts

print::ReceiptValue statementReceiptValue(const Statement& statement, const QString& proviso,
                                          const QDate& date, bool noDate, const QImage& logo) {
    print::ReceiptValue v;
    v.form = print::statementReceiptForm();
    v.name = statement.customer.kname1;
    v.honorific = statement.customer.keisyou;
    v.honorificGap = QStringLiteral("  ");
    v.amountEnd = QStringLiteral(".-");
    const slip::Money billed = statement.amounts[kBilled].value_or(0);
    // Integer division drops the part below one yen: with a scale of 100, 12345 would become
    // 12300. Net and tax are passed on uncut.
    v.amount = billed / slip::kMoneyScale * slip::kMoneyScale;
    v.net = statement.amounts[kNet].value_or(0);
    // One tax line, the period's whole tax: a period with slips at two
    // rates shows their sum, not the tax of one of them.
    v.tax = statement.amounts[kTax].value_or(0);
    v.taxed = true;
    // Reads the tax set above, so it must stay after it; a missing tax has become 0 by then.
    v.nonTaxable = v.tax == 0;
    v.proviso = proviso;
    v.date = date;
    v.noDate = noDate;
    // The era is filled in even when noDate is set; a date without an era leaves both texts empty.
    const EraTexts era = calendarEra(date, true);
    v.eraName = era.name;
    v.eraYear = era.year;
    v.logo = logo;
    return v;
}

QString statementReceiptQuestion(bool small, const QDate& date, bool noDate) {
    return print::receiptQuestion(small, date, noDate, true);
}

} // namespace statements
