#pragma once
// A settings folder with a current database, for the tests that create the
// main window.
#include "mainwindow/schema_fixture.h"
#include "mainwindow/tmirusoka.h"
#include "test_support.h"

#include <QDir>
#include <functional>
#include <memory>

namespace window_fixture {

// Points the program at a new settings folder inside home holding a
// current database; returns the folder.
inline QString settingsFolderWithDatabase(const testing_support::TempFolder& home) {
    const QString folder = home.path() + "s/";
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    QDir().mkpath(folder);
    createCurrentSchema(folder + "Tamv.tvd");
    return folder;
}

// A main window started and activated in a settings folder of its own.
// prepare, when given, writes files into the folder before the start.
struct StartedWindow {
    testing_support::TempFolder home;
    QString folder;
    std::unique_ptr<mainwindow::TMIRUSOKA> w;

    explicit StartedWindow(const std::function<void(const QString&)>& prepare = nullptr)
        : folder(settingsFolderWithDatabase(home)) {
        if (prepare) prepare(folder);
        w = std::make_unique<mainwindow::TMIRUSOKA>();
        w->FormActivate();
    }
    mainwindow::TMIRUSOKA* operator->() const { return w.get(); }
};

} // namespace window_fixture
