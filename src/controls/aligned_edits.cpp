#include "controls/aligned_edits.h"

#include "controls/fitted_text.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace controls {

void showText(QLineEdit* edit, const QString& text) {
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
    // The room the line edit itself gives its text: the contents less the
    // text margins and its own small inner margin.
    const QRect room = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                           .marginsRemoved(textMargins())
                           .adjusted(2, 1, -2, -1);
    if (!isReadOnly() || fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const int top = room.top() + (room.height() - fontMetrics().height() + 1) / 2;
    drawFittedText(painter, QRect(room.left(), top, room.width(), fontMetrics().height()), alignment(),
                   text());
}

FittedLabel::FittedLabel(QWidget* parent) : QLabel(parent) {}

void FittedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event); // the frame only
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const int height = fontMetrics().height();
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
