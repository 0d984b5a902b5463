/*
 * Tests whether a database accepts saves by writing an invented slip and then an invented customer
 * through the same writers real saves use, each in a transaction that is rolled back. A failure is
 * turned into a sentence from the failed statement's table and the engine's message. The customer
 * is tried after the slip has passed, so at most one problem is reported. The connection is the
 * caller's and stays open.
 */
#include "store/save_proof.h"

#include "platform/day_number.h"
#include "store/customer_record.h"
#include "store/locked_transaction.h"
#include "store/slip_record.h"

#include <QDate>
#include <QRegularExpression>

namespace store {
namespace {

// A slip as a person fills one in: taxed lines and one of each tax mark.
SlipToSave trialSlip(int day) {
    SlipToSave s;
    SlipHeader& h = s.header;
    h.date = day;
    h.title = QStringLiteral("六角ボルト");
    h.kcode = kSundryCustomer;
    h.name1 = QStringLiteral("山田商店");
    h.zip = QStringLiteral("100-0001");
    h.add1 = QStringLiteral("東京都千代田区千代田1-1");
    h.keisyou = QStringLiteral("様");
    h.tel = QStringLiteral("03-0000-0000");
    h.furi = QStringLiteral("ﾔﾏﾀﾞｼｮｳﾃﾝ");
    h.zeiritu = QStringLiteral("10");
    // The amounts agree with the lines below: 1200 at 10%, 300 at 8% and 200 untaxed make 1700, of
    // which 1500 is taxed. Tax is 120 + 24 = 144, the total 1844, and the costs 720 + 150 + 130 =
    // 1000. Change the lines and these figures together.
    h.zeinuki = slip::moneyFromWhole(1700);
    h.kazei = slip::moneyFromWhole(1500);
    h.zei = slip::moneyFromWhole(144);
    h.zeikomi = slip::moneyFromWhole(1844);
    h.genka = slip::moneyFromWhole(1000);
    h.kazei8 = slip::moneyFromWhole(300);
    h.tax8 = slip::moneyFromWhole(24);
    h.kazei10 = slip::moneyFromWhole(1200);
    h.tax10 = slip::moneyFromWhole(120);
    //            rui, hinmei, hikazei, sunpou, skazu, tani, tanka, gentan, skin, genka, ritu
    s.lines = {{"1", "六角ボルト", "", "M8×30", "12", "本", "100", "60", "1,200", "720", "40.0"},
               {"2", "茶", "8", "", "3", "箱", "100", "50", "300", "150", "50.0"},
               {"", "配送料", "1", "", "1", "式", "200", "130", "200", "130", "35.0"}};
    return s;
}

CustomerBlock trialCustomer(int day) {
    CustomerBlock b;
    b.furi = QStringLiteral("ﾔﾏﾀﾞｼｮｳﾃﾝ");
    b.kname1 = QStringLiteral("山田商店");
    b.zip = QStringLiteral("100-0001");
    b.add1 = QStringLiteral("東京都千代田区千代田1-1");
    b.keisyou = QStringLiteral("様");
    b.tel = QStringLiteral("03-0000-0000");
    b.sime = QStringLiteral("31");
    b.kzan = QStringLiteral("0");
    b.szan = QStringLiteral("0");
    b.kaisi = day;
    return b;
}

// The table a statement writes to (or reads from), as the statement names it.
QString tableOf(const QString& sql) {
    // Skips an opening quote, backtick or bracket before the name: "INSERT INTO kvo1(num" gives
    // kvo1.
    static const QRegularExpression write(
        QStringLiteral("^\\s*(?:INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|UPDATE(?:\\s+OR\\s+\\w+)?|DELETE\\s+FROM)"
                       "\\s+[\"`\\[]?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression read(QStringLiteral("\\bFROM\\s+[\"`\\[]?(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = write.match(sql);
    // The write pattern goes first, so that an INSERT fed by a SELECT names its target and not the
    // table after FROM. A statement matching neither, such as "COMMIT", gives an empty name.
    if (!m.hasMatch()) m = read.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The work rehearsed; "" when it went through, else what stopped it.
QString rehearse(SqliteDatabase& db, const QString& what, const TransactionWork& work) {
    // Clears what an earlier statement left, so that the failure read below belongs to this
    // rehearsal.
    db.forgetFailure();
    QStringList pending;
    if (rehearseTransaction(db, work, pending)) return QString();
    const SqliteDatabase::Failure& failure = db.lastFailure();
    const QString table = tableOf(failure.sql);
    // Without an engine message, the notices queued by the work are the explanation.
    QString cause = failure.message.isEmpty() ? pending.join(QStringLiteral(" ")) : failure.message;
    // Kept to one line of at most 200 characters, since the message can quote names from the file
    // under test.
    cause = StripControlChars(cause).left(200);
    // A call on the file that failed is said too: the disk, not the file,
    // may be what stopped it.
    if (!failure.cause.isEmpty()) cause += QStringLiteral("\r\n") + failure.cause;
    return what + QStringLiteral("を登録できません。\r\n") +
           (table.isEmpty() ? QString() : QStringLiteral("「") + table + QStringLiteral("」テーブル: ")) +
           cause;
}

} // namespace

QString saveProblem(SqliteDatabase& db, const QString& named) {
    const int today = platform::dayNumber(QDate::currentDate());
    const SlipToSave slip = trialSlip(today);
    QString problem =
        rehearse(db, QStringLiteral("伝票"), [&](Transaction& tx) { writeSlip(tx, slip, true, 0); });
    if (problem.isEmpty()) {
        // Works on the same connection as the transaction, so what it reads sees the rehearsed
        // rows. Its table check is silent, as the problem is returned as text.
        QueryHelper q([&db] { return &db; }, QString(), true);
        const CustomerBlock customer = trialCustomer(today);
        problem = rehearse(db, QStringLiteral("顧客"), [&](Transaction& tx) {
            int code = 0;
            writeCustomer(tx, q, QString(), customer, code);
        });
    }
    // The parts join into one sentence: "[ name ] には" followed by what could not be saved.
    return problem.isEmpty() ? QString() : named + QStringLiteral("には") + problem;
}

} // namespace store
