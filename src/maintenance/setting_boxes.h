#pragma once
// The small controls of the settings window: the colour box, the up-down
// of tenths of a millimetre, and the limit on what may be typed into a box.
#include <QFrame>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>

namespace maintenance {

// Shows a colour value (red in the low byte); reports presses of any button.
class ColourBox : public QFrame {
    Q_OBJECT
public:
    explicit ColourBox(QWidget* parent = nullptr);
    int colour() const { return colour_; }
    void setColour(int colour);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int colour_ = 0;
};

// A position in tenths of a millimetre, shown in millimetres ("1.5").
class TenthSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit TenthSpinBox(QWidget* parent = nullptr);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

// Typing may not make the box's text longer than limit characters; text
// set otherwise (read from a file, picked in a dialog) stays whole, and
// deleting from it is always allowed.
class TypingLimit : public QValidator {
    Q_OBJECT
public:
    TypingLimit(QLineEdit* edit, int limit);
    State validate(QString& input, int& pos) const override;

private:
    int limit_;
    qsizetype before_;
};

} // namespace maintenance
