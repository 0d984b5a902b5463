#pragma once
// The period tally window 集計: a period picked with two dates, the sales
// list, the per-person tally and the item tally of that period in three
// grids, their sorts and column widths, and the two printed sheets with
// their previews. Made anew by each 集計 of the main window, which it
// hides until it closes.
#include "platform/window_files.h"
#include "preview/page_recorder.h"
#include "preview/preview_sender.h"
#include "store/query_helpers.h"
#include "tallies/sales_tally.h"
#include "tallies/tally_sheets.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QDateEdit;
class QFrame;
class QLabel;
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

class TSYUUKEI2 : public QWidget, public preview::PreviewSender {
    Q_OBJECT
public:
    static const QString kOwnerTag;
    static const QString kSenderTag;

    // What the window reaches of the others, filled by the program.
    struct Neighbours {
        std::function<void()> customerList; // 顧客
        std::function<void()> kanaPalette;  // 50音
        std::function<void()> hideCustomerList;
        std::function<void()> showMainWindow;
    };
    TSYUUKEI2(mainwindow::SlipWindow& main, Neighbours neighbours);
    ~TSYUUKEI2() override;

    // The printer of the window's print routines; tests replace it.
    static std::function<std::unique_ptr<platform::PrinterWrapper>()> makePrinter;
    // Shows the preview window over PP1 modally; tests replace it.
    static std::function<void(TSYUUKEI2&)> openPreviewWindow;

    // ---- controls
    QToolButton *SpeedButton4 = nullptr, *SpeedButton6 = nullptr, *SpeedButton3 = nullptr,
                *SpeedButton5 = nullptr, *SpeedButton15 = nullptr, *SpeedButton1 = nullptr,
                *SpeedButton12 = nullptr;
    controls::TCenterEdit *DATE_TXT = nullptr, *DATE_TXT2 = nullptr;
    QDateEdit *DTP1 = nullptr, *DTP2 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QToolButton *URI_BTN = nullptr, *TAN_BTN = nullptr, *HIN_BTN = nullptr;
    QButtonGroup* listButtons = nullptr;
    QFrame* Bevel3 = nullptr;
    controls::StringGrid *SG1 = nullptr, *SGT = nullptr, *SGH = nullptr;
    QLabel* YAJIP = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QList<QLabel*> statusPanels;
    QMenu* PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N3 = nullptr, *N2 = nullptr;

    // ---- state
    bool KIDOU_FLG = true;
    // What the geometry file gave: the person's, which the opening keeps.
    platform::GeometryGiven stored_;
    // "SYUUKEI.ixi" and "PRINT.ixi" as read once at the window's making:
    // every value the window takes of them, and every write, comes from these.
    platform::SettingsRead settings_;
    platform::SettingsRead print_;
    // Each column-width file as first read in this window: the lists take
    // their widths from it whenever they are built, and the close writes it
    // only where it was read.
    QHash<QString, platform::CellWidthRead> widthsRead_;
    // Whether the period shown was read from its file or stands in for a
    // read of it that failed.
    platform::ReadOrigin periodFrom_;
    bool RESIZING = false;
    bool URI_FLG = false, TAN_FLG = false, HIN_FLG = false;
    int PRN_CANCEL = 0;

    // The lists as their grids show them.
    const TallyList& salesList() const { return sales_; }
    const TallyList& personTally() const { return persons_; }
    const TallyList& itemTally() const { return items_; }
    // The period's whole day numbers.
    TallyPeriod period() const;

    // ---- life
    void FormActivate();
    void FRESIZE();
    // The customer list hands a customer over: that customer's sales list.
    void SYUUKEI_CALL(const QString& code);

    // ---- files
    void FS_READ();
    bool FS_KAKIDASI();
    bool SYUUKEI_INI_WRITE();
    bool COL_WIDTH_WRITE(controls::StringGrid* grid, const QString& name);
    void COL_WIDTH_READ(controls::StringGrid* grid, const QString& name);

    // ---- lists
    void URI_BTNClick(); // 売上一覧
    void TAN_BTNClick(); // 担当者集計
    void HIN_BTNClick(); // 商品集計
    // Right button released over a list button: its stored widths go.
    void URI_BTNMouseUp();
    void TAN_BTNMouseUp();
    void HIN_BTNMouseUp();
    void N1Click(); // 商品名順並び替え
    void N3Click(); // 顧客コード順並び替え
    void N2Click(); // 日付順並び替え

    // ---- tool bar
    void SpeedButton4Click();  // 閉じる
    void SpeedButton6Click();  // 印刷
    void SpeedButton15Click(); // ﾌﾟﾚﾋﾞｭｰ
    void SpeedButton3Click();  // 最上行
    void SpeedButton5Click();  // 最下行
    void SpeedButton1Click();  // 顧客
    void SpeedButton12Click(); // 50音
    void DTP1Change();
    void DTP2Change();

    // ---- printing
    void URIAGE_INSATU();
    void URIAGE_INSATU_PRV();
    void HIN_INSATU();
    void HIN_INSATU_PRV();

    // ---- the preview's sender
    const preview::TPrintPreview& PP1() const override { return PP1_; }
    preview::PrinterPageInfo pageInfo() const override;
    void printAgain() override;
    platform::PrinterWrapper& printer() const { return *printer_; }

    // The grid on view.
    controls::StringGrid* gridOnView() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildToolBar();
    void buildPeriodRow();
    controls::StringGrid* buildGrid();
    void buildMenu();
    void readGeometry();
    void showDates();
    QString settingsFile(const QString& name) const;

    // Lists (tsyuukei2_lists.cpp).
    TallyList& listOf(const controls::StringGrid* grid);
    const TallyList& listOf(const controls::StringGrid* grid) const;
    TallyCaptionSource captionSource() const;
    // Captions, default widths and empty rows; with build, the list of the
    // period (of customer for the sales list) as well.
    void URI_ITIRAN(controls::StringGrid* grid, bool build, const std::optional<QString>& customer = {});
    void showList(controls::StringGrid* grid);
    void showRows(controls::StringGrid* grid);
    int emptyRowsOf(const controls::StringGrid* grid) const;
    void fitWindowToColumns(const controls::StringGrid* grid);
    void fitGridWidth(controls::StringGrid* grid);
    void resetWidths(const QString& name, const QString& caption);
    void sortList(const controls::RowSort& sort);
    void drawCell(controls::StringGrid* grid, QPainter& canvas, int col, int row, const QRect& rect,
                  bool selected);
    bool listKeyDown(controls::StringGrid* grid, QKeyEvent* event);
    bool itemKeyDown(QKeyEvent* event);
    void placeRowPointer(controls::StringGrid* grid);

    // Printing (tsyuukei2_print.cpp).
    SheetInput sheetInput(const TallyList& list) const;
    using SheetRun = SheetOutcome (*)(platform::PrinterWrapper&, print::PageSink&, QWidget*,
                                      const SheetInput&);
    void runSheet(bool toPreview, SheetRun sheet, const TallyList& list);
    void previewOrPrint(bool toPreview);

    mainwindow::SlipWindow& main_;
    Neighbours neighbours_;
    store::QueryHelper query_;
    QString settingsFolder_;
    std::unique_ptr<platform::PrinterWrapper> printer_;
    preview::TPrintPreview PP1_;
    TallyList sales_, persons_, items_;
    // The list the item tally is made of: the one built last.
    const TallyList* lastBuilt_ = &sales_;
};

} // namespace tallies
