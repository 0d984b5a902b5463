#pragma once
// Qt's own texts (context menus of the edits, the colour, print and file
// dialogs) in Japanese, as the rest of the program speaks it, whatever
// language the desktop session is set to.
#include <QList>

class QTranslator;

namespace platform {

// Installs Qt's Japanese translations into the running application, and
// after them the program's own for the texts Qt's catalogue leaves in
// English (so that those win). Gives the translators installed (owned by the
// application); without Qt's translation files only the program's own.
QList<QTranslator*> installQtJapaneseTranslations();

} // namespace platform
