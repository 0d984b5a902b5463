#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <functional>

namespace platform {

QList<QTranslator*> installQtJapaneseTranslations() {
    QList<QTranslator*> installed;
    const auto install = [&installed](const std::function<bool(QTranslator&)>& load) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (!load(*translator)) {
            delete translator;
            return;
        }
        QCoreApplication::installTranslator(translator);
        installed << translator;
    };
    // The widgets and print support live in qtbase; its catalogue holds all
    // the standard texts the program shows.
    install([](QTranslator& t) {
        return t.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    });
    install([](QTranslator& t) { return t.load(QStringLiteral(":/mirusoka/i18n/mirusoka_qt_ja.qm")); });
    return installed;
}

} // namespace platform
