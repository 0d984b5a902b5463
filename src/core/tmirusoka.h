#pragma once
// The main window: one slip at a time, its header controls and line grid,
// the database connection every other window borrows, and start-up.
#include "store/lock_directory.h"
#include "store/query_helpers.h"
#include "store/schema.h"

#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class QToolButton;

namespace controls {
class StringGrid;
}

namespace core {

class TMIRUSOKA : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kAppTitle = "MIRUSOKA請求書2020";

    explicit TMIRUSOKA(QWidget* parent = nullptr);
    ~TMIRUSOKA() override;

    // Creation (run by the constructor) and the first activation.
    void FormCreate();
    void FormActivate();
    void Timer1Timer();

    // The connection other windows borrow (null after Q_DB_NIL).
    store::SqliteDatabase* DB_CALL() const { return DB.get(); }
    QString CALL_DB_PATH() const { return DB_PATH; }
    QString CALL_MYDOC_PATH() const { return SettingsFolder; }
    bool Q_DB_NIL();

    // Query helpers over the window's connection.
    int SQL_EXE(const QString& sql, const store::SqlParams& params = {}) {
        return query_.SQL_EXE(sql, params);
    }
    bool TABLE_CHK(const QString& name) { return query_.TABLE_CHK(name); }
    int GET_ID_SQL(const QString& table, bool reserve) { return query_.GET_ID_SQL(table, reserve); }
    int SQL_COUNT_2(const QString& sql, const store::SqlParams& params = {}) {
        return query_.SQL_COUNT_2(sql, params);
    }
    std::unique_ptr<store::SqliteTable>& SQL_TABLE() { return query_.SQL_TABLE; }
    store::QueryHelper& query() { return query_; }

    // Settings files in the settings folder.
    QString INI_IN(const QString& fileName, const QString& key) const;
    QString INI_IN_KIDOU_PATH(const QString& fileName, const QString& key) const;

    int DIALOG_CALL(const QString& caption, const QString& message, const QString& yesCaption,
                    const QString& noCaption, int defaultNo);

    // Settings and list files of the main window.
    void SET2_YOMIKOMI();
    bool SET2_KAKIDASI();
    void SEIKYUU_YOMIKOMI();
    bool SEIKYUU_KAKIDASI();
    bool COUNTER_KAKIDASI();
    void COMBO_YOMIKOMI(QComboBox* box, const QString& path);
    bool COMBO_KAKIDASI(QComboBox* box, const QString& path);

    // Tax rate of the slip date.
    void SET_ZEIRITU();
    void DTP1Change();

    // Update check: makes no network call yet; reads the run counter.
    bool HTTP_UPDATE(bool manual);

    // State (public so that other windows and tests read it as the
    // original's published fields were read).
    QString DocumentsFolder;
    QString SettingsFolder;
    QString DB_PATH;
    std::unique_ptr<store::SqliteDatabase> DB;
    QString BUILD_NO;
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
    // ---- end of slip computation ----

    // ---- Grid rows, cells, keys, drawing, fonts and widths (mirusoka_grid*.cpp) ----
    // ---- end of grid ----

    // ---- In-place cell editors (mirusoka_editors.cpp) ----
    // ---- end of editors ----

    // ---- Header fields, clearing, tax controls (mirusoka_header.cpp, mirusoka_tax.cpp) ----
    // ---- end of header ----

    // The application ends at the first activation without the closing
    // handler (failed start, or an installer was started).
    bool endsWithoutClosing() const { return terminating_; }

    // Controls.
    controls::StringGrid* SG1 = nullptr;
    QLabel* MSG2 = nullptr;
    QTimer* Timer1 = nullptr;
    QLineEdit *KCODE = nullptr, *NAME1 = nullptr, *NAME2 = nullptr, *TITLE = nullptr, *Bangou = nullptr,
              *OLD_NUM = nullptr, *DATE_TXT = nullptr, *YUBIN = nullptr, *ADD1 = nullptr, *ADD2 = nullptr,
              *KTANTO = nullptr, *Tel = nullptr, *FAX = nullptr, *FURI = nullptr, *MAIL = nullptr,
              *SIMEBI = nullptr, *KZAN = nullptr, *SZAN = nullptr, *KAISIBI = nullptr, *TOTALKIN = nullptr,
              *KAKERITU = nullptr, *MARUME = nullptr;
    QComboBox *NameX = nullptr, *KEISYOU = nullptr, *Tanto = nullptr, *IKKATU = nullptr, *ZEI_RITU = nullptr,
              *ComboBox1 = nullptr, *PRN_S = nullptr;
    QDateEdit *DTP1 = nullptr, *DTP5 = nullptr;
    QCheckBox *DATE_CHECK = nullptr, *NOUHIN = nullptr, *SEIKYUU = nullptr, *JURYOU = nullptr,
              *HIKAE = nullptr, *HATYUU = nullptr, *IRAI = nullptr, *NIGOU = nullptr, *A5 = nullptr,
              *Sunpou = nullptr;
    QRadioButton *SOTOZEI = nullptr, *UTIZEI = nullptr, *HIKAZEI = nullptr;
    QLabel* Label7 = nullptr;
    QFrame *Shape1 = nullptr, *Shape2 = nullptr, *Shape4 = nullptr, *Shape5 = nullptr;
    QToolButton *SpeedButton50 = nullptr, *SpeedButton12 = nullptr, *SpeedButton31 = nullptr;
    std::array<QLabel*, 10> StatusBar1{};
    // Function-key assignment and label hints kept from SET2.ixi until
    // the function-key bar uses them.
    std::array<int, 12> fkeyItem{};    // -1: key not assigned
    std::array<QString, 12> stHints{}; // StaticText7 .. StaticText18
    // Grid font size from SET2.ixi (0: the design font).
    int gridFontSize = 0;
    // Loads one stored slip by number, recomputes it and tells whether its
    // stored net total still agrees. Set once slip loading and computation
    // are wired; without it the start-up read test is not offered.
    std::function<bool(int num, const QString& storedNet)> readTestCheck;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void FormDestroy();
    void failStart() { KIDOU_ERR = true; }
    bool openDatabase();
    bool probeDatabase();
    void setupControls();
    void SlipReadTest();
    void showNetworkBanner();
    void endApplication();
    bool openConnection(const QString& path, bool busyTimeout);

    store::QueryHelper query_;
    bool terminating_ = false;
    bool activating_ = false;
};

// The main window of this run (null before it is created).
TMIRUSOKA* mainWindow();

} // namespace core
