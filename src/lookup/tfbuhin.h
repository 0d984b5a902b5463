#pragma once
// The parts window: 20 departments of 20 categories, each pair a parts list
// in the parts folder shown in the parts grid; a list is written when the
// user switches away from it. Made once and kept; closing it hides it.
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "store/lock_directory.h"

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QPoint;
class QToolButton;
class QFrame;

namespace mainwindow {
class SlipWindow;
struct PartsLink;
} // namespace mainwindow

namespace lookup {

class PartsGrid;

class TFBUHIN : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFullBar = 101;
    static constexpr int kThreeRows = 78;
    static constexpr int kTwoRows = 55;

    explicit TFBUHIN(mainwindow::SlipWindow& main);
    ~TFBUHIN() override;
    // The place of the parts lists could not be told ("NETWORK.ixi" could
    // not be read, or is not the program's own): the window is not made,
    // rather than showing the lists of another folder. The person was told.
    bool creationFailed() const { return creationFailed_; }

    QFrame *BUMON_Bar = nullptr, *BUHIN_Bar = nullptr;
    QLabel *Label4 = nullptr, *Label20 = nullptr;
    std::array<QToolButton*, 20> BUMON_BTN{}, BUHIN_BTN{};
    QToolButton *AUTOBTN = nullptr, *KIRIKAE_BTN = nullptr, *INSBTN = nullptr;
    PartsGrid* SG2 = nullptr;

    int BUMON_NO = 0;
    int BUNRUI_NO = 0;
    bool HENKOU_FLG = false;
    // Where the list in the grid came from: its file, or standing in for a
    // read of it that failed (then never written over it).
    platform::ReadOrigin listFrom_;
    bool KIDOU_FLG = true;
    bool COPY_FLG = false;
    bool MIN_FLG = false;
    QString PartsFolder;
    QString SettingsFolder;
    // Time and pauses of the list locks; tests replace them.
    store::LockClock lockClock;

    void BUMON_BTN1Click();
    void BUHIN_BTN1Click();
    void KIRIKAE_BTNClick();
    void BUMON_YOMIKOMI(const QString& fileName);
    void SG_YOMIKOMI(const QString& fileName);
    // False when the list could not be written (or the user kept rows
    // beyond the limit): the switch that asked for it does not happen.
    bool BUHIN_KAKIDASI(int department, int category);
    int ENDGYO() const;
    void SG2_HAKUSI();
    void SG2Row_FUKYU();
    void FormActivate();
    void FormResize();
    bool BUHIN_INI_WRITE();
    bool CELL_WIDTH();
    void CELL_WIDTH_SET();

    // The main window's modes as the buttons show them.
    void showAutoMode();
    void showInsertMode();
    void AUTOBTNClick();
    void INSBTNClick();

    // Parts into the slip. The double click: true when the grid's own
    // handling of it is cancelled.
    bool SG2DblClick();
    // The copy keys first, then the grid's own keys; true: consumed.
    bool SG2KeyDown(QKeyEvent* event);
    // The copy by Enter, Space or a blank typed through the input method.
    void copyByKey();
    // Text typed through the input method while rows are picked: it goes
    // nowhere and the hint says how to edit; true when so taken.
    bool inputMethodInRowMode(QInputMethodEvent* event);
    // How to edit a part: shown when text is typed while rows are picked.
    static inline const QString kRowModeHint =
        QStringLiteral("行選択中は入力できません。右クリックの「編集モードON」で編集できます。");
    void showEditHint();
    void SG2MouseUp();
    void SG2KeyUp();
    // A slip line dropped at pos of the grid's viewport.
    void SG2DragDrop(const QPoint& pos);
    void BUHIN_DROP(PartsGrid* grid, int col, int row);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* buildBar(int top, const QString& caption, QLabel*& label, std::array<QToolButton*, 20>& buttons);
    // The height of the class bars the user chose (with the switch button
    // or in the file); the window shows it at every height.
    void setBarHeight(int height);
    void showBars(int height);
    void escape(bool fromGrid);
    // The number of the button that is down; 0 when none is.
    static int downButton(const std::array<QToolButton*, 20>& buttons);
    QString settingsFile(const QString& name) const;
    // The current part into the slip (see SlipWindow::partToSlip), the
    // slip taking the focus; false for an empty part, which changes nothing.
    bool copyPartToSlip(bool insertLine);
    void focusSlip();
    // After the first activation the grid is as wide as its shown columns
    // and the window as wide as the grid.
    void fitToColumns();
    // The width of the shown columns or of the bars, the wider.
    int leastWidth() const;

    mainwindow::SlipWindow& main_;
    int chosenBar_ = kFullBar;
    bool resizing_ = false;
    // The width its shown columns take; the window is never narrower (nor
    // narrower than its bars), and the grid fills one the person made wider.
    int columnsWidth_ = 0;
    // The file gave the window a width: its first fitting keeps it.
    bool storedWidth_ = false;
    bool creationFailed_ = false;
    // "BUHIN.ixi" as read once at the window's making: every value the
    // window takes of it, and every write of it, comes from this.
    platform::SettingsRead settings_;
    // Its close wrote the file since it was last shown: its end does not
    // write (nor fail to write) it a second time.
    bool settingsWrittenAtClose_ = false;
};

// The parts window as the main window reaches it: made on first use and
// kept; one that the main window dropped stays hidden until the end, when
// it writes its list.
struct PartsWindowHolder {
    std::unique_ptr<TFBUHIN> current;
    std::vector<std::unique_ptr<TFBUHIN>> dropped;
};
// Fills the main window's link to the parts window of holder, a window over
// main; holder must outlive the link's use. made, when given, runs on each
// window made before it is first shown.
void linkPartsWindow(mainwindow::PartsLink& parts, mainwindow::SlipWindow& main, PartsWindowHolder& holder,
                     std::function<void(QWidget*)> made = nullptr);

} // namespace lookup
