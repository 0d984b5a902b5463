#pragma once
// A settings folder with a current database, for the tests that create the
// main window.
#include "fake_printer_wrapper.h"
#include "mainwindow/schema_fixture.h"
#include "mainwindow/tmirusoka.h"
#include "platform/printer_wrapper.h"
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

// While one lives, the windows made meanwhile print on a fake printer with
// the given queues and show their previews through open; what was installed
// before comes back at its end.
class FakePrinting {
public:
    using Open = std::function<void(mainwindow::TMIRUSOKA&)>;
    FakePrinting(const QStringList& printers, Open open)
        : factory_(mainwindow::TMIRUSOKA::makePrinter), open_(mainwindow::TMIRUSOKA::openPreviewWindow) {
        mainwindow::TMIRUSOKA::makePrinter = [printers] {
            return std::make_unique<platform::FakePrinterWrapper>(printers);
        };
        mainwindow::TMIRUSOKA::openPreviewWindow = std::move(open);
    }
    ~FakePrinting() {
        mainwindow::TMIRUSOKA::makePrinter = factory_;
        mainwindow::TMIRUSOKA::openPreviewWindow = open_;
    }
    FakePrinting(const FakePrinting&) = delete;
    FakePrinting& operator=(const FakePrinting&) = delete;
    // The preview opener installed before: the real preview window.
    const Open& previousOpen() const { return open_; }

private:
    mainwindow::TMIRUSOKA::PrinterFactory factory_;
    Open open_;
};

} // namespace window_fixture
