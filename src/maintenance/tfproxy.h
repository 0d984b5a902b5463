#pragma once
// The dialog "PROXY設定": server, port and optional credentials of the proxy
// the update goes through, kept in "PROXY.ixi". When the dialog changed the
// file from what it showed as it opened, closing it ends the program;
// the new settings apply from the next start.
#include "maintenance/proxy_settings.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QToolButton;

namespace maintenance {

class TFPROXY : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kOwnerTag = "PROXY";

    // endProgram ends the program at once (after a changed setting).
    TFPROXY(QString settingsFolder, std::function<void()> endProgram, QWidget* parent = nullptr);
    ~TFPROXY() override;

    // The menu item "プロキシ設定": the question, then the dialog filled from
    // the file, shown modally and released.
    static void N11Click(const QString& settingsFolder, const std::function<void()>& endProgram,
                         QWidget* parent = nullptr);

    // Fills the edits from one read of the file (the port only when it
    // names one) and clears the modified flag; a read that failed is said,
    // the edits stay empty and 登録 does not write over the file.
    void fillFromFile();

    void FormActivate();
    void SpeedButton1Click(); // 登録
    void SpeedButton3Click(); // 削除
    void SpeedButton2Click(); // 閉じる
    void PROXY_WRITE();

    bool HENKOU = false;
    ProxySettings OLD;

    QLineEdit *URL = nullptr, *PORT = nullptr, *USER = nullptr, *PASS = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton3 = nullptr, *SpeedButton2 = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ProxySettings typed() const;
    bool ask(const QString& question);
    void notice(const QString& message, const QString& caption = QStringLiteral("確認"));

    QString folder_;
    std::function<void()> endProgram_;
    // Where what the edits were filled with came from, and what the file
    // holds as this dialog read and wrote it.
    platform::ReadOrigin filledFrom_;
    ProxySettings held_;
    bool firstActivation_ = true;
    bool closed_ = false;
};

} // namespace maintenance
