#pragma once
// An event filter made of a function, so that a window can refuse keys,
// react to focus and the like on controls it does not subclass.
#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

namespace mainwindow {

class FunctionFilter : public QObject {
    Q_OBJECT
public:
    // handler returns true to swallow the event.
    using Handler = std::function<bool(QObject* watched, QEvent* event)>;
    FunctionFilter(QObject* watched, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
};

// Installs a filter owned by the watched object.
void filterEvents(QObject* watched, FunctionFilter::Handler handler);

// The control's background takes colour() while it has the focus and turns
// white when it loses it.
void colourWhileFocused(QWidget* control, std::function<QColor()> colour);

// Text as the keyboard alone gives it: full-width letters, digits, signs
// and space in their single-byte forms; everything else (kana, kanji) goes.
QString keyboardText(const QString& text);

// Maps text that reaches a field to what the field takes from it.
using TextRule = std::function<QString(const QString& text)>;

// While the control's input-method attribute is off, the input method is
// told the control takes none. Whatever it still sends, and key text that
// the rule changes, is typed into a line edit in the rule's form (nothing
// when that is empty); a control that is no line edit, or one without a
// rule, drops it.
void keepInputMethodOut(QWidget* control, TextRule rule = {});

} // namespace mainwindow
