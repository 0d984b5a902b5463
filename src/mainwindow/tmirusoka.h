#pragma once
// The main window: one slip at a time, its header controls and line grid,
// the database connection every other window borrows, and start-up.
#include "controls/colour_combo.h"
#include "mainwindow/deferred_call.h"
#include "mainwindow/function_keys.h"
#include "mainwindow/slip_window.h"
#include "mainwindow/status_panels.h"
#include "mainwindow/window_links.h"
#include "platform/printer_wrapper.h"
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "preview/page_recorder.h"
#include "preview/preview_sender.h"
#include "print/envelopes/envelopes.h"
#include "print/slip_layout.h"
#include "print/slip_route.h"
#include "print/slip_snapshot.h"
#include "slip/slip_compute.h"
#include "slip/subtotals.h"
#include "store/backup.h"
#include "store/copy_registration.h"
#include "store/customer_record.h"
#include "store/query_helpers.h"
#include "store/schema.h"
#include "store/slip_record.h"
#include "store/zip_dictionary.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDate;
class QDateEdit;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTimer;
class QColor;
class QToolButton;

namespace controls {
class StringGrid;
class TCompoString;
class TLeftEdit;
class TSaNumEdit;
} // namespace controls

namespace print {
class PageSink;
}

namespace mainwindow {

// The window is written in terms of the slip's own types and routines.
using namespace slip;

class TMIRUSOKA : public QMainWindow, public preview::PreviewSender, public SlipWindow {
    Q_OBJECT
public:
    static constexpr const char* kAppTitle = "MIRUSOKA請求書2020";

    explicit TMIRUSOKA(QWidget* parent = nullptr);
    ~TMIRUSOKA() override;

    void FormActivate();
    void Timer1Timer();

    // The connection other windows borrow (null after Q_DB_NIL).
    store::SqliteDatabase* DB_CALL() const override { return DB.get(); }
    QString CALL_DB_PATH() const override { return DB_PATH; }
    QString CALL_MYDOC_PATH() const override { return SettingsFolder; }
    bool Q_DB_NIL();

    // Query helpers over the window's connection.
    int SQL_EXE(const QString& sql, const store::SqlParams& params = {}) override {
        return query_.SQL_EXE(sql, params);
    }
    store::Look TABLE_CHK(const QString& name) { return query_.TABLE_CHK(name); }
    int GET_ID_SQL(const QString& table, bool reserve) { return query_.GET_ID_SQL(table, reserve); }
    int SQL_COUNT_2(const QString& sql, const store::SqlParams& params = {}) override {
        return query_.SQL_COUNT_2(sql, params);
    }
    std::unique_ptr<store::SqliteTable>& SQL_TABLE() override { return query_.SQL_TABLE; }
    store::QueryHelper& query() { return query_; }

    // Settings files in the settings folder.
    // One read of a settings file of the settings folder, for one use: an
    // action takes every key it needs from it.
    platform::SettingsRead settingsRead(const QString& fileName) const {
        return platform::SettingsRead::of(SettingsFolder + fileName);
    }
    // A choice of "PRINT.ixi" ("1" for on) for one print action: a read that
    // failed is said, and the action goes on with the choice off.
    bool printChoiceOn(const QString& key) const;

    int DIALOG_CALL(const QString& caption, const QString& message, const QString& yesCaption,
                    const QString& noCaption, int defaultNo) override;

    platform::LinesWrite SET2_KAKIDASI();
    platform::LinesWrite SEIKYUU_KAKIDASI();
    platform::LinesWrite COUNTER_KAKIDASI();
    platform::LinesWrite COMBO_KAKIDASI(QComboBox* box, const QString& path);

    // State the window's parts share; the tests read and set it.
    QString DocumentsFolder;
    QString SettingsFolder;
    QString DB_PATH;
    std::unique_ptr<store::SqliteDatabase> DB;
    int OS_MAJOR = 10, OS_MINOR = 0;
    int RUN_COUNTER = -2;
    bool CREATE_FLG = false;
    bool KIDOU_ERR = false;
    bool KIDOU_FLG = false;
    bool USED_LOCK = false;
    bool BUSY_LOCK = false;
    bool TEST_FLG = false;
    bool RIEKI_FLG = false;
    bool ZERO_PRN = false;
    bool RUI_FLG = false;
    int HASUU = 0;
    QImage LOGO;
    bool KAISI_NASI = false;
    bool SINKI_FLG = true;
    bool EDIT_FLG = false;
    // A bulk conversion of old slips runs: registrations and saves ask
    // nothing and tell no success, and saves take the 5 % rate; the slip's
    // computation shows no box, and a slip the save refuses (no customer
    // name, a rate its date refuses, a figure not computed) gets none.
    bool CONVERT_FLG = false;
    bool RENZOKU_FLG = false;
    bool NO_PRN_DIALOG = false;
    bool PIN = false;
    bool INS_MODE = true;
    // Slip rate and multiplier, scaled by 10,000 (800 = 8 %, 10800 = 1.08).
    qint64 ZEIRITU = 1000;
    qint64 ZEIKOMI_RITU = 11000;
    store::SetRec SetRec;

    // ---- Slip computation (mirusoka_compute.cpp) ----
    // Recomputes amounts, totals and tax from the grid and the header.
    void Keisan();
    // Totals of the last run (KINGAKU_KEI, KAZEI5 .. TAX10, ZEI_KEI, ...).
    // totals.totalsValid is false after a run that refused the rate: such
    // totals must not be saved or printed.
    SlipTotals totals;
    // Status bar layout: 0 normal, 1 with the per-rate taxes.
    void STATUSBAR_WIDTH(int mode);
    // Helpers of the layouts and other windows over the slip's fields.
    Money ZEIKIN2(Money amount) const { return mainwindow::ZEIKIN2(amount, ZEIRITU, HASUU); }
    Money GET_CYUMONN_KIN(const QString& kind);
    QString ZEIKIN() const { return mainwindow::ZEIKIN(totals); }
    QString KOMI() const { return mainwindow::KOMI(totals); }
    // ---- end of slip computation ----

    // ---- Category subtotals for printing (mirusoka_compute.cpp) ----
    // Some line of SG1 has a category mark.
    bool RUI_CHK();
    // SGD := SG1's rows with a "計" row after each category run; true.
    bool SYOKEI_MAKE();
    // What Form No. 2 prints in place of SG1 when the slip has categories.
    // Plain rows, not a hidden grid: the layouts draw from plain rows.
    SlipTable SGD;
    // ---- end of category subtotals ----

    // ---- Grid rows, cells, keys, drawing, fonts and widths (mirusoka_grid*.cpp) ----
    // Row tests on any grid of the slip's shape (captions in row 0).
    // The last row with text in columns 1.., 0 when none.
    static int END_GYO(const controls::StringGrid* grid);
    static int SG_GYOKAZU(const controls::StringGrid* grid);
    // The last row with text in columns 1 to 10.
    static int SG_KARA(const controls::StringGrid* grid);
    // Columns 1.. of the row are all empty.
    static bool KARA_CHK2(const controls::StringGrid* grid, int row);
    // LAST_GYO := the last used line of SG1 (0: none); ENDHANTEI also
    // stops at the caption row and tells whether a line is used.
    void End_Hantei();
    bool ENDHANTEI();
    int LAST_GYO = 0;

    // Row operations; none of them marks the slip as modified.
    void INS_SG1();
    void SG1_INSERT(int row);
    void DEL_SG1();

    // The grid's keys; true when the key was consumed.
    bool SG1KeyDown(QKeyEvent* event);

    // Line tools: numbering, indent, remove indent.
    void SpeedButton61Click();
    void SpeedButton62Click();
    void SpeedButton63Click();
    QToolButton *SpeedButton61 = nullptr, *SpeedButton62 = nullptr, *SpeedButton63 = nullptr;

    // Figures with the numeric editor's decimals; throws
    // std::invalid_argument for a text that is not a number.
    QString STR_COMMA(const QString& data) const override;
    void SG1DrawCell(QPainter& canvas, int col, int row, const QRect& rect, bool selected, bool fixed);
    // A cell's text as the slip grid and the parts grid show their columns.
    void drawColumnText(QPainter& canvas, int col, const QRect& rect, const QString& text) const override;

    // Colour commands and the colour dialog they use (false: cancelled).
    void SpeedButton2Click();
    void SpeedButton15Click();
    void SpeedButton17Click();
    std::function<bool(qint32& colour)> ColorDialog1;
    // Through ColorDialog1 when set, else Qt's colour dialog.
    bool chooseColour(qint32& colour) override;

    // Grid font size 9..20 (the design size is 9).
    int gridPointSize() const;
    // Sets the grid font's size only; callers change the row height.
    void setGridFont(int size);
    void N57Click();
    void N60Click();

    // Column widths: the default command and the two presets.
    void SpeedButton22Click();
    void N25Click();
    void N26Click();
    void N27Click();
    void N28Click();
    void FRESIZE();

    // One more row at the end, numbered with its index.
    void appendNumberedRow();
    // ---- end of grid ----

    // ---- In-place cell editors (mirusoka_editors.cpp) ----
    QFrame *EditP = nullptr, *NumP = nullptr;
    controls::TLeftEdit* Edit1 = nullptr;
    controls::TSaNumEdit* NumEdit1 = nullptr;
    // The editors' right-click menu.
    QMenu* PopupMenu2 = nullptr;
    // Opens the text / numeric editor over the grid's current cell.
    void INP_EDIT(int col, int row);
    void INP_NUMERIC(int col, int row);
    // Editor menu: insert and delete a line.
    void N13Click();
    void N14Click();
    // The wheel over a control of this window; true: taken by the window.
    bool FormMouseWheel(QWidget* over, int delta);
    // An editor's panel is visible.
    bool editShowing() const;
    bool numShowing() const;
    // ---- end of editors ----

    // ---- Header fields, clearing, tax controls (mirusoka_header.cpp, mirusoka_tax.cpp) ----
    QToolButton* SpeedButton11 = nullptr; // 白紙
    // Era name and year of the slip date, filled by GET_GENGO.
    QString GENGOU, GENGOU_NEN;
    // Clears the slip; asks first only when sender is the 白紙 button.
    void SpeedButton11Click(QObject* sender);
    // The empty slip of 白紙, dated date.
    // storedLines >= 0: a stored slip of that many lines is put in right
    // after, so the header fields and the line cells it fills are not
    // emptied on the way.
    void clearSlip(const QDate& date, int storedLines = -1);
    void KOKYAKU_CLEAR();
    // The tax mode: 0 外税, 1 内税, 2 非課税 (0 when none is selected).
    int taxMode() const;
    // Rate index 0/1/2 (5/8/10 %): the rate fields, the box and its colour.
    void setRateIndex(int index);
    void DTP1CloseUp();
    void ZEI_RITUCloseUp();
    // The tax-mode buttons' handlers, run when a click changed the mode.
    // SOTOZEIClick gives false when a question about the reduced-rate
    // lines was declined: the slip is to stay as it was.
    bool SOTOZEIClick();
    void RadioButton1Click();
    void HIKAZEIClick();
    // A click on a tax-mode button: its handler runs only when the click
    // changed the mode; a declined change puts the former mode back.
    void taxModeClicked();
    void IKKATUCloseUp();
    void ComboBox1CloseUp();
    // Toggles the non-taxable mark of the current line.
    void N59Click();
    void GET_GENGO();
    // ---- end of header ----

    // ---- Customer block and customer rows (mirusoka_customer.cpp) ----
    // The customer last read, or built from a sundry slip.
    store::KyakuRec KyakuRec;
    // Code of the customer registered last.
    QString NEW_KCODE;
    // Reads customer code into KyakuRec and the taxation box; with show
    // also the closing day, balances and opening-balance date.
    bool GET_KOKYAKU_READ_Rec(const QString& code, bool show);
    // Puts customer code into the customer block (the customer list's choice).
    void to_MIRUSOKA(const QString& code) override;
    // 顧客登録.
    void SpeedButton50Click();
    // Writes the customer block as row code (a new customer when empty).
    bool QKOKYAKU_TOUROKU(const QString& code);
    bool KOKYAKU_NOTIFY();
    // The code field's menu: new customer, make 諸口, move sundry slips.
    void N93Click();
    void N96Click();
    void N58Click();
    bool GET_KAISI_DATE();
    // The stored fiscal-year start (0 for none); nothing after the box of a
    // read that failed.
    std::optional<double> CALL_KAISI_DATE();
    // ---- end of customer ----

    // ---- Own slip number (mirusoka_own_number.cpp) ----
    // After a new slip was saved; false, after its notice, when the number
    // file could not be written or the number is at its largest.
    bool BANGOU_KOUSIN();
    void N98Click();
    void N99Click();
    bool BANGOU_CALL();
    // ---- end of own number ----

    // ---- Shutdown (mirusoka_shutdown.cpp) ----
    // Before the slip on screen is left (walking, closing, another
    // window's open): compares it with the stored slip and offers to save
    // it when it was changed. False when the user chose to save and the
    // slip was not saved (refused, failed, or declined at the overwrite
    // question): the leave stops and the slip stays marked as changed.
    bool offerSaveBeforeLeaving() override;
    // ---- end of shutdown ----

    // The application ends at the first activation without the closing
    // handler (failed start, or an installer was started).
    bool endsWithoutClosing() const { return terminating_; }
    // Ends the program at once: only the windows' destruction steps run (no
    // closing question, no settings files, no backup offer).
    void endAtOnce() { endApplication(); }
    // Ends the program after a command of the settings window that changed
    // nothing: once that window has closed, the database opens again and
    // the slip being written is offered for saving, as a close does; a
    // save that fails keeps the program running.
    void endOfferingSave() { endOfferingSave_ = true; }
#ifdef MIRUSOKA_TEST_HOOKS
    // A test's look at whether such an end is waiting.
    bool endsOfferingSave() const { return endOfferingSave_; }
#endif
    // Writes a backup archive of the settings folder (with the shared
    // database and parts lists) under the first of names no file has;
    // written gets the path taken. The connection must be closed.
    store::BackupResult ADD_COMP_FILES(const store::ArchiveNames& names, QString* written = nullptr);
    // The time backups are named by.
    std::function<QDateTime()> backupClock = [] { return QDateTime::currentDateTime(); };
    // Another running copy of the program holds the settings folder.
    bool otherCopiesRunning() const;
    // Runs work when no other copy holds the settings folder or uses a
    // database in it, while none can start in it; false, work not run, when
    // one does (named in other when it uses a database here).
    bool whileAlone(const std::function<void()>& work, store::RegisteredCopy* other = nullptr) const;
    // Runs work while no other copy is registered on the database at
    // databasePath, while none can register on it; false, work not run,
    // and that copy in other, when one is.
    bool whileSoleUser(const QString& databasePath, const std::function<void()>& work,
                       store::RegisteredCopy* other = nullptr) const;

    // ---- Update and proxy (mirusoka_update.cpp) ----
    // The update, registered by the program: the check at start (manual
    // false) or the download on demand (true); true when an installer was
    // started. Empty: there is no update.
    std::function<bool(bool manual)> runUpdate;
    // The proxy dialog, registered by the program.
    std::function<void()> runProxyDialog;
    void GO_DOWN_LOAD();
    void N3Click();  // grid menu: 最新版のダウンロード
    void N4Click();  // editor menu: 最新版のダウンロード
    void N11Click(); // editor menu: プロキシ設定
    // The banner over the middle of the grid, in a colour of its own.
    void showBanner(const QString& text, const QColor& background);
    // New text in the shown banner, its left edge kept.
    void setBannerText(const QString& text);
    void hideBanner();
    // Opens the connection on DB_PATH again after Q_DB_NIL.
    bool reopenDatabase();
    // The window was asked to close while the package came: it closes, with
    // its usual questions, once the start-up steps have run.
    void closeAfterUpdate();
    const QString& buildCode() const { return BUILD_NO; }
    // ---- end of update ----

    // How long the start-up checks wait for a database that another
    // installation holds (a long check or migration) before they fail.
    static inline int startupBusyWaitMs = 30000;
    // How long a start waits for the folder lock to finish or undo an
    // interrupted restore before it ends with a notice.
    static inline int unfinishedRestoreWaitMs = 30000;

    // Controls.
    controls::StringGrid* SG1 = nullptr;
    QLabel* MSG2 = nullptr;
    QTimer* Timer1 = nullptr;
    QLineEdit *KCODE = nullptr, *NAME1 = nullptr, *NAME2 = nullptr, *TITLE = nullptr, *Bangou = nullptr,
              *OLD_NUM = nullptr, *DATE_TXT = nullptr, *YUBIN = nullptr, *ADD1 = nullptr, *ADD2 = nullptr,
              *KTANTO = nullptr, *Tel = nullptr, *FAX = nullptr, *FURI = nullptr, *MAIL = nullptr,
              *SIMEBI = nullptr, *KAISIBI = nullptr, *TOTALKIN = nullptr, *KAKERITU = nullptr,
              *MARUME = nullptr;
    QComboBox *NameX = nullptr, *KEISYOU = nullptr, *Tanto = nullptr, *IKKATU = nullptr, *ComboBox1 = nullptr,
              *PRN_S = nullptr;
    // The tax rate, its box in the rate's colour.
    controls::ColourCombo* ZEI_RITU = nullptr;
    // Balances of the customer: carried, never shown or typed in.
    controls::TSaNumEdit *KZAN = nullptr, *SZAN = nullptr;
    QDateEdit *DTP1 = nullptr, *DTP5 = nullptr;
    QCheckBox *DATE_CHECK = nullptr, *NOUHIN = nullptr, *SEIKYUU = nullptr, *JURYOU = nullptr,
              *HIKAE = nullptr, *HATYUU = nullptr, *IRAI = nullptr, *NIGOU = nullptr, *A5 = nullptr,
              *Sunpou = nullptr;
    QRadioButton *SOTOZEI = nullptr, *UTIZEI = nullptr, *HIKAZEI = nullptr;
    QFrame *Shape1 = nullptr, *Shape2 = nullptr, *Shape4 = nullptr, *Shape5 = nullptr;
    QToolButton *SpeedButton50 = nullptr, *SpeedButton12 = nullptr, *SpeedButton31 = nullptr;
    std::array<QLabel*, 10> StatusBar1{};
    // Shortcuts of the hidden menu MainMenu1 and the hints of the
    // function-key labels, as SET2.ixi keeps them.
    MainMenuKeys menuKeys;
    std::array<QString, 12> stHints{}; // StaticText7 .. StaticText18
    // Grid font size from SET2.ixi (0: the design font).
    int gridFontSize = 0;

    // ---- Stored slips: load, navigate, compare, save, delete
    //      (mirusoka_load.cpp, mirusoka_storage.cpp) ----
    // The header last read; its num is where 前 and 次 start (0 before any).
    store::SlipHeader DataRec;
    // Reads one kvo1 row into DataRec and, with show, puts the slip header
    // and its customer block into the window. With lines, the slip's lines
    // are read too before anything on screen changes: a slip whose header or
    // lines cannot be read leaves the screen and DataRec as they were.
    bool GET_KVO1_READ_Rec(const QString& mode, const QString& num, const QString& where, bool show,
                           QVector<store::SlipLineCells>* lines = nullptr);
    void showSlipLines(const QVector<store::SlipLineCells>& lines);
    // The one way from the slip on screen to a stored slip (walking, and
    // every window that opens a slip); see SlipWindow.
    SlipLeave leaveForStoredSlip(const QString& mode, const QString& num) override;
    // 先頭, 前, 次, 最後.
    void SpeedButton40Click();
    void SpeedButton41Click();
    void SpeedButton42Click();
    void SpeedButton43Click();
    // The change check before leaving a stored slip: sets EDIT_FLG.
    void SYOGO() override;
    void SpeedButton5Click(); // 伝票登録
    // Why the slip cannot be saved as it stands: checks the customer name,
    // then recomputes the slip (at the 5 % rate in a bulk conversion) and
    // checks its totals. Each refusal shows its box, except in a bulk
    // conversion, which says why at its end; a figure the computation could
    // not take refuses only there (a person typing has seen its warning).
    enum class SaveRefusal { None, NoCustomerName, TotalsInvalid, NotComputed };
    SaveRefusal saveRefusal();
    // The save of a slip saveRefusal let pass: the overwrite question, the store.
    void saveChecked();
    void SpeedButton44Click(); // 削除
    void SpeedButton12Click(); // 新№
    // 新№ without its question: the slip on screen becomes a new one.
    void markSlipNew();
    void storedSlipDeleted(const QString& num) override;
    bool SET_SINKI_FLG() {
        SINKI_FLG = true;
        return true;
    }
    bool SET_EDIT() override {
        EDIT_FLG = true;
        return true;
    }
    bool CALL_EDIT() const override { return EDIT_FLG; }
    // How long a save or delete waits for another installation's
    // transaction on the file to end.
    static inline int saveBusyWaitMs = 5000;
    // The clock of the installations' lock a save takes (tests replace
    // its pause).
    static inline store::LockClock saveLockClock;
    // The database file lies outside the settings folder (a shared one).
    bool databaseIsShared() const;
    // ---- end of stored slips ----

    // ---- Printing and preview (mirusoka_print.cpp) ----
    // Makes the printer of each new window; tests install a fake one.
    using PrinterFactory = std::function<std::unique_ptr<platform::PrinterWrapper>()>;
    static PrinterFactory makePrinter;
    std::unique_ptr<platform::PrinterWrapper> printer;
    // Whether the last layout run printed or recorded nothing (1) or
    // something (0).
    int PRN_CANCEL = 1;
    // A receipt or an envelope preview is open (the preview's print button
    // then prints that, not the slip).
    int RYOSYUU_PREV = 0;
    int FUUTOU_PREV = 0;

    // The window as the preview window's "ROOT" sender: the pages of the
    // last preview of the slip, a receipt or an envelope.
    const preview::TPrintPreview& PP1() const override { return pp1_; }
    preview::TPrintPreview& PP1() { return pp1_; }
    preview::PrinterPageInfo pageInfo() const override;
    void printAgain() override;
    bool exportBlocked() const override { return FUUTOU_PREV == 1; }

    // The slip as the layouts read it; the caller has run Keisan,
    // ENDHANTEI and GET_GENGO.
    print::SlipSnapshot printSnapshot();

    // The 5-line layout on the printer and into PP1.
    void PRINTA4();
    void PP_PRINTA4();
    // The 7-line layout on the printer and into PP1.
    void PRINT7();
    void PP_PRINT7();
    // Form No. 2 of rows (SG1's, or SGD with the category subtotals); the
    // order kinds ticked as well follow in the chosen line layout.
    void PRINT_KVO(const SlipTable& rows);
    void PP_PRINT_KVO(const SlipTable& rows);
    // The 24- and 36-line layouts (the 36-line ones ask first).
    void PRINT24();
    void PP_PRINT24();
    void PRINT36();
    void PP_PRINT36();
    // What every layout run leaves behind: PRN_CANCEL, the A5 tick, the
    // error notice of a failed run.
    void applyLayoutResult(const print::LayoutResult& result);

    // Every layout the dispatch calls. One left empty does nothing
    // (PRN_CANCEL untouched).
    struct PrintLayouts {
        std::function<void()> PRINTA4, PP_PRINTA4, PRINT7, PP_PRINT7, PRINT24, PP_PRINT24, PRINT36,
            PP_PRINT36;
        // Form No. 2 of the rows given (SG1's or the subtotal rows SGD).
        std::function<void(const SlipTable&rows)> PRINT_KVO, PP_PRINT_KVO;
        std::function<void()> PRINT_RYOSYUU, PRINT_RYOSYUU_S, FUUTOU, FUUTOU3;
        // Record the receipt and the envelope into PP1.
        std::function<void()> PP_RYOSYUU, PP_FUUTOU;
    };
    PrintLayouts layouts;
    // A slip longer than its layout moves to Form No. 2 only once that
    // layout exists.
    bool formTwoAvailable() const { return bool(layouts.PRINT_KVO); }

    // 印刷 (also the function keys, the menu and continuous printing),
    // ﾌﾟﾚﾋﾞｭｰ, 領収証 and the right button on 領収証 and 封筒.
    void SpeedButton6Click();
    void SpeedButton30Click();
    void SpeedButton16Click();
    void SpeedButton16MouseUp();
    void SpeedButton18MouseUp();
    // ---- Envelopes and the postal label (mirusoka_envelopes.cpp) ----
    void setupEnvelopes();
    // 封筒: the honorific notice, the question, then the envelope chosen by
    // "[封筒長形３号]=".
    void SpeedButton18Click();
    // The envelope and the long No. 3 envelope on the printer and into PP1.
    void FUUTOU();
    void FUUTOU_PP();
    void FUUTOU3();
    void FUUTOU3_PP();
    // The postal label, after its item box (printer only).
    void YUBIN_PRN();
    // The request of every layout run: the folder, the dialog's parent, the
    // busy cursor once the printer is settled.
    print::PrintRequest runRequest();
    // The customer block as the envelopes and the label print it.
    print::Addressee envelopeAddressee() const;
    using EnvelopeRun = std::function<print::LayoutResult(platform::PrinterWrapper&, print::PageSink&,
                                                          const print::EnvelopeRequest&)>;
    void runEnvelope(bool toPreview, const EnvelopeRun& layout);
    // ---- end of envelopes ----

    // Shows the preview window over PP1 modally; tests replace it.
    static std::function<void(TMIRUSOKA&)> openPreviewWindow;

    // Prints and saves the slip once for every marked customer: "BOTH",
    // "DENP" (slip only) or "RYO" (receipt only).
    void RENZOKU_PRN(const QString& mode) override;
    QToolButton *SpeedButton6 = nullptr, *SpeedButton16 = nullptr, *SpeedButton30 = nullptr;
    // ---- end of printing ----

    // ---- Receipts (mirusoka_receipts.cpp) ----
    // The proviso typed in the last receipt's box, offered at the next.
    QString TADASIGAKI;
    // The receipt and the small receipt on the printer and into PP1, each
    // with its date question and proviso box.
    void PRINT_RYOSYUU();
    void PP_PRINT_RYOSYUU();
    void PRINT_RYOSYUU_S();
    void PP_PRINT_RYOSYUU_S();
    // ---- end of receipts ----

    // ---- Tool bar and window commands (mirusoka_commands.cpp) ----
    // The other windows of the program, one link each; src/app fills them.
    CustomerListLink customerList; // 顧客, double click on NAME1, continuous printing
    WindowLink kanaPalette;        // 50音
    WindowLink slipSearch;         // 検索
    WindowLink itemSearch;         // opened by the item editor
    PartsLink partsWindow;         // 部品, and the grid's and editors' parts
    WindowLink history;            // 顧客履歴; closed when a slip header is read
    SlipListLink slipList;         // 売上
    // The customer block's fields: what a list opened for this window
    // leaves in view.
    QList<const QWidget*> customerFields() const;
    // The slip's number, date and title, which the windows that add to the
    // slip or read about it leave in view besides the customer block.
    QList<const QWidget*> slipHeaderFields() const;
    // The check boxes of the slip kinds to print, which the customer list
    // leaves in view: a customer picked, the slip is printed.
    QList<const QWidget*> slipKindFields() const;
    // The grid's current line across the grid, on the screen (empty when
    // it is scrolled out of view).
    QRect currentLineOnScreen() const;
    // The slip grid's shown columns first to last, over its rows, on the
    // screen (empty when none is shown).
    QRect slipColumnsOnScreen(int first, int last) const;
    // Modal windows: the settings window, and the conversion window (true
    // when it loaded an older estimate into the slip).
    std::function<void()> runSettingsWindow;
    std::function<bool()> runConversionWindow;
    // Modeless windows that show this window again when they close.
    std::function<void()> openStatements;  // 請求
    std::function<void()> openSalesTally;  // 集計
    std::function<void()> openAnnualTally; // 年間

    // 封筒 (left button) and the postal label of the right button on 顧客;
    // empty until envelope and label printing exist.
    std::function<void()> printEnvelope;
    std::function<void()> printPostalLabel;

    void SpeedButton1Click();    // 設定
    void SpeedButton3Click();    // 変換
    void SpeedButton111Click();  // 請求
    void SpeedButton8Click();    // 集計
    void SpeedButton7Click();    // 年間
    void SpeedButton45Click();   // 売上
    void SpeedButton45MouseUp(); // 売上, right button
    void SpeedButton23Click();   // 部品
    void SpeedButton25Click();   // 顧客
    void NAME1DblClick();
    void SpeedButton38Click(); // 50音
    void SpeedButton28Click(); // 検索
    void SpeedButton26Click(); // 説明
    void SpeedButton31Click(); // 顧客履歴
    // The honorific and person lists' menu: 追加 and 削除 on the combo
    // that shows the focus colour, KEISYOU or Tanto (null: nothing happens).
    void listAdd(QComboBox* box);
    void listDelete(QComboBox* box);
    QMenu* ListMenu = nullptr;
    // Modifiers of the last key pressed in the window.
    Qt::KeyboardModifiers KEY_SHIFT;
    // ---- end of tool bar and window commands ----

    // ---- Function-key bar and the shortcut menu (mirusoka_fkeys.cpp) ----
    QFrame* P2 = nullptr;
    std::array<QLabel*, 12> slotLabels{}; // StaticText7 .. StaticText18
    QMenu* PopupMenu13 = nullptr;
    // The slot whose label was last released with the right button.
    quint8 FKEY_SLOT = 0;
    // Gives slot (1..12) the function key of virtual key vk (0x70..0x7B),
    // or takes its key away for 0.
    void MENU_ITEM(int slot, int vk);
    // Runs the command of a slot label / of MainMenu1's item.
    void slotClick(int slot);
    void menuItemClick(int item);
    // Mark-up of the current row; empty until mark-up pricing exists.
    std::function<void()> markUpCurrentRow;
    // ---- end of function-key bar ----

    // ---- Row clipboard, drag and drop, list sorts (mirusoka_clipboard.cpp) ----
    // Grid menu: 行複写, 行貼り付け, ドラッグモード.
    void N5Click();
    void N6Click();
    void N40Click();
    // Editor menu: 行複写, 行貼り付け, セルコピー, セル貼り付け, セル削除,
    // タイトルへコピー, ドラッグモード; the menu's opening.
    void N15Click();
    void N7Click();
    void N9Click();
    void N12Click();
    void N61Click();
    void N41Click();
    void PopupMenu5Popup();
    QAction* N61 = nullptr;
    // The grid's right-click menu.
    QMenu* PopupMenu1 = nullptr;
    // Drag modes: while one is on, a left press on that control drags the
    // current line out.
    bool SG1DragAuto = false, Edit1DragAuto = false, NumEdit1DragAuto = false;
    bool anyDragModeOn() const override { return SG1DragAuto || Edit1DragAuto || NumEdit1DragAuto; }
    // What the parts window does once a line was dropped on it.
    void dragModesOff() override { SG1DragAuto = Edit1DragAuto = NumEdit1DragAuto = false; }
    // A drop at pos, in the grid's own coordinates (caption row included).
    void SG1DragDrop(const QPoint& pos);
    // The parts grid's current part into the slip's current line.
    void SG2_to_SG1();
    // The cells the parts grid's current part gives a slip line (slip
    // column and text): item, tax mark, shape, unit as they are, price and
    // cost through KAZU_CHECK; none without a parts grid.
    LineCells currentPartCells() const;
    // Cells of which none holds more than blanks: a part that puts nothing
    // into the slip.
    static bool holdsNothing(const LineCells& cells);
    // ---- end of row clipboard ----

    // ---- Mark-up pricing (mirusoka_markup.cpp) ----
    // The current row's price from its cost (掛率 command, function keys).
    void N24Click();
    void KAKERITU_ALL();
    QToolButton* KAKERITU_IKATU = nullptr;
    // ---- end of mark-up pricing ----

    // ---- Postal-code lookup (mirusoka_postal.cpp) ----
    bool ZIP_FOUND = false;
    // The pick list over several hits, shown modally; registered by the
    // program (empty: several hits show nothing).
    std::function<void(const QList<store::ZipEntry>& hits)> openPostalPicker;
    // ---- end of postal-code lookup ----

    // ---- What other windows ask of this one (mirusoka_services.cpp) ----
    bool isSlipWindowShown() const override;
    QRect slipWindowFrame() const override;
    void activateSlipWindow() override;
    QFont slipGridFont() const override;
    int slipRowHeight() const override;
    QFont nameFieldFont() const override;
    QString slipCaption(int col) const override;
    int slipColumnWidth(int col) const override;
    bool shapeColumnShown() const override;
    void setShapeColumnShown(bool shown) override;
    platform::PrinterWrapper& sharedPrinter() override { return *printer; }
    bool a5Ticked() const override;
    void tickA5() override;
    QString customerCode() const override;
    QString customerName() const override;
    void clearCustomerCode() override;
    void takePostalEntry(const QString& code, const QString& address) override;
    QString slipNumberText() const override;
    void addSlipLine(const LineCells& cells) override;
    bool partToSlip(bool insertLine) override;
    QString currentLineCell(int col) const override;
    void hideCellEditors() override;
    bool pinMode() const override { return PIN; }
    void setPinMode(bool on) override { PIN = on; }
    bool insertMode() const override { return INS_MODE; }
    void setInsertMode(bool on) override { INS_MODE = on; }
    QString itemEditorText() const override;
    void focusSlipGrid() override;
    void focusCustomerName() override;
    // ---- end of services ----

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // -- Creation, settings files, state
    // Creation (run by the constructor) and the first activation.
    void FormCreate();
    // Settings and list files of the main window.
    void SET2_YOMIKOMI(const platform::SettingsRead& set2);
    void SEIKYUU_YOMIKOMI();
    void COMBO_YOMIKOMI(QComboBox* box, const QString& path);
    // Where what the window holds of its settings and list files came
    // from, each read of the start added: read, or standing in for a read
    // that failed, which is then not written back at closing. The lists by
    // the box that holds them.
    platform::ReadOrigin set2From_;
    platform::ReadOrigin seikyuuFrom_;
    platform::ReadOrigin counterFrom_;
    QHash<const QComboBox*, platform::ReadOrigin> listsFrom_;
    // "PRINT.ixi" as the start read it: its captions and flags, and the
    // first activation's tax mode and rounding; let go once those are made.
    platform::SettingsRead startPrint_;
    // Tax rate of the slip date.
    void SET_ZEIRITU();
    void DTP1Change();
    // Update check: reads the run counter, then runs the update.
    bool HTTP_UPDATE(bool manual);
    QString BUILD_NO;

    // -- Slip computation
    // The last run met a reduced-rate line (the layouts mark such slips).
    bool KEIGEN_FLG = false;
    int KIRISUTE_CALL() const { return HASUU; }

    // -- Grid rows, cells, keys, drawing, fonts and widths
    // Grid events.
    bool SG1SelectCell(int col, int row);
    void SG1MouseUp();
    void SG1RowMoved(int from, int to);
    // The grid received focus or its current cell moved while focused:
    // the editor of the current column opens.
    void SG1FocusedCell();
    // A numeric cell that does not hold a number is emptied (with the
    // amounts that depend on it) and the slip recomputed.
    void SG1CellChanged(int col, int row);
    QToolButton *SpeedButton2 = nullptr, *SpeedButton15 = nullptr, *SpeedButton17 = nullptr;
    // The grid font's size, which the other windows' grids that follow it
    // take too.
    void FONT_SIZE(int size);
    // Column widths.
    // Width of a slip-grid column at creation and after the default command.
    static int SG1DesignWidth(int col, bool kindColumn, bool shapeShown);
    // The widths "SET2.ixi" keeps, from the start's read of it.
    void SET_SG1_COL_WIDTH(const platform::SettingsRead& set2);
    void SunpouClick();
    void SpeedButton24Click();
    void FormResize();
    bool fresizeRunning = false;
    QToolButton *SpeedButton22 = nullptr, *SpeedButton24 = nullptr;
    // The grid's width from its visible columns, once the window is up.
    void fitSG1Width();
    // Creation of the grid's handlers and buttons (with the window).
    void buildSlipGrid(QWidget* central);

    // -- In-place cell editors
    void Edit1Change();
    void NumEdit1Change();
    void Edit1Exit();
    void NumEdit1Exit();
    // Key handlers: true when the key was consumed.
    bool Edit1KeyDown(QKeyEvent* event);
    void Edit1KeyUp(QKeyEvent* event);
    bool NumEdit1KeyDown(QKeyEvent* event);
    void FormDeactivate();
    bool NameXKeyDown(QKeyEvent* event);
    // Alt in the item or shape editor: the item search is made on first
    // use, searches again when it is already up, and is shown.
    void openItemSearch();
    // Creation of the panels, editors and their menu (with the window).
    void buildCellEditors(QWidget* central);
    // Re-opens whichever editor shows on the current cell.
    void reopenShowingEditor();
    // Opens the editor of the current cell's column, which takes the focus;
    // a number cell entered has its value selected.
    void openCellEditor();
    // The same without the selection: the editor follows the current cell
    // wherever it moved while the editor had the focus.
    void showCellEditor();
    // Makes a cell current and gives the grid the focus.
    void moveToCell(int col, int row);
    // Hides an editor's panel. When the window's focus was inside it, the
    // grid takes the focus back (its focused cell re-opens the editor), so
    // that the focus never wanders on to another control.
    void hideEditorPanel(QFrame* panel);
    // The editor whose panel hid while it held the focus: when the grid's
    // focused cell re-opens it on the same cell, its caret and selection
    // come back as they were, so typing goes on where it stopped.
    struct ParkedEditor {
        QWidget* editor = nullptr;
        QPoint cell;
        int cursor = 0, selectionStart = -1, selectionLength = 0;
        bool allSelected = false;
    };
    void resumeParkedEditor(const ParkedEditor& parked);
    // Up, Down, Page Up and Page Down re-open the same kind of editor on
    // another line; true when the key was one of them.
    bool moveEditorLine(int key, void (TMIRUSOKA::*open)(int, int));

    // -- Header fields, clearing, tax controls
    controls::TCompoString* CompoString1 = nullptr; // reading of NAME1
    // Default tax mode of the layout settings: 0 外税, 1 内税, 2 非課税, -1 none.
    static int layoutTaxMode(const platform::SettingsRead& print);
    // The same from a read of its own of "PRINT.ixi".
    int layoutTaxMode() const;
    // Rounding of the layout settings' "[HASUU_CHK]=": 0, 1 or 2.
    static int layoutRounding(const platform::SettingsRead& print);
    // Selects that tax mode (外税 when none) and rounding, once a read of
    // "PRINT.ixi" that failed has been said.
    void applyLayoutTaxDefaults(const platform::SettingsRead& print);
    QString ZEIRITU_CHK() const;
    void ZEI_RITUChange();
    // The date control set to date, with the date's text and rate.
    void setSlipDate(const QDate& date);

    // -- Customer block and customer rows
    // The taxation of KyakuRec just read, and with show its terms.
    void takeCustomer(bool show);
    // Closing day, balances and opening-balance date of KyakuRec; false
    // when it has no opening date (the date fields are then left alone).
    bool showCustomerTerms();
    QMenu* KcodeMenu = nullptr;

    // -- Own slip number
    void BANGOU_CALL_ORG();
    // The same with the prefix of a read of "PRINT.ixi" already made.
    void BANGOU_CALL_ORG(const platform::SettingsRead& print);
    QMenu* OldNumMenu = nullptr;

    // -- Shutdown
    // The closing questions, the settings and list files and the backup
    // offer; false: the user chose not to close.
    bool FormClose();
    // The settings and list files the close writes, every one it can; those
    // it could not are named in one notice, each with why.
    void writeClosingFiles();
    // The closing backup of the settings folder, with its notices; the
    // connection is closed afterwards.
    void closingBackup();
    // The settings folder lies in the program-files folder
    // ($programfiles); such a folder is backed up into the documents.
    bool settingsInProgramFiles() const;
    bool backupToDocuments() const;
    // Every other window closes for good (the program ends).
    void closeOtherWindows();

    // -- Controls
    QLabel* Label7 = nullptr;

    // -- Stored slips
    // The stored header as re-read by the change check.
    store::SlipHeader DataRec2;
    bool SYOGO_GET_KVO1_READ_Rec(const QString& num);
    bool SYOGO_GET_KVO2_READ_Rec(const QString& num);
    // Saves the slip on screen; number is the stored slip's number text
    // (ignored for a new slip). Reports every failure itself.
    bool QTOUROKU(const QString& number);
    // The screen as a stored slip would hold it (KCODE empty counts as 999).
    store::SlipHeader screenHeader() const;
    // Grid rows 1 .. END_GYO(SG1), columns 1 to 11.
    QVector<store::SlipLineCells> screenLines() const;
    QToolButton *SpeedButton5 = nullptr, *SpeedButton40 = nullptr, *SpeedButton41 = nullptr,
                *SpeedButton42 = nullptr, *SpeedButton43 = nullptr, *SpeedButton44 = nullptr;

    // -- Printing and preview
    // SG1's cells, captions included, as plain rows.
    SlipTable SG1Table();

    // -- Tool bar and window commands
    void SpeedButton25MouseUp();
    // The window's key preview; true when the key was consumed.
    bool FormKeyDown(QObject* receiver, QKeyEvent* event);
    // Enter that the focused control left alone; true when consumed.
    bool enterMovesFocus(QKeyEvent* event);
    // The tool-bar button of a caption (null when there is none).
    QToolButton* toolButton(const QString& caption) const;

    // -- Function-key bar and the shortcut menu
    QLabel* StaticText1 = nullptr;
    // Labels show the hints of stHints.
    void showSlotHints();

    // -- Row clipboard, drag and drop, list sorts
    // Editor menu: 行複写.
    void N16Click();
    // The clipboard's comma text into the current line; from the editor
    // menu the showing editor is re-placed.
    void pasteLine(bool reopenEditor);
    void SG1StartDrag();
    void SG1EndDrag();
    // The parts grid's current part into the slip at the drop row; false
    // (and the slip as it was) for an empty part.
    bool DRAG_DROP(controls::StringGrid* grid, int row);
    // The text when it reads as a non-zero number, else empty.
    static QString KAZU_CHECK(const QString& text);
    // The column-width preset commands, as the grid and editor menus carry them.
    void addWidthPresetItems(QMenu* menu);
    // Creation of the grid menu and the drag and drop handlers.
    void buildRowClipboard();

    // -- Mark-up pricing
    // 掛率一括: every row.
    void KAKERITU_IKATUClick();
    // Creation of the button and the fields' handlers (with the window).
    void setupMarkup();

    // -- Postal-code lookup
    // Enter in YUBIN fills ADD1 from the dictionary; Enter in ADD1 fills
    // YUBIN. True when the key was consumed.
    bool YUBINKeyDown(QKeyEvent* event);
    bool ADD1KeyDown(QKeyEvent* event);
    // Forward lookup of code in the named dictionary file.
    void YUBIN_IN(const QString& fileName, const QString& code);
    // One reverse search over a dictionary already read; sets ZIP_FOUND
    // on a hit.
    void YUBIN_OUT(const store::ZipDictionary& dictionary, const QString& key);
    void setupPostalLookup();

    // Figures show two decimals (else three), as the numeric editor takes them.
    bool showsTwoDecimals() const;
    // Every link to another window.
    QList<const WindowLink*> windowLinks() const;
    // The parts window's grid; null while there is none.
    controls::StringGrid* partsGrid() const;
    void buildControls();
    // The smallest window that still shows every header field, the status
    // panels and a few lines whole.
    void setReadableMinimum();
    // The status panels' widths in their current layout, in a bar room
    // pixels wide (by default the bar's own width once it is shown).
    StatusWidths statusWidthsNow(int room = -1) const;
    StatusLayout statusLayout_ = StatusLayout::Start;
    struct MeasuredStatus {
        QFont font;
        int dpi = 0;
        StatusWidths widths{};
    };
    // statusPanelWidths per layout, with the font it was measured in.
    mutable std::array<std::optional<MeasuredStatus>, 3> measuredStatus_;
    void setupHeaderHandlers();
    void setupTaxHandlers();
    void setupCustomerCommands();
    void setupOwnNumberCommands();

    void setupStorageHandlers();
    void setupPrinting();
    void setupReceipts();
    void runReceipt(bool small, bool toPreview);
    void setupCommands();
    void buildFunctionKeyBar();
    // Print, preview and print again of the slip: their checks and
    // questions around the one routing decision.
    void printSlip(print::SlipSender sender);
    print::SlipRouteInput slipRouteInput(print::SlipSender sender) const;
    // The kind boxes in kind-code order.
    std::array<bool, 6> kindsTicked() const;
    // "日付なし" is not ticked, or the user prints without a date.
    bool confirmNoDate();
    // Form No. 2 from SG1 or, with categories, from SGD.
    void runFormTwo(const std::function<void(const SlipTable&)>& layout);
    void runLayout(const std::function<void()>& layout);
    // The printer or preview routine of a line layout.
    const std::function<void()>& slipLayout(print::SlipRouteLayout layout, bool preview) const;
    using SlipLayoutRun = std::function<print::LayoutResult(platform::PrinterWrapper&, print::PageSink&,
                                                            const print::LayoutRequest&)>;
    // Runs a slip layout on the printer or into PP1 and takes its result.
    void runSlipLayout(bool toPreview, const SlipLayoutRun& layout);
    print::LayoutRequest layoutRequest(bool toPreview);
    print::LayoutResult runOnSink(bool toPreview, bool appending, const print::LayoutRequest& request,
                                  const SlipLayoutRun& layout);
    // Any layout run on the printer or into PP1 (appending to its pages).
    using SinkRun = std::function<print::LayoutResult(platform::PrinterWrapper&, print::PageSink&)>;
    print::LayoutResult runOnSink(bool toPreview, bool appending, const SinkRun& run);
    void runFormTwoLayout(bool toPreview, const SlipTable& rows);
    // The line layout of a 伝票行数 item, without its question.
    static SlipLayoutRun lineLayoutOf(int prnS);
    // The 36-line question by tax mode; false: nothing is printed.
    bool confirmThirtySixLines();
    void openRootPreview(int& flag, const std::function<void()>& record);
    // A layout run failed since continuous printing last looked.
    bool layoutFailed_ = false;
    // Refuses entering the taxation box once the slip has a customer code.
    bool IKKATUEnter();
    void FormDestroy();
    void failStart() { KIDOU_ERR = true; }
    // True, having said why and failed the start, while a restore's journal
    // or staging stands in the settings folder, or the look for them could
    // not tell.
    bool restoreLeftStands();
    bool openDatabase(const platform::SettingsRead& network);
    bool probeDatabase();
    bool checkDatabase();
    void setupControls();
    void SlipReadTest();
    void showNetworkBanner();
    void endApplication();
    bool openConnection(const QString& path, bool busyTimeout,
                        store::OpenMode mode = store::OpenMode::CreateIfMissing);
    // The start-up checks wait for a busy database; afterwards the usual
    // time-out applies again.
    void waitForBusyDatabase(bool on);
    // text, then the database file and the cause on lines of their own.
    QString withDatabaseCause(const QString& text, const QString& cause) const;

    store::QueryHelper query_;
    std::unique_ptr<store::UsedFolderLock> usedLock_;
    bool networkDatabase_ = false;
    // The share was not reached and the person chose this computer's own
    // database: the share is named no more once that database serves.
    bool forgetShare_ = false;
    // Why the last openConnection failed, as it failed (what the file layer
    // refused then), in the words of the notices.
    QString openCause_;
    bool terminating_ = false;
    bool activating_ = false;
    // A command of the settings window ended the program having changed
    // nothing (endOfferingSave).
    bool endOfferingSave_ = false;
    // Keisan's notices let events run; a change they cause must not start
    // a second run inside the first.
    bool inKeisan_ = false;
    // The tax mode when a tax-mode button was last pressed: the click that
    // follows the press compares the mode with it (-1: no press seen).
    int taxModeAtPress_ = -1;
    // Restyling the rate box is slow: while a slip is replaced on screen its
    // colour waits for the last rate.
    DeferredCall rateColour_{[this] { ZEI_RITUChange(); }};
    // The emptied slip and the one read are computed once, when all of it
    // is on screen.
    DeferredCall keisanCall_{[this] { Keisan(); }};
    // The grid is being given the focus while an editor's panel hides: its
    // focused cell opens no editor until the panels are placed again.
    bool parkingFocus_ = false;
    ParkedEditor parked_;
    preview::TPrintPreview pp1_{[this] { return pageInfo(); }};
};

// The slip grid's hint, cleared while the update runs.
inline const QString kGridHint = QStringLiteral("マウス右ボタンクリックでサブメニュー、セルサイズ変更可");

} // namespace mainwindow
