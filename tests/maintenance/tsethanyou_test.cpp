// The settings window offscreen: opening, 登録 with its backup and
// restore, what the main window follows, the profiles and closing.
#include "controls/window_state.h"
#include "every_box.h"
#include "maintenance/print_settings.h"
#include "platform/dialog_hook.h"
#include "platform/open_folder.h"
#include "platform/ui_services.h"
#include "settings_window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

using maintenance::Box;
using maintenance::TSetHanyou;
using settings_fixture::cp932Lines;
using settings_fixture::SettingsWindow;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::SealedFolder;
using testing_support::writeBytes;

namespace {

// The "caption|text" form of dialogs.shown(); tests that use dialogs.messages() spell out the text
// without the caption.
const QString kSaved = QStringLiteral("確認|登録しました。");
// Asked on closing, about PRINT.ixi alone. The current profile has a question of its own, built by
// closingSlotQuestion.
const QString kChangesQuestion = QStringLiteral("確認|変更を登録しますか？");
// Asked after a failed write when a copy of the old file exists. Yes reads the old settings back
// into the boxes, no leaves what was typed on screen.
const QString kRestoreQuestion = QStringLiteral(
    "確認|設定ファイルの登録に失敗した可能性があります。\r\n前回の設定を復旧します。\r\n\r\n但し、現在"
    "の入力中の設定はクリアされます。\r\n復旧を実行する");

// The offer made by a save or by a click on a slot; closing words it differently. storeQuestion(1)
// names 設定1.
QString storeQuestion(int slot) {
    return "確認|『 設定" + QString::number(slot) + " 』を保存しますか？";
}
QString closingSlotQuestion(int slot) {
    return "確認|『 設定" + QString::number(slot) + " 』 の変更を登録しますか？";
}

// A settings folder holding PRINT.ixi and, as profile 1, the same file.
std::function<void(const QString&)> withPrintFile(const QStringList& lines) {
    // Captures the lines by value, because the fixture calls the function later, when the
    // parameter is gone. Both files get the same bytes, so that the window finds profile 1 equal
    // to PRINT.ixi.
    return [lines](const QString& folder) {
        writeBytes(folder + "PRINT.ixi", cp932Lines(lines));
        writeBytes(folder + "1_PRINT2.ixi", cp932Lines(lines));
    };
}

// The file the window writes for what it shows (that is, unchanged).
QByteArray screenBytes(const SettingsWindow& w) {
    // Computed from the boxes as they are at the time of the call, so it has to be compared before
    // anything changes them again.
    return maintenance::settingsBytes(w->screen());
}

TEST(SettingsWindowOpen, WithoutAnyFile) {
    ScriptedDialogs dialogs;
    SettingsWindow w;
    EXPECT_EQ(w->windowTitle(), "各種設定");
    // Without a file the boxes do not start at zero or off: the values checked here are the
    // window's own defaults.
    EXPECT_EQ(w.spin(Box::K_NAMESIZE)->value(), 15);
    EXPECT_EQ(w.spin(Box::WAKU_FUTOSA)->value(), 8);
    EXPECT_TRUE(w.check(Box::JUSYO_WAKU_CHK)->isChecked());
    EXPECT_TRUE(w.check(Box::KIRI_CHK)->isChecked());
    // Slot 1 is current even though no profile exists yet.
    EXPECT_EQ(w.pressedSlot(), 1);
    EXPECT_EQ(w->SELECT_BTN, 1);
    EXPECT_EQ(w->OLD_SELECT_BTN, 1);
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(w->DTP_TXT->text(), "2020/04/01");
    EXPECT_EQ(w->DTP_END->text(), "2021/03/31");
    // The department list was left at the first activation: a missing list is created.
    EXPECT_TRUE(QFileInfo::exists(w.file("BUMON0.LST")));
    EXPECT_TRUE(w->BUMON_HENKOU);
    EXPECT_EQ(w->BUMON_NO, 0);
    EXPECT_FALSE(w->BUMON_MEMO->isHidden());
    // Nothing is written before the user saves.
    EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.ixi")));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // The main window took the captions of the empty boxes.
    EXPECT_EQ(w.recorded.calls.mid(0, 11),
              (QStringList{"col5=数量", "col6=単位", "col7=単価", "col9=金額", "kind1=納品書", "kind2=請求書",
                           "kind3=受領書", "kind4=伝票控", "kind5=発注書", "kind6=見積依頼書", "ratio=0"}));
}

TEST(SettingsWindowOpen, WithoutFiscalYearShowsItsTab) {
    // The year can be missing in two ways, a start of 0 or the main window's own flag. Both must
    // bring up the same tab and notice, but only the first sets KAISI_NASI.
    for (const bool missingHere : {true, false}) {
        SCOPED_TRACE(missingHere ? "none stored" : "the main window found none");
        ScriptedDialogs dialogs({6});
        // The links are filled in by the third argument because the window looks at them while it
        // opens; setting them afterwards would be too late.
        SettingsWindow w(nullptr, true, [&](settings_fixture::RecordedLinks& links) {
            links.fiscalYearStart = missingHere ? 0 : 43922;
            links.fiscalYearMissing = !missingHere;
        });
        EXPECT_EQ(w->KAISI_NASI, missingHere);
        EXPECT_EQ(w->PageControl1->tabText(w->PageControl1->currentIndex()), "消費税・領収証他");
        EXPECT_EQ(dialogs.messages(),
                  QStringList{"会計年度の取得ができませんでした。\r\n\r\n設定を行ってください。"});
    }
}

TEST(SettingsWindowOpen, SizeFromSetIxi) {
    const QSize work = controls::workAreaSize();
    // The main window is on screen with its frame, which the new window will get too.
    QWidget mainOnScreen;
    mainOnScreen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainOnScreen));
    // What the frame adds to a window in width and height. It can be measured only on a window
    // that is really on screen, hence the wait above.
    const QSize frame = mainOnScreen.frameGeometry().size() - mainOnScreen.size();
    struct Case {
        const char* what;
        QStringList lines;
        QSize size;
        bool atTop;
    };
    // In the second row the stored height is always 50 over the work area. With a work area 600
    // high it is 650 and the window gets 600; with one of 1000 the limit of 740 plus the frame
    // applies instead.
    const Case cases[] = {
        {"stored size", {"[TOP]=5", "[LEFT]=6", "[WIDTH]=700", "[HEIGHT]=400"}, QSize(700, 400), false},
        {"taller than the screen: its height, at the top",
         {"[WIDTH]=600", "[HEIGHT]=" + QString::number(work.height() + 50)},
         // The window is 740 high at most, its frame besides.
         QSize(600, std::min(work.height(), 740 + frame.height())),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs dialogs;
        SettingsWindow w([&](const QString& folder) { writeBytes(folder + "SET.ixi", cp932Lines(c.lines)); });
        // The stored size is that of the window with its frame, so size() would be the wrong thing
        // to compare.
        EXPECT_EQ(w->frameGeometry().size(), c.size);
        if (c.atTop) {
            EXPECT_EQ(w->y(), 0);
        }
    }
}

// ---------------------------------------------------------------- 登録

TEST(SettingsSave, WithoutPrintFileCreatesIt) {
    // 7 declines storing the set as profile 1, which is why no 1_PRINT2.ixi may appear; 6 closes
    // the notice. Most saves below use the same pair.
    ScriptedDialogs dialogs({7, 6});
    SettingsWindow w;
    w.edit(Box::K_NAME)->setText("ルメリア商会");
    w->SpeedButton16Click();
    EXPECT_EQ(dialogs.shown(), (QStringList{storeQuestion(1), kSaved}));
    EXPECT_EQ(readBytes(w.file("PRINT.ixi")), screenBytes(w));
    EXPECT_TRUE(readBytes(w.file("PRINT.ixi")).contains(platform::toCp932("[社名]=ルメリア商会\r\n")));
    // There was no old file to copy, so no backup may be left behind.
    EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.BAK")));
    EXPECT_FALSE(QFileInfo::exists(w.file("1_PRINT2.ixi")));
}

TEST(SettingsSave, EarlierEditionsFilesGoAfterTheNotice) {
    const QStringList older = {"MADO.ixi",   "24GYO_YOHAKU.ixi", "MEISAI_YOHAKU.ixi",
                               "KEIJO.PRN",  "SEIKYUU.ixi",      "ZERO.PRN",
                               "RSMALL.PRN", "MOYOU.PRN",        "RHIKAE.PRN"};
    ScriptedDialogs dialogs({7, 6});
    SettingsWindow w([&](const QString& folder) {
        writeBytes(folder + "PRINT.ixi", cp932Lines({"[社名]=x"}));
        // The files are empty, so it is their presence that counts: an empty MADO.ixi is enough to
        // switch its check box on.
        for (const QString& name : older)
            writeBytes(folder + name, "");
    });
    // MADO.ixi was read: the window envelope box is on.
    EXPECT_TRUE(w.check(Box::MADO_CHK)->isChecked());
    // Profile 1 became a copy of PRINT.ixi, and the screen shows more than it.
    w->SpeedButton16Click();
    EXPECT_EQ(dialogs.shown(), (QStringList{storeQuestion(1), kSaved}));
    for (const QString& name : older)
        EXPECT_FALSE(QFileInfo::exists(w.file(name))) << name.toStdString();
    // The old file is gone by now, so its setting has to have moved into PRINT.ixi or it would be
    // lost with it.
    EXPECT_TRUE(readBytes(w.file("PRINT.ixi")).contains(platform::toCp932("[住所枠窓付き封筒用]=1\r\n")));
}

TEST(SettingsSave, BackupLeftByAnEarlierFailedSaveIsReplaced) {
    ScriptedDialogs dialogs({7, 6});
    SettingsWindow w(withPrintFile({"[社名]=今"}));
    w.settle();
    w.edit(Box::K_NAME)->setText("新しい会社");
    // Put there after the window has opened, so that the save is what meets it, and with other
    // contents, so that it could not pass for a copy of the current file.
    writeBytes(w.file("PRINT.BAK"), cp932Lines({"[社名]=ずっと前"}));
    w->SpeedButton16Click();
    EXPECT_EQ(dialogs.shown(), (QStringList{storeQuestion(1), kSaved}));
    EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.BAK")));
    EXPECT_EQ(readBytes(w.file("PRINT.ixi")), screenBytes(w));
}

// A disk that fills up while PRINT.ixi is written: the file is handed to
// the writer whole and written beside the old one, so wherever the disk
// is full, before the line that once deleted the backup or after it, the
// old file stays whole, no success is reported, and the copy taken before
// is offered back. A disk full only past the file's end saves it.
TEST(SettingsSave, FailedWriteKeepsTheOldFileAndOffersTheCopy) {
    const QByteArray old = cp932Lines({"[社名]=前の会社", "[数量]=前の数量"});
    // With 155 lines to write, the first four values fail and 157 does not. 139 and 140 lie on
    // either side of one line in the middle of the file, where the outcome must not change.
    for (const int fullAt : {1, 100, 139, 140, 157}) {
        const bool saved = fullAt > 155;
        for (const bool restore : {true, false}) {
            // A save that succeeds never asks about restoring, so its second pass would only
            // repeat the first.
            if (saved && !restore) continue;
            SCOPED_TRACE("full at line " + std::to_string(fullAt) + (restore ? ", restored" : ", kept"));
            // Saved: decline the profile, close the notice. Restored: decline the profile, accept
            // the old copy, close the notice that it was read. Kept: decline both, after which no
            // further dialog comes.
            ScriptedDialogs dialogs(saved     ? QList<int>{7, 6}
                                    : restore ? QList<int>{7, 6, 6}
                                              : QList<int>{7, 7});
            SettingsWindow w([&](const QString& folder) {
                writeBytes(folder + "PRINT.ixi", old);
                writeBytes(folder + "1_PRINT2.ixi", old);
            });
            // Every check box on: the file is 155 lines long.
            maintenance::PrintSettings all = w->screen();
            // Set in the settings and not by clicks, since clicking would switch off the other
            // boxes of an exclusive group and the file would come out shorter.
            for (int b = 0; b < maintenance::kBoxCount; ++b)
                if (maintenance::boxSpec(static_cast<Box>(b)).kind == maintenance::BoxKind::Check)
                    all.setOn(static_cast<Box>(b), true);
            all.setText(Box::K_NAME, "新しい会社");
            w->showSettings(all);
            // The values of fullAt are chosen around this length. If a setting is added or
            // removed, this stops the test before the boundary cases quietly lose their meaning.
            ASSERT_EQ(maintenance::settingsLines(all).size(), 155);
            // Decides by the length of the whole file, as the writer gets all lines at once: 155
            // >= 140 fails, while 155 >= 157 is false and goes to the real writer. The failing
            // writer is held by value, the rest by reference.
            w->writer = [&, full = settings_fixture::failingFor({"/PRINT.ixi"})](const QString& path,
                                                                                 const QStringList& lines) {
                return lines.size() >= fullAt ? full(path, lines)
                                              : maintenance::writeSettingsFile(path, lines);
            };
            // Forgets the calls made while the window opened, so that what is recorded from here
            // on comes from the save.
            w.recorded.calls.clear();
            w->SpeedButton16Click();
            if (saved) {
                EXPECT_EQ(dialogs.shown(), (QStringList{storeQuestion(1), kSaved}));
                EXPECT_EQ(readBytes(w.file("PRINT.ixi")), maintenance::settingsBytes(all));
                EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.BAK")));
                continue;
            }
            EXPECT_EQ(readBytes(w.file("PRINT.ixi")), old);
            // The copy stays in the folder whether or not the user takes it back, so declining
            // does not destroy it.
            EXPECT_TRUE(QFileInfo::exists(w.file("PRINT.BAK")));
            if (restore) {
                EXPECT_EQ(dialogs.shown(),
                          (QStringList{storeQuestion(1), kRestoreQuestion, "確認|読込みました。"}));
                EXPECT_EQ(w.edit(Box::K_NAME)->text(), "前の会社");
                EXPECT_EQ(w.edit(Box::KAZU_TXT)->text(), "前の数量");
                // Restoring counts as reading a file, so the main window is given the old captions
                // again.
                EXPECT_TRUE(w.recorded.calls.contains("col5=前の数量"));
            } else {
                EXPECT_EQ(dialogs.shown(), (QStringList{storeQuestion(1), kRestoreQuestion}));
                EXPECT_EQ(w.edit(Box::K_NAME)->text(), "新しい会社");
                // The main window follows no file that was not written.
                EXPECT_TRUE(w.recorded.calls.isEmpty());
            }
        }
    }
}

TEST(SettingsSave, FailedWriteWithoutAnOldFileIsReported) {
    ScriptedDialogs dialogs({7, 6});
    SettingsWindow w;
    // With no old file there is no copy to offer, so the plain notice naming the unwritten file
    // takes the place of the restore question.
    w->writer = settings_fixture::failingFor({"/PRINT.ixi"});
    w->SpeedButton16Click();
    EXPECT_EQ(dialogs.shown(),
              (QStringList{storeQuestion(1), "確認|" + platform::unwrittenFileNotice(w.file("PRINT.ixi"))}));
    EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.ixi")));
}

// A settings folder that takes no new file: the copy of the old settings
// cannot be made, so nothing is written and the user is told.
TEST(SettingsSave, ReadOnlySettingsFolder) {
    const QByteArray old = cp932Lines({"[社名]=前の会社"});
    ScriptedDialogs dialogs({7, 6});
    SettingsWindow w([&](const QString& folder) {
        writeBytes(folder + "PRINT.ixi", old);
        writeBytes(folder + "1_PRINT2.ixi", old);
    });
    w.edit(Box::K_NAME)->setText("新しい会社");
    // Sealed only now: the fixture has to write its files first, and opening the window creates
    // the department list in the same folder.
    SealedFolder seal(w.main.folder);
    // Some systems or accounts can write to the folder all the same; the test then has nothing to
    // show and is skipped instead of failing.
    if (!seal.sealed()) GTEST_SKIP() << "no way to make a folder read-only here";
    w->SpeedButton16Click();
    // Must stop here on a mismatch, because the next lines index into the list.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0], storeQuestion(1));
    EXPECT_TRUE(dialogs.messages()[1].contains("PRINT.BAK")) << dialogs.messages()[1].toStdString();
    EXPECT_EQ(readBytes(w.file("PRINT.ixi")), old);
    EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.BAK")));
}

// What stands at "PRINT.ixi" and is not the program's own is replaced by
// the save, as the start's notice says, its target untouched: only the
// program's own file is copied to "PRINT.BAK" first, and whatever stood at
// that name goes before the copy (a link as itself). A folder at either
// name stops the save with its notice.
TEST(SettingsSave, WhatStandsAtThePrintFileOrItsCopyIsReplaced) {
    using testing_support::Shape;
    const QByteArray theirs = cp932Lines({"[社名]=他人の会社"});
    for (const QString name : {"PRINT.ixi", "PRINT.BAK"}) {
        for (const Shape shape : testing_support::kShapes) {
            SCOPED_TRACE(name.toStdString() + " " + testing_support::shapeName(shape));
            testing_support::TempFolder outside;
            ScriptedDialogs dialogs({7, 6});
            SettingsWindow w([&](const QString& folder) {
                // When the odd thing stands at the backup's name, an ordinary PRINT.ixi is needed
                // as well, or the save would have nothing to copy and never touch that name.
                if (name == "PRINT.BAK") writeBytes(folder + "PRINT.ixi", theirs);
                writeBytes(folder + "1_PRINT2.ixi", theirs);
                testing_support::makeShape(shape, folder + name, theirs, outside);
            });
            // In place before the save, to notice if anything tries to read from the name while a
            // pipe stands there; such a read could hang the window.
            const testing_support::PipeWatch watch(w.file(name));
            // Lists each entry with its bytes in hex, so a changed file shows as well as one added
            // or removed. Comparing names alone would miss a write through a link.
            const auto outsideNow = [&outside] {
                QStringList all;
                for (const QString& e : testing_support::entriesUnder(outside.path()))
                    all << e + "=" + QString::fromLatin1(readBytes(outside.file(e)).toHex());
                return all;
            };
            const QStringList before = outsideNow();
            w.edit(Box::K_NAME)->setText("新しい会社");
            w->SpeedButton16Click();
            ASSERT_EQ(dialogs.shown().size(), 2);
            EXPECT_EQ(dialogs.shown()[0], storeQuestion(1));
            // A folder is the one shape that is not replaced: the notice names its path and it has
            // to be there afterwards.
            if (shape == Shape::Folder) {
                EXPECT_TRUE(dialogs.messages()[1].contains(w.file(name)))
                    << dialogs.messages()[1].toStdString();
                EXPECT_TRUE(QFileInfo(w.file(name)).isDir());
            } else {
                EXPECT_EQ(dialogs.shown()[1], kSaved);
                EXPECT_TRUE(platform::isOwnFile(w.file("PRINT.ixi")).value());
                EXPECT_EQ(readBytes(w.file("PRINT.ixi")), screenBytes(w));
                // exists() follows a link and is false for one whose target is gone, so a dangling
                // link has to be asked for separately.
                EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.BAK")) ||
                             QFileInfo(w.file("PRINT.BAK")).isSymLink());
            }
            EXPECT_EQ(outsideNow(), before);
            EXPECT_FALSE(watch.readerWaited());
        }
    }
}

TEST(SettingsSave, TextTheFileCannotHoldStopsTheSave) {
    const QByteArray old = cp932Lines({"[社名]=前の会社"});
    struct Case {
        const char* what;
        Box box;
        QString text;
        const char* named;
    };
    // Each text would damage the file in its own way: a character the encoding lacks, a value
    // running over into a second line, and a value that reads like a key. The last column is the
    // label of the box, which the message must begin with.
    const Case cases[] = {
        {"emoji in the company name", Box::K_NAME, "前の会社😀", "[ 社  名 ]"},
        {"pasted line break", Box::KINYUU, "みどり銀行\r\n本店", "[ 金融機関名 ＝ ]"},
        {"another key in a caption", Box::KAZU_TXT, "[社名]=", "[ 数　量 ＝ ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs dialogs({6});
        SettingsWindow w([&](const QString& folder) {
            writeBytes(folder + "PRINT.ixi", old);
            writeBytes(folder + "1_PRINT2.ixi", old);
        });
        w.edit(c.box)->setText(c.text);
        w->SpeedButton16Click();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QString::fromUtf8(c.named)))
            << dialogs.messages()[0].toStdString();
        EXPECT_EQ(readBytes(w.file("PRINT.ixi")), old);
        EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.BAK")));
        // The refusal comes before anything is written at all, the working file for comparing
        // profiles included.
        EXPECT_FALSE(QFileInfo::exists(w.file("DUMMY_PRINT2.ixi")));
        EXPECT_EQ(w.edit(c.box)->text(), c.text) << "never altered";
    }
}

TEST(SettingsSave, BackupSuffixIsCleanedWithANotice) {
    // In order: close the notice about the cleaned suffix, decline storing the profile, close the
    // notice of the save.
    ScriptedDialogs dialogs({6, 7, 6});
    SettingsWindow w;
    // Text set from code gets past the filter on typing, so the save has to clean it. The blanks
    // at both ends, the backslash and the slash go, which leaves "ab".
    w.edit(Box::BAK_TXT)->setText(" a\\/b ");
    w->SpeedButton16Click();
    EXPECT_EQ(
        dialogs.messages(),
        (QStringList{"バックアップファイル付加文字列に使用できない文字が見つかりました。\r\n\r\n[ ab ] に修正"
                     "しました。",
                     "『 設定1 』を保存しますか？", "登録しました。"}));
    EXPECT_EQ(w.edit(Box::BAK_TXT)->text(), "ab");
    EXPECT_TRUE(readBytes(w.file("PRINT.ixi")).contains(platform::toCp932("[BAK付加]=ab\r\n")));
}

// ---------------------------------------------------------------- the main window

TEST(SettingsMainWindow, PrintFileGivesCaptionsAProfileNone) {
    ScriptedDialogs dialogs({6, 6});
    SettingsWindow w;
    w.edit(Box::KAZU_TXT)->setText("個数");
    w.edit(Box::KVO_TXT)->setText("御請求書");
    w.recorded.calls.clear();
    // Called directly with a profile's path. The file is written and the notice shown, but the
    // main window hears nothing, since it follows PRINT.ixi alone.
    EXPECT_EQ(w->SET_TOUROKU(w.file("2_PRINT2.ixi")), TSetHanyou::Written::Yes);
    EXPECT_TRUE(w.recorded.calls.isEmpty());
    EXPECT_EQ(w->SET_TOUROKU(w.file("PRINT.ixi")), TSetHanyou::Written::Yes);
    // Columns only where a box holds text; every kind box.
    EXPECT_EQ(w.recorded.calls, (QStringList{"col5=個数", "kind1=納品書", "kind2=御請求書", "kind3=受領書",
                                             "kind4=伝票控", "kind5=発注書", "kind6=見積依頼書"}));
    EXPECT_EQ(dialogs.shown(), (QStringList{kSaved, kSaved}));
}

TEST(SettingsMainWindow, ReadingAndClearingGiveEveryCaptionAndTheRatio) {
    ScriptedDialogs dialogs;
    // Unlike saving, reading sends every column: boxes missing from the file give their defaults,
    // ケース and 注文書 replace two of them, and the ratio follows as 1.
    SettingsWindow w(withPrintFile({"[単位]=ケース", "[注文書]=注文書", "[利益率]=1"}));
    EXPECT_EQ(w.recorded.calls, (QStringList{"col5=数量", "col6=ケース", "col7=単価", "col9=金額",
                                             "kind1=納品書", "kind2=請求書", "kind3=受領書", "kind4=伝票控",
                                             "kind5=注文書", "kind6=見積依頼書", "ratio=1"}));
    EXPECT_TRUE(w.check(Box::RIEKI_CHK)->isChecked());
    w.recorded.calls.clear();
    // Clearing has to send the defaults too, or the main window would go on showing ケース and 注文書
    // beside empty boxes.
    w->ALL_CLEAR();
    EXPECT_EQ(w.recorded.calls,
              (QStringList{"col5=数量", "col6=単位", "col7=単価", "col9=金額", "kind1=納品書", "kind2=請求書",
                           "kind3=受領書", "kind4=伝票控", "kind5=発注書", "kind6=見積依頼書", "ratio=0"}));
    EXPECT_FALSE(w.check(Box::RIEKI_CHK)->isChecked());
}

// ---------------------------------------------------------------- profiles

TEST(SettingsProfiles, SlotPressedAtOpening) {
    const QByteArray print = cp932Lines({"[社名]=mine"});
    const QByteArray other = cp932Lines({"[社名]=other"});
    struct Case {
        const char* what;
        std::map<QString, QByteArray> files;
        int slot;
    };
    // The first row has no SET.ixi, so the slot is found by comparing contents. In the second the
    // stored number decides, although profile 4 differs from PRINT.ixi.
    const Case cases[] = {
        {"equal to profile 3",
         {{"PRINT.ixi", print}, {"1_PRINT2.ixi", other}, {"2_PRINT2.ixi", other}, {"3_PRINT2.ixi", print}},
         3},
        {"SET.ixi names an existing 4",
         {{"PRINT.ixi", print}, {"4_PRINT2.ixi", other}, {"SET.ixi", cp932Lines({"[SELECT_BTN]=4"})}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs dialogs;
        SettingsWindow w([&](const QString& folder) {
            for (const auto& [name, bytes] : c.files)
                writeBytes(folder + name, bytes);
        });
        EXPECT_EQ(w.pressedSlot(), c.slot);
        EXPECT_EQ(w->SELECT_BTN, c.slot);
        // Nothing was loaded from the profile.
        EXPECT_EQ(w.edit(Box::K_NAME)->text(), "mine");
    }
}

TEST(SettingsProfiles, SlotClickOffersToStoreTheSlotLeftThenLoads) {
    // Three times yes: store the profile being left, close its notice, clear the screen.
    ScriptedDialogs dialogs({6, 6, 6});
    SettingsWindow w([](const QString& folder) {
        writeBytes(folder + "PRINT.ixi", cp932Lines({"[社名]=本社", "[設定名]=本社用"}));
        writeBytes(folder + "1_PRINT2.ixi", cp932Lines({"[社名]=本社", "[設定名]=本社用"}));
        writeBytes(folder + "2_PRINT2.ixi", cp932Lines({"[社名]=支社", "[設定名]=支社用", "[RUI_CHK]=1"}));
    });
    ASSERT_EQ(w.pressedSlot(), 1);
    // Makes the screen differ from profile 1, which is what brings up the offer to store it.
    w.edit(Box::tel)->setText("TEL 1");
    w->SBClick(2);
    EXPECT_EQ(dialogs.shown(), (QStringList{storeQuestion(1), kSaved, "確認|表示データをクリアしますか？"}));
    EXPECT_TRUE(readBytes(w.file("1_PRINT2.ixi")).contains("[tel]=TEL 1\r\n"));
    EXPECT_EQ(w.pressedSlot(), 2);
    EXPECT_EQ(w->SELECT_BTN, 2);
    // The slot that was left is remembered here, while SELECT_BTN already holds the new one.
    EXPECT_EQ(w->OLD_SELECT_BTN, 1);
    EXPECT_EQ(w.edit(Box::K_NAME)->text(), "支社");
    EXPECT_EQ(w.edit(Box::SET_NAME)->text(), "支社用");
    EXPECT_EQ(w.edit(Box::tel)->text(), "") << "cleared before the profile was read";
    EXPECT_TRUE(w.check(Box::RUI_CHK)->isChecked());
    // Backups are made for PRINT.ixi only; storing a profile leaves none.
    EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.BAK")));
    EXPECT_TRUE(QFileInfo::exists(w.file("DUMMY_PRINT2.ixi")));
}

// A set stored in a slot and loaded back after clearing is the set stored.
TEST(SettingsProfiles, StoredSetLoadsBackAsStored) {
    // The seven answers in order: do not store slot 1, do not clear for the empty slot 2, store
    // slot 2, close its notice, close the notice for PRINT.ixi, clear for slot 1, clear for slot
    // 2.
    ScriptedDialogs dialogs({7, 7, 6, 6, 6, 6, 6});
    SettingsWindow w(withPrintFile({"[社名]=本社"}));
    w.settle();
    w.edit(Box::K_NAME)->setText("支社");
    w.check(Box::CONVERT_CHK)->setChecked(true);
    w->SBClick(2);
    // Stores the screen twice, first as profile 2 and then as PRINT.ixi, hence two notices in a
    // row.
    w->SpeedButton16Click();
    const QByteArray stored = readBytes(w.file("2_PRINT2.ixi"));
    ASSERT_EQ(stored, screenBytes(w));
    // No offer to store comes first, because the screen is exactly what profile 2 holds.
    w->SBClick(1);
    EXPECT_EQ(w.edit(Box::K_NAME)->text(), "本社");
    w->SBClick(2);
    EXPECT_EQ(w.edit(Box::K_NAME)->text(), "支社");
    EXPECT_EQ(screenBytes(w), stored);
    EXPECT_EQ(dialogs.shown(),
              (QStringList{storeQuestion(1),
                           "確認|読み込むデータが有りませんが\r\n\r\n表示しているデータをクリアしますか？",
                           storeQuestion(2), kSaved, kSaved, "確認|表示データをクリアしますか？",
                           "確認|表示データをクリアしますか？"}));
}

// Text the file cannot hold keeps the screen on its slot: nothing is
// offered, cleared or loaded over it.
TEST(SettingsProfiles, RefusedTextStaysOnItsSlot) {
    // The one answer closes the refusal. Any question after it would show up in the count below.
    ScriptedDialogs dialogs({6});
    SettingsWindow w([](const QString& folder) {
        writeBytes(folder + "PRINT.ixi", cp932Lines({"[社名]=本社"}));
        writeBytes(folder + "1_PRINT2.ixi", cp932Lines({"[社名]=本社"}));
        writeBytes(folder + "2_PRINT2.ixi", cp932Lines({"[社名]=支社"}));
    });
    w.edit(Box::K_NAME)->setText("本社😀");
    w->SBClick(2);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("[ 社  名 ]"));
    // The click had asked for slot 2, so both the number and the pressed button have to be back on
    // 1; otherwise the next store would go to the wrong profile.
    EXPECT_EQ(w->SELECT_BTN, 1);
    EXPECT_EQ(w.pressedSlot(), 1);
    EXPECT_EQ(w.edit(Box::K_NAME)->text(), "本社😀");
}

TEST(SettingsProfiles, SlotWithoutProfileOffersToClear) {
    // The slot changes to 5 with either answer. The answer decides only whether the boxes are
    // emptied or keep what they show, ready to be stored there.
    for (const bool clear : {true, false}) {
        ScriptedDialogs dialogs({clear ? 6 : 7});
        SettingsWindow w(withPrintFile({"[社名]=本社"}));
        w.settle();
        w->SBClick(5);
        EXPECT_EQ(dialogs.messages(),
                  QStringList{"読み込むデータが有りませんが\r\n\r\n表示しているデータをクリアしますか？"});
        EXPECT_EQ(w.edit(Box::K_NAME)->text(), clear ? "" : "本社");
        EXPECT_EQ(w.pressedSlot(), 5);
    }
}

// The sample company on screen is a change like any other once the window is open.
TEST(SettingsProfiles, SampleCompanyOnScreenIsOffered) {
    // The second no declines the clearing, yet the profile is still read over the screen: the name
    // goes back to 本社 all the same.
    ScriptedDialogs dialogs({7, 7});
    SettingsWindow w(withPrintFile({"[社名]=本社"}));
    w.settle();
    w.edit(Box::K_NAME)->setText("ルメリア物産株式会社");
    w->SBClick(1);
    EXPECT_EQ(dialogs.shown(), (QStringList{storeQuestion(1), "確認|表示データをクリアしますか？"}));
    EXPECT_EQ(w.edit(Box::K_NAME)->text(), "本社");
    EXPECT_NE(readBytes(w.file("1_PRINT2.ixi")).indexOf(platform::toCp932("[社名]=本社\r\n")), -1)
        << "a declined store writes nothing";
}

TEST(SettingsProfiles, ClickingTheCurrentSlotAgainComparesAndReloads) {
    ScriptedDialogs dialogs({7});
    SettingsWindow w(withPrintFile({"[社名]=本社"}));
    w.settle();
    w->SBClick(1);
    // Unchanged: no offer, and the profile is read again.
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|表示データをクリアしますか？"});
    EXPECT_EQ(w.edit(Box::K_NAME)->text(), "本社");
}

// ---------------------------------------------------------------- closing

TEST(SettingsClose, UnchangedAsksNothingAndWritesSetIxi) {
    ScriptedDialogs dialogs;
    SettingsWindow w(withPrintFile({"[社名]=本社"}));
    w.settle();
    w->close();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // The first and last lines are checked, not the whole file, since the position and size in
    // between depend on the screen.
    const QByteArray set = readBytes(w.file("SET.ixi"));
    EXPECT_TRUE(set.startsWith("[TOP]=")) << set.toStdString();
    EXPECT_TRUE(set.endsWith("[SELECT_BTN]=1\r\n")) << set.toStdString();
    EXPECT_TRUE(QFileInfo::exists(w.file("TEMP_PRINT.ixi")));
    EXPECT_TRUE(QFileInfo::exists(w.file("TEMP_PRINT2.ixi")));
}

TEST(SettingsClose, ChangesAreOfferedForPrintFileAndTheSlot) {
    // Two pairs of a yes and a closed notice, the first for PRINT.ixi and the second for the
    // current profile.
    ScriptedDialogs dialogs({6, 6, 6, 6});
    SettingsWindow w(withPrintFile({"[社名]=本社"}));
    w.settle();
    w.edit(Box::K_NAME)->setText("新社名");
    w->close();
    EXPECT_EQ(dialogs.shown(), (QStringList{kChangesQuestion, kSaved, closingSlotQuestion(1), kSaved}));
    EXPECT_EQ(readBytes(w.file("PRINT.ixi")), screenBytes(w));
    EXPECT_EQ(readBytes(w.file("1_PRINT2.ixi")), screenBytes(w));
    EXPECT_FALSE(QFileInfo::exists(w.file("PRINT.BAK")));
}

TEST(SettingsClose, NoCurrentSlotAsksOnlyAboutPrintFile) {
    ScriptedDialogs dialogs({7});
    const QByteArray other = cp932Lines({"[社名]=other"});
    SettingsWindow w([&](const QString& folder) {
        writeBytes(folder + "PRINT.ixi", cp932Lines({"[社名]=mine"}));
        // All five profiles exist and none equals PRINT.ixi, so no slot can be matched and
        // SELECT_BTN becomes 0.
        for (int n = 1; n <= 5; ++n)
            writeBytes(folder + QString::number(n) + "_PRINT2.ixi", other);
    });
    ASSERT_EQ(w->SELECT_BTN, 0);
    w->close();
    // The one-line file is shorter than what the window would write, so the question comes without
    // an edit. With slot 0 there is no profile to ask about.
    EXPECT_EQ(dialogs.shown(), QStringList{kChangesQuestion});
    EXPECT_TRUE(readBytes(w.file("SET.ixi")).endsWith("[SELECT_BTN]=0\r\n"));
}

TEST(SettingsClose, StoreErrorsAreReportedAndTheWindowCloses) {
    // Decline PRINT.ixi, agree to store the profile, close the notice that it could not be
    // written.
    ScriptedDialogs dialogs({7, 6, 6});
    SettingsWindow w(withPrintFile({"[社名]=本社"}));
    w.edit(Box::K_NAME)->setText("新社名");
    w->writer = settings_fixture::failingFor({"/1_PRINT2.ixi"});
    w->close();
    EXPECT_EQ(dialogs.shown(),
              (QStringList{kChangesQuestion, closingSlotQuestion(1),
                           "確認|" + platform::unwrittenFileNotice(w.file("1_PRINT2.ixi"))}));
    // A failed profile does not hold the window open, and SET.ixi is still written after it.
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(QFileInfo::exists(w.file("SET.ixi")));
}

TEST(SettingsClose, BeforeTheFirstActivationWritesNothing) {
    ScriptedDialogs dialogs;
    // With false the window is not taken through its first activation, so nothing has been loaded
    // that closing could compare or store.
    SettingsWindow w(nullptr, false);
    w->close();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(w.file("SET.ixi")));
    EXPECT_FALSE(QFileInfo::exists(w.file("TEMP_PRINT.ixi")));
}

// Opening and saving unchanged changes nothing: every box passes through
// its control as it is.
// Every caption of every tab shows whole in its label, and its Latin
// letters keep their widths ("mm右へ" never closes up into a grey block),
// also where the session's face sets them in fixed cells as the program
// starts there.
TEST(SettingsWindowOpen, EveryCaptionShowsWholeAndLegible) {
    // The font belongs to the whole application, so it is put back after each pass and does not
    // reach the tests that run later.
    const QFont before = QApplication::font();
    // The empty name means the font the session already has; the other is the fixed-width face.
    for (const char* sessionFace : {"", "IPAGothic"}) {
        SCOPED_TRACE(sessionFace);
        if (*sessionFace) {
            QApplication::setFont(QFont(sessionFace, 9));
            platform::keepWindowFontProportional();
        }
        ScriptedDialogs dialogs;
        SettingsWindow w;
        int walked = 0;
        for (int tab = 0; tab < w->PageControl1->count(); ++tab) {
            w->PageControl1->setCurrentIndex(tab);
            // Lets the page just brought forward be laid out, since the sizes measured below are
            // those of the finished layout.
            QApplication::processEvents();
            for (const QLabel* label : w->PageControl1->widget(tab)->findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty()) continue;
                SCOPED_TRACE(label->text().toStdString());
                const QFontMetrics fm(label->font());
                // In a fixed-width face both letters advance by the same amount, so a strict
                // comparison tells whether the label got a proportional one.
                EXPECT_GT(fm.horizontalAdvance(QLatin1Char('m')), fm.horizontalAdvance(QLatin1Char('i')));
                // A wrapping label may be narrower than its text but must be high enough for the
                // lines it breaks into; a label on one line has to hold the full width.
                if (label->wordWrap())
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                else
                    EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width());
                ++walked;
            }
        }
        // Guards against a pass that finds no visible labels and so checks nothing.
        EXPECT_GT(walked, 40);
        QApplication::setFont(before);
    }
}

TEST(SettingsWindowOpen, EveryBoxThroughTheWindowUnchanged) {
    for (const int phase : {0, 1}) {
        SCOPED_TRACE(phase);
        const maintenance::PrintSettings set = every_box::everyBoxSet(phase);
        const QByteArray bytes = maintenance::settingsBytes(set);
        // A single answer, for the notice: as screen and profile agree, no offer to store may come
        // before it.
        ScriptedDialogs dialogs({6});
        SettingsWindow w([&](const QString& folder) {
            writeBytes(folder + "PRINT.ixi", bytes);
            writeBytes(folder + "1_PRINT2.ixi", bytes);
        });
        every_box::expectSameBoxes(set, w->screen());
        w->SpeedButton16Click();
        EXPECT_EQ(dialogs.shown(), QStringList{kSaved});
        // Compared byte for byte, so a box that rounds, trims or reorders its value on the way
        // through its control is caught.
        EXPECT_EQ(readBytes(w.file("PRINT.ixi")), bytes);
    }
}

// Unreadable bytes in PRINT.ixi open like any file; saving unchanged writes
// what the boxes show.
TEST(SettingsWindowOpen, GarbagePrintFile) {
    ScriptedDialogs dialogs({7, 6});
    SettingsWindow w([](const QString& folder) {
        // The length is given because there is a zero byte among them; without it the text would
        // end there and the rest would never reach the file.
        QByteArray garbage("\xff\xfe\x00\x81\r\n\x85\x40", 8);
        garbage += platform::toCp932("[枠太さ]=abc\r\n[社名SIZE]=99999\r\n");
        writeBytes(folder + "PRINT.ixi", garbage);
    });
    // An unreadable width shows what the layouts print for it.
    EXPECT_EQ(w.spin(Box::WAKU_FUTOSA)->value(), 8);
    // 99999 is a readable number but too large, so it is held to 100, while the unreadable width
    // above falls back to 8.
    EXPECT_EQ(w.spin(Box::K_NAMESIZE)->value(), 100);
    w->SpeedButton16Click();
    EXPECT_EQ(dialogs.shown().last(), kSaved);
    EXPECT_EQ(readBytes(w.file("PRINT.ixi")), screenBytes(w));
}

} // namespace
