#pragma once
// The data conversion window "データ変換": folders on the left, the plain
// files of the chosen folder on the right. Its menus read files of the
// older generation into the slip or convert them in bulk, take over old
// settings and parts lists, and move the data into a shared folder.
#include "maintenance/conversion_files.h"
#include "maintenance/slip_import.h"
#include "platform/settings_read.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class QFileSystemModel;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeView;
class QTreeWidget;

namespace mainwindow {
class SlipWindow;
}

namespace maintenance {

class TFSHELL : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kOwnerTag = "FSHELL";

    TFSHELL(mainwindow::SlipWindow& main, SlipImportTarget& target, QWidget* parent = nullptr);
    ~TFSHELL() override;

    // Made at the screen's top left, shown modally and released; true when
    // an estimate was read into the slip.
    static bool run(mainwindow::SlipWindow& main, SlipImportTarget& target);

    // ---- state
    bool KIDOU_FLG = true;
    bool MITUMORI_FLG = false;
    QString SettingsFolder;
    QString DatabasePath;
    // "" when "NETWORK.ixi" could not be read: no command works on the
    // parts lists then.
    QString PartsFolder;
    std::array<int, 4> columnWidths{};

    // ---- browsing
    // Selects folder in the tree; the file list shows its files.
    void selectFolder(const QString& folder);
    // The folder the file list shows ("" when none), without a trailing "/".
    QString listedFolder() const;
    // The names listed and those selected, in list order.
    QStringList listedFiles() const;
    QStringList selectedFiles() const;
    void selectFiles(const QStringList& names);
    void FormActivate();
    void TV1Click();
    void N10Click(); // 最新の情報に更新
    void N2Click();  // 選択を解除する。
    // The three "全て選択する" commands.
    enum class Kind { OldSlips, Settings, PartsLists };
    void selectAll(Kind kind);

    // ---- old slips and estimates
    void readOneSlip();     // MIRUSOKA請求書のデータを新規伝票に読み込む。
    void readOneEstimate(); // MIRUSOKA見積書のデータを新規伝票に読み込む。
    // The two bulk conversions.
    void bulkConvert(bool withCodes);
    // Converts the files (full paths) in bulk; false when an error ended it.
    bool GO_CONVERT(const QStringList& files, bool withCodes);
    void N13Click(); // 旧MIRUSOKA請求書のデータを全て変換する。

    // ---- settings and parts lists
    void settingsConvert();
    void N4Click(); // 部門・部品データをコンバートする。
    // Copies the files (full paths) under their converted names.
    void GO_SET_CONVERT(const QStringList& files);
    void BUHIN_BUMON_HENKAN(const QStringList& files);

    // ---- network path
    void N6Click();    // ネットワークPATHの設定 (部品データは共有しない)
    void N8Click();    // ネットワークPATHの設定 (部品データも共有する)
    void N7Click();    // ネットワークPATHの削除
    void PATH1Click(); // 現在のデータをコピーする。 (部品データは除く)
    void PATH2Click(); // 現在のデータをコピーする。 (部品データも含む)

    // ---- controls
    QToolButton* SpeedButton4 = nullptr;
    std::array<QLabel*, 3> SB{}; // the value panels of SB1 .. SB3
    QSplitter* splitter = nullptr;
    QFileSystemModel* folders = nullptr;
    QTreeView* TV1 = nullptr;
    QTreeWidget* LV1 = nullptr;
    QMenu* PopupMenu1 = nullptr; // the file list's
    QMenu* PopupMenu2 = nullptr; // the folder tree's

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void buildMenus();
    void readGeometry();
    bool FSHELL_INI_WRITE();
    void fillFileList();
    // The selection's checks of the single reads: exactly one file.
    QString oneSelected();
    // The selected files a conversion takes (full paths), after the notices
    // of no selection, none taken, or foreign files left out; empty when
    // the conversion does not go on.
    QStringList selectedOfKind(const std::function<FileTaken(const QString&)>& taken,
                               const QString& foreignNotice);
    // The network path commands' common steps.
    // True where the parts folder is known; else says why not.
    bool partsFolderKnown();
    void setNetworkPath(bool shareParts);
    void copyData(bool withParts);
    // Answers and notices of this window.
    bool ask(const QString& question, bool defaultNo = false);
    void notice(const QString& message);

    mainwindow::SlipWindow& main_;
    SlipImportTarget& target_;
    // "NETWORK.ixi" and "FSHELL.ixi" as the window read them as it opened.
    platform::SettingsRead network_;
    platform::SettingsRead geometry_;
    QString listed_;
    bool closing_ = false;
};

} // namespace maintenance
