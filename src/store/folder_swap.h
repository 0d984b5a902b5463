#pragma once
// Replaces files of a folder so that no crash leaves it half done. The new
// files wait, checked, in a staging folder inside it; a journal written
// before the first rename names what moves; the old files are moved aside,
// the new ones renamed in, and the old removed only once all are in place.
// The next start reads the journal and finishes or rolls back what it
// finds, so the folder holds either all the old files or all the new.
#include <QString>
#include <QStringList>
#include <functional>

namespace store {

// Names in the folder that begin with this belong to a replace under way:
// the journal and the staging folders.
inline const QString kSwapPrefix = QStringLiteral(".restore-");

// The journal of the folder (with a trailing "/").
QString swapJournalPath(const QString& folder);

struct FolderSwap {
    QString folder;       // where the files go
    QString staging;      // a folder inside it: "new/" holds the incoming files
    QStringList incoming; // names in staging + "new/"
    QStringList outgoing; // names in folder that go (incoming names among them when present)
};

enum class SwapResult {
    Done,       // the new files are in place, the old ones gone
    RolledBack, // a step failed; the old files are back, nothing new stays
    Stuck,      // a step failed and not every old file could be put back:
                // the journal stays for the next start to try again
};

// Runs the replace. The staging folder is removed at the end, whatever the
// result but Stuck. failedName gets the name of the file whose move failed.
// afterStep is called after each step that changed the folder.
SwapResult swapFiles(const FolderSwap& swap, QString* failedName = nullptr,
                     const std::function<void()>& afterStep = {});

enum class SwapRecovery { Nothing, Finished, RolledBack, Stuck };

// At start, before the database is opened: finishes a replace whose files
// were all in place, rolls back one that was moving, and removes staging
// folders no journal names. Stuck: some file could not be put back (or the
// journal cannot be read); the journal stays.
SwapRecovery recoverSwap(const QString& folder);

} // namespace store
