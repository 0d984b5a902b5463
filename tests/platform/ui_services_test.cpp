#include "platform/ui_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(UiServices, WaitCursorIsSetOnceAndFullyRestored) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    platform::setWaitCursor();
    platform::setWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Whatever was stacked up, one restore clears it.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    platform::restoreCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    platform::restoreCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UiServices, ProcessMessagesRunsPendingEvents) {
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    platform::processMessages();
    EXPECT_TRUE(ran);
}

TEST(UiServices, SleepWaitsAndIgnoresNegativeTimes) {
    QElapsedTimer timer;
    timer.start();
    platform::sleepMs(30);
    EXPECT_GE(timer.elapsed(), 25);
    timer.restart();
    platform::sleepMs(0);
    platform::sleepMs(-1);
    EXPECT_LT(timer.elapsed(), 1000);
}

} // namespace
