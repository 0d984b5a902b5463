/*
 * Runs plain functions as Qt event filters and builds two behaviours on them: a background that
 * follows the focus, and a guard that keeps input-method text out of a control. Both go through
 * filterEvents(), whose handler sees each event before the control and by its result lets it pass
 * or swallows it.
 */
#include "mainwindow/key_filter.h"

#include "platform/kana.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace mainwindow {

FunctionFilter::FunctionFilter(QObject* watched, Handler handler)
    : QObject(watched), handler_(std::move(handler)) {
    watched->installEventFilter(this);
}

bool FunctionFilter::eventFilter(QObject* watched, QEvent* event) {
    return handler_(watched, event);
}

void filterEvents(QObject* watched, FunctionFilter::Handler handler) {
    new FunctionFilter(watched, std::move(handler));
}

void colourWhileFocused(QWidget* control, std::function<QColor()> colour) {
    auto paint = [control](const QColor& c) {
        QPalette p = control->palette();
        p.setColor(QPalette::Base, c);
        control->setPalette(p);
    };
    filterEvents(control, [paint, colour = std::move(colour)](QObject*, QEvent* e) {
        // colour() is asked again at each focus gain, so a colour changed in the meantime shows
        // the next time.
        if (e->type() == QEvent::FocusIn)
            paint(colour());
        else if (e->type() == QEvent::FocusOut)
            paint(Qt::white);
        return false;
    });
}

QString keyboardText(const QString& text) {
    QString out;
    // Folding comes before the range test: a full-width A (U+FF21) lies outside 0x20..0x7E and
    // would otherwise be dropped.
    for (const QChar c : platform::ZEN_to_HANKAKU(text))
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) out += c;
    return out;
}

void keepInputMethodOut(QWidget* control, TextRule rule) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    auto typeIn = [edit, rule](const QString& text) {
        if (!edit || !rule || edit->isReadOnly()) return;
        const QString allowed = rule(text);
        if (!allowed.isEmpty()) edit->insert(allowed);
    };
    filterEvents(control, [control, typeIn, rule](QObject*, QEvent* event) {
        // Tested at every event, so switching the attribute on suspends the guard with the filter
        // still installed.
        if (control->testAttribute(Qt::WA_InputMethodEnabled)) return false;
        switch (event->type()) {
        case QEvent::InputMethod:
            // A pre-edit is never shown; a commit is typed in the field's form.
            typeIn(static_cast<QInputMethodEvent*>(event)->commitString());
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (!rule || text.isEmpty() || !text.at(0).isPrint() ||
                (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return false;
            // Text the rule leaves alone goes to the control's own key handling; only changed text
            // is typed from here.
            if (rule(text) == text) return false;
            typeIn(text);
            return true;
        }
        case QEvent::InputMethodQuery: {
            auto* query = static_cast<QInputMethodQueryEvent*>(event);
            // One event can ask for several properties as a bit mask, so each set bit gets its own
            // answer.
            for (int bit = 0; bit < 32; ++bit) {
                const auto q = Qt::InputMethodQuery(int(query->queries()) & (1 << bit));
                if (q)
                    query->setValue(q, q == Qt::ImEnabled ? QVariant(false) : control->inputMethodQuery(q));
            }
            return true;
        }
        default:
            return false;
        }
    });
}

} // namespace mainwindow
