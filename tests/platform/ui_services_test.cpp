/*
 * Exercises the cursor, event, sleep and font helpers against the running QApplication. The
 * override cursor and the application font are shared by the whole process, so the cursor test
 * needs an empty cursor stack when it starts, and the font test puts back the font it found.
 */
#include "platform/ui_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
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
    // A restore with nothing stacked must be harmless, so callers need not pair their calls.
    platform::restoreCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UiServices, ProcessMessagesRunsPendingEvents) {
    bool ran = false;
    // A zero timeout still fires from event processing, so the flag stays false until the next
    // call handles events.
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
    // Read as unsigned, -1 would become a huge wait; the one-second bound below would show it.
    platform::sleepMs(-1);
    EXPECT_LT(timer.elapsed(), 1000);
}

} // namespace

namespace {

bool latinSqueezed(const QFont& font) {
    const QFontMetrics fm(font);
    // In fixed cells both letters advance equally, so the comparison holds; in a proportional face
    // m is wider than i.
    return fm.horizontalAdvance(QLatin1Char('m')) <= fm.horizontalAdvance(QLatin1Char('i'));
}

} // namespace

// A session whose face sets Latin letters in fixed cells (as a Japanese
// session's default does) gets the proportional one at its size; any other
// face stays.
TEST(UiServices, WindowFontKeepsLatinLettersTheirWidths) {
    const QFont before = QApplication::font();
    const struct {
        const char* face;
        bool replaced;
    } cases[] = {{"IPAGothic", true}, {"DejaVu Sans", false}, {"IPAPGothic", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        // QFont accepts a face that is not installed and substitutes another; without this check
        // the case would measure the substitute.
        if (QFontInfo(QFont(c.face)).family() != c.face) {
            ADD_FAILURE() << "font not installed";
            continue;
        }
        QFont session(c.face);
        session.setPointSize(11);
        QApplication::setFont(session);
        EXPECT_EQ(latinSqueezed(QApplication::font()), c.replaced);
        platform::keepWindowFontProportional();
        EXPECT_FALSE(latinSqueezed(QApplication::font()));
        EXPECT_EQ(QApplication::font().pointSize(), 11);
        EXPECT_EQ(QFontInfo(QApplication::font()).family(), c.replaced ? "IPAPGothic" : c.face);
    }
    QApplication::setFont(before);
}
