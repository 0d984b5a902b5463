// Every name the program acts on in its settings folder, made a link to a
// folder, a file or a name outside, or a second name of a file outside,
// through a whole session: a start, a
// slip saved, a parts list and a class-name list written, a backup, a
// restore of it, a close, and 初期化 at the next start. What lies outside
// stays as it was, its bytes, access bits and time (behind "BACKUP/" a new
// archive may appear), and every
// step either works or stops with its notice. The restore and 初期化 each
// write their backup into "BACKUP/" first.
#include "app/settings_link.h"
#include "controls/string_grid.h"
#include "lookup/parts_files.h"
#include "maintenance/class_lists.h"
#include "maintenance/tsethanyou.h"
#include "mainwindow/window_fixture.h"
#include "platform/dialog_hook.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "store/backup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QScopeGuard>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

enum class Target { Folder, File, Missing, SecondName };

struct LinkCase {
    const char* name;
    Target target;
};
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

// Everything under a folder, each file with its access bits, time and
// bytes, and each link with what it names.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> all;
    for (const QFileInfo& fi :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (fi.isSymLink()) {
            all[fi.fileName()] = "link:" + fi.symLinkTarget().toUtf8();
        } else if (fi.isDir()) {
            all[fi.fileName() + "/"] = {};
            const auto inner = snapshot(fi.filePath());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                all[fi.fileName() + "/" + it.key()] = it.value();
        } else {
            struct stat st {};
            ::stat(QFile::encodeName(fi.filePath()).constData(), &st);
            all[fi.fileName()] = QByteArray::number(st.st_mode & 07777, 8) + " " +
                                 QByteArray::number(qint64(st.st_mtim.tv_sec)) + " " +
                                 readBytes(fi.filePath());
        }
    }
    return all;
}

// The outside as it was, but for new archives a backup may add there.
QMap<QString, QByteArray> withoutNewArchives(QMap<QString, QByteArray> now,
                                             const QMap<QString, QByteArray>& before) {
    for (auto it = now.begin(); it != now.end();)
        if (!before.contains(it.key()) && !it.key().contains('/') && it.key().endsWith(".Tamvbak"))
            it = now.erase(it);
        else
            ++it;
    return now;
}

// Every box answered "yes", as many as come.
class YesToAll {
public:
    YesToAll() { platform::DialogScript::start(QList<int>(1000, 6)); }
    ~YesToAll() { platform::DialogScript::start({}); }
    YesToAll(const YesToAll&) = delete;
    YesToAll& operator=(const YesToAll&) = delete;
    qsizetype boxes() const { return platform::DialogScript::records().size(); }
    bool shown(const QString& message) const {
        for (const auto& r : platform::DialogScript::records())
            if (r.request.message == message) return true;
        return false;
    }
};

// A step worked, or a box told why it did not.
struct Steps {
    const YesToAll& dialogs;
    QStringList failed;
    void check(const char* step, bool worked, qsizetype boxesBefore) {
        if (!worked && dialogs.boxes() == boxesBefore) failed << step;
    }
};

// Sets the time an entry itself (a link, not what it names) last changed
// to an hour ago: a lock of that name is stale at once.
void ageEntry(const QString& path) {
    const timespec then{time(nullptr) - 3600, 0};
    const timespec times[2] = {then, then};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

const QString kRestored = "完了しました。\r\n\r\nMIRUSOKA請求書2014を再起動してください。";

class FolderLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(FolderLinks, ReachNothingOutside) {
    const LinkCase& c = GetParam();
    TempFolder outside;
    writeBytes(outside.file("secret.ixi"), "[NETWORK]=\r\n");
    writeBytes(outside.file("sub/inner.txt"), "inner");
    writeBytes(outside.file("old.txt"), "old");
    const QString target = c.target == Target::Folder ? outside.path()
                           : c.target == Target::File || c.target == Target::SecondName
                               ? outside.file("secret.ixi")
                               : outside.file("none");
    for (const char* entry : {"", "secret.ixi", "sub", "sub/inner.txt", "old.txt"})
        ageEntry(outside.file(entry));
    const auto before = snapshot(outside.path());
    YesToAll dialogs;
    Steps steps{dialogs, {}};
    store::LockClock noWait;
    noWait.sleepMs = [](int) {};
    mainwindow::TMIRUSOKA::saveLockClock = noWait;
    const auto clockBack = qScopeGuard([] { mainwindow::TMIRUSOKA::saveLockClock = {}; });

    window_fixture::StartedWindow w([&](const QString& folder) {
        if (QString(c.name) == "Tamv.tvd") QFile::remove(folder + c.name);
        QDir(folder).rmdir(c.name);
        if (c.target == Target::SecondName) {
            ASSERT_EQ(
                ::link(QFile::encodeName(target).constData(), QFile::encodeName(folder + c.name).constData()),
                0);
            return;
        }
        ASSERT_TRUE(QFile::link(target, folder + c.name));
        ageEntry(folder + c.name);
    });
    const bool started = !w->endsWithoutClosing() && w->DB_CALL() != nullptr;
    steps.check("start", started, 0);
    if (started) {
        qsizetype boxes = dialogs.boxes();
        w->NAME1->setText("顧客");
        w->SG1->setCells(2, 1, "品物");
        w->SG1->setCells(5, 1, "2");
        w->SG1->setCells(7, 1, "1500");
        w->Keisan();
        w->EDIT_FLG = true;
        w->SpeedButton5Click();
        steps.check("save", dialogs.shown("『 売上げ伝票 』 を登録しました。"), boxes);

        boxes = dialogs.boxes();
        steps.check("parts list",
                    lookup::writePartsList(w.folder, 1, 1, {{"1", "", "部品"}}, noWait) ==
                        lookup::PartsWrite::Written,
                    boxes);
        boxes = dialogs.boxes();
        steps.check("class list",
                    maintenance::writeClassList(w.folder, 0, {"部門"}, noWait) == lookup::PartsWrite::Written,
                    boxes);

        // The restore of an archive of this folder, written elsewhere:
        // the restore writes its own backup into "BACKUP/" first.
        TempFolder archives;
        const QString archive = archives.file("a.Tamvbak");
        ASSERT_EQ(w->ADD_COMP_FILES(store::onlyName(archive)), store::BackupResult::Written);
        boxes = dialogs.boxes();
        auto s = std::make_unique<maintenance::TSetHanyou>(*w.w, app::settingsLinksOf(*w.w));
        s->lockClock = noWait;
        s->show();
        s->FormActivate();
        s->OpenDialog1 = [archive](const QString&, QString& path) {
            path = archive;
            return true;
        };
        s->SpeedButton23Click();
        steps.check("backup and restore", dialogs.shown(kRestored), boxes);
    }
    w.w.reset();

    // 初期化 at the next start.
    {
        qsizetype boxes = dialogs.boxes();
        mainwindow::TMIRUSOKA again;
        again.FormActivate();
        if (!again.endsWithoutClosing() && again.DB_CALL()) {
            maintenance::TSetHanyou s(again, app::settingsLinksOf(again));
            s.lockClock = noWait;
            s.show();
            s.FormActivate();
            boxes = dialogs.boxes();
            s.SpeedButton22Click();
            steps.check("初期化", s.END_FLG, boxes);
        } else {
            steps.check("second start", false, boxes);
        }
    }

    EXPECT_EQ(withoutNewArchives(snapshot(outside.path()), before), before);
    EXPECT_TRUE(steps.failed.isEmpty()) << steps.failed.join(", ").toStdString();
}

// A database whose file has a second name outside is not opened: every
// save would reach the file there too. The start ends with its notice.
TEST(FolderLinks, ADatabaseWithASecondNameOutsideIsNotOpened) {
    TempFolder outside;
    window_fixture::createCurrentSchema(outside.file("theirs.tvd"));
    const QByteArray theirs = readBytes(outside.file("theirs.tvd"));
    YesToAll dialogs;
    window_fixture::StartedWindow w([&](const QString& folder) {
        QFile::remove(folder + "Tamv.tvd");
        ASSERT_EQ(::link(QFile::encodeName(outside.file("theirs.tvd")).constData(),
                         QFile::encodeName(folder + "Tamv.tvd").constData()),
                  0);
    });
    EXPECT_EQ(w->DB_CALL(), nullptr);
    ASSERT_GE(dialogs.boxes(), 1);
    EXPECT_TRUE(platform::DialogScript::records().first().request.message.startsWith(
        "データベースを開けませんでした。"));
    w.w.reset();
    EXPECT_EQ(readBytes(outside.file("theirs.tvd")), theirs);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"theirs.tvd"});
}

// Files a person keeps beside the program's, named after them, in the
// settings folder and in the share "NETWORK.ixi" names: whatever they are
// called, they are no file of the program's making.
struct PersonsFile {
    bool inShare;
    const char* name;
};
const PersonsFile kPersonsFiles[] = {
    {false, "SET.ixi.Backup"},
    {false, "PRINT.ixi.Backup"},
    {false, "Tanto.LST.copy02"},
    {false, "KEISYOU.LST.v2copy"},
    {false, "SET.ixi.copy01"},
    {false, "SET2.ixi.aB3dE9"},
    {false, ".SET2.ixi.aB3dE9"},
    {false, ".PRINT.ixi.Zz9Zz9"},
    {false, "CNT.ixi.old"},
    {false, "SEIKYUU.ixi~"},
    {false, "PREV_SENDER.ixi.q1w2e3"},
    {false, "USED_TIME.ixi.Final1"},
    {false, "NETWORK.ixi.Backup"},
    {false, "PROXY.ixi.copy01"},
    {false, "KIDOU_CHK.Backup"},
    {false, "BUHIN1_1.LST.v2copy"},
    {false, "BUMON0.LST.Final1"},
    {false, "KOKYAKU_NOTFY.copy02"},
    {false, "Tamv.tvd.Backup"},
    {false, "Tamv.tvd-journal.copy"},
    {false, ".~mirusoka-write"},
    {false, "SET2.ixi.mirusoka-write-aB3dE9"},
    {true, "members.lst.Backup"},
    {true, "budget.set.v2copy"},
    {true, "prices.LST.Final1"},
    {true, "KOKYAKU_NOTFY.Backup"},
    {true, ".KOKYAKU_NOTFY.q1w2e3"},
    {true, "BUHIN1_1.LST.aB3dE9"},
    {true, "Tamv.tvd.copy01"},
    {true, "BUMON0.LST.tmp001"},
};

// A settings folder whose database lies in a share, "NETWORK.ixi" naming it.
struct SharedSetup {
    testing_support::TempFolder home;
    QString folder = window_fixture::settingsFolderWithDatabase(home);
    QString share = home.path() + "share/";
    SharedSetup() {
        QDir().mkpath(share);
        window_fixture::createCurrentSchema(share + "Tamv.tvd");
        platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + share + "Tamv.tvd"});
    }
};

// A slip saved in the window; true when it said so.
bool saveASlip(mainwindow::TMIRUSOKA& w, const YesToAll& dialogs) {
    w.NAME1->setText("顧客");
    w.SG1->setCells(2, 1, "品物");
    w.SG1->setCells(5, 1, "2");
    w.SG1->setCells(7, 1, "1500");
    w.Keisan();
    w.EDIT_FLG = true;
    w.SpeedButton5Click();
    return dialogs.shown("『 売上げ伝票 』 を登録しました。");
}

// Through three starts, a slip saved at each, the settings window's save
// and a close each time, every file of a person's stays byte for byte; the
// program's own temporary a killed write left, no writer holding it, goes.
TEST(PersonsFiles, StayThroughStartsSavesTheSettingsWindowAndCloses) {
    YesToAll dialogs;
    SharedSetup at;
    QMap<QString, QByteArray> kept;
    for (const PersonsFile& f : kPersonsFiles) {
        const QString path = (f.inShare ? at.share : at.folder) + f.name;
        writeBytes(path, QByteArray("a person's own ") + f.name);
        ageEntry(path);
        kept[path] = readBytes(path);
    }
    for (const QString& where : {at.folder, at.share}) {
        writeBytes(where + ".~mirusoka-write-Left01", "cut off");
        ageEntry(where + ".~mirusoka-write-Left01");
    }
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        ASSERT_FALSE(w.endsWithoutClosing());
        ASSERT_EQ(w.CALL_DB_PATH(), at.share + "Tamv.tvd");
        EXPECT_TRUE(saveASlip(w, dialogs));
        {
            maintenance::TSetHanyou s(w, app::settingsLinksOf(w));
            s.show();
            s.FormActivate();
            static_cast<QLineEdit*>(s.control(maintenance::Box::K_NAME))
                ->setText("社名" + QString::number(start));
            s.SpeedButton16Click();
            s.close();
        }
        EXPECT_TRUE(readBytes(at.folder + "PRINT.ixi")
                        .contains(platform::toCp932("[社名]=社名" + QString::number(start))));
        w.close();
        for (const QString& where : {at.folder, at.share})
            EXPECT_FALSE(QFileInfo::exists(where + ".~mirusoka-write-Left01")) << where.toStdString();
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            EXPECT_EQ(readBytes(it.key()), it.value()) << it.key().toStdString();
    }
}

// What backups cut off leave in "BACKUP/" goes at the next start; links
// at those names, to a folder and to a file outside, are not the program's
// own: they stay, and so does everything they lead to. A leftover that is
// the program's own beside them goes.
TEST(PersonsFiles, TheStartsSweepOfBackupLeftoversFollowsNoLink) {
    YesToAll dialogs;
    TempFolder home, outside;
    const QString folder = window_fixture::settingsFolderWithDatabase(home);
    QDir().mkpath(folder + "BACKUP");
    writeBytes(outside.file("copies/net_Tamv.tvd"), "theirs");
    writeBytes(outside.file("archive"), "theirs too");
    ASSERT_TRUE(QFile::link(outside.file("copies"), folder + "BACKUP/.backup-Link01"));
    ASSERT_TRUE(QFile::link(outside.file("archive"), folder + "BACKUP/.Tamvbak-Link02"));
    writeBytes(folder + "BACKUP/.backup-Left03/Tamv.tvd", "a cut-off copy");
    writeBytes(folder + "BACKUP/.Tamvbak-Left04", "a cut-off archive");
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    ASSERT_FALSE(w.endsWithoutClosing());
    EXPECT_TRUE(QFileInfo(folder + "BACKUP/.backup-Link01").isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "BACKUP/.Tamvbak-Link02").isSymLink());
    EXPECT_EQ(readBytes(outside.file("copies/net_Tamv.tvd")), "theirs");
    EXPECT_EQ(readBytes(outside.file("archive")), "theirs too");
    EXPECT_FALSE(QFileInfo::exists(folder + "BACKUP/.backup-Left03"));
    EXPECT_FALSE(QFileInfo::exists(folder + "BACKUP/.Tamvbak-Left04"));
}

// The parts folder "[BUHIN_PATH]=" names, another than both, is written by
// the program too: a temporary of its own a cut left there goes at the
// next start, and a person's file beside it stays.
TEST(PersonsFiles, TheProgramsTemporaryACutLeftInThePartsFolderGoes) {
    YesToAll dialogs;
    SharedSetup at;
    const QString parts = at.home.path() + "parts/";
    QDir().mkpath(parts);
    platform::writeLinesCp932(at.folder + "NETWORK.ixi",
                              {"[NETWORK]=" + at.share + "Tamv.tvd", "[BUHIN_PATH]=" + parts});
    writeBytes(parts + ".~mirusoka-write-Left01", "cut off");
    ageEntry(parts + ".~mirusoka-write-Left01");
    writeBytes(parts + "BUHIN1_1.LST.copy", "a person's own");
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    ASSERT_FALSE(w.endsWithoutClosing());
    EXPECT_FALSE(QFileInfo::exists(parts + ".~mirusoka-write-Left01"));
    EXPECT_EQ(readBytes(parts + "BUHIN1_1.LST.copy"), "a person's own");
}

// A name the program reads or backs up under which stands something that
// is not its own (a link, a second name, a name that is no text) is named
// once at each start, after the recovery, in one notice with the full
// paths and the reasons, by the backup's rule (its kinds: the logo and a
// database too) and for the program's other files; and it is read as
// missing: the layout's captions keep their defaults.
TEST(PersonsFiles, ProgramFilesWithAnotherNameAreNamedOnceAtEachStart) {
    SharedSetup at;
    TempFolder outside;
    writeBytes(outside.file("theirs.ixi"), platform::toCp932("[納品書]=他人の納品書\r\n"));
    writeBytes(outside.file("notify"), "theirs");
    ASSERT_TRUE(QFile::link(outside.file("theirs.ixi"), at.folder + "PRINT.ixi"));
    ASSERT_TRUE(QFile::link(outside.file("notify"), at.folder + "LOGO.bmp"));
    ASSERT_EQ(::link(QFile::encodeName(outside.file("notify")).constData(),
                     QFile::encodeName(at.folder + "Tanto.LST").constData()),
              0);
    const testing_support::NotTextFile notText(at.folder, "x\xff.ixi", "");
    ASSERT_TRUE(QFile::link(outside.file("notify"), at.share + "KOKYAKU_NOTFY"));
    ASSERT_TRUE(QFile::link(outside.file("notify"), at.share + "Old.tvd"));
    const auto before = snapshot(outside.path());
    using platform::Ownership;
    const auto notice = [&](bool tantoToo) {
        QList<platform::ForeignEntry> named{{at.folder + "LOGO.bmp", Ownership::Link},
                                            {at.folder + "PRINT.ixi", Ownership::Link}};
        if (tantoToo) named.append({at.folder + "Tanto.LST", Ownership::SecondName});
        named.append({{at.folder + "x\\xFF.ixi", Ownership::NameNotText},
                      {at.share + "Old.tvd", Ownership::Link},
                      {at.share + "KOKYAKU_NOTFY", Ownership::Link}});
        return platform::foreignFilesNotice(named);
    };
    // The close writes the list of persons in charge anew: from then on
    // that name is a file of the program's own.
    const QStringList expected[] = {{notice(true)}, {notice(false)}};
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        YesToAll dialogs;
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        ASSERT_FALSE(w.endsWithoutClosing());
        QStringList messages;
        for (const auto& r : platform::DialogScript::records())
            messages << r.request.message;
        EXPECT_EQ(messages, expected[start]);
        EXPECT_EQ(w.NOUHIN->text(), "納品書");
        w.close();
        EXPECT_TRUE(platform::isOwnFile(at.folder + "Tanto.LST").value());
    }
    EXPECT_EQ(snapshot(outside.path()), before);
}

// The closing backup, a restore's and 初期化's each name what they leave
// out as not the program's own, with the reasons, and are written.
TEST(PersonsFiles, EveryBackupNamesWhatItLeavesOutAsNotTheProgramsOwn) {
    TempFolder outside;
    writeBytes(outside.file("logo.bmp"), "theirs");
    YesToAll dialogs;
    store::LockClock noWait;
    noWait.sleepMs = [](int) {};
    // Removed before the folder it stands in (removeFirst).
    std::unique_ptr<testing_support::NotTextFile> notText;
    window_fixture::StartedWindow w([&](const QString& folder) {
        ASSERT_TRUE(QFile::link(outside.file("logo.bmp"), folder + "LOGO.bmp"));
        notText = std::make_unique<testing_support::NotTextFile>(folder, "x\xff.ixi", "mine");
    });
    const auto removeFirst = qScopeGuard([&notText] { notText.reset(); });
    ASSERT_FALSE(w->endsWithoutClosing());
    const QString notice = "次のファイルはリンクなど、このプログラムのファイルとして扱えないため、"
                           "バックアップに入れませんでした。\r\n\r\n"
                           "LOGO.bmp（別の場所へのリンク）\r\nx\\xFF.ixi（名前が文字として読めないファイル）";
    const auto told = [&notice] {
        int n = 0;
        for (const auto& r : platform::DialogScript::records())
            n += r.request.message == notice;
        return n;
    };
    const auto backups = [&w] {
        return QDir(w.folder + "BACKUP/").entryList({"*.Tamvbak"}, QDir::Files).size();
    };

    // A restore writes its own backup first.
    TempFolder archives;
    const QString archive = archives.file("a.Tamvbak");
    ASSERT_EQ(w->ADD_COMP_FILES(store::onlyName(archive)), store::BackupResult::Written);
    EXPECT_EQ(told(), 1);
    {
        maintenance::TSetHanyou s(*w.w, app::settingsLinksOf(*w.w));
        s.lockClock = noWait;
        s.show();
        s.FormActivate();
        s.OpenDialog1 = [archive](const QString&, QString& path) {
            path = archive;
            return true;
        };
        s.SpeedButton23Click();
        EXPECT_TRUE(dialogs.shown(kRestored));
    }
    EXPECT_EQ(told(), 2);
    EXPECT_EQ(backups(), 1);
    w.w.reset();

    {
        mainwindow::TMIRUSOKA again;
        again.FormActivate();
        ASSERT_FALSE(again.endsWithoutClosing());
        maintenance::TSetHanyou s(again, app::settingsLinksOf(again));
        s.lockClock = noWait;
        s.show();
        s.FormActivate();
        s.SpeedButton22Click();
        EXPECT_TRUE(s.END_FLG);
    }
    EXPECT_EQ(told(), 3);
    EXPECT_EQ(backups(), 2);

    {
        mainwindow::TMIRUSOKA again;
        again.FormActivate();
        ASSERT_FALSE(again.endsWithoutClosing());
        again.close();
    }
    EXPECT_EQ(told(), 4);
    EXPECT_EQ(backups(), 3);
    EXPECT_EQ(readBytes(outside.file("logo.bmp")), "theirs");
    ASSERT_TRUE(notText);
    EXPECT_EQ(notText->bytes(), std::optional<QByteArray>("mine"));
}

// A file the program rewrites keeps the access bits a person gave it,
// through a start, a slip saved and a close.
TEST(PersonsFiles, KeepTheAccessBitsOfTheFilesTheProgramRewrites) {
    const char* const rewritten[] = {"SET2.ixi", "SEIKYUU.ixi", "CNT.ixi", "KEISYOU.LST", "Tanto.LST"};
    for (const int mode : {0600, 0640, 0644, 0664}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        TempFolder home;
        const QString folder = window_fixture::settingsFolderWithDatabase(home);
        YesToAll dialogs;
        {
            // The first session makes them.
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            ASSERT_FALSE(w.endsWithoutClosing());
            w.close();
        }
        QMap<QString, quint64> inodes;
        for (const char* name : rewritten) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder + name).constData(), mode), 0) << name;
            struct stat st {};
            ::stat(QFile::encodeName(folder + name).constData(), &st);
            inodes[name] = st.st_ino;
        }
        {
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            ASSERT_FALSE(w.endsWithoutClosing());
            EXPECT_TRUE(saveASlip(w, dialogs));
            w.close();
        }
        for (const char* name : rewritten) {
            SCOPED_TRACE(name);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folder + name).constData(), &st), 0);
            // Written anew, not left alone.
            EXPECT_NE(quint64(st.st_ino), inodes[name]);
            EXPECT_EQ(int(st.st_mode & 0777), mode);
        }
    }
}

// A link at a name the start's lock or registration takes is set aside
// once, under a name of the program's making, and stays so: the next start
// finds its real folder and sets nothing aside again, the aside included.
TEST(PersonsFiles, ALinkAtTheLockIsSetAsideOnceAcrossStarts) {
    for (const char* name : {"__USED__", "__USED__.run"}) {
        for (const Target target : {Target::Folder, Target::File, Target::Missing}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(int(target)));
            YesToAll dialogs;
            TempFolder home, outside;
            writeBytes(outside.file("theirs.txt"), "theirs");
            const QString folder = window_fixture::settingsFolderWithDatabase(home);
            const QString linked = target == Target::Folder ? outside.path()
                                   : target == Target::File ? outside.file("theirs.txt")
                                                            : outside.file("none");
            ASSERT_TRUE(QFile::link(linked, folder + name));
            const auto before = snapshot(outside.path());
            const auto asides = [&] {
                return QDir(folder).entryList({QString(name) + ".aside-*"},
                                              QDir::AllEntries | QDir::System | QDir::Hidden);
            };
            QStringList first;
            for (int start = 0; start < 2; ++start) {
                {
                    mainwindow::TMIRUSOKA w;
                    w.FormActivate();
                    ASSERT_FALSE(w.endsWithoutClosing());
                    w.close();
                }
                if (start == 0) first = asides();
                EXPECT_EQ(asides(), first) << start;
            }
            ASSERT_EQ(first.size(), 1);
            EXPECT_EQ(QDir::cleanPath(QFileInfo(folder + first.first()).symLinkTarget()),
                      QDir::cleanPath(linked));
            EXPECT_FALSE(QFileInfo(folder + name).isSymLink());
            EXPECT_EQ(snapshot(outside.path()), before);
        }
    }
}

std::vector<LinkCase> everyName() {
    const char* const names[] = {
        "CNT.ixi",     "SET.ixi",    "SET2.ixi",        "SEIKYUU.ixi",    "PRINT.ixi",        "KEISYOU.LST",
        "Tanto.LST",   "BUMON0.LST", "BUHIN1_1.LST",    "KOKYAKU_NOTFY",  "PREV_SENDER.ixi",  "USED_TIME.ixi",
        "NETWORK.ixi", "PROXY.ixi",  "KIDOU_CHK",       "Tamv.tvd",       "Tamv.tvd-journal", "MetaFile",
        "BACKUP",      "__BUSY__",   "__BHN_BUSY__1_1", "__BMON_BUSY__0", "__USED__",         "__USED__.run",
    };
    std::vector<LinkCase> cases;
    for (const char* name : names) {
        for (Target t : {Target::Folder, Target::File, Target::Missing})
            cases.push_back({name, t});
        // A database with a second name is refused at start (above); the
        // files in "__USED__.run" are made new, never found.
        if (QByteArray(name) != "Tamv.tvd") cases.push_back({name, Target::SecondName});
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<LinkCase>& info) {
    const char* kind = info.param.target == Target::Folder       ? "_to_a_folder"
                       : info.param.target == Target::File       ? "_to_a_file"
                       : info.param.target == Target::SecondName ? "_a_second_name_of_a_file"
                                                                 : "_to_a_missing_name";
    return testing_support::testNameOf((QByteArray(info.param.name) + kind).constData());
}

INSTANTIATE_TEST_SUITE_P(EveryName, FolderLinks, ::testing::ValuesIn(everyName()), caseName);

} // namespace
