// The update from the real main window: at its first activation, which
// ends the program once the installer runs, and from its menus.
#include "app/program_windows.h"
#include "controls/string_grid.h"
#include "maintenance/http_test_server.h"
#include "maintenance/shown_window.h"
#include "maintenance/tfproxy.h"
#include "mainwindow/window_fixture.h"
#include "platform/folders.h"
#include "platform/shell_open.h"
#include "store/backup_archive.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

using maintenance_fixture::HttpTestReply;
using maintenance_fixture::HttpTestRequest;
using maintenance_fixture::HttpTestServer;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// The update server of these tests, named to the program by
// MIRUSOKA_UPDATE_URL, with temporary files in a folder of the test's.
struct Published {
    TempFolder scratch;
    HttpTestServer server;
    QByteArray package;
    explicit Published(const QByteArray& installer) {
        writeBytes(scratch.file("pkg/Tamv_2014_DERU.exe"), installer);
        store::CompressFiles({scratch.file("pkg/Tamv_2014_DERU.exe")}, scratch.file("p.Tamvbak"));
        package = readBytes(scratch.file("p.Tamvbak"));
        server.serveBytes("/__CONNECT__", "ok");
        server.serveBytes("/member/Tamv_2011/Tamv_2011", "5031");
        server.serveBytes("/member/Tamv_2011/Tamv_2011_chks",
                          QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex());
        server.serveBytes("/member/Tamv_2011/Tamv_2011.jpg", package);
        server.requireBasic("/member/", "Wepa_8352", "Wepa_8352");
        QDir().mkpath(scratch.file("tmp"));
        qputenv("MIRUSOKA_UPDATE_URL", server.base().toUtf8());
        qputenv("TMPDIR", scratch.file("tmp").toUtf8());
    }
    ~Published() {
        qunsetenv("MIRUSOKA_UPDATE_URL");
        qunsetenv("TMPDIR");
    }
};

bool waitForFile(const QString& path) {
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(path) && t.elapsed() < 10000)
        QThread::msleep(20);
    return QFileInfo::exists(path);
}

TEST(UpdateAtStart, TheInstallerRunsAndTheProgramEnds) {
    TempFolder out;
    const QString marker = out.file("installed");
    Published site("#!/bin/sh\necho installed > '" + marker.toUtf8() + "'\n");
    QStringList opened;
    platform::setShellOpenHandler([&](const QString& url) {
        opened << url;
        return true;
    });
    TempFolder home;
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    ScriptedDialogs dialogs({6, 6});
    mainwindow::TMIRUSOKA w;
    app::ProgramWindows others(w);
    w.FormActivate();
    platform::setShellOpenHandler(nullptr);

    EXPECT_TRUE(w.endsWithoutClosing());
    EXPECT_EQ(w.DB_CALL(), nullptr);
    EXPECT_TRUE(waitForFile(marker));
    EXPECT_EQ(opened, QStringList{site.server.base() + "/Tamv_2011_rireki.html"});
    // No "CNT.ixi" yet: the counter sent is -1.
    EXPECT_TRUE(site.server.requests().first().header("user-agent").endsWith("_-1"));
}

TEST(UpdateAtStart, TheSameBuildLeavesTheProgramAsItWas) {
    Published site("#!/bin/sh\nexit 0\n");
    site.server.serveBytes("/member/Tamv_2011/Tamv_2011", "5030");
    TempFolder home;
    window_fixture::settingsFolderWithDatabase(home);
    ScriptedDialogs dialogs;
    mainwindow::TMIRUSOKA w;
    app::ProgramWindows others(w);
    w.FormActivate();
    EXPECT_FALSE(w.endsWithoutClosing());
    EXPECT_NE(w.DB_CALL(), nullptr);
    EXPECT_EQ(w.SG1->toolTip(), mainwindow::kGridHint);
    EXPECT_EQ(site.server.requests().size(), 2);
}

// A server that sends a few bytes a second: the probe comes whole after
// about 12 s, the version file would take as long again. The start gives
// them 20 s together, says it could not check, and the window is the
// user's again.
TEST(UpdateAtStart, ADrippingServerHoldsTheWindowNoLongerThanTwentySeconds) {
    Published site("#!/bin/sh\nexit 0\n");
    auto drip = [](const QByteArray& body) {
        HttpTestReply r{200, body, {}, -1, 0};
        r.dripBytes = 1;
        r.dripEveryMs = 200;
        return r;
    };
    site.server.serve("/__CONNECT__", [&](const HttpTestRequest&) { return drip("ok"); });
    site.server.serve("/member/Tamv_2011/Tamv_2011", [&](const HttpTestRequest&) { return drip("5031"); });
    TempFolder home;
    window_fixture::settingsFolderWithDatabase(home);
    ScriptedDialogs dialogs({6});
    mainwindow::TMIRUSOKA w;
    app::ProgramWindows others(w);
    QElapsedTimer t;
    t.start();
    w.FormActivate();
    const qint64 took = t.elapsed();
    EXPECT_GE(took, 19000);
    EXPECT_LE(took, 23000);
    EXPECT_EQ(dialogs.messages(), QStringList{"アップデートの確認ができませんでした。(C-850)"});
    EXPECT_EQ(site.server.requests().size(), 2);
    EXPECT_FALSE(w.endsWithoutClosing());
    EXPECT_NE(w.DB_CALL(), nullptr);
    EXPECT_EQ(w.SG1->toolTip(), mainwindow::kGridHint);
}

// The program started while the server offers no newer build: the check at
// start does nothing, and the menus are there.
struct StartedQuietly {
    Published site{"#!/bin/sh\nexit 0\n"};
    TempFolder home;
    QString folder = window_fixture::settingsFolderWithDatabase(home);
    mainwindow::TMIRUSOKA w;
    app::ProgramWindows others{w};
    StartedQuietly() {
        site.server.serveBytes("/member/Tamv_2011/Tamv_2011", "5030");
        ScriptedDialogs quiet;
        w.FormActivate();
    }
};

TEST(UpdateOnDemand, TheMenuPutsTheInstallerOnTheDesktopAndTheProgramGoesOn) {
    StartedQuietly p;
    ScriptedDialogs dialogs({6, 6});
    p.w.N3Click();
    EXPECT_EQ(dialogs.messages().first(),
              "『 MIRUSOKA請求書2020 』最新版をダウンロードします。\r\n\r\n"
              "自動アップデートが出来ない場合は、こちらでアップデートを行ってください。");
    EXPECT_FALSE(p.w.endsWithoutClosing());
    EXPECT_NE(p.w.DB_CALL(), nullptr);
    EXPECT_EQ(readBytes(platform::desktopFolder() + "Tamv_2014_DERU.exe"), QByteArray("#!/bin/sh\nexit 0\n"));
    EXPECT_EQ(p.w.SG1->toolTip(), mainwindow::kGridHint);
    QFile::remove(platform::desktopFolder() + "Tamv_2014_DERU.exe");
}

// Closing the main window while the package comes stops the download at
// once; the window then closes as it always does, with its question.
TEST(UpdateOnDemand, ClosingTheWindowStopsTheDownloadAndThenAsksToEnd) {
    StartedQuietly p;
    // One byte every 100 ms: some 15 s for the whole answer.
    p.site.server.serve("/member/Tamv_2011/Tamv_2011.jpg", [&p](const HttpTestRequest& r) {
        HttpTestReply reply{200, p.site.package, {}, -1, 0};
        if (r.method == "GET") {
            reply.dripBytes = 1;
            reply.dripEveryMs = 100;
        }
        return reply;
    });
    p.w.show();
    QApplication::processEvents();
    ScriptedDialogs dialogs({6, 7});
    QTimer::singleShot(300, &p.w, [&p] { p.w.close(); });
    QElapsedTimer t;
    t.start();
    p.w.N3Click();
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_EQ(dialogs.messages().size(), 1);
    for (int i = 0; i < 5 && dialogs.messages().size() < 2; ++i)
        QTest::qWait(20);
    EXPECT_EQ(dialogs.messages().value(1), "終了します。");
    // Answered no: the program goes on, nothing was put on the desktop.
    EXPECT_TRUE(p.w.isVisible());
    EXPECT_FALSE(QFileInfo::exists(platform::desktopFolder() + "Tamv_2014_DERU.exe"));
    EXPECT_NE(p.w.DB_CALL(), nullptr);
    EXPECT_EQ(p.w.SG1->toolTip(), mainwindow::kGridHint);
}

TEST(UpdateOnDemand, DecliningTheQuestionAsksTheServerNothing) {
    StartedQuietly p;
    const qsizetype before = p.site.server.requests().size();
    ScriptedDialogs dialogs({7});
    p.w.N4Click();
    EXPECT_EQ(p.site.server.requests().size(), before);
}

} // namespace

namespace {

TEST(ProxyFromTheMenu, AChangedProxyEndsTheProgramAtOnce) {
    TempFolder home;
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    mainwindow::TMIRUSOKA w;
    app::ProgramWindows others(w);
    {
        ScriptedDialogs quiet;
        w.FormActivate();
    }
    maintenance_fixture::whenShown<maintenance::TFPROXY>([](maintenance::TFPROXY& d) {
        d.FormActivate();
        d.URL->setText("10.1.2.3");
        d.PORT->setText("3128");
        d.SpeedButton1Click();
        d.SpeedButton2Click();
    });
    ScriptedDialogs dialogs({6, 6, 6});
    w.N11Click();
    EXPECT_EQ(dialogs.messages().first(), "PROXY環境での接続設定を行います。");
    EXPECT_TRUE(w.endsWithoutClosing());
    EXPECT_EQ(maintenance::readProxySettings(folder).url, "10.1.2.3");
}

} // namespace
