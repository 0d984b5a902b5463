// Saves one stored slip again and again as another installation would, its
// lines and totals changing between two versions, for the tests that read
// a statement while it is saved.
//
//   slip_resaver <database> <slip number> <customer> <day> <saves>
//
// Each save writes "<n>\n" to standard output once it is committed.
#include "slip/money.h"
#include "store/slip_record.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

store::SlipToSave version(int kcode, int day, const QList<qint64>& amounts) {
    store::SlipToSave s;
    store::SlipHeader& h = s.header;
    h.date = day;
    h.kcode = kcode;
    h.name1 = QStringLiteral("山田商店");
    h.zeiritu = QStringLiteral("2");
    qint64 net = 0;
    for (qint64 a : amounts) {
        store::SlipLineCells c;
        c[1] = QStringLiteral("品") + QString::number(s.lines.size() + 1);
        c[4] = QStringLiteral("1");
        c[6] = QString::number(a);
        c[8] = QString::number(a);
        s.lines.append(c);
        net += a;
    }
    h.zeinuki = h.kazei = h.kazei10 = slip::moneyFromWhole(net);
    h.zei = h.tax10 = slip::moneyFromWhole(net / 10);
    h.zeikomi = slip::moneyFromWhole(net + net / 10);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) return 2;
    const int num = args.at(2).toInt(), kcode = args.at(3).toInt(), day = args.at(4).toInt();
    const int saves = args.at(5).toInt();
    const store::SlipToSave versions[] = {version(kcode, day, {1000}),
                                          version(kcode, day, {1000, 2000, 4000})};
    try {
        store::SqliteDatabase db(args.at(1), store::OpenMode::ExistingOnly);
        db.setBusyTimeout(60000);
        for (int i = 0; i < saves; ++i) {
            const store::SaveResult r = store::saveSlip(db, versions[i % 2], false, num);
            if (!r.saved) {
                std::fprintf(stderr, "%s\n", qPrintable(r.messages.join(QLatin1Char('/'))));
                return 1;
            }
            std::printf("%d\n", i);
            std::fflush(stdout);
            QThread::usleep(2000);
        }
    } catch (const store::SqliteError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
