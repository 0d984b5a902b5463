#pragma once
// The customer history: every stored slip line of the customer whose code
// stands in the main window, newest slip first; a line's slip opens in the
// main window, or the line is copied into the slip being edited. Made once
// and kept; closing hides it. It never writes the database.
#include "store/query_helpers.h"

#include <QString>
#include <QWidget>

class QAction;
class QMenu;

namespace controls {
class StringGrid;
}
namespace mainwindow {
class SlipWindow;
}

namespace lookup {

// The statement that lists a customer's lines newest slip first (date,
// then number, descending), in line order within a slip, with the own
// number of each line's slip and, for the sundry customer 999, the
// customer name of each line's slip. The code is bound as a number.
struct HistoryQuery {
    QString sql;
    store::SqlParams params;
};
HistoryQuery historyQuery(qint64 code);

class TFRIREKI : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 13;
    // The hidden column with the slip number of the line.
    static constexpr int kNumColumn = 12;

    explicit TFRIREKI(mainwindow::SlipWindow& main);
    ~TFRIREKI() override;

    controls::StringGrid* SGR = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *N10 = nullptr, *N1 = nullptr, *N55 = nullptr;

    // Loads the grid with the lines of the customer code; false when a
    // problem was reported.
    bool KOKYAKU_RIREKI(const QString& code);
    // The show step: loads the history of the main window's customer code.
    void FormShow();
    void N1Click();  // 伝票読込み
    void N55Click(); // 伝票に一行読込み
    void N10Click(); // 閉じる
    void FormActivate();
    // The grid fills the window; rows grow to the window's bottom.
    void FRESIZE();
    bool firstActivationPending() const { return firstActivation_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildGrid();
    void buildMenu();
    void setCaptions(bool sundry);
    void fillRows(store::SqliteTable& t, bool sundry);
    void fitNumberColumn();
    bool SGRKeyDown(QKeyEvent* event);
    void drawCell(QPainter& canvas, int col, int row, const QRect& rect, bool fixed);
    // Writes "RIREKI.ixi" where it changed, at every close.
    bool RIREKI_INI_WRITE();
    bool CELL_WIDTH();
    void CELL_WIDTH_SET();
    QString settingsFile(const QString& name) const;

    mainwindow::SlipWindow& main_;
    store::QueryHelper query_;
    QString settingsFolder_;
    bool firstActivation_ = true;
};

} // namespace lookup
