// The program's start and close, each with one file operation failed at a
// time: in a settings folder holding its database, and in one whose
// NETWORK.ixi names a database on a share.
#include "fault_sweep.h"

#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/text_file.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <gtest/gtest.h>

using testing_support::TempFolder;
using window_fixture::value;
using namespace fault_sweep;

namespace {

const QStringList kSlips = {"12", "13", "14"};
const QStringList kSet2 = {"[掛率]=80", "[Pin]=1", "[INS_MODE]=0"};
const QStringList kSeikyuu = {"[納品書]=1", "[請求書]=1"};
// A new slip's tax mode and rounding: 内税 and the third rounding, neither
// the default.
const QStringList kPrint = {"[UTI_CHK]=1", "[HASUU_CHK]=2"};

// A settings folder as the program leaves it at its close (its settings
// and list files as the close writes them, the read test done), with its
// database holding three slips and two customers besides 諸口: made once by
// a real start and close, copied for every run.
class Template {
public:
    static const Template& get() {
        static const Template made;
        return made;
    }
    // Copies the folder into folder, the database to database.
    void copyTo(const QString& folder, const QString& database) const {
        for (const QString& d : folders_)
            QDir().mkpath(folder + d);
        for (auto it = files_.begin(); it != files_.end(); ++it) {
            QFile f(it.key() == "Tamv.tvd" ? database : folder + it.key());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
            f.write(it.value());
        }
    }

private:
    Template() {
        TempFolder home;
        window_fixture::StartedWindow w([](const QString& folder) {
            platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
            // Settings none of which is the program's default: what stands
            // in for a read of them that failed is never what was read.
            platform::writeLinesCp932(folder + "SET2.ixi", kSet2);
            platform::writeLinesCp932(folder + "SEIKYUU.ixi", kSeikyuu);
            platform::writeLinesCp932(folder + "PRINT.ixi", kPrint);
            store::SqliteDatabase file(folder + "Tamv.tvd");
            for (const QString& n : kSlips)
                storeSlip(file, n.toInt(), 1001, QStringLiteral("山田商店"), n.toInt() * 100);
            file.execSQL("INSERT INTO kvo_bangou VALUES(15, 'd')");
            file.execSQL(
                "INSERT INTO kokyaku(kcode, kname1, keisyou, hasuu, zeisyori, sime, kzan, szan, kaisi) "
                "VALUES(1001, '山田商店', '様', 0, 0, 20, 0, 0, 0), "
                "(1002, '鈴木工業', '御中', 0, 0, 31, 0, 0, 0)");
            file.execSQL("INSERT INTO kokyaku_bangou VALUES(1003, 'd')");
        });
        {
            const testing_support::ScriptedDialogs closing({6, 7});
            EXPECT_TRUE(w->close());
        }
        w.w.reset();
        QDirIterator it(w.folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(w.folder.size());
            if (it.fileInfo().isDir()) {
                folders_ << name;
                continue;
            }
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            files_.insert(name, f.readAll());
        }
        EXPECT_TRUE(files_.contains("Tamv.tvd"));
        EXPECT_TRUE(files_.contains("SET2.ixi"));
        EXPECT_TRUE(files_.contains("SEIKYUU.ixi"));
        EXPECT_TRUE(files_.contains("PRINT.ixi"));
        EXPECT_TRUE(files_.contains("CNT.ixi"));
    }
    QStringList folders_;
    QMap<QString, QByteArray> files_;
};

// A start and its close, with what the start left to be checked.
// Every run's world lies in the same folder, so that the notices that
// name it read the same in every run.
struct StartWorld {
    struct Home {
        QString root;
        QString path() const { return root; }
    } home;
    QString folder;
    QString db; // where the database lies
    bool shared = false;
    bool wentOn = false;
    bool closed = false;
    QString dbPath;      // the database the start worked on
    bool opened = false; // the window holds that database open
    // What the start took from its settings files (SET2.ixi, SEIKYUU.ixi,
    // PRINT.ixi for the new slip's figures).
    QString settings;

    StartWorld(const QString& root, bool onShare) : home{root}, folder(root + "s/"), shared(onShare) {
        QDir(root).removeRecursively();
        const Template& made = Template::get();
        qputenv("MIRUSOKA_HOME", folder.toUtf8());
        QDir().mkpath(folder);
        db = folder + "Tamv.tvd";
        if (shared) {
            QDir().mkpath(home.path() + "share");
            db = home.path() + "share/Tamv.tvd";
        }
        made.copyTo(folder, db);
        if (shared) platform::writeLinesCp932(folder + "NETWORK.ixi", {"[NETWORK]=" + db});
        // A wait for a lock or a busy database is not what fails: the fault
        // fails one operation, and the next try is the one after it.
        mainwindow::TMIRUSOKA::startupBusyWaitMs = 200;
        mainwindow::TMIRUSOKA::unfinishedRestoreWaitMs = 200;
    }
    ~StartWorld() {
        mainwindow::TMIRUSOKA::startupBusyWaitMs = 30000;
        mainwindow::TMIRUSOKA::unfinishedRestoreWaitMs = 30000;
        QDir(home.root).removeRecursively();
    }

    // The start as the program makes it, then the close as a person makes
    // it.
    void startAndClose() {
        auto w = std::make_unique<mainwindow::TMIRUSOKA>();
        w->FormActivate();
        wentOn = !w->endsWithoutClosing() && !w->CREATE_FLG && !w->KIDOU_ERR;
        dbPath = w->DB_PATH;
        opened = w->DB && w->DB->path() == dbPath;
        settings = QStringLiteral("掛率%1 Pin%2 INS%3 納品書%4 請求書%5 内税%6 端数%7")
                       .arg(w->KAKERITU->text())
                       .arg(w->PIN)
                       .arg(w->INS_MODE)
                       .arg(w->NOUHIN->isChecked())
                       .arg(w->SEIKYUU->isChecked())
                       .arg(w->UTIZEI->isChecked())
                       .arg(w->HASUU);
        closed = w->close();
        w.reset();
    }
};

StartWorld& startWorld(void* p) {
    return *static_cast<StartWorld*>(p);
}

// Every database file under the folder, its backups' folder included: a
// database moved aside counts as much as one made.
QStringList databasesUnder(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(".tvd") || path.contains("Tamv")) found << path.mid(root.size());
    }
    found.sort();
    return found;
}

const QString kClose = QStringLiteral("終了します。");

QString checkStart(StartWorld& s, const Said& said, const std::string& when) {
    // Told why the share was not reached, the person chose (every box is
    // answered no) to work on this computer's own data: a folder without
    // a database is then offered a new one, which they decline.
    const bool choseLocal = std::any_of(said.notices.cbegin(), said.notices.cend(), [](const QString& n) {
        return n.startsWith(QStringLiteral("ネットワーク接続ができませんでした。"));
    });
    // Nothing else offers to initialise a database that is there.
    for (const QString& n : said.notices) {
        if (choseLocal) break;
        EXPECT_FALSE(n.startsWith(QStringLiteral("データが存在しません！")) ||
                     n.startsWith(QStringLiteral("初期化します。")) ||
                     n.contains(QStringLiteral("初期化しますか？")))
            << when << ": " << n.toStdString();
    }
    // No database made, moved or removed, wherever it was looked for.
    // One made in the settings folder for the person who chose it, left
    // empty when they declined to initialise it, is theirs.
    const QString where = s.db.mid(s.home.path().size());
    QStringList databases = databasesUnder(s.home.path());
    const QString local = s.folder.mid(s.home.path().size()) + QStringLiteral("Tamv.tvd");
    if (choseLocal && databases.contains(local) && local != where) {
        EXPECT_EQ(value(s.folder + "Tamv.tvd", "SELECT COUNT(*) FROM sqlite_master"), "0") << when;
        databases.removeAll(local);
    }
    EXPECT_EQ(databases, QStringList{where}) << when;
    EXPECT_EQ(
        afterwards(s.db, "SELECT group_concat(num, ',') FROM (SELECT num FROM kvo1 ORDER BY num)", when),
        kSlips.join(','))
        << when;
    EXPECT_EQ(
        value(s.db, "SELECT group_concat(num || ':' || skin, ',') FROM (SELECT * FROM kvo2 ORDER BY num)"),
        "12:1200,13:1300,14:1400")
        << when;
    EXPECT_EQ(value(s.db, "SELECT group_concat(kcode, ',') FROM (SELECT kcode FROM kokyaku ORDER BY kcode)"),
              "999,1001,1002")
        << when;
    // The share stays named whatever became of the start.
    if (s.shared) {
        EXPECT_TRUE(QFile::exists(s.folder + "NETWORK.ixi")) << when;
    }
    if (s.wentOn) {
        EXPECT_EQ(s.dbPath, s.db) << when;
        EXPECT_TRUE(said.says(kClose)) << when;
        EXPECT_TRUE(s.closed) << when;
    } else {
        // A start that ended said why.
        EXPECT_FALSE(said.notices.isEmpty()) << when << ": the start ended saying nothing";
        EXPECT_TRUE(s.closed) << when;
    }
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(s.wentOn)
        .arg(s.closed)
        .arg(s.dbPath == s.db)
        .arg(s.opened)
        .arg(s.settings);
}

Action start(bool onShare) {
    static const TempFolder base;
    const QString root = base.path() + (onShare ? "network/" : "local/");
    Action a;
    a.name = onShare ? "a start on a share" : "a start";
    a.known = {{false, int(platform::FileOp::Look), 0,
                "a look at USED_TIME.ixi that could not tell has the start write it anew",
                QStringLiteral("USED_TIME.ixi")},
               engineOpenCause()};
    const QString backup = QStringLiteral("バックアップを開始します。\r\n\r\n『 ") + root +
                           QStringLiteral("s/ 』 → 『 BACKUP 』 フォルダに保存します。");
    a.quiet = {kClose, backup};
    // Yes to the close, no to the backup; told that the share could not be
    // reached, the person works on this computer's data, and declines to
    // make a database anew.
    a.replies = {
        {kClose, 6},
        {backup, 7},
        {QStringLiteral("ネットワーク接続ができませんでした。"), 7, QStringLiteral("\r\n\r\n終了しますか？")},
        {QStringLiteral("データが不正です。\r\n\r\n初期化しますか？"), 7},
        {QStringLiteral("初期化します。\r\n\r\n『 リストア 』を実行する場合は起動後に"
                        "『 設定 』でリストアを実行してください。\r\n\r\nよろしいですか？"),
         7}};
    a.prepare = [root, onShare] {
        return std::shared_ptr<void>(std::make_shared<StartWorld>(root, onShare));
    };
    a.home = [](void* p) { return startWorld(p).home.path(); };
    a.act = [](void* p) { startWorld(p).startAndClose(); };
    // Started on the database named, held open, with the settings its
    // files hold; closed when asked.
    a.done = QStringLiteral("1 1 1 1 掛率80 Pin1 INS0 納品書1 請求書1 内税1 端数2");
    a.check = [](void* p, const Said& said, const std::string& when) {
        return checkStart(startWorld(p), said, when);
    };
    return a;
}

Action localStart() {
    return start(false);
}
Action shareStart() {
    return start(true);
}

} // namespace

class TheStartSweep : public ::testing::TestWithParam<SweepPart> {};

TEST_P(TheStartSweep, KeepsTheDatabaseAndNamesTheCause) {
    sweep(GetParam().make(), GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(Actions, TheStartSweep,
                         ::testing::ValuesIn(partsOf({{"start", &localStart, 6},
                                                      {"start_on_a_share", &shareStart, 6}})),
                         [](const ::testing::TestParamInfo<SweepPart>& info) { return info.param.name(); });
