// The main window's receipts on a fake printer: the date question and the
// proviso box, the proviso kept between runs, the preview hand-over, when
// the request counts as printed, the printer choice files under continuous
// printing, the A5 tick and continuous printing's receipt modes.
#include "controls/string_grid.h"
#include "fake_printer_wrapper.h"
#include "platform/dialog_hook.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "preview/page_recorder.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>

using mainwindow::TMIRUSOKA;
using slip::SlipCells;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// The text follows the date that start() sets, 2020-03-05. kPattern is kept apart because the
// preview of the ordinary receipt adds it, while printing and the small receipt do not.
const QString kQuestion = "領収証を印刷します。\r\n2020/03/05日付け";
const QString kPattern = "\r\n\r\n模様は実際の印刷と違う場合があります。";
// Written as title|text, the form in which shown() returns a box; messages() returns the text
// without the title.
const QString kProvisoBox = "但し書き|但し書き入力してください。";

// The preview window records the receipt flag and the pages it was given.
class ReceiptWindow : public ::testing::Test {
protected:
    // A window with one line of 10,000 dated 2020-03-05 for 山田商店 様;
    // printIni, when given, is "PRINT.ixi".
    TMIRUSOKA& start(const QStringList& printIni = {}) {
        // PRINT.ixi has to be in the folder before the window starts. A second start() builds the
        // new window first and then destroys the old one, so references taken from the earlier
        // window must not be used afterwards.
        sw_ = std::make_unique<StartedWindow>([&](const QString& f) {
            if (!printIni.isEmpty()) platform::writeLinesCp932(f + "PRINT.ixi", printIni);
        });
        TMIRUSOKA& w = *sw_->w;
        // The answer is read at each call, so a test can change it between two runs of the same
        // window. The count goes up for a cancelled dialog too.
        printer().setDialogAnswer([this](platform::PrinterSettings&) {
            ++dialogs;
            return answer;
        });
        w.DTP1->setDate(QDate(2020, 3, 5));
        w.NAME1->setText("山田商店");
        w.KEISYOU->setCurrentText("様");
        // One line of 1 x 10,000; the preview test expects it on the receipt as ￥11,000-, with
        // 1,000 of tax on top. The cells must be filled before Keisan() is called.
        w.SG1->setCells(2, 1, "品物");
        w.SG1->setCells(SlipCells::skazu, 1, "1");
        w.SG1->setCells(SlipCells::tanka, 1, "10000");
        w.Keisan();
        return w;
    }
    TMIRUSOKA& w() { return *sw_->w; }
    QString file(const QString& name) const { return sw_->folder + name; }
    platform::FakePrinterWrapper& printer() {
        // The cast is unchecked: it holds only while the window's printer is the fake one.
        return static_cast<platform::FakePrinterWrapper&>(*w().printer);
    }
    // Documents the printer finished.
    int printed() { return int(printer().log().count("endDoc")); }
    // Pages count from 0, and the page must have been recorded by an earlier run.
    QStringList recordedTexts(int page = 0) {
        QStringList out;
        for (const auto& t : w().PP1().GetPage(page).texts())
            out << t.text;
        return out;
    }
    // One entry for each proviso box, in order: a string is the text entered, std::nullopt is
    // Cancel.
    static void queueTexts(const QList<std::optional<QString>>& texts) {
        platform::DialogScript::queueTexts(texts);
    }

    // One entry for each preview opened, as "flag pages": "1 2" is the receipt flag set and two
    // pages. The list belongs to the fixture and lives on over several start() calls.
    QStringList previews;
    int dialogs = 0;
    bool answer = true;

private:
    // The flag is noted at the moment of the hand-over, since it is back to 0 once the click
    // handler returns. Members are destroyed in reverse order, so the window declared below goes
    // before these fakes, and the fakes before the list they write to.
    window_fixture::FakePrinting fakes_{
        {"Office"},
        [this](TMIRUSOKA& w) { previews << QString("%1 %2").arg(w.RYOSYUU_PREV).arg(w.PP1().PageCount()); }};
    std::unique_ptr<StartedWindow> sw_;
};

TEST_F(ReceiptWindow, PrintAsksTheDateAndTheProvisoAndKeepsTheProviso) {
    start();
    {
        // The 6 answers the date question with Yes, a 7 would be No. The proviso box takes no
        // number from this list but the queued text.
        ScriptedDialogs dialogs({6});
        queueTexts({QString("お品代として")});
        w().SpeedButton16Click();
        EXPECT_EQ(dialogs.shown(), QStringList({"確認|" + kQuestion, kProvisoBox}));
    }
    EXPECT_EQ(w().TADASIGAKI, "お品代として");
    EXPECT_EQ(w().PRN_CANCEL, 0);
    // Outside the block this is the fixture's count of printer dialogs; inside it the
    // ScriptedDialogs of the same name hides it.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(printed(), 1);
    EXPECT_EQ(printer().pagesBegun(), 1);
    EXPECT_TRUE(QFile::exists(file("PRINT24.ixi")));
    EXPECT_FALSE(QFile::exists(file("PRINT7.ixi")));

    // Cancel in the proviso box keeps the stored proviso and prints.
    {
        ScriptedDialogs dialogs({6});
        queueTexts({std::nullopt});
        w().SpeedButton16Click();
    }
    EXPECT_EQ(w().TADASIGAKI, "お品代として");
    EXPECT_EQ(printed(), 2);

    // No to the date question: nothing asked, drawn or written after it.
    QFile::remove(file("PRINT24.ixi"));
    // Set to 0 by hand so that the 1 expected below can come only from this run. The file is
    // removed for the same reason: if it is there afterwards, this run wrote it.
    w().PRN_CANCEL = 0;
    {
        ScriptedDialogs dialogs({7});
        w().SpeedButton16Click();
        EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + kQuestion});
    }
    EXPECT_EQ(w().PRN_CANCEL, 1);
    // The printer's log runs on through the test, so 2 means that nothing was added.
    EXPECT_EQ(printed(), 2);
    EXPECT_FALSE(QFile::exists(file("PRINT24.ixi")));
}

TEST_F(ReceiptWindow, RightClickPreviewsTheReceiptTheSettingChooses) {
    struct Case {
        const char* what;
        QStringList printIni;
        QString question;
        int pages;
        bool choiceWritten;
    };
    // The small receipt differs in two ways: its question lacks the sentence about the pattern,
    // and its preview writes PRINT24.ixi where the other two write no choice file.
    const Case cases[] = {
        {"receipt", {}, kQuestion + kPattern, 1, false},
        {"receipt on A5", {"[A5縦]=1"}, kQuestion + kPattern, 2, false},
        {"small receipt", {"[領収証小]=1"}, "領収証(スモール)を印刷します。\r\n2020/03/05日付け", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.printIni);
        // Without this the second case would still find the first one's entry.
        previews.clear();
        {
            ScriptedDialogs dialogs({6});
            queueTexts({QString("内金")});
            w().SpeedButton16MouseUp();
            EXPECT_EQ(dialogs.shown(), QStringList({"確認|" + c.question, kProvisoBox}));
        }
        EXPECT_EQ(previews, QStringList{QString("1 %1").arg(c.pages)});
        EXPECT_EQ(w().RYOSYUU_PREV, 0);
        EXPECT_EQ(w().GENGOU, "令和");
        // The name and the honorific are recorded as one text, joined by three spaces.
        EXPECT_TRUE(recordedTexts().contains("山田商店   様"));
        EXPECT_TRUE(recordedTexts().contains("内金"));
        EXPECT_TRUE(recordedTexts().contains("￥11,000-"));
        EXPECT_EQ(printed(), 0) << "the preview prints nothing";
        EXPECT_EQ(QFile::exists(file("PRINT24.ixi")), c.choiceWritten);
        EXPECT_FALSE(QFile::exists(file("PRINT7.ixi")));
    }
}

TEST_F(ReceiptWindow, OnlyAFinishedRunOpensThePreview) {
    start();
    {
        ScriptedDialogs dialogs({6});
        queueTexts({QString("一回目")});
        w().SpeedButton16MouseUp();
    }
    ASSERT_EQ(previews.size(), 1);
    // Kept to show below that a cancelled run leaves the recording as it was.
    const int pages = w().PP1().PageCount();

    // A cancelled dialog: no preview, the earlier pages stay.
    answer = false;
    {
        ScriptedDialogs dialogs({6});
        queueTexts({QString("二回目")});
        w().SpeedButton16MouseUp();
    }
    EXPECT_EQ(previews.size(), 1);
    EXPECT_EQ(w().PRN_CANCEL, 1);
    EXPECT_EQ(w().PP1().PageCount(), pages);
    EXPECT_EQ(w().TADASIGAKI, "二回目") << "the proviso is kept though the run ended at the dialog";

    // A run that fails: the earlier recording is never handed over, also
    // when the flag said printed before.
    answer = true;
    {
        // A cell no editor lets through, as an old stored slip may hold it.
        controls::StringGrid::QuietCells quiet(*w().SG1);
        // The quiet guard has its own block, so it has ended before the run that meets this cell.
        w().SG1->setCells(SlipCells::skazu, 1, "12a");
    }
    w().PRN_CANCEL = 0;
    {
        ScriptedDialogs dialogs({6});
        w().SpeedButton16MouseUp();
        // The notice is the only box, so the quantity is checked before the date question and the
        // proviso box; the 6 closes the notice, and no text needs to be queued.
        EXPECT_EQ(dialogs.messages(), QStringList{"1行目の「12a」は数値ではないため、印刷を中止しました。"});
    }
    EXPECT_EQ(w().PRN_CANCEL, 1);
    EXPECT_EQ(previews.size(), 1);
    w().PRN_CANCEL = 0;
    {
        ScriptedDialogs dialogs({6});
        w().SpeedButton16Click();
    }
    EXPECT_EQ(w().PRN_CANCEL, 1);
    // Covers the whole test: neither the finished preview, the cancelled run nor the two failed
    // ones ended a document on the printer.
    EXPECT_EQ(printed(), 0);
}

TEST_F(ReceiptWindow, SkippedDialogRules) {
    struct Case {
        const char* what;
        QStringList printIni;
        bool preview;
        int dialogs;
        bool written;
        QStringList shown;
    };
    const QStringList asked = {"確認|" + kQuestion, kProvisoBox};
    const QString small = "確認|領収証(スモール)を印刷します。\r\n2020/03/05日付け";
    // NO_PRN_DIALOG silences the ordinary receipt fully when printing, yet its preview still asks
    // everything and opens the printer dialog. The small receipt asks its question and proviso
    // both ways but skips the dialog.
    const Case cases[] = {
        {"receipt, print", {}, false, 0, false, {}},
        {"receipt, preview", {}, true, 1, false, {"確認|" + kQuestion + kPattern, kProvisoBox}},
        {"small receipt, print", {"[領収証小]=1"}, false, 0, false, {small, kProvisoBox}},
        {"small receipt, preview", {"[領収証小]=1"}, true, 0, false, {small, kProvisoBox}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.printIni);
        dialogs = 0;
        // Both flags belong to the window, so they are set after start(), which makes a new one
        // for each case.
        w().NO_PRN_DIALOG = true;
        w().RENZOKU_FLG = true;
        {
            // One 6 for the date question where boxes are expected, otherwise an empty list. The
            // variable is not called dialogs, which leaves the fixture's count readable below.
            ScriptedDialogs boxes(QList<int>(c.shown.isEmpty() ? 0 : 1, 6));
            if (!c.shown.isEmpty()) queueTexts({QString("継続")});
            c.preview ? w().SpeedButton16MouseUp() : w().SpeedButton16Click();
            QStringList shown = boxes.shown();
            // The honorific is there; nothing else comes first.
            EXPECT_EQ(shown, c.shown);
        }
        EXPECT_EQ(dialogs, c.dialogs);
        // False in all four cases, even for the small receipt's preview, which writes the file
        // when the dialog is not skipped.
        EXPECT_EQ(QFile::exists(file("PRINT24.ixi")), c.written);
        EXPECT_EQ(w().PRN_CANCEL, 0);
    }
}

TEST_F(ReceiptWindow, A5ReceiptTicksTheBoxAndLeavesTheStubOutWhenToldTo) {
    start({"[A5横]=1"});
    // Written after the window has started and still obeyed, so the run itself reads this setting.
    platform::writeLinesCp932(file("RYOSYUU_PDF.ixi"), {"[領収証控え]=0"});
    // Makes sure the tick found below was set by the run.
    ASSERT_FALSE(w().A5->isChecked());
    {
        ScriptedDialogs dialogs({6});
        // An empty text that was entered, unlike the std::nullopt of a Cancel.
        queueTexts({QString()});
        w().SpeedButton16Click();
    }
    EXPECT_TRUE(w().A5->isChecked());
    EXPECT_EQ(printed(), 1);
    EXPECT_EQ(printer().pagesBegun(), 1) << "the stub is left out";
    // With A5 the choice goes to PRINT7.ixi, where the ordinary receipt uses PRINT24.ixi.
    EXPECT_TRUE(QFile::exists(file("PRINT7.ixi")));
    EXPECT_FALSE(QFile::exists(file("PRINT24.ixi")));
}

TEST_F(ReceiptWindow, ContinuousPrintingReceiptModes) {
    struct Case {
        const char* what;
        QStringList printIni;
        int questions; // date questions and proviso boxes
        int pages;
    };
    // This follows from the rules for a skipped dialog: after the first customer the ordinary
    // receipt prints without asking, while the small one asks each time, so three customers give 1
    // and 3 questions.
    const Case cases[] = {
        {"receipt: the first customer is asked", {}, 1, 3},
        {"small receipt: every customer is asked", {"[領収証小]=1"}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.printIni);
        dialogs = 0;
        // Four rows lead to three documents, so one row does not count as a customer. All rows
        // carry the same mark.
        w().customerList.rowCount = [] { return 4; };
        w().customerList.code = [](int r) { return QString::number(1000 + r); };
        w().customerList.mark = [](int) { return QString("1"); };
        w().customerList.selectAndLoad = [this](int r) {
            w().NAME1->setText(QString("顧客%1").arg(r));
            return true;
        };
        // Two notices and the start question, the date questions, one save
        // notice, the end.
        ScriptedDialogs boxes(QList<int>(4 + c.questions, 6));
        queueTexts(QList<std::optional<QString>>(c.questions, QString("月額保守料")));
        w().RENZOKU_PRN("RYO");
        EXPECT_EQ(boxes.shown().count(kProvisoBox), c.questions);
        EXPECT_EQ(boxes.messages().last(), "終了しました。");
        EXPECT_EQ(dialogs, 1) << "the printer dialog comes for the first customer only";
        // printed() counts finished documents, so each customer's receipt is a document of its
        // own.
        EXPECT_EQ(printed(), c.pages);
        EXPECT_EQ(w().TADASIGAKI, "月額保守料");
        // Both flags must be cleared at the end, or a later single receipt would skip its
        // questions and the printer dialog.
        EXPECT_FALSE(w().RENZOKU_FLG);
        EXPECT_FALSE(w().NO_PRN_DIALOG);
    }
}

} // namespace
