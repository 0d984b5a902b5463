#pragma once
// The one entry point of every message box. The box itself is a widget
// that a later library registers; code below it (the query helpers, the
// lock directories) calls showDialog and never knows the widget.
//
// Scripted answers: when a script is active (tests, or MIRUSOKA_ANSWERS for
// the real program built with the tests) each box is answered from the queue instead of being
// shown, 0 once the queue is used up; or, where a test answers by text, by
// what the box says, 0 for a box the test did not expect. MIRUSOKA_DIALOG_LOG names a file that
// gets one line per box: caption TAB message (CR LF as \n) TAB answer.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

struct DialogRequest {
    QString caption;
    QString message;
    QString yesCaption;
    QString noCaption;
    int defaultNo = 0;
    // Tag of the calling window ("" for the main window); the box centres
    // itself over the window that carries the tag when it is visible.
    QString ownerTag;
};

struct DialogRecord {
    DialogRequest request;
    int answer = 0;
    bool scripted = false; // false: answered 0 because the queue was empty
};

using DialogPresenter = std::function<int(const DialogRequest&)>;

// Installed once by the message-box library.
void setDialogPresenter(DialogPresenter presenter);

// Runs before every box and text box, scripted or shown: whatever a box
// would otherwise keep waiting (the store's open read transactions, which
// hold other installations' saves back) is let go there.
void setBeforeDialog(std::function<void()> hook);

// Windows register themselves under their tag so that boxes can find them.
void registerOwnerWindow(const QString& tag, QWidget* window);
QWidget* ownerWindow(const QString& tag);

// Shows the box (or answers it from the script) and returns 6, 7 or 0.
int showDialog(const DialogRequest& request);

// Both let pending window events run first. ownerTag as in DialogRequest.
// Notice: title "確認", one button "確認".
int showNotice(const QString& message, const QString& caption = QStringLiteral("確認"),
               const QString& ownerTag = QString());
// Question: buttons "はい(Y)" and "いいえ(N)"; true only for the first button.
bool askYesNo(const QString& message, const QString& caption = QStringLiteral("確認"),
              const QString& ownerTag = QString());

// A modal box asking for one line of text, with OK and Cancel.
struct TextRequest {
    QString caption;
    QString prompt;
    QString proposed;
    QString ownerTag; // as in DialogRequest
};
using TextPresenter = std::function<std::optional<QString>(const TextRequest&)>;
// Replaces the box (a platform input dialog until then).
void setTextPresenter(TextPresenter presenter);
// The text as confirmed with OK; nullopt on Cancel or when the box is
// closed. Under a script it is answered from the text queue; a box with no
// text left is cancelled and counts as unanswered. Recorded among the
// message boxes as caption and prompt.
std::optional<QString> askText(const TextRequest& request);

class DialogScript {
public:
    // Starts scripting with these answers (replacing any earlier script
    // and its texts).
    static void start(const QList<int>& answers);
    // Answers for the next text boxes, in order: a text confirms it,
    // nullopt cancels.
    static void queueTexts(const QList<std::optional<QString>>& texts);
    // More answers after those queued, the boxes shown so far kept.
    static void queueAnswers(const QList<int>& answers);
    // Starts scripting that answers each box by what it says: answer gives
    // the box's answer, or nothing for a box not expected, which is then
    // answered 0 and counted unanswered. The queues are not used.
    using Answerer = std::function<std::optional<int>(const DialogRequest&)>;
    static void answerByText(Answerer answer);
#ifdef MIRUSOKA_TEST_HOOKS
    // Reads MIRUSOKA_ANSWERS and MIRUSOKA_DIALOG_LOG; scripting starts only
    // when MIRUSOKA_ANSWERS is set. Only a build with the tests has it.
    static void startFromEnvironment();
#endif
    static void stop();
    static bool active();
    static const QList<DialogRecord>& records();
    // Boxes that found no answer left in the queue.
    static int unanswered();
    // Answers and texts not used yet.
    static int remainingAnswers();
};

} // namespace platform
