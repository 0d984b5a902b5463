#include "platform/qt_translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The translators installed for one test, taken out again afterwards so that
// the other tests of this program meet Qt's own texts.
struct Installed {
    QList<QTranslator*> list = platform::installQtJapaneseTranslations();
    ~Installed() {
        for (QTranslator* t : list) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

// The captions a user reads in a dialog: labels, buttons, group boxes.
QStringList textsOf(const QWidget& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>())
        texts << box->title();
    return texts;
}

TEST(QtTranslations, StandardTextsAreJapaneseWhateverTheSessionLanguage) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translations are not installed in " << folder.toStdString();

    // A session set to English must not matter.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));

    const Installed translators;
    QLocale::setDefault(before);
    ASSERT_EQ(translators.list.size(), 2);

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
}

// What Qt's catalogue leaves in English in the print dialog, the printer
// properties and the colour dialog comes from the program's own, and so
// does the key name it misspells in the shortcuts menus show.
TEST(QtTranslations, DialogTextsQtLeavesInEnglishAreJapanese) {
    const Installed translators;
    ASSERT_FALSE(translators.list.isEmpty());

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::temp().filePath(QStringLiteral("mirusoka-translation-test.pdf")));
    QPrintDialog dialog(&printer);
    QStringList texts = textsOf(dialog);
    QString propertiesTabs;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->objectName() != QStringLiteral("properties") || !button->isEnabled()) continue;
        // The properties dialog is modal: its tabs are read while it is up.
        QTimer::singleShot(0, [&] {
            QWidget* properties = QApplication::activeModalWidget();
            if (!properties) return;
            for (const QTabWidget* tabs : properties->findChildren<QTabWidget*>())
                for (int i = 0; i < tabs->count(); ++i)
                    propertiesTabs += tabs->tabText(i) + u'|';
            properties->close();
        });
        button->click();
    }
    QColorDialog colours;
    texts << textsOf(colours);

    for (const char* english :
         {"Pages", "Double Sided Printing", "Off", "Long side binding", "Short side binding", "&HTML:"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(english))) << english;
    for (const char* japanese : {"ページ指定", "両面印刷", "しない", "長辺綴じ", "短辺綴じ", "HTML(&H):"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(japanese))) << japanese;
    EXPECT_TRUE(propertiesTabs.contains(QStringLiteral("詳細設定|"))) << propertiesTabs.toStdString();
    EXPECT_EQ(QKeySequence(Qt::ALT | Qt::Key_Backspace).toString(QKeySequence::NativeText), "Alt+Backspace");
    EXPECT_FALSE(propertiesTabs.contains(QStringLiteral("Advanced"))) << propertiesTabs.toStdString();
}

} // namespace
