// Start-up of the main window: folders, the settings-folder lock, the
// steps of the start in their order, the controls, and the first
// activation. The database's opening and checks are in
// mirusoka_start_database.cpp, the settle of a cut-off restore's notices in
// mirusoka_start_settle.cpp.
#include "controls/string_grid.h"
#include "controls/tfdlg.h"
#include "controls/window_state.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/start_settle.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/picture_format.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "print/logo.h"
#include "store/backup.h"
#include "store/folder_swap.h"
#include "store/schema.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <sqlite3.h>

namespace mainwindow {
namespace {

// A copy that cannot register beside its database: no other copy's restore
// or initialisation would wait for it.
const QString kUnregisteredDatabase =
    QStringLiteral("データベースのフォルダに、この『 MIRUSOKA請求書 』の使用中の登録ができませんでした。");
const QString kUnregisteredRisk = QStringLiteral(
    "登録がないまま伝票を保存すると、他の『 MIRUSOKA請求書 』のリストアや初期化で失われるおそれがあります。");

// The oldest SQLite this program's statements were written for.
constexpr int kMinimumSqliteVersion = 3008000;

} // namespace

TMIRUSOKA::TMIRUSOKA(QWidget* parent) : QMainWindow(parent), query_([this] { return DB.get(); }) {
    buildControls();
    setupHeaderHandlers();
    setupTaxHandlers();
    setupCustomerCommands();
    setupOwnNumberCommands();
    setupStorageHandlers();
    setupPrinting();
    setupCommands();
    buildFunctionKeyBar();
    setupMarkup();
    setupPostalLookup();
    platform::registerOwnerWindow(QString(), this);
    FormCreate();
}

TMIRUSOKA::~TMIRUSOKA() {
    // The controls outlive this object by a moment (the widget base deletes
    // them), and the focus leaving them then must not reach handlers that
    // use the window's members.
    qDeleteAll(findChildren<FunctionFilter*>());
    FormDestroy();
}


int TMIRUSOKA::DIALOG_CALL(const QString& caption, const QString& message, const QString& yesCaption,
                           const QString& noCaption, int defaultNo) {
    return controls::DIALOG_CALL(caption, message, yesCaption, noCaption, defaultNo);
}

void TMIRUSOKA::FormCreate() {
    // The folders. Nothing is written in the settings folder before the
    // recovery of a cut-off restore has run: a file written now could be
    // one the restore moved, and its journal would no longer agree.
    DocumentsFolder = platform::documentsFolder();
    SettingsFolder = platform::settingsFolder();
    const bool folderReady = platform::forceDirectories(SettingsFolder);
    RUN_COUNTER = -2;
    QDir::setCurrent(SettingsFolder);

    // An older backup folder in the documents gets this edition's name.
    const QString newBackup = DocumentsFolder + QStringLiteral("MIRUSOKA請求書2020バックアップ");
    const QString oldBackup = DocumentsFolder + QStringLiteral("MIRUSOKA請求書2014バックアップ");
    // Renamed only where both looks could tell: a new folder that could not
    // be looked at may be there, and is never taken for missing.
    const platform::Found<platform::FolderIdentity> newThere = platform::folderIdentity(newBackup);
    const platform::Found<platform::FolderIdentity> oldThere = platform::folderIdentity(oldBackup);
    for (const auto& [look, path] : {std::pair{&newThere, &newBackup}, std::pair{&oldThere, &oldBackup}})
        if (look->failed())
            platform::showNotice(platform::cannotTellLine(
                QStringLiteral("フォルダ [ ") + *path + QStringLiteral(" ]"), look->cause()));
    if (newThere.absent() && oldThere.found() && QDir().rename(oldBackup, newBackup)) {
        platform::beep();
        platform::showNotice(
            QStringLiteral("マイドキュメントにある『 MIRUSOKA請求書2014バックアップ 』 フォルダは\r\n\r\n"
                           "フォルダ名を『 MIRUSOKA請求書2020バックアップ 』 に変更しました。"));
    }

    // The start flags, then what this program needs to run at all: a
    // supported system, a recent enough SQLite, and its settings folder.
    KIDOU_FLG = true;
    CREATE_FLG = true;
    KIDOU_ERR = false;
    EDIT_FLG = false;
    if (OS_MAJOR < 5 || (OS_MAJOR == 5 && OS_MINOR < 1)) {
        platform::showNotice(QStringLiteral("このバージョンのWindowsでは動作しません。\r\n\r\n"
                                            "Windows 8, 7, Vista, XP をご使用ください。"));
        failStart();
        return;
    }
    BUILD_NO = QStringLiteral("5030");
    setWindowTitle(windowTitle() + QStringLiteral(" 2020/04/15_A"));
    if (sqlite3_libversion_number() < kMinimumSqliteVersion) {
        platform::showNotice(QStringLiteral("「sqlite3.dll」が見つかりませんでした。\r\n\r\n終了します。"));
        failStart();
        return;
    }
    if (!folderReady) {
        platform::showNotice(QStringLiteral("設定フォルダ [ ") + SettingsFolder +
                             QStringLiteral(" ] を作成できませんでした。\r\n\r\n終了します。"));
        failStart();
        return;
    }

    // A restore a crash interrupted is finished or undone first, under the
    // folder lock a restore's swap takes: no swap is under way meanwhile,
    // and of two copies starting at once one recovers while the other
    // waits, whatever other copies are registered (one that died on
    // another computer counts as running for minutes). What the recovery
    // cannot vouch for stays as it is, for a person to look at: the notice
    // names it. When the lock does not come in time, the start ends while
    // anything of the restore stands, having changed nothing.
    usedLock_ = std::make_unique<store::UsedFolderLock>(SettingsFolder);
    QString blocking;
    store::SwapShareStop share;
    store::SwapRecovery recovered = store::SwapRecovery::Nothing;
    const bool recoveryRan = usedLock_->whileLocked(
        [&] {
            store::SwapSettled settledNow;
            recovered = store::recoverSwap(
                SettingsFolder, &blocking, &share,
                [&](const store::SwapShareStop& s) { return askRestoreSide(SettingsFolder, s); },
                &settledNow);
            // Told under the lock, so that of two starts one tells it, and
            // forgotten as it is told: a start cut off before it tells it
            // next time, one cut off once the person saw it never again.
            // Only what this settling did, or an earlier start's settling
            // it did not tell.
            if (recovered == store::SwapRecovery::Stuck || recovered == store::SwapRecovery::Unread) return;
            QString unforgotten;
            if (const auto settled = store::takeSettledRestore(SettingsFolder, settledNow, &unforgotten))
                showSettledRestore(SettingsFolder, *settled);
            if (!unforgotten.isEmpty()) showUnforgottenRecord(SettingsFolder, unforgotten);
        },
        unfinishedRestoreWaitMs);
    if (!recoveryRan && restoreLeftStands()) return;
    if (recovered == store::SwapRecovery::Unread) {
        showUnreadRestoreLook(blocking);
        failStart();
        return;
    }
    if (recovered == store::SwapRecovery::Stuck) {
        showStuckRestore(SettingsFolder, blocking, share);
        failStart();
        return;
    }

    // The settings-folder lock, held for the whole run; declined, the start
    // ends. A restore's swap cannot begin once this copy has joined. A copy
    // that could not register has said so, and ends: no restore or
    // initialisation of another copy would know of it.
    USED_LOCK = false;
    const store::UsedLockResult locked = usedLock_->take();
    if (locked == store::UsedLockResult::Declined || locked == store::UsedLockResult::Unregistered) {
        failStart();
        return;
    }
    USED_LOCK = true;

    // While a restore's journal or staging folder stands (one that another
    // copy's restore left meanwhile), the database and "NETWORK.ixi" may lie
    // aside: nothing is read, opened, made or written, and the start ends.
    if (restoreLeftStands()) return;
    // Only now the preview hand-over file is emptied and the folders of
    // backups and page exports made.
    platform::setWaitCursor();
    platform::writeLinesCp932(SettingsFolder + "PREV_SENDER.ixi", {QStringLiteral("[]=")});
    platform::OpenFolder(SettingsFolder).makeFolder(QStringLiteral("BACKUP"));
    platform::OpenFolder(SettingsFolder).makeFolder(QStringLiteral("MetaFile"));
    // What writes cut off by a crash left (the writer's own temporaries,
    // no longer held) goes, here and (below) in a shared database's folder;
    // so do the copies and archives of backups cut off, where backups go.
    platform::removeWriteLeftovers(SettingsFolder);
    store::removeEndedLocks(SettingsFolder);
    store::removeBackupLeftovers(SettingsFolder + QStringLiteral("BACKUP/"));
    if (backupToDocuments())
        store::removeBackupLeftovers(store::closingBackupFolder(SettingsFolder, DocumentsFolder, true));
    platform::restoreCursor();

    // The database, its checks, then the controls that read it. A database
    // in another folder learns of this copy too: no other copy replaces or
    // empties it while this one runs. The share and the parts folder come
    // from one read of "NETWORK.ixi".
    const platform::SettingsRead network =
        platform::SettingsRead::of(SettingsFolder + QStringLiteral("NETWORK.ixi"));
    if (!openDatabase(network)) return;
    QString unregistered;
    if (!usedLock_->joinDatabase(DB_PATH, &unregistered)) {
        platform::showNotice(kUnregisteredDatabase + QStringLiteral("\r\n\r\n") + unregistered +
                             QStringLiteral("\r\n\r\n") + kUnregisteredRisk +
                             QStringLiteral("\r\n\r\n終了します。"));
        failStart();
        return;
    }
    const QString shareFolder = platform::folderOf(DB_PATH);
    if (shareFolder != SettingsFolder) {
        platform::removeWriteLeftovers(shareFolder);
        store::removeEndedLocks(shareFolder);
    }
    // The parts folder another folder holds is written by the program too
    // (the parts lists, a restore's copies of them).
    const QString partsPath =
        forgetShare_ ? QString() : network.value(QStringLiteral("[BUHIN_PATH]=")).trimmed();
    const QString partsFolder = partsPath.isEmpty() ? QString() : platform::withTrailingSlash(partsPath);
    if (!partsFolder.isEmpty() && partsFolder != SettingsFolder && partsFolder != shareFolder) {
        platform::removeWriteLeftovers(partsFolder);
        store::removeEndedLocks(partsFolder);
    }
    // What is not the program's own under a name it reads or backs up is
    // not read, written through or backed up: the person learns which,
    // once, by the rule and in the words of the backup's notice.
    // A folder that could not be listed names nothing here: the backup and
    // the readers that meet it say why.
    QList<platform::ForeignEntry> foreign =
        store::foreignMembers({SettingsFolder, DB_PATH, partsPath}).valueOrDefaults({});
    QStringList folders{SettingsFolder};
    if (shareFolder != SettingsFolder) folders << shareFolder;
    for (const QString& folder : folders)
        for (const platform::ForeignEntry& e : platform::foreignProgramFiles(folder).valueOrDefaults({}))
            if (!std::any_of(foreign.cbegin(), foreign.cend(),
                             [&e](const platform::ForeignEntry& f) { return f.path == e.path; }))
                foreign << e;
    if (!foreign.isEmpty()) platform::showNotice(platform::foreignFilesNotice(foreign));
    if (!probeDatabase()) return;
    // Only now does this computer's own database serve in the share's
    // place: a person who declined to initialise a new one keeps the share
    // named for the next start.
    if (forgetShare_) platform::removeFileOf(SettingsFolder + QStringLiteral("NETWORK.ixi"));
    setupControls();
    CREATE_FLG = false;
}

void TMIRUSOKA::setupControls() {
    // Captions and flags from the layout settings, and at the first
    // activation the new slip's tax mode and rounding: all from this one
    // read, whose failure is said before its defaults make anything.
    startPrint_ = platform::SettingsRead::of(SettingsFolder + QStringLiteral("PRINT.ixi"));
    const platform::SettingsRead& printIxi = startPrint_;
    printIxi.tellUnread();
    RIEKI_FLG = printIxi.value(QStringLiteral("[利益率]=")) == QStringLiteral("1");
    ZERO_PRN = printIxi.value(QStringLiteral("[ゼロ印字]=")) == QStringLiteral("1");
    const std::pair<QCheckBox*, const char*> kinds[] = {{NOUHIN, "[納品書]="}, {SEIKYUU, "[請求書]="},
                                                        {JURYOU, "[受領書]="}, {HIKAE, "[伝票控]="},
                                                        {HATYUU, "[注文書]="}, {IRAI, "[見積依頼書]="}};
    for (const auto& [box, key] : kinds) {
        const QString caption = printIxi.value(QString::fromUtf8(key));
        if (!caption.isEmpty()) box->setText(caption);
    }

    // Lists and the window's own settings.
    // A list that could not be looked at is read as the list (and kept
    // from being written over when that read fails), never replaced by the
    // older one.
    const platform::Found<bool> keisyou = platform::isOwnFile(SettingsFolder + QStringLiteral("KEISYOU.LST"));
    const QString keisyouFile =
        !keisyou.found() || keisyou.value() ? QStringLiteral("KEISYOU.LST") : QStringLiteral("Joken.LST");
    COMBO_YOMIKOMI(KEISYOU, SettingsFolder + keisyouFile);
    // The window's layout, font size and column widths from one read.
    const platform::SettingsRead set2 =
        platform::SettingsRead::of(SettingsFolder + QStringLiteral("SET2.ixi"));
    SET2_YOMIKOMI(set2);
    SEIKYUU_YOMIKOMI();

    // A new, empty slip with numbered lines; the text editor's panel
    // starts yellow (opening it applies the focus colour).
    SINKI_FLG = true;
    QPalette editPanel = EditP->palette();
    editPanel.setColor(QPalette::Window, QColor(Qt::yellow));
    EditP->setPalette(editPanel);
    SG1->setRowCount(31);
    for (int r = 1; r <= 30; ++r)
        SG1->setCells(0, r, QString::number(r));

    // The window font is set to 12 pixels, so no scaling is needed.

    // The grid: its place, captions (renamed by the layout settings) and column widths.
    SG1->setGeometry(15, 264, 980, 380);
    auto captionOr = [&](const char* key, const QString& fallback) {
        return printIxi.valueOr(QString::fromUtf8(key), fallback);
    };
    const QString captions[12] = {QStringLiteral("№"),
                                  QStringLiteral("類"),
                                  captionOr("[品名の変更]=", QStringLiteral("品名")),
                                  QString(),
                                  captionOr("[形状]=", QStringLiteral("形状・寸法")),
                                  QStringLiteral("数量"),
                                  QStringLiteral("単位"),
                                  QStringLiteral("単価"),
                                  QStringLiteral("原単価"),
                                  QStringLiteral("金額"),
                                  QStringLiteral("原価計"),
                                  RIEKI_FLG ? QStringLiteral("利益率") : QStringLiteral("原価率")};
    for (int c = 0; c < 12; ++c)
        SG1->setCells(c, 0, captions[c]);
    RUI_FLG = printIxi.value(QStringLiteral("[RUI_CHK]=")) == QStringLiteral("1");
    for (int c = 0; c < 12; ++c)
        SG1->setColWidth(c, SG1DesignWidth(c, RUI_FLG, Sunpou->isChecked()));
    const std::pair<int, const char*> overrides[] = {
        {5, "[数量]="}, {6, "[単位]="}, {7, "[単価]="}, {9, "[金額]="}};
    for (const auto& [col, key] : overrides) {
        const QString v = printIxi.value(QString::fromUtf8(key));
        if (!v.isEmpty()) SG1->setCells(col, 0, v);
    }
    SG1->setCurrentCell(2, 1);

    // The staff list, and the logo the layouts print when its file is there.
    COMBO_YOMIKOMI(Tanto, SettingsFolder + QStringLiteral("Tanto.LST"));
    LOGO = print::loadLogo(SettingsFolder, printIxi.value(QStringLiteral("[ロゴ]=")));

    // Status bar: today, the title, the build.
    StatusBar1[1]->setText(platform::statusBarDate(QDate::currentDate()));
    StatusBar1[3]->setText(QString::fromUtf8(kAppTitle));
    StatusBar1[4]->setText(QStringLiteral("Build ") + BUILD_NO);
    StatusBar1[5]->setText(QStringLiteral("2020/04/15_A"));

    // Today's date and its tax rate.
    DTP1->setDate(QDate::currentDate());
    DTP1Change();
    DTP5->setDate(QDate::currentDate());
    SET_ZEIRITU();

    // The frame round the total, sized to its caption.
    Label7->move(Label7->x(), 9);
    Label7->adjustSize();
    Shape4->setGeometry(Label7->x() - 7, Label7->y() - 5, Label7->width() + 14, Label7->height() + 10);
    TOTALKIN->move(Label7->x() + Label7->width() + 6, Shape4->y());

    // The banner lives inside the grid.
    MSG2->setParent(SG1);
    MSG2->hide();

    // The grid's font size, when the settings hold one the grid can show.
    const QString sizeText = set2.value(QStringLiteral("[SG_FONT_SIZE]="));
    if (!sizeText.isEmpty()) {
        bool ok = false;
        int size = sizeText.trimmed().toInt(&ok);
        if (!ok) size = 9;
        if (size >= 9 && size <= 20) {
            setGridFont(size);
            SG1->setDefaultRowHeight(SG1->defaultRowHeight() + (size - 9));
            FONT_SIZE(size);
        }
    }

    // The column widths the user left last time.
    SET_SG1_COL_WIDTH(set2);

    setReadableMinimum();
}

void TMIRUSOKA::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TMIRUSOKA::endApplication() {
    terminating_ = true;
    KIDOU_FLG = true;
    QTimer::singleShot(0, this, [this] { close(); });
}

void TMIRUSOKA::FormActivate() {
    if (terminating_ || activating_) return;
    if (CREATE_FLG || KIDOU_ERR) {
        endApplication();
        return;
    }
    if (!KIDOU_FLG) return;
    activating_ = true;

    // Tax mode and rounding defaults of the layout settings, as the start
    // read them.
    applyLayoutTaxDefaults(startPrint_);

    // The window fitted to the screen's work area, the database named in
    // the title when it is not this folder's own, the cursor in the name.
    KIDOU_FLG = false;
    if (SG1->colWidth(1) < 1 && RUI_FLG) SG1->setColWidth(1, 20);
    const QString dbFolder = platform::folderOf(DB_PATH);
    if (dbFolder != SettingsFolder)
        setWindowTitle(windowTitle() + QStringLiteral("　接続先 = [ ") + dbFolder + QStringLiteral(" ]"));
    if (const QScreen* screen = this->screen()) {
        const QRect work = screen->availableGeometry();
        QRect g = frameGeometry();
        int top = g.top(), left = g.left(), h = height(), w = width();
        if (g.height() > work.height()) {
            h = work.height() - (g.height() - height());
            top = 0;
        }
        if (g.width() > work.width()) {
            w = work.width() - (g.width() - width());
            left = 0;
        }
        if (top < 10) top = 0;
        if (left < 10) left = 0;
        resize(w, h);
        move(left, top);
        controls::keepFrameInWorkAreaWhenFramed(this);
    }
    FormResize();
    NAME1->setFocus();

    // Per-rate tax columns an older database lacks are added now.
    waitForBusyDatabase(true);
    const bool migrated = store::ZEI_8_CHK(query_);
    waitForBusyDatabase(false);
    if (!migrated) {
        failStart();
        activating_ = false;
        endApplication();
        return;
    }

    // The one-time read test of every slip, until it has run once.
    // A mark that could not be looked at leaves the test to a later start.
    const platform::Found<bool> tested = platform::isOwnFile(SettingsFolder + QStringLiteral("KIDOU_CHK"));
    if (tested.found() && !tested.value()) SlipReadTest();

    // Update check; the hint of the grid is off while it runs.
    TEST_FLG = false;
    SG1->setToolTip(QString());
    if (HTTP_UPDATE(false)) {
        // An installer was started: end without the closing questions.
        activating_ = false;
        endApplication();
        return;
    }
    SG1->setToolTip(kGridHint);

    // The next number of the own numbering, shown beside the slip number.
    BANGOU_CALL_ORG(startPrint_);
    startPrint_ = platform::SettingsRead();

    // No fiscal year yet: the settings window asks for it. Otherwise a
    // shared database is announced by the banner.
    if (KAISI_NASI)
        SpeedButton1Click();
    else if (platform::isOwnFile(SettingsFolder + QStringLiteral("NETWORK.ixi")).valueOrDefaults(false))
        showNetworkBanner();

    // The date as the slip shows it.
    DATE_TXT->setText(platform::formatDateTime(QStringLiteral("yyyy年MM月dd日"), DTP1->date().startOfDay()));
    activating_ = false;
}

void TMIRUSOKA::showNetworkBanner() {
    showBanner(QStringLiteral("　ネットワークデータに接続しています。　"), Qt::red);
    Timer1->start();
}

void TMIRUSOKA::Timer1Timer() {
    Timer1->stop();
    MSG2->hide();
}

void TMIRUSOKA::SlipReadTest() {
    const int n = SQL_COUNT_2(QStringLiteral("SELECT num FROM kvo1"));
    if (n <= 0) return;
    const QString marker = SettingsFolder + QStringLiteral("KIDOU_CHK");
    if (!platform::askYesNo(QStringLiteral("伝票の読込みテストを行います。\r\n\r\n処理件数は [ ") +
                            QString::number(n) + QStringLiteral(" ]件です"))) {
        if (platform::askYesNo(QStringLiteral("テストは行わない。")))
            platform::writeLinesCp932(marker, {QString()});
        return;
    }
    TEST_FLG = true;
    int counter = 1;
    bool reported = false;
    // The slip as loaded recomputes to the net total it was stored with.
    auto compare = [&] {
        if (totals.ZEINUKI_KEI != DataRec.zeinuki) {
            reported = true;
            platform::showNotice(QStringLiteral("伝票№[ ") + Bangou->text() +
                                 QStringLiteral(" ]のデータに誤りがあります。"));
        }
    };
    try {
        SpeedButton40Click();
        compare();
        for (int i = 1; i < n; ++i) {
            SpeedButton42Click();
            platform::processMessages();
            ++counter;
            compare();
        }
        platform::writeLinesCp932(marker, {QString()});
        SpeedButton11Click(nullptr);
        if (!reported)
            platform::showNotice(
                QStringLiteral("全ての読込みを完了しました。\r\n\r\n異常は見つかりませんでした。"));
    } catch (const std::exception&) {
        platform::showNotice(QStringLiteral("[ ") + QString::number(counter) +
                             QStringLiteral(" ]枚目の伝票でエラーが発生しました。"));
    }
    TEST_FLG = false;
}

void TMIRUSOKA::FormDestroy() {
    if (usedLock_) usedLock_->release();
    usedLock_.reset();
    USED_LOCK = false;
    if (BUSY_LOCK && !platform::openFolderOf(DB_PATH).removeEmptyFolder(QStringLiteral("__BUSY__")))
        platform::beep();
    BUSY_LOCK = false;
    query_.SQL_TABLE.reset();
    DB.reset();
    LOGO = QImage();
}

} // namespace mainwindow
