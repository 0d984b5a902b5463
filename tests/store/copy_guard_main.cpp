// The guard against other copies as another process (another user) sees
// it, for the tests that need a second person on the machine:
//
//   copy_guard sole <database>
//     Whether this copy would be the database's only user (a restore or an
//     initialisation would go ahead): prints "alone", or "refused" and the
//     copy counted, its host, session, process and what could not be read,
//     separated by tabs.
//   copy_guard join <database>
//     Registers as a copy that uses the database, prints "registered", or
//     "unregistered" and what failed, separated by a tab, and holds the
//     registration until its input ends.
//   copy_guard start <settings folder>
//     Takes the settings-folder lock as a start does, answering yes to a
//     question, prints the result's number, and releases it.
#include "platform/dialog_hook.h"
#include "store/copy_registration.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return 2;
    platform::DialogScript::start({6});
    if (args.at(1) == QStringLiteral("sole")) {
        store::UsedFolderLock self(QStringLiteral("/nonexistent/"));
        store::RegisteredCopy other;
        if (self.whileSoleUser(
                args.at(2), [] {}, &other)) {
            std::printf("alone\n");
        } else {
            QString unreadable = other.unreadable;
            unreadable.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            std::printf("refused\t%s\t%s\t%s\t%s\n", other.host.toUtf8().constData(),
                        other.session.toUtf8().constData(), other.process.toUtf8().constData(),
                        unreadable.toUtf8().constData());
        }
        return 0;
    }
    if (args.at(1) == QStringLiteral("join")) {
        store::UsedFolderLock self(QStringLiteral("/nonexistent/"));
        QString failure;
        if (self.joinDatabase(args.at(2), &failure)) {
            std::printf("registered\n");
        } else {
            failure.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            std::printf("unregistered\t%s\n", failure.toUtf8().constData());
        }
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    if (args.at(1) == QStringLiteral("start")) {
        store::UsedFolderLock lock(args.at(2));
        std::printf("%d\n", int(lock.take()));
        lock.release();
        return 0;
    }
    return 2;
}
