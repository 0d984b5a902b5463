/*
 * Measures the space a line edit leaves for its text, and uses that to size edits and to draw text
 * too wide for its control. The right-aligned edit and the label hand their text to the one
 * fitting routine; the centred and left-aligned edits only set their alignment.
 */
#include "controls/aligned_edits.h"

#include "controls/fitted_text.h"
#include "controls/text_room.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace controls {

QRect lineEditTextRoom(const QLineEdit& edit) {
    // The style option the line edit paints with.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit.isReadOnly()) option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return edit.style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
        .marginsRemoved(edit.textMargins())
        .adjusted(2, 1, -2, -1);
}

// Whatever the edit spends around its text is its width less the text room. An edit 100 wide with
// a room of 90 needs 10 + 120 + 1 = 131 for a text 120 wide.
int lineEditWidthFor(const QLineEdit& edit, const QString& text) {
    constexpr int kCaret = 1;
    return edit.width() - lineEditTextRoom(edit).width() + edit.fontMetrics().horizontalAdvance(text) +
           kCaret;
}

void showText(QLineEdit* edit, const QString& text) {
    // The same text with undo or redo steps left is still set again, because setText clears that
    // history.
    if (edit->text() == text && !edit->isUndoAvailable() && !edit->isRedoAvailable()) return;
    edit->setText(text);
}

TCenterEdit::TCenterEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

TRightEdit::TRightEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TRightEdit::paintEvent(QPaintEvent* event) {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect room = lineEditTextRoom(*this);
    // An editable edit keeps the normal painting, which draws the cursor and selection and scrolls
    // the text.
    if (!isReadOnly() || fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    // The +1 rounds an odd remainder up: a room 20 high and a font 15 high start the text 3 below
    // the room's top.
    const int top = room.top() + (room.height() - fontMetrics().height() + 1) / 2;
    drawFittedText(painter, QRect(room.left(), top, room.width(), fontMetrics().height()), alignment(),
                   text());
}

FittedLabel::FittedLabel(QWidget* parent) : QLabel(parent) {}

void FittedLabel::paintEvent(QPaintEvent* event) {
    // QLabel's own painting would draw the text as well, under the fitted one.
    QFrame::paintEvent(event); // the frame only
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const int height = fontMetrics().height();
    // Text with neither vertical flag stays at the top. For the bottom case, QRect's bottom() is
    // the last row inside, hence the +1: rows 0 to 19 and a font 15 high give 5.
    int top = room.top();
    if (alignment() & Qt::AlignVCenter)
        top += (room.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top = room.bottom() + 1 - height;
    drawFittedText(painter, QRect(room.left(), top, room.width(), height), alignment(), text());
}

TLeftEdit::TLeftEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace controls
