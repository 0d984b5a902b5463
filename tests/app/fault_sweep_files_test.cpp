// The actions that write the program's own files, each with one file
// operation failed at a time: a parts list's save, the settings window's
// save, the conversion window's copy into a shared folder, and the update's
// download.
#include "fault_sweep.h"

#include "app/conversion_link.h"
#include "app/settings_link.h"
#include "controls/string_grid.h"
#include "lookup/parts_grid.h"
#include "lookup/tfbuhin.h"
#include "maintenance/http_test_server.h"
#include "maintenance/print_settings.h"
#include "maintenance/settings_files.h"
#include "maintenance/tfshell.h"
#include "maintenance/tsethanyou.h"
#include "maintenance/update.h"
#include "platform/file_faults.h"
#include "platform/text_codec.h"
#include "store/backup_archive.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::writeBytes;
using namespace fault_sweep;

namespace {

// What a file holds now: its bytes, or that it is not there.
QByteArray held(const QString& path) {
    return QFileInfo::exists(path) ? readBytes(path) : QByteArray("(none)");
}

// A lock that cannot be taken is tried its whole count without the pauses
// between: the fault fails one operation, not the wait.
store::LockClock noWait() {
    store::LockClock clock;
    clock.sleepMs = [](int) {};
    return clock;
}

// ------------------------------------------------------------ a parts list

const QByteArray kOldList = cp932Lines({"1,,ボルト,,,,,,,,,", "2,,ナット,,,,,,,,,"});
const QByteArray kNewList = cp932Lines({"1,,新しい品,,,,,,,,,", "2,,ナット,,,,,,,,,"});

// The main window, and its parts window showing list 1-1 with its first
// item edited.
struct PartsWorld {
    window_fixture::StartedWindow w{[](const QString& folder) {
        platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
        writeBytes(folder + "BUHIN1_1.LST", kOldList);
    }};
    std::unique_ptr<lookup::TFBUHIN> parts;
    PartsWorld() { reset(); }
    void reset() {
        const ScriptedDialogs none;
        // A window a run left with its list unsaved goes without writing it.
        if (parts) parts->HENKOU_FLG = false;
        parts.reset();
        parts = std::make_unique<lookup::TFBUHIN>(*w.w);
        parts->lockClock = noWait();
        parts->FormActivate();
        parts->SG2->setCells(2, 1, QStringLiteral("新しい品"));
        emit parts->SG2->listChanged();
    }
    QString list() const { return w.folder + "BUHIN1_1.LST"; }
};

PartsWorld& partsWorld(void* p) {
    return *static_cast<PartsWorld*>(p);
}

// The list is written as the next category is chosen: the window moves on
// only once it is.
Action partsListSave() {
    Action a;
    a.name = "a parts list's save";
    a.prepare = [] { return std::make_shared<PartsWorld>(); };
    a.reset = [](void* p) { partsWorld(p).reset(); };
    a.home = [](void* p) { return partsWorld(p).w.home.path(); };
    a.act = [](void* p) { partsWorld(p).parts->BUHIN_BTN[1]->click(); };
    // The edited list written, and the window on the next category.
    a.done = QStringLiteral("2 ") + QString::fromLatin1(kNewList.toHex());
    a.check = [](void* p, const Said&, const std::string& when) -> QString {
        PartsWorld& s = partsWorld(p);
        if (s.parts->BUNRUI_NO == 2) {
            EXPECT_EQ(held(s.list()), kNewList) << when;
            EXPECT_FALSE(s.parts->HENKOU_FLG) << when;
        } else {
            EXPECT_EQ(held(s.list()), kOldList) << when;
            EXPECT_EQ(s.parts->BUNRUI_NO, 1) << when;
            EXPECT_TRUE(s.parts->HENKOU_FLG) << when;
            EXPECT_EQ(s.parts->SG2->cells(2, 1), "新しい品") << when;
        }
        return QString::number(s.parts->BUNRUI_NO) + " " + QString::fromLatin1(held(s.list()).toHex());
    };
    return a;
}

// ------------------------------------------------------------ the settings window

const QString kSettingsSaved = QStringLiteral("登録しました。");
const QString kProfileQuestion = QStringLiteral("『 設定1 』を保存しますか？");
const QByteArray kOldSettings = cp932Lines({"[社名]=前の会社", "[住所]=東京都"});

// The main window over "PRINT.ixi" and profile 1, which hold the same
// settings as the settings window writes them, and a class-name list.
// The settings window is opened by the action: its reads are failed too.
struct SettingsWorld {
    window_fixture::StartedWindow w{[](const QString& folder) {
        platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
        writeBytes(folder + "PRINT.ixi", kOldSettings);
        writeBytes(folder + "BUMON0.LST", cp932Lines({"電気", "水道"}));
    }};
    std::unique_ptr<maintenance::TSetHanyou> settings;
    // The files as the world holds them, and the settings with the
    // company's name changed on the screen.
    QByteArray oldPrint, oldProfile, oldClassList, screen;
    // What the window showed of the settings file, opened.
    QString shown;
    SettingsWorld() {
        {
            const ScriptedDialogs none;
            open();
        }
        oldPrint = oldProfile = maintenance::settingsBytes(settings->screen());
        writeBytes(file("PRINT.ixi"), oldPrint);
        writeBytes(file(maintenance::profileFileName(1)), oldProfile);
        oldClassList = held(classList());
        static_cast<QLineEdit*>(settings->control(maintenance::Box::K_NAME))
            ->setText(QStringLiteral("新しい会社"));
        screen = maintenance::settingsBytes(settings->screen());
        settings.reset();
    }
    // The settings window, opened as the main window opens it.
    void open() {
        settings = std::make_unique<maintenance::TSetHanyou>(*w.w, app::settingsLinksOf(*w.w));
        settings->lockClock = noWait();
        settings->show();
        settings->FormActivate();
    }
    QString file(const QString& name) const { return w.folder + name; }
    QString classList() const { return file("BUMON0.LST"); }
};

SettingsWorld& settingsWorld(void* p) {
    return *static_cast<SettingsWorld*>(p);
}

// An action in a SettingsWorld, the settings window let go between runs.
Action overSettings(const char* name) {
    Action a;
    a.name = name;
    a.prepare = [] { return std::make_shared<SettingsWorld>(); };
    a.reset = [](void* p) { settingsWorld(p).settings.reset(); };
    a.home = [](void* p) { return settingsWorld(p).w.home.path(); };
    return a;
}

// 登録 saves profile 1 first when asked, then "PRINT.ixi": the box that
// follows the question tells the profile's end, the last box the file's.
Action settingsSave() {
    Action a = overSettings("the settings window's open and save");
    a.quiet = {kProfileQuestion, kSettingsSaved};
    // A "PRINT.ixi" that could not be written is offered back from the
    // copy taken before the save, the cause named between.
    a.replies = {
        {kProfileQuestion, 6},
        {QStringLiteral("設定ファイルの登録に失敗した可能性があります。\r\n"), 6,
         QStringLiteral("\r\n前回の設定を復旧します。\r\n\r\n但し、現在の入力中の設定はクリアされます。"
                        "\r\n復旧を実行する")}};
    a.act = [](void* p) {
        SettingsWorld& s = settingsWorld(p);
        s.open();
        static_cast<QLineEdit*>(s.settings->control(maintenance::Box::K_NAME))
            ->setText(QStringLiteral("新しい会社"));
        s.settings->SpeedButton16Click();
    };
    // The screen in the settings file and in profile 1; the class-name
    // list as it was.
    a.done = QStringLiteral("1 1 1");
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
        SettingsWorld& s = settingsWorld(p);
        // Each save that is asked for ends in a box of its own; the open
        // class-name list, written on the way, says only that it was not.
        QStringList boxes;
        for (const QString& n : said.notices)
            if (!n.contains(s.classList()) && !n.contains(QStringLiteral("__BMON_BUSY__0"))) boxes << n;
        const qsizetype asked = boxes.indexOf(kProfileQuestion);
        const QStringList after = asked < 0 ? QStringList() : boxes.mid(asked + 1);
        const bool profileSaved = !after.isEmpty() && after.first() == kSettingsSaved;
        const bool printSaved =
            !boxes.isEmpty() && boxes.last() == kSettingsSaved && (asked < 0 || after.size() >= 2);
        if (boxes.size() != said.notices.size()) {
            EXPECT_EQ(held(s.classList()), s.oldClassList) << when;
        }
        const QByteArray print = held(s.file("PRINT.ixi"));
        const QByteArray profile = held(s.file(maintenance::profileFileName(1)));
        EXPECT_EQ(print, printSaved ? s.screen : s.oldPrint)
            << when << ": " << said.notices.join(" / ").toStdString();
        EXPECT_EQ(profile, profileSaved ? s.screen : s.oldProfile)
            << when << ": " << said.notices.join(" / ").toStdString();
        return QStringLiteral("%1 %2 %3")
            .arg(print == s.screen)
            .arg(profile == s.screen)
            .arg(held(s.classList()) == s.oldClassList);
    };
    return a;
}

// The window opened and closed with nothing changed on it: whatever it
// could or could not read, every file it shows keeps its bytes, though
// the person says yes to every offer to save.
Action settingsOpenAndClose() {
    Action a = overSettings("the settings window's open and close");
    a.replies = {{QStringLiteral("変更を登録しますか？"), 6},
                 {QStringLiteral("『 設定1 』 の変更を登録しますか？"), 6}};
    a.act = [](void* p) {
        SettingsWorld& s = settingsWorld(p);
        s.open();
        s.shown = static_cast<QLineEdit*>(s.settings->control(maintenance::Box::K_NAME))->text();
        s.settings->close();
    };
    // The settings file's company shown, and every file kept.
    a.done = QStringLiteral("前の会社 kept");
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
        SettingsWorld& s = settingsWorld(p);
        const std::string told = when + ": " + said.notices.join(" / ").toStdString();
        EXPECT_EQ(held(s.file("PRINT.ixi")), s.oldPrint) << told;
        EXPECT_EQ(held(s.file(maintenance::profileFileName(1))), s.oldProfile) << told;
        EXPECT_EQ(held(s.classList()), s.oldClassList) << told;
        return s.shown + QStringLiteral(" kept");
    };
    return a;
}

// ------------------------------------------------------------ 変換's copy

const QString kCopied = QStringLiteral("コピーしました。");
const QByteArray kShareList = cp932Lines({"1,,共有の品,,,,,,,,,"});
const QString kSlips = QStringLiteral("SELECT group_concat(num || ':' || name1) FROM kvo1");

// The main window with slip 12 and two parts lists, and its conversion
// window showing a shared folder that holds an earlier database and an
// earlier list 1-1.
struct CopyWorld {
    SlipWorld slips{true};
    std::unique_ptr<app::MainSlipImport> target;
    std::unique_ptr<maintenance::TFSHELL> shell;
    QString share;
    QMap<QString, QByteArray> lists;
    CopyWorld() {
        const QString folder = slips.w->folder;
        writeBytes(folder + "BUHIN1_1.LST", kOldList);
        writeBytes(folder + "BUMON0.LST", cp932Lines({"電気"}));
        lists = {{"BUHIN1_1.LST", kOldList}, {"BUMON0.LST", cp932Lines({"電気"})}};
        share = QDir::cleanPath(slips.w->home.path() + "/share");
        QDir().mkpath(share);
        window_fixture::createCurrentSchema(share + "/Tamv.tvd");
        store::SqliteDatabase(share + "/Tamv.tvd")
            .execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '共有の伝票')");
        writeBytes(share + "/BUHIN1_1.LST", kShareList);
        open();
    }
    // The conversion window opened anew over the shared folder.
    void open() {
        const ScriptedDialogs none;
        shell.reset();
        target = std::make_unique<app::MainSlipImport>(slips.window());
        shell = std::make_unique<maintenance::TFSHELL>(slips.window(), *target);
        shell->show();
        shell->FormActivate();
        shell->selectFolder(share);
    }
    QString shared(const QString& name) const { return share + "/" + name; }
};

CopyWorld& copyWorld(void* p) {
    return *static_cast<CopyWorld*>(p);
}

// The copy's two questions, each answered yes.
QList<Reply> copyReplies(void* p) {
    const CopyWorld& s = copyWorld(p);
    return {{QStringLiteral("現在のデータを\r\n\r\n[ ") + s.share +
                 QStringLiteral(" ]\r\n\r\nへコピーします。 (部品データも含む)"),
             6},
            {QStringLiteral("[ ") + s.shared("Tamv.tvd") +
                 QStringLiteral(" ] にはデータベースがあります。\r\n\r\n"
                                "このデータベースを現在のデータで置き換えますか？"),
             6}};
}

Action conversionCopy() {
    Action a;
    a.name = "変換's copy with the parts lists";
    a.known = {engineOpenCause()};
    a.prepare = [] { return std::make_shared<CopyWorld>(); };
    a.reset = [](void* p) {
        copyWorld(p).slips.reset();
        copyWorld(p).open();
    };
    a.home = [](void* p) { return copyWorld(p).slips.w->home.path(); };
    a.act = [](void* p) { copyWorld(p).shell->PATH2Click(); };
    // The slips and both lists in the shared folder.
    a.done = QStringLiteral("12:十二 ") + QString::fromLatin1(kOldList.toHex()) + QStringLiteral(" ") +
             QString::fromLatin1(cp932Lines({"電気"}).toHex());
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
        CopyWorld& s = copyWorld(p);
        const std::string told = when + ": " + said.notices.join(" / ").toStdString();
        const bool all = said.says(kCopied);
        // A copy whose lists did not all go says so and what it did copy.
        const bool database =
            all || std::any_of(said.notices.begin(), said.notices.end(), [](const QString& n) {
                return n.endsWith(QStringLiteral("はコピーしました。"));
            });
        EXPECT_EQ(afterwards(s.shared("Tamv.tvd"), kSlips, told), database ? "12:十二" : "1:共有の伝票")
            << told;
        for (auto it = s.lists.begin(); it != s.lists.end(); ++it) {
            const QByteArray there = held(s.shared(it.key()));
            const QByteArray earlier = it.key() == "BUHIN1_1.LST" ? kShareList : QByteArray("(none)");
            if (all) {
                EXPECT_EQ(there, it.value()) << told << ": " << it.key().toStdString();
            } else if (!database ||
                       std::none_of(said.notices.begin(), said.notices.end(), [&](const QString& n) {
                           // Named itself, or with the whole parts folder.
                           return n.contains(it.key()) || n.contains("[ " + s.slips.w->folder + " ]");
                       })) {
                // Not named as refused: copied, or the copy never came to it.
                EXPECT_TRUE(there == it.value() || (there == earlier && !database))
                    << told << ": " << it.key().toStdString();
            } else {
                EXPECT_EQ(there, earlier) << told << ": " << it.key().toStdString();
            }
        }
        QString outcome = afterwards(s.shared("Tamv.tvd"), kSlips, told);
        for (auto it = s.lists.begin(); it != s.lists.end(); ++it)
            outcome += " " + QString::fromLatin1(held(s.shared(it.key())).toHex());
        return outcome;
    };
    a.quiet = {kCopied};
    a.repliesOf = copyReplies;
    a.quietOf = [](void* p) {
        QStringList questions;
        for (const Reply& r : copyReplies(p))
            questions << r.question;
        return questions;
    };
    return a;
}

// ------------------------------------------------------------ the update's download

const QByteArray kNewInstaller = "#!/bin/sh\necho new build\n";
const QByteArray kOldInstaller = "#!/bin/sh\necho old build\n";
const QString kDownloaded =
    QStringLiteral("『 デスクトップ 』に『 Tamv_2014_DERU.exe 』をダウンロードしました。\r\n\r\n"
                   "『 Tamv_2014_DERU.exe 』を実行すると『 インストール 』を開始します。\r\n\r\n"
                   "実行する前に、『 MIRUSOKA請求書2014 』は『 終了 』させてください。");

// The update server on this machine, with a package that holds the new
// installer: one for the whole sweep.
struct UpdateSite {
    testing_support::TempFolder scratch;
    maintenance_fixture::HttpTestServer server;
    UpdateSite() {
        writeBytes(scratch.file("pkg/Tamv_2014_DERU.exe"), kNewInstaller);
        store::CompressFiles({scratch.file("pkg/Tamv_2014_DERU.exe")}, scratch.file("p.Tamvbak"));
        const QByteArray package = readBytes(scratch.file("p.Tamvbak"));
        server.serveBytes("/__CONNECT__", "ok");
        server.serveBytes("/member/Tamv_2011/Tamv_2011_chks",
                          QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex());
        server.serveBytes("/member/Tamv_2011/Tamv_2011.jpg", package);
    }
};

// A settings folder, and a desktop that holds the installer of the build
// before and a file of the person's.
struct UpdateWorld {
    testing_support::TempFolder home;
    QString desktop = home.file("Desktop/");
    std::unique_ptr<maintenance::Updater> updater;
    explicit UpdateWorld(const UpdateSite& site) {
        QDir().mkpath(home.file("settings"));
        QDir().mkpath(home.file("tmp"));
        writeBytes(desktop + "Tamv_2014_DERU.exe", kOldInstaller);
        writeBytes(desktop + "memo.txt", "mine");
        maintenance::UpdateHost host;
        host.settingsFolder = home.file("settings/");
        host.buildCode = "5030";
        maintenance::UpdateReach reach;
        reach.serverBase = site.server.base();
        reach.desktopFolder = desktop;
        reach.temporaryFolder = home.file("tmp");
        reach.connectTimeoutSeconds = 2;
        reach.smallRequestsMs = 4000;
        reach.networkState = [] { return platform::NetworkState::Connected; };
        reach.startInstaller = [](const QString&) { return false; };
        reach.openPage = [](const QString&) { return true; };
        reach.pause = [](int) {};
        updater = std::make_unique<maintenance::Updater>(host, reach);
    }
};

UpdateWorld& updateWorld(void* p) {
    return *static_cast<UpdateWorld*>(p);
}

// The download on demand, which puts the installer on the desktop.
Action updateDownload() {
    static UpdateSite site;
    Action a;
    a.name = "the update's download";
    a.quiet = {kDownloaded};
    a.prepare = [] { return std::make_shared<UpdateWorld>(site); };
    a.home = [](void* p) { return updateWorld(p).home.path(); };
    a.act = [](void* p) { updateWorld(p).updater->HTTP_UPDATE(true); };
    // The new installer on the desktop.
    a.done = QString::fromLatin1(kNewInstaller.toHex());
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
        UpdateWorld& s = updateWorld(p);
        const std::string told = when + ": " + said.notices.join(" / ").toStdString();
        EXPECT_EQ(held(s.desktop + "Tamv_2014_DERU.exe"),
                  said.says(kDownloaded) ? kNewInstaller : kOldInstaller)
            << told;
        // Nothing else there was replaced, and nothing half made is left.
        EXPECT_EQ(held(s.desktop + "memo.txt"), "mine") << told;
        EXPECT_EQ(QDir(s.desktop).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
                  (QStringList{"memo.txt", "Tamv_2014_DERU.exe"}))
            << told;
        return QString::fromLatin1(held(s.desktop + "Tamv_2014_DERU.exe").toHex());
    };
    return a;
}

} // namespace

class FilesFaultSweep : public ::testing::TestWithParam<SweepPart> {};

TEST_P(FilesFaultSweep, KeepsWhatWasSaidAndNamesTheCause) {
    sweep(GetParam().make(), GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(Actions, FilesFaultSweep,
                         ::testing::ValuesIn(partsOf({{"parts_list_save", &partsListSave},
                                                      {"settings_save", &settingsSave, 4},
                                                      {"settings_open_and_close", &settingsOpenAndClose, 2},
                                                      {"conversion_copy", &conversionCopy, 2},
                                                      {"update_download", &updateDownload}})),
                         [](const ::testing::TestParamInfo<SweepPart>& info) { return info.param.name(); });
