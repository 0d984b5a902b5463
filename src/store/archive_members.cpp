#include "store/archive_members.h"

#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_codec.h"
#include "store/backup.h"
#include "store/backup_archive.h"
#include "store/folder_swap.h"
#include "store/lock_directory.h"
#include "store/sqlite_db.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace store {
namespace {

const QString kNetworkPrefix = QStringLiteral("net_");

bool isNetworkName(const QString& name) {
    return name.startsWith(kNetworkPrefix, Qt::CaseInsensitive);
}

// The files the program reads and writes in the settings folder, as it
// spells them; the parts lists follow a pattern of their own.
const QStringList& programNames() {
    static const QStringList names = [] {
        QStringList n{
            "Tamv.tvd",      "ZIP.DIC",        "KIDOU_CHK",        "KOKYAKU_NOTFY",    "PREV_SENDER.ixi",
            "Joken.LST",     "TEMP_PRINT.ixi", "TEMP_PRINT2.ixi",  "_PRINT2.ixi",      "DUMMY_PRINT2.ixi",
            "PRINT.ixi",     "SET.ixi",        "SET2.ixi",         "BANGO.ixi",        "BUHIN.ixi",
            "CNT.ixi",       "HATTYU.ixi",     "KENSAKU.ixi",      "KOKYAKU.ixi",      "KVO.ixi",
            "KVOBANGO.ixi",  "MADO.ixi",       "24GYO_YOHAKU.ixi", "36GYO_YOHAKU.ixi", "MEISAI_YOHAKU.ixi",
            "NETWORK.ixi",   "PRINT24.ixi",    "PRINT7.ixi",       "PRINTF.ixi",       "PRINTU.ixi",
            "PROXY.ixi",     "RIREKI.ixi",     "RYOSYUU_PDF.ixi",  "SEIKYUU.ixi",      "SEL_WIDTH3.ixi",
            "SERCHFORM.ixi", "UBIN.ixi",       "YUBIN.ixi",        "FSHELL.ixi",       "URIAGE.ixi",
            "SYUUKEI.ixi",   "NENKAN.ixi",     "DATE2.ixi",        "KEIJO.PRN",        "MOYOU.PRN",
            "ZERO.PRN",      "RSMALL.PRN",     "RHIKAE.PRN",       "KEISYOU.LST",      "Tanto.LST"};
        for (int slot = 1; slot <= 5; ++slot)
            n << QString::number(slot) + QStringLiteral("_PRINT2.ixi");
        return n;
    }();
    return names;
}

// A parts list or class-name list the program names by its numbers.
bool isNumberedPartsList(const QString& name) {
    static const QRegularExpression parts(QStringLiteral("^(BUMON[0-9]+|BUHIN[0-9]+_[0-9]+)\\.LST$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return parts.match(name).hasMatch();
}

// A name as a person reads it: compatibility forms made plain (full-width
// letters, digits and dots), letter case folded, and trailing dots and
// spaces, which a reader does not see, left off.
QString lookOf(const QString& name) {
    QString look = name.normalized(QString::NormalizationForm_KC).toCaseFolded();
    while (look.endsWith(u'.') || look.endsWith(u' '))
        look.chop(1);
    return look;
}

// The program's spelling of a name it uses that looks as name does; ""
// when the program uses none such.
QString programNameLike(const QString& name) {
    const QString look = lookOf(name);
    for (const QString& n : programNames())
        if (lookOf(n) == look) return n;
    return isNumberedPartsList(look) ? look.toUpper() : QString();
}

// a and b look the same; caseOnly: they differ in letter case alone.
QString sameLook(const QString& a, const QString& b, bool caseOnly) {
    if (caseOnly)
        return QStringLiteral("ファイル名 [ ") + a + QStringLiteral(" ] と [ ") + b +
               QStringLiteral(" ] は大文字と小文字だけが違います。");
    return QStringLiteral("ファイル名 [ ") + a + QStringLiteral(" ] と [ ") + b +
           QStringLiteral(" ] は見分けのつかない名前です。");
}

bool isPictureName(const QString& name) {
    return name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
}

// Why the member m, alone, looks like a name the program uses without
// being it; "".
QString lookAlikeProblem(const ArchiveMember& m, const QString& sharedDatabaseName) {
    // The database and the shared database's copy bear the names the
    // program gives them.
    if (m.role == MemberRole::Database || m.role == MemberRole::SharedDatabase) return QString();
    if (m.shared() && !sharedDatabaseName.isEmpty() && lookOf(m.target) == lookOf(sharedDatabaseName))
        return sameLook(m.name, kNetworkPrefix + sharedDatabaseName,
                        m.target.compare(sharedDatabaseName, Qt::CaseInsensitive) == 0);
    const QString spelled = programNameLike(m.target);
    if (!spelled.isEmpty() && spelled != m.target)
        return sameLook(m.name, spelled, m.target.compare(spelled, Qt::CaseInsensitive) == 0);
    return QString();
}

// The beginning of the temporaries the folder door writes before it
// renames them (platform::isWriteTemporaryName), in any letter case: the
// next start sweeps such a file away.
const QString kWriteTemporaryPrefix = QStringLiteral(".~mirusoka-write-");

bool isWriteTemporaryLook(const QString& name) {
    return name.startsWith(kWriteTemporaryPrefix, Qt::CaseInsensitive);
}

// A name the program keeps for itself in the settings folder, in any
// letter case or width.
bool isReservedLook(const QString& name) {
    const QString look = lookOf(name);
    return look.startsWith(lookOf(kSwapPrefix)) || look == lookOf(kSettledRecordName);
}

} // namespace

ArchiveMember classifyMember(const QString& name, const QString& sharedDatabaseName) {
    ArchiveMember m;
    m.name = name;
    m.target = name;
    m.isDatabase = name.contains(QStringLiteral(".tvd"), Qt::CaseInsensitive) && !isDatabaseSideFile(name);
    // The replace's journal and staging, and the start's record of a
    // settled restore, as a folder that ignores letter case or width
    // would take them: a member there would speak for a restore. Asked
    // first: the journal's name ends as the engine's journals do.
    if (isReservedLook(name)) {
        m.role = MemberRole::Reserved;
    } else if (isDatabaseSideFile(name) || isRunTimeLockName(name) || isWriteTemporaryLook(name)) {
        // A journal of another file must never be played back onto a
        // restored database; the locks' files belong to the copies running
        // now; a write's temporary is swept away by the next start.
        m.role = MemberRole::Dropped;
    } else if (name == QStringLiteral("Tamv.tvd")) {
        m.role = MemberRole::Database;
    } else if (isNetworkName(name)) {
        m.target = name.mid(kNetworkPrefix.size());
        if (!sharedDatabaseName.isEmpty() && m.target == sharedDatabaseName)
            m.role = MemberRole::SharedDatabase;
        else if (isPartsListFile(m.target))
            m.role = MemberRole::SharedPartsList;
        else
            m.role = MemberRole::SharedOther;
    }
    return m;
}

QList<ArchiveMember> sharedMembers(const QStringList& names, const QString& sharedDatabaseName) {
    QList<ArchiveMember> shared;
    for (const QString& name : names) {
        const ArchiveMember m = classifyMember(name, sharedDatabaseName);
        if (m.shared()) shared << m;
    }
    return shared;
}

QString sharedDatabaseName(const QString& settingsFolder, const QString& databasePath) {
    const bool shared = platform::withTrailingSlash(platform::folderOf(databasePath)) !=
                        platform::withTrailingSlash(settingsFolder);
    return shared ? platform::fileNameOf(databasePath) : QString();
}

QString programSpelling(const QString& name) {
    for (const QString& n : programNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
    return isNumberedPartsList(name) ? name.toUpper() : QString();
}

std::optional<LockSettings> partsListLock(const QString& partsFolder, const QString& name) {
    static const QRegularExpression parts(QStringLiteral("^BUHIN(\\d{1,9})_(\\d{1,9})\\.LST$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression classes(QStringLiteral("^BUMON(\\d{1,9})\\.LST$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = parts.match(name); m.hasMatch())
        return partsLock(partsFolder, m.captured(1).toInt(), m.captured(2).toInt());
    if (const QRegularExpressionMatch m = classes.match(name); m.hasMatch())
        return classListLock(partsFolder, m.captured(1).toInt());
    return std::nullopt;
}

QString droppedMemberLine(const QString& name) {
    if (classifyMember(name, QString()).role != MemberRole::Dropped) return QString();
    QString why;
    if (isDatabaseSideFile(name))
        why = QStringLiteral("データベースの作業中のファイル");
    else if (isRunTimeLockName(name))
        why = QStringLiteral("使用中の登録やロックのファイル");
    else if (isWriteTemporaryLook(name))
        why = QStringLiteral("書き込み途中のファイル");
    return why.isEmpty() ? QString() : name + QStringLiteral("（") + why + QStringLiteral("）");
}

QString memberSizeProblem(const QString& name, qint64 size) {
    if (name.contains(QStringLiteral(".tvd"), Qt::CaseInsensitive) || isDatabaseSideFile(name))
        return QString();
    if (isPictureName(name))
        return size > kMaxPictureMemberBytes
                   ? QStringLiteral("[ ") + name + QStringLiteral(" ] は画像ファイルとしては大きすぎます。")
                   : QString();
    return size > kMaxSettingsMemberBytes
               ? QStringLiteral("[ ") + name +
                     QStringLiteral(" ] は設定やリストのファイルとしては大きすぎます。")
               : QString();
}

QString memberNameProblem(const QString& name) {
    const QString unusable = QStringLiteral("ファイル名 [ ") + name + QStringLiteral(" ] は使えません。");
    if (!isSafeMemberName(name)) return unusable;
    // Stored in CP932: a name it cannot hold would come back as another.
    const std::optional<QByteArray> stored = platform::toCp932Checked(name);
    if (!stored || platform::fromCp932(*stored) != name) return unusable;
    if (stored->size() > kMaxArchiveNameBytes || QFile::encodeName(name).size() > kMaxArchiveNameBytes)
        return QStringLiteral("ファイル名 [ ") + name + QStringLiteral(" ] は長すぎます。");
    if (classifyMember(name, QString()).role == MemberRole::Reserved)
        return QStringLiteral("ファイル名 [ ") + name +
               QStringLiteral(" ] はこのプログラムがリストアのために使う名前のため、使えません。");
    return QString();
}

QList<RefusedMember> refusedMembers(const QList<MemberEntry>& entries, const QString& sharedDatabaseName) {
    QList<RefusedMember> refused;
    // Each alone first, so that a name that looks like the program's own
    // never keeps the program's own out.
    QList<ArchiveMember> alone;
    for (const MemberEntry& e : entries) {
        const ArchiveMember m = classifyMember(e.name, sharedDatabaseName);
        QString problem = memberNameProblem(e.name);
        if (problem.isEmpty()) problem = memberSizeProblem(e.name, e.size);
        if (problem.isEmpty() && m.role != MemberRole::Dropped)
            problem = lookAlikeProblem(m, sharedDatabaseName);
        if (!problem.isEmpty())
            refused.append({e.name, problem});
        else if (m.role != MemberRole::Dropped)
            alone << m;
    }
    // Then with each other: of two that look the same, the first stays.
    QHash<QString, QString> seen; // look -> the member that has it
    for (const ArchiveMember& m : std::as_const(alone)) {
        const QString look = lookOf(m.name);
        const auto twin = seen.constFind(look);
        if (twin != seen.cend()) {
            refused.append(
                {m.name, sameLook(*twin, m.name, twin->compare(m.name, Qt::CaseInsensitive) == 0)});
            continue;
        }
        seen.insert(look, m.name);
    }
    return refused;
}

QString memberNamesProblem(const QStringList& names, const QString& sharedDatabaseName) {
    QList<MemberEntry> entries;
    for (const QString& name : names)
        entries.append({name, 0});
    const QList<RefusedMember> refused = refusedMembers(entries, sharedDatabaseName);
    return refused.isEmpty() ? QString() : refused.first().problem;
}

} // namespace store
