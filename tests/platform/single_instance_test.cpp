#include "platform/single_instance.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::SingleInstanceGuard;

QString uniqueName() {
    return "mirusoka-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(SingleInstance, SecondGuardInTheSameProcessIsNotOwned) {
    const QString name = uniqueName();
    auto first = std::make_unique<SingleInstanceGuard>(name);
    EXPECT_TRUE(first->owned());
    {
        SingleInstanceGuard second(name);
        EXPECT_FALSE(second.owned());
    }
    // The second one going away must not free the first one's hold.
    EXPECT_FALSE(SingleInstanceGuard(name).owned());
    EXPECT_TRUE(SingleInstanceGuard(uniqueName()).owned()); // another program name is another guard

    first.reset();
    SingleInstanceGuard third(name);
    EXPECT_TRUE(third.owned());
}

// Another copy of the program, in a process of its own.
class OtherCopy {
public:
    explicit OtherCopy(const QString& name) {
        process_.start(GUARD_HOLDER, {name});
        started_ = testing_support::started(process_, 10000) && process_.waitForReadyRead(10000);
        if (started_) answer_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~OtherCopy() { testing_support::stop(process_); }
    bool started() const { return started_; }
    bool owned() const { return answer_ == "owned"; }
    QString answer() const { return answer_; }
    // Ends normally: the guard is given back.
    bool quit() {
        process_.closeWriteChannel();
        return testing_support::finishWithCode(process_, 10000);
    }
    // Ends like a crash: the lock file stays behind.
    bool crash() {
        process_.kill();
        return testing_support::finish(process_, 10000);
    }

private:
    QProcess process_;
    bool started_ = false;
    QString answer_;
};

TEST(SingleInstance, GuardHeldByAnotherProcessIsNotOwned) {
    const QString name = uniqueName();
    OtherCopy other(name);
    ASSERT_TRUE(other.started());
    EXPECT_EQ(other.answer(), "owned");
    EXPECT_FALSE(SingleInstanceGuard(name).owned());

    ASSERT_TRUE(other.quit());
    EXPECT_TRUE(SingleInstanceGuard(name).owned());
}

TEST(SingleInstance, OtherProcessSeesOurGuard) {
    const QString name = uniqueName();
    SingleInstanceGuard ours(name);
    ASSERT_TRUE(ours.owned());
    OtherCopy other(name);
    ASSERT_TRUE(other.started());
    EXPECT_EQ(other.answer(), "not owned");
}

TEST(SingleInstance, GuardLeftByACrashedCopyIsTakenOver) {
    const QString name = uniqueName();
    OtherCopy other(name);
    ASSERT_TRUE(other.started());
    ASSERT_TRUE(other.owned());
    ASSERT_TRUE(other.crash());
    EXPECT_TRUE(SingleInstanceGuard(name).owned());
}

// A guard file left behind that names a running process of the program's
// name (a number used again after a crash, here this very process) is no
// copy running.
TEST(SingleInstance, AFileNamingARunningProcessIsNoRunningCopy) {
    const QString name = uniqueName();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QFile left(folder + "/" + name + ".instance.lock");
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
               QCoreApplication::applicationName().toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
    left.close();
    EXPECT_TRUE(SingleInstanceGuard(name).owned());
    left.remove();
}

} // namespace
