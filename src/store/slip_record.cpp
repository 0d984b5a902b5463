/*
 * Turns kvo1 and kvo2 rows into slip records and writes the records back. The read functions run a
 * query through QueryHelper, take over its result table and decode it, and turn conversion errors
 * into a ReadStatus. The write functions run their statements as steps of one Transaction, so the
 * header, the lines and the number counter change together or not at all. The comparison functions
 * at the end work on records already read and touch no database.
 */
#include "store/slip_record.h"

#include "store/locked_transaction.h"
#include "store/schema.h"

#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace store {
namespace {

using slip::Money;

// The order is the grid's and is shared: readLineCells fills cells by this index, writeSlip
// appends them in the same order, and linesDiffer picks them by position, such as 1 for hinmei and
// 4 for skazu.
const char* const kLineColumns[11] = {"rui",   "hinmei", "hikazei", "sunpou", "skazu", "tani",
                                      "tanka", "gentan", "skin",    "genka",  "ritu"};

// Text that is no amount throws BadField, which readSlipHeader turns into BadRow, where wholeField
// falls back to 0.
Money moneyField(const SqliteTable& t, const char* column) {
    const std::optional<Money> m = slip::moneyFromText(t.fieldAsString(QLatin1String(column)));
    if (!m) throw BadField();
    return *m;
}

// Whole-yen tax columns: 0 when the text is not a whole number.
Money wholeField(const SqliteTable& t, const char* column) {
    // The column is looked for first, so that a table without it gives 0 instead of failing the
    // whole header.
    if (t.fieldIndex(QLatin1String(column)) < 0) return 0;
    bool ok = false;
    const qint64 v = t.fieldAsString(QLatin1String(column)).toLongLong(&ok);
    return ok ? slip::moneyFromWhole(v) : 0;
}

// Does not read kazei5, tax5, kazei8 or kazei10, which keep the 0 of a fresh SlipHeader. A header
// read here needs setHeaderTotals before it is written back, or headerParams stores those zeros.
void fillHeader(const SqliteTable& t, SlipHeader& h) {
    h.num = intField(t, "num");
    h.del = !t.fieldAsString(QStringLiteral("del")).isEmpty();
    h.date = intField(t, "date");
    h.title = textField(t, "title");
    h.hasuu = intField(t, "hasuu");
    h.zeisyori = intField(t, "zeisyori");
    h.zeinuki = moneyField(t, "zeinuki");
    h.kazei = moneyField(t, "kazei");
    h.zei = moneyField(t, "zei");
    h.zeikomi = moneyField(t, "zeikomi");
    h.genka = moneyField(t, "genka");
    // An empty customer code leaves kcode at its 0 and does not make the row a bad one.
    if (!t.fieldAsString(QStringLiteral("kcode")).isEmpty()) h.kcode = intField(t, "kcode");
    QString* texts[] = {&h.name1,  &h.name2, &h.zip, &h.add1, &h.add2, &h.keisyou,
                        &h.ktanto, &h.tel,   &h.fax, &h.furi, &h.tanto};
    const char* names[] = {"name1",  "name2", "zip", "add1", "add2", "keisyou",
                           "ktanto", "tel",   "fax", "furi", "tanto"};
    // The two arrays are paired by position, so a field added to one needs its name at the same
    // place in the other and a new loop bound.
    for (int i = 0; i < 11; ++i)
        *texts[i] = textField(t, names[i]);
    // Only the exact text "true" counts; headerParams writes that or an empty text.
    h.ikatu = t.fieldAsString(QStringLiteral("ikatu")) == QLatin1String("true");
    h.old_num = textField(t, "old_num");
    h.mail = textField(t, "mail");
    if (t.fieldIndex(QStringLiteral("zeiritu")) >= 0) h.zeiritu = textField(t, "zeiritu");
    h.tax10 = wholeField(t, "tax10");
    h.tax8 = wholeField(t, "tax8");
}

const QString kGenericFailure = QStringLiteral("登録エラー(R202)");

QVariant text(const QString& s) {
    return SqlStoredText(s);
}

QVariant money(Money m) {
    return slip::moneyToText(m);
}

// The values are bound by position to the columns that insertInto names, so their order must stay
// that of the kvo1 definition and their count the 33 marks built in writeSlip. The del value is
// written empty whatever h.del says. A slip with ikatu set stores 0 in the three per-rate tax
// columns but keeps its taxable amounts and its zei.
SqlParams headerParams(int num, const SlipHeader& h) {
    const bool bulk = h.ikatu;
    return {num,
            QString(),
            h.date,
            text(h.title),
            h.hasuu,
            h.zeisyori,
            money(h.zeinuki),
            money(h.kazei),
            money(h.zei),
            money(h.zeikomi),
            money(h.genka),
            h.kcode,
            text(h.name1),
            text(h.name2),
            text(h.zip),
            text(h.add1),
            text(h.add2),
            text(h.keisyou),
            text(h.ktanto),
            text(h.tel),
            text(h.fax),
            text(h.furi),
            text(h.tanto),
            bulk ? QStringLiteral("true") : QString(),
            text(h.old_num),
            text(h.mail),
            text(h.zeiritu),
            money(h.kazei5),
            bulk ? QVariant(0) : money(h.tax5),
            money(h.kazei8),
            bulk ? QVariant(0) : money(h.tax8),
            money(h.kazei10),
            bulk ? QVariant(0) : money(h.tax10)};
}

// The number a new slip takes: the counter, or the highest stored number
// + 1 when a slip already holds the counter's number (the counter is then
// moved there).
int drawNumber(Transaction& tx) {
    // With the counter at 12 and no slip 12, the new slip takes 12. If slip 12 exists and the
    // highest stored is 20, it takes 21 and a counter row 21 is added.
    const QString noNumber = QStringLiteral("新規伝票№が取得できませんでした。");
    bool ok = false;
    int n = 0;
    // A read that failed says why, and is never taken for a number that
    // is free.
    const SqliteTable counter = tx.query(QStringLiteral("SELECT MAX(id) FROM kvo_bangou"), {}, noNumber);
    if (counter.count() == 1) n = counter.fieldAsString(0).toInt(&ok);
    // A counter that does not read as an integer ends the save here, so the 0 in n is not used as
    // a slip number.
    if (!ok) tx.abort(noNumber);
    const SqliteTable taken = tx.query(QStringLiteral("SELECT num FROM kvo1 WHERE num=?"), {n}, noNumber);
    if (taken.count() == 0) return n;
    const SqliteTable top = tx.query(QStringLiteral("SELECT MAX(num) AS num FROM kvo1"), {},
                                     QStringLiteral("新規伝票№を取得できませんでした。(C500)"));
    // The check before has found at least one slip, so MAX(num) has a value here.
    n = top.fieldAsString(0).toInt() + 1;
    // The explicit id lifts MAX(id) to n, so that the next draw goes on from there and does not
    // meet the same taken number again.
    tx.exec(insertInto(QStringLiteral("kvo_bangou")) + QStringLiteral("(?, 'dummy')"), {n},
            QStringLiteral("伝票№エラー\r\n\r\n戻ります。"));
    return n;
}

// The grid cells of the lines, a column the table lacks throwing.
void readLineCells(SqliteTable& t, bool zeroPrint, QVector<SlipLineCells>& lines) {
    // The columns are found once, not for every cell.
    int index[11];
    // A missing column throws before the first line is decoded, and readSlipLines answers BadRow.
    for (int c = 0; c < 11; ++c) {
        index[c] = t.fieldIndex(QLatin1String(kLineColumns[c]));
        if (index[c] < 0)
            throw SqliteError(SQLITE_RANGE,
                              QStringLiteral("no such field: ") + QLatin1String(kLineColumns[c]));
    }
    for (; !t.eof(); t.next()) {
        SlipLineCells cells;
        for (int c = 0; c < 11; ++c) {
            const QString stored = t.fieldAsString(index[c]);
            const int col = c + 1;
            // Numbers and marks are shown as stored; texts had their
            // backslashes doubled.
            const bool asStored = col == 3 || col == 5 || col >= 7;
            // Column 5 loses its zero even with zeroPrint, columns 7 to 10 only without it, and
            // column 11 keeps it. The test is on the exact text, so "0" becomes empty while "0.0"
            // stays.
            const bool zeroEmpty = col == 5 || (col >= 7 && col <= 10 && !zeroPrint);
            if (zeroEmpty && stored == QLatin1String("0"))
                cells[c] = QString();
            else
                cells[c] = asStored ? stored : UnescapeBackslash(stored);
        }
        lines.append(cells);
    }
}

} // namespace

// Only amounts are set; number, date, customer and texts stay as they are. With 500 in KAZEI8 and
// 1000 in KAZEI10, kazei becomes 1500; with ZEINUKI_KEI 1500 and ZEI_KEI 140, zeikomi becomes
// 1640.
void setHeaderTotals(SlipHeader& h, const slip::SlipTotals& totals) {
    h.zeinuki = totals.ZEINUKI_KEI;
    h.kazei = totals.KAZEI5 + totals.KAZEI8 + totals.KAZEI10;
    h.zei = totals.ZEI_KEI;
    h.zeikomi = totals.ZEINUKI_KEI + totals.ZEI_KEI;
    h.genka = totals.GENKA_KEI;
    h.kazei5 = totals.KAZEI5;
    h.tax5 = totals.TAX5;
    h.kazei8 = totals.KAZEI8;
    h.tax8 = totals.TAX8;
    h.kazei10 = totals.KAZEI10;
    h.tax10 = totals.TAX10;
}

// "FIRST" and "LAST" ignore num and where, and with an empty mode a number wins over where.
// "PRIOR" or "NEXT" without a number, or an unknown mode, comes back with valid false, which
// readSlipHeader answers with NoRow without running a query.
SlipQuery slipHeaderQuery(const QString& mode, const QString& num, const QString& where) {
    SlipQuery q;
    q.valid = true;
    bool numeric = false;
    const qint64 n = num.toLongLong(&numeric);
    // A num that parses is bound as an integer; other text is bound as it stands and is not
    // refused here.
    const QVariant value = numeric ? QVariant(n) : QVariant(num);
    if (mode == QLatin1String("FIRST")) {
        q.sql = QStringLiteral("SELECT * FROM kvo1 ORDER BY num LIMIT 1");
    } else if (mode == QLatin1String("LAST")) {
        q.sql = QStringLiteral("SELECT * FROM kvo1 ORDER BY num DESC LIMIT 1");
    } else if (mode == QLatin1String("PRIOR") && !num.isEmpty()) {
        q.sql = QStringLiteral("SELECT * FROM kvo1 WHERE num<? ORDER BY num DESC LIMIT 1");
        q.params = {value};
        q.reportsEnd = true;
    } else if (mode == QLatin1String("NEXT") && !num.isEmpty()) {
        q.sql = QStringLiteral("SELECT * FROM kvo1 WHERE num>? ORDER BY num LIMIT 1");
        q.params = {value};
        q.reportsEnd = true;
    } else if (mode.isEmpty() && !num.isEmpty()) {
        q.sql = QStringLiteral("SELECT * FROM kvo1 WHERE num=?");
        q.params = {value};
    } else if (mode.isEmpty() && !where.isEmpty()) {
        // The where text becomes part of the statement with no values bound, so it must bring its
        // own keyword, as in "WHERE kcode=5".
        q.sql = QStringLiteral("SELECT * FROM kvo1 ") + where;
    } else {
        q.valid = false;
    }
    return q;
}

ReadStatus readSlipHeader(QueryHelper& q, const SlipQuery& query, SlipHeader& header) {
    if (!query.valid) return ReadStatus::NoRow;
    const int r = q.SQL_EXE(query.sql, query.params);
    if (r < 0) return ReadStatus::Failed;
    if (r == 0) return ReadStatus::NoRow;
    // The result is moved out of the helper only once a row is certain, since it is dereferenced
    // below; it is freed on return.
    const std::unique_ptr<SqliteTable> t = std::move(q.SQL_TABLE);
    // The reset matters because fillHeader skips fields, such as kcode when its text is empty;
    // without it they would keep the values of the slip shown before.
    header = SlipHeader();
    try {
        fillHeader(*t, header);
    } catch (const BadField&) {
        return ReadStatus::BadRow;
    } catch (const SqliteError&) {
        // A column the table lacks.
        return ReadStatus::BadRow;
    }
    return ReadStatus::Row;
}

ReadStatus readSlipLines(QueryHelper& q, int num, bool zeroPrint, QVector<SlipLineCells>& lines) {
    lines.clear();
    // In SQL a NULL del is not equal to '', so it needs its own test for such lines to count as
    // live.
    const int r = q.SQL_EXE(
        QStringLiteral("SELECT * FROM kvo2 WHERE num=? AND (del='' OR del IS NULL) ORDER BY gyo"), {num});
    if (r < 0) return ReadStatus::Failed;
    if (r == 0) return ReadStatus::NoRow;
    const std::unique_ptr<SqliteTable> t = std::move(q.SQL_TABLE);
    try {
        readLineCells(*t, zeroPrint, lines);
    } catch (const SqliteError&) {
        lines.clear();
        return ReadStatus::BadRow;
    }
    return ReadStatus::Row;
}

int writeSlip(Transaction& tx, const SlipToSave& slip, bool isNew, int storedNumber) {
    // The number is drawn inside the transaction: two installations
    // saving at once cannot both read the same counter.
    const int n = isNew ? drawNumber(tx) : storedNumber;
    // A stored slip is replaced, not updated, so its old rows go before the new ones are inserted.
    // The kvo2 delete does not look at del, so lines marked deleted go as well.
    if (!isNew) {
        tx.exec(QStringLiteral("DELETE FROM kvo1 WHERE num=?"), {n},
                QStringLiteral("「kvo1」の登録が出来ませんでした。"));
        tx.exec(QStringLiteral("DELETE FROM kvo2 WHERE num=?"), {n},
                QStringLiteral("「kvo2」の登録が出来ませんでした。"));
    }
    QString marks;
    for (int i = 0; i < 33; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    // The values in the order of the program's columns, each named.
    tx.exec(insertInto(QStringLiteral("kvo1")) + '(' + marks + ')', headerParams(n, slip.header),
            QStringLiteral("登録できませんでした。(001)"));
    const SqliteTable top = tx.query(QStringLiteral("SELECT MAX(id) AS id FROM kvo2"), {},
                                     QStringLiteral("登録できませんでした。(002)"));
    // Line ids run on from the highest in the whole table, not within the slip. With 40 on top,
    // three lines get ids 41, 42 and 43 and gyo 1, 2 and 3. In an empty table MAX(id) is NULL,
    // which converts to 0, so the first id is 1.
    qint64 id = top.count() == 1 ? top.fieldAsString(0).toLongLong() : 0;
    // One mark and 16 more make 17: the six leading values set below and the 11 cells.
    const QString lineInsert =
        insertInto(QStringLiteral("kvo2")) + QStringLiteral("(?") + QStringLiteral(",?").repeated(16) + ')';
    for (int g = 0; g < slip.lines.size(); ++g) {
        SqlParams p;
        p.reserve(17);
        // Customer and date are repeated on each line, so they must come from the same header as
        // the kvo1 row; the statement index on kvo2 relies on them.
        p << ++id << n << g + 1 << QString() << slip.header.kcode << slip.header.date;
        for (const QString& cell : slip.lines.at(g))
            p.append(text(cell));
        tx.exec(lineInsert, p, QStringLiteral("登録できませんでした。(003)"));
    }
    // Moves the counter past the number just used: after slip 12 is stored, the next draw starts
    // at 13. A rewritten slip keeps its number and leaves the counter alone.
    if (isNew)
        tx.exec(insertInto(QStringLiteral("kvo_bangou")) + QStringLiteral("(null, 'dummy')"), {},
                QStringLiteral("登録できませんでした。(005)"));
    return n;
}

SaveResult saveSlip(SqliteDatabase& db, const SlipToSave& slip, bool isNew, int storedNumber,
                    const QString& lockFolder, const LockClock& clock) {
    SaveResult result;
    auto work = [&](Transaction& tx) { result.number = writeSlip(tx, slip, isNew, storedNumber); };
    // Starts as Failed so that an exception from the runner, which skips the assignment, still
    // ends as not saved.
    TransactionResult r = TransactionResult::Failed;
    try {
        r = lockFolder.isEmpty() ? runTransaction(db, work, result.messages, kGenericFailure)
                                 : runLockedTransaction(&db, lockFolder, work, result.messages, QString(),
                                                        clock, kGenericFailure);
    } catch (const std::exception&) {
        // Rolled back already; an error without a step of its own.
        result.messages << kGenericFailure;
    }
    result.saved = r == TransactionResult::Committed;
    // The work may have set the number before a later step or the commit failed, so it is cleared
    // to keep callers from using a number that was not stored.
    if (!result.saved) result.number = 0;
    return result;
}

// Removes the rows themselves and does not mark them in del. The counter is not touched, so it
// does not step back to the freed number.
SaveResult deleteSlip(SqliteDatabase& db, int num) {
    SaveResult result;
    const QString failed = QStringLiteral("削除できませんでした。");
    const TransactionResult r = runTransaction(
        db,
        [&](Transaction& tx) {
            tx.exec(QStringLiteral("DELETE FROM kvo1 WHERE num=?"), {num}, failed);
            tx.exec(QStringLiteral("DELETE FROM kvo2 WHERE num=?"), {num}, failed);
        },
        result.messages, failed);
    result.saved = r == TransactionResult::Committed;
    if (result.saved) result.number = num;
    return result;
}

// The names come back in the order of the checks below, and an empty list means no difference.
// Texts are compared exactly, but Qt treats a null and an empty QString as equal, so an unset
// field matches a cleared one.
QStringList headerDifferences(const SlipHeader& stored, const SlipHeader& screen) {
    QStringList d;
    auto cmp = [&d](const char* name, bool same) {
        if (!same) d << QLatin1String(name);
    };
    cmp("num", stored.num == screen.num);
    cmp("date", stored.date == screen.date);
    cmp("hasuu", stored.hasuu == screen.hasuu);
    cmp("zeisyori", stored.zeisyori == screen.zeisyori);
    cmp("kcode", stored.kcode == screen.kcode);
    cmp("name1", stored.name1 == screen.name1);
    cmp("name2", stored.name2 == screen.name2);
    cmp("zip", stored.zip == screen.zip);
    cmp("add1", stored.add1 == screen.add1);
    cmp("add2", stored.add2 == screen.add2);
    cmp("keisyou", stored.keisyou == screen.keisyou);
    cmp("ktanto", stored.ktanto == screen.ktanto);
    cmp("tel", stored.tel == screen.tel);
    cmp("fax", stored.fax == screen.fax);
    cmp("furi", stored.furi == screen.furi);
    cmp("tanto", stored.tanto == screen.tanto);
    cmp("ikatu", stored.ikatu == screen.ikatu);
    cmp("mail", stored.mail == screen.mail);
    return d;
}

ReadStatus readStoredLines(QueryHelper& q, int num, QVector<StoredLine>& lines) {
    lines.clear();
    // writeSlip gives ids in grid order, so sorting by id puts the line of grid row 1 at index 0,
    // as linesDiffer expects when it pairs lines by index.
    const int r = q.SQL_EXE(QStringLiteral("SELECT * FROM kvo2 WHERE num=? ORDER BY id"), {num});
    if (r < 0) return ReadStatus::Failed;
    if (r == 0) return ReadStatus::NoRow;
    const std::unique_ptr<SqliteTable> t = std::move(q.SQL_TABLE);
    // Unlike moneyField, this does not fail the row: a number that moneyFromFloat cannot turn into
    // Money also becomes 0.
    auto number = [&t](const char* column) {
        return slip::moneyFromFloat(slip::StrToFloatDefLocal(t->fieldAsString(QLatin1String(column)), 0))
            .value_or(0);
    };
    try {
        for (; !t->eof(); t->next()) {
            StoredLine l;
            l.hinmei = UnescapeBackslash(t->fieldAsString(QStringLiteral("hinmei")));
            // The mark is taken as stored, as readLineCells does for column 3, so both sides of
            // the comparison have the same form.
            l.hikazei = t->fieldAsString(QStringLiteral("hikazei"));
            l.sunpou = UnescapeBackslash(t->fieldAsString(QStringLiteral("sunpou")));
            l.tani = UnescapeBackslash(t->fieldAsString(QStringLiteral("tani")));
            l.skazu = number("skazu");
            l.tanka = number("tanka");
            l.gentan = number("gentan");
            lines.append(l);
        }
    } catch (const SqliteError&) {
        // A column the table lacks.
        lines.clear();
        return ReadStatus::BadRow;
    }
    return ReadStatus::Row;
}

// Lines are paired by position, so two swapped lines with different contents count as a change.
// Cells 0, 8, 9 and 10 (rui, skin, genka, ritu) are not compared, so an edit to those alone gives
// false.
bool linesDiffer(const QVector<StoredLine>& stored, const QVector<SlipLineCells>& screen) {
    if (stored.size() != screen.size()) return true;
    // The screen's number is taken unrounded: 1.23456 typed is not a
    // stored 1.2346.
    auto sameNumber = [](Money s, const QString& cell) {
        const long double x = slip::StrToFloatDefLocal(cell, 0);
        const std::optional<Money> m = slip::moneyFromFloat(x);
        // For 1.23456 against a stored 1.2346, the rounded value matches but the typed one is
        // 0.00004 away, far above 1e-9, so the cell counts as changed. The small tolerance absorbs
        // floating-point noise. An empty cell reads as 0 and so matches a stored 0, which the grid
        // shows as empty.
        return m && *m == s && std::fabs(static_cast<double>(x - slip::moneyToFloat(*m))) < 1e-9;
    };
    for (int k = 0; k < stored.size(); ++k) {
        const StoredLine& s = stored.at(k);
        // A copy, because the control characters are stripped before comparing and the caller's
        // cells must stay as typed.
        SlipLineCells c = screen.at(k);
        for (QString& cell : c)
            cell = StripControlChars(cell);
        if (s.hinmei != c[1] || s.hikazei != c[2] || s.sunpou != c[3] || s.tani != c[5]) return true;
        if (!sameNumber(s.skazu, c[4]) || !sameNumber(s.tanka, c[6]) || !sameNumber(s.gentan, c[7]))
            return true;
    }
    return false;
}

} // namespace store
