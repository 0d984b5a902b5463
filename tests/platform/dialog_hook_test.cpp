/*
 * Checks who answers a message or text box: the active script, else a presenter, else nobody, in
 * which case the answer is 0. A test starts a script, raises boxes and then reads the records, the
 * answers left and the count of boxes that found no answer. The numbers are button codes, 6 for
 * the first button and 7 for the second. Script, presenters and log belong to the whole process,
 * so what a test sets up has to be undone before the next one runs.
 */
#include "platform/dialog_hook.h"

#include "test_support.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using platform::DialogRecord;
using platform::DialogRequest;
using platform::DialogScript;
using platform::showDialog;

// These tests change the script, the environment and the presenter; they
// leave an empty active script behind, as the test main expects.
class DialogHook : public ::testing::Test {
protected:
    // The variables go first, so that startFromEnvironment finds neither. start({}) comes last
    // because reading an environment without answers starts no script, and with an empty script
    // running a stray box is answered 0 instead of going to a presenter.
    void TearDown() override {
        qunsetenv("MIRUSOKA_ANSWERS");
        qunsetenv("MIRUSOKA_DIALOG_LOG");
        DialogScript::startFromEnvironment(); // forgets the log file
        platform::setDialogPresenter(nullptr);
        DialogScript::start({});
    }

    static DialogRequest box(const QString& message) {
        return {QStringLiteral("見出し"), message, QStringLiteral("はい"), QStringLiteral("いいえ"), 0, {}};
    }
};

TEST_F(DialogHook, AnswersFromTheScriptInOrderThenZero) {
    DialogScript::start({6, 7});
    EXPECT_TRUE(DialogScript::active());
    EXPECT_EQ(DialogScript::remainingAnswers(), 2);
    EXPECT_EQ(showDialog(box("one")), 6);
    EXPECT_EQ(showDialog(box("two")), 7);
    EXPECT_EQ(showDialog(box("three")), 0);
    EXPECT_EQ(showDialog(box("four")), 0);
    EXPECT_EQ(DialogScript::remainingAnswers(), 0);
    EXPECT_EQ(DialogScript::unanswered(), 2);

    // These checks have to come before the next start(), which empties the list. scripted is what
    // tells a 0 given by the script from a 0 given because no answer was left.
    const QList<DialogRecord>& records = DialogScript::records();
    ASSERT_EQ(records.size(), 4);
    const int answers[] = {6, 7, 0, 0};
    const bool scripted[] = {true, true, false, false};
    const char* messages[] = {"one", "two", "three", "four"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].answer, answers[i]);
        EXPECT_EQ(records[i].scripted, scripted[i]);
        EXPECT_EQ(records[i].request.message, messages[i]);
        EXPECT_EQ(records[i].request.caption, QStringLiteral("見出し"));
        EXPECT_EQ(records[i].request.noCaption, QStringLiteral("いいえ"));
    }

    // A new script starts afresh.
    DialogScript::start({7});
    EXPECT_TRUE(DialogScript::records().isEmpty());
    EXPECT_EQ(DialogScript::unanswered(), 0);
    EXPECT_EQ(DialogScript::remainingAnswers(), 1);
}

// Answered by what each box says, whatever order the boxes come in; a box
// the answerer does not know is answered 0 and counted, and a later
// script of answers in order no longer asks the answerer.
TEST_F(DialogHook, AnswersByTextWhateverTheOrder) {
    // An empty optional, not 0, says that the box is unknown. The caller gets 0 in both cases, but
    // only the unknown box is counted as unanswered.
    DialogScript::answerByText([](const DialogRequest& r) -> std::optional<int> {
        if (r.message == QStringLiteral("保存しますか？")) return 6;
        if (r.message == QStringLiteral("削除しますか？")) return 7;
        return std::nullopt;
    });
    EXPECT_EQ(showDialog(box("削除しますか？")), 7);
    EXPECT_EQ(showDialog(box("知らない問い")), 0);
    EXPECT_EQ(showDialog(box("保存しますか？")), 6);
    EXPECT_EQ(DialogScript::unanswered(), 1);
    ASSERT_EQ(DialogScript::records().size(), 3);
    EXPECT_FALSE(DialogScript::records()[1].scripted);

    DialogScript::start({7});
    // The answerer would have said 6 to this text; 7 shows that the list has taken over, and the
    // next box finds the list used up.
    EXPECT_EQ(showDialog(box("保存しますか？")), 7);
    EXPECT_EQ(showDialog(box("保存しますか？")), 0);
    EXPECT_EQ(DialogScript::unanswered(), 1);
}

TEST_F(DialogHook, NoticeHasOneConfirmButton) {
    // A notice uses up an answer like any other box, although it has a single button, so two
    // notices need two answers.
    testing_support::ScriptedDialogs dialogs({0, 0});
    platform::showNotice(QStringLiteral("保存しました。"));
    platform::showNotice(QStringLiteral("終了します。"), QStringLiteral("注意"));
    const QList<DialogRecord>& records = DialogScript::records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].request.caption, QStringLiteral("確認"));
    EXPECT_EQ(records[0].request.message, QStringLiteral("保存しました。"));
    EXPECT_EQ(records[0].request.yesCaption, QStringLiteral("確認"));
    EXPECT_TRUE(records[0].request.noCaption.isEmpty());
    EXPECT_EQ(records[1].request.caption, QStringLiteral("注意"));
    EXPECT_EQ(records[1].request.yesCaption, QStringLiteral("確認"));
    EXPECT_EQ(dialogs.messages(),
              QStringList({QStringLiteral("保存しました。"), QStringLiteral("終了します。")}));
}

TEST_F(DialogHook, AskYesNoIsTrueOnlyForTheFirstButton) {
    // Only 6 means yes. The 1 would pass if the code merely tested for a number other than 0, and
    // 0 must not count as consent either.
    testing_support::ScriptedDialogs dialogs({6, 7, 0, 1, 2});
    EXPECT_TRUE(platform::askYesNo("q1"));
    EXPECT_FALSE(platform::askYesNo("q2"));
    EXPECT_FALSE(platform::askYesNo("q3"));
    EXPECT_FALSE(platform::askYesNo("q4"));
    EXPECT_FALSE(platform::askYesNo("q5", QStringLiteral("削除")));
    const QList<DialogRecord>& records = DialogScript::records();
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[0].request.caption, QStringLiteral("確認"));
    EXPECT_EQ(records[0].request.yesCaption, QStringLiteral("はい(Y)"));
    EXPECT_EQ(records[0].request.noCaption, QStringLiteral("いいえ(N)"));
    EXPECT_EQ(records[4].request.caption, QStringLiteral("削除"));
}

TEST_F(DialogHook, TextBoxesAreAnsweredFromTheirOwnQueue) {
    const platform::TextRequest proviso{
        QStringLiteral("但し書き"), QStringLiteral("但し書き入力してください。"), QStringLiteral("前回"), {}};
    DialogScript::start({6});
    // The texts are queued after start(), which would forget them. Both queues count as remaining:
    // one number and two texts make 3.
    DialogScript::queueTexts({QStringLiteral("お品代"), std::nullopt});
    EXPECT_EQ(DialogScript::remainingAnswers(), 3);
    // The text box takes from the texts and leaves the 6 for the yes/no box that follows. The
    // queued empty optional is a cancel the script asked for, so unanswered() is still 0 after it.
    EXPECT_EQ(platform::askText(proviso), QStringLiteral("お品代"));
    EXPECT_TRUE(platform::askYesNo(QStringLiteral("q")));
    EXPECT_EQ(platform::askText(proviso), std::nullopt);
    EXPECT_EQ(DialogScript::unanswered(), 0);
    // A box with no text left is cancelled and counts as unanswered.
    EXPECT_EQ(platform::askText(proviso), std::nullopt);
    EXPECT_EQ(DialogScript::unanswered(), 1);
    const QList<DialogRecord>& records = DialogScript::records();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].request.caption, QStringLiteral("但し書き"));
    EXPECT_EQ(records[0].request.message, QStringLiteral("但し書き入力してください。"));
    // A text box has no button code of its own: one that was given a text is recorded as 6, a
    // cancelled one as 0.
    EXPECT_EQ(records[0].answer, 6);
    EXPECT_EQ(records[2].answer, 0);
    EXPECT_FALSE(records[3].scripted);

    // A new script forgets the texts left; without a script the box is
    // the presenter's.
    DialogScript::queueTexts({QStringLiteral("残り")});
    DialogScript::start({});
    EXPECT_EQ(DialogScript::remainingAnswers(), 0);
    DialogScript::stop();
    QString proposed;
    platform::setTextPresenter([&](const platform::TextRequest& r) {
        proposed = r.proposed;
        return std::optional<QString>(r.proposed + QStringLiteral("として"));
    });
    EXPECT_EQ(platform::askText(proviso), QStringLiteral("前回として"));
    EXPECT_EQ(proposed, QStringLiteral("前回"));
    // TearDown resets only the presenter of message boxes. This one refers to a local variable, so
    // it has to go before the test ends.
    platform::setTextPresenter(nullptr);
}

TEST_F(DialogHook, AnswersComeFromTheEnvironment) {
    struct Case {
        const char* env;
        QList<int> answers;
    };
    // Spaces around a number are ignored and empty parts are skipped, so "6,,7" holds two answers,
    // but a part that is no number stands for 0. An empty variable still starts a script, one
    // without answers, unlike a variable that is not set.
    const Case cases[] = {
        {"6,7,0", {6, 7, 0}}, {"6", {6}}, {" 6 , 7 ", {6, 7}}, {"6,,7", {6, 7}}, {"x,6", {0, 6}}, {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        qputenv("MIRUSOKA_ANSWERS", c.env);
        DialogScript::startFromEnvironment();
        EXPECT_TRUE(DialogScript::active());
        EXPECT_TRUE(DialogScript::records().isEmpty());
        EXPECT_EQ(DialogScript::remainingAnswers(), c.answers.size());
        QList<int> given;
        for (qsizetype i = 0; i < c.answers.size(); ++i)
            given << showDialog(box("q"));
        EXPECT_EQ(given, c.answers);
        EXPECT_EQ(showDialog(box("extra")), 0);
        EXPECT_EQ(DialogScript::unanswered(), 1);
    }

    // Without MIRUSOKA_ANSWERS the program shows real boxes.
    DialogScript::stop();
    qunsetenv("MIRUSOKA_ANSWERS");
    DialogScript::startFromEnvironment();
    EXPECT_FALSE(DialogScript::active());
}

TEST_F(DialogHook, LogGetsOneLinePerBox) {
    testing_support::TempFolder dir;
    const QString log = dir.file("dialogs.log");
    // The line already in the file shows that the log is added to and not started anew.
    testing_support::writeBytes(log, "earlier\t\t6\n");
    // Both variables are read by startFromEnvironment, so they have to be set before it is called.
    qputenv("MIRUSOKA_DIALOG_LOG", log.toUtf8());
    qputenv("MIRUSOKA_ANSWERS", "6,7");
    DialogScript::startFromEnvironment();

    // Line breaks are written as a backslash and an n, which keeps each box on one line of
    // caption, message and answer parted by tabs. A \r\n pair gives one such mark, as do a lone \n
    // and a lone \r.
    EXPECT_TRUE(platform::askYesNo(QStringLiteral("保存しますか？\r\n変更があります。")));
    EXPECT_EQ(platform::showNotice(QStringLiteral("一行\n二行\r三行"), QStringLiteral("注意")), 7);
    EXPECT_EQ(showDialog(box("unanswered")), 0);

    EXPECT_EQ(QString::fromUtf8(testing_support::readBytes(log)),
              QStringLiteral("earlier\t\t6\n"
                             "確認\t保存しますか？\\n変更があります。\t6\n"
                             "注意\t一行\\n二行\\n三行\t7\n"
                             "見出し\tunanswered\t0\n"));

    // Once the variable is gone nothing more is written.
    const QByteArray before = testing_support::readBytes(log);
    qunsetenv("MIRUSOKA_DIALOG_LOG");
    qunsetenv("MIRUSOKA_ANSWERS");
    DialogScript::startFromEnvironment();
    // The script still answers the next box; what must have stopped is the writing to the log.
    DialogScript::start({0});
    showDialog(box("not logged"));
    EXPECT_EQ(testing_support::readBytes(log), before);
}

TEST_F(DialogHook, WithoutAScriptThePresenterAnswers) {
    DialogScript::stop();
    EXPECT_FALSE(DialogScript::active());
    EXPECT_EQ(showDialog(box("nobody")), 0); // no presenter yet: nothing shown, nothing waits

    QList<DialogRequest> seen;
    // The presenter holds a reference to the local list, so no box may reach it once the test body
    // is over; TearDown takes it away.
    platform::setDialogPresenter([&seen](const DialogRequest& r) {
        seen << r;
        return 7;
    });
    DialogRequest request = box("shown");
    request.ownerTag = "KVO";
    request.defaultNo = 1;
    EXPECT_EQ(showDialog(request), 7);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].message, "shown");
    EXPECT_EQ(seen[0].ownerTag, "KVO");
    EXPECT_EQ(seen[0].defaultNo, 1);
    // Boxes that the presenter answers leave no record; the list belongs to scripts.
    EXPECT_TRUE(DialogScript::records().isEmpty());

    // A script, once started, takes over from the presenter.
    DialogScript::start({6});
    EXPECT_EQ(showDialog(box("scripted")), 6);
    EXPECT_EQ(seen.size(), 1);
}

TEST_F(DialogHook, OwnerWindowsAreFoundByTagWhileTheyLive) {
    auto window = std::make_unique<QWidget>();
    platform::registerOwnerWindow("PREV", window.get());
    EXPECT_EQ(platform::ownerWindow("PREV"), window.get());
    EXPECT_EQ(platform::ownerWindow("other"), nullptr);
    // Nothing unregisters the window here. Its destruction alone must clear the entry, or the tag
    // would lead to a dangling pointer.
    window.reset();
    EXPECT_EQ(platform::ownerWindow("PREV"), nullptr);
}

} // namespace
