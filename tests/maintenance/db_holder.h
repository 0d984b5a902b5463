#pragma once
// Another process connected to a database file and holding it (a read
// inside an open transaction) for the life of this object.
#include "test_support.h"

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace maintenance_fixture {

class DatabaseHolder {
public:
    explicit DatabaseHolder(const QString& path) {
        process_.start(QStringLiteral(DB_HOLDER), {path});
        EXPECT_TRUE(testing_support::started(process_, 10000));
        EXPECT_TRUE(process_.waitForReadyRead(10000));
        EXPECT_EQ(process_.readLine().trimmed(), "ready") << process_.readAllStandardError().toStdString();
    }
    ~DatabaseHolder() {
        process_.closeWriteChannel();
        testing_support::stop(process_, 10000);
    }
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;

private:
    QProcess process_;
};

} // namespace maintenance_fixture
