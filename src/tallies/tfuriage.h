#pragma once
// The slip list 売上一覧: every stored slip newest first (or the slips of
// the customer in the main window), a slip opened in the main window by
// Enter or double click, and the slips marked with Space deleted. Made
// once and kept (the one-customer list anew for each right click); closing
// hides it, showing it again reloads it.
#include "platform/settings_read.h"
#include "store/query_helpers.h"
#include "tallies/slip_list.h"

#include <QVector>
#include <QWidget>

class QAction;
class QMenu;

namespace controls {
class StringGrid;
}
namespace mainwindow {
class SlipWindow;
}

namespace tallies {

class TFURIAGE : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultNameWidth = 413;
    static const QString kOwnerTag;

    // customerFilter: only the slips of the customer code in the main
    // window, read at every reload.
    explicit TFURIAGE(mainwindow::SlipWindow& main, bool customerFilter = false);
    ~TFURIAGE() override;

    controls::StringGrid* SGG = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N4 = nullptr;

    const bool KOKYAKU_SIBORI;
    // Column 4 shows the second name instead of the title.
    bool NAME2_FLG = false;

    // Reloads the list; the marks go.
    void QDATA_ITIRAN();
    void FormActivate();
    // The grid fills the window; rows grow to the window's bottom.
    void FRESIZE();
    // Enter and double click: the current row's slip into the main window.
    void SGGDblClick();
    void N1Click(); // 閉じる
    void N2Click(); // 旧№表示のON/OFF
    void N4Click(); // 選択伝票の削除
    bool firstActivationPending() const { return KIDOU_FLG; }
    // The listed slips, and whether row (1..) is marked.
    const QVector<SlipListRow>& rows() const { return rows_; }
    bool marked(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildGrid();
    void buildMenu();
    QString cellText(int col, int row) const;
    bool SGGKeyDown(QKeyEvent* event);
    void toggleMarkAndStep();
    void drawCell(QPainter& canvas, int col, int row, const QRect& rect, bool fixed);
    void fitNumberColumns();
    // The grid as wide as its shown columns, the window as wide as the grid.
    void fitToColumns();
    void CELL_WIDTH_SET();
    bool CELL_WIDTH();
    bool URIAGE_INI_WRITE();
    void readGeometry();
    QString settingsFile(const QString& name) const;

    mainwindow::SlipWindow& main_;
    store::QueryHelper query_;
    QString settingsFolder_;
    bool KIDOU_FLG = true;
    bool fitting_ = false;
    // A load sets its columns' widths: the window follows their sum once.
    bool loading_ = false;
    // "URIAGE.ixi" gave the window's width: the person's, kept at opening.
    bool storedWidth_ = false;
    // "URIAGE.ixi" as read once at the window's making: its values, and
    // every write of it, come from this.
    platform::SettingsRead settings_;
    // Its close wrote the file since it was last shown: its end does not
    // write (nor fail to write) it a second time.
    bool settingsWrittenAtClose_ = false;
    QVector<SlipListRow> rows_;
    QVector<bool> marks_;
    // Rows numbered at the last load (rows added later to fill the window
    // have no number).
    int numberedRows_ = 0;
};

} // namespace tallies
