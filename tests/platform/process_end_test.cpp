// The waits of the tests on their other processes: an end that came before
// the wait counts as an end, never as a time-out.
#include "test_support.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::childExitCode;
using testing_support::finish;
using testing_support::finishWithCode;
using testing_support::started;
using testing_support::stop;

// Starts a shell running script.
void startShell(QProcess& p, const QString& script) {
    p.start("/bin/sh", {"-c", script});
}

// Lets the event loop run until it has taken in the end of p, as a test's
// own event loop (a window, a box, a timer) does while it waits on other
// things.
void endTakenInByTheEventLoop(QProcess& p) {
    ASSERT_TRUE(QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 20000));
}

TEST(ProcessEnd, AnEndTheEventLoopTookInIsAnEnd) {
    QProcess p;
    startShell(p, "exit 3");
    endTakenInByTheEventLoop(p);
    EXPECT_TRUE(finish(p, 1000));
    EXPECT_TRUE(started(p, 1000));
    EXPECT_TRUE(finishWithCode(p, 1000, 3));
    const ::testing::AssertionResult asZero = finishWithCode(p, 1000);
    EXPECT_FALSE(asZero);
    EXPECT_THAT(asZero.message(), ::testing::HasSubstr("ended with 3, not 0"));
}

TEST(ProcessEnd, AnEndWithinTheTimeIsWaitedFor) {
    QProcess p;
    startShell(p, "sleep 0.2; exit 0");
    ASSERT_TRUE(started(p, 10000));
    EXPECT_EQ(p.state(), QProcess::Running);
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(finishWithCode(p, 20000));
    EXPECT_GE(waited.elapsed(), 100);
}

// What each way of ending, or of not ending, is told as.
struct EndCase {
    const char* description;
    const char* program; // run by the shell; empty: a program that is not there
    int ms;
    bool ends;
    const char* told;
};
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.description;
}

class ProcessEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProcessEnds, FinishAndItsReasonAgree) {
    const EndCase& c = GetParam();
    QProcess p;
    if (*c.program)
        startShell(p, c.program);
    else
        p.start("/nonexistent/program-of-no-one", {});
    QElapsedTimer waited;
    waited.start();
    const ::testing::AssertionResult result = finishWithCode(p, c.ms);
    EXPECT_EQ(bool(result), std::string(c.told).empty());
    EXPECT_THAT(result.message(), ::testing::HasSubstr(c.told));
    EXPECT_EQ(finish(p, 0), c.ends);
    // A process that never started is not waited for.
    EXPECT_LT(waited.elapsed(), 15000);
    stop(p);
    EXPECT_EQ(p.state(), QProcess::NotRunning);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProcessEnds,
    ::testing::Values(EndCase{"ends well", "exit 0", 20000, true, ""},
                      EndCase{"ends with another code", "exit 4", 20000, true, "ended with 4, not 0"},
                      EndCase{"ended by a signal", "kill -9 $$", 20000, true, "was ended by a signal"},
                      EndCase{"still runs", "sleep 30", 200, false, "still runs after 200 ms"},
                      EndCase{"never started", "", 20000, false, "did not start"}),
    [](const ::testing::TestParamInfo<EndCase>& info) {
        return testing_support::testNameOf(info.param.description);
    });

TEST(ProcessEnd, StopEndsARunningProcessAtOnceAndLeavesAnEndedOneAsItEnded) {
    QProcess running;
    startShell(running, "sleep 60");
    ASSERT_TRUE(started(running, 10000));
    QElapsedTimer waited;
    waited.start();
    stop(running);
    EXPECT_EQ(running.state(), QProcess::NotRunning);
    EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);
    EXPECT_LT(waited.elapsed(), 20000);

    QProcess ended;
    startShell(ended, "exit 5");
    endTakenInByTheEventLoop(ended);
    stop(ended, 1000);
    EXPECT_TRUE(finishWithCode(ended, 0, 5));
}

TEST(ProcessEnd, StopLetsAProcessEndByItselfWithinItsGrace) {
    QProcess p;
    startShell(p, "sleep 0.2; exit 6");
    ASSERT_TRUE(started(p, 10000));
    stop(p, 20000);
    EXPECT_TRUE(finishWithCode(p, 0, 6));
}

// A forked child: its exit code, -1 for a signal; one that runs past the
// time is killed, reaped and fails the test.
TEST(ChildEnd, ItsExitCodeOrASignal) {
    const pid_t exits = testing_support::forkBeforePrinting();
    ASSERT_GE(exits, 0);
    if (exits == 0) ::_exit(7);
    EXPECT_EQ(childExitCode(exits, 20000), 7);

    const pid_t killed = testing_support::forkBeforePrinting();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        ::raise(SIGKILL);
        ::_exit(0);
    }
    EXPECT_EQ(childExitCode(killed, 20000), -1);

    // Ended before the wait began.
    const pid_t early = testing_support::forkBeforePrinting();
    ASSERT_GE(early, 0);
    if (early == 0) ::_exit(0);
    ::usleep(100000);
    EXPECT_EQ(childExitCode(early, 20000), 0);
}

TEST(ChildEnd, AChildPastItsTimeIsKilledAndReaped) {
    const pid_t child = testing_support::forkBeforePrinting();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::sleep(60);
        ::_exit(0);
    }
    int code = 0;
    EXPECT_NONFATAL_FAILURE(code = childExitCode(child, 200), "still runs after 200 ms");
    EXPECT_EQ(code, -1);
    // Reaped: nothing of it is left to wait for.
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace

namespace {

// A child that takes no notice of SIGTERM, as a hung helper program;
// returned once it has stopped listening.
pid_t deafChild() {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = testing_support::forkBeforePrinting();
    if (child == 0) {
        ::signal(SIGTERM, SIG_IGN);
        (void)!::write(ready[1], "r", 1);
        ::sleep(60);
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    if (child > 0) (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    return child;
}

bool reaped(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, WNOHANG) == -1 && errno == ECHILD;
}

} // namespace

TEST(ChildEnd, AnEndIsSeenWithoutWaitingAndAStoppedChildIsGone) {
    const pid_t runs = deafChild();
    ASSERT_GT(runs, 0);
    EXPECT_FALSE(testing_support::childEnded(runs));
    // Deaf to the request: killed once its grace is over, and reaped.
    QElapsedTimer took;
    took.start();
    testing_support::stopChild(runs, 300);
    EXPECT_GE(took.elapsed(), 250);
    EXPECT_TRUE(reaped(runs));

    // One that ends when asked goes without the grace running out.
    const pid_t asked = testing_support::forkBeforePrinting();
    ASSERT_GE(asked, 0);
    if (asked == 0) {
        ::sleep(60);
        ::_exit(0);
    }
    took.restart();
    testing_support::stopChild(asked, 20000);
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_TRUE(reaped(asked));

    // Ended before anyone looked.
    const pid_t early = testing_support::forkBeforePrinting();
    ASSERT_GE(early, 0);
    if (early == 0) ::_exit(0);
    QDeadlineTimer until(20000);
    while (!testing_support::childEnded(early) && !until.hasExpired())
        ::usleep(1000);
    EXPECT_FALSE(until.hasExpired());
    EXPECT_TRUE(reaped(early));
}
