#pragma once
// The settings window "各種設定": every setting of "PRINT.ixi" on its tabs,
// saved with 登録 (the old file kept in "PRINT.BAK" until the new one is in
// place), five named profiles, and the class names of the parts catalogue.
// Made anew for each use, shown modally and released. Its boxes are the
// working copy; PrintSettings is what they hold.
#include "lookup/parts_files.h"
#include "maintenance/data_maintenance.h"
#include "maintenance/print_settings.h"
#include "maintenance/settings_files.h"
#include "platform/settings_read.h"
#include "store/archive_members.h"
#include "store/backup.h"
#include "store/lock_directory.h"

#include <QDialog>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QVBoxLayout;
class QToolButton;

namespace mainwindow {
class SlipWindow;
}

namespace maintenance {

// What the settings window changes on the main window at once, and what it
// asks of it besides the services every window has.
struct SettingsLinks {
    // Row 0 of the slip grid, columns 5, 6, 7, 9 and 11.
    std::function<void(int col, const QString& caption)> slipCaption;
    // The caption of slip-kind box 1 .. 6 (納品書 .. 見積依頼書).
    std::function<void(int kind, const QString& caption)> kindCaption;
    // The profit ratio instead of the cost ratio, with column 11's caption.
    std::function<void(bool profit)> profitRatio;
    // The stored fiscal-year start as a day number, 0 when none; nothing
    // when it could not be read, which the read's own box has said.
    std::function<std::optional<double>()> fiscalYearStart;
    // The main window found no fiscal-year start.
    std::function<bool()> fiscalYearMissing;
    // A fiscal-year start was registered.
    std::function<void()> fiscalYearRegistered;
    // Closes the database connection every window borrows.
    std::function<void()> closeDatabase;
    // Writes a backup archive of the settings folder under the first of
    // the names no file has (the database closed), its path into written
    // when given; a failed copy of shared files was reported by name.
    std::function<store::BackupResult(const store::ArchiveNames& names, QString* written)> writeBackup;
    // Lets the logo picture go before its file may be replaced.
    std::function<void()> releaseLogo;
    // Another running copy of the program uses the settings folder.
    std::function<bool()> otherCopiesRunning;
    // Runs work when no other copy uses the settings folder or a database
    // in it, while none can start in it; false, work not run, when one does
    // (named in other when it uses a database here). Empty: work runs.
    WhileAlone whileAlone;
    // Runs work while no other copy is registered on the database at a
    // path, while none can register on it. Empty: work runs.
    WhileSoleUser whileSoleUser;
    // Ends the program. dataChanged: at once, without the main window's
    // closing steps; otherwise the slip being written is offered for saving
    // first, as a close does.
    std::function<void(bool dataChanged)> endProgram;
};

// A box that shows a colour (red in the low byte) and reports presses.
class ColourBox;

class TSetHanyou : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kOwnerTag = "SET";

    TSetHanyou(mainwindow::SlipWindow& main, SettingsLinks links, QWidget* parent = nullptr);
    ~TSetHanyou() override;

    // Makes the window, shows it modally and releases it; true when a
    // class-name list was rewritten meanwhile.
    static bool run(mainwindow::SlipWindow& main, const SettingsLinks& links);

    // ---- state
    QString SettingsFolder;
    // "" when "NETWORK.ixi" could not be read: no class-name list is read
    // or written then.
    QString PartsFolder;
    bool ACTIVATE_FLG = true;
    bool KAISI_NASI = false;
    int SELECT_BTN = 0;
    int OLD_SELECT_BTN = 0;
    bool BUMON_HENKOU = false;
    // Set once a restore ends the program: closing leaves the main window hidden.
    bool END_FLG = false;
    // The class-name list in the editor: 0 departments, 1 .. 20 categories, 99 none.
    int BUMON_NO = 99;

    // ---- the boxes and what they hold
    QWidget* control(Box box) const { return boxes_[static_cast<size_t>(box)]; }
    PrintSettings screen() const;
    void showSettings(const PrintSettings& settings);

    // ---- the file
    // Reads the boxes from a file of the settings folder, then the captions
    // and ratio of the main window follow.
    void YOMIKOMI(const QString& fileName);
    // The clear values, and the main window's default captions.
    void ALL_CLEAR();
    enum class Written { Yes, Refused, Failed };
    // Writes the boxes to path (a file of the settings folder). "PRINT.ixi"
    // gives the main window its captions; every name but a scratch name
    // runs the save completion.
    Written SET_TOUROKU(const QString& path);
    // Cleans the backup suffix (telling the user when it removed anything).
    bool F_NAME_CHK();

    // ---- life cycle and commands
    void FormActivate();
    void SpeedButton4Click();  // 戻る
    void SpeedButton16Click(); // 登録
    void SpeedButton25Click(); // WebSite
    // The profile slot buttons 設定１ .. 設定５.
    void SBClick(int slot);
    // Offers to store the screen into the current slot; false when the
    // screen holds text the file cannot hold (the user was told).
    bool SET_BTN_SELECT();
    void unreadProfileNotice(const QString& path, const QString& cause);
    void HENKOU_CHK();
    bool SET_INI_WRITE();

    // ---- editors
    // The colour editor of a colour box, with its question.
    void pickColour(Box box);
    // 固定文字フォント, データ文字フォント, 数値フォント.
    void pickFontWithSize(Box name, Box size);
    // A font-name box of the company block.
    void pickFontName(Box name);
    // The logo and the receipt pattern file boxes.
    void pickPicture(Box file);
    // The labels that empty the logo or the pattern file, after a question.
    void Label91Click();
    void Label46Click();
    // The one-of-three groups and the A5 boxes, after a click on box.
    void exclusiveClick(Box box);

    // ---- fiscal year and the database as a whole
    void SpeedButton20Click(); // 会計年度設定登録ボタン
    void SpeedButton22Click(); // 初期化
    void SpeedButton23Click(); // リストア
    // 1 restored, 0 the file dialog was cancelled, -1 declined or failed.
    int RESTORE();
    // The backup file dialog on a folder; false: cancelled.
    std::function<bool(const QString& folder, QString& path)> OpenDialog1;

    // ---- class-name lists
    void SpeedButton2Click(); // 大分類
    void BUMONClick(int n);   // 小分類 n
    void SpeedButton3Click(); // 閉じる
    // Writes the list in the editor when it changed; false when it changed
    // and could not be written (the user was told; the list stays).
    bool BUMON_KAKIDASI();
    void BUMON_YOMIKOMI();

    // ---- what the tests replace
    SettingsWriter writer = writeSettingsFile;
    store::LockClock lockClock;
    // The time the backups are named by.
    std::function<QDateTime()> backupClock = [] { return QDateTime::currentDateTime(); };
    // The colour dialog on a colour value; false: cancelled.
    std::function<bool(qint32& colour)> ColorDialog1;
    // The font dialog on face and size; false: cancelled.
    std::function<bool(QString& face, int& size)> FontDialog1;
    // The picture dialog on a file path; false: cancelled.
    std::function<bool(QString& path)> OpenPictureDialog1;

    // ---- controls
    QTabWidget* PageControl1 = nullptr;
    QToolButton *SpeedButton4 = nullptr, *SpeedButton16 = nullptr, *SpeedButton25 = nullptr,
                *SpeedButton22 = nullptr, *SpeedButton23 = nullptr, *SpeedButton20 = nullptr;
    std::array<QToolButton*, kProfileSlots> SB{};
    QToolButton *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;
    std::array<QToolButton*, 20> BUMON{};
    QPlainTextEdit* BUMON_MEMO = nullptr;
    QDateEdit* DTP_BEGIN = nullptr;
    QLineEdit *DTP_TXT = nullptr, *DTP_END = nullptr;
    QLabel *Label91 = nullptr, *Label46 = nullptr;

    // The tab captions, in order.
    static const QStringList& tabCaptions();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void buildToolBar();
    void buildProfileBar();
    void buildTabs();
    QWidget* buildCompanyTab();
    QWidget* buildCaptionsTab();
    QWidget* buildClassNamesTab();
    QWidget* buildFontsTab();
    QWidget* buildFramesTab();
    QWidget* buildReceiptsTab();
    QWidget* buildOtherTab();
    // The control of a box, made once, by its kind.
    QWidget* makeBox(Box box);
    // A row of a box with its label.
    QWidget* labelled(Box box, const QString& caption = QString());
    // A titled group of boxes with their labels, added to page.
    QVBoxLayout* addGroup(QVBoxLayout* page, const QString& title, std::initializer_list<Box> boxes);
    // A colour box with the button that edits it.
    QWidget* colourButton(Box box);
    void bindEditors();
    void showFiscalYear(const QDate& start);
    // Applies the size of "SET.ixi" at creation.
    void readWindowSize();
    // The captions of the main window from the boxes (columns only when a
    // box holds text, with onlySet), and the ratio.
    void applyCaptions(bool onlySet);
    // Selects the slot at the first activation.
    void selectFirstSlot();
    void pressSlot(int slot);
    // What SET_TOUROKU ran after writing (also for a failed write).
    void saveCompletion(const QString& path, const platform::LinesWrite& write);
    // 登録's backup and write of "PRINT.ixi" (also the closing save).
    void savePrintFile();
    // Refuses the screen when a box holds text the file cannot hold.
    bool screenRefused();
    // The list of the class-name editor as the memo holds it.
    QStringList memo() const;
    void captionsFromMemo();
    bool enterMovesFocus(QKeyEvent* event);
    // ColorDialog1 when set, else Qt's colour dialog.
    bool runColourDialog(qint32& colour);
    // FontDialog1 when set, else the font dialog of Qt or the desktop.
    bool runFontDialog(QString& face, int& points);
    // The backup of "_init_" or "_restore_" in "BACKUP/", under a name no
    // file has (its path into written when given); false when it failed
    // (nothing of it is left).
    bool writeMaintenanceBackup(const QString& kind, QString* written = nullptr);
    // The closing notice of a command that ends the program (none when
    // empty: it was said already), then the end; changed: the command
    // changed the data.
    void endWith(const QString& notice, bool changed);
    // The databases a restore may replace as the folders stand: this
    // folder's own, the one in use and the one "NETWORK.ixi" names.
    QStringList databasesInReach() const;
    // Runs work while no other copy uses the settings folder or any of
    // databases; otherwise, work not run, the notice naming that copy for
    // action ("リストア", "初期化").
    QString otherCopyNotice(const QStringList& databases, const QString& action,
                            const std::function<void()>& work) const;
    // The "net_" members of a restore and what becomes of them.
    struct NetworkCopy {
        QList<store::ArchiveMember> members;
        bool wanted = false;       // copied into the share in use
        bool removeCopies = false; // left out of the settings folder
    };
    // The questions about the "net_" members, asked before anything is
    // replaced, and only where they go back: into the share in use, when
    // networkPath, "[NETWORK]=" of the "NETWORK.ixi" the folder will hold,
    // names it. Otherwise the person is told that they stay, and where.
    NetworkCopy askNetworkCopy(const QStringList& members, const QString& databaseInUse,
                               const QString& networkPath);
    bool ask(const QString& question);
    void warn(const QString& message);
    void notice(const QString& message);

    mainwindow::SlipWindow& main_;
    SettingsLinks links_;
    std::array<QWidget*, kBoxCount> boxes_{};
    bool closing_ = false;
    // The class-name list whose last write failed: a save of the settings
    // does not write it out again, the person having been told once; a
    // click on the list's buttons tries again.
    int unsavedList_ = -1;
    // The restore under way changed the folder.
    bool restoreChanged_ = false;
    // Where what the window holds came from. The boxes: the settings file
    // last read into them (a clearing the person asked for stands for
    // nothing). The memo: the class-name list last read into it. "SET.ixi"
    // as read when the window was made. What stands in for a read that
    // failed is never written over a file; the person is told.
    platform::ReadOrigin screenFrom_;
    platform::ReadOrigin memoFrom_;
    // "NETWORK.ixi" as read when the window was made: the parts folder and
    // the share a restore reaches come from it.
    platform::SettingsRead network_;
    QByteArray setFile_;
    platform::ReadOrigin setFileFrom_;
    // The notice of a file left unwritten, target, because the boxes stand
    // in for a read that failed.
    QString unreadScreenNotice(const QString& target) const;
    // The restore's last notice said that it failed and that the program
    // ends: its close does not say it again.
    bool restoreEndSaid_ = false;
};

} // namespace maintenance
