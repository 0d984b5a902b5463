#pragma once
// The parts grid of the parts window: one part per row in the column
// order of the slip grid, picked whole in row selection, edited cell by
// cell in edit mode through its own overlay editors.
#include "controls/string_grid.h"

#include <QPoint>
#include <optional>

class QFrame;
class QMenu;

namespace mainwindow {
class SlipWindow;
}

namespace controls {
class TLeftEdit;
class TSaNumEdit;
} // namespace controls

namespace lookup {

class PartsGrid : public controls::StringGrid {
    Q_OBJECT
public:
    // Columns as in the slip grid: 0 number, 1 kind, 2 item, 3 line tax,
    // 4 shape/size, 5 quantity, 6 unit, 7 price, 8 cost, 9 amount,
    // 10 cost total, 11 cost rate.
    static constexpr int kColumns = 12;
    static constexpr int kMinRows = 31; // caption row included

    // The panels of the editors are children of parent, which must be the
    // grid's window (or a widget in it).
    PartsGrid(mainwindow::SlipWindow& main, QWidget* parent);

    mainwindow::SlipWindow& mainWindow() const { return main_; }

    // EDIT_MODE.
    bool editMode() const { return editMode_; }
    void setEditMode(bool on);
    // Hides both overlay editors.
    void hideEditors();

    // The default widths (shape/size column shown or hidden as the slip
    // grid's check box was when the window was made).
    void setDefaultWidths();

    // Writes 1 .. n into column 0.
    void renumber();

    // The overlay editors and their panels.
    QFrame *EditP2 = nullptr, *NumP2 = nullptr;
    controls::TLeftEdit* Edit2 = nullptr;
    controls::TSaNumEdit* NumEdit2 = nullptr;
    // The grid's menu and the editors' menu (the same commands).
    QMenu *PopupMenu = nullptr, *EditorMenu = nullptr;

    // Open an editor on the current cell.
    void INP_EDIT2();
    void INP_NUMERIC2();
    void Edit2Change();
    void NumEdit2Change();
    // Key handlers: true when the key was consumed.
    bool Edit2KeyDown(QKeyEvent* event);
    bool NumEdit2KeyDown(QKeyEvent* event);
    bool SG2KeyDown(QKeyEvent* event);
    // After the grid's own cell editor changed a cell.
    void SG2SetEditText(int col, int row);

    // The cost rate of a row from its price and cost.
    void SG2_GENKARITU(int row);
    // The rate text for a price and a cost; nullopt when a text passes the
    // numeric-text test but is no number (the rate stays as it was).
    static std::optional<QString> costRate(const QString& price, const QString& cost);

    // Rows: an empty row at row; row removed (later rows move up, the row
    // count stays); rows sorted by column col.
    void SG2_INSERT(int row);
    void SG_DEL(int row);
    void SORT(int col);

    // The menu commands.
    void N35Click();  // 行挿入
    void N36Click();  // 行削除
    void N37Click();  // 行複写
    void N38Click();  // 行貼り付け
    void N82Click();  // 部品ソート
    void ON1Click();  // 編集モードON
    void OFF1Click(); // 編集モードOFF
    void N46Click();  // セル幅設定保存（起動用）
    void N48Click();  // セル幅設定呼出（起動用）
    void N49Click();  // グリッド色設定
    void N65Click();  // 全行一括削除
    void N1Click();   // 現在行以下を一括削除

    // A wheel turn over a widget of the window; true: taken by the window
    // (every turn is).
    bool FormMouseWheel(QWidget* over, int delta);

    // The grid's own cell editor is open.
    bool cellEditorOpen() const { return state() == QAbstractItemView::EditingState; }
    // The window's part: a double click (true cancels the grid's own
    // handling), a key released, a drop at a point of the viewport (every
    // drag over the grid is accepted).
    std::function<bool()> OnDblClick;
    std::function<void()> OnKeyUp;
    std::function<void(const QPoint& pos)> OnDragDrop;

    // A row is armed for dragging into the slip.
    bool dragArmed() const { return dragArmed_; }
    void resetDrag() { dragArmed_ = false; }

signals:
    // Every change to the rows that the list file must get (HENKOU_FLG).
    void listChanged();
    // "部品ｸﾞﾘｯﾄﾞ閉じる": hide the window without its closing steps.
    void hideRequested();
    // The fixed-cell colour was chosen; the window's bars take it too.
    void fixedColourChanged(const QColor& colour);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildEditors(QWidget* parent);
    void buildMenus();
    void addCommands(QMenu* menu, bool withBulkDeletes);
    void setCaptions();
    void SG2DrawCell(QPainter& canvas, int col, int row, const QRect& rect, DrawState state);
    void SG2FocusedCell();
    void SG2Enter();
    void SG2Exit();
    bool shapeShown() const;
    // Makes a cell current and gives the grid the focus.
    void moveToCell(int col, int row);
    // Appends one numbered row.
    void appendRow();
    void emptyRow(int row, int fromCol);
    void hidePanel(QFrame* panel);
    void changed() { emit listChanged(); }

    mainwindow::SlipWindow& main_;
    bool editMode_ = false;
    // The shape/size column was shown when the grid was made.
    bool shapeAtCreation_ = true;
    bool parking_ = false;
    bool dragArmed_ = false;
    QPoint pressPoint_;
};

} // namespace lookup
