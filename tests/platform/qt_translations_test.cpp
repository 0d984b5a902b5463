#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(QtTranslations, StandardTextsAreJapaneseWhateverTheSessionLanguage) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translations are not installed in " << folder.toStdString();

    // A session set to English must not matter.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));

    std::unique_ptr<QTranslator> translator(platform::installQtJapaneseTranslations());
    QLocale::setDefault(before);
    ASSERT_NE(translator, nullptr);

    EXPECT_TRUE(QCoreApplication::translate("QLineEdit", "&Undo").startsWith(QStringLiteral("元に戻す")))
        << QCoreApplication::translate("QLineEdit", "&Undo").toStdString();

    // The edit's own context menu, as the user sees it.
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    const QString all = texts.join(u'|');
    for (const char* japanese : {"元に戻す", "切り取り", "コピー", "貼り付け"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(japanese))) << japanese << " in " << all.toStdString();

    // Leave the other tests of this program with Qt's own texts.
    QCoreApplication::removeTranslator(translator.get());
}

} // namespace
