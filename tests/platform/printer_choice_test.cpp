/*
 * Follows a printer choice through its whole life: read from a small CP932 key file, applied to a
 * printer, changed in the setup dialog, and written back. Reading has no failure result of its
 * own; what is absent or unusable becomes a default, so a read that failed has to be told apart by
 * its origin before the file is written again. The tests work on files in temporary folders, with
 * a fake printer and scripted message boxes in place of real ones.
 */
#include "platform/printer_choice.h"

#include "fake_printer_wrapper.h"
#include "named_file_faults.h"
#include "platform/text_codec.h"
#include "test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using platform::applyPrinterChoice;
using platform::ChoiceOutcome;
using platform::FakePrinterWrapper;
using platform::PageOrientation;
using platform::PrinterChoice;
using platform::readPrinterChoice;
using platform::writePrinterChoice;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

// Short forms for the tables, where a choice reads {orientation, printer position, paper position,
// printer name}.
constexpr auto P = PageOrientation::Portrait;
constexpr auto L = PageOrientation::Landscape;

TEST(PrinterChoiceFile, ReadsWhatItCanAndDefaultsTheRest) {
    struct Case {
        const char* description;
        const char* utf8; // nullptr: no file
        PrinterChoice expected;
    };
    // Each key falls back by itself, so one bad line does not spoil the others. Numbers that fit
    // in 32 bits are held between -1 and 9999: -7 becomes -1 and 123456 becomes 9999. 99999999999
    // does not fit, so it counts as no number and gives -1, not 9999.
    const Case cases[] = {
        {"no file", nullptr, {P, -1, -1, ""}},
        {"empty file", "", {P, -1, -1, ""}},
        {"all three keys", "[ORIENT]=1\r\n[PRINTER]=2\r\n[PAPER]=3\r\n", {L, 2, 3, ""}},
        {"keys in another order, LF ends", "[PAPER]=4\n[PRINTER]=0\n[ORIENT]=0\n", {P, 0, 4, ""}},
        {"missing printer and paper", "[ORIENT]=1\r\n", {L, -1, -1, ""}},
        {"missing orientation", "[PRINTER]=1\r\n[PAPER]=1\r\n", {P, 1, 1, ""}},
        {"orientation only exactly 1", "[ORIENT]=1 \r\n", {P, -1, -1, ""}},
        {"orientation 2 is portrait", "[ORIENT]=2\r\n", {P, -1, -1, ""}},
        {"garbage numbers", "[PRINTER]=abc\r\n[PAPER]=1x\r\n", {P, -1, -1, ""}},
        {"empty numbers", "[PRINTER]=\r\n[PAPER]=\r\n", {P, -1, -1, ""}},
        {"negative numbers held at -1", "[PRINTER]=-7\r\n[PAPER]=-2147483648\r\n", {P, -1, -1, ""}},
        {"huge numbers held at the top", "[PRINTER]=123456\r\n[PAPER]=2147483647\r\n", {P, 9999, 9999, ""}},
        {"beyond 32 bits is not a number", "[PRINTER]=99999999999\r\n", {P, -1, -1, ""}},
        {"printer name", "[PRINTER]=1\r\n[PRINTERNAME]=事務所 プリンタ\r\n", {P, 1, -1, "事務所 プリンタ"}},
        {"binary garbage", "\x01\x02\xff\xfe[PRINTER\r\n=5\r\n", {P, -1, -1, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        TempFolder dir;
        const QString path = dir.file("PRINT24.ixi");
        // A null text leaves the path without a file, while "" makes an empty one; both must read
        // as the defaults.
        if (c.utf8) writeBytes(path, platform::toCp932(QString::fromUtf8(c.utf8)));
        EXPECT_EQ(readPrinterChoice(path), c.expected);
    }
}

TEST(PrinterChoiceFile, WritesTheLinesInCp932AndReadsThemBack) {
    TempFolder dir;
    const QString path = dir.file("PRINT7.ixi");
    writeBytes(path, "old content that is longer than the new one\r\n\r\n\r\n\r\n");
    const PrinterChoice choice{L, 1, 0, QStringLiteral("事務所")};
    ASSERT_TRUE(writePrinterChoice(path, choice));
    EXPECT_EQ(readBytes(path), QByteArray("[ORIENT]=1\r\n[PRINTER]=1\r\n[PAPER]=0\r\n[PRINTERNAME]=") +
                                   platform::toCp932(QStringLiteral("事務所")) + "\r\n");
    EXPECT_EQ(readPrinterChoice(path), choice);
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"PRINT7.ixi"});

    // An empty name writes no PRINTERNAME line at all. This text is 37 bytes over the 58 just
    // written, so a tail left from the longer one would show in the comparison.
    const PrinterChoice unnamed{P, -1, 2, QString()};
    ASSERT_TRUE(writePrinterChoice(path, unnamed));
    EXPECT_EQ(readBytes(path), QByteArray("[ORIENT]=0\r\n[PRINTER]=-1\r\n[PAPER]=2\r\n"));
}

// Every layout's file reads back what was written, under its own keys; a
// file of another layout's keys reads as no choice.
TEST(PrinterChoiceFile, EachLayoutsFileRoundTrips) {
    // The prefix goes inside the bracket, directly before the key: 封筒 turns [PAPER] into
    // [封筒PAPER].
    const struct {
        const char* file;
        const char* prefix;
        PrinterChoice choice;
        const char* bytes; // UTF-8 of what is written
    } cases[] = {
        {"PRINT7.ixi",
         "",
         {L, 2, 1, "Back"},
         "[ORIENT]=1\r\n[PRINTER]=2\r\n[PAPER]=1\r\n[PRINTERNAME]=Back\r\n"},
        {"PRINT24.ixi", "", {P, -1, -1, ""}, "[ORIENT]=0\r\n[PRINTER]=-1\r\n[PAPER]=-1\r\n"},
        {"PRINTF.ixi",
         "封筒",
         {L, 0, 3, "事務所"},
         "[封筒ORIENT]=1\r\n[封筒PRINTER]=0\r\n[封筒PAPER]=3\r\n[封筒PRINTERNAME]=事務所\r\n"},
        {"PRINTU.ixi", "郵便", {P, 1, 0, ""}, "[郵便ORIENT]=0\r\n[郵便PRINTER]=1\r\n[郵便PAPER]=0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder dir;
        const QString path = dir.file(c.file);
        const QString prefix = QString::fromUtf8(c.prefix);
        ASSERT_TRUE(writePrinterChoice(path, c.choice, prefix));
        EXPECT_EQ(readBytes(path), platform::toCp932(QString::fromUtf8(c.bytes)));
        EXPECT_EQ(readPrinterChoice(path, prefix), c.choice);
        // Reads the file once more under a prefix it was not written with. PRINTF.ixi holds
        // [封筒PRINTER]=0, so a search for plain [PRINTER] must find nothing and give -1, not 0.
        const QString other = prefix.isEmpty() ? QStringLiteral("封筒") : QString();
        EXPECT_EQ(readPrinterChoice(path, other), PrinterChoice{})
            << "read with the prefix " << other.toStdString();
    }
}

// The four keys come from one read of the file; a choice that stood in for
// a read that failed is not written over it.
TEST(PrinterChoiceFile, OneReadGivesEveryKeyAndAFailedOneIsNotWrittenOver) {
    TempFolder dir;
    const QString path = dir.file("PRINT24.ixi");
    const QByteArray stored = "[ORIENT]=1\r\n[PRINTER]=2\r\n[PAPER]=3\r\n[PRINTERNAME]=Back\r\n";
    writeBytes(path, stored);
    platform::PrinterChoice read;
    {
        // Counts opens only within this block; one open per key would give 4 here.
        testing_support::NamedFileFaults counts;
        read = platform::readPrinterChoice(path);
        EXPECT_EQ(counts.opens("PRINT24.ixi"), 1);
    }
    EXPECT_EQ(read, (platform::PrinterChoice{platform::PageOrientation::Landscape, 2, 3, "Back"}));
    for (const int error : testing_support::kReadErrors) {
        SCOPED_TRACE(error);
        platform::SettingsRead failed;
        {
            // The fault must be gone before the write and readBytes below. Were it still active,
            // the write could fail because of it and not because of the origin, and the stored
            // bytes could not be checked.
            testing_support::NamedFileFaults faults("PRINT24.ixi", platform::FileOp::Open, error);
            failed = platform::SettingsRead::of(path);
        }
        ASSERT_TRUE(failed.unread());
        // These are the same values an empty file gives, so the choice alone cannot show that the
        // read failed.
        EXPECT_EQ(platform::printerChoiceFrom(failed), platform::PrinterChoice{});
        // The origin carries the failed read to the write, which must then refuse. Otherwise the
        // defaults would replace the stored Landscape, 2, 3 and "Back".
        EXPECT_FALSE(platform::writePrinterChoice(path, platform::PrinterChoice{}, {}, failed.origin()));
        EXPECT_EQ(readBytes(path), stored);
    }
}

TEST(PrinterChoiceFile, AFailedWriteReportsAndKeepsTheOldFile) {
    TempFolder dir;
    // The parent folder does not exist, and the write is expected to fail rather than create it.
    EXPECT_FALSE(writePrinterChoice(dir.file("no such folder/PRINTF.ixi"), {}));
    // A folder standing where the file should be.
    ASSERT_TRUE(QDir(dir.path()).mkdir("PRINTU.ixi"));
    EXPECT_FALSE(writePrinterChoice(dir.file("PRINTU.ixi"), {}));
}

// A saved name decides the printer, and the position counts only when the name is empty. A
// position outside the list leaves the printer or paper as it was.
TEST(PrinterChoiceFile, ApplyingSelectsByNameBeforePosition) {
    struct Case {
        const char* description;
        QStringList installed;
        PrinterChoice choice;
        ChoiceOutcome outcome;
        bool notice;
        int printer; // selected afterwards
        int paper;
        PageOrientation orientation;
    };
    const QStringList two{"Front", "Back"};
    // The PDF entry comes after the installed printers: at 2 behind Front and Back, at 0 when
    // there are none. When the named printer is gone, the saved paper is dropped with it and stays
    // at 0 although 1 was asked for, but the orientation is still taken over.
    const Case cases[] = {
        {"position only", two, {L, 1, 1, ""}, ChoiceOutcome::Applied, false, 1, 1, L},
        {"default printer", two, {P, -1, 1, ""}, ChoiceOutcome::Applied, false, 0, 1, P},
        {"name wins over a stale position", two, {P, 0, 1, "Back"}, ChoiceOutcome::Applied, false, 1, 1, P},
        {"PDF by name", two, {P, 0, 0, "PDF ファイル"}, ChoiceOutcome::Applied, false, 2, 0, P},
        {"position beyond the list keeps the printer",
         two,
         {P, 9999, 1, ""},
         ChoiceOutcome::Applied,
         false,
         0,
         1,
         P},
        {"paper -1 keeps the paper (A4)", two, {L, 1, -1, ""}, ChoiceOutcome::Applied, false, 1, 0, L},
        {"paper beyond the list keeps the paper",
         two,
         {P, 1, 9999, ""},
         ChoiceOutcome::Applied,
         false,
         1,
         0,
         P},
        {"printer gone", two, {L, 1, 1, "Upstairs"}, ChoiceOutcome::PrinterGone, true, 0, 0, L},
        {"no printer installed, saved one gone",
         {},
         {P, 0, 1, "Front"},
         ChoiceOutcome::PrinterGone,
         true,
         0,
         0,
         P},
        {"no printer installed, position 0 is PDF",
         {},
         {P, 0, 1, ""},
         ChoiceOutcome::Applied,
         false,
         0,
         1,
         P},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        FakePrinterWrapper printer(c.installed);
        // Queues one answer where a notice is due and none elsewhere. It has to exist before
        // applyPrinterChoice runs, since that call shows the box.
        ScriptedDialogs dialogs(c.notice ? QList<int>{0} : QList<int>{});
        EXPECT_EQ(applyPrinterChoice(printer, c.choice), c.outcome);
        EXPECT_EQ(printer.index(), c.printer);
        EXPECT_EQ(printer.paperSizeIndex(), c.paper);
        EXPECT_EQ(printer.orientation(), c.orientation);
        // Settings take effect only once applied, so this call must come after every change, also
        // when the printer is gone.
        EXPECT_EQ(printer.log().last(), "applySettings");
        if (c.notice) {
            // ASSERT, because first() below needs a message to be there.
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_TRUE(dialogs.messages().first().contains(c.choice.printerName))
                << dialogs.messages().first().toStdString();
        } else {
            EXPECT_TRUE(dialogs.messages().isEmpty());
        }
    }
}

TEST(PrinterChoiceFile, TheChoiceMadeInTheDialogIsWhatIsWritten) {
    TempFolder dir;
    const QString path = dir.file("PRINT24.ixi");
    FakePrinterWrapper printer({"Front", "Back"});
    // There is no file yet, so this applies the defaults: first printer, first paper, portrait.
    applyPrinterChoice(printer, readPrinterChoice(path));
    // Returning true stands for OK; after false the wrapper would keep its old settings.
    printer.setDialogAnswer([](platform::PrinterSettings& s) {
        s.printer = 1;
        s.paper = 1;
        s.orientation = L;
        return true;
    });
    ASSERT_TRUE(printer.setupDialog());
    // currentPrinterChoice has no using line above; it is found through the namespace of its
    // argument. It takes the name along with the position, which the next run depends on.
    ASSERT_TRUE(writePrinterChoice(path, currentPrinterChoice(printer)));
    EXPECT_EQ(readPrinterChoice(path), (PrinterChoice{L, 1, 1, "Back"}));

    // Next run, with the first printer removed: the name finds it at its new place.
    FakePrinterWrapper later({"Back"});
    // The saved position 1 is now the PDF entry, since the list is Back and then PDF. Going by
    // position would print into a file; the name leads to position 0.
    EXPECT_EQ(applyPrinterChoice(later, readPrinterChoice(path)), ChoiceOutcome::Applied);
    EXPECT_EQ(later.printerName(), "Back");
    EXPECT_EQ(later.paperSizeIndex(), 1);
}

} // namespace
