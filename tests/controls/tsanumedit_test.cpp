/*
 * Drives a numeric edit control with synthetic key, input-method, focus and mouse events and with
 * its setters, then compares the plain value, the formatted display, the geometry and the emitted
 * signals with expected results. The tables hold one scenario per row. Outside the focus fixture a
 * row gets a new control, so nothing carries over, while the fixture's loops reuse one control and
 * must reset it. Refusals are counted through an overridden Beep(), and edits through a spy on
 * OnChange, usually attached after set-up so that only the tested action counts. The clipboard is
 * shared by the whole process, so a test that depends on its content sets it first.
 */
#include "controls/tsanumedit.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

using controls::TSaNumEdit;
using controls::TSaNumEditOptions;

namespace {

// Counts refusals instead of sounding them.
class CountingNumEdit : public TSaNumEdit {
public:
    using TSaNumEdit::TSaNumEdit;
    int beeps = 0;

protected:
    // Replaces the base body, so the counter sees only that the control called Beep(). Since the
    // test with SetErrorBeep(false) expects a count of 0, that flag has to be checked before the
    // call and not inside the base Beep().
    void Beep() override { ++beeps; }
};

// Relies on Qt numbering the digit keys and the letter keys consecutively, so '7' becomes
// Qt::Key_0 + 7. Only lower-case letters are mapped; other characters give Key_unknown, and then
// the event's text alone carries the character.
int keyFor(QChar c) {
    if (c >= u'0' && c <= u'9') return Qt::Key_0 + (c.unicode() - u'0');
    if (c == u'.') return Qt::Key_Period;
    if (c == u'-') return Qt::Key_Minus;
    if (c >= u'a' && c <= u'z') return Qt::Key_A + (c.unicode() - u'a');
    return Qt::Key_unknown;
}

// Press and release, as the keyboard delivers them; returns whether the
// press was accepted by the control.
bool sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    // sendEvent() delivers at once and does not take ownership, so events on the stack are fine
    // and the control has reacted when this returns. Delivery goes straight to the widget, which
    // therefore needs neither focus nor a shown window.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
    // Qt offers an ignored key press to the parents in turn, so this tells about the control alone
    // only when it has no parent.
    return press.isAccepted();
}

// Sends one press and release per UTF-16 unit, so a limit reached halfway refuses just the later
// characters and leaves the earlier ones in place.
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text)
        sendKey(w, keyFor(c), Qt::NoModifier, QString(c));
}

// Adds the control character a keyboard would send with the key. For 'V' the offset is 21, giving
// Key_V and character 22. The letter must be an upper-case A to Z, or both sums go wrong.
void ctrlKey(QWidget* w, char letter) {
    sendKey(w, Qt::Key_A + (letter - 'A'), Qt::ControlModifier, QString(QChar(char16_t(letter - 'A' + 1))));
}

void backspace(QWidget* w) {
    sendKey(w, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
}

// The string arrives as a single event without any composition text, so the control has to split
// it into characters itself.
void commitText(QWidget* w, const QString& text) {
    QInputMethodEvent ev;
    ev.setCommitString(text);
    QApplication::sendEvent(w, &ev);
}

void setClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

// The clipboard takes ownership of the new object, so it is not deleted here. An empty QMimeData
// offers no text format at all, which is the state the paste tests need.
void clearClipboard() {
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
}

// Gives the width the control is expected to reserve for a piece of text: the font's advance plus
// one pixel, or nothing for an empty piece. An advance of 40 counts as 41. The layout and width
// tests rest on this formula, so it must stay in step with the control's own measuring.
int tw(const QFontMetrics& fm, const QString& s) {
    return s.isEmpty() ? 0 : fm.horizontalAdvance(s) + 1;
}

// ---------------------------------------------------------------- typing

struct TypingCase {
    const char* name;
    // Largest number of digits before the point; a minus sign does not count towards it.
    int integerLength;
    int decimalLength;
    bool minus;
    QString keys;
    QString value;
    int beeps;
    // Expected OnChange signals. An accepted key signals even when the value ends up the same, as
    // with the second 0 of "00".
    int changes;
};

// In these rows beeps plus changes equals the number of keys: a key is either refused with a beep
// or accepted with one signal. For "1.2345" with three decimals, five keys are accepted and the
// last 5 beeps. With an integer length of 0, "5.5" loses its first 5 to a beep, the point then
// brings its own zero, and the result is "0.5", so that added zero is not held against the limit.
TEST(NumEditTyping, KeysGiveValueBeepsAndChanges) {
    const std::vector<TypingCase> cases = {
        {"integer digits stop at the limit", 9, 3, true, "1234567890", "123456789", 1, 9},
        {"decimals stop at the limit", 9, 3, true, "1.2345", "1.234", 1, 5},
        {"point forbidden without decimals", 9, 0, true, "1.5", "15", 1, 2},
        {"point on empty value gets a zero", 9, 3, true, ".", "0.", 0, 1},
        {"point then digit", 9, 3, true, ".5", "0.5", 0, 2},
        {"second point refused", 9, 3, true, "1..2", "1.2", 1, 3},
        {"leading zeros are stripped", 9, 3, true, "007", "7", 0, 3},
        {"zero after zero stays one zero", 9, 3, true, "00", "0", 0, 2},
        {"zero decimals are kept", 9, 3, true, "0.05", "0.05", 0, 4},
        {"minus then digits", 9, 3, true, "-5", "-5", 0, 2},
        {"minus then zero then digit", 9, 3, true, "-05", "-5", 0, 3},
        {"minus key puts the sign in front", 9, 3, true, "12-", "-12", 0, 3},
        {"minus key twice removes the sign", 9, 3, true, "12--", "12", 0, 4},
        {"minus refused when not allowed", 9, 3, false, "-5", "5", 1, 1},
        {"sign not counted as a digit", 2, 3, true, "-123", "-12", 1, 3},
        {"decimals beyond a full integer part", 2, 3, true, "12.5", "12.5", 0, 4},
        {"other characters refused", 9, 3, true, "1a2", "12", 1, 2},
        {"no integer digits allowed", 0, 2, true, "5.5", "0.5", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingNumEdit e;
        e.SetIntegerLength(c.integerLength);
        e.SetDecimalLength(c.decimalLength);
        e.SetMinus(c.minus);
        // Attached after the limits are set, so the count covers the typed keys alone.
        QSignalSpy changes(&e, &TSaNumEdit::OnChange);
        typeText(&e, c.keys);
        EXPECT_EQ(e.Text(), c.value);
        EXPECT_EQ(e.beeps, c.beeps);
        EXPECT_EQ(changes.count(), c.changes);
    }
}

TEST(NumEditTyping, ErrorBeepOffRefusesSilently) {
    CountingNumEdit e;
    e.SetErrorBeep(false);
    e.SetDecimalLength(0);
    // With nine digits and no decimals allowed, the tenth digit, the point and the letter are
    // three separate refusals, and none of them may sound.
    typeText(&e, QStringLiteral("1234567890.x"));
    EXPECT_EQ(e.Text(), QStringLiteral("123456789"));
    EXPECT_EQ(e.beeps, 0);
}

TEST(NumEditTyping, TypingOverASelectionReplacesIt) {
    CountingNumEdit e;
    e.SetText(QStringLiteral("12.5"));
    e.SelectAll();
    typeText(&e, QStringLiteral("7"));
    EXPECT_EQ(e.Text(), QStringLiteral("7"));
    EXPECT_FALSE(e.IsAllSelected());

    // Over a selection the minus key replaces the value with a lone "-". It does not switch the
    // sign as it does on an unselected value.
    e.SelectAll();
    typeText(&e, QStringLiteral("-"));
    EXPECT_EQ(e.Text(), QStringLiteral("-"));

    // A point is refused while the value already holds one, selected or not.
    e.SetText(QStringLiteral("1.5"));
    e.SelectAll();
    typeText(&e, QStringLiteral("."));
    EXPECT_EQ(e.Text(), QStringLiteral("1.5"));
    // The counter runs from construction, so a total of 1 also shows that the 7 and the minus
    // typed over a selection were accepted silently.
    EXPECT_EQ(e.beeps, 1);
}

// One key press on an assigned value, with the value and the number of OnChange signals it should
// leave.
struct DeleteCase {
    QString start;
    int key;
    Qt::KeyboardModifiers mods;
    QString value;
    int changes;
};

// Removing the 5 of "12.5" leaves "12.", and the point goes with it, giving "12", still as one
// change. Delete works on the last character just as Backspace does, because there is no caret
// position inside the number. With Shift or Ctrl held nothing happens, and an empty value gives no
// signal and no beep.
TEST(NumEditTyping, DeleteLastRemovesOneCharacterAndADanglingPoint) {
    const std::vector<DeleteCase> cases = {
        {"12.5", Qt::Key_Backspace, Qt::NoModifier, "12", 1},
        {"12.25", Qt::Key_Backspace, Qt::NoModifier, "12.2", 1},
        {"-5", Qt::Key_Backspace, Qt::NoModifier, "-", 1},
        {"0.5", Qt::Key_Backspace, Qt::NoModifier, "0", 1},
        {"7", Qt::Key_Delete, Qt::NoModifier, "", 1},
        {"", Qt::Key_Backspace, Qt::NoModifier, "", 0},
        {"123", Qt::Key_Delete, Qt::ShiftModifier, "123", 0},
        {"123", Qt::Key_Backspace, Qt::ControlModifier, "123", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.start + " key " + QString::number(c.key)).toStdString());
        CountingNumEdit e;
        e.SetText(c.start);
        QSignalSpy changes(&e, &TSaNumEdit::OnChange);
        // Only Backspace comes with a character, so Delete has to be recognised by its key code.
        // Ctrl+Backspace also carries "\b" here, and that character must be swallowed without a
        // beep.
        sendKey(&e, c.key, c.mods, c.key == Qt::Key_Backspace ? QStringLiteral("\b") : QString());
        EXPECT_EQ(e.Text(), c.value);
        EXPECT_EQ(changes.count(), c.changes);
        EXPECT_EQ(e.beeps, 0);
    }
}

// Clearing a selection this way stays silent on OnChange, while removing a single character
// signals once. The old value is still kept for undo. Code that follows the value through OnChange
// alone will not hear of this clearing.
TEST(NumEditTyping, BackspaceOnASelectionClearsWithoutChange) {
    CountingNumEdit e;
    e.SetText(QStringLiteral("123"));
    e.SelectAll();
    QSignalSpy changes(&e, &TSaNumEdit::OnChange);
    backspace(&e);
    EXPECT_EQ(e.Text(), QString());
    EXPECT_EQ(changes.count(), 0);
    ASSERT_TRUE(e.CanUndo());
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("123"));
}

TEST(NumEditTyping, UnhandledControlCharactersBeep) {
    CountingNumEdit e;
    e.SetText(QStringLiteral("5"));
    // Ctrl+Z arrives as character 26, and the control treats it as one more character it cannot
    // use. Undo is reached through Undo() and the menu.
    ctrlKey(&e, 'Z');                                                    // not an undo key here
    sendKey(&e, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")); // outside a dialog
    EXPECT_EQ(e.beeps, 2);
    EXPECT_EQ(e.Text(), QStringLiteral("5"));
    ctrlKey(&e, 'A'); // acts on key down, the character is swallowed
    EXPECT_EQ(e.beeps, 2);
}

// ---------------------------------------------------------------- value text

struct SanitizeCase {
    // Text handed in; the tables for SetText() and for StripZeros() both use this pair.
    QString in;
    QString out;
};

// Reading runs from the front, turns full-width characters into plain ones, skips commas and stops
// at the first character that does not fit, so "--5" leaves "-" and "1 2" leaves "1". Surplus
// decimals are cut, "1.23456" to "1.234", but surplus integer digits empty the whole value, since
// cutting "1234567890" would give a different number. Leading zeros are stripped from the result.
TEST(NumEditSanitize, AssignedTextIsReadAsANumber) {
    const std::vector<SanitizeCase> cases = {
        {"0012", "12"},
        {"1,234,567", "1234567"},
        {QStringLiteral("１，２３４．５"), "1234.5"},
        {QStringLiteral("－５"), "-5"},
        {QStringLiteral("−５"), "-5"},
        {QStringLiteral("１２あ３"), "12"},
        {"12abc", "12"},
        {"abc", ""},
        {"1 2", "1"},
        {"-00.25", "-0.25"},
        {".5", "0.5"},
        {"1.23456", "1.234"},
        {"1.2.3", "1.2"},
        {"--5", "-"},
        {"5-", "5"},
        {"123456789", "123456789"},
        {"1234567890", ""},
        {"1234567890.5", ""},
        {QString("12") + QChar(0xD83D), "12"}, // a character cut in half ends the number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        TSaNumEdit e;
        QSignalSpy changes(&e, &TSaNumEdit::OnChange);
        e.SetText(c.in);
        EXPECT_EQ(e.Text(), c.out);
        // Assigning from code is not an edit: it emits no OnChange and leaves nothing to undo.
        EXPECT_EQ(changes.count(), 0);
        EXPECT_FALSE(e.CanUndo());
    }
}

// The arguments after the text are the integer length, the decimal length and whether a minus is
// allowed. A disallowed minus stops the reading at once and leaves nothing. "-123" passes a limit
// of 3 because the sign is not a digit, while "-1234" gives an empty string. A comma is skipped
// even before the sign, so the minus behind it still counts as leading.
TEST(NumEditSanitize, RulesFollowTheLimits) {
    EXPECT_EQ(TSaNumEdit::Sanitize("-5", 9, 3, false), QString());
    EXPECT_EQ(TSaNumEdit::Sanitize("12.5", 9, 0, true), QStringLiteral("12"));
    EXPECT_EQ(TSaNumEdit::Sanitize("007", 9, 3, true), QStringLiteral("007")); // zeros are not its business
    EXPECT_EQ(TSaNumEdit::Sanitize("-123", 3, 3, true), QStringLiteral("-123"));
    EXPECT_EQ(TSaNumEdit::Sanitize("-1234", 3, 3, true), QString());
    EXPECT_EQ(TSaNumEdit::Sanitize(QStringLiteral("，－５"), 9, 3, true), QStringLiteral("-5"));
}

// Only zeros in front of the integer part go, and one stays when nothing else is there: "000"
// becomes "0" and "-.5" becomes "-0.5". A trailing point and trailing decimal zeros are kept,
// because they occur while a number such as "0.05" is still being typed.
TEST(NumEditSanitize, StripZeros) {
    const std::vector<SanitizeCase> cases = {
        {"007", "7"}, {"000", "0"}, {".5", "0.5"},   {"-00.25", "-0.25"}, {"-", "-"},
        {"", ""},     {"0.", "0."}, {"-.5", "-0.5"}, {"100", "100"},      {"0.0", "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSaNumEdit::StripZeros(c.in), c.out) << c.in.toStdString();
}

// Assigning the value already held leaves it as it is and creates no undo step.
TEST(NumEditSanitize, SameTextIsNotReread) {
    TSaNumEdit e;
    e.SetText(QStringLiteral("12"));
    e.SetText(QStringLiteral("12"));
    EXPECT_EQ(e.Text(), QStringLiteral("12"));
    EXPECT_FALSE(e.CanUndo());
}

// Tightening a rule applies the reading rules to the value already held. "-12" becomes empty, not
// "12", once the minus is forbidden, and "1.234" is shortened to "1.2" for one decimal.
TEST(NumEditSanitize, ChangedLimitsRecheckTheValue) {
    TSaNumEdit e;
    QSignalSpy changes(&e, &TSaNumEdit::OnChange);
    e.SetText(QStringLiteral("-12"));
    e.SetMinus(false);
    EXPECT_EQ(e.Text(), QString());

    e.SetText(QStringLiteral("1.234"));
    e.SetDecimalLength(1);
    EXPECT_EQ(e.Text(), QStringLiteral("1.2"));
    e.SetDecimalLength(-1); // ignored
    EXPECT_EQ(e.DecimalLength(), 1);

    // Four digits against a new limit of 3 empty the value instead of shortening it, the same
    // outcome as assigning too long a number.
    e.SetText(QStringLiteral("1234"));
    e.SetIntegerLength(3);
    EXPECT_EQ(e.Text(), QString());
    e.SetIntegerLength(-2);
    EXPECT_EQ(e.IntegerLength(), 3);
    // None of these setters reported a change although the value was altered, so a caller that
    // changes a limit has to read Text() again.
    EXPECT_EQ(changes.count(), 0);
}

// ---------------------------------------------------------------- display

struct DisplayCase {
    const char* name;
    // Run before the value is assigned, so the value is read under the row's own settings.
    std::function<void(TSaNumEdit&)> setup;
    QString value;
    QString display;
};

// A fixed decimal count turns an empty value into "0.00", and a mark then appears with it as
// "¥0.00"; without fixed decimals the mark stays hidden while the value is empty. Grouping touches
// the integer part alone, as in "-1,234.5".
TEST(NumEditDisplay, ValueIsShownFormattedButReadPlain) {
    const auto none = [](TSaNumEdit&) {};
    const auto fixed2 = [](TSaNumEdit& e) {
        e.SetDecimalLength(2);
        e.SetDecimalFixed(true);
    };
    const std::vector<DisplayCase> cases = {
        {"grouping", none, "1234567", "1,234,567"},
        {"grouping of a negative decimal", none, "-1234.5", "-1,234.5"},
        {"three digits need no comma", none, "123", "123"},
        {"grouping off", [](TSaNumEdit& e) { e.SetComma(false); }, "1234567", "1234567"},
        {"fixed decimals padded", fixed2, "3", "3.00"},
        {"fixed decimals of an empty value", fixed2, "", "0.00"},
        {"fixed decimals cut", fixed2, "1.5", "1.50"},
        {"fixed decimals with a mark",
         [](TSaNumEdit& e) {
             e.SetDecimalLength(2);
             e.SetDecimalFixed(true);
             e.SetLeftMark(QStringLiteral("¥"));
         },
         "", QStringLiteral("¥0.00")},
        {"fixed without decimals",
         [](TSaNumEdit& e) {
             e.SetDecimalLength(0);
             e.SetDecimalFixed(true);
         },
         "3", "3"},
        {"left mark hidden on an empty value", [](TSaNumEdit& e) { e.SetLeftMark(QStringLiteral("¥")); }, "",
         ""},
        {"left mark before the value", [](TSaNumEdit& e) { e.SetLeftMark(QStringLiteral("¥")); }, "500",
         QStringLiteral("¥500")},
        {"right mark after the value", [](TSaNumEdit& e) { e.SetRightMark(QStringLiteral("円")); }, "1500",
         QStringLiteral("1,500円")},
        {"integer fixed shows a zero", [](TSaNumEdit& e) { e.SetIntegerFixed(true); }, "", "0"},
        {"lone minus", none, "-", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSaNumEdit e;
        c.setup(e);
        e.SetText(c.value);
        EXPECT_EQ(e.DisplayText(), c.display);
        // The padding, commas and marks live in the display only. Text() has to return the
        // assigned value, even an empty one that is shown as "0.00".
        EXPECT_EQ(e.Text(), c.value);
    }
}

// A mark kept as the code page's "\" (the yen sign of Japanese fonts) is
// shown, measured and drawn as the yen sign whatever the font.
TEST(NumEditDisplay, TheCodePagesBackslashMarkShowsAsTheYenSign) {
    TSaNumEdit stored, yen;
    // Same size and same value for both controls, so that any difference in the rectangles or the
    // images could come only from the mark.
    for (TSaNumEdit* e : {&stored, &yen}) {
        e->resize(160, 26);
        e->SetText(QStringLiteral("11686"));
    }
    stored.SetLeftMark(QStringLiteral("\\"));
    yen.SetLeftMark(QStringLiteral("¥"));
    // The stored mark is returned as it was set; the replacement happens on the way to the
    // display.
    EXPECT_EQ(stored.LeftMark(), QStringLiteral("\\"));
    EXPECT_EQ(stored.DisplayText(), QStringLiteral("¥11,686"));
    EXPECT_EQ(stored.LeftMarkRect(), yen.LeftMarkRect());
    // Compares the rendered pixels, which also catches painting that uses the stored mark instead
    // of the displayed one. grab() renders the widget without its being shown.
    EXPECT_EQ(stored.grab().toImage(), yen.grab().toImage());
    stored.SetRightMark(QStringLiteral("\\"));
    EXPECT_EQ(stored.DisplayText(), QStringLiteral("¥11,686¥"));
}

// The unfinished point belongs to the value as well as to the display, so code that reads Text()
// during typing can meet "1234." and must cope with it.
TEST(NumEditDisplay, TypedTrailingPointIsShown) {
    TSaNumEdit e;
    typeText(&e, QStringLiteral("1234."));
    EXPECT_EQ(e.DisplayText(), QStringLiteral("1,234."));
    EXPECT_EQ(e.Text(), QStringLiteral("1234."));
}

// The setters rebuild the display from the value already held, so no new assignment is needed
// after them.
TEST(NumEditDisplay, FormatChangesFollowAtOnce) {
    TSaNumEdit e;
    e.SetText(QStringLiteral("1234"));
    e.SetRightMark(QStringLiteral("円"));
    EXPECT_EQ(e.DisplayText(), QStringLiteral("1,234円"));
    e.SetComma(false);
    EXPECT_EQ(e.DisplayText(), QStringLiteral("1234円"));
}

// ---------------------------------------------------------------- clipboard

struct PasteCase {
    const char* name;
    int decimalLength;
    QString start;
    // Whether the starting value is selected before the paste; the clipboard text then replaces it
    // instead of being appended.
    bool selected;
    QString clip;
    QString value;
};

// The clipboard text is joined to the end of the value first, and the reading rules apply to the
// whole. "0" and "07" join to "007" and give "7"; "12" and "-5" join to "12-5", where reading
// stops at the minus and leaves "12". "1234" and "567890" make ten digits, one over the limit, so
// the value ends up empty.
TEST(NumEditClipboard, PasteIsSanitised) {
    const std::vector<PasteCase> cases = {
        {"full-width grouped number", 3, "", false, QStringLiteral("１，２３４．５"), "1234.5"},
        {"grouped number", 3, "", false, "1,234,567", "1234567"},
        {"digits then letters", 3, "", false, "12abc", "12"},
        {"letters only", 3, "", false, "abc", ""},
        {"decimals cut to none", 0, "", false, "12.5", "12"},
        {"appended to the value", 3, "12", false, "34", "1234"},
        {"replaces a selected value", 3, "12", true, "34", "34"},
        {"zeros stripped after joining", 3, "0", false, "07", "7"},
        {"too many digits together", 3, "1234", false, "567890", ""},
        {"a negative sign only at the front", 3, "12", false, "-5", "12"},
        {"onto a lone minus", 3, "-", false, QStringLiteral("５"), "-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingNumEdit e;
        e.SetDecimalLength(c.decimalLength);
        e.SetText(c.start);
        if (c.selected) e.SelectAll();
        setClipboard(c.clip);
        QSignalSpy changes(&e, &TSaNumEdit::OnChange);
        ctrlKey(&e, 'V');
        EXPECT_EQ(e.Text(), c.value);
        // A paste counts as one edit even when it leaves the same value, as "abc" on an empty
        // control does.
        EXPECT_EQ(changes.count(), 1);
        EXPECT_FALSE(e.IsAllSelected());
        EXPECT_EQ(e.beeps, 0);
        e.Undo();
        EXPECT_EQ(e.Text(), c.start);
    }
}

// A clipboard without text is not an edit, so there is no signal and no undo step. Pasting text
// that holds no number, in contrast, does signal.
TEST(NumEditClipboard, PasteWithoutTextDoesNothing) {
    TSaNumEdit e;
    e.SetText(QStringLiteral("12"));
    clearClipboard();
    QSignalSpy changes(&e, &TSaNumEdit::OnChange);
    ctrlKey(&e, 'V');
    EXPECT_EQ(e.Text(), QStringLiteral("12"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(e.CanUndo());
}

// Without a selection the copy must leave the clipboard alone. With one, the setting decides the
// text: the plain "1234567", or the displayed "¥1,234,567-" with commas and marks.
TEST(NumEditClipboard, CopyNeedsASelectionAndPutsValueOrImage) {
    for (const bool image : {false, true}) {
        SCOPED_TRACE(image ? "image copy" : "value copy");
        TSaNumEdit e;
        e.SetLeftMark(QStringLiteral("¥"));
        e.SetRightMark(QStringLiteral("-"));
        e.SetImageCopy(image);
        e.SetText(QStringLiteral("1234567"));
        // A known text on the clipboard makes it visible that the first Ctrl+C wrote nothing.
        setClipboard(QStringLiteral("before"));
        ctrlKey(&e, 'C');
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        ctrlKey(&e, 'A');
        ctrlKey(&e, 'C');
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  image ? QStringLiteral("¥1,234,567-") : QStringLiteral("1234567"));
        EXPECT_EQ(e.Text(), QStringLiteral("1234567"));
    }
}

// Cut signals a change where Backspace on a selection does not, although both empty the value.
// Undo brings the value back in either case.
TEST(NumEditClipboard, CutCopiesClearsAndReportsAChange) {
    TSaNumEdit e;
    e.SetText(QStringLiteral("-12.5"));
    setClipboard(QStringLiteral("before"));
    QSignalSpy changes(&e, &TSaNumEdit::OnChange);
    ctrlKey(&e, 'X'); // nothing selected: nothing happens
    EXPECT_EQ(e.Text(), QStringLiteral("-12.5"));
    EXPECT_EQ(changes.count(), 0);

    ctrlKey(&e, 'A');
    ctrlKey(&e, 'X');
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("-12.5"));
    EXPECT_EQ(e.Text(), QString());
    EXPECT_EQ(e.DisplayText(), QString());
    EXPECT_EQ(changes.count(), 1);
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("-12.5"));
}

TEST(NumEditClipboard, PasteIsNotLimitedByTheWidth) {
    CountingNumEdit e;
    e.SetOptions(controls::eoORInputStop);
    // A width of 30 leaves 30 - 4 = 26 for the client area and 26 - 8 = 18 for the text, too
    // little for nine digits. The width option stops typed keys, but a paste has to go through
    // regardless.
    e.resize(30, e.height());
    setClipboard(QStringLiteral("123456789"));
    ctrlKey(&e, 'V');
    EXPECT_EQ(e.Text(), QStringLiteral("123456789"));
    EXPECT_FALSE(e.FitsWidth(e.Text()));
}

// ---------------------------------------------------------------- undo

TEST(NumEditUndo, UndoSwapsWithTheValueBeforeTheLastEdit) {
    // There is one saved value and no history. Undo() exchanges it with the current one, so
    // calling it again acts as a redo.
    TSaNumEdit e;
    QSignalSpy changes(&e, &TSaNumEdit::OnChange);
    e.Undo(); // nothing to undo yet
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(e.CanUndo());

    // Each digit is an edit of its own, so after "123" the saved value is "12". The following
    // calls then swap between those two.
    typeText(&e, QStringLiteral("123"));
    changes.clear();
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("12"));
    EXPECT_TRUE(e.IsAllSelected());
    // Undo leaves the whole text selected, and the length counts displayed characters, commas and
    // marks included.
    EXPECT_EQ(e.SelLength(), e.DisplayText().size());
    EXPECT_EQ(changes.count(), 1);
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("123"));
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("12"));
}

// An assignment neither records an undo step nor discards the existing one. The step saved by
// typing the 5 therefore outlives the assigned 99.
TEST(NumEditUndo, AssignedTextIsNotUndone) {
    TSaNumEdit e;
    typeText(&e, QStringLiteral("5"));
    e.SetText(QStringLiteral("99"));
    e.Undo();
    EXPECT_EQ(e.Text(), QString()); // the value before the typed 5
}

// ---------------------------------------------------------------- keys

struct SelectionKeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    // Expected state after the key whichever state came before; the test runs a row from both.
    bool selectedAfter;
};

// The selection covers either the whole text or nothing. Plain caret keys drop it, while
// Shift+Left, Shift+Right and Ctrl+A select everything.
TEST(NumEditKeys, CaretKeysSelectOrDeselectOnly) {
    const std::vector<SelectionKeyCase> cases = {
        {"Left", Qt::Key_Left, Qt::NoModifier, false},
        {"Right", Qt::Key_Right, Qt::NoModifier, false},
        {"Home", Qt::Key_Home, Qt::NoModifier, false},
        {"End", Qt::Key_End, Qt::NoModifier, false},
        {"PgUp", Qt::Key_PageUp, Qt::NoModifier, false},
        {"PgDn", Qt::Key_PageDown, Qt::NoModifier, false},
        {"Up", Qt::Key_Up, Qt::NoModifier, false},
        {"Down", Qt::Key_Down, Qt::NoModifier, false},
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, true},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, true},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, true},
    };
    for (const auto& c : cases) {
        for (const bool selectedBefore : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (selectedBefore ? " from selected" : " from unselected"));
            CountingNumEdit e;
            e.SetText(QStringLiteral("1234.5"));
            if (selectedBefore) e.SelectAll();
            QSignalSpy changes(&e, &TSaNumEdit::OnChange);
            const QString text = c.key == Qt::Key_A ? QStringLiteral("\x01") : QString();
            // The key has to be accepted even when nothing changes, or Qt would pass it on to the
            // parent.
            EXPECT_TRUE(sendKey(&e, c.key, c.mods, text));
            EXPECT_EQ(e.IsAllSelected(), c.selectedAfter);
            EXPECT_EQ(e.SelLength(), c.selectedAfter ? QStringLiteral("1,234.5").size() : 0);
            EXPECT_EQ(e.Text(), QStringLiteral("1234.5"));
            EXPECT_EQ(changes.count(), 0);
            EXPECT_EQ(e.beeps, 0);
        }
    }
}

TEST(NumEditKeys, SelectAllOnAnEmptyValueSelectsNothing) {
    TSaNumEdit e;
    ctrlKey(&e, 'A');
    EXPECT_FALSE(e.IsAllSelected());
}

// The length follows the displayed text instead of being a number fixed at selection time: "1,234"
// counts 5, and the mark makes it 6. Emptying the value ends the selection, so later digits do not
// find a stale one.
TEST(NumEditKeys, SelectionFollowsTheShownText) {
    TSaNumEdit e;
    e.SetText(QStringLiteral("1234"));
    e.SelectAll();
    EXPECT_EQ(e.SelLength(), 5);
    e.SetLeftMark(QStringLiteral("¥"));
    EXPECT_EQ(e.SelLength(), 6);
    e.SetText(QString()); // nothing left to select
    EXPECT_FALSE(e.IsAllSelected());
}

TEST(NumEditKeys, OtherKeysAreLeftToTheParent) {
    TSaNumEdit e;
    // The control has no parent here, so the result shows its own decision to ignore the key.
    EXPECT_FALSE(sendKey(&e, Qt::Key_F5));
    EXPECT_FALSE(sendKey(&e, Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_TRUE(sendKey(&e, Qt::Key_5, Qt::NoModifier, QStringLiteral("5")));
}

// In read-only mode editing input is dropped silently. Even the letter, which would otherwise
// beep, must not, and no action may leave an undo step.
TEST(NumEditKeys, ReadOnlySwallowsEditing) {
    const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> actions = {
        {"digit", [](QWidget* w) { typeText(w, QStringLiteral("5")); }},
        {"point", [](QWidget* w) { typeText(w, QStringLiteral(".")); }},
        {"minus", [](QWidget* w) { typeText(w, QStringLiteral("-")); }},
        {"letter", [](QWidget* w) { typeText(w, QStringLiteral("x")); }},
        {"enter", [](QWidget* w) { sendKey(w, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }},
        {"backspace", [](QWidget* w) { backspace(w); }},
        {"delete", [](QWidget* w) { sendKey(w, Qt::Key_Delete); }},
        {"paste", [](QWidget* w) { ctrlKey(w, 'V'); }},
        {"cut", [](QWidget* w) { ctrlKey(w, 'X'); }},
        {"input method", [](QWidget* w) { commitText(w, QStringLiteral("５")); }},
    };
    for (const auto& [name, act] : actions) {
        SCOPED_TRACE(name);
        CountingNumEdit e;
        e.SetText(QStringLiteral("12"));
        e.SetReadOnly(true);
        // The selection gives cut and delete something to remove, and the clipboard text below
        // gives paste something to insert. Without them those rows would pass with nothing to
        // prevent.
        e.SelectAll();
        setClipboard(QStringLiteral("7"));
        QSignalSpy changes(&e, &TSaNumEdit::OnChange);
        act(&e);
        EXPECT_EQ(e.Text(), QStringLiteral("12"));
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(e.beeps, 0);
        EXPECT_FALSE(e.CanUndo());
    }
}

TEST(NumEditKeys, ReadOnlyStillSelectsAndCopies) {
    TSaNumEdit e;
    e.SetText(QStringLiteral("42"));
    e.SetReadOnly(true);
    // The marker text shows that the later "42" was really written by the copy.
    setClipboard(QStringLiteral("before"));
    ctrlKey(&e, 'A');
    ctrlKey(&e, 'C');
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("42"));
}

// ---------------------------------------------------------------- input method

struct CommitCase {
    QString start;
    QString commit;
    QString value;
    // Refused characters in the commit, one beep for each; a surrogate pair counts as one
    // character.
    int beeps;
};

// Committed text is converted to half width and handled like typed keys, not like a paste. "１，２"
// therefore puts in 1 and 2 but beeps at the comma, which a paste would skip, and a lone minus on
// "12" switches the sign to "-12". Of ten digits the first nine stay and only the last is refused.
TEST(NumEditInputMethod, FullWidthCommitsAreTypedHalfWidth) {
    const std::vector<CommitCase> cases = {
        {"", QStringLiteral("１２"), "12", 0},
        {"", QStringLiteral("－３"), "-3", 0},
        {"", QStringLiteral("−３"), "-3", 0},
        {"", QStringLiteral("．５"), "0.5", 0},
        {"1", QStringLiteral("２3"), "123", 0},
        {"12", QStringLiteral("－"), "-12", 0},
        {"", QStringLiteral("あ"), "", 1},
        {"", QStringLiteral("１，２"), "12", 1},
        {"", QStringLiteral("１２３４５６７８９０"), "123456789", 1},
        {"", QStringLiteral("😀"), "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commit.toStdString());
        CountingNumEdit e;
        e.SetText(c.start);
        commitText(&e, c.commit);
        EXPECT_EQ(e.Text(), c.value);
        EXPECT_EQ(e.beeps, c.beeps);
    }
}

// The key code is unknown, so the character has to come from the event's text.
TEST(NumEditInputMethod, FullWidthKeyTextIsTypedHalfWidth) {
    CountingNumEdit e;
    sendKey(&e, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("１"));
    sendKey(&e, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("．"));
    sendKey(&e, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("５"));
    EXPECT_EQ(e.Text(), QStringLiteral("1.5"));
    EXPECT_EQ(e.beeps, 0);
}

TEST(NumEditInputMethod, CompositionWindowFollowsTheCaret) {
    TSaNumEdit e;
    e.SetText(QStringLiteral("123"));
    EXPECT_TRUE(e.inputMethodQuery(Qt::ImEnabled).toBool());
    const QRect rect = e.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // CaretPos() counts from the client area, while the input method expects widget coordinates,
    // so the client origin, meaning the border, is added.
    EXPECT_EQ(rect.topLeft(), e.CaretPos() + e.ClientRect().topLeft());
    EXPECT_EQ(rect.size(), QSize(e.CaretWidth(), e.LineHeight()));
}

// ---------------------------------------------------------------- width limit

TEST(NumEditWidth, InputStopsWhenTheShownTextWouldNotFit) {
    CountingNumEdit e;
    const QFontMetrics fm(e.font());
    // Room for exactly "1,234": client = text + margins + twice the 3D frame.
    e.resize(tw(fm, QStringLiteral("1,234")) + 4 + 4 + 4, e.height());
    // Fatal on purpose: the beeps counted below mean something only if the room is exactly the
    // width of "1,234".
    ASSERT_EQ(e.AvailableWidth(), tw(fm, QStringLiteral("1,234")));

    e.SetOptions(controls::eoORInputStop);
    // After 1234 the 5 would make the display "12,345", wider than the room, so it is refused with
    // a beep, and so is the 6. The test is on the displayed text with its commas, not on the bare
    // digits.
    typeText(&e, QStringLiteral("123456"));
    EXPECT_EQ(e.Text(), QStringLiteral("1234"));
    EXPECT_EQ(e.beeps, 2);
    // Switching the sign needs room for "-1,234", so the minus key is refused by the same check.
    typeText(&e, QStringLiteral("-"));
    EXPECT_EQ(e.Text(), QStringLiteral("1234"));
    EXPECT_EQ(e.beeps, 3);

    // Without the option the width no longer matters: both digits go in and the minus puts the
    // sign in front, with no further beep.
    e.SetOptions({});
    typeText(&e, QStringLiteral("56-"));
    EXPECT_EQ(e.Text(), QStringLiteral("-123456"));
    EXPECT_EQ(e.beeps, 3);
}

// The frame takes 2 pixels a side in 3D and 1 when flat. From the client width come off the two
// margins, 4 together, and then 4 more in 3D or 2 without it, giving 109 and 113. Removing the
// border widens the client area to 121, but the last 2 still come off, so 115 remain.
TEST(NumEditWidth, AvailableWidthDependsOnTheBorder) {
    TSaNumEdit e;
    e.resize(121, e.height());
    EXPECT_EQ(e.ClientRect().width(), 117);
    EXPECT_EQ(e.AvailableWidth(), 117 - 4 - 4);
    e.SetCtl3D(false);
    EXPECT_EQ(e.ClientRect().width(), 119);
    EXPECT_EQ(e.AvailableWidth(), 119 - 4 - 2);
    e.SetBorderStyle(controls::bsNone);
    EXPECT_EQ(e.ClientRect().width(), 121);
    EXPECT_EQ(e.AvailableWidth(), 121 - 4 - 2);
}

// ---------------------------------------------------------------- layout

TEST(NumEditLayout, AutoSizeFitsOneLine) {
    TSaNumEdit e;
    const int line = QFontMetrics(e.font()).height();
    EXPECT_EQ(e.LineHeight(), line);
    EXPECT_EQ(e.width(), 121);
    // One line, the top and bottom margins of 2, and the frame of 2 on both sides. A line height
    // of 15 gives 15 + 4 + 4 = 23.
    EXPECT_EQ(e.height(), line + 2 + 2 + 2 * 2);
    e.SetTopMargin(5);
    EXPECT_EQ(e.height(), line + 5 + 2 + 2 * 2);
    e.SetTopMargin(-1); // ignored
    EXPECT_EQ(e.TopMargin(), 5);
    e.SetBorderStyle(controls::bsNone);
    EXPECT_EQ(e.height(), line + 5 + 2);

    QFont big = e.font();
    big.setPixelSize(30);
    big.setBold(true);
    // A new font refits the height at once while auto-size is on.
    e.setFont(big);
    EXPECT_EQ(e.LineHeight(), QFontMetrics(big).height());
    EXPECT_EQ(e.height(), e.LineHeight() + 5 + 2);
    EXPECT_EQ(e.CaretWidth(), 2);

    // Switched off before the resize, so that the height of 80 survives the font change that
    // follows.
    e.SetAutoSize(false);
    e.resize(121, 80);
    e.setFont(QFont());
    EXPECT_EQ(e.height(), 80);
}

// The text strings stand for expected widths, because pixel widths depend on the font and are
// measured in the test. The mark strings are what should appear, so they stay empty where a value
// hides its marks.
struct LayoutCase {
    const char* name;
    std::function<void(TSaNumEdit&)> setup;
    QString value;
    QString field; // text whose width is the field
    QString shown; // text painted in the field
    QString typed; // text up to the caret
    QString left, right;
};

// Left mark, field and right mark form one block that the alignment places as a whole, and the
// text sits at the right end of the field. A fixed integer part reserves the widest number
// allowed: with five digits, a minus and commas that is "-00,000", although only "12" is drawn.
// With fixed decimals the caret stands after the typed "1.5", not after the padded "1.50".
TEST(NumEditLayout, BlockPlacement) {
    const auto none = [](TSaNumEdit&) {};
    const std::vector<LayoutCase> cases = {
        {"right, grouped", none, "1234", "1,234", "1,234", "1,234", "", ""},
        {"right, empty value", none, "", "", "", "", "", ""},
        {"left with marks",
         [](TSaNumEdit& e) {
             e.SetAlignment(Qt::AlignLeft);
             e.SetLeftMark(QStringLiteral("¥"));
             e.SetRightMark(QStringLiteral("円"));
         },
         "500", "500", "500", "500", QStringLiteral("¥"), QStringLiteral("円")},
        {"marks take no room on an empty value",
         [](TSaNumEdit& e) {
             e.SetLeftMark(QStringLiteral("¥"));
             e.SetRightMark(QStringLiteral("円"));
         },
         "", "", "", "", "", ""},
        {"centre", [](TSaNumEdit& e) { e.SetAlignment(Qt::AlignHCenter); }, "-98765", "-98,765", "-98,765",
         "-98,765", "", ""},
        {"caret after the typed decimals",
         [](TSaNumEdit& e) {
             e.SetDecimalLength(2);
             e.SetDecimalFixed(true);
         },
         "1.5", "1.50", "1.50", "1.5", "", ""},
        {"integer field reserved",
         [](TSaNumEdit& e) {
             e.SetIntegerLength(5);
             e.SetIntegerFixed(true);
         },
         "12", "-00,000", "12", "12", "", ""},
        {"integer field without minus",
         [](TSaNumEdit& e) {
             e.SetIntegerLength(5);
             e.SetMinus(false);
             e.SetIntegerFixed(true);
             e.SetComma(false);
         },
         "", "00000", "0", "0", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSaNumEdit e;
        c.setup(e);
        e.SetText(c.value);
        const QFontMetrics fm(e.font());
        const int cw = e.ClientRect().width();
        // The pieces are measured separately, since each one that is not empty carries its own
        // extra pixel; measuring the joined text would come out narrower.
        const int L = tw(fm, c.left), F = tw(fm, c.field), R = tw(fm, c.right);
        // Right alignment leaves the margin of 2 and one more pixel free. A client width of 117
        // and a block of 40 put the left edge at 117 - 2 - 1 - 40 = 74.
        int x0 = cw - 2 - 1 - (L + F + R);
        if (e.Alignment() == Qt::AlignLeft) x0 = 2;
        // The room and the block are halved separately. With a room of 112 and a block of 41 that
        // gives 56 - 20 = 36, where halving the difference would give 35.
        if (e.Alignment() == Qt::AlignHCenter) x0 = 2 + (cw - 4) / 2 - (L + F + R) / 2;
        const int y = 2 + (e.ClientRect().height() - e.LineHeight() - 4) / 2;
        const int lh = e.LineHeight();
        EXPECT_EQ(e.LeftMarkRect(), QRect(x0, y, L, lh));
        EXPECT_EQ(e.FieldRect(), QRect(x0 + L, y, F, lh));
        EXPECT_EQ(e.RightMarkRect(), QRect(x0 + L + F, y, R, lh));
        const int shown = tw(fm, c.shown);
        EXPECT_EQ(e.TextRect(), QRect(x0 + L + F - shown, y, shown, lh));
        // The caret sits on the last pixel of the typed text's width, hence the 1 taken off.
        EXPECT_EQ(e.CaretPos(), QPoint(x0 + L + F - shown + tw(fm, c.typed) - 1, y));
    }
}

// Each margin is the room the layout leaves on its side; a negative one is
// ignored.
TEST(NumEditLayout, MarginsAreTheRoomOnTheirSide) {
    TSaNumEdit e;
    e.SetText(QStringLiteral("1"));
    const int cw = e.ClientRect().width();
    const int lh = e.LineHeight();
    const int shown = e.TextRect().width();
    // The second call must leave the 9 in place; the checks on the other sides use the same pair
    // of a valid and a negative margin.
    e.SetRightMargin(9);
    e.SetRightMargin(-1);
    EXPECT_EQ(e.RightMargin(), 9);
    EXPECT_EQ(e.TextRect().left(), cw - 9 - 1 - shown);
    e.SetAlignment(Qt::AlignLeft);
    e.SetLeftMargin(7);
    e.SetLeftMargin(-3);
    EXPECT_EQ(e.LeftMargin(), 7);
    EXPECT_EQ(e.TextRect().left(), 7);
    e.SetBottomMargin(6);
    e.SetBottomMargin(-2);
    EXPECT_EQ(e.BottomMargin(), 6);
    // The larger bottom margin makes the auto-sized control taller by the difference.
    EXPECT_EQ(e.height(), lh + 2 + 6 + 2 * 2);
    e.SetVertAlignment(controls::taBottomJustify);
    // The client height is read again because the margin change resized the control. It is now
    // line height + 8, so the text starts at 8 - 6 = 2.
    EXPECT_EQ(e.TextRect().top(), e.ClientRect().height() - lh - 6);
}

TEST(NumEditLayout, VerticalPlacement) {
    TSaNumEdit e;
    // Auto-size would pull the height back to one line and leave no spare room in which the three
    // placements could differ.
    e.SetAutoSize(false);
    e.resize(121, 41);
    const int ch = e.ClientRect().height();
    ASSERT_EQ(ch, 37);
    const int lh = e.LineHeight();
    e.SetText(QStringLiteral("1"));
    e.SetVertAlignment(controls::taTopJustify);
    EXPECT_EQ(e.TextRect().top(), 2);
    e.SetVertAlignment(controls::taBottomJustify);
    EXPECT_EQ(e.TextRect().top(), ch - lh - 2);
    e.SetVertAlignment(controls::taVCenter);
    // With a line height of 15 the spare room is 37 - 15 - 4 = 18, so centred text starts at 2 + 9
    // = 11, against 2 at the top and 20 at the bottom.
    EXPECT_EQ(e.TextRect().top(), 2 + (ch - lh - 4) / 2);
    EXPECT_EQ(e.CaretPos().y(), 2 + (ch - lh - 4) / 2);
}

// ---------------------------------------------------------------- painting

int countPixels(const QImage& image, const QRect& area, const QColor& colour) {
    // Counts exact matches only, so blended edge pixels are left out; rgb() also ignores the
    // alpha. QRect's bottom() and right() are the last pixels inside, which is why both loops
    // include them. The area is in image pixels and has to lie within the image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) ++n;
    return n;
}

TEST(NumEditPaint, SelectionAndDisabledColours) {
    TSaNumEdit e;
    QFont font = e.font();
    // Without smoothing the glyphs are drawn in the pure text colour, which the exact colour
    // counts need.
    font.setStyleStrategy(QFont::NoAntialias);
    e.setFont(font);
    // Fixed colours keep the counts independent of the platform's theme.
    QPalette pal = e.palette();
    pal.setColor(QPalette::Highlight, QColor(0, 0, 200));
    pal.setColor(QPalette::Text, QColor(0, 0, 0));
    e.setPalette(pal);
    e.SetColor(QColor(255, 255, 255));
    e.SetDisabledColor(QColor(255, 0, 0));
    e.SetLeftMark(QStringLiteral("¥"));
    e.SetText(QStringLiteral("8888"));
    // The rectangles count from the client area, but grab() covers the whole widget, so they are
    // moved by the border.
    const QRect text = e.TextRect().translated(e.ClientRect().topLeft());
    const QRect mark = e.LeftMarkRect().translated(e.ClientRect().topLeft());

    QImage plain = e.grab().toImage();
    EXPECT_EQ(countPixels(plain, text, QColor(0, 0, 200)), 0);
    EXPECT_GT(countPixels(plain, text, QColor(0, 0, 0)), 0);
    EXPECT_GT(countPixels(plain, mark, QColor(0, 0, 0)), 0);
    EXPECT_EQ(e.PaintedTextRect(), e.TextRect());

    e.SelectAll();
    QImage selected = e.grab().toImage();
    // Glyphs cover part of the highlight, so the test asks for more than half the area instead of
    // all of it.
    EXPECT_GT(countPixels(selected, text, QColor(0, 0, 200)), text.width() * text.height() / 2);
    // The highlight reaches over the mark too.
    EXPECT_GT(countPixels(selected, mark, QColor(0, 0, 200)), 0);

    // Taken away first, so that the next image shows the effect of disabling alone.
    e.Deselect();
    e.setEnabled(false);
    QImage disabled = e.grab().toImage();
    EXPECT_GT(countPixels(disabled, text, QColor(255, 0, 0)), 0);
    EXPECT_EQ(countPixels(disabled, text, QColor(0, 0, 0)), 0);
}

TEST(NumEditPaint, ParentResetsTheColour) {
    TSaNumEdit e;
    e.SetColor(QColor(1, 2, 3));
    QWidget parent;
    e.setParent(&parent);
    // Giving the control a parent puts its colour back to the palette's base, so a custom colour
    // has to be set after the parent.
    EXPECT_EQ(e.Color(), e.palette().color(QPalette::Base));
    e.SetColor(QColor(1, 2, 3));
    EXPECT_EQ(e.Color(), QColor(1, 2, 3));
    // The parent is declared later and so destroyed first, and a QWidget deletes its children.
    // Detaching keeps it from deleting this control, which lives on the stack.
    e.setParent(nullptr);
}

// ---------------------------------------------------------------- context menu

TEST(NumEditMenu, ItemsAndCaptions) {
    TSaNumEdit e;
    const QList<QAction*> items = e.Menu()->actions();
    // Fatal, because the loop below indexes the list up to 7.
    ASSERT_EQ(items.size(), 8);
    // An empty caption stands for a separator.
    const QStringList captions = {QStringLiteral("元に戻す(&U)"),
                                  QString(),
                                  QStringLiteral("切り取り(&T)"),
                                  QStringLiteral("コピー(&C)"),
                                  QStringLiteral("貼り付け(&P)"),
                                  QStringLiteral("削除(&D)"),
                                  QString(),
                                  QStringLiteral("すべて選択(&A)")};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(items[i]->isSeparator(), captions[i].isEmpty()) << i;
        if (!captions[i].isEmpty()) {
            EXPECT_EQ(items[i]->text(), captions[i]);
        }
    }
}

// Positions in the menu's action list; 1 and 6 are the separators. The numbers have to follow any
// change in the order of the items.
enum Item { kUndo = 0, kCut = 2, kCopy = 3, kPaste = 4, kDelete = 5, kSelectAll = 7 };

struct MenuStateCase {
    const char* name;
    std::function<void(TSaNumEdit&)> setup;
    // Whether the clipboard holds text when the menu opens; only the paste item depends on it.
    bool clipboardText;
    bool undo, cut, copy, paste, del, selectAll;
};

// Cut and delete need a selection and a writable control, copy needs just the selection, and paste
// needs clipboard text and a writable control. Undo needs an earlier edit and is off in read-only
// mode even when there is one. Select-all is off for an empty value and when everything is
// selected already.
TEST(NumEditMenu, ItemsEnabledByState) {
    const std::vector<MenuStateCase> cases = {
        {"empty", [](TSaNumEdit&) {}, false, false, false, false, false, false, false},
        {"empty with clipboard text", [](TSaNumEdit&) {}, true, false, false, false, true, false, false},
        {"value not selected", [](TSaNumEdit& e) { e.SetText("12"); }, false, false, false, false, false,
         false, true},
        {"value selected",
         [](TSaNumEdit& e) {
             e.SetText("12");
             e.SelectAll();
         },
         true, false, true, true, true, true, false},
        {"after an edit", [](TSaNumEdit& e) { typeText(&e, "3"); }, false, true, false, false, false, false,
         true},
        {"read-only, selected, after an edit",
         [](TSaNumEdit& e) {
             typeText(&e, "3");
             e.SelectAll();
             e.SetReadOnly(true);
         },
         true, false, false, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSaNumEdit e;
        c.setup(e);
        // Set one way or the other for each row, because the clipboard keeps what an earlier row
        // or test left there.
        if (c.clipboardText)
            setClipboard(QStringLiteral("1"));
        else
            clearClipboard();
        // The enabled states are read after this call, once the control and the clipboard are in
        // the row's state.
        e.MenuPopup();
        const QList<QAction*> items = e.Menu()->actions();
        EXPECT_EQ(items[kUndo]->isEnabled(), c.undo);
        EXPECT_EQ(items[kCut]->isEnabled(), c.cut);
        EXPECT_EQ(items[kCopy]->isEnabled(), c.copy);
        EXPECT_EQ(items[kPaste]->isEnabled(), c.paste);
        EXPECT_EQ(items[kDelete]->isEnabled(), c.del);
        EXPECT_EQ(items[kSelectAll]->isEnabled(), c.selectAll);
    }
}

// The steps build on one another, and the change count runs on from the clear() below: delete adds
// none, while undo, cut and paste add one each.
TEST(NumEditMenu, CommandsAct) {
    TSaNumEdit e;
    QSignalSpy changes(&e, &TSaNumEdit::OnChange);
    const QList<QAction*> items = e.Menu()->actions();
    typeText(&e, QStringLiteral("45"));
    changes.clear();

    items[kSelectAll]->trigger();
    EXPECT_TRUE(e.IsAllSelected());
    items[kCopy]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("45"));

    items[kDelete]->trigger(); // like Backspace on a selection: no change reported
    EXPECT_EQ(e.Text(), QString());
    EXPECT_EQ(changes.count(), 0);

    items[kUndo]->trigger();
    EXPECT_EQ(e.Text(), QStringLiteral("45"));
    EXPECT_EQ(changes.count(), 1);

    // No new selection is needed, because undo leaves the restored value selected and cut acts on
    // that.
    items[kCut]->trigger();
    EXPECT_EQ(e.Text(), QString());
    EXPECT_EQ(changes.count(), 2);

    setClipboard(QStringLiteral("１，０００"));
    items[kPaste]->trigger();
    EXPECT_EQ(e.Text(), QStringLiteral("1000"));
    EXPECT_EQ(changes.count(), 3);
}

// ---------------------------------------------------------------- focus and mouse

// A window with a field before and after the control, for focus moves.
class NumEditFocus : public ::testing::Test {
protected:
    // Qt's default tab order follows the order in which the children are created, so creating the
    // control between the two line edits is what makes them its previous and next fields.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&host);
        before = new QLineEdit(&host);
        edit = new CountingNumEdit(&host);
        after = new QLineEdit(&host);
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        host.show();
        host.activateWindow();
        // A widget has the focus only in an active window. If activation fails, this fatal check
        // keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        // Starts on the neighbour, so that the first enter() is a real change of focus.
        before->setFocus(Qt::OtherFocusReason);
    }
    void enter() {
        edit->setFocus(Qt::TabFocusReason);
        // A fatal check in a helper returns from the helper only; the calling test goes on.
        ASSERT_TRUE(edit->hasFocus());
    }
    void leave() { after->setFocus(Qt::TabFocusReason); }

    // Owns the three fields through Qt's parent relation, so the pointers below are never deleted
    // by hand.
    QWidget host;
    QLineEdit* before = nullptr;
    CountingNumEdit* edit = nullptr;
    QLineEdit* after = nullptr;
};

TEST_F(NumEditFocus, EnteringSelectsAllWhenAutoSelect) {
    edit->SetText(QStringLiteral("12"));
    QSignalSpy entered(edit, &TSaNumEdit::OnEnter);
    enter();
    EXPECT_TRUE(edit->IsAllSelected());
    EXPECT_EQ(entered.count(), 1);
    leave();
    EXPECT_FALSE(edit->IsAllSelected()); // HideSelection

    // Without auto-select the same move in must leave the text unselected.
    edit->SetAutoSelect(false);
    enter();
    EXPECT_FALSE(edit->IsAllSelected());
}

// The selection made on entering has to survive the move out, where the default setting would drop
// it.
TEST_F(NumEditFocus, LeavingKeepsTheSelectionWithoutHideSelection) {
    edit->SetText(QStringLiteral("12"));
    edit->SetHideSelection(false);
    enter();
    leave();
    EXPECT_TRUE(edit->IsAllSelected());
}

TEST_F(NumEditFocus, LoneMinusIsClearedOnLeaving) {
    for (const bool minusOnly : {false, true}) {
        SCOPED_TRACE(minusOnly ? "eoMinusOnly" : "default");
        // The control is shared by both passes, so value and options are set anew each time; the
        // second pass leaves a "-" behind on purpose.
        edit->SetText(QString());
        edit->SetOptions(minusOnly ? TSaNumEditOptions(controls::eoMinusOnly) : TSaNumEditOptions());
        enter();
        typeText(edit, QStringLiteral("-"));
        // Created after the typing, so it would count only a change reported by the leaving
        // itself. The clearing of the minus reports none.
        QSignalSpy changes(edit, &TSaNumEdit::OnChange);
        QSignalSpy exited(edit, &TSaNumEdit::OnExit);
        leave();
        EXPECT_EQ(edit->Text(), minusOnly ? QStringLiteral("-") : QString());
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(exited.count(), 1);
    }
}

TEST_F(NumEditFocus, WindowDeactivationIsNotLeaving) {
    enter();
    typeText(edit, QStringLiteral("-"));
    // The events are sent by hand, so the real focus never moves and only the reason differs.
    // Losing the active window keeps the unfinished "-", so typing can go on afterwards; a Tab out
    // clears it.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &away);
    EXPECT_EQ(edit->Text(), QStringLiteral("-"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(edit->Text(), QString());
}

TEST_F(NumEditFocus, EnterMovesTheFocusOrBeeps) {
    enter();
    sendKey(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Runs pending events first, so that a focus move that was queued has taken effect before the
    // check.
    QApplication::processEvents();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->beeps, 1);

    edit->SetEnterFocusMove(true);
    sendKey(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());
    // The count stays at the 1 from the first press: when Enter moves the focus it makes no sound.
    EXPECT_EQ(edit->beeps, 1);
}

struct ArrowCase {
    const char* name;
    bool arrowFocusMove;
    TSaNumEditOptions options;
    int key;
    // Numbers stand in for the widgets, and the test below turns them into the fixture's fields.
    int expectFocus; // -1 before, 0 the control, 1 after
};

// A move needs both the general switch and the option for that direction; with either one missing
// the focus stays where it is.
TEST_F(NumEditFocus, ArrowsMoveTheFocusWhenAsked) {
    const TSaNumEditOptions both = TSaNumEditOptions(controls::eoArrowUp) | controls::eoArrowDown;
    const std::vector<ArrowCase> cases = {
        {"Up, default options", true, both, Qt::Key_Up, -1},
        {"Down, default options", true, both, Qt::Key_Down, 1},
        {"Up without ArrowFocusMove", false, both, Qt::Key_Up, 0},
        {"Down without ArrowFocusMove", false, both, Qt::Key_Down, 0},
        {"Up without eoArrowUp", true, controls::eoArrowDown, Qt::Key_Up, 0},
        {"Down without eoArrowDown", true, controls::eoArrowUp, Qt::Key_Down, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetArrowFocusMove(c.arrowFocusMove);
        edit->SetOptions(c.options);
        // An earlier row may have left the focus on a neighbour, so it is brought back before the
        // key is sent.
        enter();
        sendKey(edit, c.key);
        QApplication::processEvents();
        QWidget* expected = c.expectFocus < 0 ? static_cast<QWidget*>(before)
                                              : (c.expectFocus > 0 ? static_cast<QWidget*>(after) : edit);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
}

TEST_F(NumEditFocus, MouseSelectsAndDeselects) {
    edit->SetText(QStringLiteral("12345"));
    // Off, so that a selection can come only from the mouse and not from gaining the focus.
    edit->SetAutoSelect(false);
    QSignalSpy dbl(edit, &TSaNumEdit::OnDblClick);
    QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit->height() / 2));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(edit->IsAllSelected());
    EXPECT_EQ(dbl.count(), 1);

    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit->height() / 2));
    EXPECT_FALSE(edit->IsAllSelected());

    const QPoint offset = edit->ClientRect().topLeft();
    // Builds the move event by hand to state that the left button is held: a move has no button of
    // its own, so that goes in the set of pressed buttons. The x value counts from the client area
    // and is shifted to widget coordinates.
    const auto dragTo = [&](int clientX) {
        const QPointF at(clientX + offset.x(), edit->height() / 2);
        QMouseEvent move(QEvent::MouseMove, at, edit->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
    };
    // The press above began the drag. Three pixels left of the text nothing is selected yet;
    // reaching the text selects all of it, since there is no partial selection.
    dragTo(edit->TextRect().left() - 3); // beside the text
    EXPECT_FALSE(edit->IsAllSelected());
    dragTo(edit->TextRect().center().x());
    EXPECT_TRUE(edit->IsAllSelected());
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit->height() / 2));
}

// The selection has to survive the right button, because the menu's cut, copy and delete act on
// it. Auto-select is off, so the selection seen afterwards is the one made here.
TEST_F(NumEditFocus, RightButtonFocusesWithoutDeselecting) {
    edit->SetText(QStringLiteral("9"));
    edit->SetAutoSelect(false);
    edit->SelectAll();
    QTest::mousePress(edit, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(edit->IsAllSelected());
    QTest::mouseRelease(edit, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
}

TEST(NumEditDialog, EnterAndEscBelongToTheDialog) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new CountingNumEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(ok);
    // A default button only gets clicked by Enter; this connection is what turns the click into
    // accepting the dialog.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    edit->setFocus();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // The control leaves Enter to its parents, and the dialog clicks its default button. The same
    // holds for Escape below, which makes the dialog reject; neither key may beep here, though
    // Escape does outside a dialog.
    sendKey(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(accepted.count(), 1);
    // Accepting has hidden the dialog, so it is shown and focused again before Escape is tried.
    dialog.show();
    edit->setFocus();
    sendKey(edit, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(edit->beeps, 0);
}

} // namespace
