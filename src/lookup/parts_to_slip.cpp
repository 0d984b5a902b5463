// Parts into the slip (double click, copy keys, the two placement modes,
// the automatic mode and the focus that goes back to the slip), slip lines
// dropped onto the parts grid, and the main window's links to the window.
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/parts_grid.h"
#include "lookup/tfbuhin.h"
#include "mainwindow/slip_window.h"
#include "mainwindow/window_links.h"
#include "platform/ui_services.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>

namespace lookup {

// ---------------------------------------------------------------- mode buttons

void TFBUHIN::AUTOBTNClick() {
    main_.setPinMode(!main_.pinMode());
    showAutoMode();
}

void TFBUHIN::INSBTNClick() {
    main_.setInsertMode(!main_.insertMode());
    showInsertMode();
}

// ---------------------------------------------------------------- copying a part

bool TFBUHIN::copyPartToSlip(bool insertLine) {
    // An empty part puts nothing into the slip, and the keys stay here.
    if (!main_.partToSlip(insertLine)) return false;
    focusSlip();
    return true;
}

void TFBUHIN::focusSlip() {
    main_.focusSlipGrid();
}

bool TFBUHIN::SG2DblClick() {
    // In edit mode a double click opens the grid's own editor.
    if (SG2->editMode() && !SG2->cellEditorOpen()) return false;
    if (!SG2->cellEditorOpen()) {
        if (!copyPartToSlip(main_.insertMode())) return true;
        if (main_.pinMode()) hide();
    }
    focusSlip();
    COPY_FLG = true;
    return true;
}

void TFBUHIN::copyByKey() {
    // A key copies whatever the placement mode: it always inserts.
    if (!copyPartToSlip(true)) return;
    if (!main_.pinMode()) {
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
    } else if (!SG2->editMode() && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        showEditHint();
        return true;
    }
    return SG2->SG2KeyDown(event);
}

bool TFBUHIN::inputMethodInRowMode(QInputMethodEvent* event) {
    if (SG2->editMode() || SG2->cellEditorOpen()) return false;
    QString typed = event->preeditString() + event->commitString();
    typed.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    // A blank under the input method is the copy key Space.
    if (typed.isEmpty()) return false;
    showEditHint();
    event->accept();
    return true;
}

void TFBUHIN::showEditHint() {
    const QRect cell = SG2->cellRect(2, std::max(1, SG2->Row()));
    QToolTip::showText(SG2->mapToGlobal(cell.bottomLeft()), kRowModeHint, SG2);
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
    // The quantity is the slip's, not the part's.
    for (int c : {2, 4, 6, 7, 8})
        grid->setCells(c, row, main_.currentLineCell(c));
    grid->SG2_GENKARITU(row);
    main_.dragModesOff();
    HENKOU_FLG = true;
}

// ---------------------------------------------------------------- the main window's links

void linkPartsWindow(mainwindow::PartsLink& parts, mainwindow::SlipWindow& main, PartsWindowHolder& holder,
                     std::function<void(QWidget*)> made) {
    std::unique_ptr<TFBUHIN>& w = holder.current;
    parts.exists = [&w] { return w != nullptr; };
    parts.visible = [&w] { return w && w->isVisible(); };
    parts.create = [&w, &main, made = std::move(made)] {
        w = std::make_unique<TFBUHIN>(main);
        if (w->creationFailed()) {
            w.reset();
            return;
        }
        if (made) made(w.get());
        w->show();
    };
    parts.show = [&w] { w->show(); };
    parts.placeBeside = [&w] { controls::keepFrameInWorkArea(w.get()); };
    parts.hide = [&w] { w->hide(); };
    parts.close = [&w] { w->close(); };
    parts.bringToFront = [&w] { w->raise(); };
    parts.closedWithCloseBox = [&w] { return w->MIN_FLG; };
    parts.resetJustCopied = [&w] { w->COPY_FLG = false; };
    parts.bringForward = [&w] {
        // Brought forward for another line: beside that one.
        if (w->isVisible()) controls::keepFrameInWorkArea(w.get());
        w->show();
        w->raise();
        w->activateWindow();
        w->SG2->setFocus();
    };
    parts.closeAndForget = [&holder] {
        holder.current->close();
        holder.dropped.push_back(std::move(holder.current));
    };
    parts.grid = [&w]() -> controls::StringGrid* { return w ? w->SG2 : nullptr; };
    // The windows dropped on the way write their lists as they go.
    parts.shutDown = [&holder] {
        if (holder.current) holder.current->close();
        holder.current.reset();
        holder.dropped.clear();
    };
}

} // namespace lookup
