#pragma once
// A leftover of a backup still under way in another process: that process
// holds the lock of the operating system on it until this object goes.
#include "test_support.h"

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace backup_fixture {

class HeldByAnotherProcess {
public:
    explicit HeldByAnotherProcess(const QString& path) {
        holder_.start(QStringLiteral(LOCK_HOLDER), {path});
        EXPECT_TRUE(testing_support::started(holder_, 10000));
        EXPECT_TRUE(holder_.waitForReadyRead(10000));
        EXPECT_EQ(holder_.readLine().trimmed(), QByteArray("held")) << path.toStdString();
    }
    ~HeldByAnotherProcess() {
        holder_.closeWriteChannel();
        testing_support::stop(holder_, 10000);
    }
    HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
    HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;

private:
    QProcess holder_;
};

} // namespace backup_fixture
