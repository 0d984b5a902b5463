#pragma once
// A second person on this machine: a process started at once (before the
// test touched anything, printing included) that becomes the user "nobody",
// or the user given, when it is given its work. Only the super-user can start one; elsewhere
// the tests that need one are skipped.
#include "test_support.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testing_support {

constexpr uid_t kOtherUser = 65534;

inline bool otherUserPossible() {
    return ::geteuid() == 0;
}

// Who the second person is: user and group numbers, and the further
// groups that user is in.
struct UserIds {
    uid_t user = kOtherUser;
    gid_t group = kOtherUser;
    QList<gid_t> groups;
    QStringList arguments() const {
        QStringList more;
        for (gid_t g : groups)
            more << QString::number(g);
        return {QString::number(user), QString::number(group), more.join(QLatin1Char(','))};
    }
};

class OtherUser {
public:
    explicit OtherUser(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
        : OtherUser(UserIds{}, env) {}
    explicit OtherUser(const UserIds& ids,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(OTHER_USER), ids.arguments());
        EXPECT_TRUE(started(process_, 10000));
    }
    ~OtherUser() {
        process_.closeWriteChannel();
        stop(process_, 10000);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // Starts program with arguments as that user, in this process.
    void start(const QString& program, const QStringList& arguments) {
        process_.write((QStringList{program} + arguments).join(QLatin1Char('\t')).toUtf8() + '\n');
        process_.waitForBytesWritten(5000);
    }
    // Runs it to its end; what it printed.
    QByteArray run(const QString& program, const QStringList& arguments, int ms = 30000) {
        start(program, arguments);
        process_.closeWriteChannel();
        EXPECT_TRUE(finishWithCode(process_, ms));
        return process_.readAllStandardOutput();
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

} // namespace testing_support
