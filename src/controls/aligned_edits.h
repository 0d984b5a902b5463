#pragma once
// Edits that differ from the plain line edit only in where their text sits:
// codes, numbers and dates are shown centred, the slip total against the
// right border, and the grid's in-place text editor as a plain edit.
#include <QLabel>
#include <QLineEdit>

namespace controls {

// Puts text into an edit the program fills. An edit that already shows it
// and holds nothing the user typed is left alone: setting a text lays it
// out again, and a slip shown fills a dozen edits, most of them unchanged.
void showText(QLineEdit* edit, const QString& text);

class TCenterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCenterEdit(QWidget* parent = nullptr);
};

// Read-only, it shows a figure too wide for it whole, condensed by the one
// fitting routine, instead of scrolling its first digits out of sight.
class TRightEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRightEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TLeftEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TLeftEdit(QWidget* parent = nullptr);
};

// A label whose one line of text, too wide for it, is drawn condensed to
// its width rather than cut (the status bar's panels).
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace controls
