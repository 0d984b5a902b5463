// Every test binary runs offscreen with its own HOME and runtime folder,
// so nothing touches the user's data, and with scripted message boxes, so
// no box ever waits for a person.
#include "platform/dialog_hook.h"
#include "platform/network_state.h"
#include "window_manager_display.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Under the leak checker of a sanitizer build: on a real X display the
// platform's connection to the desktop bus keeps a buffer the bus library
// frees only at its own end, which is no leak of the program's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    // Whatever the session says, the configuration, cache and data folders
    // are the private HOME's too.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qunsetenv(name);
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
    qputenv("MIRUSOKA_HOME", (home.path() + "/settings").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests that place windows on a screen of a given size ("1366x768")
    // get one such screen, offscreen.
    const QStringList screen = qEnvironmentVariable("MIRUSOKA_TEST_SCREEN").split(QLatin1Char('x'));
    if (screen.size() == 2) {
        const QString config = home.filePath("screen.json");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(
                QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, "
                               "\"height\": %2, \"logicalDpi\": 96}]}")
                    .arg(screen[0].toInt())
                    .arg(screen[1].toInt())
                    .toUtf8());
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    }
    // The tests under a real window manager get a display of their own
    // with one on it, a screen of the given size; where none can start,
    // they say why and skip.
    std::unique_ptr<testing_support::WindowManagerDisplay> display;
    const QString managed = qEnvironmentVariable("MIRUSOKA_TEST_WM_SCREEN");
    if (!managed.isEmpty()) {
        display = std::make_unique<testing_support::WindowManagerDisplay>(managed);
        testing_support::windowManagerMissing() = display->missing();
        if (display->missing().isEmpty()) qputenv("QT_QPA_PLATFORM", "xcb");
    }
    qunsetenv("MIRUSOKA_ANSWERS");
    qunsetenv("MIRUSOKA_DIALOG_LOG");
    // No test reaches an update server but the local one it starts.
    qunsetenv("MIRUSOKA_UPDATE_URL");
    QApplication app(argc, argv);
    platform::DialogScript::start({});
    // No test reads this machine's network state: the system cannot tell,
    // unless a test answers for it.
    platform::setNetworkStateForTests([] { return platform::NetworkState::Unknown; });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
