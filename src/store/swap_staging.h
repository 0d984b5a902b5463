#pragma once
// The staging folder of a folder's replace (folder_swap.h): what it holds,
// whether it holds only that, and its removal. Only the replace and its
// recovery use this.
#include "platform/open_folder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace store::swap_staging {

// In the staging folder: the new files, the old ones moved aside, and the
// next journal while it is written.
inline const QString kNewFolder = QStringLiteral("new");
inline const QString kOldFolder = QStringLiteral("old");
// Beside them, a count of the share's rows a restore may leave there: the
// staging folder's own, removed with it and never read.
inline const QString kShareRows = QStringLiteral("share-rows");
using platform::Entry;
using platform::EntryKind;
using platform::OpenFolder;

// The names as text; nothing when one of them is not a name this program
// writes (see swap_staging.cpp).
std::optional<QStringList> plainNames(const QList<QByteArray>& entries);

// The staging folder of a replace and its two folders. "old" and "new" are
// opened only where they are real folders; a link or file there makes
// consistent() false.
struct Staging {
    OpenFolder stage, old, fresh;
    EntryKind oldKind = EntryKind::Missing, freshKind = EntryKind::Missing;
    // What "old" holds, as the disk names it.
    platform::Found<QList<QByteArray>> oldEntries = platform::Found<QList<QByteArray>>::notThere();
    // Why a look or an opening here could not tell (0: none failed).
    int error = 0;

    Staging() = default;
    Staging(const OpenFolder& folder, const QString& name) : stage(folder.folder(name)) {
        if (!stage.isOpen()) {
            error = stage.openError();
            return;
        }
        const Entry oldEntry = stage.entry(kOldFolder);
        const Entry freshEntry = stage.entry(kNewFolder);
        oldKind = oldEntry.kind;
        freshKind = freshEntry.kind;
        for (const Entry& e : {oldEntry, freshEntry})
            if (e.kind == EntryKind::Unreadable && error == 0) error = e.error;
        if (oldKind == EntryKind::Folder) {
            old = stage.folder(kOldFolder);
            if (error == 0) error = old.openError();
        }
        if (freshKind == EntryKind::Folder) {
            fresh = stage.folder(kNewFolder);
            if (error == 0) error = fresh.openError();
        }
        if (old.isOpen()) oldEntries = old.nameBytes();
        if (oldEntries.failed() && error == 0) error = oldEntries.error();
    }
    // Each of "old" and "new" a real folder, or, where allowed, absent.
    bool consistent(bool mayLack) const {
        auto fine = [&](EntryKind kind, const OpenFolder& f) {
            return kind == EntryKind::Folder ? f.isOpen() : mayLack && kind == EntryKind::Missing;
        };
        return stage.isOpen() && fine(oldKind, old) && fine(freshKind, fresh) &&
               (!old.isOpen() || oldEntries.found());
    }
};

// Whether it holds nothing but what a replace puts there.
bool holdsOnlyItsOwn(const Staging& s);

// Removes it entry by entry, never recursively; true when it is gone.
bool removeStaging(const OpenFolder& folder, const QString& name);

} // namespace store::swap_staging
