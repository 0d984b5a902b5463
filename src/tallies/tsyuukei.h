#pragma once
// The annual tally window 年間集計: one fiscal year of receivables per
// customer and month in a grid of 57 columns, the year stepped back and
// forward, the tally, its three sorts, the month buttons, the search, and
// the receivables sheet through the month panel and the preview. Made
// anew by each 年間 of the main window, which it hides until it closes.
#include "platform/window_files.h"
#include "preview/page_recorder.h"
#include "preview/preview_sender.h"
#include "store/query_helpers.h"
#include "tallies/annual_tally.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolButton;

namespace controls {
class StringGrid;
class TCenterEdit;
} // namespace controls
namespace mainwindow {
class SlipWindow;
}
namespace platform {
class PrinterWrapper;
}

namespace tallies {

class TSYUUKEI : public QWidget, public preview::PreviewSender {
    Q_OBJECT
public:
    static const QString kOwnerTag;
    static const QString kSenderTag;

    // What the window reaches of the others, filled by the program.
    struct Neighbours {
        std::function<void()> showMainWindow;
    };
    TSYUUKEI(mainwindow::SlipWindow& main, Neighbours neighbours);
    ~TSYUUKEI() override;

    // The printer of the sheet; tests replace it.
    static std::function<std::unique_ptr<platform::PrinterWrapper>()> makePrinter;
    // Shows the preview window over PP1 modally; tests replace it.
    static std::function<void(TSYUUKEI&)> openPreviewWindow;

    // ---- controls
    QToolButton *SpeedButton4 = nullptr, *SpeedButton2 = nullptr, *SpeedButton8 = nullptr,
                *SpeedButton9 = nullptr, *SpeedButton11 = nullptr, *SpeedButton16 = nullptr;
    QToolButton *SpeedButton60 = nullptr, *SpeedButton7 = nullptr, *SpeedButton10 = nullptr,
                *SpeedButton61 = nullptr;
    QToolButton *SpeedButton5 = nullptr, *SpeedButton6 = nullptr; // year back, forward
    controls::TCenterEdit *BEGIN_TXT = nullptr, *END_TXT = nullptr;
    QFrame *Shape1 = nullptr, *Shape2 = nullptr;
    QList<QToolButton*> monthButtons; // "1" to "12"
    QLabel* searchLabel = nullptr;
    QLineEdit* Edit1 = nullptr;
    QFrame* Shape15 = nullptr;
    QToolButton* SpeedButton62 = nullptr; // 次を検索
    QFrame* Bevel4 = nullptr;
    controls::StringGrid* SG1 = nullptr;
    QLabel* YAJIP = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QList<QLabel*> statusPanels;
    QFrame* Panel1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* printMonths = nullptr;
    QToolButton *SpeedButton14 = nullptr, *SpeedButton15 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N3 = nullptr, *N2 = nullptr;
    QAction *F11 = nullptr, *F21 = nullptr, *F31 = nullptr, *F51 = nullptr;

    // ---- state
    QDate DTP_BEGIN, DTP_END;     // the current fiscal year
    QDate DTP_BEGIN_2, DTP_END_2; // the shown one while stepped back
    int NENDO_OFS = 0;            // years back from the current one, never above 0
    bool CREATING = true;
    // What the geometry file gave: the person's, which the opening keeps.
    platform::GeometryGiven stored_;
    bool RESIZING = false;
    int FIND_COL = 0;
    int PRN_COL = 1;
    int PRN_CANCEL = 0;

    // The grid as it holds its rows: captions, totals, customers.
    const AnnualGrid& rows() const { return rows_; }
    // The first day of the year shown.
    QDate shownStart() const;
    // The first caption month from the table gatudo, or -1.
    int GET_GATUDO();

    // ---- life
    void FormActivate();
    void FRESIZE();
    bool NENKAN_INI_WRITE();

    // ---- tally and year
    void SpeedButton2Click(); // F5集計
    void SpeedButton5Click(); // year back
    void SpeedButton6Click(); // year forward
    void TUKI_SERC(const QString& month);

    // ---- sorts
    void SpeedButton8Click();  // 金額順
    void SpeedButton9Click();  // あいう順
    void SpeedButton11Click(); // コード順

    // ---- navigation and search
    void SpeedButton60Click(); // 先頭
    void SpeedButton7Click();  // 先頭行
    void SpeedButton10Click(); // 最終行
    void SpeedButton61Click(); // 最後
    void Edit1Search();        // Enter in the search box
    void SpeedButton62Click(); // 次を検索

    // ---- the month panel and the sheet
    void SpeedButton16Click(); // ﾌﾟﾚﾋﾞｭｰ: the panel
    void SpeedButton14Click(); // its start
    void SpeedButton15Click(); // 中止
    void SENTOU_COL();
    void INSATU();
    void INSATU_PV();

    // ---- the preview's sender
    const preview::TPrintPreview& PP1() const override { return PP1_; }
    preview::PrinterPageInfo pageInfo() const override;
    void printAgain() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildToolBar();
    void buildYearRow();
    void buildGrid();
    void buildPanel();
    void buildMenus();
    void readFiscalYear();
    void readGeometry();
    QString settingsFile(const QString& name) const;
    void showYear(const QDate& first, const QDate& last);
    void stepYear(int step);

    // Grid (tsyuukei_grid.cpp).
    void showRows();
    void setRowCount(int rows);
    void drawCell(QPainter& canvas, int col, int row, const QRect& rect, bool selected);
    bool gridKeyDown(QKeyEvent* event);
    void placeRowPointer();
    void moveTo(int col, int row);
    void sortBy(AnnualOrder order, int col = 0);
    void afterSort();
    QVector<bool> shownColumns() const;
    void search(bool fromTop);
    int gridContentWidth() const;

    // Sheet (tsyuukei_print.cpp).
    void runSheet(bool toPreview);

    mainwindow::SlipWindow& main_;
    Neighbours neighbours_;
    store::QueryHelper query_;
    QString settingsFolder_;
    std::unique_ptr<platform::PrinterWrapper> printer_;
    preview::TPrintPreview PP1_;
    AnnualGrid rows_;
    QSet<qint64> parents_, members_;
};

} // namespace tallies
