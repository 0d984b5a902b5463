// The statement window's printing: 印刷 with its age question, ﾌﾟﾚﾋﾞｭｰ and
// the hand-over to the preview window, the statement number reserved by a
// print and peeked by a preview, the receipts on 領収, and the figures on
// paper against the window's own.
#include "controls/aligned_edits.h"
#include "fake_printer_wrapper.h"
#include "kvo_fixture.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "preview/page_recorder.h"
#include "print/run_fixture.h"
#include "statements/statement_print.h"
#include "store/planted_files.h"
#include "test_support.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

using kvo_fixture::Window;
using statement_fixture::day;
using testing_support::ScriptedDialogs;

namespace {

// A recorded box reads as title, bar, text. The month named is the one the period starts in: May
// with closing day 20 starts on 2020/04/21, so the box says April.
const QString kOld = "確認|過去のデータ [ 2020年 04月 ] ですが印刷しますか？";

// The window's hooks for one test: today's date, and a preview window
// that notes what it was shown (and may act in it).
struct Hooks {
    // The hooks are static members of TKVO, shared by all tests in the process. Member
    // initialisers run before the constructor body, so these two copies are taken before the hooks
    // are replaced.
    std::function<void(statements::TKVO&)> savedOpen = statements::TKVO::openPreviewWindow;
    std::function<QDate()> savedToday = statements::TKVO::today;
    QStringList previews; // "<sender file> <receipt shown> <pages recorded>"
    // Runs after the preview has been noted, so a print started from here cannot change that note.
    // Left empty, the preview simply opens and closes.
    std::function<void(statements::TKVO&)> inPreview;

    // The default date lies close enough to the May period that 印刷 asks no age question. The hooks
    // capture this object, so declare it after the Window and keep it alive for as long as the
    // window is used.
    explicit Hooks(const Window& w, const QDate& today = QDate(2020, 6, 10)) {
        statements::TKVO::today = [today] { return today; };
        const QString sender = w.main.folder + "PREV_SENDER.ixi";
        statements::TKVO::openPreviewWindow = [this, sender](statements::TKVO& shown) {
            // The file is read at the moment the preview opens, because the window writes another
            // sender into it once the preview has closed.
            const auto lines = testing_support::fileLines(sender);
            // The flag is formatted as a number, so a statement gives 0 and a receipt 1. A
            // statement of two pages is noted as "[]=KVO 0 2"; a missing sender file leaves the
            // first part empty.
            previews << QStringLiteral("%1 %2 %3")
                            .arg(lines ? lines->join('|') : QString())
                            .arg(shown.RYOSYUU_PREV)
                            .arg(shown.PP1().PageCount());
            if (inPreview) inPreview(shown);
        };
    }
    // Without this the next test would call hooks that point into a destroyed object.
    ~Hooks() {
        statements::TKVO::openPreviewWindow = savedOpen;
        statements::TKVO::today = savedToday;
    }
};

// The cast is unchecked. It holds as long as what a test puts into main.printer is a
// FakePrinterWrapper too, as the PDF test does.
platform::FakePrinterWrapper& printer(Window& w) {
    return static_cast<platform::FakePrinterWrapper&>(w.main.sharedPrinter());
}

// Counts log entries that are exactly "endDoc", so a document that was begun but not finished does
// not count.
int documents(Window& w) {
    return int(printer(w).log().count("endDoc"));
}

// Row count and highest id in one string. The fixture starts at "1 1", where 1 is the next number
// to be given out; taking it adds a row and gives "2 2". A peek leaves the string as it was.
QString numbers(Window& w) {
    return window_fixture::value(w.main.dbPath(), "SELECT COUNT(*) || ' ' || MAX(id) FROM meisai_bangou");
}

// A missing file gives "(none)", which keeps it apart from a file that is there but empty.
QString senderFile(Window& w) {
    const auto lines = testing_support::fileLines(w.main.folder + "PREV_SENDER.ixi");
    return lines ? lines->join('|') : QString("(none)");
}

// The recorded text of page at (x, y), "" when there is none.
QString textAt(const statements::TKVO& w, int page, const QPoint& at) {
    // Pages count from 0. The position must match exactly, and the first text recorded there wins.
    for (const auto& t : w.PP1().GetPage(page).texts())
        if (t.at == at) return t.text;
    return QString();
}

bool hasText(const statements::TKVO& w, int page, const QString& text) {
    return print_fixture::firstTextOp(w.PP1().GetPage(page), text).has_value();
}

// Customer 1001's statement of May (closing day 20: 2020/04/21 .. 05/20).
void loadMay(Window& w, const QString& code = "1001") {
    w->SP1Click(5);
    // For customer 1001 the slips of 04/25 (1000 and 2000) and 05/12 (500) fall in the period, and
    // the one of 05/28 does not. The net is 3500, the tax 350 and the bill 3850, figures the
    // receipt tests rely on.
    w->KVO_CALL(code);
}

} // namespace

// ---------------------------------------------------------------- 印刷 and its question

struct AgeCase {
    const char* description;
    QDate today;
    // When set, the period is switched to custom dates and its start moved to 2020/05/16 after the
    // customer has been loaded.
    bool custom;
    // Answers to the boxes in the order they appear: 6 is yes and 7 is no, as in the Windows
    // dialog results.
    QList<int> answers;
    QStringList boxes;
    // Documents expected, 0 or 1. The expected number table and the cancel flag are derived from
    // it.
    int printed;
};
// GoogleTest finds this by argument lookup and shows the description in a failure message instead
// of the raw bytes of the struct.
void PrintTo(const AgeCase& c, std::ostream* os) {
    *os << c.description;
}

class StatementPrintAge : public testing::TestWithParam<AgeCase> {};

// The cases place the age limit by the start of the period. A start of 04/21 passes on 08/20 but
// is asked about on 09/15, while a start of 05/16 passes on 09/15. Both passing cases lie just
// under four months after the start.
TEST_P(StatementPrintAge, OldPeriodsAskFirst) {
    const AgeCase& c = GetParam();
    Window w;
    Hooks hooks(w, c.today);
    loadMay(w);
    if (c.custom) {
        w->CUSTOM_DATE->setChecked(true);
        w->DTP1->setDate(QDate(2020, 5, 16));
    }
    ScriptedDialogs dialogs(c.answers);
    w->SpeedButton6->click();
    EXPECT_EQ(dialogs.shown(), c.boxes);
    EXPECT_EQ(documents(w), c.printed);
    // A refused print must leave the table alone, so the question has to come before the number is
    // reserved.
    EXPECT_EQ(numbers(w), c.printed ? "2 2" : "1 1");
    EXPECT_EQ(w->PRN_CANCEL, c.printed == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatementPrintAge,
    testing::Values(AgeCase{"a recent period prints at once", QDate(2020, 8, 20), false, {}, {}, 1},
                    AgeCase{
                        "an old period asks and prints on yes", QDate(2020, 9, 15), false, {6}, {kOld}, 1},
                    AgeCase{"no prints nothing and hints at the fiscal year",
                            QDate(2020, 9, 15),
                            false,
                            {7, 6},
                            {kOld, "確認|設定の 『 会計年度 』 を更新する必要はありませんか？"},
                            0},
                    AgeCase{"the custom period's own start counts", QDate(2020, 9, 15), true, {}, {}, 1}),
    [](const auto& info) { return testing_support::testNameOf(info.param.description); });

// The date is later than the one at which 印刷 asks about this same period, and no answer is
// scripted. The preview has to open without one.
TEST(StatementPrint, PreviewAsksNoQuestionForAnOldPeriod) {
    Window w;
    Hooks hooks(w, QDate(2021, 3, 1));
    loadMay(w);
    ScriptedDialogs dialogs;
    w->SpeedButton30->click();
    EXPECT_EQ(hooks.previews.size(), 1);
}

// ---------------------------------------------------------------- ﾌﾟﾚﾋﾞｭｰ and the number

TEST(StatementPreview, RecordsBothCopiesAndHandsThemToThePreviewWindow) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    // The file starts with an empty sender, so both the "KVO" seen during the preview and the
    // "ROOT" seen after it must come from this run.
    testing_support::writeBytes(w.main.folder + "PREV_SENDER.ixi", "[]=\r\n");
    ScriptedDialogs dialogs;
    w->SpeedButton30->click();
    // The sender is "KVO" while the window shows; "ROOT" again afterwards.
    EXPECT_EQ(hooks.previews, QStringList{"[]=KVO 0 2"});
    EXPECT_EQ(senderFile(w), "[]=ROOT");
    EXPECT_FALSE(w->PRN_CANCEL);
    // The preview shows the number the next print takes, and takes none.
    EXPECT_EQ(textAt(*w.w, 0, QPoint(2430, 137)), "1");
    EXPECT_EQ(numbers(w), "1 1");
    // Page index 1 is the second copy, told from the first by the 控 in its heading.
    EXPECT_TRUE(hasText(*w.w, 1, "合計請求明細書(控)"));
    // Both copies come from one run, so the printer dialog appears once and not once per copy.
    EXPECT_EQ(printer(w).log().count("setupDialog " + printer(w).setupDialogTitle()), 1);
    // The name written to the sender file leads back to this very window object, which is how a
    // preview can reach the window that recorded it.
    EXPECT_EQ(preview::previewSender("KVO"), w.w.get());
}

// The hook calls printAgain while the click on the preview button is still running, so the print
// happens inside the preview. The preview peeks at number 1, then the print reserves that same
// number.
TEST(StatementPreview, ItsPrintButtonPrintsTheNumberThePreviewShowed) {
    Window w;
    Hooks hooks(w);
    hooks.inPreview = [](statements::TKVO& shown) { shown.printAgain(); };
    loadMay(w);
    ScriptedDialogs dialogs;
    w->SpeedButton30->click();
    EXPECT_EQ(textAt(*w.w, 0, QPoint(2430, 137)), "1");
    EXPECT_EQ(documents(w), 1);
    // The print took number 1; the next preview shows 2.
    EXPECT_EQ(numbers(w), "2 2");
    // Otherwise the second preview would print as well and use up number 2.
    hooks.inPreview = nullptr;
    w->SpeedButton30->click();
    EXPECT_EQ(textAt(*w.w, 0, QPoint(2430, 137)), "2");
    EXPECT_EQ(numbers(w), "2 2");
}

// A number typed into OLD_NUM replaces the one from the table for the preview and the print alike.
// "A-15" shows that it is handled as text and need not be numeric.
TEST(StatementPreview, OwnNumberIsPrintedAndTakesNone) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    w->OLD_NUM->setText("A-15");
    ScriptedDialogs dialogs;
    w->SpeedButton30->click();
    EXPECT_EQ(textAt(*w.w, 0, QPoint(2430, 137)), "A-15");
    w->PRINT36_MEISAI_2();
    EXPECT_EQ(documents(w), 1);
    EXPECT_EQ(numbers(w), "1 1");
}

// The first preview leaves two recorded pages. Cancelling the dialog of the second must leave both
// pages and the sender file untouched, so neither may be changed before the dialog has been
// accepted.
TEST(StatementPreview, CancelledDialogOpensNothingAndKeepsTheRecording) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    ScriptedDialogs dialogs;
    w->SpeedButton30->click();
    ASSERT_EQ(hooks.previews.size(), 1);
    // The first preview left "ROOT" in the file. Emptying the sender makes a write by the
    // cancelled run visible.
    testing_support::writeBytes(w.main.folder + "PREV_SENDER.ixi", "[]=\r\n");
    printer(w).setDialogAnswer([](platform::PrinterSettings&) { return false; });
    w->SpeedButton30->click();
    EXPECT_EQ(hooks.previews.size(), 1);
    EXPECT_TRUE(w->PRN_CANCEL);
    EXPECT_EQ(senderFile(w), "[]=");
    EXPECT_EQ(w->PP1().PageCount(), 2);
}

TEST(StatementPreview, ARunThatFailsNeverShowsTheRecordingBeforeIt) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    ScriptedDialogs dialogs({6});
    w->SpeedButton30->click();
    ASSERT_EQ(hooks.previews.size(), 1);
    // Without the table the number cannot be read, so the run fails after a good recording already
    // exists. Opening the preview now would show those older pages as if they were new.
    w.main.db->execSQL("DROP TABLE meisai_bangou");
    w->SpeedButton30->click();
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|明細請求№を取得できませんでした。"});
    EXPECT_EQ(hooks.previews.size(), 1);
    EXPECT_TRUE(w->PRN_CANCEL);
}

// A file another user put beside the database stops the number's read, for
// a preview (a peek) and for a print (a reservation) alike: its box names
// the file, and no notice of a missing number follows it.
TEST(StatementNumber, ARefusedFileBesideTheDatabaseIsTheOneNotice) {
    // Both commands run against each kind of planted file, with a new window and database every
    // time so that no case inherits the state of another.
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        for (const bool print : {false, true}) {
            SCOPED_TRACE(testing::PrintToString(kind) + (print ? ", print" : ", preview"));
            Window w;
            Hooks hooks(w);
            loadMay(w);
            printer(w).clearLog();
            // The file is planted after the customer has been loaded, because loading reads the
            // same database and would meet the file first.
            const QString refused =
                testing_support::refusedReadBox(testing_support::plantRefusedJournal(w.main.dbPath(), kind));
            ScriptedDialogs dialogs({6});
            if (print)
                w->PRINT36_MEISAI_2();
            else
                w->SpeedButton30->click();
            // A print reserves its number in a transaction, whose start is
            // the statement that meets the file.
            const QString box = print ? QString(refused).replace("Error(001)", "Error(002)") : refused;
            EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + box});
            EXPECT_TRUE(hooks.previews.isEmpty());
            EXPECT_TRUE(printer(w).log().filter("beginDoc").isEmpty());
            EXPECT_TRUE(w->PRN_CANCEL);
            // The file has to go before the table is read again, since the check below opens the
            // same database.
            testing_support::removeRefusedJournal(w.main.dbPath());
            EXPECT_EQ(numbers(w), "1 1") << "no number was taken";
        }
    }
}

// A print reserves its number before the printer dialog opens, so cancelling the dialog cannot
// hand it back. The table moves to "2 2" and the notice names number 1. A cancelled preview has
// merely peeked and loses nothing.
TEST(StatementNumber, ACancelledPrintSaysWhichNumberItUsedUp) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    printer(w).setDialogAnswer([](platform::PrinterSettings&) { return false; });
    ScriptedDialogs dialogs({6});
    w->PRINT36_MEISAI_2();
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + statements::numberUsedNotice("1")});
    EXPECT_EQ(documents(w), 0);
    EXPECT_EQ(numbers(w), "2 2");
    // Clearing the answer lets the dialog accept again, so the preview below can run.
    printer(w).setDialogAnswer(nullptr);
    w->SpeedButton30->click();
    EXPECT_EQ(textAt(*w.w, 0, QPoint(2430, 137)), "2");
}

TEST(StatementNumber, TableLockedByAnotherInstallationStopsBeforeAnyDocument) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    store::SqliteDatabase other(w.main.dbPath());
    // An immediate transaction takes SQLite's write lock at once, without waiting for a first
    // write. The window can then still read, but it cannot start the transaction that reserves a
    // number.
    other.execSQL("BEGIN IMMEDIATE TRANSACTION");
    // Limits how long the reservation waits for the lock, which is held until the end of the test.
    w.main.db->setBusyWait(150);
    printer(w).clearLog();
    ScriptedDialogs dialogs({6});
    w->PRINT36_MEISAI_2();
    EXPECT_EQ(dialogs.shown(), QStringList{"確認|明細請求№を取得できませんでした。"});
    // No dialog, no document, nothing half done.
    EXPECT_TRUE(printer(w).log().filter("setupDialog").isEmpty());
    EXPECT_TRUE(printer(w).log().filter("beginDoc").isEmpty());
    EXPECT_TRUE(w->PRN_CANCEL);
    // Releases the lock. The count that follows shows that the failed attempt did not take a
    // number afterwards either.
    other.execSQL("ROLLBACK");
    EXPECT_EQ(numbers(w), "1 1");
}

TEST(StatementPrint, WithoutAnInstalledPrinterAPdfFileIsWritten) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    // An empty list of names stands for a machine with no printer installed.
    auto pdf = std::make_unique<platform::FakePrinterWrapper>(QStringList{});
    const QString file = w.main.folder + "statement.pdf";
    pdf->setPdfFileName(file);
    w.main.printer = std::move(pdf);
    ScriptedDialogs dialogs;
    w->PRINT36_MEISAI_2();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(w->PRN_CANCEL);
    // A lower bound to tell a written document from an empty file; the exact size does not matter.
    EXPECT_GT(QFileInfo(file).size(), 1000);
    // The helper now returns the replacement printer, so these are the pages of the PDF: the
    // statement and its copy.
    EXPECT_EQ(printer(w).pagesBegun(), 2);
}

// ---------------------------------------------------------------- the figures on paper

struct FiguresCase {
    const char* description;
    statement_fixture::Customer customer;
    QList<statement_fixture::Slip> slips;
    QString previous, payment; // typed into the boxes
};
void PrintTo(const FiguresCase& c, std::ostream* os) {
    *os << c.description;
}

class StatementFiguresOnPaper : public testing::TestWithParam<FiguresCase> {};

// The summary of page 1 shows what the window's boxes hold, in the
// statement's forms, and the receipt bills the window's total.
TEST_P(StatementFiguresOnPaper, EqualTheWindows) {
    const FiguresCase& c = GetParam();
    Window w;
    Hooks hooks(w);
    // The case's customer joins the ones already in the fixture, so codes start at 2001 and slip
    // numbers at 11, clear of 1001, 1002 and slips 1 to 4.
    statement_fixture::addCustomer(*w.main.db, c.customer);
    for (const auto& s : c.slips)
        statement_fixture::addSlip(*w.main.db, s);
    loadMay(w, QString::number(c.customer.code));
    // The amounts go in as key events, the way a user enters them, and not by setting the text of
    // the box.
    if (!c.previous.isEmpty()) kvo_fixture::typeInto(w->KIN[statements::kPrevious], c.previous);
    if (!c.payment.isEmpty()) kvo_fixture::typeInto(w->KIN[statements::kPayment], c.payment);

    // The answer and the proviso are for the receipt further down. The statement preview that
    // comes first uses neither.
    ScriptedDialogs dialogs({6});
    platform::DialogScript::queueTexts({QStringLiteral("お品代として")});
    w->SpeedButton30->click();
    ASSERT_EQ(hooks.previews.size(), 1);
    QStringList onPaper;
    // Picks the summary row by height, strictly between y 1222 and 1312. The texts keep the order
    // in which they were drawn, so the list also checks that the figures follow the order of the
    // boxes.
    for (const auto& t : w->PP1().GetPage(0).texts())
        if (t.at.y() > 1180 + 42 && t.at.y() < 1270 + 42) onPaper << t.text;
    QStringList fromWindow;
    const bool internal = w->ZEISYORI->text() == "内税処理";
    for (int i = 0; i < 6; ++i) {
        const QString box = w->KIN[std::size_t(i)]->Text();
        // An empty box up to the carry-over prints nothing and is left out. Net, tax and billed
        // are expected on paper even when their box is empty, and then count as 0.
        if (box.isEmpty() && i <= statements::kCarryOver) continue;
        const slip::Money v = statements::amountFromText(box).value_or(0);
        // Tax and billed amount have forms of their own on paper, and the tax form also depends on
        // whether tax is included in the prices. The other boxes share one form.
        fromWindow << (i == statements::kTax      ? statements::taxBoxAmount(v, internal)
                       : i == statements::kBilled ? statements::billedAmount(v)
                                                  : statements::boxAmount(v));
    }
    EXPECT_EQ(onPaper, fromWindow);

    // The receipt replaces the recorded pages, which is why the statement's figures were collected
    // before this call.
    w->SpeedButton11MouseUp();
    ASSERT_EQ(hooks.previews.size(), 2);
    const slip::Money billed = statements::amountFromText(w->KIN[statements::kBilled]->Text()).value_or(0);
    const bool receiptAmount = hasText(*w.w, 0, "￥" + slip::formatGrouped(billed) + ".-");
    // A bill of zero must leave the amount off the receipt; any other bill, a negative one
    // included, must appear on it.
    EXPECT_EQ(receiptAmount, billed != 0);
}

namespace {

// A slip of one line whose total is total, taxed internally at 10 %
// (zeisyori 1) or not at all (2).
statement_fixture::Slip oneLineSlip(int num, int zeisyori, qint64 total, int kcode) {
    statement_fixture::Slip s;
    s.num = num;
    s.date = day(2020, 5, 3);
    s.kcode = kcode;
    s.zeisyori = zeisyori;
    // The second field is the mark of a non-taxable line. Quantity is 1, so unit price and line
    // amount are both the total.
    s.lines.append({"品", zeisyori == 2 ? "1" : "", "1", QString::number(total), QString::number(total)});
    s.zeikomi = total;
    // The total already contains the tax, so 10 % tax is one eleventh of it: 11000 gives 1000 tax
    // and 10000 net. Integer division drops any remainder.
    s.zei = s.tax10 = zeisyori == 1 ? total / 11 : 0;
    s.zeinuki = total - s.zei;
    s.kazei10 = zeisyori == 1 ? s.zeinuki : 0;
    return s;
}

} // namespace

// The last case goes beyond 32 bits: 1234567890 less 10 paid, plus 900000000 and its 10 % tax,
// comes to 2224567880, more than a signed 32-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementFiguresOnPaper,
    testing::Values(
        FiguresCase{"tax added per slip",
                    {2001, "外税商店", 31},
                    {statement_fixture::taxedSlip(11, day(2020, 5, 3), {1000, 2500}, 2001)},
                    "",
                    ""},
        FiguresCase{
            "tax included", {2002, "内税商店", 31, false, 0, 1}, {oneLineSlip(12, 1, 11000, 2002)}, "", ""},
        FiguresCase{
            "non taxable", {2003, "非課税商店", 31, false, 0, 2}, {oneLineSlip(13, 2, 5000, 2003)}, "", ""},
        FiguresCase{"in bulk rounding up",
                    {2004, "一括商店", 31, true, 1, 0},
                    {[] {
                        // The amount is chosen so that rounding shows: 10 % of 12345 is 1234.5,
                        // which rounds up to 1235. The lambda is there because the bulk flag has
                        // to be set on a finished slip inside an initialiser.
                        auto s = statement_fixture::taxedSlip(14, day(2020, 5, 3), {12345}, 2004);
                        s.bulk = true;
                        return s;
                    }()},
                    "",
                    ""},
        FiguresCase{"returns with a payment beyond the bill",
                    {2005, "返品商店", 31},
                    {statement_fixture::taxedSlip(15, day(2020, 5, 3), {-3000}, 2005)},
                    "1000",
                    "5000"},
        FiguresCase{"billions typed",
                    {2006, "大口商店", 31},
                    {statement_fixture::taxedSlip(16, day(2020, 5, 3), {900000000}, 2006)},
                    "1234567890",
                    "10"}),
    [](const auto& info) { return testing_support::testNameOf(info.param.description); });

// ---------------------------------------------------------------- 領収

TEST(StatementReceipt, RightButtonPreviewsTheReceiptOfTheBill) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    ScriptedDialogs dialogs({6});
    platform::DialogScript::queueTexts({QStringLiteral("お品代として")});
    w->SpeedButton11MouseUp();
    // The question names the issue date, which here follows the real clock and not the 2020/06/10
    // set by the hooks.
    const QStringList boxes = {"確認|領収証を印刷します。\r\n" + QDate::currentDate().toString("yyyy/MM/dd") +
                                   "日付け\r\n\r\n模様は実際の印刷と違う場合があります。",
                               "但し書き|但し書き入力してください。"};
    EXPECT_EQ(dialogs.shown(), boxes);
    EXPECT_EQ(hooks.previews, QStringList{"[]=KVO 1 1"});
    EXPECT_EQ(senderFile(w), "[]=ROOT");
    // The flag was 1 while the preview was open and must be reset afterwards, or the next run
    // would still count as a receipt preview.
    EXPECT_FALSE(w->RYOSYUU_PREV);
    EXPECT_EQ(w->TADASIGAKI, "お品代として");
    // The window's total, its number peeked, the customer with two blanks
    // on the copy and three on the stub.
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "3500", "350", "3850"}));
    // The amount stands twice on the one page, on the receipt and on its stub.
    EXPECT_EQ(print_fixture::textOps(w->PP1().GetPage(0), "￥3,850.-").size(), 2u);
    EXPECT_TRUE(hasText(*w.w, 0, "山田商店  様"));
    EXPECT_TRUE(hasText(*w.w, 0, "山田商店   様"));
    EXPECT_EQ(textAt(*w.w, 0, QPoint(2200, 370)), "1");
    // The lower part repeats the layout 2010 units further down, so the number at y 370 appears
    // again at y 2380.
    EXPECT_EQ(textAt(*w.w, 0, QPoint(2200, 2010 + 370)), "1");
    EXPECT_EQ(numbers(w), "1 1");
}

TEST(StatementReceipt, PrintFromItsPreviewTakesTheNumberAndTheProvisoTyped) {
    Window w;
    Hooks hooks(w);
    hooks.inPreview = [](statements::TKVO& shown) { shown.printAgain(); };
    loadMay(w);
    ScriptedDialogs dialogs({6, 6});
    // The first text answers the preview's prompt. The empty optional cancels the prompt of the
    // print, which must then keep the text entered before.
    platform::DialogScript::queueTexts({QStringLiteral("お品代として"), std::nullopt});
    w->SpeedButton11MouseUp();
    // The print asked again, the proviso kept on cancel.
    EXPECT_EQ(dialogs.shown().filter("但し書き").size(), 2);
    EXPECT_EQ(w->TADASIGAKI, "お品代として");
    EXPECT_EQ(documents(w), 1);
    EXPECT_EQ(numbers(w), "2 2");
}

TEST(StatementReceipt, SmallReceiptOfTheStatement) {
    // The settings are written while the fixture sets up its folder, so they are in place before
    // the statement window is created.
    Window w([](const QString& folder) {
        testing_support::writeBytes(folder + "PRINT.ixi",
                                    platform::toCp932("[領収証小]=1\r\n[年号印刷]=1\r\n"));
    });
    Hooks hooks(w, QDate(2020, 6, 10));
    loadMay(w);
    // Moves the issue date away from today, so that the question and the printed date can be
    // checked against fixed text.
    w->DTP6->setDate(QDate(2020, 4, 15));
    ScriptedDialogs dialogs({6});
    platform::DialogScript::queueTexts({QStringLiteral("お品代")});
    w->SpeedButton11MouseUp();
    ASSERT_EQ(hooks.previews, QStringList{"[]=KVO 1 1"});
    EXPECT_TRUE(
        dialogs.shown().first().startsWith("確認|領収証(スモール)を印刷します。\r\n2020/04/15日付け"));
    const auto amounts = print_fixture::textOps(w->PP1().GetPage(0), "￥3,850.-");
    // The test stops here if the count is wrong, because the lines below index into the list.
    ASSERT_EQ(amounts.size(), 2u);
    EXPECT_EQ(amounts[0].at.y(), 470); // the stub
    EXPECT_EQ(amounts[1].at.y(), 480); // the receipt
    // With the era setting on, the year is printed in the Japanese calendar, where 2020 is Reiwa
    // 2.
    EXPECT_TRUE(hasText(*w.w, 0, "令和 2年 4月 15日"));
    // One cut mark, on the left.
    int cutMarks = 0;
    for (const auto& op : w->PP1().GetPage(0).ops()) {
        const auto* l = std::get_if<preview::LineOp>(&op);
        // A cut mark is recognised as a horizontal line at y 1355; other drawing operations and
        // lines are passed over.
        if (!l || l->from.y() != 1355 || l->to.y() != 1355) continue;
        ++cutMarks;
        EXPECT_EQ(l->from.x(), 0);
    }
    EXPECT_EQ(cutMarks, 1);
    // The small receipt keeps its printer choice.
    EXPECT_TRUE(QFileInfo::exists(w.main.folder + "PRINT24.ixi"));
}

TEST(StatementReceipt, SmallReceiptNeedsABillingTotal) {
    Window w([](const QString& folder) {
        testing_support::writeBytes(folder + "PRINT.ixi", platform::toCp932("[領収証小]=1\r\n"));
    });
    // No customer is loaded, so there is no billed amount. The first answer accepts the receipt
    // question and the second closes the notice that ends the run.
    Hooks hooks(w);
    ScriptedDialogs dialogs({6, 6});
    platform::DialogScript::queueTexts({QStringLiteral("")});
    w->SpeedButton11MouseUp();
    EXPECT_EQ(dialogs.shown().last(), "確認|" + statements::kNoBilledAmountNotice);
    EXPECT_TRUE(hooks.previews.isEmpty());
    EXPECT_EQ(documents(w), 0);
    EXPECT_EQ(numbers(w), "1 1");
    EXPECT_TRUE(w->PRN_CANCEL);
}

// 印刷 and 領収 with no customer loaded would print a statement of nobody
// and use up a number: they stop first and say why.
TEST(StatementPrint, WithoutACustomerNothingIsPrintedAndNoNumberTaken) {
    const struct {
        const char* what;
        // Content for the settings file. When empty, no file is written and the defaults apply.
        QByteArray printIni;
        std::function<void(statements::TKVO&)> press;
    } cases[] = {
        {"印刷", "", [](statements::TKVO& k) { k.PRINT36_MEISAI_2(); }},
        {"領収", "", [](statements::TKVO& k) { k.SpeedButton11->click(); }},
        {"領収, small receipt", "[領収証小]=1\r\n", [](statements::TKVO& k) { k.SpeedButton11->click(); }},
    };
    for (const auto& c : cases) {
        Window w([&](const QString& folder) {
            if (!c.printIni.isEmpty()) testing_support::writeBytes(folder + "PRINT.ixi", c.printIni);
        });
        Hooks hooks(w);
        printer(w).clearLog();
        {
            // This script lives in a block of its own, so it is gone before the second half of the
            // case sets up another.
            ScriptedDialogs dialogs({6});
            c.press(*w.w);
            EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + statements::kNoCustomerNotice}) << c.what;
            EXPECT_TRUE(printer(w).log().filter("beginDoc").isEmpty()) << c.what;
            EXPECT_EQ(numbers(w), "1 1") << c.what;
            EXPECT_TRUE(w->PRN_CANCEL) << c.what;
        }
        // With a customer the same command prints (a receipt asks for its
        // proviso first).
        loadMay(w);
        const bool receipt = QString(c.what).startsWith("領収");
        // A statement of a recent period prints without a box, so it gets no answers. A receipt
        // needs a yes and a proviso, which may be empty.
        ScriptedDialogs printing(receipt ? QList<int>{6} : QList<int>{});
        if (receipt) platform::DialogScript::queueTexts({QStringLiteral("")});
        c.press(*w.w);
        EXPECT_EQ(documents(w), 1) << c.what << printing.shown().join('|').toStdString();
    }
}

// Unlike printing, previewing an ordinary receipt is allowed without a customer. It shows the form
// with 0円 and no amount beginning with the yen sign.
TEST(StatementReceipt, ReceiptWithoutACustomerPrintsTheFormAlone) {
    Window w;
    Hooks hooks(w);
    ScriptedDialogs dialogs({6});
    platform::DialogScript::queueTexts({QStringLiteral("")});
    w->SpeedButton11MouseUp();
    ASSERT_EQ(hooks.previews.size(), 1);
    const preview::RecordedPage& page = w->PP1().GetPage(0);
    EXPECT_TRUE(print_fixture::firstTextOp(page, "非課税"));
    EXPECT_TRUE(print_fixture::firstTextOp(page, "0円"));
    for (const auto& t : page.texts())
        EXPECT_FALSE(t.text.startsWith("￥")) << t.text.toStdString();
}

TEST(StatementReceipt, AnA5ReceiptTicksTheMainWindowsBox) {
    Window w([](const QString& folder) {
        testing_support::writeBytes(folder + "PRINT.ixi", platform::toCp932("[A5横]=1\r\n"));
    });
    Hooks hooks(w);
    loadMay(w);
    ScriptedDialogs dialogs({6});
    platform::DialogScript::queueTexts({QStringLiteral("")});
    w->PRINT_RYOSYUU();
    EXPECT_EQ(documents(w), 1);
    // One document of two pages, where the ordinary receipt was recorded as a single page.
    EXPECT_EQ(printer(w).pagesBegun(), 2);
    EXPECT_TRUE(w.main.a5);
    // "PRINT7.ixi" is read, never written by the statement's receipt.
    EXPECT_FALSE(QFileInfo::exists(w.main.folder + "PRINT7.ixi"));
}

TEST(StatementReceipt, DeclinedQuestionTakesNoNumber) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    // The no ends the run at the first box, so no proviso is queued and none may be asked for.
    ScriptedDialogs dialogs({7});
    w->SpeedButton11MouseUp();
    EXPECT_TRUE(hooks.previews.isEmpty());
    EXPECT_EQ(numbers(w), "1 1");
    EXPECT_EQ(dialogs.shown().size(), 1);
}

// ---------------------------------------------------------------- 繰越OFF

TEST(StatementCarryOff, ItsChangeEmptiesAmountsAndGrid) {
    Window w;
    Hooks hooks(w);
    loadMay(w);
    // Makes sure there is something to clear; on an empty window the checks below would pass
    // without the check box doing anything.
    ASSERT_FALSE(w->KIN[statements::kBilled]->Text().isEmpty());
    w->KURI_CHK->setChecked(true);
    EXPECT_EQ(w.amounts(), QStringList({"", "", "", "", "", ""}));
    EXPECT_EQ(w->END_GYO(), 0);
}
