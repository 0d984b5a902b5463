/*
 * Edits the stored proxy settings in a modal dialog and ends the program when closing finds them
 * changed. N11Click asks first, then builds the dialog, fills it from the file and runs it; the
 * first activation copies the edits into OLD. Registering and deleting keep held_ in step with the
 * file, and done compares OLD with held_, so text that was typed but not stored does not count as
 * a change. Filling has to come before the first activation, or OLD would be taken from empty
 * edits.
 */
#include "maintenance/tfproxy.h"

#include "controls/list_window.h"
#include "platform/dialog_hook.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace maintenance {
namespace {

// Each entry takes two grid rows in column 0, the caption above its edit: row 3 puts the caption
// in grid row 6 and the edit in 7. Row 8 stays free for the note and column 1 for the buttons.
QLineEdit* addEdit(QGridLayout* grid, int row, const QString& caption) {
    grid->addWidget(new QLabel(caption), row * 2, 0);
    auto* edit = new QLineEdit;
    // Host names, numbers and passwords: typed without the input method.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    grid->addWidget(edit, row * 2 + 1, 0);
    return edit;
}

} // namespace

TFPROXY::TFPROXY(QString settingsFolder, std::function<void()> endProgram, QWidget* parent)
    : QDialog(parent), folder_(std::move(settingsFolder)), endProgram_(std::move(endProgram)) {
    setWindowTitle(QStringLiteral("PROXY設定"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(512, 291);
    platform::registerOwnerWindow(QString::fromLatin1(kOwnerTag), this);
    auto* grid = new QGridLayout(this);
    URL = addEdit(grid, 0, QStringLiteral("PROXYサーバーのURL ( 例　192.168.1.1 )"));
    PORT = addEdit(grid, 1, QStringLiteral("PROXYサーバーのポート番号 ( 例　8080 )"));
    USER = addEdit(grid, 2, QStringLiteral("PROXYユーザー名 ( 設定してあれば )"));
    PASS = addEdit(grid, 3, QStringLiteral("PROXYパスワード ( 設定してあれば )"));
    PASS->setEchoMode(QLineEdit::Password);
    PASS->setStyleSheet(QStringLiteral("lineedit-password-character: 35;")); // "#"
    // setText raises this signal just as typing does, so fillFromFile has to clear HENKOU after it
    // has filled the edits.
    for (QLineEdit* e : {URL, PORT, USER, PASS})
        connect(e, &QLineEdit::textChanged, this, [this] { HENKOU = true; });
    auto button = [this](const QString& caption, void (TFPROXY::*handler)()) {
        auto* b = new QToolButton(this);
        b->setText(caption);
        b->setMinimumWidth(80);
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    SpeedButton1 = button(QStringLiteral("登録"), &TFPROXY::SpeedButton1Click);
    SpeedButton3 = button(QStringLiteral("削除"), &TFPROXY::SpeedButton3Click);
    SpeedButton2 = button(QStringLiteral("閉じる"), &TFPROXY::SpeedButton2Click);
    grid->addWidget(SpeedButton1, 0, 1);
    grid->addWidget(SpeedButton3, 2, 1);
    grid->addWidget(SpeedButton2, 4, 1);
    auto* note = new QLabel(QStringLiteral("※PROXY環境でご使用の場合には設定をしてください。"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    grid->addWidget(note, 8, 0, 1, 2);
    // The condition turns false once FormActivate has run, so OLD is taken once, whether this
    // watch or changeEvent gets there first.
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return firstActivation_ && isVisible(); });
}

TFPROXY::~TFPROXY() {
    // The tag is cleared only while it still points here, so a window registered under it later
    // keeps its entry.
    if (platform::ownerWindow(QString::fromLatin1(kOwnerTag)) == this)
        platform::registerOwnerWindow(QString::fromLatin1(kOwnerTag), nullptr);
}

void TFPROXY::N11Click(const QString& settingsFolder, const std::function<void()>& endProgram,
                       QWidget* parent) {
    if (!platform::askYesNo(QStringLiteral("PROXY環境での接続設定を行います。"))) return;
    TFPROXY dialog(settingsFolder, endProgram, parent);
    dialog.fillFromFile();
    dialog.exec();
}

void TFPROXY::fillFromFile() {
    const platform::SettingsRead read = platform::SettingsRead::of(folder_ + kProxyFile);
    read.tellUnread();
    filledFrom_ = read.origin();
    const ProxySettings file = proxySettingsOf(read);
    held_ = file;
    URL->setText(file.url);
    PORT->setText(proxyPort(file.port) != 0 ? file.port : QString());
    USER->setText(file.user);
    PASS->setText(file.password);
    HENKOU = false;
}

void TFPROXY::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFPROXY::FormActivate() {
    // Coming back from a question box activates the dialog again. Without this test OLD would then
    // take the edited text, and after a registration done would compare the new values with
    // themselves.
    if (!firstActivation_) return;
    firstActivation_ = false;
    OLD = typed();
}

ProxySettings TFPROXY::typed() const {
    return {URL->text(), PORT->text(), USER->text(), PASS->text()};
}

void TFPROXY::SpeedButton1Click() {
    if (ask(QStringLiteral("登録します。"))) PROXY_WRITE();
}

void TFPROXY::PROXY_WRITE() {
    const platform::LinesWrite written = writeProxyFile(folder_, typed(), filledFrom_);
    // Cleared even when the write failed, so 閉じる does not offer to register again until an edit
    // changes. held_ keeps its value on failure, and done sees no change from the attempt.
    HENKOU = false;
    if (written) {
        held_ = proxyFileHolds(typed());
        return;
    }
    if (written.status == platform::LinesWrite::Status::Unread) {
        notice(platform::writeFailureNotice(written), QStringLiteral("警告"));
        return;
    }
    // The value is never shown: it may be the password.
    const QString cause = written.status == platform::LinesWrite::Status::Unencodable
                              ? QStringLiteral("\r\n\r\n保存できない文字が含まれています。")
                              : QString();
    notice(kProxyFile + QStringLiteral("の書き込みエラー") + cause, QStringLiteral("警告"));
}

void TFPROXY::SpeedButton3Click() {
    if (!ask(QStringLiteral("削除します。"))) return;
    switch (removeProxyFile(folder_)) {
    case ProxyRemove::NoFile:
        notice(QStringLiteral("削除するファイルはありません。"));
        break;
    case ProxyRemove::Failed:
        notice(QStringLiteral("削除できませんでした。"));
        break;
    case ProxyRemove::Removed:
        // The edits keep their text, but closing must not offer to register what was just deleted.
        // The empty held_ makes done compare the values from the opening with no settings at all.
        HENKOU = false;
        held_ = ProxySettings();
        notice(QStringLiteral("削除しました。"));
        break;
    }
}

void TFPROXY::SpeedButton2Click() {
    // A yes here leads to the question of 登録 as well, and only a yes there writes. The dialog
    // closes whatever the answers were.
    if (HENKOU && ask(QStringLiteral("変更を登録しますか？"))) SpeedButton1Click();
    close();
}

void TFPROXY::done(int result) {
    // Every way out (閉じる, the close box, Esc) runs the change test once.
    if (!closed_) {
        // Set before the notice and endProgram_, so a close that arrives while they run goes
        // straight to QDialog::done.
        closed_ = true;
        // What this dialog wrote or removed is what changed: no read at
        // the close, whatever it answered, stands for the file.
        if (proxyChanged(OLD, held_)) {
            notice(QStringLiteral(
                "PROXYの設定を変更しました。\r\n\r\n次回の起動時から設定が反映されます。\r\n\r\n"
                "終了します。"));
            if (endProgram_) endProgram_();
        }
    }
    QDialog::done(result);
}

void TFPROXY::keyPressEvent(QKeyEvent* event) {
    // Enter in an edit steps to the next control and stops here. Esc is passed on to QDialog,
    // which turns it into a reject and so into done.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        qobject_cast<QLineEdit*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFPROXY::ask(const QString& question) {
    return platform::askYesNo(question, QStringLiteral("確認"), QString::fromLatin1(kOwnerTag));
}

void TFPROXY::notice(const QString& message, const QString& caption) {
    platform::showNotice(message, caption, QString::fromLatin1(kOwnerTag));
}

} // namespace maintenance
