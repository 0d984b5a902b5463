#pragma once
// Customer rows of the kokyaku table: reading one into a record, writing
// the customer block of a slip as a row, moving the slips of the sundry
// customer (code 999) to a real customer, the marker that tells other
// installations that customers changed, and the fiscal-year start.
#include "store/lock_directory.h"
#include "store/query_helpers.h"
#include "store/slip_record.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace store {

// The sundry customer 諸口: slips without a customer are filed under it.
inline constexpr int kSundryCustomer = 999;

// One customer row as the program uses it. Texts hold their typed form
// (the stored doubled backslashes halved); money is in the fixed-point form
// of the slip (1 yen = 10,000).
struct KyakuRec {
    int kcode = 0;
    bool del = false;
    QString furi, kname1, kname2, zip, add1, add2, keisyou, tantou, tel, fax;
    quint8 hasuu = 0;    // 0 切り捨て, 1 切り上げ, 2 四捨五入
    quint8 zeisyori = 0; // 0 外税, 1 内税, 2 非課税
    quint8 sime = 0;     // closing day, 31 = end of month
    qint64 kzan = 0, szan = 0;
    int kaisi = 0; // opening-balance date as a whole day number
    bool ikatu = false;
    bool mei_prn = false;
    QString kmail;
};

// Reads customer code into rec (cleared first) and shows nothing. Failed:
// the query failed or code is no number; NoRow; BadRow: a field is no
// number or a column is missing. table is the customer table to read
// (an earlier year's kept one, named as it is); a table without kmail
// leaves it empty.
ReadStatus readCustomer(SqliteDatabase* db, const QString& code, KyakuRec& rec,
                        const QString& table = QStringLiteral("kokyaku"));

// Every customer of the table in one read, each read as readCustomer reads
// one and handed over as it is read, not kept: read gets each record that
// reads, unreadable the code of each row with a field that is no number
// (where its code is a number). False when the query fails. With
// CustomerTexts::Names the records hold of their texts only the reading and
// the first name (a tally of thousands of customers needs no addresses);
// which rows read is the same.
enum class CustomerTexts { All, Names };
bool visitCustomers(SqliteDatabase* db, const QString& table, CustomerTexts texts,
                    const std::function<void(KyakuRec&& rec)>& read,
                    const std::function<void(int code)>& unreadable);

// Reads customer code into rec (cleared first). Shows "顧客データが取得できませ
// んでした。(KE002)" when the query fails and "Read Error(178)" when there is
// no row or a field is no number; false then.
bool GET_KOKYAKU_READ_Rec(SqliteDatabase* db, const QString& code, KyakuRec& rec,
                          const QString& ownerTag = QString(),
                          const QString& table = QStringLiteral("kokyaku"));

// The customer block of the slip as it goes into a row. sime, kzan and szan
// are the fields' texts and are stored as the numbers they spell.
struct CustomerBlock {
    QString furi, kname1, kname2, zip, add1, add2, keisyou, tantou, tel, fax;
    int hasuu = 0;
    int zeisyori = 0;
    QString sime, kzan, szan;
    int kaisi = 0;
    bool ikatu = false;
    QString kmail;
};

struct RegisterResult {
    bool committed = false;
    int code = 0; // the row's code (0 when none was drawn)
};

// Writes block as row code, replacing the row, or as a new customer with
// the next code of kokyaku_bangou when code is empty. Runs under "__BUSY__"
// of databaseFolder in one immediate transaction. Any failure rolls back,
// releases the lock and only then shows its notices ("SQL Error(002)", the
// step's text, "顧客登録できませんでした。(K057)"). After the commit the marker
// file is rewritten.
RegisterResult QKOKYAKU_TOUROKU(QueryHelper& q, const QString& databaseFolder, const QString& code,
                                const CustomerBlock& block, const QString& ownerTag = QString(),
                                const LockClock& clock = {});

// The statements of QKOKYAKU_TOUROKU inside a transaction the caller runs
// on q's connection; written gets the row's code as soon as it is known.
void writeCustomer(Transaction& tx, QueryHelper& q, const QString& code, const CustomerBlock& block,
                   int& written);

// Rewrites databaseFolder + "KOKYAKU_NOTFY" with the day number of now
// (fraction = time of day); false when it cannot be written.
bool KOKYAKU_NOTIFY(const QString& databaseFolder, const QDateTime& now = QDateTime::currentDateTime());

// The sundry slips named exactly name1 / name2 go to customer code. Per
// slip only those taxed per slip move; in bulk all of them, made non-taxed
// in bulk with their taxes cleared. Their lines follow. Under "__BUSY__" in
// one immediate transaction; notices "変換しました。" or "変換できませんでした。"
// (nothing when the lock timed out). True when committed.
struct SundryMove {
    int code = 0;
    QString name1, name2;
    bool bulk = false;
    int hasuu = 0;
};
bool moveSundrySlips(QueryHelper& q, const QString& databaseFolder, const SundryMove& move,
                     const QString& ownerTag = QString(), const LockClock& clock = {});

// The stored fiscal-year start as a whole day number (0 for none stored);
// nothing when it cannot be read, told when the program's file layer
// refused the read (its box shown, with ownerTag), else without a notice.
ReadValue<int> readKaisiDate(SqliteDatabase* db, const QString& ownerTag = QString());

// The stored fiscal-year start as a whole day number (0 for none stored);
// nothing when it cannot be read, after the box of a read the program's
// file layer refused, else after the notice "会計年度を取得できませんでした。...".
std::optional<int> GET_KAISI_DATE(SqliteDatabase* db, const QString& ownerTag = QString());

} // namespace store
