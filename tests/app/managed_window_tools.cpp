/*
 * Drives and measures real windows under a running window manager by way of the command-line tools
 * xwininfo, xprop and xdotool, and reads window places back from settings files. Each tool call
 * goes through run(), so a tool that fails or hangs comes back as an empty result instead of
 * stopping the test. The mouse helpers take a frame in screen coordinates, such as settled()
 * returns, and do not wait for the window manager to act, so a new place is to be read with
 * settled() afterwards.
 */
#include "managed_window_tools.h"

#include "controls/window_state.h"
#include "platform/text_file.h"
#include "test_support.h"
#include "window_manager_display.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace managed_windows {
namespace {

// Takes the first "name: number" in the output, minus sign included. -1 stands for a missing
// field, but a window lying at -1 gives the same answer.
int field(const QString& told, const QString& name) {
    const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch m = re.match(told);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// Position, then size: "96,76 208x178".
std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Empty when the program does not finish, crashes or exits with a code other than 0. A program
// that succeeds and prints nothing still gives a value, an empty string.
std::optional<QString> run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!testing_support::finish(p, 20000)) {
        testing_support::stop(p);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

std::optional<QRect> realFrame(const QWidget* window) {
    const QString id = QString::number(window->winId());
    const std::optional<QString> info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    if (!info || !info->contains(QStringLiteral("IsViewable"))) return std::nullopt;
    const std::optional<QString> extents =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!extents) return std::nullopt;
    // The four extents come in the order left, right, top, bottom, not clockwise.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(*extents);
    if (!m.hasMatch()) return std::nullopt;
    const int left = m.captured(1).toInt(), right = m.captured(2).toInt(), top = m.captured(3).toInt(),
              bottom = m.captured(4).toInt();
    const QRect client(field(*info, QStringLiteral("Absolute upper-left X")),
                       field(*info, QStringLiteral("Absolute upper-left Y")),
                       field(*info, QStringLiteral("Width")), field(*info, QStringLiteral("Height")));
    // xwininfo tells the client area, so the borders are added around it. A client at 100,100 of
    // 200x150 with extents 4, 4, 24, 4 gives a frame at 96,76 of 208x178.
    return client.adjusted(-left, -top, right, bottom);
}

// Waits until the window manager's frame stops changing and the program's own count agrees with
// it. Otherwise it records a test failure after about 15 seconds and returns nothing, so callers
// must check the result.
std::optional<QRect> settled(const QWidget* window) {
    std::optional<QRect> last;
    int same = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        QTest::qWait(30);
        const std::optional<QRect> now = realFrame(window);
        // Two empty readings compare equal, so now is tested first. The first reading has none
        // before it to match: six matches in a row take at least seven readings.
        if (now && now == last && controls::outerRect(window) == *now) {
            if (++same >= 6) return now;
        } else {
            same = 0;
        }
        last = now;
    }
    ADD_FAILURE() << "never settled: the window manager tells "
                  << (last ? text(*last) : std::string("no frame")) << ", the program counts "
                  << text(controls::outerRect(window));
    return std::nullopt;
}

// Presses at the middle of the frame's top, 8 pixels down, where the title bar is expected, and
// goes by way of the halfway point. For the frame 96,76 208x178 and a move of 40,20 the pointer
// goes 200,84, then 220,94, then 240,104. True means only that xdotool succeeded, not that the
// window moved.
bool drag(const QRect& frame, const QPoint& by) {
    const QPoint from = frame.topLeft() + QPoint(frame.width() / 2, 8);
    const QPoint to = from + by;
    const QString x = QString::number(from.x()), y = QString::number(from.y());
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), x, y, QStringLiteral("sleep"), QStringLiteral("0.2"),
                QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                QString::number(from.x() + by.x() / 2), QString::number(from.y() + by.y() / 2),
                QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"),
                QString::number(to.x()), QString::number(to.y()), QStringLiteral("sleep"),
                QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")})
        .has_value();
}

// The size asked for is the client area's, without the frame's borders.
bool resizeThroughManager(const QWidget* window, const QSize& size) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(window->winId()),
                                           QString::number(size.width()), QString::number(size.height())})
        .has_value();
}

bool doubleClickTitleBar(const QRect& frame) {
    const QPoint title = frame.topLeft() + QPoint(frame.width() / 2, 8);
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y()),
                QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"),
                QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                QStringLiteral("80"), QStringLiteral("1")})
        .has_value();
}

// The key includes its "=", so the rest of the line is the number. -1 means that no line has the
// key or the file gave no lines; text that is no number gives 0.
int storedValue(const QString& path, const QString& key) {
    for (const QString& line : platform::readLinesCp932(path).valueOrDefaults(QStringList()))
        if (line.startsWith(key)) return line.mid(key.size()).toInt();
    return -1;
}

QRect stored(const QString& path) {
    return {storedValue(path, "[LEFT]="), storedValue(path, "[TOP]="), storedValue(path, "[WIDTH]="),
            storedValue(path, "[HEIGHT]=")};
}

// A null window asks for the property of the root window, where the window manager keeps its own.
// A failed call gives an empty string.
QString property(const QWidget* window, const char* name) {
    QStringList args = window ? QStringList{QStringLiteral("-id"), QString::number(window->winId())}
                              : QStringList{QStringLiteral("-root")};
    args << QString::fromLatin1(name);
    return run(QStringLiteral("xprop"), args).value_or(QString());
}

bool viewable(const QWidget* window) {
    const std::optional<QString> info =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    return info && info->contains(QStringLiteral("IsViewable"));
}

bool dragRightEdge(const QRect& frame, int dx) {
    // right() is left + width - 1, the last column still inside the frame: 303 for a left of 96
    // and a width of 208.
    const QPoint from(frame.right(), frame.top() + frame.height() / 2);
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"),
                QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(from.x() + dx / 2),
                QString::number(from.y()), QStringLiteral("sleep"), QStringLiteral("0.2"),
                QStringLiteral("mousemove"), QString::number(from.x() + dx), QString::number(from.y()),
                QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"),
                QStringLiteral("1")})
        .has_value();
}

// Empty when everything needed is there; otherwise the first thing lacking, the window manager
// before the tools.
QString whatIsMissing() {
    if (!testing_support::windowManagerMissing().isEmpty()) return testing_support::windowManagerMissing();
    for (const char* tool : {"xdotool", "xwininfo", "xprop"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QString::fromLatin1(tool) +
                   QStringLiteral(" is not installed (Debian packages xdotool, x11-utils)");
    return {};
}

} // namespace managed_windows
