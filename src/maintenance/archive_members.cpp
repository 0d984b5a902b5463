#include "maintenance/archive_members.h"

#include "maintenance/conversion_files.h"
#include "store/backup.h"
#include "store/folder_swap.h"
#include "store/lock_directory.h"
#include "store/sqlite_db.h"

#include <QHash>

namespace maintenance {
namespace {

const QString kNetworkPrefix = QStringLiteral("net_");

bool isNetworkName(const QString& name) {
    return name.startsWith(kNetworkPrefix, Qt::CaseInsensitive);
}

// The program's own spelling of a name it uses that name matches in any
// letter case; name itself for a name the program does not use.
QString programSpelling(const QString& name) {
    static const QStringList own{QStringLiteral("Tamv.tvd"),       QStringLiteral("ZIP.DIC"),
                                 QStringLiteral("KIDOU_CHK"),      QStringLiteral("PREV_SENDER.ixi"),
                                 QStringLiteral("Joken.LST"),      QStringLiteral("KOKYAKU_NOTFY"),
                                 QStringLiteral("TEMP_PRINT.ixi"), QStringLiteral("TEMP_PRINT2.ixi"),
                                 QStringLiteral("_PRINT2.ixi"),    QStringLiteral("DUMMY_PRINT2.ixi")};
    for (const QString& n : own)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
    // The settings, lists and parts lists the conversion spells as the
    // program does; a name it changes more than in case is none of them.
    const QString spelled = convertedName(name);
    return spelled.compare(name, Qt::CaseInsensitive) == 0 ? spelled : QString();
}

QString caseTwins(const QString& a, const QString& b) {
    return QStringLiteral("ファイル名 [ ") + a + QStringLiteral(" ] と [ ") + b +
           QStringLiteral(" ] は大文字と小文字だけが違います。");
}

} // namespace

ArchiveMember classifyMember(const QString& name, const QString& sharedDatabaseName) {
    ArchiveMember m;
    m.name = name;
    m.target = name;
    m.isDatabase =
        name.contains(QStringLiteral(".tvd"), Qt::CaseInsensitive) && !store::isDatabaseSideFile(name);
    // A journal of another file must never be played back onto a restored
    // database; the locks' files belong to the copies running now.
    if (store::isDatabaseSideFile(name) || store::isRunTimeLockName(name)) {
        m.role = MemberRole::Dropped;
    } else if (name.startsWith(store::kSwapPrefix)) {
        m.role = MemberRole::Reserved;
    } else if (name == QStringLiteral("Tamv.tvd")) {
        m.role = MemberRole::Database;
    } else if (isNetworkName(name)) {
        m.target = name.mid(kNetworkPrefix.size());
        if (!sharedDatabaseName.isEmpty() && m.target == sharedDatabaseName)
            m.role = MemberRole::SharedDatabase;
        else if (store::isPartsListFile(m.target))
            m.role = MemberRole::SharedPartsList;
        else
            m.role = MemberRole::SharedOther;
    }
    return m;
}

QString memberNamesProblem(const QStringList& names, const QString& sharedDatabaseName) {
    QHash<QString, QString> seen; // lower-cased name -> the member that has it
    for (const QString& name : names) {
        const ArchiveMember m = classifyMember(name, sharedDatabaseName);
        if (m.role == MemberRole::Dropped) continue;
        const QString folded = name.toLower();
        const auto twin = seen.constFind(folded);
        if (twin != seen.cend()) return caseTwins(*twin, name);
        seen.insert(folded, name);
        if (m.shared() && !sharedDatabaseName.isEmpty() && m.role != MemberRole::SharedDatabase &&
            m.target.compare(sharedDatabaseName, Qt::CaseInsensitive) == 0)
            return caseTwins(name, kNetworkPrefix + sharedDatabaseName);
        const QString spelled = programSpelling(m.target);
        if (spelled != m.target) return caseTwins(name, spelled);
    }
    return QString();
}

} // namespace maintenance
