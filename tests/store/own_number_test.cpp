/*
 * Checks the counter in "BANGO.ixi": how the next number is read, how saving a slip moves it on,
 * and how the numbering is started and stopped. The file holds the number the next slip will get,
 * not the last one used, so a start at 300 writes 300 and the first save turns it into 301. Every
 * case works in a fresh temporary folder, which makes that file the only state the calls pass to
 * each other. Where boxes matter, the answers are scripted before the call and the boxes compared
 * after it.
 */
#include "store/own_number.h"

#include "sql_fixture.h"

#include <gtest/gtest.h>

using sql_fixture::boxes;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// Starting with an empty field begins at 10000. Saving a slip without a usable number leaves 10001
// for the next one, so the two boxes differ by one.
const QString kStart10000 = "情報|10000より開始します。\r\n|OK|";
const QString kStart10001 = "情報|10001より開始します。\r\n|OK|";

// "BANGO.ixi" as bytes; absent is an empty optional.
std::optional<QByteArray> numberFile(const TempFolder& f) {
    if (!QFile::exists(f.file("BANGO.ixi"))) return std::nullopt;
    return readBytes(f.file("BANGO.ixi"));
}

// Absent bytes write nothing and remove nothing, so "absent" holds only in a folder that has no
// such file yet.
void setNumberFile(const TempFolder& f, const std::optional<QByteArray>& bytes) {
    if (bytes) writeBytes(f.file("BANGO.ixi"), *bytes);
}

TEST(OwnNumber, NextNumberShown) {
    struct Case {
        std::optional<QByteArray> file;
        QString prefix;
        std::optional<QString> shown;
    };
    // Only the first line counts: "7" followed by more text gives 7, while an empty first line
    // gives nothing even with 10005 below it.
    const QList<Case> cases = {
        {"10005\r\n", "A-", QString("A-10005")},
        {"10005\r\n", "", QString("10005")},
        {"7\r\nrest\r\n", "番号", QString("番号7")},
        {"\r\n10005\r\n", "A-", std::nullopt},
        {"", "A-", std::nullopt},
        {std::nullopt, "A-", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.value_or("<absent>").toStdString());
        TempFolder f;
        setNumberFile(f, c.file);
        ScriptedDialogs none;
        const platform::Found<QString> next = store::nextOwnNumber(f.path(), c.prefix);
        // An empty or missing file means there is no number to show; that is not a failure.
        EXPECT_FALSE(next.failed());
        EXPECT_EQ(next.found() ? std::optional<QString>(next.value()) : std::nullopt, c.shown);
    }
}

// The new value comes from the number in the slip's field, not from the file: "A-20000" typed over
// 10005 writes 20001. The prefix may stand there repeatedly, so "A-A-41" gives 42. A field without
// a usable number does not fall back on the file's 10005 but restarts the count.
TEST(OwnNumber, AdvanceAfterSavingANewSlip) {
    using store::OwnNumberAdvance;
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        QString prefix, shown;
        // Holds back the box about the restart; the file is still set to 10001.
        bool quiet;
        // Absent means the save must not create the file: where numbering is off it stays off, and
        // the result is Written all the same.
        std::optional<QByteArray> after;
        QStringList boxes;
        OwnNumberAdvance result = OwnNumberAdvance::Written;
    };
    const QList<Case> cases = {
        {"shown number", "10005\r\n", "A-", "A-10005", false, "10006\r\n", {}},
        {"typed over", "10005\r\n", "A-", "A-20000", false, "20001\r\n", {}},
        {"prefix twice", "10005\r\n", "A-", "A-A-41", false, "42\r\n", {}},
        {"no prefix", "5\r\n", "", "5", false, "6\r\n", {}},
        {"empty field", "10005\r\n", "A-", "", false, "10001\r\n", {kStart10001}},
        {"no number", "10005\r\n", "A-", "B-12", false, "10001\r\n", {kStart10001}},
        {"empty field while importing", "10005\r\n", "A-", "", true, "10001\r\n", {}},
        {"numbering off", std::nullopt, "A-", "A-10005", false, std::nullopt, {}},
        {"one below the largest", "10005\r\n", "A-", "A-2147483646", false, "2147483647\r\n", {}},
        // The counter stops at its largest value instead of running over.
        {"the largest",
         "2147483647\r\n",
         "A-",
         "A-2147483647",
         false,
         "2147483647\r\n",
         {},
         OwnNumberAdvance::AtLargest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder f;
        setNumberFile(f, c.file);
        // One answer for each expected box: the parentheses make a list of that many ones, empty
        // where no box is due.
        ScriptedDialogs dialogs(QList<int>(c.boxes.size(), 1));
        EXPECT_EQ(store::advanceOwnNumber(f.path(), c.shown, c.prefix, c.quiet), c.result);
        EXPECT_EQ(numberFile(f), c.after);
        EXPECT_EQ(boxes(), c.boxes);
    }
}

TEST(OwnNumber, AFileThatCannotBeWrittenIsReportedAndKept) {
    TempFolder f;
    testing_support::writeUnwritableFile(f.file("BANGO.ixi"), "10005\r\n");
    ScriptedDialogs none;
    EXPECT_EQ(store::advanceOwnNumber(f.path(), "10005", "", false), store::OwnNumberAdvance::Failed);
    // Starting reports the failure by giving no field text; the old bytes must survive both
    // attempts.
    EXPECT_EQ(store::startOwnNumber(f.path(), "300", ""), std::nullopt);
    EXPECT_EQ(numberFile(f), std::optional<QByteArray>("10005\r\n"));
}

TEST(OwnNumber, StartAndStop) {
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        QString prefix, shown;
        // The text the start returns for the slip's field, prefix included, while "after" is the
        // bare number in the file.
        QString field;
        QByteArray after;
        QStringList boxes;
    };
    // A start may go below the present count: 12 replaces 10005.
    const QList<Case> cases = {
        {"number shown", std::nullopt, "A-", "A-300", "A-300", "300\r\n", {}},
        {"restart lower", "10005\r\n", "", "12", "12", "12\r\n", {}},
        {"empty field", std::nullopt, "A-", "", "A-10000", "10000\r\n", {kStart10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder f;
        setNumberFile(f, c.file);
        {
            ScriptedDialogs dialogs(QList<int>(c.boxes.size(), 1));
            EXPECT_EQ(store::startOwnNumber(f.path(), c.shown, c.prefix), std::optional<QString>(c.field));
            EXPECT_EQ(numberFile(f), std::optional<QByteArray>(c.after));
            EXPECT_EQ(boxes(), c.boxes);
        }
        // The field shows the number the slip is saved with; the next slip gets the one after.
        ScriptedDialogs none;
        ASSERT_EQ(store::advanceOwnNumber(f.path(), c.field, c.prefix, false),
                  store::OwnNumberAdvance::Written);
        // With the field "A-300" and the prefix "A-" the value is 300, so the next slip shows
        // "A-301".
        EXPECT_EQ(store::nextOwnNumber(f.path(), c.prefix).value(),
                  c.prefix + QString::number(store::ownNumberValue(c.field, c.prefix) + 1));

        EXPECT_TRUE(store::stopOwnNumber(f.path()));
        EXPECT_FALSE(store::ownNumberOn(f.path()).value());
        EXPECT_TRUE(store::nextOwnNumber(f.path(), c.prefix).absent());
        // Saving with the numbering stopped still answers Written, so that result does not prove
        // that a file exists.
        ASSERT_EQ(store::advanceOwnNumber(f.path(), c.field, c.prefix, false),
                  store::OwnNumberAdvance::Written);
        EXPECT_EQ(numberFile(f), std::nullopt) << "no save touches the file once stopped";
    }
}

// The own numbering is on only where "BANGO.ixi" is the program's own file:
// anything else at the name reads as missing, as it does for the number.
TEST(OwnNumber, IsOnOnlyWithTheProgramsOwnFile) {
    using testing_support::Shape;
    for (const Shape shape : testing_support::kShapes) {
        SCOPED_TRACE(testing_support::shapeName(shape));
        TempFolder f, outside;
        testing_support::makeShape(shape, store::ownNumberFile(f.path()), "7\r\n", outside);
        // For the other shapes the answer is a plain "off", though a 7 was handed to each of them
        // to plant.
        EXPECT_EQ(store::ownNumberOn(f.path()).value(), shape == Shape::File);
        EXPECT_EQ(store::nextOwnNumber(f.path(), "A").found(), shape == Shape::File);
    }
}

} // namespace
