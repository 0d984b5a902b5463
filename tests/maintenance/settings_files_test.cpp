// The files around "PRINT.ixi": the copy, the comparisons and the profile
// chosen when the settings window opens.
#include "maintenance/settings_files.h"

#include "platform/file_faults.h"
#include "platform/text_codec.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <map>

using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// Encoded to CP932 up front because the tests write and compare raw file bytes. FILE_CONPARE
// treats a second file with this content as one it may replace, while fileHoldsLines gives it no
// special treatment, so both tests use the same bytes.
const QByteArray kSample = platform::toCp932("[設定名]=見本\r\n[社名]=ルメリア物産株式会社\r\n");

TEST(SettingsCopy, WholeFileOrNothing) {
    TempFolder f;
    writeBytes(f.file("a"), "x\r\ny\r\n");
    EXPECT_TRUE(maintenance::COPY_FILE(f.file("a"), f.file("b")));
    EXPECT_EQ(readBytes(f.file("b")), "x\r\ny\r\n");
    // The old target is 18 bytes and the source 6, so a copy that overwrote without truncating
    // would leave a tail of the old text and fail the comparison below.
    writeBytes(f.file("b"), "older and longer\r\n");
    EXPECT_TRUE(maintenance::COPY_FILE(f.file("a"), f.file("b")));
    EXPECT_EQ(readBytes(f.file("b")), "x\r\ny\r\n");
    // A missing source must not leave an empty target behind, since an existing file counts as a
    // profile when the slot is chosen.
    EXPECT_FALSE(maintenance::COPY_FILE(f.file("missing"), f.file("c")));
    EXPECT_FALSE(QFileInfo::exists(f.file("c")));
    // A folder at the target's name makes the copy report failure.
    ASSERT_TRUE(QDir().mkdir(f.file("dir")));
    EXPECT_FALSE(maintenance::COPY_FILE(f.file("a"), f.file("dir")));
}

// The comparison goes by lines rather than bytes and is not symmetric: only the second file is
// ever replaced, and only when it holds the sample. The argument order therefore matters to
// callers.
TEST(SettingsCompare, FILE_CONPARE) {
    struct Case {
        const char* what;
        // An empty optional means the file is not created at all, which differs from a file of
        // zero bytes: a missing A equals an empty B but not a B with lines.
        std::optional<QByteArray> a, b;
        bool equal;
        std::optional<QByteArray> bAfter; // nothing: b unchanged
    };
    // "l1\r\nl2\r\n" equals "l1\nl2" because both give the lines l1 and l2, yet "l1 " differs from
    // "l1" because blanks are not trimmed. The sample is overwritten only if there is an A to copy
    // from; without one the answer is still equal and B keeps its bytes.
    const Case cases[] = {
        {"b missing", QByteArray("[社名]=x\r\n"), std::nullopt, false, std::nullopt},
        {"same lines", QByteArray("l1\r\nl2\r\n"), QByteArray("l1\r\nl2\r\n"), true, std::nullopt},
        {"same lines, other line ends", QByteArray("l1\r\nl2\r\n"), QByteArray("l1\nl2"), true, std::nullopt},
        {"one line differs", QByteArray("l1\r\nl2\r\n"), QByteArray("l1\r\nL2\r\n"), false, std::nullopt},
        {"blanks count", QByteArray("l1\r\n"), QByteArray("l1 \r\n"), false, std::nullopt},
        {"a line more", QByteArray("l1\r\n"), QByteArray("l1\r\nl2\r\n"), false, std::nullopt},
        {"a missing, b empty", std::nullopt, QByteArray(), true, std::nullopt},
        {"a missing, b with lines", std::nullopt, QByteArray("l1\r\n"), false, std::nullopt},
        {"sample profile: replaced by a", QByteArray("mine\r\n"), kSample, true, QByteArray("mine\r\n")},
        {"sample profile, a missing: kept", std::nullopt, kSample, true, kSample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder f;
        if (c.a) writeBytes(f.file("A"), *c.a);
        if (c.b) writeBytes(f.file("B"), *c.b);
        std::optional<maintenance::Untold> untold;
        EXPECT_EQ(maintenance::FILE_CONPARE(f.file("A"), f.file("B"), untold), c.equal);
        // A missing file is an ordinary answer here, not a failure, so nothing may be reported as
        // untold.
        EXPECT_FALSE(untold.has_value());
        if (c.b) {
            // An empty bAfter falls back to the starting bytes. Files that compare equal are thus
            // shown not to be rewritten: "l1\nl2" keeps its own line ends.
            EXPECT_EQ(readBytes(f.file("B")), c.bAfter.value_or(*c.b));
        }
    }
}

// Leaving a slot and closing compare byte for byte: the sample line is text like any other.
TEST(SettingsCompare, ScreenAgainstFileByteForByte) {
    TempFolder f;
    writeBytes(f.file("P"), kSample);
    EXPECT_TRUE(maintenance::fileHoldsLines(f.file("P"), kSample).value());
    // The file is a strict prefix of these lines, so a comparison that stopped at the end of the
    // file would wrongly answer true.
    EXPECT_FALSE(maintenance::fileHoldsLines(f.file("P"), kSample + "[TEXT1]=\r\n").value());
    EXPECT_FALSE(
        maintenance::fileHoldsLines(f.file("P"), platform::toCp932("[社名]=ルメリア物産株式会社\r\n"))
            .value());
    // Unlike FILE_CONPARE, this comparison must leave the sample in place even when the lines
    // differ.
    EXPECT_EQ(readBytes(f.file("P")), kSample);
    EXPECT_FALSE(maintenance::fileHoldsLines(f.file("missing"), "[社名]=x\r\n").value());
}

// A file that could not be read holds neither these lines nor others: the
// comparison says it could not tell, and why, so that nobody is asked to
// save over it.
TEST(SettingsCompare, AFileThatCouldNotBeReadIsNoAnswer) {
    TempFolder f;
    writeBytes(f.file("P"), kSample);
    // The hook returns the errno an operation should fail with, or 0 to let it go on. It stays set
    // until replaced, so it is cleared before the result is checked.
    platform::setFileFaultHook([](platform::FileOp op) { return op == platform::FileOp::Read ? EIO : 0; });
    const platform::Found<bool> same = maintenance::fileHoldsLines(f.file("P"), "[社名]=x\r\n");
    platform::setFileFaultHook({});
    platform::noteRead(f.file("P"), false);
    ASSERT_TRUE(same.failed());
    EXPECT_EQ(same.cause(), platform::errnoWords(EIO));
}

// A named profile that exists wins, even if it differs from PRINT.ixi. Otherwise an existing
// profile equal to PRINT.ixi is taken, and only when there is none does a free slot receive a
// copy.
TEST(SettingsProfiles, SlotChosenWhenTheWindowOpens) {
    const QByteArray print = "[社名]=mine\r\n";
    const QByteArray other = "[社名]=other\r\n";
    struct Case {
        const char* what;
        std::map<QString, QByteArray> files;
        // Kept as text, as the setting is, so that a value such as " 1" can be passed unchanged.
        QString selectBtn;
        // 0 means that no slot is chosen.
        int slot;
        std::map<QString, QByteArray> after; // files that must hold these bytes afterwards
        QStringList absent;
    };
    // With PRINT.ixi and only profile 2 equal to it, the answer is 2 although slot 1 is free: an
    // equal profile goes before an empty slot. With 1 and 2 different, slot 3 is filled and 4 must
    // stay absent, so at most one copy is made.
    const Case cases[] = {
        {"no PRINT.ixi: slot 1", {}, "", 1, {}, {"1_PRINT2.ixi"}},
        {"equal to profile 3 only",
         {{"PRINT.ixi", print}, {"1_PRINT2.ixi", other}, {"2_PRINT2.ixi", other}, {"3_PRINT2.ixi", print}},
         "",
         3,
         {},
         {"4_PRINT2.ixi"}},
        {"SET.ixi names 4, which exists although it differs",
         {{"PRINT.ixi", print}, {"1_PRINT2.ixi", print}, {"4_PRINT2.ixi", other}},
         "4",
         4,
         {{"4_PRINT2.ixi", other}},
         {}},
        {"SET.ixi names 4, which is missing",
         {{"PRINT.ixi", print}, {"2_PRINT2.ixi", print}},
         "4",
         2,
         {},
         {"4_PRINT2.ixi"}},
        {"SET.ixi value that is no slot", {{"PRINT.ixi", print}, {"1_PRINT2.ixi", print}}, " 1", 1, {}, {}},
        {"1 and 2 differ: 3 becomes a copy",
         {{"PRINT.ixi", print}, {"1_PRINT2.ixi", other}, {"2_PRINT2.ixi", other}},
         "",
         3,
         {{"3_PRINT2.ixi", print}},
         {"4_PRINT2.ixi"}},
        {"a sample profile is replaced and chosen",
         {{"PRINT.ixi", print}, {"1_PRINT2.ixi", other}, {"2_PRINT2.ixi", kSample}},
         "",
         2,
         {{"2_PRINT2.ixi", print}},
         {}},
        {"all five exist and differ: none",
         {{"PRINT.ixi", print},
          {"1_PRINT2.ixi", other},
          {"2_PRINT2.ixi", other},
          {"3_PRINT2.ixi", other},
          {"4_PRINT2.ixi", other},
          {"5_PRINT2.ixi", other}},
         "",
         0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder f;
        for (const auto& [name, bytes] : c.files)
            writeBytes(f.file(name), bytes);
        const maintenance::FirstSlot first = maintenance::chooseFirstSlot(f.path(), c.selectBtn);
        EXPECT_EQ(first.slot, c.slot);
        EXPECT_FALSE(first.untold.has_value());
        for (const auto& [name, bytes] : c.after)
            EXPECT_EQ(readBytes(f.file(name)), bytes) << name.toStdString();
        for (const QString& name : c.absent)
            EXPECT_FALSE(QFileInfo::exists(f.file(name))) << name.toStdString();
    }
}

// The profile "SET.ixi" names is chosen only where it is the program's own
// file: anything else at its name reads as missing, and the next free slot
// takes a copy of "PRINT.ixi".
TEST(SettingsProfiles, TheNamedProfileIsChosenOnlyWhenItIsTheProgramsOwn) {
    using testing_support::Shape;
    // This text differs from the one put in profile 2, so slot 2 can be chosen only through its
    // name and never through equal content.
    const QByteArray print = testing_support::cp932Lines({"[社名]=今"});
    for (const Shape shape : testing_support::kShapes) {
        SCOPED_TRACE(testing_support::shapeName(shape));
        TempFolder f, outside;
        writeBytes(f.file("PRINT.ixi"), print);
        testing_support::makeShape(shape, f.file("2_PRINT2.ixi"), testing_support::cp932Lines({"[社名]=他"}),
                                   outside);
        // For every shape but a plain file, slot 1 is the expected answer because it does not
        // exist and is the first free one.
        EXPECT_EQ(maintenance::chooseFirstSlot(f.path(), "2").slot, shape == Shape::File ? 2 : 1);
    }
}

// A look or read that fails on the way chooses no slot and copies nothing:
// a profile that could not be read is not "another" profile, and a slot
// that could not be looked at is not free. The file and why are told.
TEST(SettingsProfiles, ALookOrReadThatFailsChoosesNoSlot) {
    // Profiles 1 and 2 both differ from PRINT.ixi, so with no name given and no failure the choice
    // would end by copying into slot 3. That makes a stray 3_PRINT2.ixi the sign of a choice that
    // went on after a failure.
    const QByteArray print = "[社名]=mine\r\n";
    const QByteArray other = "[社名]=other\r\n";
    struct Case {
        const char* what;
        QString selectBtn;
        platform::FileOp op;
        QString name; // the file the failed operation is on
    };
    // The cases follow the order of the choice: the named profile, PRINT.ixi, the existing
    // profiles, then the free slot.
    const Case cases[] = {
        {"the look at the profile SET.ixi names", "2", platform::FileOp::Look, "2_PRINT2.ixi"},
        {"the look at PRINT.ixi", "", platform::FileOp::Look, "PRINT.ixi"},
        {"the read of PRINT.ixi", "", platform::FileOp::Read, "PRINT.ixi"},
        {"the read of profile 1", "", platform::FileOp::Read, "1_PRINT2.ixi"},
        {"the look at profile 2", "", platform::FileOp::Look, "2_PRINT2.ixi"},
        {"the look at free slot 3", "", platform::FileOp::Look, "3_PRINT2.ixi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder f;
        writeBytes(f.file("PRINT.ixi"), print);
        writeBytes(f.file("1_PRINT2.ixi"), other);
        writeBytes(f.file("2_PRINT2.ixi"), other);
        // The named file's operation of that kind fails, the last of them
        // where the choice comes to it more than once.
        int seen = 0;
        // For slot 3 the first look passes and the second fails; for the other files the first
        // matching operation fails.
        const int failAt = c.name == "3_PRINT2.ixi" ? 2 : 1;
        // The short circuit matters: seen grows only when both the operation and the file name
        // match, so work on other files does not use up the count.
        platform::setFileFaultHook([&](platform::FileOp op) {
            return op == c.op && QFileInfo(platform::faultName()).fileName() == c.name && ++seen == failAt ? EIO
                                                                                                          : 0;
        });
        const maintenance::FirstSlot first = maintenance::chooseFirstSlot(f.path(), c.selectBtn);
        // The hook holds references to locals of this loop pass, so it must be gone before they
        // are, and before the files are read back below.
        platform::setFileFaultHook({});
        for (const char* name : {"PRINT.ixi", "1_PRINT2.ixi", "2_PRINT2.ixi"})
            platform::noteRead(f.file(name), false);
        // An exact count shows two things: the failing operation was reached, and the choice did
        // not try it again afterwards.
        EXPECT_EQ(seen, failAt);
        EXPECT_EQ(first.slot, 0);
        ASSERT_TRUE(first.untold.has_value());
        EXPECT_EQ(first.untold->path, f.file(c.name));
        EXPECT_EQ(first.untold->cause, platform::errnoWords(EIO));
        EXPECT_FALSE(QFileInfo::exists(f.file("3_PRINT2.ixi")));
        EXPECT_EQ(readBytes(f.file("1_PRINT2.ixi")), other);
        EXPECT_EQ(readBytes(f.file("2_PRINT2.ixi")), other);
    }
}

TEST(SettingsProfiles, NamesAndScratchFiles) {
    EXPECT_EQ(maintenance::profileFileName(1), "1_PRINT2.ixi");
    EXPECT_EQ(maintenance::profileFileName(5), "5_PRINT2.ixi");
    for (const char* scratch : {"DUMMY_PRINT2.ixi", "temp_print.IXI", "TEMP_PRINT2.ixi"})
        EXPECT_TRUE(maintenance::isScratchFile(scratch)) << scratch;
    // TEMP_PRINT3.ixi differs from a scratch name by one digit, so matching on a prefix would not
    // do.
    for (const char* other : {"PRINT.ixi", "1_PRINT2.ixi", "TEMP_PRINT3.ixi"})
        EXPECT_FALSE(maintenance::isScratchFile(other)) << other;
    // Four of the five arguments are plain pixel numbers in the order top, left, width, height, so
    // distinct values are used to expose a swap.
    EXPECT_EQ(maintenance::setFileLines(10, 20, 1000, 700, 3),
              (QStringList{"[TOP]=10", "[LEFT]=20", "[WIDTH]=1000", "[HEIGHT]=700", "[SELECT_BTN]=3"}));
}

} // namespace
