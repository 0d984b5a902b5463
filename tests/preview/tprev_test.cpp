/*
 * Works the preview window as a user would, by buttons, keys, mouse and wheel, and checks the
 * picture, the labels, the dialogs and the files it leaves. The window finds its document through
 * a tag in "PREV_SENDER.ixi": a test registers a fake sender under a tag, writes the tag to the
 * file and then makes the window. The page and the zoom are kept in the sender, so they are read
 * there and compared with what the window shows. Answers for message boxes and the name box are
 * laid ready before the action that asks for them.
 */
#include "preview/tprev.h"

#include "controls/aligned_edits.h"
#include "named_file_faults.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "preview/preview_sender.h"
#include "preview_fixture.h"
#include "test_support.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using preview::TPREV;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;

namespace {

// Stands in for a form that can be previewed: the pages are recorded and ended in the constructor,
// so they can be fetched from the start. Printing is just counted, and a test can switch the
// export block on while a window is open.
class FakeSender : public preview::PreviewSender {
public:
    explicit FakeSender(int pages) : recorder([] { return preview_test::a4At600(); }) {
        recorder.BeginDoc();
        for (int n = 1; n <= pages; ++n) {
            if (n > 1) recorder.NewPage();
            preview_test::drawScene(recorder.GetCanvas());
        }
        recorder.EndDoc();
    }
    // The reference leads into this object, so the sender has to outlive a window that shows its
    // pages.
    const preview::TPrintPreview& PP1() const override { return recorder; }
    preview::PrinterPageInfo pageInfo() const override { return preview_test::a4At600(); }
    void printAgain() override { ++prints; }
    bool exportBlocked() const override { return blocked; }

    preview::TPrintPreview recorder;
    int prints = 0;
    bool blocked = false;
};

// A sender registered under a tag for the length of a test.
struct Registered {
    // The address of the member is what gets registered. A copy would have a sender at another
    // address, and its destructor would take the registration of the first one away.
    Registered(const QString& t, int pages) : tag(t), sender(pages) {
        preview::registerPreviewSender(tag, &sender);
    }
    // The body runs before the members are destroyed, so the tag is cleared while the sender still
    // exists.
    ~Registered() { preview::registerPreviewSender(tag, nullptr); }
    QString tag;
    FakeSender sender;
};

class PreviewWindow : public ::testing::Test {
protected:
    // The name box hook is static and outlives a test, while the function set by answerNames holds
    // this fixture's pointer; it has to be dropped before the fixture goes.
    void TearDown() override { TPREV::setNameInput(nullptr); }

    void writeSender(const QString& tag) {
        ASSERT_TRUE(platform::writeLinesCp932(folder.file("PREV_SENDER.ixi"), {"[]=" + tag}));
    }
    // A window for the sender, shown (its first page on screen).
    std::unique_ptr<TPREV> open(const QString& tag) {
        // The tag must be in the file before the window is made, because the constructor reads it
        // and later page turns do not.
        writeSender(tag);
        auto w = std::make_unique<TPREV>(folder.path());
        w->show();
        // Lets the show and layout events run, so that sizes and positions read by the tests are
        // the final ones.
        QApplication::processEvents();
        return w;
    }
    // The name box answers with these, in order; nullopt is Cancel.
    void answerNames(QList<std::optional<QString>> names) {
        // The queue is shared by pointer: the lambda's call operator is const and std::function
        // may copy it, yet each call must take its answer from the same list.
        auto queue = std::make_shared<QList<std::optional<QString>>>(std::move(names));
        TPREV::setNameInput(
            [this, queue](const QString& title, const QString& prompt, const QString& proposed) {
                nameBoxes.append(title + "|" + prompt + "|" + proposed);
                // An unexpected box marks the test as failed and answers Cancel, so the window's
                // code can carry on instead of taking from an empty list.
                if (queue->isEmpty()) {
                    ADD_FAILURE() << "name box not expected";
                    return std::optional<QString>();
                }
                return queue->takeFirst();
            });
    }
    static QString pageText(TPREV& w) { return w.pageDisplay()->text(); }

    TempFolder folder;
    QStringList nameBoxes;
};

TEST_F(PreviewWindow, OpensOnPageOneAtThreeQuartersAndShowsTheCount) {
    Registered root("ROOT", 3);
    // Page 3 and zoom 1.5 differ from the starting values on purpose: opening must set them back
    // to 1 and 0.75.
    root.sender.PREV_PAGE = 3;
    root.sender.PREV_ZOOM = 1.5;
    auto w = open("ROOT");
    EXPECT_EQ(root.sender.PREV_PAGE, 1);
    EXPECT_EQ(root.sender.PREV_ZOOM, 0.75);
    EXPECT_EQ(pageText(*w), "1 / 3");
    EXPECT_EQ(w->statusPanel(2)->text(), "ページ = 1 / 3");
    EXPECT_FALSE(w->pageImage()->pixmap().isNull());
    EXPECT_EQ(w->pageImage()->size(), root.sender.Display().size());
    EXPECT_EQ(w->windowTitle(), "印刷プレビュー");
    // The comparison stops at the opening bracket, so the weekday's text after it is left
    // unchecked.
    EXPECT_TRUE(w->statusPanel(1)->text().startsWith(QDate::currentDate().toString("yyyy/MM/dd (")));
    // Opening the window makes this folder, not the first export. Later tests rely on finding it
    // there.
    EXPECT_TRUE(QFileInfo(folder.file("MetaFile")).isDir());
}

TEST_F(PreviewWindow, TalliesOpenAtFullSize) {
    for (const char* tag : {"SYUUKEI2", "SYUUKEI"}) {
        // Declared before the window in the same turn, so the window is destroyed first and the
        // sender it shows second.
        Registered tally(tag, 1);
        auto w = open(tag);
        EXPECT_EQ(tally.sender.PREV_ZOOM, 1.0) << tag;
        EXPECT_EQ(w->pageImage()->size(), tally.sender.Display().size()) << tag;
    }
}

TEST_F(PreviewWindow, PagingClampsAtBothEnds) {
    Registered root("ROOT", 3);
    auto w = open("ROOT");
    QWidget* image = w->pageImage();
    using Step = std::function<void()>;
    // The steps run in order on one window, each from the page where the last one ended: next
    // gives 2, the right click 3, and another next stays on 3. A row put in between changes the
    // pages expected after it.
    const struct {
        const char* what;
        Step step;
        int page;
    } steps[] = {
        {"first on page 1", [&] { w->firstPage(); }, 1},
        {"previous on page 1", [&] { w->previousPage(); }, 1},
        {"PgUp on page 1", [&] { QTest::keyClick(w.get(), Qt::Key_PageUp); }, 1},
        {"left click on page 1", [&] { QTest::mouseClick(image, Qt::LeftButton); }, 1},
        {"next", [&] { w->nextPage(); }, 2},
        {"right click", [&] { QTest::mouseClick(image, Qt::RightButton); }, 3},
        {"next on last", [&] { w->nextPage(); }, 3},
        {"last on last", [&] { w->lastPage(); }, 3},
        {"PgDn on last", [&] { QTest::keyClick(w.get(), Qt::Key_PageDown); }, 3},
        {"right click on last", [&] { QTest::mouseClick(image, Qt::RightButton); }, 3},
        {"PgUp", [&] { QTest::keyClick(w.get(), Qt::Key_PageUp); }, 2},
        {"left click", [&] { QTest::mouseClick(image, Qt::LeftButton); }, 1},
        {"last", [&] { w->lastPage(); }, 3},
        {"previous", [&] { w->previousPage(); }, 2},
        {"first", [&] { w->firstPage(); }, 1},
        {"PgDn", [&] { QTest::keyClick(w.get(), Qt::Key_PageDown); }, 2},
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(root.sender.PREV_PAGE, s.page) << s.what;
        // The page number is checked in three places, the sender, the page display and the status
        // bar, as a turn has to update them together.
        EXPECT_EQ(pageText(*w), QString("%1 / 3").arg(s.page)) << s.what;
        EXPECT_EQ(w->statusPanel(2)->text(), QString("ページ = %1 / 3").arg(s.page)) << s.what;
    }
}

TEST_F(PreviewWindow, TurningScrollsToTheTopAndARefusedTurnKeepsTheScroll) {
    Registered root("ROOT", 3);
    auto w = open("ROOT");
    w->zoomIn();
    w->zoomIn(); // tall enough to scroll
    QScrollBar* bar = w->scrollBox()->verticalScrollBar();
    // Two steps of 55 need room. With a shorter range the bar would stop early and the 110 below
    // would fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 200);
    QTest::keyClick(w.get(), Qt::Key_Down);
    QTest::keyClick(w.get(), Qt::Key_Down);
    EXPECT_EQ(bar->value(), 110);
    QTest::keyClick(w.get(), Qt::Key_Up);
    EXPECT_EQ(bar->value(), 55);
    // The window is on page one, so this turn is refused and the position of 55 stays. The next
    // turn succeeds and goes back to the top.
    w->previousPage();
    EXPECT_EQ(bar->value(), 55);
    w->nextPage();
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(w.get(), Qt::Key_Up);
    EXPECT_EQ(bar->value(), 0);

    // Sends one wheel event straight to the viewport and returns after it was handled, so the bar
    // can be read at once. 120 is one notch up and -120 one notch down; a notch moves as far as an
    // arrow key, 55.
    auto wheel = [&](int turn) {
        QWidget* view = w->scrollBox()->viewport();
        const QPointF at(10, 10);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    };
    wheel(120);
    EXPECT_EQ(bar->value(), 0);
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(bar->value(), 110);
    wheel(120);
    EXPECT_EQ(bar->value(), 55);
    // At the lower end a step is cut off at the maximum, as the steps up at 0 were.
    bar->setValue(bar->maximum());
    QTest::keyClick(w.get(), Qt::Key_Down);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(PreviewWindow, ZoomStepsAQuarterWithinItsRange) {
    Registered root("ROOT", 3);
    auto w = open("ROOT");
    // Zooming starts from page two, because a zoom that fell back to page one could not be seen
    // from page one.
    w->nextPage();
    const QSize atThreeQuarters = w->pageImage()->size();
    w->zoomIn();
    EXPECT_EQ(root.sender.PREV_ZOOM, 1.0);
    EXPECT_GT(w->pageImage()->width(), atThreeQuarters.width());
    EXPECT_GT(w->pageImage()->height(), atThreeQuarters.height());
    // The repeated 2.0 is the step refused at the upper limit, as the repeated 0.25 is at the
    // lower one. Quarters are exact in binary, so the doubles can be compared for equality.
    for (double expected : {1.25, 1.5, 1.75, 2.0, 2.0}) {
        w->zoomIn();
        EXPECT_EQ(root.sender.PREV_ZOOM, expected);
    }
    const QSize atTwo = w->pageImage()->size();
    EXPECT_EQ(atTwo, root.sender.Display().size());
    for (double expected : {1.75, 1.5, 1.25, 1.0, 0.75, 0.5, 0.25, 0.25}) {
        w->zoomOut();
        EXPECT_EQ(root.sender.PREV_ZOOM, expected);
    }
    EXPECT_LT(w->pageImage()->width(), atThreeQuarters.width());
    EXPECT_EQ(root.sender.PREV_PAGE, 2); // the page stays
}

TEST_F(PreviewWindow, NarrowPageIsCentredAWideOneStartsAtTheEdge) {
    Registered root("ROOT", 1);
    auto w = open("ROOT");
    const QSize view = w->scrollBox()->viewport()->size();
    const QSize page = w->pageImage()->size();
    // Centring shows just on a page narrower than the view; without this the next check could pass
    // or fail by chance of the screen size.
    ASSERT_LT(page.width(), view.width());
    EXPECT_EQ(w->pageImage()->x(), (view.width() - page.width()) / 2);
    // Five quarters take the zoom from 0.75 to 2.0, wide enough to pass the view's edge.
    for (int i = 0; i < 5; ++i)
        w->zoomIn();
    QApplication::processEvents();
    // The viewport is asked again and not taken from above, since a scroll bar that has appeared
    // makes it narrower.
    ASSERT_GT(w->pageImage()->width(), w->scrollBox()->viewport()->width());
    EXPECT_EQ(w->pageImage()->x(), 0);
    EXPECT_EQ(w->pageImage()->y(), 0);
}

TEST_F(PreviewWindow, PrintAgainGoesToTheSenderOrTheMainWindow) {
    Registered root("ROOT", 1);
    Registered statements("KVO", 2);
    {
        auto w = open("KVO");
        w->button("印刷")->click();
        EXPECT_EQ(statements.sender.prints, 1);
        EXPECT_EQ(root.sender.prints, 0);
        EXPECT_TRUE(w->isVisible()); // the preview stays open
    }
    {
        // No sender has this tag, and the print then goes to the one under ROOT. The first window
        // is gone by now, which matters because a closing window clears the tag file that is
        // written here.
        auto w = open("NOBODY");
        w->printAgain();
        EXPECT_EQ(root.sender.prints, 1);
        EXPECT_EQ(statements.sender.prints, 1);
    }
}

TEST_F(PreviewWindow, UnknownOrMissingSenderDoesNothing) {
    Registered root("ROOT", 3);
    // Opening would set these to 1 and 0.75 if ROOT were served, so the unusual values show that
    // it was left alone.
    root.sender.PREV_PAGE = 2;
    root.sender.PREV_ZOOM = 1.5;
    // An empty tag, an unknown one and one in the wrong case: tags are compared with case. The "-"
    // is a mark of this table for a missing file and is not written as a tag.
    for (const char* tag : {"", "FOO", "root", "-"}) {
        ScriptedDialogs dialogs;
        // An empty list turns a name box into a failure, and the dialogs without answers must stay
        // unused too: an export without a sender asks nothing.
        answerNames({});
        std::unique_ptr<TPREV> w;
        if (QString(tag) == "-") {
            QFile::remove(folder.file("PREV_SENDER.ixi"));
            w = std::make_unique<TPREV>(folder.path());
            w->show();
        } else {
            w = open(tag);
        }
        w->nextPage();
        w->lastPage();
        w->previousPage();
        w->zoomIn();
        w->zoomOut();
        w->exportWmf();
        w->exportJpeg();
        QTest::keyClick(w.get(), Qt::Key_PageDown);
        QTest::mouseClick(w->pageImage(), Qt::RightButton);
        EXPECT_TRUE(w->pageImage()->pixmap().isNull()) << tag;
        EXPECT_EQ(pageText(*w), "") << tag;
        EXPECT_EQ(root.sender.PREV_PAGE, 2) << tag;
        EXPECT_EQ(root.sender.PREV_ZOOM, 1.5) << tag;
        EXPECT_TRUE(dialogs.shown().isEmpty()) << tag;
    }
}

// The sender is named by one read of "PREV_SENDER.ixi" when the preview is
// made: its page turns read the file no more; one read that fails, every
// later one good, is said once with its cause, shows nothing, and its close
// writes nothing over the file.
TEST_F(PreviewWindow, TheSenderFileIsReadOnceAndAFailedReadIsNotWrittenOver) {
    Registered root("ROOT", 3);
    {
        ScriptedDialogs none;
        // Made without a file and an error, this just counts the opens. It stands before the
        // window, so the read in the constructor is included.
        testing_support::NamedFileFaults counts;
        auto w = open("ROOT");
        w->nextPage();
        w->lastPage();
        w->previousPage();
        EXPECT_EQ(root.sender.PREV_PAGE, 2);
        EXPECT_EQ(counts.opens("PREV_SENDER.ixi"), 1);
    }
    for (const int error : testing_support::kReadErrors) {
        SCOPED_TRACE(error);
        // The door's mark of the last row's failed read, which a good read clears.
        platform::noteRead(folder.file("PREV_SENDER.ixi"), false);
        writeSender("ROOT");
        const QByteArray stored = testing_support::readBytes(folder.file("PREV_SENDER.ixi"));
        // The block above left the sender on page two. From page one, a served sender would be
        // moved by nextPage and give the failed read away.
        root.sender.PREV_PAGE = 1;
        ScriptedDialogs dialogs({1});
        {
            // Set after the tag was written, so the error meets the window's read. The window is
            // declared later in the block and therefore closes first.
            testing_support::NamedFileFaults faults("PREV_SENDER.ixi", platform::FileOp::Open, error);
            auto w = std::make_unique<TPREV>(folder.path());
            // Makes sure that the error was really met; otherwise the checks below would describe
            // an ordinary opening.
            ASSERT_TRUE(faults.failed());
            w->show();
            w->nextPage();
            EXPECT_EQ(root.sender.PREV_PAGE, 1) << "no sender is served";
        }
        // A normal close leaves "[]=" with no tag in the file, so unchanged bytes mean that the
        // close did not write.
        EXPECT_EQ(testing_support::readBytes(folder.file("PREV_SENDER.ixi")), stored);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].contains("PREV_SENDER.ixi"));
        EXPECT_TRUE(dialogs.messages()[0].contains(platform::errnoWords(error)));
    }
}

TEST_F(PreviewWindow, ClosingClearsTheSenderFile) {
    Registered root("ROOT", 1);
    // The temporary window is destroyed in this same statement, so the file can be read on the
    // next line.
    open("ROOT").reset();
    EXPECT_EQ(platform::SettingsRead::of(folder.file("PREV_SENDER.ixi")).value("[]="), "");
    // The key stays with an empty value and a CR LF line end; the file is neither removed nor
    // emptied.
    EXPECT_EQ(testing_support::readBytes(folder.file("PREV_SENDER.ixi")), "[]=\r\n");
}

TEST_F(PreviewWindow, ExportWritesEveryPageAndShowsPageOneAgain) {
    const struct {
        bool jpeg;
        const char* question;
        const char* extension;
    } cases[] = {
        {false, "メール添付用のメタファイルを出力します。", ".WMF"},
        {true, "メール添付用のＪＰＧファイルを出力します。", ".jpg"},
    };
    for (const auto& c : cases) {
        Registered root("ROOT", 3);
        auto w = open("ROOT");
        // Starting from the last page makes the return to page one after the export visible.
        w->lastPage();
        // The first answer accepts the question, the second closes the notice at the end. A 6 lets
        // the export go on; the 7 used further down stops it after the first question.
        ScriptedDialogs dialogs({6, 6});
        answerNames({QString("見積")});
        c.jpeg ? w->exportJpeg() : w->exportWmf();
        EXPECT_EQ(dialogs.messages(), QStringList({c.question, "終了しました。"})) << c.extension;
        for (int n = 1; n <= 3; ++n) {
            const QString file = folder.file(QString("MetaFile/見積-%1%2").arg(n).arg(c.extension));
            EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
        }
        // Three pages give the numbers 1 to 3; a fourth file would mean that the loop ran one page
        // too far.
        EXPECT_FALSE(QFile::exists(folder.file(QString("MetaFile/見積-4%1").arg(c.extension))));
        EXPECT_EQ(root.sender.PREV_PAGE, 1);
        EXPECT_EQ(pageText(*w), "1 / 3");
        ASSERT_EQ(nameBoxes.size(), 1);
        EXPECT_EQ(nameBoxes[0],
                  "保存ファイル名指定|"
                  "ファイル名を入力して下さい。\r\nすでにあるファイル名と重複しないようにして下さい。|" +
                      QDate::currentDate().toString("yyyy年MM月dd日"));
        // The list belongs to the fixture and outlives this turn, so it is emptied for the count
        // of one box in the next.
        nameBoxes.clear();
    }
}

TEST_F(PreviewWindow, ExportOfTheProposedNameAndAOnePageZoomRestore) {
    Registered root("ROOT", 1);
    auto w = open("ROOT");
    for (int i = 0; i < 5; ++i)
        w->zoomIn();
    ASSERT_EQ(root.sender.PREV_ZOOM, 2.0);
    ScriptedDialogs dialogs({6, 6});
    // Replaces the queue of answers by a box that hands the proposal back, which is what pressing
    // OK without typing does. The file name then comes from today's date.
    TPREV::setNameInput([](const QString&, const QString&, const QString& proposed) {
        return std::optional<QString>(proposed);
    });
    w->exportWmf();
    const QString stem = QDate::currentDate().toString("yyyy年MM月dd日");
    EXPECT_TRUE(QFile::exists(folder.file("MetaFile/" + stem + "-1.WMF")));
    EXPECT_EQ(root.sender.PREV_ZOOM, 1.75);
}

TEST_F(PreviewWindow, AFailedExportIsReportedAndNotCalledDone) {
    Registered root("ROOT", 2);
    auto w = open("ROOT");
    // The folder was made by opening the window, so it can be replaced just afterwards. rmdir
    // succeeds because it is still empty, and a file then takes its name.
    ASSERT_TRUE(QDir(folder.path()).rmdir("MetaFile"));
    testing_support::writeBytes(folder.file("MetaFile"), "not a folder");
    ScriptedDialogs dialogs({6, 6});
    answerNames({QString("見積")});
    w->exportJpeg();
    const QStringList messages = dialogs.messages();
    // Two messages: the question and the report. The report's wording is left open, as long as it
    // is not empty and does not say that the export is finished.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_NE(messages[1], "終了しました。");
    EXPECT_FALSE(messages[1].isEmpty());
}

TEST_F(PreviewWindow, ExportRefusesBadNames) {
    const QString refused =
        "登録ファイル名に使用できない文字が含まれています。\r\n\r\n\\ / : . ; * ? \" < > |";
    const QString question = "メール添付用のメタファイルを出力します。";
    // The answers match the number of messages in a row. A cancelled name box ends the export
    // silently and so needs one answer, while an empty name brings a second message.
    const struct {
        const char* name;
        bool cancel;
        QList<int> answers;
        QStringList messages;
    } cases[] = {
        {"a.b", false, {6, 6}, {question, refused}},
        {"見積/1", false, {6, 6}, {question, refused}},
        {"c:x", false, {6, 6}, {question, refused}},
        {"x|y", false, {6, 6}, {question, refused}},
        {"", false, {6, 6}, {question, "ファイル名の指定がありません。\r\n\r\n中止しました。"}},
        {"", true, {6}, {question}},
    };
    for (const auto& c : cases) {
        Registered root("ROOT", 2);
        auto w = open("ROOT");
        ScriptedDialogs dialogs(c.answers);
        // Cancel is an empty optional and not an empty text, so the two last rows reach the window
        // as different answers although both names are "".
        answerNames({c.cancel ? std::optional<QString>() : std::optional<QString>(QString(c.name))});
        w->exportWmf();
        EXPECT_EQ(dialogs.messages(), c.messages) << c.name;
        // The folder is there from the opening but must hold nothing, so the name is checked
        // before the first page is written.
        EXPECT_TRUE(QDir(folder.file("MetaFile")).isEmpty()) << c.name;
    }
}

TEST_F(PreviewWindow, NameCheckPassesFullWidthForms) {
    Registered root("ROOT", 1);
    auto w = open("ROOT");
    ScriptedDialogs dialogs({6});
    // True means that the name is refused. The full-width slash, colon and stop are characters of
    // their own and not the forbidden ones.
    EXPECT_FALSE(w->FNAME_CHECK("見積／１：２．"));
    EXPECT_FALSE(w->FNAME_CHECK("2026年01月02日"));
    EXPECT_TRUE(w->FNAME_CHECK("a\\b"));
    // Three names were checked and one box shown, so names that pass bring no message.
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(PreviewWindow, ExportAsksNothingWhenRefusedOrBlocked) {
    Registered root("ROOT", 2);
    auto w = open("ROOT");
    {
        // The 7 declines the question. One dialog and no name box means that the export ended
        // there.
        ScriptedDialogs dialogs({7});
        answerNames({});
        w->exportJpeg();
        EXPECT_EQ(dialogs.shown().size(), 1);
    }
    // The block is switched on with the window already open, so it has to be asked for at the
    // export and not remembered from the opening.
    root.sender.blocked = true;
    ScriptedDialogs dialogs;
    w->exportWmf();
    w->exportJpeg();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(QDir(folder.file("MetaFile")).isEmpty());
}

// 添付 shows the exported pages' folder in the program's own file dialog,
// which leaves nothing in the home folder.
TEST_F(PreviewWindow, AttachmentFolderOpensInMetaFileAndLeavesNothingInHome) {
    Registered root("ROOT", 1);
    auto w = open("ROOT");
    ASSERT_TRUE(QDir().mkpath(folder.file("MetaFile")));
    const QStringList homeBefore = testing_support::entriesUnder(QDir::homePath());
    // Has to be in place before the click, which is what brings the dialog up. The result is held
    // by pointer and filled in when the dialog is shown.
    const auto seen = testing_support::answerNextFileDialog(QString());
    w->button("添付")->click();
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->folder, QDir(folder.file("MetaFile")).absolutePath());
    EXPECT_EQ(testing_support::entriesUnder(QDir::homePath()), homeBefore);
}

// Every caption of the tool bar is whole, in a window as wide as either
// small screen: the button is wider than its text, and no button goes
// into the bar's overflow.
TEST_F(PreviewWindow, EveryToolBarCaptionIsWholeOnTheSmallScreens) {
    Registered root("ROOT", 1);
    auto w = open("ROOT");
    QToolBar* bar = w->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    for (const int width : {1024, 1366}) {
        SCOPED_TRACE(width);
        // The window opens maximized, and that state has to be taken off before a width can be
        // set.
        w->setWindowState(Qt::WindowNoState);
        w->resize(width, 700);
        QTest::qWait(50);
        // A window system may give another width than the one asked for, and the checks below
        // would then speak of the wrong screen.
        ASSERT_EQ(w->width(), width);
        for (const QToolButton* b : bar->findChildren<QToolButton*>()) {
            // The hidden design button, and the bar's own overflow button.
            if (b->text() == "ﾌﾟﾚﾋﾞｭｰ" || b->text().isEmpty()) continue;
            const std::string caption = b->text().toStdString();
            EXPECT_TRUE(b->isVisible()) << caption;
            // A button's geometry is given in its parent's coordinates, so for buttons standing on
            // the bar it can be compared with the bar's own rectangle.
            EXPECT_TRUE(bar->rect().contains(b->geometry())) << caption;
            // The caption with a pixel of the button's own on each side.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 2, b->width()) << caption;
        }
    }
}

TEST_F(PreviewWindow, ToolBarAndStatusBarGeometry) {
    Registered root("ROOT", 1);
    auto w = open("ROOT");
    QToolBar* bar = w->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), 62);
    for (const char* caption :
         {"戻る", "印刷", "先頭", "前頁", "次頁", "最後", "WMF", "JPEG", "添付", "拡大", "縮小", "WebSite"}) {
        QToolButton* b = w->button(caption);
        ASSERT_NE(b, nullptr) << caption;
        EXPECT_EQ(b->height(), 55) << caption;
        // 45 pixels, wider only where the caption needs it.
        EXPECT_EQ(b->width(), std::max(45, b->sizeHint().width())) << caption;
    }
    EXPECT_TRUE(w->button("印刷")->isVisible());
    EXPECT_FALSE(w->button("ﾌﾟﾚﾋﾞｭｰ")->isVisible());
    EXPECT_EQ(w->button("次頁")->toolTip(), "次のページを表示します。（マウス右クリック）");
    EXPECT_EQ(w->pageImage()->toolTip(), "左クリック←前頁　｜　右クリック→次頁");
    // Panels count from 0; the tests above read the date from panel 1, with 150 pixels, and the
    // page count from panel 2, with 170.
    QList<int> widths;
    for (int i = 0; i < 8; ++i)
        widths.append(w->statusPanel(i)->width());
    EXPECT_EQ(widths, QList<int>({30, 150, 170, 170, 250, 170, 170, 50}));
    EXPECT_TRUE(w->isMaximized());
    // This button closes the window, so it is pressed last: the checks of visibility and of the
    // maximized state need the window open.
    w->button("戻る")->click();
    EXPECT_FALSE(w->isVisible());
}

} // namespace
