// Parts into the slip (double click, copy keys, the two placement modes,
// the automatic mode and the focus that goes back to the slip), slip lines
// dropped onto the parts grid, and the main window's links to the window.
#include "controls/string_grid.h"
#include "lookup/parts_grid.h"
#include "lookup/tfbuhin.h"
#include "mainwindow/tmirusoka.h"
#include "platform/ui_services.h"

#include <QKeyEvent>
#include <QToolButton>

namespace lookup {

// ---------------------------------------------------------------- mode buttons

void TFBUHIN::AUTOBTNClick() {
    main_.PIN = !main_.PIN;
    showAutoMode();
}

void TFBUHIN::INSBTNClick() {
    main_.INS_MODE = !main_.INS_MODE;
    showInsertMode();
}

// ---------------------------------------------------------------- copying a part

bool TFBUHIN::SG1_KARA(int row) const {
    for (int c = 1; c <= 10; ++c)
        if (!main_.SG1->cells(c, row).isEmpty()) return true;
    return false;
}

namespace {

// The slip's first line is current and holds no part yet.
bool firstLineFree(const controls::StringGrid& slip) {
    if (slip.Row() != 1) return false;
    for (int c = 2; c <= 8; ++c)
        if (!slip.cells(c, 1).isEmpty()) return false;
    return true;
}

} // namespace

void TFBUHIN::makeSlipRoom(bool insert) {
    controls::StringGrid& slip = *main_.SG1;
    const int row = slip.Row();
    if (row < 1 || firstLineFree(slip)) return;
    if (insert) {
        main_.SG1_INSERT(row);
        return;
    }
    if (row == slip.RowCount() - 1) {
        slip.setRowCount(slip.RowCount() + 10);
        for (int r = 1; r < slip.RowCount(); ++r)
            slip.setCells(0, r, QString::number(r));
    }
    if (SG1_KARA(row)) {
        main_.SG1_INSERT(row + 1);
        slip.setCurrentCell(slip.Col(), row + 1);
    }
}

void TFBUHIN::copyPartToSlip() {
    main_.SG2_to_SG1();
    main_.hideEditorPanel(main_.EditP);
    main_.hideEditorPanel(main_.NumP);
    // The quantity is typed next.
    main_.SG1->setCurrentCell(5, main_.SG1->Row());
    focusSlip();
}

void TFBUHIN::focusSlip() {
    platform::focusControl(main_.SG1);
}

bool TFBUHIN::SG2DblClick() {
    // In edit mode a double click opens the grid's own editor.
    if (SG2->editMode() && !SG2->cellEditorOpen()) return false;
    if (!SG2->cellEditorOpen()) {
        makeSlipRoom(main_.INS_MODE);
        copyPartToSlip();
        if (main_.PIN) hide();
    }
    focusSlip();
    COPY_FLG = true;
    return true;
}

void TFBUHIN::copyByKey() {
    // A key copies whatever the placement mode: it always inserts.
    makeSlipRoom(true);
    copyPartToSlip();
    if (!main_.PIN) {
        COPY_FLG = true;
        return;
    }
    hide();
    focusSlip();
}

bool TFBUHIN::SG2KeyDown(QKeyEvent* event) {
    const int key = event->key();
    const bool copyKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (copyKey && !SG2->cellEditorOpen() && SG2->Row() >= 1) {
        copyByKey();
        // Enter goes on to the grid's own keys; a blank is no key of the grid.
        if (key == Qt::Key_Space) return true;
    }
    return SG2->SG2KeyDown(event);
}

// ---------------------------------------------------------------- focus back to the slip

void TFBUHIN::SG2MouseUp() {
    if (!COPY_FLG || !isVisible()) return;
    focusSlip();
    COPY_FLG = false;
}

void TFBUHIN::SG2KeyUp() {
    if (COPY_FLG && isVisible()) focusSlip();
}

// ---------------------------------------------------------------- slip lines onto the parts grid

void TFBUHIN::SG2DragDrop(const QPoint& pos) {
    // A part of this grid dragged back onto it.
    if (SG2->dragArmed()) {
        SG2->resetDrag();
        return;
    }
    const int index = SG2->rowAt(pos.y());
    const int col = SG2->columnAt(pos.x());
    if (index < 0 || col < 0) {
        SG2->resetDrag();
        return;
    }
    BUHIN_DROP(SG2, col, index + 1);
    HENKOU_FLG = true;
}

void TFBUHIN::BUHIN_DROP(PartsGrid* grid, int /*col*/, int row) {
    // Only a line that the slip is dragging out.
    if (!main_.anyDragModeOn()) return;
    grid->SG2_INSERT(row);
    const controls::StringGrid& slip = *main_.SG1;
    const int line = slip.Row();
    // The quantity is the slip's, not the part's.
    for (int c : {2, 4, 6, 7, 8})
        grid->setCells(c, row, slip.cells(c, line));
    grid->SG2_GENKARITU(row);
    main_.dragModesOff();
    HENKOU_FLG = true;
}

// ---------------------------------------------------------------- the main window's links

void linkPartsWindow(mainwindow::TMIRUSOKA& main, PartsWindowHolder& holder) {
    std::unique_ptr<TFBUHIN>& w = holder.current;
    mainwindow::TMIRUSOKA::PartsWindowLink& parts = main.partsWindow;
    parts.exists = [&w] { return w != nullptr; };
    parts.closedWithCloseBox = [&w] { return w->MIN_FLG; };
    parts.resetJustCopied = [&w] { w->COPY_FLG = false; };
    parts.bringForward = [&w] {
        w->show();
        w->raise();
        w->activateWindow();
        w->SG2->setFocus();
    };
    parts.create = [&w, &main] {
        w = std::make_unique<TFBUHIN>(main);
        w->show();
    };
    parts.closeAndForget = [&holder] {
        holder.current->close();
        holder.dropped.push_back(std::move(holder.current));
    };
    parts.grid = [&w]() -> controls::StringGrid* { return w ? w->SG2 : nullptr; };
    parts.visible = [&w] { return w && w->isVisible(); };
    parts.raise = [&w] { w->raise(); };
    mainwindow::TMIRUSOKA::ToolWindowLink& view = main.partsView;
    view.exists = parts.exists;
    view.visible = parts.visible;
    view.show = [&w] { w->show(); };
    view.hide = [&w] { w->hide(); };
    view.close = [&w] { w->close(); };
}

} // namespace lookup
