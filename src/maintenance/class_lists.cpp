/*
 * Carries class names between a list file and the memo text that edits them. The file's lines are
 * joined into one text for the memo, and memoLines splits such a text back into the lines that the
 * comparison and the writing take. Reading, comparing and writing share the limit kClassNames, so
 * lines beyond it neither count as a change nor get written.
 */
#include "maintenance/class_lists.h"

#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/picture_format.h"
#include "platform/text_file.h"

#include <cerrno>

namespace maintenance {

QStringList memoLines(const QString& memoText) {
    QString text = memoText;
    // Must come before the lone "\r" is replaced, or each "\r\n" would become two line ends and
    // add an empty name.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // "A\nB\n" gives A and B; "A\n\n" keeps one empty line, since a single one is removed.
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString classListMemoText(const QString& path, platform::ReadOrigin* from) {
    const platform::Found<QStringList> read = platform::readLinesCp932(path);
    if (from) *from = platform::ReadOrigin::of(path, read);
    return read.valueOrDefaults(QStringList()).mid(0, kClassNames).join(QLatin1Char('\n'));
}

platform::Found<bool> classListChanged(const QString& path, const QStringList& memo) {
    const platform::Found<bool> own = platform::isOwnFile(path);
    if (own.failed()) return platform::Found<bool>::failureOf(own);
    if (!own.value()) return platform::Found<bool>::of(true);
    const platform::Found<QStringList> read = platform::readLinesCp932(path);
    // A read refused with EPERM goes on with no names, so the list counts as changed below; other
    // failures are handed back.
    if (read.failed() && read.error() != EPERM) return platform::Found<bool>::failureOf(read);
    QStringList names = read.valueOrDefaults(QStringList());
    if (names.size() > kClassNames) names.resize(kClassNames);
    if (names.size() < kClassNames) return platform::Found<bool>::of(true);
    for (qsizetype k = 0; k < names.size(); ++k)
        if (platform::trimBlanks(names[k]) != memo.value(k)) return platform::Found<bool>::of(true);
    return platform::Found<bool>::of(false);
}

QStringList classListLines(const QStringList& memo) {
    return memo.mid(0, kClassNames);
}

lookup::PartsWrite writeClassList(const QString& partsFolder, int listNumber, const QStringList& memo,
                                  const store::LockClock& clock, const QString& ownerTag) {
    const QStringList lines = classListLines(memo);
    return lookup::writeListUnderLock(store::classListLock(partsFolder, listNumber),
                                      partsFolder + lookup::classNameListFileName(listNumber), lines, lines,
                                      clock, ownerTag);
}

} // namespace maintenance
