/*
 * Turns the state of a folder's replace into JSON and back, so that a start after a crash can
 * learn which files were to move and how far the share had got. The journal is built from a
 * Journal, written as a draft in the staging folder, flushed and renamed into the folder; reading
 * it back refuses text that breaks its rules, since the recovery moves files by what it says. A
 * second, smaller record carries the outcome of a settling until it is told. It must be removed,
 * or marked as told, on disk before its content is handed out.
 */
#include "store/swap_journal.h"

#include "store/archive_members.h"
#include "store/backup.h"
#include "store/backup_archive.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <unistd.h>

namespace store {
namespace swap_journal {
namespace {

using platform::OpenFolder;

// Far above any journal a replace writes (an archive's members at most,
// each with its longest name, in both lists).
constexpr qint64 kMaxJournalBytes = 64 << 20;

QJsonArray toJson(const QStringList& names) {
    QJsonArray a;
    for (const QString& n : names)
        a.append(n);
    return a;
}

// Every entry a plain name, none twice.
std::optional<QStringList> namesFromJson(const QJsonValue& v) {
    // A missing key arrives here as an undefined value and is refused, while an empty array gives
    // an empty list: a journal must say that it moves nothing.
    if (!v.isArray()) return std::nullopt;
    const QJsonArray array = v.toArray();
    QStringList names;
    QSet<QString> seen;
    names.reserve(array.size());
    seen.reserve(array.size());
    for (const QJsonValue& n : array) {
        const QString name = n.toString();
        // toString() gives "" for a value that is no string, so the type is tested as well. One
        // bad or repeated name refuses the whole list, as a shortened one would hide a file from
        // the recovery.
        if (!n.isString() || !isMovedName(name) || seen.contains(name)) return std::nullopt;
        seen.insert(name);
        names << name;
    }
    return names;
}

QJsonArray toJson(const QList<Moved>& moves) {
    QJsonArray a;
    for (const Moved& m : moves) {
        // The file number goes in as decimal text: a quint64 can pass both 2^53, up to which a
        // JSON double is exact, and the range of a signed 64-bit integer.
        QJsonObject o{{QStringLiteral("name"), m.name}, {QStringLiteral("ino"), QString::number(m.ino)}};
        if (!m.digest.isEmpty()) o.insert(QStringLiteral("digest"), m.digest);
        a.append(o);
    }
    return a;
}

std::optional<QList<Moved>> movesFromJson(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    const QJsonArray array = v.toArray();
    QList<Moved> moves;
    QSet<QString> seen;
    moves.reserve(array.size());
    seen.reserve(array.size());
    for (const QJsonValue& e : array) {
        // An element that is no object turns into an empty one here, so its name is undefined and
        // the test below refuses it.
        const QJsonValue name = e.toObject().value(QStringLiteral("name"));
        bool ok = false;
        // Only text is taken: a bare JSON number gives "" from toString(), the conversion fails
        // and ok stays false.
        const quint64 ino = e.toObject().value(QStringLiteral("ino")).toString().toULongLong(&ok);
        if (!name.isString() || !isMovedName(name.toString()) || !ok || seen.contains(name.toString()))
            return std::nullopt;
        seen.insert(name.toString());
        moves.append({name.toString(), ino, e.toObject().value(QStringLiteral("digest")).toString()});
    }
    return moves;
}

// Order and repeats play no part, and an empty part fits any whole: {a} is within {a, b}, {a, c}
// is not.
bool subsetOf(const QStringList& part, const QStringList& whole) {
    const QSet<QString> all(whole.cbegin(), whole.cend());
    for (const QString& n : part)
        if (!all.contains(n)) return false;
    return true;
}

} // namespace

// The journal and the staging folders have names that begin with kSwapPrefix, so refusing the
// prefix keeps a replace from moving its own files.
bool isMovedName(const QString& name) {
    return isSafeMemberName(name) && !name.startsWith(kSwapPrefix);
}

// Gives 64 lowercase hex digits, even for no bytes at all, so an empty file is never mistaken for
// "", which stands for no digest.
QString digestOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Four 32-bit words from the system's generator make 128 bits, written as 32 hex digits. The id is
// only compared for equality, so the byte order of the words does not matter.
QString freshJournalId() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

QStringList namesOf(const QList<Moved>& moves) {
    QStringList names;
    for (const Moved& m : moves)
        names << m.name;
    return names;
}

bool writeJournal(const OpenFolder& folder, const OpenFolder& stage, const Journal& j) {
    QJsonObject o{{QStringLiteral("id"), j.id},
                  {QStringLiteral("staging"), j.staging},
                  {QStringLiteral("state"), j.state},
                  {QStringLiteral("out"), toJson(j.outgoing)},
                  {QStringLiteral("in"), toJson(j.incoming)},
                  {QStringLiteral("movedOut"), toJson(j.movedOut)},
                  {QStringLiteral("movedIn"), toJson(j.movedIn)}};
    if (j.back) o.insert(QStringLiteral("back"), true);
    // Neither markFound nor marked is written. readJournal works marked out from the two marks, so
    // a record whose marks are still 0 reads back as unmarked.
    if (j.share)
        o.insert(QStringLiteral("share"),
                 QJsonObject{{QStringLiteral("database"), j.share->database},
                             {QStringLiteral("copy"), j.share->copy},
                             {QStringLiteral("partsFolder"), j.share->partsFolder},
                             {QStringLiteral("parts"), toJson(j.share->parts)},
                             {QStringLiteral("partsBefore"), toJson(j.share->partsBefore)},
                             {QStringLiteral("markBefore"), j.share->markBefore},
                             {QStringLiteral("mark"), j.share->mark},
                             {QStringLiteral("state"), j.share->state}});
    if (!stage.removeFile(kJournalDraft)) return false;
    const int fd = stage.createFile(kJournalDraft, platform::FileAccess::Usual);
    if (fd < 0) return false;
    // The bytes must be on the disk before the rename below, or a power cut could leave the
    // journal's name on a file without its content.
    bool written =
        platform::writeAll(fd, QJsonDocument(o).toJson(QJsonDocument::Compact)) && ::fsync(fd) == 0;
    // close() stands first so that it runs even after a failed write; the other way round, &&
    // would skip it and leak the descriptor.
    written = ::close(fd) == 0 && written;
    // The folder's sync makes the rename itself last. False does not prove that the earlier
    // journal still stands: if only the sync failed, the new one already has its name.
    return written && stage.renameInto(kJournalDraft, folder, kJournalName) && folder.sync();
}

// Pass a fresh Journal and use it only on true: fields are filled in as they are checked, so a
// refusal leaves some set, and share is not cleared when the text has none.
bool readJournal(const OpenFolder& folder, Journal& j) {
    const platform::Found<QByteArray> text = folder.readFile(kJournalName, kMaxJournalBytes);
    if (!text.found()) return false;
    const QJsonDocument doc = QJsonDocument::fromJson(text.value());
    if (!doc.isObject()) return false;
    const QJsonObject o = doc.object();
    j.id = o.value(QStringLiteral("id")).toString();
    j.staging = o.value(QStringLiteral("staging")).toString();
    j.state = o.value(QStringLiteral("state")).toString();
    // Absent means false, as writeJournal leaves the key out then; any other value that is no
    // boolean refuses the journal.
    const QJsonValue back = o.value(QStringLiteral("back"));
    if (!back.isUndefined() && !back.isBool()) return false;
    j.back = back.toBool();
    const auto outgoing = namesFromJson(o.value(QStringLiteral("out")));
    const auto incoming = namesFromJson(o.value(QStringLiteral("in")));
    if (!isSwapStagingName(j.staging) || (j.state != kMoving && j.state != kPlaced) || !outgoing || !incoming)
        return false;
    j.outgoing = *outgoing;
    j.incoming = *incoming;
    const auto movedOut = movesFromJson(o.value(QStringLiteral("movedOut")));
    const auto movedIn = movesFromJson(o.value(QStringLiteral("movedIn")));
    // The moves may be fewer than the names listed, but none may lie outside them. As
    // movesFromJson refuses repeats, equal counts of movedIn and incoming then mean the same
    // names, which the last line relies on.
    if (!movedOut || !movedIn || !subsetOf(namesOf(*movedOut), j.outgoing) ||
        !subsetOf(namesOf(*movedIn), j.incoming))
        return false;
    j.movedOut = *movedOut;
    j.movedIn = *movedIn;
    if (o.contains(QStringLiteral("share"))) {
        // A database by its full path, its copies plain names of "new".
        const QJsonObject share = o.value(QStringLiteral("share")).toObject();
        ShareRecord r;
        r.database = share.value(QStringLiteral("database")).toString();
        r.copy = share.value(QStringLiteral("copy")).toString();
        r.partsFolder = share.value(QStringLiteral("partsFolder")).toString();
        r.state = share.value(QStringLiteral("state")).toString();
        const QJsonValue mark = share.value(QStringLiteral("mark"));
        const QJsonValue markBefore = share.value(QStringLiteral("markBefore"));
        // Missing marks do not refuse the journal: the record stays unmarked, and shareFound then
        // answers Unknown for a share it can read.
        r.marked = mark.isDouble() && markBefore.isDouble();
        if (r.marked) {
            // Narrowed to 32 bits here and compared with the full value below: 4294967301 becomes
            // 5, which differs, so the record counts as unmarked.
            r.mark = qint32(mark.toInteger());
            r.markBefore = qint32(markBefore.toInteger());
            // Both marks the restore's own: never 0, which every file
            // that was never marked carries.
            r.marked = r.mark != 0 && r.markBefore != 0 && r.mark != r.markBefore &&
                       r.mark == mark.toInteger() && r.markBefore == markBefore.toInteger();
        }
        const QJsonValue before = share.value(QStringLiteral("partsBefore"));
        for (const QJsonValue& digest : before.toArray())
            r.partsBefore << digest.toString();
        const auto parts = namesFromJson(share.value(QStringLiteral("parts")));
        // An empty copy is accepted only with at least one parts list, since a share's half with
        // neither would have nothing to do. The test of parts comes before its use, as it may hold
        // no list.
        const bool copyNamed = r.copy.isEmpty() ? parts && !parts->isEmpty() : isMovedName(r.copy);
        if (!parts || !r.database.startsWith(QLatin1Char('/')) || !copyNamed ||
            (r.state != kCopying && r.state != kCopied) ||
            (!parts->isEmpty() && !r.partsFolder.startsWith(u'/')))
            return false;
        // Only parts lists are ever written there again.
        for (const QString& part : *parts)
            if (!part.startsWith(kSharePrefix, Qt::CaseInsensitive) ||
                !isPartsListFile(part.mid(kSharePrefix.size())))
                return false;
        // partsBefore is matched to parts by position, so three lists with two digests cannot be
        // paired. writePartsAgain cuts the prefix off by its length to get the target: "net_a" is
        // written as "a".
        r.parts = *parts;
        // A digest for each list, or none recorded: then no list is taken
        // as untouched since.
        if (r.partsBefore.size() != r.parts.size()) r.partsBefore.clear();
        j.share = r;
    }
    // "placed" is written once every new file has been moved in.
    return j.state != kPlaced || j.movedIn.size() == j.incoming.size();
}

bool recordSettled(const OpenFolder& folder, const SettledRestore& settled) {
    QJsonObject o{{QStringLiteral("id"), settled.journalId},
                  {QStringLiteral("staging"), settled.staging},
                  {QStringLiteral("database"), settled.database},
                  {QStringLiteral("undone"), settled.undone},
                  {QStringLiteral("back"), settled.folderBack},
                  {QStringLiteral("copied"), settled.shareCopied},
                  {QStringLiteral("unknown"), settled.shareUnknown},
                  {QStringLiteral("told"), settled.told},
                  {QStringLiteral("kept"), QJsonArray::fromStringList(settled.keptLists)},
                  {QStringLiteral("removed"), QJsonArray::fromStringList(settled.removedLists)}};
    // Whole or not at all: never written in place.
    return folder.writeFile(kSettledRecordName, QJsonDocument(o).toJson(QJsonDocument::Compact),
                            platform::FileAccess::Usual, true) &&
           folder.sync();
}

// False also when the file went but the sync failed, as a crash could then bring the record back.
bool removeRecord(const OpenFolder& folder) {
    return folder.removeFile(kSettledRecordName) && folder.sync();
}

} // namespace swap_journal

using swap_journal::recordSettled;
using swap_journal::removeRecord;

// Only reads; the record stays. The database, undone and kept are required, while other keys that
// are missing fall back to false, "" or an empty list. Text that does not parse gives an empty
// object and so no record.
std::optional<SettledRestore> settledRestore(const QString& dir) {
    const platform::OpenFolder folder(platform::withTrailingSlash(dir));
    const platform::Found<QByteArray> text = folder.readFile(kSettledRecordName, 1 << 20);
    if (!text.found()) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(text.value()).object();
    const QJsonValue database = o.value(QStringLiteral("database"));
    const QJsonValue undone = o.value(QStringLiteral("undone"));
    const QJsonValue kept = o.value(QStringLiteral("kept"));
    if (!database.isString() || !undone.isBool() || !kept.isArray()) return std::nullopt;
    SettledRestore settled;
    settled.database = database.toString();
    settled.undone = undone.toBool();
    settled.folderBack = o.value(QStringLiteral("back")).toBool();
    settled.shareCopied = o.value(QStringLiteral("copied")).toBool();
    settled.shareUnknown = o.value(QStringLiteral("unknown")).toBool();
    settled.journalId = o.value(QStringLiteral("id")).toString();
    settled.staging = o.value(QStringLiteral("staging")).toString();
    settled.told = o.value(QStringLiteral("told")).toBool();
    for (const QJsonValue& path : kept.toArray())
        if (path.isString()) settled.keptLists << path.toString();
    for (const QJsonValue& path : o.value(QStringLiteral("removed")).toArray())
        if (path.isString()) settled.removedLists << path.toString();
    return settled;
}

// Hands out the record at most once. One that does not speak for this start is removed too,
// without being returned.
std::optional<SettledRestore> takeSettledRestore(const QString& dir, const SwapSettled& settledNow,
                                                 QString* unforgotten) {
    const platform::OpenFolder folder(platform::withTrailingSlash(dir));
    std::optional<SettledRestore> record = settledRestore(dir);
    if (!record) return std::nullopt;
    // Whose record it is: this settling's, the one whose staging folder
    // this start cleared, or, where it settled nothing, an earlier start's.
    bool speaks = !record->told;
    // A record with id "a" stays untold when this start settled journal "b". Staging names are
    // compared only when no journal was settled.
    if (!settledNow.journalId.isEmpty())
        speaks = speaks && record->journalId == settledNow.journalId;
    else if (!settledNow.leftovers.isEmpty())
        speaks = speaks && !record->staging.isEmpty() && settledNow.leftovers.contains(record->staging);
    // Forgotten before it is told, or else marked as told: a start cut off
    // once it was told never tells it again.
    if (removeRecord(folder)) return speaks ? record : std::nullopt;
    // Saved at once, as writing the marked record below may change errno.
    const int removeError = errno;
    // A record already marked as told needs no second mark; speaks is false for it, so nothing is
    // returned or reported.
    if (!record->told) {
        SettledRestore marked = *record;
        marked.told = true;
        if (recordSettled(folder, marked)) return speaks ? record : std::nullopt;
    }
    // Reached with speaks true only when the record could be neither removed nor marked. It is
    // then held back, and the caller gets the reason the removal failed.
    if (speaks && unforgotten) *unforgotten = platform::errnoWords(removeError, true);
    return std::nullopt;
}

} // namespace store
