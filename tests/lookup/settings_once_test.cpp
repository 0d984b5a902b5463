// The lookup windows read each of their settings files once for a use of
// the window, from its making to its end: one read that fails, however
// the reads after it go, leaves the file's bytes, is said once with its
// cause, and hands nothing that stood in for it to the main window.
#include "controls/string_grid.h"
#include "lookup/fake_slip_window.h"
#include "lookup/parts_grid.h"
#include "lookup/tfbuhin.h"
#include "lookup/tfkensaku.h"
#include "lookup/tfubin.h"
#include "mainwindow/window_links.h"
#include "named_file_faults.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using lookup::TFBUHIN;
using lookup_fixture::FakeSlipWindow;
using testing_support::cp932Lines;
using testing_support::kReadErrors;
using testing_support::NamedFileFaults;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::writeBytes;

namespace {

// What the parts window keeps of its own, with both modes off: a read of it
// turns the main window's modes off.
const QByteArray kPartsSettings = cp932Lines({"[TOP]=30", "[LEFT]=40", "[WIDTH]=700", "[HEIGHT]=600",
                                              "[SG_WIDTH]=650", "[SG_HEIGHT]=400", "[AUTO_MODE]=",
                                              "[INS_MODE]=", "[BUNRUI_KAZU]=2"});

void prepareParts(const QString& folder) {
    writeBytes(folder + "BUHIN.ixi", kPartsSettings);
    writeBytes(folder + "NETWORK.ixi", "[BUHIN_PATH]=\r\n");
    writeBytes(folder + "PRINT.ixi", cp932Lines({"[数量]=個数", "[単位]=単", "[単価]=値"}));
    writeBytes(folder + "BUMON0.LST", cp932Lines({"機械"}));
}

// The messages that name the file.
QStringList naming(const QStringList& messages, const QString& name) {
    return messages.filter(name);
}

// A use of the parts window: made, activated, moved (so that its close has
// something to write), closed and ended.
void useParts(FakeSlipWindow& main) {
    auto w = std::make_unique<TFBUHIN>(main);
    ASSERT_FALSE(w->creationFailed());
    w->FormActivate();
    w->move(w->x() + 7, w->y() + 5);
    w->close();
    w.reset();
}

struct FailedOp {
    const char* what;
    platform::FileOp op;
};
const FailedOp kFailedOps[] = {{"open", platform::FileOp::Open}, {"look", platform::FileOp::Look}};

} // namespace

// One failed read of "BUHIN.ixi" at the window's making, every later read
// of it good: its close writes nothing over it, the person is told once
// with the cause, and the main window keeps its own modes (which it writes
// to its settings at the end) rather than the ones standing in.
TEST(PartsSettingsOnce, OneFailedReadLeavesTheFileAndTheMainWindowsModes) {
    for (const FailedOp& failing : kFailedOps)
        for (const int error : kReadErrors) {
            SCOPED_TRACE(std::string(failing.what) + " " + std::to_string(error));
            FakeSlipWindow main(prepareParts);
            main.pin = true;
            main.insert = true;
            ScriptedDialogs dialogs({1});
            {
                NamedFileFaults faults("BUHIN.ixi", failing.op, error);
                useParts(main);
                ASSERT_TRUE(faults.failed());
            }
            EXPECT_EQ(readBytes(main.folder + "BUHIN.ixi"), kPartsSettings);
            EXPECT_TRUE(main.pin) << "the automatic mode standing in is not handed over";
            EXPECT_TRUE(main.insert) << "the insert mode standing in is not handed over";
            const QStringList told = naming(dialogs.messages(), "BUHIN.ixi");
            ASSERT_EQ(told.size(), 1) << dialogs.messages().join("\n").toStdString();
            EXPECT_TRUE(told[0].contains(platform::errnoWords(error)));
            EXPECT_EQ(dialogs.messages().size(), 1);
        }
}

// The same window with every read good takes the file's modes and writes
// what the person changed; each of its files is opened once for the use.
TEST(PartsSettingsOnce, EachFileIsOpenedOnceForAUse) {
    FakeSlipWindow main(prepareParts);
    main.pin = true;
    main.insert = true;
    ScriptedDialogs none;
    NamedFileFaults counts;
    useParts(main);
    EXPECT_FALSE(main.pin);
    EXPECT_FALSE(main.insert);
    EXPECT_NE(readBytes(main.folder + "BUHIN.ixi"), kPartsSettings) << "the move is written";
    for (const char* name : {"BUHIN.ixi", "NETWORK.ixi", "PRINT.ixi"})
        EXPECT_EQ(counts.opens(name), 1) << name;
    EXPECT_TRUE(none.shown().isEmpty());
}

// "NETWORK.ixi" says where the parts lists stand: read as failed, it is no
// "no share", and the settings folder's lists are not shown in place of the
// share's. The window is not made; the person is told once with the cause.
// With the file read again, the window opens on the share's lists.
TEST(PartsSettingsOnce, AFailedReadOfTheNetworkFileOpensNoLists) {
    for (const int error : kReadErrors) {
        SCOPED_TRACE(error);
        testing_support::TempFolder share;
        writeBytes(share.file("BUMON0.LST"), cp932Lines({"共有"}));
        FakeSlipWindow main([&](const QString& folder) {
            prepareParts(folder);
            writeBytes(folder + "NETWORK.ixi", cp932Lines({"[BUHIN_PATH]=" + share.path()}));
        });
        mainwindow::PartsLink parts;
        lookup::PartsWindowHolder holder;
        lookup::linkPartsWindow(parts, main, holder);
        ScriptedDialogs dialogs({1});
        {
            NamedFileFaults faults("NETWORK.ixi", platform::FileOp::Open, error);
            parts.create();
            ASSERT_TRUE(faults.failed());
            EXPECT_FALSE(parts.isThere());
            EXPECT_EQ(faults.opens("BUMON0.LST"), 0) << "no list of either folder is read";
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].contains(main.folder + "NETWORK.ixi"));
        EXPECT_TRUE(dialogs.messages()[0].contains(platform::errnoWords(error)));

        parts.create();
        ASSERT_TRUE(parts.isThere());
        holder.current->FormActivate();
        EXPECT_EQ(holder.current->PartsFolder, platform::withTrailingSlash(share.path()));
        EXPECT_EQ(holder.current->BUMON_BTN[0]->text(), "共有");
        parts.shutDown();
    }
}

// A folder standing at "BUHIN.ixi": its close says once, with why, that it
// could not be saved, and the window's end says nothing more.
TEST(PartsSettingsOnce, AFolderAtItsSettingsFileIsSaidOnceAtTheClose) {
    FakeSlipWindow main([](const QString& folder) {
        prepareParts(folder);
        QFile::remove(folder + "BUHIN.ixi");
        QDir(folder).mkdir("BUHIN.ixi");
    });
    ScriptedDialogs dialogs({1});
    useParts(main);
    const QStringList told = naming(dialogs.messages(), "BUHIN.ixi");
    ASSERT_EQ(told.size(), 1) << dialogs.messages().join("\n").toStdString();
    EXPECT_TRUE(told[0].contains("保存できませんでした")) << told[0].toStdString();
    EXPECT_TRUE(QFileInfo(main.folder + "BUHIN.ixi").isDir());
}

// The captions the parts grid takes from "PRINT.ixi" come from one read:
// a failure is told once, and the captions stand in.
TEST(PartsSettingsOnce, TheGridsCaptionsComeFromOneReadOfThePrintSettings) {
    for (const int error : kReadErrors) {
        SCOPED_TRACE(error);
        FakeSlipWindow main(prepareParts);
        ScriptedDialogs dialogs({1});
        NamedFileFaults faults("PRINT.ixi", platform::FileOp::Open, error);
        TFBUHIN w(main);
        ASSERT_TRUE(faults.failed());
        EXPECT_EQ(w.SG2->cells(5, 0), "数量");
        EXPECT_EQ(faults.opens("PRINT.ixi"), 1);
        const QStringList told = naming(dialogs.messages(), "PRINT.ixi");
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(platform::errnoWords(error)));
    }
    FakeSlipWindow main(prepareParts);
    TFBUHIN w(main);
    EXPECT_EQ(w.SG2->cells(5, 0), "個数");
    EXPECT_EQ(w.SG2->cells(6, 0), "単");
    EXPECT_EQ(w.SG2->cells(7, 0), "値");
}

// The item search: "KENSAKU.ixi" read once, its grid height too; after one
// failed read the close writes nothing over it.
TEST(ItemSearchSettingsOnce, OneFailedReadLeavesTheFile) {
    const QByteArray stored = cp932Lines(
        {"[TOP]=10", "[LEFT]=20", "[WIDTH]=700", "[HEIGHT]=400", "[SG_WIDTH]=600", "[SG_HEIGHT]=300"});
    for (const int error : kReadErrors) {
        SCOPED_TRACE(error);
        FakeSlipWindow main([&](const QString& folder) { writeBytes(folder + "KENSAKU.ixi", stored); });
        ScriptedDialogs dialogs({1});
        {
            NamedFileFaults faults("KENSAKU.ixi", platform::FileOp::Open, error);
            lookup::TFKENSAKU w(main);
            ASSERT_TRUE(faults.failed());
            w.FormActivate();
            w.resize(w.width() + 30, w.height() + 20);
            w.close();
        }
        EXPECT_EQ(readBytes(main.folder + "KENSAKU.ixi"), stored);
        const QStringList told = naming(dialogs.messages(), "KENSAKU.ixi");
        ASSERT_EQ(told.size(), 1) << dialogs.messages().join("\n").toStdString();
        EXPECT_TRUE(told[0].contains(platform::errnoWords(error)));
    }
    FakeSlipWindow main([&](const QString& folder) { writeBytes(folder + "KENSAKU.ixi", stored); });
    NamedFileFaults counts;
    {
        lookup::TFKENSAKU w(main);
        EXPECT_EQ(w.SGS->height(), 300);
        w.FormActivate();
        w.resize(w.width() + 30, w.height() + 20);
        w.close();
    }
    EXPECT_EQ(counts.opens("KENSAKU.ixi"), 1);
    EXPECT_NE(readBytes(main.folder + "KENSAKU.ixi"), stored);
}

// The postal-code picker: "UBIN.ixi" read once; after one failed read its
// end writes nothing over it.
TEST(PostalPickerSettingsOnce, OneFailedReadLeavesTheFile) {
    const QByteArray stored = cp932Lines({"[TOP]=5", "[LEFT]=33"});
    const auto pickOnce = [](FakeSlipWindow& main) {
        lookup::TFUBIN p(main);
        p.fill({{"1234567", "テスト県見本市一番町"}, {"1234568", "テスト県見本市二番町"}});
        p.show();
        p.move(p.x() + 9, p.y());
        p.reject();
    };
    for (const int error : kReadErrors) {
        SCOPED_TRACE(error);
        FakeSlipWindow main([&](const QString& folder) { writeBytes(folder + "UBIN.ixi", stored); });
        ScriptedDialogs dialogs({1});
        {
            NamedFileFaults faults("UBIN.ixi", platform::FileOp::Open, error);
            pickOnce(main);
            ASSERT_TRUE(faults.failed());
        }
        EXPECT_EQ(readBytes(main.folder + "UBIN.ixi"), stored);
        const QStringList told = naming(dialogs.messages(), "UBIN.ixi");
        ASSERT_EQ(told.size(), 1) << dialogs.messages().join("\n").toStdString();
        EXPECT_TRUE(told[0].contains(platform::errnoWords(error)));
    }
    FakeSlipWindow main([&](const QString& folder) { writeBytes(folder + "UBIN.ixi", stored); });
    NamedFileFaults counts;
    pickOnce(main);
    EXPECT_EQ(counts.opens("UBIN.ixi"), 1);
    EXPECT_NE(readBytes(main.folder + "UBIN.ixi"), stored);
}
