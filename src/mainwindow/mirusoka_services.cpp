// What the other windows ask of the main window: how its slip grid looks,
// its customer and postal fields, opening a stored slip, lines added on
// their behalf, and the focus handed back to the slip.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "mainwindow/tmirusoka.h"

#include "platform/ui_services.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>

namespace mainwindow {

bool TMIRUSOKA::isSlipWindowShown() const {
    return isVisible();
}

QRect TMIRUSOKA::slipWindowFrame() const {
    return controls::outerRect(this);
}

void TMIRUSOKA::activateSlipWindow() {
    if (isVisible()) activateWindow();
}

QFont TMIRUSOKA::slipGridFont() const {
    return SG1->font();
}

int TMIRUSOKA::slipRowHeight() const {
    return SG1->defaultRowHeight();
}

QFont TMIRUSOKA::nameFieldFont() const {
    return NAME1->font();
}

// Row 0 of the slip grid holds the column captions.
QString TMIRUSOKA::slipCaption(int col) const {
    return SG1->cells(col, 0);
}

int TMIRUSOKA::slipColumnWidth(int col) const {
    return SG1->colWidth(col);
}

// Without the box the column counts as shown, whereas a5Ticked takes a missing box as not ticked.
bool TMIRUSOKA::shapeColumnShown() const {
    return !Sunpou || Sunpou->isChecked();
}

void TMIRUSOKA::setShapeColumnShown(bool shown) {
    if (Sunpou) Sunpou->setChecked(shown);
}

bool TMIRUSOKA::a5Ticked() const {
    return A5 && A5->isChecked();
}

void TMIRUSOKA::tickA5() {
    if (A5) A5->setChecked(true);
}

QString TMIRUSOKA::customerCode() const {
    return KCODE->text();
}

QString TMIRUSOKA::customerName() const {
    return NAME1->text();
}

void TMIRUSOKA::clearCustomerCode() {
    KCODE->clear();
}

// Fills only the fields that are still empty, so an address already typed is kept. The focus moves
// to ADD2 in either case.
void TMIRUSOKA::takePostalEntry(const QString& code, const QString& address) {
    if (YUBIN->text().isEmpty()) YUBIN->setText(code);
    if (ADD1->text().isEmpty()) ADD1->setText(address);
    ADD2->setFocus();
}

QString TMIRUSOKA::slipNumberText() const {
    return Bangou->text();
}

// Adds a line and fills it from pairs of column and text. The sums are redone only after the cells
// are in, and the cursor ends in column 5, the quantity.
void TMIRUSOKA::addSlipLine(const LineCells& cells) {
    INS_SG1();
    platform::focusControl(NAME1);
    platform::processMessages();
    // Read only after the insertion and the pending events, as both may move the current row.
    const int target = SG1->Row();
    for (const auto& [col, text] : cells)
        SG1->setCells(col, target, text);
    Keisan();
    SET_EDIT();
    SG1->setCurrentCell(5, target);
    platform::focusControl(SG1);
}

namespace {

// The slip's first line is current and holds no part yet.
bool firstLineFree(const controls::StringGrid& slip) {
    // Only columns 2 to 8 decide; text in column 1 or beyond 8 does not make the line count as
    // taken.
    if (slip.Row() != 1) return false;
    for (int c = 2; c <= 8; ++c)
        if (!slip.cells(c, 1).isEmpty()) return false;
    return true;
}

// The line holds something in its columns 1 to 10.
bool lineUsed(const controls::StringGrid& slip, int row) {
    for (int c = 1; c <= 10; ++c)
        if (!slip.cells(c, row).isEmpty()) return true;
    return false;
}

} // namespace

// Puts the current part on the slip and returns false, with nothing changed, if there is none. A
// free first line is filled as it stands; otherwise room is made before the current line, or after
// it when that line is in use.
bool TMIRUSOKA::partToSlip(bool insertLine) {
    if (holdsNothing(currentPartCells())) return false;
    controls::StringGrid& slip = *SG1;
    const int row = slip.Row();
    if (row >= 1 && !firstLineFree(slip)) {
        if (insertLine) {
            SG1_INSERT(row);
        } else {
            // On the last row the grid grows first, so a row below exists. With 21 rows and row 20
            // current it becomes 31, and column 0 is renumbered 1 to 30.
            if (row == slip.RowCount() - 1) {
                slip.setRowCount(slip.RowCount() + 10);
                for (int r = 1; r < slip.RowCount(); ++r)
                    slip.setCells(0, r, QString::number(r));
            }
            // An empty current line is filled in place; a used one gets a new line below it, and
            // the cursor has to follow there before the part is copied.
            if (lineUsed(slip, row)) {
                SG1_INSERT(row + 1);
                slip.setCurrentCell(slip.Col(), row + 1);
            }
        }
    }
    SG2_to_SG1();
    hideCellEditors();
    // The quantity is typed next.
    slip.setCurrentCell(5, slip.Row());
    return true;
}

QString TMIRUSOKA::currentLineCell(int col) const {
    return SG1->cells(col, SG1->Row());
}

void TMIRUSOKA::hideCellEditors() {
    hideEditorPanel(EditP);
    hideEditorPanel(NumP);
}

// Selected text takes precedence over the whole content.
QString TMIRUSOKA::itemEditorText() const {
    return Edit1->hasSelectedText() ? Edit1->selectedText() : Edit1->text();
}

void TMIRUSOKA::focusSlipGrid() {
    platform::focusControl(SG1);
}

void TMIRUSOKA::focusCustomerName() {
    platform::focusControl(NAME1);
}

} // namespace mainwindow
