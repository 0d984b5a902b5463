// The parts window offscreen: captions, switching between lists, writing
// them on the way out, the lock, and its settings file.
#include "lookup/tfbuhin.h"

#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/fake_slip_window.h"
#include "lookup/parts_grid.h"
#include "platform/file_faults.h"
#include "platform/settings_read.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "store/fake_lock_clock.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <memory>

using lookup::TFBUHIN;
using lookup_fixture::FakeSlipWindow;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::writeBytes;

namespace {

// Runs the parts window on real files and compares their bytes after each step. One file,
// BUHINd_c.LST, holds the list of department d and category c; the first activation loads 1_1, and
// pressing a class button first writes pending edits under a lock folder and then shows the new
// choice. Closing saves the window settings but leaves edits pending until the next switch or the
// destructor. The tests seed files before the window is built, and play another installation by
// rewriting a file or creating the lock folder themselves.
const QString kTimeout = QStringLiteral("確認|タイムアウトしました。\r\n\r\n再度、登録してください。");

QByteArray cp932(const QString& text) {
    return platform::toCp932(text);
}

// A list of rows holding an item name each, as the file has them.
QByteArray listOf(const QStringList& items) {
    // A row is its number counted from 1, an empty field, the item name and further empty fields,
    // ended by CRLF. This is the form the window writes, so the result serves both as input and as
    // expected output.
    QByteArray bytes;
    for (int i = 0; i < items.size(); ++i)
        bytes += cp932(QString::number(i + 1) + ",," + items[i] + ",,,,,,,,,\r\n");
    return bytes;
}

// The main window, and a parts window over its settings folder whose list
// locks never really wait.
struct PartsFixture {
    // Declared before the parts window so that it is destroyed after it; the parts window's
    // destructor may still write into this folder.
    FakeSlipWindow main;
    std::unique_ptr<TFBUHIN> parts;
    int pauses = 0;

    explicit PartsFixture(const std::function<void(const QString&)>& prepare = nullptr) : main(prepare) {}

    QString file(const QString& name) const { return main.folder + name; }

    // The new window is fully constructed before the assignment destroys an earlier one, so during
    // a second call both exist for a moment. References to the earlier window are dangling
    // afterwards.
    TFBUHIN& make() {
        parts = std::make_unique<TFBUHIN>(main);
        // Each sleep is counted instead of waited out, so a lock timeout takes no real time and
        // its number of attempts can be checked.
        parts->lockClock.sleepMs = [this](int) { ++pauses; };
        // A lock folder reports the current time at every look, as if its holder kept renewing it,
        // so it does not go stale. A path that is no folder gives a null time.
        parts->lockClock.stamp = [this](const QString& path) {
            return QFileInfo(path).isDir() ? QDateTime::currentDateTime() : QDateTime();
        };
        return *parts;
    }
    TFBUHIN& activated() {
        make().FormActivate();
        return *parts;
    }
    QString item(int row) const { return parts->SG2->cells(2, row); }
    // An edit as the grid reports it.
    void edit(int row, const QString& item) {
        // The cell is set first and the signal sent by hand, so the window's change flag is raised
        // just as it would be after typing.
        parts->SG2->setCells(2, row, item);
        emit parts->SG2->listChanged();
    }
    // Buttons are numbered from 1 as in the file names, while the arrays start at 0.
    void department(int n) { parts->BUMON_BTN[static_cast<size_t>(n - 1)]->click(); }
    void category(int n) { parts->BUHIN_BTN[static_cast<size_t>(n - 1)]->click(); }
    // Gives the number of the first pressed button, or 0 when none is down.
    int down(const std::array<QToolButton*, 20>& buttons) const {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) return static_cast<int>(i) + 1;
        return 0;
    }
};

TEST(PartsWindow, FirstActivationShowsDepartmentOneCategoryOne) {
    PartsFixture f([](const QString& folder) {
        writeBytes(folder + "BUHIN1_1.LST", listOf({"ボルト", "ナット"}));
        // A decoy: category numbers start at 1, so a window that loaded its list before the first
        // activation had set them could pick up a file with a 0 in its name.
        writeBytes(folder + "BUHIN1_0.LST", listOf({"never shown"}));
    });
    TFBUHIN& w = f.make();
    EXPECT_TRUE(w.KIDOU_FLG);
    EXPECT_EQ(w.BUMON_NO, 0);
    EXPECT_EQ(w.SG2->RowCount(), lookup::PartsGrid::kMinRows);
    w.FormActivate();
    EXPECT_FALSE(w.KIDOU_FLG);
    EXPECT_FALSE(w.HENKOU_FLG);
    EXPECT_EQ(w.BUMON_NO, 1);
    EXPECT_EQ(w.BUNRUI_NO, 1);
    EXPECT_EQ(f.item(1), "ボルト");
    EXPECT_EQ(f.item(2), "ナット");
    EXPECT_EQ(f.item(3), "");
    // Column 0 holds the row number even on rows without parts.
    EXPECT_EQ(w.SG2->cells(0, 30), "30");
    EXPECT_FALSE(w.SG2->editMode());
}

TEST(PartsWindow, CaptionsFromTheClassNameLists) {
    PartsFixture f([](const QString& folder) {
        // BUMON0 names the departments and BUMONn the categories of department n. A blank line
        // keeps its place, so ガス remains the fourth caption instead of moving up to the third.
        writeBytes(folder + "BUMON0.LST", cp932("電気\r\n水道\r\n\r\nガス\r\n"));
        writeBytes(folder + "BUMON1.LST", cp932("配線\r\n照明\r\n"));
        writeBytes(folder + "BUMON2.LST", cp932("配管\r\n"));
    });
    TFBUHIN& w = f.activated();
    const QStringList departments = {"電気", "水道", "", "ガス", ""};
    for (int i = 0; i < departments.size(); ++i)
        EXPECT_EQ(w.BUMON_BTN[static_cast<size_t>(i)]->text(), departments[i]) << i;
    EXPECT_EQ(w.BUHIN_BTN[0]->text(), "配線");
    EXPECT_EQ(w.BUHIN_BTN[1]->text(), "照明");
    EXPECT_EQ(w.BUHIN_BTN[2]->text(), "");

    f.department(2);
    EXPECT_EQ(w.BUHIN_BTN[0]->text(), "配管");
    EXPECT_EQ(w.BUHIN_BTN[1]->text(), "");
    // There is no BUMON3.LST, so every category caption has to be cleared; otherwise those of
    // department 2 would remain.
    f.department(3);
    for (QToolButton* b : w.BUHIN_BTN)
        EXPECT_EQ(b->text(), "");
    EXPECT_EQ(w.BUMON_BTN[0]->text(), "電気");
    f.category(4);
    EXPECT_EQ(w.BUMON_BTN[1]->text(), "水道");
}

TEST(PartsWindow, DepartmentSwitchKeepsTheCategory) {
    PartsFixture f([](const QString& folder) {
        writeBytes(folder + "BUHIN2_5.LST", listOf({"二の五"}));
        writeBytes(folder + "BUHIN4_5.LST", listOf({"四の五"}));
    });
    TFBUHIN& w = f.activated();
    // The pair becomes 2 and 5, then the department press alone makes it 4 and 5, so the file read
    // is BUHIN4_5.LST.
    f.department(2);
    f.category(5);
    EXPECT_EQ(f.item(1), "二の五");
    f.department(4);
    EXPECT_EQ(w.BUMON_NO, 4);
    EXPECT_EQ(w.BUNRUI_NO, 5);
    EXPECT_EQ(f.item(1), "四の五");
}

TEST(PartsWindow, EditedListIsWrittenOnTheWayOutAndOnlyThen) {
    // A file in a form the program does not write: rewriting it would show.
    const QByteArray odd = "1 , , a ,,,,,,,,,\r\n";
    PartsFixture f([&odd](const QString& folder) {
        writeBytes(folder + "BUHIN1_1.LST", odd);
        writeBytes(folder + "BUHIN1_2.LST", odd);
    });
    TFBUHIN& w = f.activated();
    f.category(2);
    EXPECT_EQ(readBytes(f.file("BUHIN1_1.LST")), odd) << "unchanged list not rewritten";
    f.edit(2, "追加");
    EXPECT_TRUE(w.HENKOU_FLG);
    f.department(3);
    EXPECT_FALSE(w.HENKOU_FLG);
    // The edit touched row 2, yet row 1 is normalised as well: the file is written whole from the
    // grid.
    EXPECT_EQ(readBytes(f.file("BUHIN1_2.LST")), cp932("1,,a,,,,,,,,,\r\n2,,追加,,,,,,,,,\r\n"));
    // The lock folder carries the same department and category as the file, and must be gone after
    // the write.
    EXPECT_FALSE(QFileInfo::exists(f.file("__BHN_BUSY__1_2")));
    EXPECT_EQ(f.item(1), "") << "BUHIN3_2.LST does not exist";
}

// A list whose read failed as it was shown keeps its rows, whatever a
// later read of it answers: the grid stood in for it, and what the person
// typed there is written over no file. The person is told which and why.
TEST(PartsWindow, AListThatCouldNotBeReadIsNotWrittenOver) {
    const QByteArray rows = listOf({"a", "b"});
    PartsFixture f([&rows](const QString& folder) { writeBytes(folder + "BUHIN1_1.LST", rows); });
    // Two boxes are expected, one when the read fails and one when the write is refused, hence two
    // answers.
    ScriptedDialogs dialogs({6, 6});
    int failed = 0;
    platform::setFileFaultHook([&failed](platform::FileOp op) {
        // Returning 0 lets the operation through. The failure count limits the fault to the first
        // read of this one file, so later reads reach the real contents.
        if (op != platform::FileOp::Read || platform::faultName() != "BUHIN1_1.LST" || failed > 0) return 0;
        ++failed;
        return ESTALE;
    });
    f.activated();
    platform::setFileFaultHook({});
    ASSERT_EQ(failed, 1);
    EXPECT_EQ(f.item(1), "");
    // Proves the file is readable again before the switch, so the refusal to write must come from
    // the remembered failure and not from a new one.
    ASSERT_TRUE(platform::readFileBytes(f.file("BUHIN1_1.LST")).found());
    f.edit(1, "x");
    f.category(2);
    EXPECT_EQ(readBytes(f.file("BUHIN1_1.LST")), rows);
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"[ " + f.file("BUHIN1_1.LST") + " ] を読み込めませんでした。\r\n" +
                               platform::errnoWords(ESTALE),
                           "[ " + f.file("BUHIN1_1.LST") + " ]（読み込めなかったため、上書きしません）\r\n" +
                               platform::errnoWords(ESTALE)}));
    // Shown again, the list read well is the file's, and its edits are written.
    f.category(1);
    EXPECT_EQ(f.item(1), "a");
    f.edit(1, "y");
    f.category(2);
    // Row 2 still holds b, which shows that the edit was made on the list read from the file and
    // not on the empty grid that had stood in for it.
    EXPECT_EQ(readBytes(f.file("BUHIN1_1.LST")), listOf({"y", "b"}));
}

TEST(PartsWindow, PressingTheShownCategoryWritesItsEditsThenReloads) {
    PartsFixture f([](const QString& folder) { writeBytes(folder + "BUHIN1_1.LST", listOf({"a"})); });
    TFBUHIN& w = f.activated();
    f.edit(1, "b");
    // The write has to come before the reload; in the opposite order the a in the file would
    // replace the edit.
    f.category(1);
    EXPECT_EQ(readBytes(f.file("BUHIN1_1.LST")), listOf({"b"}));
    EXPECT_EQ(f.item(1), "b");
    EXPECT_FALSE(w.HENKOU_FLG);
    // Another installation's list is what the reload shows.
    writeBytes(f.file("BUHIN1_1.LST"), listOf({"c"}));
    f.category(1);
    EXPECT_EQ(f.item(1), "c");
}

TEST(PartsWindow, PressingTheShownDepartmentWritesWithoutReloading) {
    PartsFixture f([](const QString& folder) { writeBytes(folder + "BUHIN1_1.LST", listOf({"a"})); });
    TFBUHIN& w = f.activated();
    f.edit(1, "b");
    // Stands for another installation saving in between. The pending edit overwrites it, since a
    // press on the shown department writes without first looking at what the file holds.
    writeBytes(f.file("BUHIN1_1.LST"), listOf({"c"}));
    f.department(1);
    EXPECT_EQ(readBytes(f.file("BUHIN1_1.LST")), listOf({"b"}));
    EXPECT_EQ(f.item(1), "b");
    EXPECT_FALSE(w.HENKOU_FLG);
    writeBytes(f.file("BUHIN1_1.LST"), listOf({"d"}));
    // Nothing is pending this time, so d stays in the file, and the grid keeps b because this
    // button does not reload.
    f.department(1);
    EXPECT_EQ(f.item(1), "b") << "not reloaded";
}

TEST(PartsWindow, DeletingEveryRowDeletesTheFile) {
    PartsFixture f([](const QString& folder) { writeBytes(folder + "BUHIN1_1.LST", listOf({"a", "b"})); });
    TFBUHIN& w = f.activated();
    f.edit(1, "");
    f.edit(2, "");
    // ENDGYO is the last row in use, so 0 means an empty list. Leaving such a list removes its
    // file instead of writing an empty one.
    EXPECT_EQ(w.ENDGYO(), 0);
    f.category(2);
    EXPECT_FALSE(QFile::exists(f.file("BUHIN1_1.LST")));
    f.category(1);
    EXPECT_EQ(f.item(1), "");
    EXPECT_EQ(w.ENDGYO(), 0);
}

// Saving the emptied list must also clear the change flag. If it stayed set, the next list would
// count as edited and its old rows would overwrite what another installation has saved since.
TEST(PartsWindow, AListShownAfterADeletedOneIsNotWrittenUnlessEdited) {
    const struct {
        const char* leave;
        std::function<void(PartsFixture&)> away;
    } cases[] = {
        {"by a switch", [](PartsFixture& f) { f.category(3); }},
        {"at the end", [](PartsFixture& f) { f.parts.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leave);
        PartsFixture f([](const QString& folder) {
            writeBytes(folder + "BUHIN1_1.LST", listOf({"a"}));
            writeBytes(folder + "BUHIN1_2.LST", listOf({"old"}));
        });
        TFBUHIN& w = f.activated();
        f.edit(1, "");
        f.category(2);
        ASSERT_FALSE(QFile::exists(f.file("BUHIN1_1.LST")));
        EXPECT_FALSE(w.HENKOU_FLG);
        EXPECT_EQ(f.item(1), "old");
        // Another installation saves the list that is only looked at here.
        writeBytes(f.file("BUHIN1_2.LST"), listOf({"newer"}));
        // The second way out destroys the window, so the reference w must not be used after this
        // call.
        c.away(f);
        EXPECT_EQ(readBytes(f.file("BUHIN1_2.LST")), listOf({"newer"}));
    }
}

TEST(PartsWindow, TrailingEmptyRowIsDroppedAtTheNextSwitch) {
    PartsFixture f([](const QString& folder) {
        writeBytes(folder + "BUHIN1_2.LST", "1,,a,,,,,,,,,\r\n2,,,,,,,,,,,\r\n3,,,,,,,,,,,\r\n");
    });
    TFBUHIN& w = f.activated();
    f.category(2);
    // Loading alone raises the flag when the file ends in empty rows, so the next switch writes
    // the shortened list without any edit.
    EXPECT_TRUE(w.HENKOU_FLG);
    f.category(3);
    EXPECT_EQ(readBytes(f.file("BUHIN1_2.LST")), "1,,a,,,,,,,,,\r\n");
}

TEST(PartsWindow, HeldLockAbandonsTheSwitch) {
    PartsFixture f([](const QString& folder) {
        writeBytes(folder + "BUHIN1_1.LST", listOf({"a"}));
        writeBytes(folder + "BUHIN1_2.LST", listOf({"two"}));
        writeBytes(folder + "BUHIN2_1.LST", listOf({"dept two"}));
    });
    TFBUHIN& w = f.activated();
    f.edit(1, "edited");
    // The test holds the lock of the list being left. It is that list's file that has to be
    // written, so this lock blocks a change of category, a change of department and a reload
    // alike.
    ASSERT_TRUE(QDir().mkdir(f.file("__BHN_BUSY__1_1")));
    {
        ScriptedDialogs dialogs({6, 6, 6});
        f.category(2);
        f.department(2);
        f.category(1);
        EXPECT_EQ(dialogs.shown(), (QStringList{kTimeout, kTimeout, kTimeout}));
    }
    // Each of the three attempts pauses 61 times before giving up, 183 in all, so an abandoned
    // attempt does not shorten the next one.
    EXPECT_EQ(f.pauses, 3 * 61);
    // The click has already pressed another button down, so an abandoned switch must also put the
    // buttons back to the list still on screen.
    EXPECT_EQ(f.down(w.BUHIN_BTN), 1);
    EXPECT_EQ(f.down(w.BUMON_BTN), 1);
    EXPECT_EQ(w.BUMON_NO, 1);
    EXPECT_EQ(w.BUNRUI_NO, 1);
    EXPECT_EQ(f.item(1), "edited");
    EXPECT_TRUE(w.HENKOU_FLG);
    EXPECT_EQ(readBytes(f.file("BUHIN1_1.LST")), listOf({"a"}));

    // Once the other installation is done the same switch goes through.
    QDir().rmdir(f.file("__BHN_BUSY__1_1"));
    f.category(2);
    EXPECT_EQ(readBytes(f.file("BUHIN1_1.LST")), listOf({"edited"}));
    EXPECT_EQ(f.item(1), "two");
    EXPECT_FALSE(w.HENKOU_FLG);
    EXPECT_EQ(readBytes(f.file("BUHIN2_1.LST")), listOf({"dept two"})) << "never written";
}

// A lock no one renews (an empty one an older installation left) is taken
// over once the wait has watched its stamp stand still for the limit.
TEST(PartsWindow, StaleLockIsTakenOver) {
    PartsFixture f;
    TFBUHIN& w = f.activated();
    // Replaces the fixture's clock, under which a lock always looks renewed, and has to be set
    // before the switch that meets the lock.
    w.lockClock = testing_support::watchingClock(&f.pauses);
    f.edit(1, "x");
    ASSERT_TRUE(QDir().mkdir(f.file("__BHN_BUSY__1_1")));
    f.category(2);
    EXPECT_EQ(readBytes(f.file("BUHIN1_1.LST")), listOf({"x"}));
    EXPECT_FALSE(QFileInfo::exists(f.file("__BHN_BUSY__1_1")));
    EXPECT_EQ(w.BUNRUI_NO, 2);
}

TEST(PartsWindow, RowsBeyondTheLimitAreNotCutUnasked) {
    QStringList items;
    for (int i = 1; i <= 500; ++i)
        items << "品" + QString::number(i);
    PartsFixture f([&items](const QString& folder) { writeBytes(folder + "BUHIN1_2.LST", listOf(items)); });
    TFBUHIN& w = f.activated();
    f.category(2);
    // 500 parts plus the heading row, which is row 0.
    EXPECT_EQ(w.SG2->RowCount(), 501);
    EXPECT_EQ(f.item(500), "品500");
    EXPECT_EQ(w.SG2->cells(0, 500), "500");
    f.edit(1, "変更");
    {
        // The answer 7 declines the cut, so the switch is abandoned and the edit remains in the
        // grid.
        ScriptedDialogs dialogs({7});
        f.category(3);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().first().contains("301"));
    }
    EXPECT_EQ(w.BUNRUI_NO, 2);
    EXPECT_EQ(f.down(w.BUHIN_BTN), 2);
    EXPECT_EQ(readBytes(f.file("BUHIN1_2.LST")), listOf(items)) << "untouched after No";
    {
        // The answer 6 accepts it: the first 301 rows are written, including the changed first
        // one, and the switch goes through.
        ScriptedDialogs dialogs({6});
        f.category(3);
    }
    items[0] = "変更";
    EXPECT_EQ(readBytes(f.file("BUHIN1_2.LST")), listOf(items.mid(0, 301)));
    EXPECT_EQ(w.BUNRUI_NO, 3);
    EXPECT_EQ(w.SG2->RowCount(), 501) << "the grid never shrinks";
    // The grid keeps its 501 rows for the next list, so rows left over from the long one have to
    // be emptied.
    EXPECT_EQ(f.item(400), "");
}

TEST(PartsWindow, PartsFolderFromTheNetworkFile) {
    // Declared before the fixture so that the folder outlives the window, which may write there
    // while it is being destroyed.
    testing_support::TempFolder shared;
    PartsFixture f([&shared](const QString& folder) {
        writeBytes(folder + "NETWORK.ixi", cp932("[BUHIN_PATH]=" + shared.path() + "\r\n"));
        writeBytes(shared.file("BUHIN1_1.LST"), listOf({"共有"}));
        writeBytes(shared.file("BUMON0.LST"), cp932("共有部門\r\n"));
    });
    TFBUHIN& w = f.activated();
    EXPECT_EQ(w.PartsFolder, shared.path());
    // The network file moves the lists and class names alone; the window's own settings stay in
    // the main window's folder.
    EXPECT_EQ(w.SettingsFolder, f.main.folder);
    EXPECT_EQ(f.item(1), "共有");
    EXPECT_EQ(w.BUMON_BTN[0]->text(), "共有部門");
    f.edit(1, "変更");
    f.category(2);
    EXPECT_EQ(readBytes(shared.file("BUHIN1_1.LST")), listOf({"変更"}));
}

TEST(PartsWindow, MissingPartsFolderShowsEmptyListsAndKeepsEdits) {
    // Names a folder that is not created, neither here nor by the window, as the last check
    // confirms.
    PartsFixture f([](const QString& folder) {
        writeBytes(folder + "NETWORK.ixi", cp932("[BUHIN_PATH]=" + folder + "gone/\r\n"));
    });
    TFBUHIN& w = f.activated();
    EXPECT_EQ(f.item(1), "");
    f.edit(1, "x");
    {
        // One answer for one box: a missing folder cannot be cured by waiting for the lock, so the
        // switch fails at once and leaves list, edit and flag as they were.
        ScriptedDialogs dialogs({6});
        f.category(2);
        // No holder keeps it out: said at once, with the cause.
        EXPECT_EQ(dialogs.shown(), QStringList{"確認|[ " + w.PartsFolder +
                                               " ] を開けませんでした。\r\nフォルダがありません。"});
    }
    EXPECT_EQ(w.BUNRUI_NO, 1);
    EXPECT_EQ(f.item(1), "x");
    EXPECT_TRUE(w.HENKOU_FLG);
    EXPECT_FALSE(QFileInfo::exists(f.file("gone")));
}

TEST(PartsWindow, WithoutTheNetworkKeyTheSettingsFolderHoldsTheLists) {
    PartsFixture f;
    EXPECT_EQ(f.make().PartsFolder, f.main.folder);
}

TEST(PartsWindow, ButtonRowsCycle) {
    PartsFixture f;
    TFBUHIN& w = f.activated();
    // The bars start at 101, so the first click gives 78. With bars of 78 the second one begins at
    // 80 and the grid at 160, as a gap of 2 follows each bar.
    const int heights[] = {78, 55, 101, 78};
    for (const int h : heights) {
        w.KIRIKAE_BTNClick();
        EXPECT_EQ(w.BUMON_Bar->height(), h);
        EXPECT_EQ(w.BUHIN_Bar->height(), h);
        EXPECT_EQ(w.BUHIN_Bar->y(), h + 2);
        EXPECT_EQ(w.SG2->y(), 2 * h + 4);
        EXPECT_EQ(w.SG2->y() + w.SG2->height(), w.height()) << "the grid reaches the bottom";
    }
}

// A window made lower keeps the bars chosen, every class button of them
// whole and shown, and shows fewer rows of parts; at its height again it
// shows them as before, and the file keeps the bars chosen.
TEST(PartsWindow, MadeLowerItKeepsEveryClassButtonOfItsBars) {
    PartsFixture f;
    TFBUHIN& w = f.activated();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Height the grid needs for three rows; the cases below are built from it so that they do not
    // depend on the font or style.
    const int rows = controls::gridHeightForRows(w.SG2, 3);
    const int own = w.height();
    // Room for three rows under bars of each height, and for less.
    const struct {
        int chosen;
        int height;
    } cases[] = {
        {101, 2 * (101 + 2) + rows},     {101, 2 * (101 + 2) + rows - 1}, {101, 2 * (78 + 2) + rows - 1},
        {101, 2 * (101 + 2) + rows / 2}, {78, 2 * (78 + 2) + rows - 30},  {55, 2 * (55 + 2) + rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chosen " << c.chosen << ", height " << c.height);
        // Returns to full height before each click, so the choice is made with room to spare. The
        // button cycles through 101, 78 and 55, so the loop ends after a few turns.
        while (w.BUMON_Bar->height() != c.chosen || w.height() != own) {
            w.resize(w.width(), own);
            if (w.BUMON_Bar->height() != c.chosen) w.KIRIKAE_BTNClick();
        }
        w.resize(w.width(), c.height);
        EXPECT_EQ(w.BUMON_Bar->height(), c.chosen);
        EXPECT_EQ(w.BUHIN_Bar->height(), c.chosen);
        EXPECT_EQ(w.SG2->y(), 2 * c.chosen + 4);
        EXPECT_EQ(w.SG2->y() + w.SG2->height(), w.height()) << "the grid reaches the bottom";
        // A button counts as shown exactly when its lower edge lies within the bar; one belonging
        // to a row that was not chosen must be hidden, not cut through.
        for (const auto* buttons : {&w.BUMON_BTN, &w.BUHIN_BTN})
            for (const QToolButton* b : *buttons)
                EXPECT_EQ(b->isVisibleTo(&w), b->y() + b->height() <= c.chosen)
                    << "every row of the bars chosen shown whole";
        w.resize(w.width(), own);
        EXPECT_EQ(w.BUMON_Bar->height(), c.chosen);
    }
    // The least height the window is given holds the bars chosen and three rows.
    while (w.BUMON_Bar->height() != 101)
        w.KIRIKAE_BTNClick();
    EXPECT_EQ(controls::smallestUsableSize(&w).height(), 2 * (101 + 2) + rows);
    // Made lower, the file keeps the bars chosen.
    w.resize(w.width(), 2 * (101 + 2) + rows - 30);
    ASSERT_EQ(w.BUMON_Bar->height(), 101);
    w.close();
    // The four-row bars are the default and have no line in the file, so an empty value means that
    // the lower height was not saved as a choice of fewer rows.
    EXPECT_EQ(platform::SettingsRead::of(f.file("BUHIN.ixi")).value("[BUNRUI_KAZU]="), "");
}

TEST(PartsWindow, SettingsFileRoundTrip) {
    // Runs from 0 to 3 clicks, so the last case comes round to four rows again. Values at their
    // default add no line, which is why the first case expects no extra lines.
    struct Case {
        const char* what;
        int clicks; // of the rows button
        bool autoMode, insertMode;
        QStringList extraLines;
        int barHeight;
    };
    const Case cases[] = {
        {"four rows, both modes off", 0, false, false, {}, 101},
        {"three rows, automatic", 1, true, false, {"[AUTO_MODE]=1", "[BUNRUI_KAZU]=1"}, 78},
        {"two rows, insert", 2, false, true, {"[INS_MODE]=1", "[BUNRUI_KAZU]=2"}, 55},
        {"four again, both on", 3, true, true, {"[AUTO_MODE]=1", "[INS_MODE]=1"}, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PartsFixture f;
        {
            TFBUHIN& w = f.activated();
            for (int i = 0; i < c.clicks; ++i)
                w.KIRIKAE_BTNClick();
            // The two modes live in the main window; the parts window reads them from there when
            // it saves.
            f.main.pin = c.autoMode;
            f.main.insert = c.insertMode;
            w.move(40, 30);
            w.resize(640, 600);
            w.close();
        }
        const QStringList lines = QString::fromLatin1(readBytes(f.file("BUHIN.ixi"))).split("\r\n");
        ASSERT_GE(lines.size(), 7);
        // The width is taken from the window and not from the 640 requested, because the window
        // fits its own width to the grid's columns.
        EXPECT_EQ(lines.mid(0, 4),
                  (QStringList{"[TOP]=30", "[LEFT]=40", "[WIDTH]=" + QString::number(f.parts->width()),
                               "[HEIGHT]=600"}));
        // The extra lines start at index 6, and the closing empty string is what split leaves
        // after the final CRLF.
        EXPECT_EQ(lines.mid(6), c.extraLines + QStringList{""});
        EXPECT_TRUE(QFile::exists(f.file("buhin_cell.ixi")));

        // The main window's modes come from the file when a window is made.
        f.main.pin = !c.autoMode;
        f.main.insert = !c.insertMode;
        TFBUHIN& again = f.make();
        EXPECT_EQ(f.main.pin, c.autoMode);
        EXPECT_EQ(f.main.insert, c.insertMode);
        EXPECT_EQ(again.AUTOBTN->text(), c.autoMode ? "入" : "切");
        EXPECT_EQ(again.AUTOBTN->toolTip(), c.autoMode ? "自動表示モードです。" : "通常表示モードです。");
        EXPECT_EQ(again.INSBTN->text(), c.insertMode ? "挿" : "次");
        EXPECT_EQ(again.INSBTN->toolTip(),
                  c.insertMode ? "現在、挿入モードです。" : "現在、次行モードです。");
        EXPECT_EQ(again.BUMON_Bar->height(), c.barHeight);
        EXPECT_EQ(again.BUHIN_Bar->y(), c.barHeight + 2);
        EXPECT_EQ(again.SG2->y(), 2 * c.barHeight + 4);
        EXPECT_EQ(again.pos(), QPoint(40, 30));
        EXPECT_EQ(again.height(), 600);
    }
}

TEST(PartsWindow, UnchangedSettingsFileIsNotRewritten) {
    PartsFixture f;
    // Qt delivers the close event even to a window that is not visible, so the file is written
    // here without showing the window.
    f.activated().close();
    const QByteArray first = readBytes(f.file("BUHIN.ixi"));
    ASSERT_FALSE(first.isEmpty());
    // Lines in another order but with the same values: nothing differs.
    QList<QByteArray> lines = first.split('\n');
    std::reverse(lines.begin(), lines.end());
    const QByteArray shuffled = lines.join('\n');
    writeBytes(f.file("BUHIN.ixi"), shuffled);
    f.parts->close();
    EXPECT_EQ(readBytes(f.file("BUHIN.ixi")), shuffled);
    // One value now differs, so the next close has to write, which shows that the comparison does
    // look at the values.
    f.main.pin = !f.main.pin;
    f.parts->close();
    EXPECT_NE(readBytes(f.file("BUHIN.ixi")), shuffled);
}

TEST(PartsWindow, ClosingBeforeTheFirstActivationWritesNothing) {
    PartsFixture f([](const QString& folder) { writeBytes(folder + "BUHIN1_1.LST", listOf({"a"})); });
    f.make();
    // The flag is forced so that a pending change exists. Before the first activation no list has
    // been loaded, and writing the empty grid would destroy the one in the file.
    f.parts->HENKOU_FLG = true;
    f.parts->close();
    f.parts.reset();
    EXPECT_FALSE(QFile::exists(f.file("BUHIN.ixi")));
    EXPECT_FALSE(QFile::exists(f.file("buhin_cell.ixi")));
    EXPECT_EQ(readBytes(f.file("BUHIN1_1.LST")), listOf({"a"}));
}

TEST(PartsWindow, DestructionWritesThePendingList) {
    PartsFixture f([](const QString& folder) { writeBytes(folder + "BUHIN1_1.LST", listOf({"a"})); });
    f.activated();
    f.department(2);
    f.category(3);
    // The edit belongs to department 2, category 3, which has no file yet, so a file appearing
    // later can only come from the window's own write.
    f.edit(1, "最後");
    f.parts->close();
    EXPECT_FALSE(QFile::exists(f.file("BUHIN2_3.LST"))) << "closing only hides";
    EXPECT_FALSE(f.parts->isVisible());
    f.parts.reset();
    EXPECT_EQ(readBytes(f.file("BUHIN2_3.LST")), listOf({"最後"}));
    EXPECT_TRUE(QFile::exists(f.file("BUHIN.ixi")));
}

TEST(PartsWindow, EscapeClosesTheWindowAndWritesItsFiles) {
    PartsFixture f;
    TFBUHIN& w = f.make();
    w.show();
    // Here the activation arrives through the event loop instead of a direct call, so the test
    // waits until the startup flag drops; closing earlier would write no settings.
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.KIDOU_FLG; }));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the grid the first time and to a class button the second, since Escape has to work
    // whichever child of the window has the focus.
    QApplication::sendEvent(w.SG2, &esc);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(QFile::exists(f.file("BUHIN.ixi")));
    w.show();
    EXPECT_FALSE(w.MIN_FLG);
    QKeyEvent escOnButton(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.BUMON_BTN[3], &escOnButton);
    EXPECT_FALSE(w.isVisible());
}

TEST(PartsWindow, HideRequestOfTheGridWritesNothing) {
    PartsFixture f;
    TFBUHIN& w = f.make();
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.KIDOU_FLG; }));
    // Hides the window without closing it, so the code that saves the settings on close does not
    // run.
    emit w.SG2->hideRequested();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(QFile::exists(f.file("BUHIN.ixi")));
}

TEST(PartsWindow, GridAndWindowFollowTheShownColumns) {
    PartsFixture f;
    TFBUHIN& w = f.make();
    lookup::PartsGrid& g = *w.SG2;
    // Fixed part of the grid's width: the vertical scroll bar plus one pixel of border on each
    // side.
    const int scrollBarAndBorder = g.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    const int area = controls::workAreaSize().width();
    // Before the first activation the grid keeps its size.
    g.setColWidth(2, 300);
    EXPECT_EQ(g.width(), 650);
    w.FormActivate();
    // The steps build on one another, so each width list includes the changes made before it. The
    // first adds up to 699, plus 7 for seven columns, before scroll bar and border; a width of -1
    // hides a column.
    const struct {
        const char* what;
        std::function<void()> change;
        QList<int> shown; // widths of the shown columns
    } steps[] = {
        {"first activation", [] {}, {25, 300, 180, 35, 60, 60, 39}},
        {"item column narrower", [&g] { g.setColWidth(2, 226); }, {25, 226, 180, 35, 60, 60, 39}},
        {"shape column hidden", [&g] { g.setColWidth(4, -1); }, {25, 226, 35, 60, 60, 39}},
        {"unit column dragged",
         [&g] { g.horizontalHeader()->resizeSection(6, 51); },
         {25, 226, 50, 60, 60, 39}},
        {"amount column shown", [&g] { g.setColWidth(9, 80); }, {25, 226, 50, 60, 60, 80, 39}},
        {"wider than the screen", [&g, area] { g.setColWidth(2, area); }, {25, area, 50, 60, 60, 80, 39}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        int expected = scrollBarAndBorder;
        // Each shown column takes one pixel more than its width for the grid line, which is why
        // dragging the section to 51 above counts as 50 here.
        for (const int width : s.shown)
            expected += width + 1;
        EXPECT_EQ(g.width(), expected);
        // Never narrower than the class bars, whose buttons stay whole.
        const int bars = w.BUMON_Bar->geometry().right() + 1;
        ASSERT_EQ(bars, w.BUHIN_Bar->geometry().right() + 1);
        // The bars set the lower bound and the work area the upper one, which is applied last. In
        // the final step the grid is wider than the screen while the window stops at the screen's
        // width.
        EXPECT_EQ(w.width(), std::min(std::max(expected, bars), area));
        const QToolButton* lastColumn = w.BUMON_BTN[4];
        // Button 4 is the last in the first row of five; its right edge is mapped to window
        // coordinates because its own position is relative to the bar.
        EXPECT_LE(lastColumn->mapTo(&w, QPoint(lastColumn->width(), 0)).x(), w.width());
    }
}

TEST(PartsWindow, StaysOnTopAndGrowsRowsWithItsHeight) {
    PartsFixture f;
    TFBUHIN& w = f.activated();
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w.resize(w.width(), 1400);
    // A row takes its height plus one pixel of grid line. The extra row covers the remainder of
    // the division, so no bare strip is left at the bottom.
    const int fit = w.SG2->height() / (w.SG2->defaultRowHeight() + 1) + 1;
    EXPECT_EQ(w.SG2->RowCount(), std::max(fit, lookup::PartsGrid::kMinRows));
    EXPECT_EQ(w.SG2->cells(0, w.SG2->RowCount() - 1), QString::number(w.SG2->RowCount() - 1));
}

} // namespace
