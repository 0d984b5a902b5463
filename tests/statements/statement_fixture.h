#pragma once
// Customers and stored slips for the statement tests, written the way the
// program stores them, and day numbers by date.
#include "platform/day_number.h"
#include "slip/money.h"
#include "statements/billing_period.h"
#include "store/query_helpers.h"

#include <QDate>
#include <QList>

namespace statement_fixture {

inline int day(int y, int m, int d) {
    return platform::dayNumber(QDate(y, m, d));
}

// A day number as the statement shows it, "yyyy/MM/dd".
inline QString dayText(int day) {
    return platform::dateFromDayNumber(day).toString(QStringLiteral("yyyy/MM/dd"));
}

struct Customer {
    int code = 1001;
    QString name = QStringLiteral("山田商店");
    int sime = 31;
    bool bulk = false;
    int hasuu = 0;
    int zeisyori = 0;
};

// A customer row; table is the customer table (an earlier year's too).
inline void addCustomer(store::SqliteDatabase& db, const Customer& c,
                        const QString& table = QStringLiteral("kokyaku")) {
    db.execSQL(
        QStringLiteral("INSERT INTO \"%1\" (kcode, del, furi, kname1, kname2, zip, add1, add2, "
                       "keisyou, tantou, tel, fax, hasuu, zeisyori, sime, kzan, szan, kaisi, ikatu, "
                       "mei_prn, kmail) VALUES(?, '', 'ﾔﾏﾀﾞ', ?, '', '', '', '', '様', '', '', '', ?, ?, "
                       "?, 0, 0, 0, ?, '', '')")
            .arg(table),
        {c.code, store::SqlStoredText(c.name), c.hasuu, c.zeisyori, c.sime,
         c.bulk ? QStringLiteral("true") : QString()});
}

struct Line {
    QString item;
    QString mark; // "8" reduced rate, "1" non-taxable
    QString qty = QStringLiteral("1");
    QString price;
    QString amount;
    QString shape = QString();
    QString cost = QString();
};

// A slip with its figures as the header holds them (money in yen).
struct Slip {
    int num = 0;
    int date = 0;
    int kcode = 1001;
    int zeisyori = 0;
    qint64 zeinuki = 0, zei = 0, zeikomi = 0;
    qint64 kazei10 = 0, tax10 = 0, kazei8 = 0, tax8 = 0, kazei5 = 0, tax5 = 0;
    bool bulk = false;
    QString oldNum;
    QList<Line> lines;
};

// The header and lines as the program stores them (texts in their stored
// form), without a transaction of its own.
inline void addSlip(store::SqliteDatabase& db, const Slip& s) {
    const auto money = [](qint64 yen) { return QString::number(yen); };
    db.execSQL(
        QStringLiteral("INSERT INTO kvo1 (num, del, date, hasuu, zeisyori, zeinuki, kazei, zei, zeikomi, "
                       "genka, kcode, name1, ikatu, old_num, zeiritu, kazei5, tax5, kazei8, tax8, "
                       "kazei10, tax10) VALUES(?, '', ?, 0, ?, ?, ?, ?, ?, 0, ?, '山田商店', ?, ?, '2', ?, "
                       "?, ?, ?, ?, ?)"),
        {s.num, s.date, s.zeisyori, money(s.zeinuki), money(s.kazei10 + s.kazei8 + s.kazei5), money(s.zei),
         money(s.zeikomi), s.kcode, s.bulk ? QStringLiteral("true") : QString(),
         store::SqlStoredText(s.oldNum), money(s.kazei5), money(s.tax5), money(s.kazei8), money(s.tax8),
         money(s.kazei10), money(s.tax10)});
    int gyo = 0;
    for (const Line& l : s.lines)
        db.execSQL(
            QStringLiteral("INSERT INTO kvo2 (num, gyo, del, skcode, sdate, rui, hinmei, hikazei, sunpou, "
                           "skazu, tani, tanka, gentan, skin, genka, ritu) VALUES(?, ?, '', ?, ?, '', ?, ?, "
                           "?, ?, '個', ?, ?, ?, '', '')"),
            {s.num, ++gyo, s.kcode, s.date, store::SqlStoredText(l.item), l.mark,
             store::SqlStoredText(l.shape), l.qty, l.price, l.cost, l.amount});
}

// A slip at 10 % with tax added: one line per amount, each of quantity 1.
inline Slip taxedSlip(int num, int date, const QList<qint64>& amounts, int kcode = 1001) {
    Slip s;
    s.num = num;
    s.date = date;
    s.kcode = kcode;
    for (qint64 a : amounts) {
        s.lines.append({QStringLiteral("品目%1").arg(s.lines.size() + 1), QString(), QStringLiteral("1"),
                        QString::number(a), QString::number(a)});
        s.zeinuki += a;
    }
    s.kazei10 = s.zeinuki;
    s.tax10 = s.zei = s.zeinuki / 10;
    s.zeikomi = s.zeinuki + s.zei;
    return s;
}

// Customer 1001 with a slip in the period a statement window opens on
// (today's month of the fiscal year from 2020/04/01), in the database of
// the settings folder.
inline void addCustomerWithSlipThisMonth(const QString& folder) {
    store::SqliteDatabase db(folder + "Tamv.tvd");
    addCustomer(db, {1001, "山田商店", 31});
    const statements::BillingPeriod p =
        statements::monthPeriod(QDate(2020, 4, 1), QDate::currentDate().month(), 31);
    addSlip(db, taxedSlip(1, p.start + 1, {4000, 600}));
}

// That customer and five more (1002 to 1006), for the lists to show rows.
inline void addCustomersForLists(const QString& folder) {
    addCustomerWithSlipThisMonth(folder);
    store::SqliteDatabase db(folder + "Tamv.tvd");
    for (int i = 0; i < 5; ++i)
        addCustomer(db, {1002 + i, QString("桜%1").arg(i)});
}

} // namespace statement_fixture
