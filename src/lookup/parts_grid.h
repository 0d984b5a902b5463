#pragma once
// The parts grid of the parts window: one part per row in the column
// order of the slip grid, picked whole in row selection, edited cell by
// cell in edit mode through its own overlay editors.
#include "controls/string_grid.h"

class TMIRUSOKA;

namespace lookup {

class PartsGrid : public controls::StringGrid {
    Q_OBJECT
public:
    // Columns as in the slip grid: 0 number, 1 kind, 2 item, 3 line tax,
    // 4 shape/size, 5 quantity, 6 unit, 7 price, 8 cost, 9 amount,
    // 10 cost total, 11 cost rate.
    static constexpr int kColumns = 12;
    static constexpr int kMinRows = 31; // caption row included

    PartsGrid(TMIRUSOKA& main, QWidget* parent);

    TMIRUSOKA& mainWindow() const { return main_; }

    // EDIT_MODE.
    bool editMode() const { return editMode_; }
    void setEditMode(bool on);
    // Hides both overlay editors.
    void hideEditors();

    // The default widths (shape/size column shown or hidden as the slip
    // grid's check box was when the window was made).
    void setDefaultWidths();

signals:
    // Every change to the rows that the list file must get (HENKOU_FLG).
    void listChanged();
    // "部品ｸﾞﾘｯﾄﾞ閉じる": hide the window without its closing steps.
    void hideRequested();

private:
    TMIRUSOKA& main_;
    bool editMode_ = false;
};

} // namespace lookup
