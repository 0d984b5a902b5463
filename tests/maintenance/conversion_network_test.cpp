// The conversion window's own state (its sizes in "FSHELL.ixi", selecting
// files of a kind) and its network path commands: the settings file, the
// copies into the shared folder, and two installations saving on it.
#include "app/conversion_link.h"
#include "controls/window_state.h"
#include "lock_held_elsewhere.h"
#include "lookup/fake_slip_window.h"
#include "maintenance/data_maintenance.h"
#include "maintenance/network_path.h"
#include "maintenance/tfshell.h"
#include "mainwindow/window_fixture.h"
#include "platform/file_faults.h"
#include "platform/text_codec.h"
#include "store/lock_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <sys/stat.h>
#include <unistd.h>

using maintenance::TFSHELL;
using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;
using window_fixture::StartedWindow;
using window_fixture::value;

namespace {

// What the window asked of the slip, for the tests that only browse.
struct NoSlip : maintenance::SlipImportTarget {
    // Counters rather than flags, so a test can tell that the program was asked to end exactly
    // once, or not at all.
    int ends = 0, partsForgotten = 0;
    // The databases a copy was guarded on; a copy registered on them when
    // set.
    QStringList guarded;
    // Left empty, the guard lets the copy run. Setting it before the command plays a second
    // installation that is using the target database.
    std::optional<store::RegisteredCopy> registered;
    void putSlip(const maintenance::OldSlip&) override {}
    int slipTaxMode() const override { return 0; }
    int slipRounding() const override { return 0; }
    void setConverting(bool) override {}
    QString customerKey() const override { return {}; }
    QString registerCustomer() override { return {}; }
    void setCustomerCode(const QString&) override {}
    void defaultClosingDay() override {}
    std::optional<maintenance::SlipSaved> refusal() override { return std::nullopt; }
    maintenance::SlipSaved saveAsNew() override { return maintenance::SlipSaved::Failed; }
    void forgetPartsWindow() override { ++partsForgotten; }
    void endProgram() override { ++ends; }
    // Stands in for the guard around replacing a database: the work runs only when nobody else is
    // registered. A refusal fills in who it is and returns false without having called the work,
    // so the target must still hold its old bytes afterwards.
    bool whileNoOtherUser(const QString& path, const std::function<void()>& work,
                          store::RegisteredCopy* other) override {
        // Noted before the outcome is decided, so a refused copy leaves its path here as well and
        // a test can check which file was guarded.
        guarded << path;
        if (registered) {
            *other = *registered;
            return false;
        }
        work();
        return true;
    }
};

struct Browsing {
    lookup_fixture::FakeSlipWindow main;
    NoSlip slip;
    std::unique_ptr<TFSHELL> s;
    explicit Browsing(const std::function<void(const QString&)>& prepare = nullptr) : main(prepare) {
        s = std::make_unique<TFSHELL>(main, slip);
        s->show();
        // Called by hand after show. Closing writes the sizes only for a window that has been
        // activated, so the tests of the written file depend on this call.
        s->FormActivate();
    }
    TFSHELL* operator->() const { return s.get(); }
};

// ---------------------------------------------------------------- sizes

struct SizeCase {
    // Doubles as the source of the generated test name and as the text printed for a failing row,
    // so it has to differ from row to row.
    const char* what;
    QStringList file;
    // Expected results, not input: the outer width with the frame counted in, and the first
    // splitter pane, which holds the tree.
    int width, tree;
    std::array<int, 4> columns;
};
// GoogleTest finds this by argument lookup. Without it a failing row would be printed as raw
// bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.what;
}

class ConversionSizes : public ::testing::TestWithParam<SizeCase> {};

// Writes the row's lines as "FSHELL.ixi", builds the window without showing it and compares what
// it took from them. The settings are therefore applied during construction, before any
// activation.
TEST_P(ConversionSizes, AreReadAsTheWindowTakesThem) {
    const SizeCase& c = GetParam();
    ScriptedDialogs dialogs;
    lookup_fixture::FakeSlipWindow main(
        [&](const QString& folder) { writeBytes(folder + "FSHELL.ixi", cp932Lines(c.file)); });
    // The main window's width is the lower bound for this one: with 500 here, a stored [WIDTH] of
    // 400 comes out as 500, while 600 and 700 are kept.
    main.frame = QRect(0, 0, 500, 400);
    NoSlip slip;
    // Measured as made, before a window manager frames it.
    TFSHELL s(main, slip);
    // A widget's width() leaves out the window frame, but the stored width counts it, so the
    // frame's share is added before comparing.
    EXPECT_EQ(s.width() + controls::frameExtent(&s).width(), c.width);
    EXPECT_EQ(s.splitter->sizes().value(0), c.tree);
    EXPECT_EQ(s.columnWidths, c.columns);
    // A click in the tree puts the widths back.
    s.LV1->setColumnWidth(0, 10);
    // The column was just squeezed to 10, so getting back to the row's first width shows that the
    // click applies columnWidths again and does not keep what the view had.
    s.TV1Click();
    EXPECT_EQ(s.LV1->columnWidth(0), c.columns[0]);
}

// The rows sit on both sides of each limit. A tree width of 301 is taken, while 300 falls back to
// 318. Column widths of 251 and 51 are taken, while 50 and the unreadable "abc" leave their
// columns at 85 and 100. A width of 50000 is cut to the work area, which is asked for at run time
// because it depends on the screen.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionSizes,
    ::testing::Values(
        SizeCase{"narrower than the main window", {"[WIDTH]=400"}, 500, 318, {320, 90, 85, 100}},
        SizeCase{"wider", {"[WIDTH]=700", "[TV1_WIDTH]=301"}, 700, 301, {320, 90, 85, 100}},
        SizeCase{"wider than the screen",
                 {"[WIDTH]=50000"},
                 controls::workAreaSize().width(),
                 318,
                 {320, 90, 85, 100}},
        SizeCase{
            "a tree of 300 is ignored", {"[WIDTH]=600", "[TV1_WIDTH]=300"}, 600, 318, {320, 90, 85, 100}},
        SizeCase{
            "columns above their least",
            {"[WIDTH]=600", "[LV1_0_WIDTH]=251", "[LV1_1_WIDTH]=51", "[LV1_2_WIDTH]=50", "[LV1_3_WIDTH]=abc"},
            600,
            318,
            {251, 51, 85, 100}}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// Runs the full circle: choose a folder, close, look at the written lines, then give the same
// bytes to a second window and see it open on that folder.
TEST(ConversionSizesWritten, ClosingWritesTheFileWithTheFolder) {
    TempFolder shown;
    ScriptedDialogs dialogs;
    Browsing b;
    b->selectFolder(shown.path());
    b->close();
    const QByteArray file = readBytes(b.main.folder + "FSHELL.ixi");
    const QList<QByteArray> lines = file.split('\n');
    // split() also returns what follows the last line feed, so ten lines that each end in one make
    // eleven pieces. Asserted, because the indexes 4 and 9 below would otherwise read past the
    // list.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[4].startsWith("[TV1_WIDTH]="));
    // Splitting at the line feed leaves the carriage return on the piece, hence the "\r". The path
    // is compared in its cleaned form and in CP932, the encoding of the file.
    EXPECT_EQ(lines[9], platform::toCp932("[DIR]=" + QDir::cleanPath(shown.path())) + "\r");
    // The next window opens on that folder.
    Browsing again([&](const QString& folder) { writeBytes(folder + "FSHELL.ixi", file); });
    EXPECT_EQ(again->listedFolder(), QDir::cleanPath(shown.path()));
}

// Closes a window that was built but neither shown nor activated. Its sizes were never settled on
// a screen, and the settings folder must stay without a file.
TEST(ConversionSizesWritten, AWindowNeverActivatedWritesNothing) {
    ScriptedDialogs dialogs;
    lookup_fixture::FakeSlipWindow main;
    NoSlip slip;
    {
        TFSHELL s(main, slip);
        s.close();
    }
    EXPECT_FALSE(QFileInfo::exists(main.folder + "FSHELL.ixi"));
}

// ---------------------------------------------------------------- selecting

TEST(ConversionSelect, EachKindSelectsItsFilesAndCountsThem) {
    // Near misses stand beside the real names: "c.4190" and "d.419.bak" only contain the slip
    // ending, "x.LST.txt" ends differently and "myBUHIN.LST" does not begin with the list's name.
    // "bumon1.lst" beside "BUHIN1_1.LST" shows that letter case does not matter, and "DIRS.INI"
    // that not every .INI file counts as a setting.
    TempFolder dir;
    for (const char* name : {"a.419", "b.321", "c.4190", "d.419.bak", "print.ini", "DIRS.INI", "KEIJO.PRN",
                             "tanto.lst", "bumon1.lst", "BUHIN1_1.LST", "x.LST.txt", "myBUHIN.LST"})
        writeBytes(dir.file(name), "x");
    struct Case {
        TFSHELL::Kind kind;
        QStringList selected;
    };
    // One scripted answer for each of the three count messages that the loop brings up.
    ScriptedDialogs dialogs({6, 6, 6});
    Browsing b;
    b->selectFolder(dir.path());
    for (const Case& c : {Case{TFSHELL::Kind::OldSlips, {"a.419", "b.321"}},
                          Case{TFSHELL::Kind::Settings, {"KEIJO.PRN", "print.ini", "tanto.lst"}},
                          Case{TFSHELL::Kind::PartsLists, {"BUHIN1_1.LST", "bumon1.lst"}}}) {
        // Nothing is cleared between the kinds, so an exact match here also shows that a new
        // selection replaces the one before it and does not add to it.
        b->selectAll(c.kind);
        EXPECT_EQ(b->selectedFiles(), c.selected);
    }
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"2 件選択しました。", "3 件選択しました。", "2 件選択しました。"}));
    // Run while the parts lists are still selected, so the empty result comes from this command.
    b->N2Click();
    EXPECT_TRUE(b->selectedFiles().isEmpty());
}

// ---------------------------------------------------------------- network path

const QString kSetupQuestion =
    "この設定を行う前に、共有フォルダの設定をしておく必要があります。\r\n\r\n"
    "共有フォルダの設定が出来ない場合はインターネットなどで調べて設定してください。\r\n\r\n"
    "共有フォルダの設定方法のお問い合わせにはお答えできません。\r\n\r\n"
    "『 共有フォルダのパス設定を行います。 』";
// Shared by setting and removing the path, since both end the program and take effect at the next
// start.
const QString kSet =
    "設定しました。\r\n\r\n次回『 MIRUSOKA請求書2014 』起動時から設定が反映されます。\r\n\r\n終了します。";

struct PathCase {
    const char* what;
    // Chooses the command: N8Click writes the database path and the parts path, N6Click the
    // database path alone.
    bool shareParts;
    // The complete file expected afterwards, with "<f>" standing for the share, whose path is
    // known only once the test has made it.
    QStringList file;
};
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.what;
}

class NetworkPath : public ::testing::TestWithParam<PathCase> {};

// Starts from a file that already names another database and another parts folder. As the whole
// file is compared, the row without the parts also proves that the old [BUHIN_PATH] line is
// dropped and not carried over.
TEST_P(NetworkPath, IsWrittenAndTheProgramEnds) {
    TempFolder share;
    // The temporary folder's path ends in a slash. The window's messages and the written paths use
    // the cleaned form without it, so the expected texts are built from that.
    const QString folder = QDir::cleanPath(share.path());
    ScriptedDialogs dialogs({6, 6, 6});
    Browsing b([](const QString& f) {
        writeBytes(f + "NETWORK.ixi", cp932Lines({"[NETWORK]=/old/Tamv.tvd", "[BUHIN_PATH]=/old/"}));
    });
    b->selectFolder(folder);
    GetParam().shareParts ? b->N8Click() : b->N6Click();
    QStringList expected = GetParam().file;
    // For a share at /tmp/x, "[NETWORK]=<f>/Tamv.tvd" becomes "[NETWORK]=/tmp/x/Tamv.tvd".
    expected.replaceInStrings("<f>", folder);
    EXPECT_EQ(readBytes(b.main.folder + "NETWORK.ixi"), cp932Lines(expected));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{kSetupQuestion,
                           "[ " + folder +
                               (GetParam().shareParts ? " ] にパスと部品共有を設定します。"
                                                      : " ] にパスを設定します。"),
                           kSet}));
    // The message promises that the program ends. The window has to ask for that once and also be
    // closed itself, as the next check shows.
    EXPECT_EQ(b.slip.ends, 1);
    EXPECT_FALSE(b->isVisible());
    // The probe left nothing behind.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetworkPath,
    ::testing::Values(PathCase{"without the parts", false, {"[NETWORK]=<f>/Tamv.tvd"}},
                      PathCase{"with the parts", true, {"[NETWORK]=<f>/Tamv.tvd", "[BUHIN_PATH]=<f>/"}}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

struct RefusedPath {
    const char* what;
    // A function and not a string, because the folder lies under a temporary root that exists only
    // while the test runs.
    std::function<QString(const TempFolder& root)> folder;
    QString notice;
};
void PrintTo(const RefusedPath& c, std::ostream* os) {
    *os << c.what;
}

class NetworkPathRefused : public ::testing::TestWithParam<RefusedPath> {};

// Each row's folder really exists and is really selected, so the refusal can only come from the
// check on its path. A refusal must leave no file, must not end the program and must keep the
// window open.
TEST_P(NetworkPathRefused, WritesNothing) {
    TempFolder root;
    const QString folder = GetParam().folder(root);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Set for every row, though only the first row's folder lies beneath it. The other two are
    // refused for their names.
    qputenv("programfiles", (root.path() + "Program Files").toUtf8());
    ScriptedDialogs dialogs({6, 6});
    Browsing b;
    b->selectFolder(folder);
    // Without this check a folder the tree failed to open would leave another one selected, and
    // the test would judge the wrong path.
    ASSERT_EQ(b->listedFolder(), QDir::cleanPath(folder));
    b->N6Click();
    // The variable belongs to the whole process, so it is taken away as soon as the command has
    // read it.
    qunsetenv("programfiles");
    EXPECT_EQ(dialogs.messages().last(), GetParam().notice);
    EXPECT_FALSE(QFileInfo::exists(b.main.folder + "NETWORK.ixi"));
    EXPECT_EQ(b.slip.ends, 0);
    EXPECT_TRUE(b->isVisible());
}

// The settings file is made of lines in CP932. A line feed in the name would cut the path in two,
// and U+1F4C1 has no CP932 code, so neither folder could be read back from the file as it was
// chosen.
INSTANTIATE_TEST_SUITE_P(
    Table, NetworkPathRefused,
    ::testing::Values(RefusedPath{"inside program files",
                                  [](const TempFolder& r) { return r.path() + "Program Files/share"; },
                                  "その場所は設定できません。"},
                      RefusedPath{"a line feed in the name",
                                  [](const TempFolder& r) { return r.path() + "a\nb"; },
                                  "その場所は設定できません。"},
                      RefusedPath{"a name the file cannot hold",
                                  [](const TempFolder& r) { return r.path() + "共有\U0001F4C1"; },
                                  "その場所は設定できません。"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

TEST(NetworkPathRefusedFolder, ProgramFilesItselfIsNotRefused) {
    TempFolder root;
    // The variable is given without its closing slash, as such paths usually are. With /tmp/x in
    // it, "/tmp/x/" is not inside, while "/tmp/x/x" is.
    qputenv("programfiles", root.path().chopped(1).toUtf8());
    EXPECT_FALSE(maintenance::insideProgramFiles(root.path()));
    EXPECT_TRUE(maintenance::insideProgramFiles(root.path() + "x"));
    qunsetenv("programfiles");
}

TEST(NetworkPathRefusedFolder, AFolderThatTakesNoFileIsToldSo) {
    TempFolder root;
    QDir().mkpath(root.file("ro"));
    testing_support::SealedFolder sealed(root.file("ro"));
    // Permission bits do not stop every account, root above all. Where sealing had no effect the
    // write would succeed, so the test is skipped and does not fail.
    if (!sealed.sealed()) GTEST_SKIP() << "no way to make a folder read-only here";
    ScriptedDialogs dialogs({6, 6, 6});
    Browsing b;
    b->selectFolder(root.file("ro"));
    b->N6Click();
    // The notice carries the system's own words for EACCES, so the user sees why the trial write
    // failed, followed by the advice on sharing rights.
    EXPECT_EQ(dialogs.messages().last(),
              "その場所は書き込みができませんでした。\r\n" + platform::errnoWords(EACCES, true) +
                  "\r\n\r\n"
                  "そのフォルダ以下の共有設定は『 読み込み・書き込み 』を許可する必要があります。");
    EXPECT_FALSE(QFileInfo::exists(b.main.folder + "NETWORK.ixi"));
}

// Runs with and without the file and expects the same messages and the same end both times: a file
// that is already missing counts as removed.
TEST(NetworkPathRemove, EndsAlsoWithoutAFile) {
    for (bool present : {true, false}) {
        ScriptedDialogs dialogs({6, 6});
        Browsing b([present](const QString& f) {
            if (present) writeBytes(f + "NETWORK.ixi", cp932Lines({"[NETWORK]=/x/Tamv.tvd"}));
        });
        b->N7Click();
        EXPECT_FALSE(QFileInfo::exists(b.main.folder + "NETWORK.ixi"));
        EXPECT_EQ(dialogs.messages(), (QStringList{"ネットワークPATHの設定を削除します。", kSet}));
        EXPECT_EQ(b.slip.ends, 1);
    }
}

// Said removed only when the name is gone: a link goes as itself, its
// target untouched; a folder, or any entry the removal could not take (a
// dangling link too), is said not removed and the program goes on.
TEST(NetworkPathRemove, IsSaidDoneOnlyWhenTheNameIsGone) {
    using testing_support::Shape;
    const QByteArray theirs = cp932Lines({"[NETWORK]=/x/Tamv.tvd"});
    // Each kind of entry is tried with a working and with a failing removal, so that neither the
    // kind nor the system's answer alone decides what is said.
    for (const bool removalFails : {false, true}) {
        for (const Shape shape : testing_support::kShapes) {
            SCOPED_TRACE(std::string(testing_support::shapeName(shape)) +
                         (removalFails ? ", the removal failing" : ""));
            // Holds the targets of the links, away from the settings folder, so that a removal
            // which followed a link would show up here.
            TempFolder outside;
            ScriptedDialogs dialogs({6, 6});
            Browsing b([&](const QString& f) {
                testing_support::makeShape(shape, f + "NETWORK.ixi", theirs, outside);
            });
            const QStringList outsideBefore = testing_support::entriesUnder(outside.path());
            if (removalFails)
                platform::setFileOpHook([](platform::FileOp op) { return op != platform::FileOp::Remove; });
            b->N7Click();
            platform::setFileOpHook({});
            // A folder is never taken, even when removals work. A link to a file goes when they
            // work and stays when they fail.
            const bool gone = !removalFails && shape != Shape::Folder;
            const QFileInfo left(b.main.folder + "NETWORK.ixi");
            // exists() follows links and is false for a dangling one, so isSymLink() is asked too.
            // Otherwise a dangling link that was left in place would pass as removed.
            EXPECT_EQ(left.exists() || left.isSymLink(), !gone);
            EXPECT_EQ(dialogs.messages(), (QStringList{"ネットワークPATHの設定を削除します。",
                                                       gone ? kSet : QString("削除できませんでした。")}));
            EXPECT_EQ(b.slip.ends, gone ? 1 : 0);
            // Compares the entries outside with those from before the click: removing a link or a
            // second name must not take its target along.
            EXPECT_EQ(testing_support::entriesUnder(outside.path()), outsideBefore);
            // These two shapes lead to a real file outside, so its content can be compared as well
            // as its presence.
            if (shape == Shape::LinkToFile || shape == Shape::SecondName) {
                EXPECT_EQ(readBytes(outside.file("NETWORK.ixi.theirs")), theirs);
            }
        }
    }
}

// ---------------------------------------------------------------- copying the data

QString copyQuestion(const QString& folder, bool parts) {
    // The closing words tell the two commands apart: PATH2Click takes the parts lists along,
    // PATH1Click copies the database alone.
    return "現在のデータを\r\n\r\n[ " + folder + " ]\r\n\r\n" +
           (parts ? "へコピーします。 (部品データも含む)" : "へコピーします。 (部品データは除く)");
}

// "KEISYOU.LST" is there as a counterexample: it ends in .LST and lies in the same folder but is
// no parts list, so it must stay behind.
TEST(CopyData, TheDatabaseAndThePartsListsGoIntoTheFolder) {
    TempFolder share;
    const QString folder = QDir::cleanPath(share.path());
    ScriptedDialogs dialogs({6, 6});
    Browsing b([](const QString& f) {
        writeBytes(f + "BUHIN1_1.LST", cp932Lines({"1,,品"}));
        writeBytes(f + "KEISYOU.LST", cp932Lines({"様"}));
    });
    // Written through the connection the main window holds open, so the copy has to contain what
    // that connection has stored while the database is in use.
    b.main.db->execSQL("INSERT INTO kvo1(num, name1) VALUES(5, '移す伝票')");
    b->selectFolder(folder);
    b->PATH2Click();
    EXPECT_EQ(dialogs.messages(), (QStringList{copyQuestion(folder, true), "コピーしました。"}));
    // Even with no database in the share yet, the copy runs under the guard, with the target
    // file's path and not the source's.
    EXPECT_EQ(b.slip.guarded, QStringList{folder + "/Tamv.tvd"});
    EXPECT_EQ(value(share.file("Tamv.tvd"), "SELECT name1 FROM kvo1"), "移す伝票");
    EXPECT_EQ(readBytes(share.file("BUHIN1_1.LST")), cp932Lines({"1,,品"}));
    EXPECT_FALSE(QFileInfo::exists(share.file("KEISYOU.LST")));
    // The copies show in the list.
    EXPECT_TRUE(b->listedFiles().contains("Tamv.tvd"));
}

TEST(CopyData, ADatabaseThereIsReplacedOnlyWhenTheUserSaysSo) {
    TempFolder share;
    const QString folder = QDir::cleanPath(share.path());
    window_fixture::createCurrentSchema(share.file("Tamv.tvd"));
    store::SqliteDatabase(share.file("Tamv.tvd"))
        .execSQL("INSERT INTO kvo1(num, name1) VALUES(1, '共有の伝票')");
    const QString replaceQuestion = "[ " + folder +
                                    "/Tamv.tvd ] にはデータベースがあります。\r\n\r\n"
                                    "このデータベースを現在のデータで置き換えますか？";
    {
        // The second answer, 7, declines the replacement. The share's own slip must then still be
        // there.
        ScriptedDialogs dialogs({6, 7});
        Browsing b;
        b->selectFolder(folder);
        b->PATH1Click();
        EXPECT_EQ(dialogs.messages(), (QStringList{copyQuestion(folder, false), replaceQuestion}));
        ASSERT_EQ(platform::DialogScript::records().size(), 2);
        // The replacing question comes up with its "no" preselected, so that a hasty Enter does
        // not overwrite a shared database.
        EXPECT_EQ(platform::DialogScript::records().at(1).request.defaultNo, 1);
        EXPECT_EQ(value(share.file("Tamv.tvd"), "SELECT name1 FROM kvo1"), "共有の伝票");
    }
    // The same steps again with every question accepted: the copy, the replacement, and the
    // closing message.
    ScriptedDialogs dialogs({6, 6, 6});
    Browsing b;
    b.main.db->execSQL("INSERT INTO kvo1(num, name1) VALUES(2, 'こちらの伝票')");
    b->selectFolder(folder);
    b->PATH1Click();
    EXPECT_EQ(dialogs.messages().last(), "コピーしました。");
    // group_concat joins the names of all rows with commas. One bare name therefore proves that
    // the database was replaced: a merge would also list the slip the share held before.
    EXPECT_EQ(value(share.file("Tamv.tvd"), "SELECT group_concat(name1) FROM kvo1"), "こちらの伝票");
}

// A database there that has a second name, or is a link, is another
// file's: the copy is refused before anything is asked, named, and that
// file keeps its bytes.
TEST(CopyData, NotIntoADatabaseThatReachesAnotherFile) {
    // Both ways for one file to appear in the share while belonging elsewhere. A hard link looks
    // like an ordinary file and is told only by its link count, a symbolic link by its type.
    for (const bool hardLink : {true, false}) {
        TempFolder share, elsewhere;
        const QString folder = QDir::cleanPath(share.path());
        window_fixture::createCurrentSchema(elsewhere.file("Tamv.tvd"));
        const QByteArray before = readBytes(elsewhere.file("Tamv.tvd"));
        if (hardLink)
            ASSERT_TRUE(::link(QFile::encodeName(elsewhere.file("Tamv.tvd")).constData(),
                               QFile::encodeName(share.file("Tamv.tvd")).constData()) == 0);
        else
            ASSERT_TRUE(QFile::link(elsewhere.file("Tamv.tvd"), share.file("Tamv.tvd")));
        ScriptedDialogs dialogs({6, 6});
        Browsing b;
        b.main.db->execSQL("INSERT INTO kvo1(num, name1) VALUES(5, '移す伝票')");
        b->selectFolder(folder);
        b->PATH1Click();
        const QString why =
            hardLink ? "別の名前（ハードリンク）を持つファイルです" : "別の場所へのリンクです";
        // The list is exact: after the copy question comes the refusal, with no question about
        // replacing in between.
        EXPECT_EQ(dialogs.messages(),
                  (QStringList{copyQuestion(folder, false), "コピーできませんでした。\r\n\r\n" + folder +
                                                                "/Tamv.tvd\r\nファイルを開けません（" + why +
                                                                "）。"}));
        // Read at the file's own place, since a write through either kind of link would have
        // changed these bytes.
        EXPECT_EQ(readBytes(elsewhere.file("Tamv.tvd")), before);
    }
}

// A database another copy of the program is registered on is not
// replaced: that copy is named, as for a restore.
TEST(CopyData, NotWhileAnotherCopyIsRegisteredOnIt) {
    TempFolder share;
    const QString folder = QDir::cleanPath(share.path());
    window_fixture::createCurrentSchema(share.file("Tamv.tvd"));
    const QByteArray before = readBytes(share.file("Tamv.tvd"));
    ScriptedDialogs dialogs({6, 6, 6});
    Browsing b;
    store::RegisteredCopy other;
    other.host = "PC-2";
    other.process = "4321";
    b.slip.registered = other;
    b->selectFolder(folder);
    b->PATH1Click();
    EXPECT_EQ(dialogs.messages().last(), maintenance::databaseInUseNotice(other, "コピー"));
    // Shows that the refusal came from the guard on the target and not from an earlier check.
    EXPECT_EQ(b.slip.guarded, QStringList{folder + "/Tamv.tvd"});
    EXPECT_EQ(readBytes(share.file("Tamv.tvd")), before);
}

TEST(CopyData, NotIntoTheFolderThatHoldsTheDatabase) {
    ScriptedDialogs dialogs({6, 6});
    Browsing b;
    const QByteArray before = readBytes(b.main.dbPath());
    // The settings folder itself is chosen, where the open database lies. Copying there would make
    // one file both source and target.
    b->selectFolder(b.main.folder);
    b->PATH1Click();
    EXPECT_EQ(dialogs.messages().last(), "同じフォルダにはコピーできません。");
    EXPECT_EQ(readBytes(b.main.dbPath()), before);
}

// Every parts list the folder holds goes, also after one was refused: a
// link, a folder at a list's name and a list that cannot be written there
// are each named once, at the end, in one notice that says what was copied,
// and no 「コピーしました。」 is said of the whole.
TEST(CopyData, EveryListGoesAndEachRefusedOneIsNamedOnceAtTheEnd) {
    TempFolder share, outside;
    const QString folder = QDir::cleanPath(share.path());
    writeBytes(outside.file("theirs.LST"), "theirs");
    // A copy there cannot be renamed over a folder.
    ASSERT_TRUE(QDir(folder).mkdir("BUHIN3_1.LST"));
    ScriptedDialogs dialogs({6, 6});
    Browsing b([&](const QString& f) {
        // Six names, three of which can be copied: "BUHIN1_1", "BUMON0" and "BUMON2". They stand
        // between the refused ones, so a copy that stopped at the first refusal would miss the
        // last two.
        writeBytes(f + "BUHIN1_1.LST", cp932Lines({"1,,品"}));
        // An ASSERT inside a lambda leaves only the lambda, not the test.
        ASSERT_TRUE(QFile::link(outside.file("theirs.LST"), f + "BUHIN1_2.LST"));
        // An ordinary source. It is refused for the folder waiting at its name in the share, so
        // the notice gives the share's path, while the other two refusals give the settings
        // folder's.
        writeBytes(f + "BUHIN3_1.LST", cp932Lines({"3,,品"}));
        writeBytes(f + "BUMON0.LST", cp932Lines({"部門"}));
        ASSERT_TRUE(QDir(f).mkdir("BUMON1.LST"));
        writeBytes(f + "BUMON2.LST", cp932Lines({"部門2"}));
    });
    b->selectFolder(folder);
    b->PATH2Click();
    const QString settings = b.main.folder;
    // One question and one notice, although three lists failed. The notice joins the refusals in
    // name order, adds the advice once because one of them was a failed write, and closes with the
    // count of lists that did go, 3.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{copyQuestion(folder, true),
                           "ネットワークの[ BUHIN1_2.LST ]をコピーきませんでした。\r\n" + settings +
                               "BUHIN1_2.LST（別の場所へのリンク）\r\n\r\n"
                               "ネットワークの[ BUHIN3_1.LST ]をコピーきませんでした。\r\n" +
                               folder + "/BUHIN3_1.LST（書き込めませんでした。" +
                               platform::errnoWords(EISDIR, true) +
                               "）\r\n\r\n"
                               "ネットワークの[ BUMON1.LST ]をコピーきませんでした。\r\n" +
                               settings +
                               "BUMON1.LST（フォルダなど、通常のファイルではないもの）\r\n\r\n"
                               "『 他のユーザーが接続 』していないか、確認してください。\r\n\r\n"
                               "データベースと部品データ 3 件はコピーしました。"}));
    EXPECT_EQ(value(share.file("Tamv.tvd"), "PRAGMA integrity_check"), "ok");
    for (const char* name : {"BUHIN1_1.LST", "BUMON0.LST", "BUMON2.LST"})
        EXPECT_EQ(readBytes(share.file(name)), readBytes(settings + name)) << name;
    // A refused source leaves nothing at all in the share, neither an empty file nor a link.
    EXPECT_FALSE(QFileInfo::exists(share.file("BUHIN1_2.LST")));
    EXPECT_FALSE(QFileInfo::exists(share.file("BUMON1.LST")));
    EXPECT_TRUE(QFileInfo(share.file("BUHIN3_1.LST")).isDir());
    EXPECT_EQ(readBytes(outside.file("theirs.LST")), "theirs");
    // Nothing of the copy's own is left beside what it made.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"BUHIN1_1.LST", "BUHIN3_1.LST", "BUMON0.LST", "BUMON2.LST", "Tamv.tvd"}));
}

// A list there that another installation is saving (its lock held) is
// not written under it: named with the advice, the others copied.
TEST(CopyData, AListWhoseLockIsHeldThereIsNotWrittenUnderIt) {
    TempFolder share;
    const QString folder = QDir::cleanPath(share.path());
    writeBytes(share.file("BUHIN1_1.LST"), cp932Lines({"1,,保存中の部品"}));
    // Takes the lock of this one list in the share, as an installation saving it would.
    // "BUHIN1_2.LST" is not covered by it and can still be copied.
    testing_support::LockHeldElsewhere saving(store::partsLock(share.path(), 1, 1));
    // If the lock were not really taken, the copy would simply succeed and the test would say
    // nothing about waiting.
    ASSERT_EQ(saving.taken(), store::LockResult::Taken);
    ScriptedDialogs dialogs({6, 6, 6});
    Browsing b([](const QString& f) {
        writeBytes(f + "BUHIN1_1.LST", cp932Lines({"1,,品"}));
        writeBytes(f + "BUHIN1_2.LST", cp932Lines({"1,,別の品"}));
    });
    b->selectFolder(folder);
    b->PATH2Click();
    const QStringList said = dialogs.messages();
    // The question, the time-out on the lock, and the notice at the end. Asserted, because the
    // checks below index into the list.
    ASSERT_EQ(said.size(), 3) << said.join("|").toStdString();
    EXPECT_EQ(said.first(), copyQuestion(folder, true));
    EXPECT_TRUE(said.at(1).startsWith("タイムアウトしました。")) << said.at(1).toStdString();
    EXPECT_EQ(said.last(), "ネットワークの[ BUHIN1_1.LST ]をコピーきませんでした。\r\n" + folder +
                               "/BUHIN1_1.LST（他のユーザーが書き込み中です）\r\n\r\n"
                               "『 他のユーザーが接続 』していないか、確認してください。\r\n\r\n"
                               "データベースと部品データ 1 件はコピーしました。");
    EXPECT_EQ(readBytes(share.file("BUHIN1_1.LST")), cp932Lines({"1,,保存中の部品"}));
    EXPECT_EQ(readBytes(share.file("BUHIN1_2.LST")), cp932Lines({"1,,別の品"}));
    // The waiting copy must not have cleared away the other side's lock after its time-out.
    EXPECT_TRUE(saving.held());
    saving.release();
}

// Refused for what stands in the parts folder alone, without a failed
// write: the advice about other users' connections is not given.
TEST(CopyData, AListRefusedAtItsSourceIsNamedWithoutTheAdviceForAFailedWrite) {
    TempFolder share, outside;
    const QString folder = QDir::cleanPath(share.path());
    writeBytes(outside.file("theirs.LST"), "theirs");
    ScriptedDialogs dialogs({6, 6});
    Browsing b([&](const QString& f) {
        // The second name makes the list in the settings folder a file that is shared with another
        // place, which is refused at the source before anything is written.
        ASSERT_TRUE(::link(QFile::encodeName(outside.file("theirs.LST")).constData(),
                           QFile::encodeName(f + "BUHIN1_1.LST").constData()) == 0);
    });
    b->selectFolder(folder);
    b->PATH2Click();
    // With no list copied, the last sentence speaks of the database alone and gives no count of 0.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{copyQuestion(folder, true),
                           "ネットワークの[ BUHIN1_1.LST ]をコピーきませんでした。\r\n" + b.main.folder +
                               "BUHIN1_1.LST（別の名前があるファイル）\r\n\r\n"
                               "データベースはコピーしました。"}));
    EXPECT_EQ(value(share.file("Tamv.tvd"), "PRAGMA integrity_check"), "ok");
    EXPECT_FALSE(QFileInfo::exists(share.file("BUHIN1_1.LST")));
}

// The folder copied into is told from the database's own, and from the
// parts folder, by what it is: the same folder reached by a link is never
// copied onto itself, and a folder whose name differs only in case is
// another folder.
struct CopyFolderCase {
    const char* what;
    // The folder chosen, beside the settings folder "s/": "s" through a
    // link ("linked"), "S", the parts folder "parts" or "Parts", or
    // "parts" through a link ("partsLink").
    const char* chosen;
    // "[BUHIN_PATH]=" as "NETWORK.ixi" spells it ("" for none), beside them.
    const char* partsPath;
    // True only where the chosen folder is the database's own. Choosing the parts folder is no
    // reason to refuse: the database still goes there and only the lists are left alone.
    bool refused;    // 「同じフォルダにはコピーできません。」
    // Says that a list is there, not that it was copied: in the parts folder it was standing all
    // along.
    bool listsThere; // the parts list stands in the folder chosen afterwards
};
void PrintTo(const CopyFolderCase& c, std::ostream* os) {
    *os << c.what;
}

class CopyDataFolders : public ::testing::TestWithParam<CopyFolderCase> {};

// Sets up the neighbouring folders and links, copies into the chosen one and checks three things:
// the message, whether the list is there, and that the original list is still the same file on
// disk.
TEST_P(CopyDataFolders, AreToldByWhatTheyAre) {
    const CopyFolderCase& c = GetParam();
    const QByteArray list = cp932Lines({"1,,品"});
    ScriptedDialogs dialogs({6, 6});
    QString root;
    Browsing b([&](const QString& settings) {
        // The parent of the settings folder. It is filled in while b is being built, so root may
        // be used only after that.
        root = QDir::cleanPath(settings + "..") + "/";
        // Needs a file system that tells letter case apart: "Parts" beside "parts", and "S" beside
        // the settings folder "s", could not be made otherwise.
        for (const char* folder : {"S", "parts", "Parts"})
            ASSERT_TRUE(QDir(root).mkdir(folder));
        ASSERT_TRUE(QFile::link(settings, root + "linked"));
        ASSERT_TRUE(QFile::link(root + "parts", root + "partsLink"));
        // The only list lies in "parts". A row without a parts path looks in the settings folder,
        // which has none, so nothing appears in the chosen folder.
        writeBytes(root + "parts/BUHIN1_1.LST", list);
        if (*c.partsPath)
            writeBytes(settings + "NETWORK.ixi", cp932Lines({"[BUHIN_PATH]=" + root + c.partsPath}));
    });
    b->selectFolder(root + c.chosen);
    const QString chosen = b->listedFolder();
    // The window keeps the name of a link and does not resolve it, so comparing path texts would
    // take "linked" and the settings folder for two places.
    ASSERT_EQ(chosen, root + c.chosen);
    const QByteArray database = readBytes(b.main.dbPath());
    struct stat listBefore {};
    ASSERT_EQ(::stat(QFile::encodeName(root + "parts/BUHIN1_1.LST").constData(), &listBefore), 0);
    b->PATH2Click();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{copyQuestion(chosen, true),
                           c.refused ? "同じフォルダにはコピーできません。" : "コピーしました。"}));
    // The source database must come through unchanged in every row, above all in the one where the
    // chosen folder leads back to it.
    EXPECT_EQ(readBytes(b.main.dbPath()), database);
    if (!c.refused) {
        EXPECT_EQ(value(chosen + "/Tamv.tvd", "PRAGMA integrity_check"), "ok");
    }
    EXPECT_EQ(QFileInfo::exists(chosen + "/BUHIN1_1.LST"), c.listsThere);
    if (c.listsThere) {
        EXPECT_EQ(readBytes(chosen + "/BUHIN1_1.LST"), list);
    }
    // The list is never written over itself.
    struct stat listAfter {};
    ASSERT_EQ(::stat(QFile::encodeName(root + "parts/BUHIN1_1.LST").constData(), &listAfter), 0);
    // Equal bytes would not show a list copied onto itself. A copy renamed into place would bring
    // a new inode number, so the number has to stay the same.
    EXPECT_EQ(listAfter.st_ino, listBefore.st_ino);
}

// Five spellings lead to the one folder "parts": plain, a doubled slash, dots, a climb through
// "Parts", and a link. In the last two rows the folders truly differ, so there the list is really
// copied.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyDataFolders,
    ::testing::Values(
        CopyFolderCase{"the settings folder through a link", "linked", "", true, false},
        CopyFolderCase{"a folder whose name differs only in case", "S", "", false, false},
        CopyFolderCase{"the parts folder itself", "parts", "parts", false, true},
        CopyFolderCase{"the parts folder by a doubled slash", "parts", "parts//", false, true},
        CopyFolderCase{"the parts folder by a dot", "parts", "./parts/.", false, true},
        CopyFolderCase{"the parts folder by a climb back", "parts", "Parts/../parts", false, true},
        CopyFolderCase{"the parts folder named through a link", "parts", "partsLink", false, true},
        CopyFolderCase{"the parts folder chosen through a link", "partsLink", "parts", false, true},
        CopyFolderCase{"another folder than the parts folder", "S", "parts", false, true},
        CopyFolderCase{"a parts folder whose name differs only in case", "Parts", "parts", false, true}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// ---------------------------------------------------------------- two installations

TEST(SharedFolder, TwoInstallationsSaveTheirSlipsIntoOneDatabase) {
    TempFolder share;
    const QString folder = QDir::cleanPath(share.path());
    TempFolder homeA, homeB;
    // The first copies its data into the share and points itself at it.
    const QString a = window_fixture::settingsFolderWithDatabase(homeA);
    {
        // Five answers: two for the copy (its question and the closing message) and three for the
        // path (the setup question, the folder, and the notice that it is set).
        ScriptedDialogs dialogs({6, 6, 6, 6, 6});
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        app::MainSlipImport target(w);
        TFSHELL s(w, target);
        s.show();
        s.FormActivate();
        s.selectFolder(folder);
        // The copy comes first, since setting the path ends the program, and at its next start
        // that path has to lead to a database.
        s.PATH1Click();
        s.selectFolder(folder);
        s.N6Click();
        EXPECT_TRUE(w.endsWithoutClosing());
    }
    // The second only points itself at the share.
    const QString b = window_fixture::settingsFolderWithDatabase(homeB);
    // Both installations get the same settings file and so the same database path. The second
    // one's own database is not used from here on.
    writeBytes(b + "NETWORK.ixi", readBytes(a + "NETWORK.ixi"));
    // Both start on the share and save a slip each.
    QStringList saved;
    // The two run one after the other: each main window is destroyed at the end of its round,
    // before the next one starts.
    for (const QString& home : {a, b}) {
        // Set before the main window is made, so that it starts with this installation's settings.
        qputenv("MIRUSOKA_HOME", home.toUtf8());
        // The one-time read test was done at an earlier start.
        writeBytes(home + "KIDOU_CHK", "\r\n");
        ScriptedDialogs dialogs({6});
        mainwindow::TMIRUSOKA w;
        w.FormActivate();
        // Checked before saving, as otherwise a slip could go into the installation's own database
        // without being noticed.
        EXPECT_EQ(w.CALL_DB_PATH(), folder + "/Tamv.tvd");
        w.NAME1->setText("共有先" + QFileInfo(home).dir().dirName());
        w.SpeedButton5Click();
        saved << w.Bangou->text();
    }
    // One slip from each round. The copied database brought none of its own, so 2 means that both
    // saves arrived in the share.
    EXPECT_EQ(value(folder + "/Tamv.tvd", "SELECT COUNT(*) FROM kvo1"), "2");
    // The second installation has to number past the slip the first one saved. The same number
    // twice would mean that it had not seen it.
    EXPECT_NE(saved.at(0), saved.at(1));
    // Completes the check above: a save that gave no number would leave an empty text, which also
    // differs from a real number.
    EXPECT_FALSE(saved.contains(QString()));
}

} // namespace
