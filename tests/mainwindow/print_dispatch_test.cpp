// The print, preview and receipt commands of the main window: their checks
// and questions, which layout they call, when the preview window opens, the
// preview window's print button, and continuous printing. The layouts are
// fakes that record their calls, except in the end-to-end tests at the end.
#include "controls/string_grid.h"
#include "fake_printer_wrapper.h"
#include "platform/file_faults.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "preview/preview_sender.h"
#include "preview/tprev.h"
#include "print/slip_layout.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <cerrno>

using mainwindow::TMIRUSOKA;
using slip::SlipCells;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

const QString kNoHonorific = "敬称がありません。";
const QString kNoKind = "伝票の種類の指定がありません。";
// Ends in a blank line because the message for a new slip continues with kNewSlip. A stored slip
// shows this text alone.
const QString kUnsaved = "未登録ですが印刷しますか？\r\n\r\n";
const QString kNewSlip = "伝票№は空白となります。";
const QString kCapacity = "印刷行数が設定を超えましたので、様式２号で印刷します。";
const QString kNoDate = "「日付なし」で印刷します。";

// Returns the raw bytes, so expectations include the line end: "[]=ROOT\r\n" while the main window
// is named as sender, "[]=\r\n" while nobody is.
QByteArray senderFile(const QString& folder) {
    return testing_support::readBytes(folder + "PREV_SENDER.ixi");
}

// A window on a fake printer whose layouts and preview window are fakes: a
// layout records its name and "prints" (PRN_CANCEL 0) unless cancel is set;
// the preview window records what "PREV_SENDER.ixi" held when it opened.
class PrintDispatch : public ::testing::Test {
protected:
    // The preview window the program opens.
    std::function<void(TMIRUSOKA&)> TearDownOpen() const { return fakes_.previousOpen(); }

    // A new window with one line, kind 1 ticked, honorific "様", saved.
    TMIRUSOKA& start(const std::function<void(const QString&)>& prepare = nullptr) {
        // Tests call start() once for each table row, so the records of the row before have to go
        // first. The new window is built before the old one is destroyed by the assignment, and
        // references from an earlier start() are invalid afterwards.
        calls.clear();
        previews.clear();
        flagsInPreview.clear();
        formTwoRows.clear();
        cancel = false;
        sw_ = std::make_unique<StartedWindow>(prepare);
        TMIRUSOKA& w = *sw_->w;
        // A fake reads cancel when it is called, not when it is made, so a test may set cancel
        // after start(). A cancelled layout is one that leaves PRN_CANCEL untouched; success is
        // reported by setting it to 0.
        auto fake = [this, &w](const QString& name) {
            return [this, &w, name] {
                calls << name;
                if (!cancel) w.PRN_CANCEL = 0;
            };
        };
        // The Form No. 2 layouts are handed their rows as a table, subtotals included, instead of
        // reading the grid. The table is copied so a test can look at it after the command has
        // returned.
        auto formTwo = [this, &w](const QString& name) {
            return [this, &w, name](const slip::SlipTable& rows) {
                calls << name;
                formTwoRows << rows;
                if (!cancel) w.PRN_CANCEL = 0;
            };
        };
        TMIRUSOKA::PrintLayouts& l = w.layouts;
        l.PRINTA4 = fake("PRINTA4");
        l.PP_PRINTA4 = fake("PP_PRINTA4");
        l.PRINT7 = fake("PRINT7");
        l.PP_PRINT7 = fake("PP_PRINT7");
        l.PRINT24 = fake("PRINT24");
        l.PP_PRINT24 = fake("PP_PRINT24");
        l.PRINT36 = fake("PRINT36");
        l.PP_PRINT36 = fake("PP_PRINT36");
        l.PRINT_KVO = formTwo("PRINT_KVO");
        l.PP_PRINT_KVO = formTwo("PP_PRINT_KVO");
        l.PRINT_RYOSYUU = fake("PRINT_RYOSYUU");
        l.PRINT_RYOSYUU_S = fake("PRINT_RYOSYUU_S");
        l.FUUTOU = fake("FUUTOU");
        l.FUUTOU3 = fake("FUUTOU3");
        l.PP_RYOSYUU = fake("PP_RYOSYUU");
        l.PP_FUUTOU = fake("PP_FUUTOU");
        // The smallest slip that prints without a message: an honorific, one kind and one line.
        // The two flags are cleared last, so whatever filling the fields did to them does not
        // bring up the unsaved question.
        w.KEISYOU->setCurrentText("様");
        w.NOUHIN->setChecked(true);
        fillLines(1);
        w.EDIT_FLG = false;
        w.SINKI_FLG = false;
        return w;
    }
    TMIRUSOKA& w() { return *sw_->w; }
    QString folder() const { return sw_->folder; }

    // Lines 1 to n, each 1 x 1,000; kinds, when given, are the category
    // marks of the lines in order.
    void fillLines(int n, const QStringList& kinds = {}) {
        // Row 0 is not a slip line, and one row is kept free behind the last line. For n = 6 rows
        // are added until RowCount() is 8.
        while (w().SG1->RowCount() <= n + 1)
            w().appendNumberedRow();
        for (int r = 1; r <= n; ++r) {
            // value() gives an empty mark where kinds is shorter than n. Calling fillLines without
            // kinds therefore also wipes marks set before.
            w().SG1->setCells(SlipCells::rui, r, kinds.value(r - 1));
            w().SG1->setCells(2, r, QString("品物%1").arg(r));
            w().SG1->setCells(SlipCells::skazu, r, "1");
            w().SG1->setCells(SlipCells::tanka, r, "1000");
        }
    }

    QStringList calls;
    QList<QByteArray> previews;
    QStringList flagsInPreview;
    QList<slip::SlipTable> formTwoRows;
    bool cancel = false;

private:
    // Takes the place of the function that opens the preview window. The sender file and the flags
    // are read at that moment because they are reset once the preview is over. Declared before
    // sw_, so it is destroyed after the window that uses it.
    window_fixture::FakePrinting fakes_{{}, [this](TMIRUSOKA& w) {
                                            previews << senderFile(w.SettingsFolder);
                                            flagsInPreview
                                                << QString("%1%2").arg(w.RYOSYUU_PREV).arg(w.FUUTOU_PREV);
                                        }};
    std::unique_ptr<StartedWindow> sw_;
};

// ---------------------------------------------------------------- checks

TEST_F(PrintDispatch, HonorificIsANoticeOnlyAndKindIsRequired) {
    // A blank honorific brings a notice and the layout still runs, whereas a missing kind stops
    // the command. With both missing, the notice comes first and the kind message second. One
    // single blank, half or full width, counts as empty.
    struct Case {
        const char* what;
        QString keisyou;
        bool kind;
        QStringList printMessages, printCalls;
    };
    const Case cases[] = {
        {"full honorific", "様", true, {}, {"PRINTA4"}},
        {"empty honorific", "", true, {kNoHonorific}, {"PRINTA4"}},
        {"half-width blank", " ", true, {kNoHonorific}, {"PRINTA4"}},
        {"full-width blank", "　", true, {kNoHonorific}, {"PRINTA4"}},
        {"two blanks count as an honorific", "  ", true, {}, {"PRINTA4"}},
        {"no kind", "様", false, {kNoKind}, {}},
        {"no kind, no honorific", "", false, {kNoHonorific, kNoKind}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool preview : {false, true}) {
            SCOPED_TRACE(preview ? "preview" : "print");
            start();
            w().KEISYOU->setCurrentText(c.keisyou);
            w().NOUHIN->setChecked(c.kind);
            ScriptedDialogs dialogs(QList<int>(c.printMessages.size(), 6));
            if (preview)
                w().SpeedButton30Click();
            else
                w().SpeedButton6Click();
            EXPECT_EQ(dialogs.messages(), c.printMessages);
            QStringList expected = c.printCalls;
            // The pattern matches the start of each entry, which turns "PRINTA4" into
            // "PP_PRINTA4". An empty list stays empty, so the refused cases need no second table.
            if (preview) expected.replaceInStrings(QRegularExpression("^"), "PP_");
            EXPECT_EQ(calls, expected);
            EXPECT_EQ(previews.size(), preview && c.kind ? 1 : 0);
            // The sender is named only once the kind check has passed.
            EXPECT_EQ(senderFile(folder()), preview && c.kind ? "[]=ROOT\r\n" : "[]=\r\n");
        }
    }
}

// The question depends on EDIT_FLG; SINKI_FLG just adds the sentence about the blank slip number.
// A saved slip is not asked about even when SINKI_FLG is set.
TEST_F(PrintDispatch, UnsavedSlipIsAskedAboutWhenPrintingOnly) {
    struct Case {
        const char* what;
        bool edit, sinki;
        int answer;
        QStringList messages;
        bool printed;
    };
    const Case cases[] = {
        {"saved slip", false, true, 0, {}, true},
        {"changed new slip, yes", true, true, 6, {kUnsaved + kNewSlip}, true},
        {"changed stored slip, yes", true, false, 6, {kUnsaved}, true},
        {"changed new slip, no", true, true, 7, {kUnsaved + kNewSlip}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        w().EDIT_FLG = c.edit;
        w().SINKI_FLG = c.sinki;
        {
            // The block ends this script before the one for the preview is set up, so each command
            // is checked against its own messages.
            ScriptedDialogs dialogs(c.messages.isEmpty() ? QList<int>{} : QList<int>{c.answer});
            w().SpeedButton6Click();
            EXPECT_EQ(dialogs.messages(), c.messages);
            EXPECT_EQ(calls, c.printed ? QStringList{"PRINTA4"} : QStringList{});
        }
        // The preview asks nothing.
        calls.clear();
        ScriptedDialogs none;
        w().SpeedButton30Click();
        EXPECT_EQ(none.messages(), QStringList{});
        EXPECT_EQ(calls, QStringList{"PP_PRINTA4"});
        EXPECT_EQ(previews.size(), 1);
    }
}

// Rate index 0 is the 5 % rate. Its refusal leaves totalsValid false, and both commands then stop
// before a layout runs or a preview opens. Each command computes afresh, hence the same message
// twice.
TEST_F(PrintDispatch, RefusedRateStopsPrintAndPreview) {
    start();
    ScriptedDialogs dialogs({6, 6});
    // A slip of today cannot carry 5 %.
    w().setRateIndex(0);
    w().SpeedButton6Click();
    w().SpeedButton30Click();
    EXPECT_FALSE(w().totals.totalsValid);
    EXPECT_EQ(dialogs.messages(), QStringList({"税率５％は設定きません。", "税率５％は設定きません。"}));
    EXPECT_EQ(calls, QStringList{});
    EXPECT_TRUE(previews.isEmpty());
}

// ---------------------------------------------------------------- layouts

TEST_F(PrintDispatch, LineCountItemChoosesTheLayout) {
    // The array follows the order of the items in PRN_S: 5, 7, 24 and 36 lines. LAST_GYO is 1
    // because start() fills one line, and the single entry in previews comes from the second
    // command.
    const char* printers[] = {"PRINTA4", "PRINT7", "PRINT24", "PRINT36"};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        start();
        ScriptedDialogs none;
        w().PRN_S->setCurrentIndex(index);
        w().SpeedButton6Click();
        w().SpeedButton30Click();
        EXPECT_EQ(calls, QStringList({printers[index], QString("PP_") + printers[index]}));
        EXPECT_EQ(w().LAST_GYO, 1);
        EXPECT_EQ(previews, QList<QByteArray>{"[]=ROOT\r\n"});
    }
}

TEST_F(PrintDispatch, CancelledPreviewOpensNoWindowAndKeepsTheSender) {
    for (const bool formTwo : {false, true}) {
        SCOPED_TRACE(formTwo ? "Form No. 2" : "5 lines");
        start();
        w().NIGOU->setChecked(formTwo);
        // Set after start(), which resets it. The sender is written before the layout runs, so
        // after a cancel the file still says ROOT although no window opened. PRN_CANCEL stays at
        // 1, which is what keeps the window closed.
        cancel = true;
        ScriptedDialogs none;
        w().SpeedButton30Click();
        EXPECT_EQ(calls, QStringList{formTwo ? "PP_PRINT_KVO" : "PP_PRINTA4"});
        EXPECT_EQ(w().PRN_CANCEL, 1);
        EXPECT_TRUE(previews.isEmpty());
        EXPECT_EQ(senderFile(folder()), "[]=ROOT\r\n");
        EXPECT_EQ(w().NIGOU->isChecked(), formTwo);
    }
}

TEST_F(PrintDispatch, EmptyLayoutDoesNothing) {
    start();
    // Calling an empty std::function throws std::bad_function_call, so the command has to test the
    // layout before calling it. The outcome is the same as a cancel: PRN_CANCEL is 1 and no
    // preview opens.
    w().layouts.PP_PRINT7 = nullptr;
    w().layouts.PRINT7 = nullptr;
    w().PRN_S->setCurrentIndex(1);
    ScriptedDialogs none;
    w().SpeedButton6Click();
    w().SpeedButton30Click();
    EXPECT_EQ(w().PRN_CANCEL, 1);
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_EQ(calls, QStringList{});
}

TEST_F(PrintDispatch, FormTwoPathAsksForTheDateAndPrintsSubtotalsWhenMarked) {
    // The question about the missing date comes before the layout, and "no" stops print and
    // preview alike. Subtotals depend on category marks in the lines, not on a separate switch.
    struct Case {
        const char* what;
        bool noDate;
        int dateAnswer;
        QStringList marks;
        bool printed;
        bool subtotals;
    };
    const Case cases[] = {
        {"plain lines", false, 0, {}, true, false},
        {"category marks", false, 0, {"A", "A", "B", "B"}, true, true},
        {"no date, yes", true, 6, {}, true, false},
        {"no date, no", true, 7, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool preview : {false, true}) {
            SCOPED_TRACE(preview ? "preview" : "print");
            start();
            fillLines(4, c.marks);
            w().NIGOU->setChecked(true);
            w().DATE_CHECK->setChecked(c.noDate);
            ScriptedDialogs dialogs(c.noDate ? QList<int>{c.dateAnswer} : QList<int>{});
            preview ? w().SpeedButton30Click() : w().SpeedButton6Click();
            EXPECT_EQ(dialogs.messages(), c.noDate ? QStringList{kNoDate} : QStringList{});
            const QString layout = preview ? "PP_PRINT_KVO" : "PRINT_KVO";
            ASSERT_EQ(calls, c.printed ? QStringList{layout} : QStringList{});
            EXPECT_EQ(previews.size(), preview && c.printed ? 1 : 0);
            EXPECT_TRUE(w().NIGOU->isChecked());
            if (!c.printed) continue;
            // at(0) is valid here because the assertion above has shown that exactly one Form No.
            // 2 layout was called.
            const slip::SlipTable& rows = formTwoRows.at(0);
            // Subtotal rows ("計") after each category; plain rows otherwise.
            QStringList marks;
            // Two lines each of A and B give six rows: A, A, subtotal, B, B, subtotal. The first
            // subtotal pushes 品物4 from row 4 to row 5. Without marks there are four plain rows and
            // the other two read as empty.
            for (int r = 1; r <= 6; ++r)
                marks << rows.cell(SlipCells::rui, r);
            EXPECT_EQ(marks, c.subtotals ? QStringList({"A", "A", "計", "B", "B", "計"})
                                         : QStringList({"", "", "", "", "", ""}));
            EXPECT_EQ(rows.cell(2, c.subtotals ? 5 : 4), "品物4");
        }
    }
}

// Form No. 2 applies to slip kinds. With just the order form ticked, the NIGOU tick is ignored and
// PRN_S decides, for print and preview in the same way.
TEST_F(PrintDispatch, FormTwoTickWithOnlyOrderKindsPrintsTheChosenLayout) {
    start();
    w().NOUHIN->setChecked(false);
    w().HATYUU->setChecked(true);
    w().NIGOU->setChecked(true);
    ScriptedDialogs none;
    w().SpeedButton6Click();
    w().SpeedButton30Click();
    EXPECT_EQ(calls, QStringList({"PRINTA4", "PP_PRINTA4"}));
}

TEST_F(PrintDispatch, CapacityRuleWaitsForFormTwo) {
    // A slip with more lines than its layout holds is offered Form No. 2: 6 lines against 5 ask, 5
    // against 5 do not. Yes prints Form No. 2 for this run and leaves NIGOU unticked afterwards;
    // no prints nothing. Order forms are not asked about, since they are split into groups of
    // rows.
    struct Case {
        const char* what;
        bool formTwo; // Form No. 2 exists
        int lines, prnS;
        bool orderOnly, nigou;
        QList<int> answers; // to the capacity question; empty: not asked
        QStringList printCalls;
        bool nigouAfter;
    };
    const Case cases[] = {
        {"no Form No. 2: own layout, no question", false, 6, 0, false, false, {}, {"PRINTA4"}, false},
        {"no Form No. 2, 40 lines in 36", false, 40, 3, false, false, {}, {"PRINT36"}, false},
        {"too long, yes", true, 6, 0, false, false, {6}, {"PRINT_KVO"}, false},
        {"too long, no", true, 6, 0, false, false, {7}, {}, false},
        {"fits", true, 5, 0, false, false, {}, {"PRINTA4"}, false},
        {"7 lines fit the 7-line layout", true, 7, 1, false, false, {}, {"PRINT7"}, false},
        {"30 lines fit 36", true, 30, 3, false, false, {}, {"PRINT36"}, false},
        {"order forms only: row groups", true, 6, 0, true, false, {}, {"PRINTA4"}, false},
        {"already Form No. 2: no question", true, 6, 0, false, true, {}, {"PRINT_KVO"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool preview : {false, true}) {
            SCOPED_TRACE(preview ? "preview" : "print");
            start();
            // Form No. 2 counts as available through its layout functions, so clearing both takes
            // it away. The capacity question must not come up then, as there would be nothing to
            // move the slip to.
            if (!c.formTwo) {
                w().layouts.PRINT_KVO = nullptr;
                w().layouts.PP_PRINT_KVO = nullptr;
            }
            EXPECT_EQ(w().formTwoAvailable(), c.formTwo);
            fillLines(c.lines);
            w().PRN_S->setCurrentIndex(c.prnS);
            w().NOUHIN->setChecked(!c.orderOnly);
            w().HATYUU->setChecked(c.orderOnly);
            w().NIGOU->setChecked(c.nigou);
            ScriptedDialogs dialogs(c.answers);
            preview ? w().SpeedButton30Click() : w().SpeedButton6Click();
            EXPECT_EQ(dialogs.messages(), c.answers.isEmpty() ? QStringList{} : QStringList{kCapacity});
            QStringList expected = c.printCalls;
            if (preview) expected.replaceInStrings(QRegularExpression("^"), "PP_");
            EXPECT_EQ(calls, expected);
            EXPECT_EQ(w().NIGOU->isChecked(), c.nigouAfter);
        }
    }
}

TEST_F(PrintDispatch, NewWindowHasEverySlipAndReceiptLayout) {
    start();
    // A second window is needed because start() has replaced the layouts of its own with fakes.
    // This one still has those set by the constructor.
    TMIRUSOKA fresh;
    EXPECT_TRUE(fresh.formTwoAvailable());
    EXPECT_TRUE(fresh.layouts.PRINTA4);
    EXPECT_TRUE(fresh.layouts.PP_PRINTA4);
    EXPECT_TRUE(fresh.layouts.PRINT24);
    EXPECT_TRUE(fresh.layouts.PP_PRINT36);
    EXPECT_TRUE(fresh.layouts.PRINT7);
    EXPECT_TRUE(fresh.layouts.PP_PRINT7);
    EXPECT_TRUE(fresh.layouts.PRINT_RYOSYUU);
    EXPECT_TRUE(fresh.layouts.PRINT_RYOSYUU_S);
    EXPECT_TRUE(fresh.layouts.PP_RYOSYUU);
}

// ---------------------------------------------------------------- receipts and envelopes

TEST_F(PrintDispatch, ReceiptButtonChoosesTheReceiptBySetting) {
    // The setting [領収証小] picks the small receipt when it is 1; 0 and a missing entry both give the
    // usual one. A missing honorific is again just a notice, worded for blank receipts.
    struct Case {
        const char* what;
        QStringList printIni;
        QString keisyou;
        QStringList messages;
        QString layout;
    };
    const Case cases[] = {
        {"no setting", {}, "様", {}, "PRINT_RYOSYUU"},
        {"small receipt", {"[領収証小]=1"}, "様", {}, "PRINT_RYOSYUU_S"},
        {"small off", {"[領収証小]=0"}, "様", {}, "PRINT_RYOSYUU"},
        {"no honorific", {}, "", {"敬称がありません。白紙領収証の場合は続けてください。"}, "PRINT_RYOSYUU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written while the window is being prepared. The cases without a setting write an empty
        // list of lines, so the file exists and the entry is what is missing.
        start([&](const QString& f) { platform::writeLinesCp932(f + "PRINT.ixi", c.printIni); });
        w().KEISYOU->setCurrentText(c.keisyou);
        // The receipt needs no kind and recomputes nothing.
        w().NOUHIN->setChecked(false);
        ScriptedDialogs dialogs(QList<int>(c.messages.size(), 6));
        w().SpeedButton16Click();
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(calls, QStringList{c.layout});
        EXPECT_FALSE(w().GENGOU.isEmpty());
    }
}

// The flags tell the preview window's print button what is on show: "10" stands for the receipt,
// "01" for the envelope. They have to be back at 0 afterwards, or a later slip preview would print
// a receipt or an envelope. A cancelled layout opens no window, and the flags are 0 then too.
TEST_F(PrintDispatch, ReceiptAndEnvelopePreviewsRaiseTheirFlagWhileOpen) {
    for (const bool envelope : {false, true}) {
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(
                QString("%1 %2").arg(envelope ? "envelope" : "receipt").arg(cancelled).toStdString());
            start();
            cancel = cancelled;
            ScriptedDialogs none;
            envelope ? w().SpeedButton18MouseUp() : w().SpeedButton16MouseUp();
            EXPECT_EQ(calls, QStringList{envelope ? "PP_FUUTOU" : "PP_RYOSYUU"});
            EXPECT_EQ(senderFile(folder()), "[]=ROOT\r\n");
            EXPECT_EQ(flagsInPreview, cancelled ? QStringList{} : QStringList{envelope ? "01" : "10"});
            EXPECT_EQ(w().RYOSYUU_PREV, 0);
            EXPECT_EQ(w().FUUTOU_PREV, 0);
        }
    }
}

TEST_F(PrintDispatch, EnvelopePreviewBlocksExport) {
    start();
    EXPECT_FALSE(w().exportBlocked());
    // Set by hand, as if the envelope preview were open. The check above shows that export is
    // allowed without the flag.
    w().FUUTOU_PREV = 1;
    EXPECT_TRUE(w().exportBlocked());
}

// ---------------------------------------------------------------- buttons

TEST_F(PrintDispatch, ToolBarButtonsAreConnected) {
    start();
    ScriptedDialogs none;
    // Goes through the real click signals, so a button that is not connected would be missing from
    // calls.
    for (QToolButton* b : {w().SpeedButton6, w().SpeedButton30, w().SpeedButton16}) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isEnabled());
        b->click();
    }
    EXPECT_EQ(w().SpeedButton6->text(), "印刷");
    EXPECT_EQ(w().SpeedButton30->text(), "ﾌﾟﾚﾋﾞｭｰ");
    EXPECT_EQ(w().SpeedButton16->text(), "領収証");
    // The context menu request of the receipt button, its right click, stands for the preview. The
    // flags read "00" for the slip preview before it and "10" for this one.
    emit w().SpeedButton16->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(calls, QStringList({"PRINTA4", "PP_PRINTA4", "PRINT_RYOSYUU", "PP_RYOSYUU"}));
    EXPECT_EQ(flagsInPreview, QStringList({"00", "10"}));
}

// ---------------------------------------------------------------- print again

TEST_F(PrintDispatch, PreviewWindowPrintsAgainByTheRootRouting) {
    // RYOSYUU_PREV and FUUTOU_PREV are looked at first, and then the slip's own fields decide. The
    // receipt and envelope cases have no honorific and still show no message, which shows that the
    // slip checks are skipped for them.
    struct Case {
        const char* what;
        int ryosyuu, fuutou;
        QStringList printIni;
        QString keisyou;
        bool nigou;
        int prnS;
        bool orderOnly;
        QStringList messages, calls;
    };
    const Case cases[] = {
        {"receipt", 1, 0, {}, "", false, 0, false, {}, {"PRINT_RYOSYUU"}},
        {"small receipt", 1, 0, {"[領収証小]=1"}, "", false, 0, false, {}, {"PRINT_RYOSYUU_S"}},
        {"envelope", 0, 1, {}, "", false, 0, false, {}, {"FUUTOU"}},
        {"long envelope", 0, 1, {"[封筒長形３号]=1"}, "", false, 0, false, {}, {"FUUTOU3"}},
        {"slip longer than 5 lines: Form No. 2 unasked", 0, 0, {}, "様", false, 0, false, {}, {"PRINT_KVO"}},
        {"slip, 24 lines", 0, 0, {}, "様", false, 2, false, {}, {"PRINT24"}},
        {"slip, no honorific", 0, 0, {}, "", false, 3, false, {kNoHonorific}, {"PRINT36"}},
        {"slip, Form No. 2", 0, 0, {}, "様", true, 2, false, {}, {"PRINT_KVO"}},
        {"order form, Form No. 2 ticked: the chosen layout", 0, 0, {}, "様", true, 0, true, {}, {"PRINTA4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start([&](const QString& f) { platform::writeLinesCp932(f + "PRINT.ixi", c.printIni); });
        // The preview window finds its owner by this name, so the window has to be registered
        // before printAgain() is called.
        preview::registerPreviewSender("ROOT", &w());
        // A changed slip longer than its layout: the unsaved question does
        // not belong to printing again, nor does the capacity question (the
        // preview was made after a yes).
        fillLines(9);
        w().EDIT_FLG = true;
        w().SINKI_FLG = true;
        w().KEISYOU->setCurrentText(c.keisyou);
        w().NIGOU->setChecked(c.nigou);
        w().PRN_S->setCurrentIndex(c.prnS);
        w().NOUHIN->setChecked(!c.orderOnly);
        w().HATYUU->setChecked(c.orderOnly);
        w().RYOSYUU_PREV = c.ryosyuu;
        w().FUUTOU_PREV = c.fuutou;
        // Stands in for the preview command, which would have named the sender itself. TPREV looks
        // the name up in this file.
        ASSERT_TRUE(platform::writeLinesCp932(folder() + "PREV_SENDER.ixi", {"[]=ROOT"}));
        {
            preview::TPREV prev(folder());
            ScriptedDialogs dialogs(QList<int>(c.messages.size(), 6));
            prev.printAgain();
            EXPECT_EQ(dialogs.messages(), c.messages);
            EXPECT_EQ(calls, c.calls);
        }
        // The registry holds a plain pointer. It is cleared before the next start() destroys this
        // window.
        preview::registerPreviewSender("ROOT", nullptr);
    }
}

// A print action reads PRINT.ixi once for the form it picks; where that
// read fails the person is told once, with why, and the usual form is
// printed (a form, never a figure, rides on it), the file left as it was.
TEST_F(PrintDispatch, AFailedReadOfThePrintSettingsIsToldAndTheUsualFormPrinted) {
    struct Case {
        const char* what;
        std::function<void(TMIRUSOKA&)> act;
        QStringList questions; // asked before the layout runs
        QString layout;
    };
    const auto printAgain = [this](int receipt, int envelope) {
        // Builds the action for one pair of flags. It does what a preview would have done,
        // registering the window, raising the flag and naming the sender, and then prints from a
        // preview window that is never shown.
        return [this, receipt, envelope](TMIRUSOKA& w) {
            preview::registerPreviewSender("ROOT", &w);
            w.RYOSYUU_PREV = receipt;
            w.FUUTOU_PREV = envelope;
            ASSERT_TRUE(platform::writeLinesCp932(folder() + "PREV_SENDER.ixi", {"[]=ROOT"}));
            preview::TPREV(folder()).printAgain();
            preview::registerPreviewSender("ROOT", nullptr);
        };
    };
    const Case cases[] = {
        {"receipt button", [](TMIRUSOKA& w) { w.SpeedButton16Click(); }, {}, "PRINT_RYOSYUU"},
        {"envelope button",
         [](TMIRUSOKA& w) { w.SpeedButton18Click(); },
         {"封筒に宛名を印字します。"},
         "FUUTOU"},
        {"receipt printed again", printAgain(1, 0), {}, "PRINT_RYOSYUU"},
        {"envelope printed again", printAgain(0, 1), {}, "FUUTOU"},
    };
    // Both settings ask for the form that is not the usual one. Getting PRINT_RYOSYUU or FUUTOU
    // therefore proves that the default was used and not the file's content.
    const QByteArray settings = platform::toCp932(QStringLiteral("[領収証小]=1\r\n[封筒長形３号]=1\r\n"));
    for (const Case& c : cases) {
        for (const int error : {EIO, EACCES}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(error));
            bool acting = false;
            int opens = 0;
            // Faults are limited to PRINT.ixi and to the time of the action, so the window starts
            // up normally. Only the first opening fails: a second one would read the settings and
            // choose the other form, and opens would be 2.
            platform::setFileFaultHook([&](platform::FileOp op) {
                if (!acting || platform::faultName() != "PRINT.ixi") return 0;
                if (op == platform::FileOp::Open) ++opens;
                return op == platform::FileOp::Read && opens == 1 ? error : 0;
            });
            // Removes the hook at the end of each round, also when an assertion leaves the test
            // early. The hook refers to locals of the loop and must not outlive them.
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            start([&](const QString& f) { testing_support::writeBytes(f + "PRINT.ixi", settings); });
            // One answer for each question of the action and one more for the notice about the
            // failed read.
            ScriptedDialogs dialogs(QList<int>(c.questions.size() + 1, 6));
            acting = true;
            c.act(w());
            acting = false;
            EXPECT_EQ(opens, 1);
            EXPECT_EQ(dialogs.messages(),
                      QStringList(c.questions)
                          << "設定ファイル [ " + folder() + "PRINT.ixi ] を読み込めませんでした。\r\n" +
                                 platform::errnoWords(error) +
                                 "\r\n\r\n既定の値で続けます。このファイルは上書きしません。");
            EXPECT_EQ(calls, QStringList{c.layout});
            EXPECT_EQ(testing_support::readBytes(folder() + "PRINT.ixi"), settings);
        }
    }
}

// Whatever the preview routed to, its print button prints the same layout.
TEST_F(PrintDispatch, PrintAgainRepeatsThePreviewsLayout) {
    // The calls list holds the preview's layout followed by the one its print button chose; the
    // two must differ by nothing but the PP_ prefix. Order forms go by PRN_S even with NIGOU
    // ticked, and a long slip moved to Form No. 2 prints there again.
    struct Case {
        const char* what;
        bool slipKind, orderKind, nigou;
        int lines, prnS;
        QList<int> answers; // to the preview's questions
        QStringList calls;
    };
    const Case cases[] = {
        {"order form, Form No. 2 ticked", false, true, true, 3, 0, {}, {"PP_PRINTA4", "PRINTA4"}},
        {"order forms, long, Form No. 2 ticked", false, true, true, 9, 1, {}, {"PP_PRINT7", "PRINT7"}},
        {"slip, Form No. 2 ticked", true, false, true, 3, 0, {}, {"PP_PRINT_KVO", "PRINT_KVO"}},
        {"slip and order form, Form No. 2", true, true, true, 3, 2, {}, {"PP_PRINT_KVO", "PRINT_KVO"}},
        {"slip too long, moved to Form No. 2", true, false, false, 9, 1, {6}, {"PP_PRINT_KVO", "PRINT_KVO"}},
        {"slip that fits", true, false, false, 9, 2, {}, {"PP_PRINT24", "PRINT24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        fillLines(c.lines);
        w().NOUHIN->setChecked(c.slipKind);
        w().HATYUU->setChecked(c.orderKind);
        w().NIGOU->setChecked(c.nigou);
        w().PRN_S->setCurrentIndex(c.prnS);
        // Prints again from inside the preview, at the point where the real window would be open.
        // A tick set for the preview alone has not been put back by then. This replaces the
        // recording function, so previews stays empty here.
        TMIRUSOKA::openPreviewWindow = [](TMIRUSOKA& win) { win.printAgain(); };
        // The capacity question comes once, for the preview; printing again
        // asks nothing.
        ScriptedDialogs dialogs(c.answers);
        w().SpeedButton30Click();
        EXPECT_EQ(dialogs.messages(), c.answers.isEmpty() ? QStringList{} : QStringList{kCapacity});
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(w().NIGOU->isChecked(), c.nigou) << "the tick is put back after the preview";
    }
}

// Printing again repeats the kind check and stops there, with no layout called.
TEST_F(PrintDispatch, PrintAgainOfASlipWithoutKindStops) {
    start();
    w().NOUHIN->setChecked(false);
    ScriptedDialogs dialogs({6});
    w().printAgain();
    EXPECT_EQ(dialogs.messages(), QStringList{kNoKind});
    EXPECT_EQ(calls, QStringList{});
}

// ---------------------------------------------------------------- continuous printing

// The customer list of continuous printing: rows 1 to 49, customer 1000 + row;
// row 10 is the sundry customer 999, rows 5 and 7 are not marked, and the
// load of row 12 is refused (its overwrite question answered no).
struct FakeCustomerList {
    // Rows are noted before the load can be refused, so row 12 is in here although its slip is
    // never printed.
    QList<int> loaded;
    void attach(TMIRUSOKA& w) {
        w.customerList.rowCount = [] { return 50; };
        w.customerList.code = [](int r) { return r == 10 ? QString("999") : QString::number(1000 + r); };
        w.customerList.mark = [](int r) { return r == 5 || r == 7 ? QString() : QString("1"); };
        // Captures this and the window by reference, so both have to live as long as the callbacks
        // are used. A refused load returns before NAME1 is set: the window still shows customer
        // 1011, whose slip would be printed again if the result were ignored.
        w.customerList.selectAndLoad = [this, &w](int r) {
            loaded << r;
            if (r == 12) return false;
            w.NAME1->setText(QString("顧客%1").arg(1000 + r));
            return true;
        };
    }
};

TEST_F(PrintDispatch, ContinuousPrintingOverFortyFiveCustomers) {
    start();
    FakeCustomerList list;
    list.attach(w());
    // Of the 49 rows, 5 and 7 are unmarked, 10 is the sundry customer and 12 is refused, which
    // leaves 45 customers.
    QStringList printedFor, dialogOnFirst;
    w().layouts.PRINTA4 = [&] {
        printedFor << w().NAME1->text();
        dialogOnFirst << (w().NO_PRN_DIALOG ? "skip" : "ask");
        w().PRN_CANCEL = 0;
    };
    w().layouts.PRINT_RYOSYUU = [&] { calls << "receipt " + w().NAME1->text(); };
    // Set beforehand to show that the batch does not rely on the old value: the first slip must
    // still ask for the printer, the other 44 skip the dialog, and the flag is false at the end.
    w().NO_PRN_DIALOG = true;

    // Two notices and the start question, 45 unsaved questions, one save
    // notice, two continue questions.
    ScriptedDialogs dialogs(QList<int>(51, 6));
    w().RENZOKU_PRN("BOTH");

    const QStringList messages = dialogs.messages();
    ASSERT_GE(messages.size(), 3);
    EXPECT_EQ(messages.first(), "印刷する顧客をスペースキーで選択(複数可)してください。");
    EXPECT_EQ(messages.at(1), "連続伝票印刷を開始します。\r\n\r\n※この処理は売上げデータを登録します。");
    EXPECT_EQ(messages.last(), "終了しました。");
    // The continue question follows the 20th and the 40th printed customer.
    QList<int> askedAfter;
    // The unsaved question comes once for each printed customer, so its count serves as a counter
    // of slips. Its value at each continue question tells how many had been printed by then: 20
    // and 40.
    int unsaved = 0;
    for (const QString& m : messages) {
        if (m == kUnsaved + kNewSlip) ++unsaved;
        if (m == "印刷を続けますか？") askedAfter << unsaved;
    }
    EXPECT_EQ(unsaved, 45);
    EXPECT_EQ(askedAfter, QList<int>({20, 40}));
    // The save notice comes for the first customer only.
    EXPECT_EQ(messages.count("『 売上げ伝票 』 を登録しました。"), 1);

    EXPECT_EQ(printedFor.size(), 45);
    EXPECT_EQ(calls.size(), 45);
    EXPECT_FALSE(printedFor.contains("顧客1010")) << "the sundry customer";
    EXPECT_FALSE(printedFor.contains("顧客1005"));
    EXPECT_FALSE(printedFor.contains("顧客1012"));
    // The slip of the customer before the refused one is not printed twice.
    EXPECT_EQ(printedFor.count("顧客1011"), 1);
    EXPECT_EQ(printedFor.first(), "顧客1001");
    EXPECT_EQ(printedFor.last(), "顧客1049");
    EXPECT_EQ(dialogOnFirst.first(), "ask");
    EXPECT_EQ(dialogOnFirst.count("ask"), 1);
    EXPECT_FALSE(list.loaded.contains(10));
    EXPECT_FALSE(list.loaded.contains(5));

    // Each printed slip is stored as its own record. The second query makes sure that the refused
    // load after customer 1011 did not store that slip a second time.
    EXPECT_EQ(window_fixture::value(w().DB_PATH, "SELECT count(*) FROM kvo1"), "45");
    EXPECT_EQ(window_fixture::value(w().DB_PATH, "SELECT count(*) FROM kvo1 WHERE name1 = '顧客1011'"), "1");
    EXPECT_FALSE(w().RENZOKU_FLG);
    EXPECT_FALSE(w().NO_PRN_DIALOG);
    EXPECT_EQ(w().NAME1->text(), "顧客1049");
    EXPECT_FALSE(w().EDIT_FLG);
}

TEST_F(PrintDispatch, ContinuousPrintingEndings) {
    // boxes counts the answers needed. For slips only that is the notice, the start question,
    // three unsaved questions, one save notice and the end: 7. Receipts only have no unsaved
    // questions, which leaves 4, yet their three slips are saved as well. Both failure cases end
    // at the first customer after 5 boxes.
    struct Case {
        const char* what;
        QString mode;
        bool failLayout, failSave;
        bool declineStart;
        int boxes;
        int slips, receipts, saved;
        QString last;
    };
    const Case cases[] = {
        {"slips only", "DENP", false, false, false, 7, 3, 0, 3, "終了しました。"},
        {"receipts only", "RYO", false, false, false, 4, 0, 3, 3, "終了しました。"},
        {"a failed layout ends the batch", "DENP", true, false, false, 5, 1, 0, 0,
         "エラーのため中止します。"},
        {"a failed save ends the batch", "BOTH", false, true, false, 5, 1, 1, 0, "エラーのため中止します。"},
        {"no to the start question", "BOTH", false, false, true, 2, 0, 0, 0,
         "連続伝票印刷を開始します。\r\n\r\n※この処理は売上げデータを登録します。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        // Row 0 is not a customer, so a count of 4 means customers 1 to 3.
        w().customerList.rowCount = [] { return 4; };
        w().customerList.code = [](int r) { return QString::number(r); };
        w().customerList.mark = [](int) { return QString("1"); };
        w().customerList.selectAndLoad = [&](int r) {
            w().NAME1->setText(QString("顧客%1").arg(r));
            return true;
        };
        int slips = 0, receipts = 0;
        // Reports through applyLayoutResult, as a real layout does, instead of setting PRN_CANCEL.
        // A failure thereby shows its text, 壊れた行, before the batch announces that it stops.
        w().layouts.PRINTA4 = [&] {
            ++slips;
            if (!c.failLayout) return w().applyLayoutResult({print::LayoutOutcome::Printed, false, {}});
            w().applyLayoutResult({print::LayoutOutcome::Failed, false, "壊れた行"});
        };
        w().layouts.PRINT_RYOSYUU = [&] { ++receipts; };
        // Makes the save fail. The one slip and one receipt expected in this case show that both
        // are printed before the save is tried.
        if (c.failSave) w().Q_DB_NIL();
        QList<int> answers(c.boxes, 6);
        // The second box is the start question; the first is a notice.
        if (c.declineStart) answers[1] = 7;
        ScriptedDialogs dialogs(answers);
        w().RENZOKU_PRN(c.mode);
        EXPECT_EQ(slips, c.slips);
        EXPECT_EQ(receipts, c.receipts);
        EXPECT_EQ(dialogs.messages().last(), c.last);
        if (!c.failSave) {
            EXPECT_EQ(window_fixture::value(w().DB_PATH, "SELECT count(*) FROM kvo1"),
                      QString::number(c.saved));
        }
        EXPECT_FALSE(w().NO_PRN_DIALOG);
        EXPECT_FALSE(w().RENZOKU_FLG);
        if (c.failLayout) {
            EXPECT_TRUE(dialogs.messages().contains("壊れた行"));
        }
    }
}

TEST_F(PrintDispatch, ContinuousPrintingWithoutTheListPrintsNothing) {
    // No FakeCustomerList is attached, so the customerList functions keep what a new window has.
    // The batch still has to run to its closing message without calling a layout.
    start();
    ScriptedDialogs dialogs({6, 6, 6});
    w().RENZOKU_PRN("BOTH");
    EXPECT_EQ(dialogs.messages().last(), "終了しました。");
    EXPECT_EQ(calls, QStringList{});
}

// ---------------------------------------------------------------- the real 5-line layout

class FiveLineDispatch : public PrintDispatch {
protected:
    // Puts the window's real 5-line methods in place of the fakes. Form No. 2 is taken away, so
    // long slips stay in this layout and bring no capacity question; tests that need it put it
    // back. The output goes to a PDF file in the test's own folder.
    TMIRUSOKA& startReal() {
        TMIRUSOKA& win = start();
        win.layouts.PRINTA4 = [&win] { win.PRINTA4(); };
        win.layouts.PP_PRINTA4 = [&win] { win.PP_PRINTA4(); };
        win.layouts.PRINT_KVO = nullptr;
        win.layouts.PP_PRINT_KVO = nullptr;
        printer().setPdfFileName(folder() + "slip.pdf");
        return win;
    }
    // The cast is unchecked and relies on the window having been started with the fake printer.
    platform::FakePrinterWrapper& printer() {
        return static_cast<platform::FakePrinterWrapper&>(*w().printer);
    }
    // Compares the beginning of a log entry, so "beginDoc" also matches an entry that goes on with
    // arguments.
    bool logged(const QString& call) const {
        const QStringList& log = static_cast<platform::FakePrinterWrapper&>(*sw().printer).log();
        return std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.startsWith(call); });
    }
    // w() is not const, and this lets the const function logged() reach the window. It is used for
    // reading the log.
    TMIRUSOKA& sw() const { return const_cast<FiveLineDispatch*>(this)->w(); }
};

TEST_F(FiveLineDispatch, PrintGoesToThePrinterAndPreviewIntoTheRecorder) {
    startReal();
    w().NAME1->setText("山田商店");
    w().Bangou->setText("1234");
    ScriptedDialogs none;
    w().SpeedButton6Click();
    EXPECT_EQ(w().PRN_CANCEL, 0);
    EXPECT_GT(QFileInfo(folder() + "slip.pdf").size(), 0);
    EXPECT_TRUE(logged("setupDialog"));
    EXPECT_TRUE(logged("beginDoc"));
    EXPECT_TRUE(logged("endDoc"));
    EXPECT_TRUE(QFile::exists(folder() + "PRINT24.ixi"));
    // Printing must not touch the recorder: PP1 has no page until the preview runs.
    EXPECT_EQ(w().PP1().PageCount(), 0);

    // Without this the beginDoc of the print above would still be in the log, and the check that
    // the preview sends nothing to the printer would fail.
    printer().clearLog();
    w().SpeedButton30Click();
    EXPECT_EQ(w().PRN_CANCEL, 0);
    EXPECT_GE(w().PP1().PageCount(), 1);
    EXPECT_FALSE(w().PP1().Printing());
    EXPECT_FALSE(logged("beginDoc")) << "the preview prints nothing";
    EXPECT_EQ(previews, QList<QByteArray>{"[]=ROOT\r\n"});
    // The recorded page is the printer's page.
    const preview::PrinterPageInfo info = w().pageInfo();
    // The recorded page has the size of the printable area in printer pixels at the printer's
    // resolution, so positions in the preview are the same as on paper.
    EXPECT_EQ(w().PP1().GetPage(0).size(), QSize(info.PrintableWidthPx, info.PrintableHeightPx));
    EXPECT_EQ(info.DpiX, platform::FakePrinterWrapper::kResolution);
    // The layout drew the slip on screen.
    QStringList texts;
    for (const preview::TextOp& t : w().PP1().GetPage(0).texts())
        texts << t.text;
    EXPECT_TRUE(texts.join("|").contains("山田商店")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.join("|").contains("品物1"));
    EXPECT_TRUE(texts.join("|").contains("1234"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FiveLineDispatch, SevenTwentyFourAndThirtySixLineSlips) {
    TMIRUSOKA& win = startReal();
    win.layouts.PRINT7 = [&win] { win.PRINT7(); };
    win.layouts.PP_PRINT7 = [&win] { win.PP_PRINT7(); };
    win.layouts.PRINT24 = [&win] { win.PRINT24(); };
    win.layouts.PP_PRINT24 = [&win] { win.PP_PRINT24(); };
    win.layouts.PRINT36 = [&win] { win.PRINT36(); };
    win.layouts.PP_PRINT36 = [&win] { win.PP_PRINT36(); };
    w().SEIKYUU->setChecked(true); // two kinds: one page each
    // With delivery and billing kinds ticked, the 24-line layout needs one page for each, so 2.
    // The 7-line layout puts both on a single sheet, so 1, which also shows that each preview
    // starts its pages anew.
    w().PRN_S->setCurrentIndex(2);
    {
        ScriptedDialogs none;
        w().SpeedButton30Click();
    }
    EXPECT_EQ(w().PRN_CANCEL, 0);
    EXPECT_EQ(w().PP1().PageCount(), 2);
    // Seven lines: both kinds on one A4 sheet.
    w().PRN_S->setCurrentIndex(1);
    {
        ScriptedDialogs none;
        w().SpeedButton30Click();
    }
    EXPECT_EQ(w().PRN_CANCEL, 0);
    EXPECT_EQ(w().PP1().PageCount(), 1);

    // The 36-line slip asks first, by tax mode; いいえ prints nothing.
    w().PRN_S->setCurrentIndex(3);
    w().UTIZEI->setChecked(true);
    // A value no layout sets: success gives 0 and a cancelled preview 1. Finding 5 afterwards
    // proves that declining the question left the flag alone.
    w().PRN_CANCEL = 5;
    {
        ScriptedDialogs dialogs({7});
        w().SpeedButton6Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"内税伝票(36行)を印刷します。"});
    }
    EXPECT_EQ(w().PRN_CANCEL, 5);
    // The log has not been cleared since the window started, so this covers the two previews above
    // as well.
    EXPECT_FALSE(logged("beginDoc"));
    {
        ScriptedDialogs dialogs({6});
        w().SpeedButton6Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"内税伝票(36行)を印刷します。"});
    }
    EXPECT_EQ(w().PRN_CANCEL, 0);
    EXPECT_TRUE(logged("endDoc"));
    // One page for each of the two ticked kinds.
    EXPECT_EQ(printer().pagesBegun(), 2);
}

TEST_F(FiveLineDispatch, ALongSlipMovesToFormTwoAndTheOrderKindsFollow) {
    TMIRUSOKA& win = startReal();
    win.layouts.PRINT_KVO = [&win](const slip::SlipTable& rows) { win.PRINT_KVO(rows); };
    win.layouts.PP_PRINT_KVO = [&win](const slip::SlipTable& rows) { win.PP_PRINT_KVO(rows); };
    // One line more than the 5-line layout holds. Kind 1 then moves to Form No. 2, while the order
    // form stays in the 5-line layout and follows in the same run.
    fillLines(6);
    w().HATYUU->setChecked(true); // kind 1 and the order form
    int dialogsShown = 0;
    // Counts how often the printer dialog comes up. Two layouts run, yet the answer has to be
    // asked for once, or the two parts of one preview could end up on different printers.
    printer().setDialogAnswer([&](platform::PrinterSettings&) {
        ++dialogsShown;
        return true;
    });
    {
        ScriptedDialogs dialogs({6});
        w().SpeedButton30Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"印刷行数が設定を超えましたので、様式２号で印刷します。"});
    }
    EXPECT_EQ(w().PRN_CANCEL, 0);
    EXPECT_EQ(dialogsShown, 1) << "the order forms go to the printer just chosen";
    EXPECT_FALSE(w().NIGOU->isChecked()) << "the tick is put back";
    // Form No. 2 for kind 1 (one page), then the order form in the 5-line
    // layout: rows 1-5 and 6 on one A4 sheet.
    ASSERT_EQ(w().PP1().PageCount(), 2);
    QStringList second;
    for (const preview::TextOp& t : w().PP1().GetPage(1).texts())
        second << t.text;
    EXPECT_TRUE(second.contains("発注書")) << second.join("|").toStdString();
    EXPECT_EQ(previews.size(), 1);

    // A cancelled dialog of Form No. 2 prints nothing at all.
    printer().setDialogAnswer([](platform::PrinterSettings&) { return false; });
    // Clears the log, so a beginDoc found below could only come from this print. The capacity
    // question is answered yes again, and the cancel then comes in the dialog; the order form must
    // not be printed on its own.
    printer().clearLog();
    {
        ScriptedDialogs dialogs({6});
        w().SpeedButton6Click();
    }
    EXPECT_EQ(w().PRN_CANCEL, 1);
    EXPECT_FALSE(logged("beginDoc"));
}

TEST_F(FiveLineDispatch, AnOrderFormPreviewWithFormTwoTickedPrintsAgain) {
    TMIRUSOKA& win = startReal();
    win.layouts.PRINT_KVO = [&win](const slip::SlipTable& rows) { win.PRINT_KVO(rows); };
    win.layouts.PP_PRINT_KVO = [&win](const slip::SlipTable& rows) { win.PP_PRINT_KVO(rows); };
    w().NOUHIN->setChecked(false);
    w().HATYUU->setChecked(true);
    w().NIGOU->setChecked(true);
    preview::registerPreviewSender("ROOT", &w());
    // Prints from a real preview window that is built but not shown. The preview command itself
    // must have named ROOT in the sender file by now, since this test never writes that file.
    TMIRUSOKA::openPreviewWindow = [](TMIRUSOKA& owner) {
        preview::TPREV prev(owner.SettingsFolder);
        prev.printAgain();
    };
    ScriptedDialogs none;
    w().SpeedButton30Click();
    // Taken back before the window is destroyed, as the registry keeps only its address.
    preview::registerPreviewSender("ROOT", nullptr);
    EXPECT_EQ(none.messages(), QStringList{});
    EXPECT_EQ(w().PRN_CANCEL, 0);
    EXPECT_TRUE(logged("endDoc"));
    EXPECT_GT(QFileInfo(folder() + "slip.pdf").size(), 0);
    // The recorded pages are still there after printing from the preview.
    ASSERT_GE(w().PP1().PageCount(), 1);
    QStringList texts;
    for (const preview::TextOp& t : w().PP1().GetPage(0).texts())
        texts << t.text;
    EXPECT_TRUE(texts.contains("発注書")) << texts.join("|").toStdString();
}

TEST_F(FiveLineDispatch, FailedRunIsReportedAndTheNextOneWorks) {
    // The failure is produced by a folder with the name of the printer choice file, which cannot
    // be opened for writing. The error has to appear before the document begins, leaving the
    // printer idle.
    startReal();
    // The printer choice file cannot be written: the print fails.
    ASSERT_TRUE(QDir().mkpath(folder() + "PRINT24.ixi"));
    // Starts from the value for success, so the 1 expected below must come from the failed print.
    w().PRN_CANCEL = 0;
    {
        ScriptedDialogs dialogs({6});
        w().SpeedButton6Click();
        EXPECT_EQ(dialogs.messages(), QStringList{"プリンタの設定ファイル「PRINT24.ixi」に書き込めません。"});
    }
    EXPECT_EQ(w().PRN_CANCEL, 1);
    EXPECT_FALSE(logged("beginDoc"));
    EXPECT_FALSE(w().printer->printing());

    ScriptedDialogs none;
    // The preview goes on without the file.
    w().SpeedButton30Click();
    EXPECT_EQ(w().PRN_CANCEL, 0);
    EXPECT_EQ(previews.size(), 1);
    ASSERT_TRUE(QDir(folder() + "PRINT24.ixi").removeRecursively());
    // Set to the value for failure, so the 0 below shows that the print after the folder was
    // removed really succeeded.
    w().PRN_CANCEL = 1;
    w().SpeedButton6Click();
    EXPECT_EQ(w().PRN_CANCEL, 0);
    EXPECT_TRUE(logged("endDoc"));
}

TEST_F(FiveLineDispatch, CancelledDialogKeepsTheEarlierPages) {
    startReal();
    ScriptedDialogs none;
    w().SpeedButton30Click();
    const int pages = w().PP1().PageCount();
    ASSERT_GE(pages, 1);
    printer().setDialogAnswer([](platform::PrinterSettings&) { return false; });
    // Changes the slip between the two previews, so the recorder would have something new to draw.
    // Because the dialog is cancelled, the pages of the first preview stay and no second window
    // opens.
    fillLines(12);
    w().SpeedButton30Click();
    EXPECT_EQ(w().PRN_CANCEL, 1);
    EXPECT_EQ(w().PP1().PageCount(), pages);
    EXPECT_EQ(previews.size(), 1);
    // Preview and print treat a cancel differently: the preview ends with 1, while the print
    // leaves whatever was there. A value of 7 makes that visible, because neither path sets it.
    w().PRN_CANCEL = 7;
    w().SpeedButton6Click();
    EXPECT_EQ(w().PRN_CANCEL, 7) << "a cancelled print leaves the flag alone";
}

TEST_F(FiveLineDispatch, SkippedDialogAppliesToPrintingOnly) {
    startReal();
    // With the flag set, printing goes straight to the document without setupDialog. The preview
    // asks all the same, which the cleared log shows.
    w().NO_PRN_DIALOG = true;
    ScriptedDialogs none;
    w().SpeedButton6Click();
    EXPECT_FALSE(logged("setupDialog"));
    EXPECT_TRUE(logged("endDoc"));
    printer().clearLog();
    w().SpeedButton30Click();
    EXPECT_TRUE(logged("setupDialog"));
}

// ---------------------------------------------------------------- the preview window

TEST_F(PrintDispatch, PreviewOpensAModalPreviewWindowUntilItCloses) {
    start();
    // The real method records the pages that the real preview window needs; the fake would record
    // none.
    w().layouts.PP_PRINTA4 = [this] { w().PP_PRINTA4(); };
    // Puts back the function that start() found replaced, so a real window opens here.
    TMIRUSOKA::openPreviewWindow = TearDownOpen();
    preview::registerPreviewSender("ROOT", &w());
    // Values other than the defaults, so the 1 and 0.75 expected at the end show that they were
    // reset and not just left alone.
    w().PREV_ZOOM = 2;
    w().PREV_PAGE = 3;
    QString shownTitle;
    bool modal = false;
    QTimer closer;
    // The click below does not return while the modal window is open, so the window has to be
    // closed from within its own event loop. The timer repeats every 20 ms until it finds a
    // visible preview, notes title and modality and closes it. Without it the test would never
    // end.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* prev = qobject_cast<preview::TPREV*>(top); prev && prev->isVisible()) {
                shownTitle = prev->windowTitle();
                modal = prev->isModal();
                prev->close();
            }
        }
    });
    closer.start(20);
    ScriptedDialogs none;
    w().SpeedButton30Click();
    // Stopped before the checks, so the callback does not run again once the window has been dealt
    // with.
    closer.stop();
    preview::registerPreviewSender("ROOT", nullptr);
    EXPECT_EQ(shownTitle, "印刷プレビュー");
    EXPECT_TRUE(modal);
    EXPECT_EQ(w().PREV_PAGE, 1);
    EXPECT_EQ(w().PREV_ZOOM, 0.75);
    // The closed window named no sender any more.
    EXPECT_EQ(senderFile(folder()), "[]=\r\n");
}

} // namespace
