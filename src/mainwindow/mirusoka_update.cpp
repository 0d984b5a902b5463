// The update's side of the main window: the menu commands, the banner that
// shows the download, and the database closed and opened around the
// installer's start.
#include "controls/string_grid.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/ui_services.h"

#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

namespace mainwindow {

bool TMIRUSOKA::HTTP_UPDATE(bool manual) {
    // What the close writes back comes from this read: one that failed
    // leaves the file as it is.
    const platform::SettingsRead counter =
        platform::SettingsRead::of(SettingsFolder + QStringLiteral("CNT.ixi"));
    RUN_COUNTER = readCounter(counter);
    counterFrom_ = counter.origin();
    return runUpdate && runUpdate(manual);
}

void TMIRUSOKA::GO_DOWN_LOAD() {
    platform::processMessages();
    if (!platform::askYesNo(
            QStringLiteral("『 MIRUSOKA請求書2020 』最新版をダウンロードします。\r\n\r\n"
                           "自動アップデートが出来ない場合は、こちらでアップデートを行ってください。")))
        return;
    SG1->setToolTip(QString());
    if (HTTP_UPDATE(true)) {
        endApplication();
        return;
    }
    SG1->setToolTip(kGridHint);
}

void TMIRUSOKA::N3Click() {
    GO_DOWN_LOAD();
}

void TMIRUSOKA::N4Click() {
    // Each request ends its own connection: nothing is left to disconnect.
    GO_DOWN_LOAD();
}

void TMIRUSOKA::N11Click() {
    if (runProxyDialog) runProxyDialog();
}

void TMIRUSOKA::showBanner(const QString& text, const QColor& background) {
    MSG2->setStyleSheet(QStringLiteral("background-color: %1; color: white;").arg(background.name()));
    MSG2->setText(text);
    MSG2->setFixedWidth(QFontMetrics(font()).horizontalAdvance(text) + 100);
    MSG2->setFixedHeight(50);
    MSG2->move(SG1->width() / 2 - MSG2->width() / 2, SG1->height() / 2 - MSG2->height());
    MSG2->raise();
    MSG2->show();
    platform::processMessages();
}

void TMIRUSOKA::setBannerText(const QString& text) {
    MSG2->setText(text);
    MSG2->setFixedWidth(QFontMetrics(font()).horizontalAdvance(text) + 100);
}

void TMIRUSOKA::hideBanner() {
    MSG2->hide();
    MSG2->setStyleSheet(QStringLiteral("background-color: red; color: white;"));
}

void TMIRUSOKA::closeAfterUpdate() {
    // Not inside the start-up steps that called the update: they finish
    // first.
    QTimer::singleShot(activating_ ? 50 : 0, this, [this] {
        if (activating_)
            closeAfterUpdate();
        else
            close();
    });
}

bool TMIRUSOKA::reopenDatabase() {
    return openConnection(DB_PATH, networkDatabase_, store::OpenMode::ExistingOnly);
}

} // namespace mainwindow
