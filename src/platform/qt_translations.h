#pragma once
// Qt's own texts (context menus of the edits, the colour, print and file
// dialogs) in Japanese, as the rest of the program speaks it, whatever
// language the desktop session is set to.
class QTranslator;

namespace platform {

// Installs Qt's Japanese translations into the running application. Gives
// the translator (owned by the application) or nullptr when the
// translation files are not installed, in which case Qt's texts stay English.
QTranslator* installQtJapaneseTranslations();

} // namespace platform
