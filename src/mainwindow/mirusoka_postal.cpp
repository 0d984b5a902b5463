// Postal-code lookup: Enter in the postal-code field fills the address from
// the dictionary, Enter in the address fills the postal code.
#include "mainwindow/key_filter.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace mainwindow {
namespace {

const QString kDictionary = QStringLiteral("ZIP.DIC");

// The dictionary is delivered with the program: the settings folder (which
// stands for the program's folder here) first, else beside the program file.
QString dictionaryPath(const QString& settingsFolder, const QString& fileName) {
    const QString own = settingsFolder + fileName;
    // One that could not be looked at is not passed over for the other:
    // its reader says why it cannot be read.
    const platform::Found<bool> here = platform::isOwnFile(own);
    if (!here.found() || here.value()) return own;
    const QString beside = platform::withTrailingSlash(QCoreApplication::applicationDirPath()) + fileName;
    return platform::isOwnFile(beside).valueOrDefaults(false) ? beside : own;
}

bool isEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// What the user must know about the file before its hits: missing, empty,
// unreadable, or lines set aside. False when there is nothing to search.
bool readable(const store::ZipDictionary& dictionary, const QString& fileName) {
    const QString notice = dictionary.notice(fileName);
    if (!notice.isEmpty()) platform::showNotice(notice);
    return dictionary.state() == store::ZipDictionary::State::Read;
}

} // namespace

void TMIRUSOKA::setupPostalLookup() {
    filterEvents(YUBIN, [this](QObject*, QEvent* e) {
        return e->type() == QEvent::KeyPress && YUBINKeyDown(static_cast<QKeyEvent*>(e));
    });
    filterEvents(ADD1, [this](QObject*, QEvent* e) {
        return e->type() == QEvent::KeyPress && ADD1KeyDown(static_cast<QKeyEvent*>(e));
    });
}

bool TMIRUSOKA::YUBINKeyDown(QKeyEvent* event) {
    if (!isEnter(event)) return false;
    // Nothing to look up: Enter moves on as in every other field.
    if (YUBIN->text().isEmpty()) return false;
    if (YUBIN->text().size() <= 2) {
        platform::showNotice(QStringLiteral("３桁以上入力してください。"));
        YUBIN->setFocus();
        return true;
    }
    if (!ADD1->text().isEmpty()) return false;
    YUBIN_IN(kDictionary, QString(YUBIN->text()).remove(u'-'));
    return true;
}

void TMIRUSOKA::YUBIN_IN(const QString& fileName, const QString& code) {
    const auto dictionary = store::ZipDictionary::read(dictionaryPath(SettingsFolder, fileName));
    if (readable(dictionary, fileName)) {
        const QList<store::ZipEntry> hits = dictionary.forward(code);
        if (hits.isEmpty())
            platform::showNotice(QStringLiteral("該当ありません。"));
        else if (hits.size() == 1)
            ADD1->setText(store::cutUnlistedNote(hits.first().address));
        else if (openPostalPicker)
            openPostalPicker(hits);
    }
    const QString typed = YUBIN->text();
    if (!typed.contains(u'-') && typed.size() > 3) YUBIN->setText(store::formatZipCode(typed));
}

bool TMIRUSOKA::ADD1KeyDown(QKeyEvent* event) {
    if (!isEnter(event)) return false;
    if (ADD1->text().isEmpty() || !YUBIN->text().isEmpty()) return true;

    platform::setWaitCursor();
    const QString key = store::AddressNumberPart(ADD1->text());
    ZIP_FOUND = false;
    if (key.size() < 2) {
        platform::restoreCursor();
        platform::showNotice(QStringLiteral("２文字以上入力してください。"));
        ADD1->setFocus();
        return true;
    }
    const auto dictionary = store::ZipDictionary::read(dictionaryPath(SettingsFolder, kDictionary));
    if (!dictionary.notice(kDictionary).isEmpty()) platform::restoreCursor();
    if (!readable(dictionary, kDictionary)) return true;

    for (const QString& round : store::reverseLookupKeys(key)) {
        YUBIN_OUT(dictionary, round);
        if (ZIP_FOUND) {
            platform::restoreCursor();
            return true;
        }
    }
    platform::restoreCursor();
    platform::showNotice(QStringLiteral("該当ありません。"));
    return true;
}

void TMIRUSOKA::YUBIN_OUT(const store::ZipDictionary& dictionary, const QString& key) {
    const QList<store::ZipEntry> hits = dictionary.reverse(key);
    if (hits.isEmpty()) return;
    ZIP_FOUND = true;
    if (hits.size() == 1)
        YUBIN->setText(store::formatZipCode(hits.first().code));
    else if (openPostalPicker)
        openPostalPicker(hits);
}

} // namespace mainwindow
