#pragma once
// Counts the opens of the named files while it lives, through the door's
// fault point (in a build with the tests' hooks; elsewhere nothing is
// counted and the line says so).
#include "platform/file_faults.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

namespace bench {

class OpenCount {
public:
    explicit OpenCount(QStringList files) : files_(std::move(files)) {
#ifdef MIRUSOKA_TEST_HOOKS
        platform::setFileFaultHook([this](platform::FileOp op) {
            if (op != platform::FileOp::Open) return 0;
            const QString name = platform::faultName();
            if (!files_.contains(name)) return 0;
            const QMutexLocker lock(&mutex_);
            ++opens_[name];
            return 0;
        });
#endif
    }
    ~OpenCount() {
#ifdef MIRUSOKA_TEST_HOOKS
        platform::setFileFaultHook({});
#endif
    }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;

    // "PRINT.ixi 1, SET2.ixi 1, ..." per use, or that they are not counted.
    QString perUse(int uses) const {
#ifdef MIRUSOKA_TEST_HOOKS
        const QMutexLocker lock(&mutex_);
        QStringList parts;
        for (const QString& f : files_)
            parts << f + ' ' + QString::number(double(opens_.value(f)) / uses, 'g', 4);
        return parts.join(QStringLiteral(", "));
#else
        (void)uses;
        return QStringLiteral("opens not counted (no test hooks in this build)");
#endif
    }

private:
    const QStringList files_;
    mutable QMutex mutex_;
    QHash<QString, int> opens_;
};

} // namespace bench
