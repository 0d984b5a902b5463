#pragma once
// A lock clock for tests of the locks and the registration of copies.
#include "store/lock_directory.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <functional>
#include <memory>

namespace testing_support {

// A clock that never sleeps, counts attempts and pauses, and reports a fixed
// stamp for any directory that exists.
struct FakeClock {
    QDateTime now{QDate(2024, 3, 1), QTime(12, 0, 0)};
    QDateTime stamp;
    int attempts = 0;
    QList<int> pauses;
    bool cursorSetDuringPause = true;
    std::function<void(int pauseNumber)> onPause;

    store::LockClock clock() {
        store::LockClock c;
        c.now = [this] { return now; };
        c.sleepMs = [this](int ms) {
            pauses.append(ms);
            if (QApplication::overrideCursor() == nullptr) cursorSetDuringPause = false;
            if (onPause) onPause(static_cast<int>(pauses.size()));
        };
        c.stamp = [this](const QString& path) { return QFileInfo(path).isDir() ? stamp : QDateTime(); };
        c.makeDir = [this](const QString& path) {
            ++attempts;
            return QDir().mkdir(path);
        };
        return c;
    }
};

// A clock whose pauses pass at once and move its time on by their length,
// so that a taker watches a stamp standing still for as long as it waits;
// pauses, when given, counts them.
inline store::LockClock watchingClock(int* pauses = nullptr) {
    const auto now = std::make_shared<QDateTime>(QDateTime::currentDateTime());
    store::LockClock c;
    c.now = [now] { return *now; };
    c.sleepMs = [now, pauses](int ms) {
        if (pauses) ++*pauses;
        *now = now->addMSecs(ms);
    };
    return c;
}

} // namespace testing_support
