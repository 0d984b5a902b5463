#pragma once
// What an input method is still composing in a widget. A button or a key
// that takes no focus ends no composition, so a window that weighs what is
// on screen (has anything been typed?) types the open compositions in
// first, as the input method would at their end.
#include <QObject>
#include <QString>

class QWidget;

namespace controls {

class PreeditWatch : public QObject {
    Q_OBJECT
public:
    // Owned by the widget. Installed after the widget's other filters, it
    // sees every event first.
    explicit PreeditWatch(QWidget* widget);

    QWidget* widget() const { return widget_; }

    // Types the composed text in, as an input method does when its
    // composition is ended. An input method that still serves the widget
    // ends it itself, so that the text comes once; one that gives nothing
    // is told that what it held has been typed.
    void commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QString preedit_;
};

// Types in the composition still open in each watched widget of the window
// (not in the windows it owns).
void commitPreedits(QWidget* window);

} // namespace controls
