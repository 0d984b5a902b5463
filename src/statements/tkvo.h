#pragma once
// The billing-statement window 請求明細書: one customer's statement for one
// billing period, with the period's amounts and, in its grid, every slip
// line of the period closed by each slip's tax and total rows. Created anew
// by the main window's 請求, which it stands in for until it closes. Its
// controls show the plain statement value (statement.h) it loads; the
// statement printing draws from that value.
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "preview/page_recorder.h"
#include "preview/preview_sender.h"
#include "statements/statement.h"
#include "store/query_helpers.h"

#include <QDate>
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;

namespace controls {
class StringGrid;
class TCenterEdit;
class TSaNumEdit;
} // namespace controls
namespace mainwindow {
class SlipWindow;
struct WindowLink;
} // namespace mainwindow
namespace print {
struct LayoutResult;
class PageSink;
} // namespace print
namespace platform {
class PrinterWrapper;
}

namespace statements {

class AmountBox;
class DateDropButton;

struct StatementSheet;

class TKVO : public QWidget, public preview::PreviewSender {
    Q_OBJECT
public:
    // What the window reaches of the program's other windows: the customer
    // list and the kana palette, the list's reload from a customer table
    // (the current one for an empty name), and the step that shows the main
    // window again once this one has closed. Unset parts do nothing.
    struct Neighbours {
        const mainwindow::WindowLink* customerList = nullptr;
        const mainwindow::WindowLink* kanaPalette = nullptr;
        std::function<void(const QString& table)> reloadCustomers;
        std::function<void()> closed;
    };

    static constexpr int kGridColumns = kColumns;
    static const QString kOwnerTag; // "KVO"
    // Dates as the window's boxes show them.
    static const QString kDateFormat; // "yyyy/MM/dd"

    TKVO(mainwindow::SlipWindow& main, Neighbours neighbours);
    ~TKVO() override;

    // No fiscal-year start could be read: the window said so, closed
    // itself at once and must not be shown.
    bool creationFailed() const { return creationFailed_; }
    // Its file says it was closed as large as the screen.
    bool closedMaximised() const { return closedMaximised_; }

    // ---- controls
    QToolButton *SpeedButton4 = nullptr, *SpeedButton6 = nullptr, *SpeedButton30 = nullptr,
                *SpeedButton3 = nullptr, *SpeedButton7 = nullptr, *SpeedButton11 = nullptr,
                *SpeedButton111 = nullptr, *SpeedButton38 = nullptr;
    controls::TCenterEdit *KCODE = nullptr, *SIME = nullptr, *ZEISYORI = nullptr, *CenterEdit2 = nullptr,
                          *BEGIN_TXT = nullptr, *END_TXT = nullptr, *DATE1 = nullptr, *DATE2 = nullptr,
                          *OLD_NUM = nullptr;
    QLineEdit *KNAME = nullptr, *DATE_TXT = nullptr, *DATE_TXT2 = nullptr, *DATE_TXT5 = nullptr,
              *DATE_TXT6 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *Button1 = nullptr;
    // The frame round 前回データ.
    QFrame* Shape3 = nullptr;
    // "から" between the period's dates and between the fiscal year's.
    QLabel *Label14 = nullptr, *Label191 = nullptr;
    // SP1 .. SP12: "1月" .. "12月", one of them down.
    std::array<QToolButton*, 12> SP{};
    QCheckBox *CUSTOM_DATE = nullptr, *CheckBox1 = nullptr, *DATE_CHECK = nullptr, *KURI_CHK = nullptr;
    DateDropButton *DTP1 = nullptr, *DTP2 = nullptr, *DTP5 = nullptr, *DTP6 = nullptr;
    // KIN_1 .. KIN_6: previous billing, payment, carry-over, net, tax, total.
    std::array<AmountBox*, 6> KIN{};
    // Their captions, 前月請求額 .. 今回請求額, each left of its box.
    std::array<QLabel*, 6> amountLabels{};
    controls::TSaNumEdit* SZAN = nullptr;
    controls::StringGrid* SG0 = nullptr;
    QWidget* StatusBar1 = nullptr;
    std::array<QLabel*, 7> statusPanels{};
    QFrame *Bevel1 = nullptr, *Bevel2 = nullptr, *Bevel60 = nullptr;
    QMenu *PopupMenu1 = nullptr, *PopupMenu4 = nullptr;
    QAction *SV1 = nullptr, *N1 = nullptr, *N95 = nullptr, *N97 = nullptr;

    // The customer, the amounts and the month buttons: what a list opened
    // for this window leaves in view.
    QList<const QWidget*> fieldsKeptInView() const;

    // ---- the statement
    const Statement& statement() const { return statement_; }
    QDate DTP_BEGIN;      // first day of the current fiscal year
    int NENDO_SHIFT = 0;  // the year shown, in years from the current one
    QString NENDO_PREFIX; // "yyyyMMdd_" of the year shown; empty for the current
    int SENTAKU_TUKI = 1;
    bool ZERO_PRN = false;

    // Loads the statement of a customer for the period chosen.
    void KVO_CALL(const QString& code);
    // The customer list's hand-over: loads and gives the grid the focus.
    void takeCustomer(const QString& code);
    // Computes the period (month or custom), empties the grid and proposes
    // the payment date.
    void KIKAN_MONTH();
    void SP1Click(int month);   // "1月" .. "12月"
    void CUSTOM_DATEMouseUp();  // after "任意の日付を使う→" toggled by the mouse
    void SpeedButton111Click(); // 顧客
    void SpeedButton38Click();  // 50音
    void SpeedButton1Click();   // 前回データ
    void SpeedButton3Click();   // 最上行
    void SpeedButton7Click();   // 最下行
    void Button1Click();        // №
    void N95Click();            // 独自請求番号保存
    void N97Click();            // 独自請求番号自動付加停止
    void SV1Click();            // TSV出力
    void N1Click();             // 品名ソート
    void KIN_1Change();         // also KIN_2
    void KIN_3Change();

    // ---- printing (kvo_print.cpp)
    // True when the last print or preview printed nothing: set as every
    // run starts, cleared only when its document ended.
    bool PRN_CANCEL = true;
    // The proviso of the last receipt, proposed for the next.
    QString TADASIGAKI;
    // The preview shows a receipt: its print button prints the receipt.
    bool RYOSYUU_PREV = false;
    QImage LOGO;
    void SpeedButton6Click();    // 印刷, asking first for a period over four months old
    void SpeedButton30Click();   // ﾌﾟﾚﾋﾞｭｰ
    void SpeedButton11Click();   // 領収: the receipt or the small receipt
    void SpeedButton11MouseUp(); // the right button on 領収: its preview
    void KURI_CHKClick();        // 繰越OFF changed: amounts and grid emptied
    void PRINT36_MEISAI_2();
    void PP_PRINT36_MEISAI_2();
    void PRINT_RYOSYUU();
    void PP_PRINT_RYOSYUU();
    void PRINT_RYOSYUU_S();
    void PP_PRINT_RYOSYUU_S();
    // What the statement's pages print now: the statement shown, the number
    // given, the dates and switches of the window.
    StatementSheet statementSheet(const QString& number) const;
    // The preview sender "KVO".
    const preview::TPrintPreview& PP1() const override { return pp1_; }
    preview::PrinterPageInfo pageInfo() const override;
    void printAgain() override;
    // Shows the preview window over PP1 modally; tests replace it.
    static std::function<void(TKVO&)> openPreviewWindow;
    // Today, for the age of a period; tests replace it.
    static std::function<QDate()> today;

    // ---- the last state
    // Restores "KVO.SET"; true when a customer was loaded.
    bool SET_READ();
    void SET_READ2();
    bool SET_HOZON();
    bool SET_HOZON2();
    // Where the two boxes "KVO2.SET" keeps came from: read, or standing in
    // for a read that failed (then not written back). "KVO.SET" is the state
    // the window closes with, whether read or not.
    platform::ReadOrigin boxStateFrom_;
    // Switches to the earlier fiscal year whose first day is text
    // ("yyyy/MM/dd"); true when it switched.
    bool NENDO_HENKOU(const QString& text);

    // ---- window upkeep
    void FormActivate();
    void FRESIZE();
    // The grid's width in a window that wide: as wide as its columns, at
    // most the window's less its margins.
    int gridWidthAt(int windowWidth) const;
    // Its width while it is not as large as the screen.
    int normalWidth_ = 0;
    bool KVO_INI_WRITE();
    bool CELL_WIDTH();
    void CELL_WIDTH_SET();
    bool firstActivationPending() const { return CREATE_FLG; }

    // ---- the grid
    // Rows of the grid including the caption row; never fewer than before.
    int gridRows() const;
    void SG_CLEAR();
    bool KARA_CHK(int row) const;
    int END_GYO() const;
    void Sort5(int col);
    static QString CAMMA(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // NENDO_HENKOU, telling a year that is not there (said in its notice)
    // from one whose customer table could not be looked for (its test said
    // why).
    enum class YearSwitch { Switched, NotThere, Unread };
    YearSwitch switchYear(const QString& text);
    // Creation and its pieces (tkvo.cpp).
    bool FormCreate();
    void buildControls();
    void buildToolBar();
    void buildHeader();
    void buildAmounts();
    void buildDates();
    void buildStatusBar();
    void placeStatusBar();
    // The looks (kvo_layout.cpp): the boxes take the size of the main
    // window's customer-name font, then every control gets its place and a
    // width that shows its text whole.
    void followNameFont();
    void placeControls();
    // The rules span the window.
    void placeRules();
    void connectControls();
    // Grid (kvo_grid.cpp).
    void buildGrid();
    void showRows();
    void drawCell(QPainter& canvas, int col, int row, const QRect& rect, bool fixed);
    // The grid as wide as its columns, within the window; the window as
    // wide as the grid needs too when windowToo.
    void fitToColumns(bool windowToo = true);
    QString cellText(int col, int row) const;
    // Loading (kvo_load.cpp).
    PeriodChoice periodChoice() const;
    RowLayout rowLayout() const;
    void showPeriod(const QString& simeText);
    void showCustomer();
    void clearCustomer();
    void showAmounts();
    void readTypedAmounts();
    void clearAmounts();
    void focusGridRow1();
    QString settingsFile(const QString& name) const;
    // A box's background colour.
    static void paintBase(QWidget* w, const QColor& colour);

    // Printing (kvo_print.cpp).
    // The run's number: the own one, else one of "meisai_bangou", reserved
    // when reserve is set (then also put in reserved); nothing after the
    // notice when there is none to be had.
    std::optional<QString> runNumber(bool reserve, QString& reserved);
    // A customer is loaded; else false after the notice.
    bool customerToPrint();
    void runStatement(bool toPreview);
    void runReceipt(bool small, bool toPreview);
    print::LayoutResult
    runOnSink(bool toPreview,
              const std::function<print::LayoutResult(platform::PrinterWrapper&, print::PageSink&)>& run);
    // PRN_CANCEL and the notices of a run that took number reserved.
    void finishRun(const print::LayoutResult& result, const QString& reserved);
    bool smallReceiptChosen() const;
    void openPreview(bool receipt);
    bool writeSender(const QString& line);

    mainwindow::SlipWindow& main_;
    Neighbours neighbours_;
    store::QueryHelper query_;
    QString settingsFolder_;
    // "PRINT.ixi" as read once at the window's making: the captions, zero
    // printing, the logo and the receipt's size all come from this.
    platform::SettingsRead print_;
    Statement statement_;
    preview::TPrintPreview pp1_;
    // The captions that no routine names.
    struct Captions {
        QLabel *closingDay = nullptr, *taxMode = nullptr, *fiscalYear = nullptr, *month = nullptr,
               *tilde = nullptr, *number = nullptr, *payment = nullptr, *issue = nullptr;
    } captions_;
    // The width that shows every control (the window is never narrower
    // within the work area).
    int controlsWidth_ = 0;
    // Left of the grid and right of it, in the window.
    static constexpr int kGridMargins = 39;
    // "KVO.ixi" gave a place, a width: the person's, which the first
    // activation keeps.
    bool storedPlace_ = false;
    bool storedWidth_ = false;
    int gridRows_ = 23;
    bool CREATE_FLG = true;
    bool RESIZE_FLG = false;
    bool creationFailed_ = false;
    bool closedMaximised_ = false;
    bool fitting_ = false;
};

} // namespace statements
