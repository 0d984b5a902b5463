/*
 * Moves customer data between the database and KyakuRec, and runs the related writes under the
 * folder lock. One row is read by its code through field texts (readCustomer, customerOf); a whole
 * table is read with its columns located once (visitCustomers, customerOfRow). The two ways must
 * accept and refuse the same rows, so a change to one reader belongs in the other too; both signal
 * an unusable field with BadField. Registering a customer and moving slips from code 999 each run
 * as one locked transaction, with notices gathered in a list. The fiscal-year start is read here
 * as well.
 */
#include "store/customer_record.h"

#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "store/locked_transaction.h"
#include "store/schema.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sqlite3.h>

namespace store {
namespace {

const QString kNoticeCaption = QStringLiteral("確認");

// A value of a numeric column: bound as the number it spells, so the row
// stores what an unquoted literal of that text would store; nothing when it
// spells none (such a literal would not make a valid statement).
std::optional<QVariant> bareNumber(const QString& text) {
    // The integer reading comes first because a double would lose digits of large whole numbers.
    // "12" binds as an integer, "1.5" as a double.
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 whole = t.toLongLong(&ok);
    if (ok) return QVariant(whole);
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d)) return QVariant(d);
    return std::nullopt;
}

// A customer row's fields by column name, as text; throws BadField for a
// column the row lacks.
using CustomerField = std::function<QString(const char* column)>;

// Whole yen as money (ten-thousandths). A figure money cannot hold is as
// unreadable as one that is no number: it would wrap into another amount.
qint64 yenAsMoney(qint64 yen) {
    // The limit is 922337203685477 yen: times 10000 that still fits in 64 bits, one yen more would
    // not. The test stands before the multiplication because signed overflow is undefined.
    constexpr qint64 kMostYen = std::numeric_limits<qint64>::max() / 10000;
    if (yen > kMostYen || yen < -kMostYen) throw BadField();
    return yen * 10000;
}

// Empty text, a fraction or a number outside int, such as 2147483648, throws BadField instead of
// reading as 0.
int wholeField(const CustomerField& field, const char* column) {
    bool ok = false;
    const int v = field(column).toInt(&ok);
    if (!ok) throw BadField();
    return v;
}

// "1500" becomes 15000000. BadField comes either from the text or from yenAsMoney when the amount
// is too large.
qint64 yenField(const CustomerField& field, const char* column) {
    bool ok = false;
    const qint64 v = field(column).toLongLong(&ok);
    if (!ok) throw BadField();
    return yenAsMoney(v);
}

// The record of a row; throws BadField for a field that is no number.
// Without every text, only the names are read (every number still is, so
// a row reads or fails alike).
KyakuRec customerOf(const CustomerField& field, bool hasKmail, CustomerTexts texts = CustomerTexts::All) {
    const auto text = [&field](const char* column) { return UnescapeBackslash(field(column)); };
    KyakuRec r;
    r.kcode = wholeField(field, "kcode");
    r.furi = text("furi");
    r.kname1 = text("kname1");
    if (texts == CustomerTexts::All) {
        // Whatever text del holds sets this flag, whereas mei_prn and ikatu count as set only when
        // they are exactly "true".
        r.del = !field("del").isEmpty();
        r.kname2 = text("kname2");
        r.zip = text("zip");
        r.add1 = text("add1");
        r.add2 = text("add2");
        r.keisyou = text("keisyou");
        r.tantou = text("tantou");
        r.tel = text("tel");
        r.fax = text("fax");
        r.mei_prn = field("mei_prn") == QStringLiteral("true");
        // kmail is the one column a table may lack: the record then keeps its default, where
        // another missing column makes the row unreadable.
        if (hasKmail) r.kmail = text("kmail");
    }
    r.hasuu = static_cast<quint8>(wholeField(field, "hasuu"));
    r.zeisyori = static_cast<quint8>(wholeField(field, "zeisyori"));
    r.sime = static_cast<quint8>(wholeField(field, "sime"));
    r.kzan = yenField(field, "kzan");
    r.szan = yenField(field, "szan");
    r.kaisi = wholeField(field, "kaisi");
    r.ikatu = field("ikatu") == QStringLiteral("true");
    return r;
}

// A table name cannot be bound as a parameter, so it goes into the statement text, quoted unless
// it is a plain identifier.
QString fromClause(const QString& table) {
    return isPlainIdentifier(table) ? table : quotedIdentifier(table);
}

} // namespace

// Failed covers a null db, a code that is no number and a refused query; NoRow means the query ran
// and found nothing; BadRow means a row was found but a field did not read. rec is cleared first
// and filled only on Row, so the caller never sees an earlier customer or half a record.
ReadStatus readCustomer(SqliteDatabase* db, const QString& code, KyakuRec& rec, const QString& table) {
    rec = KyakuRec{};
    SqliteTable t;
    try {
        const std::optional<QVariant> key = bareNumber(code);
        if (db == nullptr || !key) return ReadStatus::Failed;
        t = db->getTable(
            QStringLiteral("SELECT * FROM ") + fromClause(table) + QStringLiteral(" WHERE kcode=?"), {*key});
    } catch (const SqliteError&) {
        return ReadStatus::Failed;
    }
    if (t.eof()) return ReadStatus::NoRow;
    try {
        rec = customerOf([&t](const char* column) { return t.fieldAsString(QLatin1String(column)); },
                         t.fieldIndex(QStringLiteral("kmail")) >= 0);
        return ReadStatus::Row;
    } catch (const BadField&) {
    } catch (const SqliteError&) {
    }
    return ReadStatus::BadRow;
}

namespace {

// The columns of the customer table, found by name once for every row;
// -1 for a column the table lacks.
struct CustomerColumns {
    int kcode = -1, furi = -1, kname1 = -1, del = -1, kname2 = -1, zip = -1, add1 = -1, add2 = -1,
        keisyou = -1, tantou = -1, tel = -1, fax = -1, mei_prn = -1, kmail = -1, hasuu = -1, zeisyori = -1,
        sime = -1, kzan = -1, szan = -1, kaisi = -1, ikatu = -1;
    // A column of the whole record is missing: no row reads, also where
    // the texts are left out.
    bool textMissing = false;

    // Matches names without regard to case, so a column created as "KCODE" is found as kcode. The
    // pointers to the members are used only while the constructor runs, so the finished object can
    // be copied and assigned.
    explicit CustomerColumns(const QStringList& names) {
        QHash<QByteArray, int> byName;
        for (int i = 0; i < names.size(); ++i)
            byName.insert(names[i].toLower().toUtf8(), i);
        const std::pair<const char*, int*> named[] = {
            {"kcode", &kcode},     {"furi", &furi},     {"kname1", &kname1}, {"del", &del},
            {"kname2", &kname2},   {"zip", &zip},       {"add1", &add1},     {"add2", &add2},
            {"keisyou", &keisyou}, {"tantou", &tantou}, {"tel", &tel},       {"fax", &fax},
            {"mei_prn", &mei_prn}, {"kmail", &kmail},   {"hasuu", &hasuu},   {"zeisyori", &zeisyori},
            {"sime", &sime},       {"kzan", &kzan},     {"szan", &szan},     {"kaisi", &kaisi},
            {"ikatu", &ikatu}};
        for (const auto& [name, index] : named)
            *index = byName.value(name, -1);
        // kmail is left out because it is optional. The number columns, furi, kname1 and ikatu
        // need no place here: their index of -1 makes wholeOf, textOf or isTrue throw for each
        // row.
        for (int c : {del, kname2, zip, add1, add2, keisyou, tantou, tel, fax, mei_prn})
            textMissing = textMissing || c < 0;
    }
};

// A whole-number field as the text reading takes it: a whole number the
// engine holds is taken as it is, anything else through its text.
qint64 wholeOf(const SqliteRow& row, int col, qint64 least, qint64 most) {
    if (col < 0) throw BadField();
    qint64 v = 0;
    if (row.wholeNumber(col, v) == SQLITE_INTEGER) {
        // An integer the engine holds skips the text parse, so its range must be tested here:
        // 3000000000 in an int field fails just as toInt fails on its text.
        if (v < least || v > most) throw BadField();
        return v;
    }
    bool ok = false;
    // The parser follows the range asked for: intOf passes the limits of int and gets toInt, yenOf
    // passes those of qint64 and gets toLongLong. Each parser refuses what lies outside its own
    // type, so the two readers agree on which texts fail.
    v = least >= std::numeric_limits<int>::min() && most <= std::numeric_limits<int>::max()
            ? row.text(col).toInt(&ok)
            : row.text(col).toLongLong(&ok);
    if (!ok) throw BadField();
    return v;
}

int intOf(const SqliteRow& row, int col) {
    return int(wholeOf(row, col, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 yenOf(const SqliteRow& row, int col) {
    return yenAsMoney(
        wholeOf(row, col, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
}

QString textOf(const SqliteRow& row, int col) {
    if (col < 0) throw BadField();
    return UnescapeBackslash(row.text(col));
}

// Compares the raw bytes, which spares making a QString for each row. A missing column throws
// instead of reading as false.
bool isTrue(const SqliteRow& row, int col) {
    if (col < 0) throw BadField();
    return row.utf8(col) == QByteArrayView("true");
}

// The record of a row as customerOf reads it, with the columns found once:
// the same fields read, and the same rows fail with BadField.
KyakuRec customerOfRow(const SqliteRow& row, const CustomerColumns& c, CustomerTexts texts) {
    if (c.textMissing) throw BadField();
    KyakuRec r;
    r.kcode = intOf(row, c.kcode);
    r.furi = textOf(row, c.furi);
    r.kname1 = textOf(row, c.kname1);
    if (texts == CustomerTexts::All) {
        r.del = !row.utf8(c.del).isEmpty();
        r.kname2 = textOf(row, c.kname2);
        r.zip = textOf(row, c.zip);
        r.add1 = textOf(row, c.add1);
        r.add2 = textOf(row, c.add2);
        r.keisyou = textOf(row, c.keisyou);
        r.tantou = textOf(row, c.tantou);
        r.tel = textOf(row, c.tel);
        r.fax = textOf(row, c.fax);
        r.mei_prn = isTrue(row, c.mei_prn);
        if (c.kmail >= 0) r.kmail = textOf(row, c.kmail);
    }
    r.hasuu = static_cast<quint8>(intOf(row, c.hasuu));
    r.zeisyori = static_cast<quint8>(intOf(row, c.zeisyori));
    r.sime = static_cast<quint8>(intOf(row, c.sime));
    r.kzan = yenOf(row, c.kzan);
    r.szan = yenOf(row, c.szan);
    r.kaisi = intOf(row, c.kaisi);
    r.ikatu = isTrue(row, c.ikatu);
    return r;
}

} // namespace

// Goes through the table twice: one row to learn the column names, then every row. Each row ends
// in read with its record, or in unreadable with its code when a field fails. An empty table gives
// true without a call. False means a null db or an engine error, which can come after some rows
// were already handed to read, so the caller must not take those as the whole table.
bool visitCustomers(SqliteDatabase* db, const QString& table, CustomerTexts texts,
                    const std::function<void(KyakuRec&& rec)>& read,
                    const std::function<void(int code)>& unreadable) {
    if (db == nullptr) return false;
    try {
        // The table's columns, from its first row (none: nothing to read).
        QStringList names;
        db->visitRows(QStringLiteral("SELECT * FROM ") + fromClause(table) + QStringLiteral(" LIMIT 1"), {},
                      [&](const SqliteRow& row) {
                          for (int i = 0; i < row.columnCount(); ++i)
                              names << row.columnName(i);
                      });
        if (names.isEmpty()) return true;
        // Where the table has every column of the record, only the columns
        // the records take are read.
        QString sql = QStringLiteral("SELECT * FROM ") + fromClause(table);
        CustomerColumns columns(names);
        // c is a second name for columns, not a copy: once columns is reassigned below, c no
        // longer gives positions in the table.
        const CustomerColumns& c = columns;
        // The order matters: the first ten entries are the fields customerOfRow reads without the
        // texts, and takenCount cuts the list there. A new field that is always read belongs among
        // those ten, and the 10 below must grow with it.
        const int taken[] = {c.kcode, c.furi,    c.kname1, c.hasuu, c.zeisyori, c.sime,   c.kzan,
                             c.szan,  c.kaisi,   c.ikatu,  c.del,   c.kname2,   c.zip,    c.add1,
                             c.add2,  c.keisyou, c.tantou, c.tel,   c.fax,      c.mei_prn};
        const int takenCount = texts == CustomerTexts::All ? int(std::size(taken)) : 10;
        // When a column is missing the statement stays SELECT *, so each row still arrives, fails
        // with BadField and can be reported by its code.
        if (!c.textMissing && std::all_of(taken, taken + takenCount, [](int i) { return i >= 0; })) {
            QStringList narrow;
            for (int i = 0; i < takenCount; ++i)
                narrow << names[taken[i]];
            // Added apart from taken, since a missing kmail must not prevent the narrow SELECT.
            if (texts == CustomerTexts::All && c.kmail >= 0) narrow << names[c.kmail];
            QStringList quoted;
            for (const QString& n : std::as_const(narrow))
                quoted << quotedIdentifier(n);
            sql = QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  fromClause(table);
            // Positions now count within the narrow SELECT, whatever the table's order: without
            // the texts hasuu is column 3, after kcode, furi and kname1. The constructor finds del
            // and the other texts absent from that list and sets textMissing, which would make
            // customerOfRow refuse every row; hence the reset that follows.
            columns = CustomerColumns(narrow);
            // The texts left out are no missing columns.
            columns.textMissing = false;
        }
        db->visitRows(sql, {}, [&](const SqliteRow& row) {
            try {
                // read runs inside both try blocks: a BadField it lets out is handled as an
                // unreadable row, and a SqliteError ends the whole visit with false.
                read(customerOfRow(row, columns, texts));
            } catch (const BadField&) {
                // A row whose code does not read cannot be asked for by its code.
                bool ok = false;
                const int code = row.text(std::max(columns.kcode, 0)).toInt(&ok);
                if (ok) unreadable(code);
            }
        });
    } catch (const SqliteError&) {
        return false;
    }
    return true;
}

bool GET_KOKYAKU_READ_Rec(SqliteDatabase* db, const QString& code, KyakuRec& rec, const QString& ownerTag,
                          const QString& table) {
    switch (readCustomer(db, code, rec, table)) {
    case ReadStatus::Row:
        return true;
    case ReadStatus::Failed:
        platform::showNotice(QStringLiteral("顧客データが取得できませんでした。(KE002)"), kNoticeCaption,
                             ownerTag);
        return false;
    // A missing row and an unreadable one share the notice below; only a read that could not be
    // made has its own.
    case ReadStatus::NoRow:
    case ReadStatus::BadRow:
        break;
    }
    platform::showNotice(QStringLiteral("Read Error(178)"), kNoticeCaption, ownerTag);
    return false;
}

// Must run inside a transaction: a given code is replaced by DELETE and INSERT, and an error
// between the two would otherwise lose the customer. An empty code draws a new number instead.
// written is set before the INSERT, so it means nothing until the transaction has committed.
void writeCustomer(Transaction& tx, QueryHelper& q, const QString& code, const CustomerBlock& block,
                   int& written) {
    QVariant key;
    if (!code.isEmpty()) {
        const std::optional<QVariant> given = bareNumber(code);
        // abort does not return, which is why given can be dereferenced on the next line.
        if (!given) tx.abort(QStringLiteral("顧客登録エラー(K005)"));
        key = *given;
        tx.exec(QStringLiteral("DELETE FROM kokyaku WHERE kcode=?"), {key},
                QStringLiteral("顧客登録エラー(K005)"));
        written = key.toInt();
    } else {
        const int drawn = q.GET_ID_SQL(QStringLiteral("kokyaku_bangou"), true);
        // Numbers start at 1; anything lower means that none could be drawn, and the cause kept by
        // q goes into the notice.
        if (drawn < 1)
            tx.abort(sqlErrorNotice(QStringLiteral("新規顧客№を取得できませんでした。"), q.lastErrorCause()));
        key = qint64(drawn);
        written = drawn;
    }
    const std::optional<QVariant> sime = bareNumber(block.sime), kzan = bareNumber(block.kzan),
                                  szan = bareNumber(block.szan);
    // These three arrive as text and must spell numbers. The abort has no text of its own;
    // QKOKYAKU_TOUROKU adds its (K057) notice for each failed transaction.
    if (!sime || !kzan || !szan) tx.abort(QString());
    // The values go in by position, so the parameter list must keep the order of the placeholders.
    // ikatu is written as "true" when set, the one spelling customerOf and isTrue accept.
    tx.exec(insertInto(QStringLiteral("kokyaku")) +
                QStringLiteral("(?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?)"),
            {key, SqlStoredText(block.furi), SqlStoredText(block.kname1), SqlStoredText(block.kname2),
             SqlStoredText(block.zip), SqlStoredText(block.add1), SqlStoredText(block.add2),
             SqlStoredText(block.keisyou), SqlStoredText(block.tantou), SqlStoredText(block.tel),
             SqlStoredText(block.fax), qint64(block.hasuu), qint64(block.zeisyori), *sime, *kzan, *szan,
             qint64(block.kaisi), block.ikatu ? QStringLiteral("true") : QString(),
             SqlStoredText(block.kmail)});
}

RegisterResult QKOKYAKU_TOUROKU(QueryHelper& q, const QString& databaseFolder, const QString& code,
                                const CustomerBlock& block, const QString& ownerTag, const LockClock& clock) {
    RegisterResult result;
    QStringList pending;
    const TransactionResult r = runLockedTransaction(
        q.connection(), databaseFolder,
        [&](Transaction& tx) { writeCustomer(tx, q, code, block, result.code); }, pending, ownerTag, clock);
    // A timeout returns without a notice from this function, unlike a failure. In both cases
    // result.code may not be used as a registered customer: committed decides.
    if (r == TransactionResult::TimedOut) return result;
    if (r == TransactionResult::Failed) {
        showNotices(pending << QStringLiteral("顧客登録できませんでした。(K057)"), ownerTag);
        return result;
    }
    result.committed = true;
    // The marker only hurries other installations' lists; a registration stands without it.
    KOKYAKU_NOTIFY(databaseFolder);
    return result;
}

// The C locale keeps the decimal point whatever the user's regional settings, and the shortest
// form still reads back as the same double.
bool KOKYAKU_NOTIFY(const QString& databaseFolder, const QDateTime& now) {
    const QString text =
        QLocale::c().toString(platform::toDayNumber(now), 'f', QLocale::FloatingPointShortest);
    return platform::writeLinesCp932(
        platform::withTrailingSlash(databaseFolder) + QStringLiteral("KOKYAKU_NOTFY"), {text});
}

// Gives the slips booked under code 999 with exactly these two names to the customer move.code.
// With bulk, matching slips are moved whatever their ikatu and their tax fields are rewritten;
// without it, only slips whose ikatu is empty move and their amounts stay.
bool moveSundrySlips(QueryHelper& q, const QString& databaseFolder, const SundryMove& move,
                     const QString& ownerTag, const LockClock& clock) {
    // The names are compared in the form SqlStoredText gives, the same one writeCustomer stores,
    // not as typed.
    const QString name1 = SqlStoredText(move.name1), name2 = SqlStoredText(move.name2);
    const qint64 code = move.code;
    QStringList pending;
    const TransactionResult r = runLockedTransaction(
        q.connection(), databaseFolder,
        [&](Transaction& tx) {
            // Bulk taxation computes the tax over the period: the slips carry none.
            if (move.bulk)
                tx.exec(QStringLiteral("UPDATE kvo1 SET kcode=?, hasuu=?, zeisyori=2, zei=0, tax5=0, tax8=0, "
                                       "tax10=0, zeikomi=zeinuki, ikatu='true' "
                                       "WHERE kcode=999 AND name1=? AND name2=?"),
                        {code, qint64(move.hasuu), name1, name2});
            else
                tx.exec(QStringLiteral("UPDATE kvo1 SET kcode=? WHERE kcode=999 AND name1=? AND name2=? "
                                       "AND ikatu=''"),
                        {code, name1, name2});
            // With no slip under the new code after the UPDATE there is nothing to carry on with,
            // and the abort leads to the failure notice below.
            if (tx.query(QStringLiteral("SELECT num FROM kvo1 WHERE kcode=?"), {code}).count() == 0)
                tx.abort(QString());
            // Runs after the UPDATE of kvo1 because the subquery finds the slips by their new
            // code. The test for 999 leaves kvo2 rows alone that already carry another code.
            tx.exec(QStringLiteral("UPDATE kvo2 SET skcode=? WHERE skcode=999 AND "
                                   "num IN (SELECT num FROM kvo1 WHERE kcode=?)"),
                    {code, code});
        },
        pending, ownerTag, clock);
    if (r == TransactionResult::TimedOut) return false;
    const bool committed = r == TransactionResult::Committed;
    // Added last, so the outcome follows whatever messages the transaction left in pending.
    pending << (committed ? QStringLiteral("変換しました。") : QStringLiteral("変換できませんでした。"));
    showNotices(pending, ownerTag);
    return committed;
}

// Has three outcomes: a value, no value with told set by tellRefusedRead after an engine error, or
// neither. MAX over an empty table still gives a row, but its NULL does not parse as a number, so
// it ends as neither, like a null db.
ReadValue<int> readKaisiDate(SqliteDatabase* db, const QString& ownerTag) {
    ReadValue<int> read;
    try {
        if (db == nullptr) return read;
        const SqliteTable t = db->getTable(QStringLiteral("SELECT MAX(date) AS date FROM kaisi_date"));
        bool ok = false;
        const int day = t.eof() ? 0 : t.fieldAsString(QStringLiteral("date")).toInt(&ok);
        if (ok) read.value = day;
    } catch (const SqliteError& e) {
        read.told = tellRefusedRead(e, ownerTag);
    }
    return read;
}

std::optional<int> GET_KAISI_DATE(SqliteDatabase* db, const QString& ownerTag) {
    const ReadValue<int> read = readKaisiDate(db, ownerTag);
    // When told is set value is empty, so the caller gets nothing and no second notice appears. A
    // stored 0 counts as a value and is returned; prepareCustomerDelete tests for it itself.
    if (read.value || read.told) return read.value;
    platform::showNotice(
        QStringLiteral("会計年度を取得できませんでした。\r\n\r\n「設定」の会計年度設定を確認してください。"),
        kNoticeCaption, ownerTag);
    return std::nullopt;
}

} // namespace store
