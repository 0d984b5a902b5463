// A second installation in a process of its own, for the class-name list
// tests:
//   hold <parts folder> <list> <ms>   takes the list's lock, says "held",
//                                     keeps it for ms, awake, and releases it;
//   write <parts folder> <list> <go file> <name> <hold ms>
//                                     says "ready", waits for the go file,
//                                     writes the list "<name>1" .. "<name>20"
//                                     (keeping a lock it made for hold ms, as
//                                     a slow share would) and says how it went.
// Message boxes are answered by MIRUSOKA_ANSWERS and logged as usual.
#include "maintenance/class_lists.h"
#include "platform/dialog_hook.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

namespace {

void say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::DialogScript::startFromEnvironment();
    const QStringList args = app.arguments();
    if (args.size() < 5) return 2;
    const QString folder = args[2];
    const int list = args[3].toInt();
    if (args[1] == "hold") {
        store::LockDirectory lock(store::classListLock(folder, list));
        if (lock.take() == store::LockResult::TimedOut) return 3;
        say("held");
        // Awake all the while, as a holder at work is: one that stands
        // still lets its lock go.
        QElapsedTimer holding;
        holding.start();
        while (holding.elapsed() < qint64(args[4].toULong()))
            QThread::msleep(50);
        lock.release();
        return 0;
    }
    if (args[1] != "write" || args.size() < 7) return 2;
    say("ready");
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(args[4]))
        if (waited.elapsed() > 60000) return 4;
    QStringList names;
    for (int k = 1; k <= maintenance::kClassNames; ++k)
        names << args[5] + QString::number(k);
    const unsigned long holdMs = args[6].toULong();
    store::LockClock clock;
    clock.makeDir = [holdMs](const QString& path) {
        const bool made = QDir().mkdir(path);
        if (made) QThread::msleep(holdMs);
        return made;
    };
    switch (maintenance::writeClassList(folder, list, names, clock)) {
    case lookup::PartsWrite::Written:
        say("Written");
        return 0;
    case lookup::PartsWrite::TimedOut:
        say("TimedOut");
        return 0;
    default:
        say("Failed");
        return 0;
    }
}
