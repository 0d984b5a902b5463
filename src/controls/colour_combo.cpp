#include "controls/colour_combo.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace controls {

void ColourCombo::setFill(const QColor& colour) {
    if (colour == fill_) return;
    fill_ = colour;
    update();
}

void ColourCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (fill_.isValid()) {
        // Styles that draw the box from the palette take the colour whole;
        // the text field is filled as well for the styles that do not.
        option.palette.setColor(QPalette::Button, fill_);
        option.palette.setColor(QPalette::Base, fill_);
    }
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (fill_.isValid() && !isEditable())
        painter.fillRect(
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this), fill_);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace controls
