/*
 * Small input controls for settings that are stored as whole numbers or bounded text. The spin box
 * holds tenths and converts to and from millimetre text at its edges, while the length check
 * depends on a signal to remember the text as it was before the current keystroke.
 */
#include "maintenance/setting_boxes.h"

#include "maintenance/print_settings.h"
#include "platform/canvas.h"
#include "slip/money.h"

#include <cmath>

namespace maintenance {

ColourBox::ColourBox(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setMinimumSize(40, 20);
    setColour(0);
}

void ColourBox::setColour(int colour) {
    colour_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::Window, platform::colorFromRef(static_cast<quint32>(colour)));
    setPalette(p);
}

void ColourBox::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    emit pressed();
}

TenthSpinBox::TenthSpinBox(QWidget* parent) : QSpinBox(parent) {
    // In tenths: -30.0 to 30.0 mm.
    setRange(-300, 300);
    setAlignment(Qt::AlignCenter);
}

QString TenthSpinBox::textFromValue(int value) const {
    return tenthText(value);
}

int TenthSpinBox::valueFromText(const QString& text) const {
    const auto mm = slip::floatFromText(text);
    // Rounds instead of truncating, so a product falling just short of a whole tenth is not lost:
    // "1.25" gives 12.5 and becomes 13. Unreadable text keeps the current value.
    return mm ? static_cast<int>(std::lround(static_cast<double>(*mm) * 10)) : value();
}

QValidator::State TenthSpinBox::validate(QString& input, int&) const {
    if (input.isEmpty() || input == QLatin1String("-")) return QValidator::Intermediate;
    const auto mm = slip::floatFromText(input);
    if (!mm) return QValidator::Invalid;
    const long double tenths = *mm * 10;
    // Out of range is Intermediate, so "31" (310 tenths) may stand while it is being edited.
    return tenths >= minimum() && tenths <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

TypingLimit::TypingLimit(QLineEdit* edit, int limit)
    : QValidator(edit), limit_(limit), before_(edit->text().size()) {
    // The edit holds the new text while it is checked: the length it had
    // before comes from here.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text.size(); });
}

QValidator::State TypingLimit::validate(QString& input, int&) const {
    // With limit 10 and a loaded text of 14, deleting to 13 passes and a 15th character is
    // refused.
    return input.size() > limit_ && input.size() > before_ ? Invalid : Acceptable;
}

} // namespace maintenance
