#pragma once
// The customer list: every customer by reading, one per grid row, handed
// to the window that waits for one; print marks for continuous printing;
// the right-click commands (delete, export, marks, sorts, continuous
// printing). Made once and kept; closing it hides it.
#include "store/query_helpers.h"

#include <QString>
#include <QWidget>
#include <functional>

class QMenu;

namespace controls {
class StringGrid;
}
namespace mainwindow {
class SlipWindow;
}
namespace platform {
class Cp932Codec;
}

namespace lookup {

class TFKOKYAKU : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 10;
    static constexpr int kMarkColumn = 8;

    explicit TFKOKYAKU(mainwindow::SlipWindow& main);
    ~TFKOKYAKU() override;

    controls::StringGrid* SG_K = nullptr;
    QMenu* PopupMenu16 = nullptr;

    // Reloads from table (kokyaku when empty), in reading order.
    void QKYAKU_ITIRAN(const QString& table = QString());
    // The grid fills the window; rows grow to the window's bottom.
    void FRESIZE();
    // The first activation loads the list; later ones reload it when a
    // customer was registered since (the change marker is newer).
    void FormActivate();
    // Enter and double click: the current row's customer to the waiting window.
    void SG_KDblClick();
    // Continuous printing: the row becomes current and its customer goes
    // into the main window without a question; true when it was loaded.
    bool selectAndLoad(int row);
    // Finds of the kana palette: rows from start down (up) whose cell in col
    // holds text; false after "見つかりませんでした。".
    bool K_SERCH(controls::StringGrid* grid, int col, int start, const QString& text);
    bool K_SERCH_GYAKU(controls::StringGrid* grid, int col, int start, const QString& text);

    // The commands of the right-click menu.
    void N4Click();        // 顧客名で並べ替え
    void N5Click();        // 顧客コードで並べ替え
    void MenuItem6Click(); // 顧客削除
    void N12Click();       // 全選択
    void N13Click();       // 全選択解除
    void N14Click();       // 顧客リスト出力
    // The export's lines written to path; false after a notice when a text
    // cannot be held by the file or the file could not be written.
    bool writeList(const QString& path) const;

    // The statement and tally windows as the hand-over reaches them; empty
    // while those windows do not exist.
    struct CustomerTaker {
        std::function<bool()> visible;
        std::function<void(const QString& code)> take;
    };
    CustomerTaker statementWindow, salesTally;

    // The save dialog of the export (empty name: cancelled); tests replace it.
    static std::function<QString(QWidget* parent, const QString& proposed)> chooseExportFile;

    // The first two CP932 bytes of a reading, never half a character.
    static QString IDX(const QString& furi);
    static QString IDX(const QString& furi, platform::Cp932Codec& codec);

    // Moment of the latest load, as a day number.
    double lastLoad() const { return lastLoad_; }
    bool firstActivationPending() const { return firstActivation_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildGrid();
    void buildMenu();
    bool SG_KKeyDown(QKeyEvent* event);
    // Space: the current row's print mark set or cleared, then one row down.
    void toggleMarkAndStep();
    void drawCell(QPainter& canvas, int col, int row, const QRect& rect);
    // The window's width follows the visible columns.
    void fitToColumns();
    bool changedSinceLoad() const;
    // Writes "KOKYAKU.ixi" where it changed, at every close; false when it failed.
    bool KOKYAKU_INI_WRITE();
    bool CELL_WIDTH();
    void CELL_WIDTH_SET();
    void showFound(controls::StringGrid* grid, int col, int row);
    QString settingsFile(const QString& name) const;

    mainwindow::SlipWindow& main_;
    store::QueryHelper query_;
    QString databaseFolder_;
    QString settingsFolder_;
    bool firstActivation_ = true;
    // "KOKYAKU.ixi" gave the window's width: the person's, kept at opening.
    bool storedWidth_ = false;
    bool fitting_ = false;
    double lastLoad_ = 0;
};

} // namespace lookup
