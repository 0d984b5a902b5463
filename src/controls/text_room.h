#pragma once
// The room a line edit gives its text, and the width the edit needs to
// show a text whole in its own font: boxes that must never cut what they
// show are sized by it.
#include <QRect>

class QLineEdit;
class QString;

namespace controls {

// Where the edit draws its text, in its own coordinates: the contents
// less the text margins and the edit's own small inner margin.
QRect lineEditTextRoom(const QLineEdit& edit);

// The edit's width at which text, in the edit's font, shows whole: the
// text, the room for the caret after it, and the edit's frame and margins.
int lineEditWidthFor(const QLineEdit& edit, const QString& text);

} // namespace controls
