// The staging folder of a folder's replace: its parts, what it may hold,
// its removal, and where the files a cut-off replace left in it lie.
#include "store/swap_staging.h"

#include "platform/folders.h"
#include "store/folder_swap.h"
#include "store/swap_journal.h"

#include <QFile>
#include <utility>

namespace store {
namespace swap_staging {

using namespace swap_journal;

// The names as text; nothing when one of them is not a name this program
// writes: bytes that are no valid text (a name made by another system)
// would not name the entry they came from once decoded.
std::optional<QStringList> plainNames(const QList<QByteArray>& entries) {
    QStringList names;
    names.reserve(entries.size());
    for (const QByteArray& b : entries) {
        const QString name = QFile::decodeName(b);
        if (QFile::encodeName(name) != b) return std::nullopt;
        names << name;
    }
    return names;
}

// A staging folder holds nothing but what a replace puts there: "new" and
// "old", the journal's draft, a count of the share's rows ("share-rows"),
// and in "new" files (or links) of the names a replace moves. Only
// such entries are ever removed, one by one; a folder holding anything
// else is no staging folder of ours to take away.
bool holdsOnlyItsOwn(const Staging& s) {
    // The names of a folder as text; nothing when it cannot be listed or a
    // name is no text.
    auto namesIn = [](const OpenFolder& f) -> std::optional<QStringList> {
        const auto entries = f.nameBytes();
        return entries.found() ? plainNames(entries.value()) : std::nullopt;
    };
    const std::optional<QStringList> names = namesIn(s.stage);
    if (!names) return false;
    for (const QString& name : *names) {
        const EntryKind kind = s.stage.entry(name).kind;
        const bool ours = name == kNewFolder || name == kOldFolder
                              ? kind == EntryKind::Folder
                              : (name == kJournalDraft || name == kShareRows) && kind != EntryKind::Folder &&
                                    kind != EntryKind::Unreadable;
        if (!ours) return false;
    }
    if (!s.fresh.isOpen()) return true;
    const std::optional<QStringList> staged = namesIn(s.fresh);
    if (!staged) return false;
    for (const QString& name : *staged) {
        const EntryKind kind = s.fresh.entry(name).kind;
        if (!isMovedName(name) || kind == EntryKind::Folder || kind == EntryKind::Unreadable) return false;
    }
    return true;
}

// Removes a staging folder entry by entry: what "new" holds of the names a
// replace moves (a link as itself), the journal's draft and a count of
// the share's rows, then "new", an empty "old" and the
// folder itself. Never recursive: whatever else is in it stays, and so
// does the folder. True when it is gone.
bool removeStaging(const OpenFolder& folder, const QString& name) {
    const OpenFolder stage = folder.folder(name);
    if (!stage.isOpen()) return folder.entry(name).kind == EntryKind::Missing;
    stage.removeOwnFolder(kNewFolder, [](const QString& n) { return isMovedName(n); });
    stage.removeEmptyFolder(kOldFolder);
    for (const QString& file : {kJournalDraft, kShareRows})
        if (stage.entry(file).kind != EntryKind::Folder) stage.removeFile(file);
    return folder.removeEmptyFolder(name);
}

} // namespace swap_staging

using namespace swap_staging;

bool removeSwapStaging(const QString& folder, const QString& stagingName) {
    if (!isSwapStagingName(stagingName)) return false;
    return removeStaging(OpenFolder(platform::withTrailingSlash(folder)), stagingName);
}

bool isSwapStagingName(const QString& name) {
    if (!name.startsWith(kSwapPrefix) || name == kJournalName) return false;
    const QStringView rest = QStringView(name).mid(kSwapPrefix.size());
    if (rest.isEmpty() || rest.size() > 64) return false;
    for (const QChar c : rest)
        if (c.unicode() > 0x7F || !c.isLetterOrNumber()) return false;
    return true;
}

SwapPlaces swapPlaces(const QString& dir) {
    SwapPlaces places;
    const QString folderPath = platform::withTrailingSlash(dir);
    const OpenFolder folder(folderPath);
    const platform::Found<QStringList> names = folder.names();
    if (!names.found()) return places;
    QStringList stagings;
    for (const QString& name : names.value())
        if (isSwapStagingName(name)) stagings << name;
    stagings.sort();
    for (const QString& name : std::as_const(stagings)) {
        const Staging s(folder, name);
        auto add = [&](QStringList& to, const OpenFolder& at, const QString& sub) {
            const auto entries = at.nameBytes();
            if (entries.found() && !entries.value().isEmpty())
                to << folderPath + name + QLatin1Char('/') + sub + QLatin1Char('/');
        };
        add(places.old, s.old, kOldFolder);
        add(places.fresh, s.fresh, kNewFolder);
    }
    return places;
}

} // namespace store
