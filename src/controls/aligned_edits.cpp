#include "controls/aligned_edits.h"

namespace controls {

TCenterEdit::TCenterEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

TRightEdit::TRightEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

TLeftEdit::TLeftEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace controls
