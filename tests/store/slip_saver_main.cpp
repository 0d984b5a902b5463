// Saves new slips into a database file as one installation would, for the
// tests that run several of these at once or end one abruptly.
//
//   slip_store_saver <database> <slips> <lines per slip> <tag> [pause ms [lock folder]]
//
// With a pause the saver leaves the file alone for a moment between slips,
// as a person at another installation does; without it, it saves back to
// back. With a lock folder each save takes "__BUSY__" there, as the
// program's saves do.
#include "store/slip_record.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5 || args.size() > 7) return 2;
    const int slips = args.at(2).toInt();
    const int lines = args.at(3).toInt();
    const int pauseMs = args.size() >= 6 ? args.at(5).toInt() : 0;
    const QString lockFolder = args.size() == 7 ? args.at(6) : QString();
    try {
        store::SqliteDatabase db(args.at(1), store::OpenMode::ExistingOnly);
        db.setBusyTimeout(60000);
        for (int i = 0; i < slips; ++i) {
            store::SlipToSave s;
            s.header.date = 45000;
            s.header.kcode = 999;
            s.header.name1 = args.at(4) + '-' + QString::number(i);
            for (int g = 0; g < lines; ++g) {
                store::SlipLineCells c;
                c[1] = QStringLiteral("品") + QString::number(g + 1);
                c[4] = QStringLiteral("1");
                s.lines.append(c);
            }
            const store::SaveResult r = store::saveSlip(db, s, true, 0, lockFolder);
            if (!r.saved) {
                std::fprintf(stderr, "%s\n", qPrintable(r.messages.join(QLatin1Char('/'))));
                return 1;
            }
            std::printf("%d\n", r.number);
            std::fflush(stdout);
            if (pauseMs > 0) QThread::msleep(static_cast<unsigned long>(pauseMs));
        }
    } catch (const store::SqliteError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
