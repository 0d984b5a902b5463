#pragma once
// The share's half of a restore's replace (folder_swap.h): the marks that
// tell whether the shared database took the archive's copy, and the shared
// parts lists written again at the recovery. Only the replace and its
// recovery use this.
#include "platform/open_folder.h"
#include "store/folder_swap.h"
#include "store/swap_journal.h"

#include <QString>

namespace store::swap_share {

// What the program cannot read as its own file, as a parts list's state.
extern const QString kUnreadable;

// What stands at a parts list's name, as its digest.
QString listStateOf(const platform::OpenFolder& parts, const QString& name);

// The share's mark back to what it was, where the restore's mark of
// before still stands.
void unmarkShare(const swap_journal::ShareRecord& r);

// Marks the share and the staged copy before any of the share is written.
bool markShare(swap_journal::ShareRecord& r, const platform::OpenFolder& fresh);

enum class ShareFound { Copied, Untouched, Unknown, Unreachable };

// What the share holds after a cut while its copy was written.
ShareFound shareFound(const swap_journal::ShareRecord& r, QString* cause);

// The shared parts lists a cut may have left unwritten, written again.
bool writePartsAgain(const swap_journal::ShareRecord& r, const platform::OpenFolder& fresh,
                     SettledRestore& told, QString& busy);

} // namespace store::swap_share
