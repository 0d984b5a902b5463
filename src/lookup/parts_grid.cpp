#include "lookup/parts_grid.h"

#include "mainwindow/tmirusoka.h"

namespace lookup {

PartsGrid::PartsGrid(TMIRUSOKA& main, QWidget* parent) : controls::StringGrid(kColumns, parent), main_(main) {
    setRowCount(kMinRows);
}

void PartsGrid::setEditMode(bool on) { editMode_ = on; }

void PartsGrid::hideEditors() {}

void PartsGrid::setDefaultWidths() {}

} // namespace lookup
