#pragma once
// A drop-down list whose box is drawn in a colour of its own (the tax-rate
// box tells the rate by its colour). The colour is painted, not set through
// a style sheet: a style sheet restyles the box and its list every time it
// is set, and the rate box changes colour with nearly every slip shown.
#include <QColor>
#include <QComboBox>

namespace controls {

class ColourCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // An invalid colour draws the box as the style has it.
    void setFill(const QColor& colour);
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

} // namespace controls
