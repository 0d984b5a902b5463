#pragma once
// The item search: every stored slip line whose item name (with its shape
// when the slip shows that column) holds the text being typed into the
// slip, newest first; a line is copied into the slip or its slip opened.
// Made on first use and kept; closing hides it.
#include "platform/settings_read.h"
#include "store/item_search.h"

#include <QPoint>
#include <QString>
#include <QVector>
#include <QWidget>

class QMenu;
class QAction;

namespace controls {
class StringGrid;
}
namespace mainwindow {
class SlipWindow;
}

namespace lookup {

class TFKENSAKU : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 9;

    explicit TFKENSAKU(mainwindow::SlipWindow& main);
    ~TFKENSAKU() override;

    controls::StringGrid* SGS = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *MenuItem7 = nullptr, *N1 = nullptr, *MenuItem8 = nullptr;

    // The search over the slip editor's selected text, or all of it.
    void QHINMEI_KENSAKU();
    // 伝票に一行読込み: the current row into the slip's current line.
    void N1Click();
    // 請求№呼び出し: the current row's slip onto the screen.
    void MenuItem8Click();
    // 閉じる.
    void MenuItem7Click();
    // The grid fills the window; rows grow to the window's bottom.
    void FRESIZE();
    void FormActivate();
    bool firstActivationPending() const { return firstActivation_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildGrid();
    void buildMenu();
    void drawCell(QPainter& canvas, int col, int row, const QRect& rect);
    // The text of a result cell, made from the hit buffer when asked.
    QString cellText(int col, int row) const;
    bool SGSKeyDown(QKeyEvent* event);
    void SGSDblClick();
    // The window's width follows the visible columns.
    void fitToColumns();
    // Writes "KENSAKU.ixi" where it changed, at every close.
    bool KENSAKU_INI_WRITE();
    bool CELL_WIDTH();
    void CELL_WIDTH_SET();
    QString settingsFile(const QString& name) const;

    mainwindow::SlipWindow& main_;
    QString settingsFolder_;
    bool firstActivation_ = true;
    // "KENSAKU.ixi" gave the window's width: the person's, kept at opening.
    bool storedWidth_ = false;
    // "KENSAKU.ixi" as read once at the window's making: its values, and
    // every write of it, come from this.
    platform::SettingsRead settings_;
    bool fitting_ = false;
    QPoint lastPress_;
    store::ItemHits hits_;
};

} // namespace lookup
