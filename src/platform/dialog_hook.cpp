/*
 * Takes every message box and text box from its request to an answer. showDialog and askText
 * follow the same path: the hook runs first, then an active script answers, otherwise the
 * installed presenter does, and last the outcome goes to the log. showNotice and askYesNo only
 * build a request and hand it to showDialog. The state they share sits in function-local statics,
 * created at first use, so that code registering during start-up finds it ready.
 */
#include "platform/dialog_hook.h"

#include "platform/ui_services.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace platform {
namespace {

struct ScriptState {
    bool active = false;
    QList<int> answers;
    QList<std::optional<QString>> texts;
    DialogScript::Answerer byText;
    QList<DialogRecord> records;
    int unanswered = 0;
    QString logPath;
};

ScriptState& script() {
    static ScriptState s;
    return s;
}

DialogPresenter& presenter() {
    static DialogPresenter p;
    return p;
}

// ok tells an empty text confirmed with OK from Cancel; the returned string alone is empty in both
// cases.
std::optional<QString> askWithInputDialog(const TextRequest& request) {
    bool ok = false;
    QWidget* owner = ownerWindow(request.ownerTag);
    const QString text = QInputDialog::getText(owner ? owner : QApplication::activeWindow(), request.caption,
                                               request.prompt, QLineEdit::Normal, request.proposed, &ok);
    if (!ok) return std::nullopt;
    return text;
}

TextPresenter& textPresenter() {
    static TextPresenter p = askWithInputDialog;
    return p;
}

// QPointer turns null when its window is destroyed, so a tag left behind gives no window instead
// of a dangling pointer.
QHash<QString, QPointer<QWidget>>& owners() {
    static QHash<QString, QPointer<QWidget>> o;
    return o;
}

void appendLog(const DialogRequest& r, int answer) {
    const QString& path = script().logPath;
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    QString msg = r.message;
    // One line per box, whatever line ends the message carries.
    msg.replace("\r\n", "\\n");
    // CR LF pairs had to go first: replaced singly, one line end would become two marks.
    msg.replace('\r', "\\n");
    msg.replace('\n', "\\n");
    f.write((r.caption + '\t' + msg + '\t' + QString::number(answer) + '\n').toUtf8());
}

} // namespace

void setDialogPresenter(DialogPresenter p) {
    presenter() = std::move(p);
}

void registerOwnerWindow(const QString& tag, QWidget* window) {
    owners()[tag] = window;
}

QWidget* ownerWindow(const QString& tag) {
    return owners().value(tag).data();
}

static std::function<void()>& beforeDialog() {
    static std::function<void()> hook;
    return hook;
}

void setBeforeDialog(std::function<void()> hook) {
    beforeDialog() = std::move(hook);
}

int showDialog(const DialogRequest& request) {
    if (beforeDialog()) beforeDialog()();
    ScriptState& s = script();
    int answer = 0;
    if (s.active) {
        // An answerer takes precedence over the queue. With answers {6} and no answerer, the first
        // box gets 6 and the second gets 0 and counts as unanswered.
        const std::optional<int> given = s.byText              ? s.byText(request)
                                         : s.answers.isEmpty() ? std::nullopt
                                                               : std::optional<int>(s.answers.takeFirst());
        DialogRecord rec{request, 0, given.has_value()};
        if (given)
            answer = *given;
        else
            ++s.unanswered;
        rec.answer = answer;
        s.records.append(rec);
    } else if (presenter()) {
        // With no presenter installed the answer stays 0, and the box is still logged.
        answer = presenter()(request);
    }
    appendLog(request, answer);
    return answer;
}

// An empty presenter brings back the Qt input box, whereas an empty dialog presenter leaves boxes
// answered 0.
void setTextPresenter(TextPresenter p) {
    textPresenter() = p ? std::move(p) : TextPresenter(askWithInputDialog);
}

std::optional<QString> askText(const TextRequest& request) {
    if (beforeDialog()) beforeDialog()();
    processMessages();
    const DialogRequest shown{
        request.caption, request.prompt, QStringLiteral("OK"), QStringLiteral("キャンセル"), 0,
        request.ownerTag};
    ScriptState& s = script();
    std::optional<QString> text;
    if (s.active) {
        // Noted before the queue is touched: a queued nullopt is a scripted cancel, not an
        // unanswered box. Only the text queue is asked here, even while an answerer serves the
        // message boxes.
        const bool scripted = !s.texts.isEmpty();
        if (scripted)
            text = s.texts.takeFirst();
        else
            ++s.unanswered;
        s.records.append(DialogRecord{shown, text ? 6 : 0, scripted});
    } else {
        text = textPresenter()(request);
    }
    appendLog(shown, text ? 6 : 0);
    return text;
}

int showNotice(const QString& message, const QString& caption, const QString& ownerTag) {
    processMessages();
    return showDialog({caption, message, QStringLiteral("確認"), QString(), 0, ownerTag});
}

// Both 7 and 0 give false, so a box left without an answer counts as a no.
bool askYesNo(const QString& message, const QString& caption, const QString& ownerTag) {
    processMessages();
    return showDialog(
               {caption, message, QStringLiteral("はい(Y)"), QStringLiteral("いいえ(N)"), 0, ownerTag}) == 6;
}

void DialogScript::start(const QList<int>& answers) {
    ScriptState& s = script();
    s.active = true;
    s.answers = answers;
    s.texts.clear();
    s.byText = nullptr;
    s.records.clear();
    s.unanswered = 0;
}

void DialogScript::answerByText(Answerer answer) {
    // start clears the answerer, so the new one can only be set after it.
    start({});
    script().byText = std::move(answer);
}

#ifdef MIRUSOKA_TEST_HOOKS
void DialogScript::startFromEnvironment() {
    ScriptState& s = script();
    // Read before the early return, so that boxes really shown are logged too.
    s.logPath = qEnvironmentVariable("MIRUSOKA_DIALOG_LOG");
    if (!qEnvironmentVariableIsSet("MIRUSOKA_ANSWERS")) return;
    QList<int> answers;
    for (const QString& part : qEnvironmentVariable("MIRUSOKA_ANSWERS").split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        // An unreadable part becomes 0 and keeps its place, while empty parts are dropped:
        // "6,x,,7" queues 6, 0, 7.
        answers.append(ok ? v : 0);
    }
    const QString log = s.logPath;
    start(answers);
    s.logPath = log;
}
#endif

// Queue texts after start, which clears them; queueing alone does not activate a script.
void DialogScript::queueTexts(const QList<std::optional<QString>>& texts) {
    script().texts.append(texts);
}

void DialogScript::queueAnswers(const QList<int>& answers) {
    script().answers.append(answers);
}

// Records and the unanswered count stay readable until the next start.
void DialogScript::stop() {
    ScriptState& s = script();
    s.active = false;
    s.answers.clear();
    s.texts.clear();
    s.byText = nullptr;
}

bool DialogScript::active() {
    return script().active;
}
const QList<DialogRecord>& DialogScript::records() {
    return script().records;
}
int DialogScript::unanswered() {
    return script().unanswered;
}
int DialogScript::remainingAnswers() {
    return static_cast<int>(script().answers.size() + script().texts.size());
}

} // namespace platform
