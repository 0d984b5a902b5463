/*
 * Sorts file names into kinds by their text alone, without opening a file, and works out the name
 * a converted file gets.
 */
#include "maintenance/conversion_files.h"

#include "maintenance/old_files.h"
#include "store/archive_members.h"

#include <QStringList>

namespace maintenance {
namespace {

// Case-sensitive, so callers pass a name already upper-cased.
bool beginsWithPartsName(const QString& upper) {
    return upper.startsWith(QStringLiteral("BUMON")) || upper.startsWith(QStringLiteral("BUHIN"));
}

} // namespace

bool isOldSlipFile(const QString& name) {
    const QString ext = fileExtension(name);
    return ext == QStringLiteral(".419") || ext == QStringLiteral(".321");
}

bool isEstimateFile(const QString& name) {
    const QString ext = fileExtension(name);
    // ".321" also passes isOldSlipFile, so the extension alone does not separate the two kinds.
    return ext == QStringLiteral(".mrs") || ext == QStringLiteral(".115") || ext == QStringLiteral(".321");
}

bool isSettingsFile(const QString& name) {
    const QString upper = name.toUpper();
    const QString ext = fileExtension(upper);
    if (ext == QStringLiteral(".PRN")) return true;
    if (ext == QStringLiteral(".INI")) return !upper.startsWith(QStringLiteral("DIR"));
    return upper == QStringLiteral("KEISYOU.LST") || upper == QStringLiteral("TANTO.LST");
}

bool selectsAsPartsList(const QString& name) {
    const QString upper = name.toUpper();
    return fileExtension(upper) == QStringLiteral(".LST") && beginsWithPartsName(upper);
}

FileTaken partsSourceOf(const QString& name) {
    const QString upper = name.toUpper();
    // A prefix test, looser than selectsAsPartsList: "BUMON.LST2" is accepted here but not
    // selected there.
    if (!fileExtension(upper).startsWith(QStringLiteral(".LST"))) return FileTaken::Foreign;
    return beginsWithPartsName(upper) ? FileTaken::Accepted : FileTaken::Passed;
}

QString convertedName(const QString& name) {
    QString target = name;
    // The 4 is the length of ".INI": "print.ini" has 9 characters, keeps 5 and becomes "print.ixi"
    // before its spelling is looked up.
    if (fileExtension(name).toUpper() == QStringLiteral(".INI")) target = name.left(name.size() - 4) + ".ixi";
    const QString spelled = store::programSpelling(target);
    // With no spelling returned, the name stays as written apart from a swapped ".INI".
    return spelled.isEmpty() ? target : spelled;
}

} // namespace maintenance
