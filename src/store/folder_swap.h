#pragma once
// Replaces files of a folder so that no crash leaves it half done. The new
// files wait, checked and synced, in a staging folder inside it; a journal
// names what moves and records each move before it is made; the old files
// are moved aside, the new ones renamed in, and the old removed only once
// all are in place. The next start reads the journal, checks each recorded
// move against the disk, and finishes or rolls back, so the folder holds
// either all the old files or all the new.
//
// The folder may be shared with other computers: nothing found there is
// trusted. Only plain names the replace itself writes are acted on, only in
// real folders directly inside (a link is never followed, and never has its
// target removed), and a file is moved or removed only where the journal
// records it and the disk shows it. Only a regular file of one link is
// moved, put back or kept: a second link could lie outside. No file found
// there is written through; the journal is always a new file renamed in.
#include "platform/look.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace store {

// Names in the folder that begin with this belong to a replace under way:
// the journal and the staging folders.
inline const QString kSwapPrefix = QStringLiteral(".restore-");

// In the folder, beside them: what a start settled of a restore's share
// and has still to tell (settledRestore).
inline const QString kSettledRecordName = QStringLiteral(".mirusoka-restore-settled");

// The journal of the folder (with a trailing "/").
QString swapJournalPath(const QString& folder);

// A name of a replace, under way or cut off: one beginning with
// kSwapPrefix, or the journal's in any letter case, as a folder that
// ignores letter case takes it for the journal. The start's settling and
// every test for a replace left standing ask this one rule, so that what
// one of them finds the other never passes over.
bool isSwapEntryName(const QString& name);

// A name a staging folder can have: the prefix and letters or digits, as a
// temporary folder made from kSwapPrefix + "XXXXXX" has; never the journal.
bool isSwapStagingName(const QString& name);

// The other half of a restore: the archive's copy of the shared database,
// written in place into the share before any file of the folder moves, and
// the shared parts lists. The journal records it all before the share is
// touched and again once it is in, so that a start after a cut between the
// halves finishes the folder's part instead of undoing it under a share
// that already holds the archive. Before the share is touched, the share
// gets a fresh mark of before in a commit of its own, and the copy a fresh
// mark of its own that its copy carries into the share in its commit (see
// share_content.h); the journal records both, and what each parts list's
// name holds.
struct SwapShare {
    QString database;    // the shared database in use, written in place
    QString copy;        // its copy, a name in staging + "new/"; empty when
                         // the archive brings parts lists only
    QString partsFolder; // where the shared parts lists go
    QStringList parts;   // their copies in "new/" ("net_" + the list's name)
    // Runs the copy into the share. Nothing: the database's copy failed and
    // the share is as it was. Else the names in "new/" that move into the
    // folder as well (the copies kept there for another try).
    std::function<std::optional<QStringList>()> run;
};

struct FolderSwap {
    QString folder;       // where the files go
    QString staging;      // a folder directly inside it: "new/" holds the incoming files
    QStringList incoming; // names in staging + "new/"
    QStringList outgoing; // names in folder that go (incoming names among them when present)
};

enum class SwapResult {
    Done,       // the new files are in place, the old ones gone
    RolledBack, // a step failed or was refused; the old files are back, nothing new stays
    Stuck,      // a step failed and not every old file could be put back:
                // the journal stays for the next start to try again
};

// Runs the replace. Refused before anything moves (RolledBack): a staging
// folder that is not a real folder of that form directly in folder, a name
// that is not a plain file name, an incoming or outgoing entry that is not
// a regular file of one link, a journal already there. A new file never
// replaces anything: a name taken in the folder by what was not moved aside
// fails its move. The staging folder is removed at the end, whatever the
// result but Stuck, entry by entry and never recursively: what it holds
// beyond the files of the names a replace moves (in "new"), an empty
// "old", the journal's draft and a count of the share's rows stays, and
// the folder with it. failedName gets the name of the file whose move
// failed. afterStep is called after each step that changed the folder.
// With a share, the journal names it before share->run, with the marks of
// before (set in the share then) and of the copy (set in the copy then)
// and what each parts list's name holds; a share that cannot be read or
// marked, or
// a failed copy there, moves nothing (RolledBack, failedName the copy's
// name); once it is in, a swap that cannot finish leaves the share as it
// is.
// failedError gets the errno of the step that failed once the staging
// folder was taken over (0 when none said).
SwapResult swapFiles(const FolderSwap& swap, QString* failedName = nullptr,
                     const std::function<void()>& afterStep = {}, const SwapShare* share = nullptr,
                     int* failedError = nullptr);

// Unread: the folder could not be opened or listed, so whether a replace
// was cut off there cannot be told; nothing was changed.
enum class SwapRecovery { Nothing, Finished, RolledBack, Stuck, Unread };

// The share of a replace the recovery settled or could not settle, for the
// notices and the question.
struct SwapShareStop {
    QString database;         // "" when the recovery met no share
    bool copied = false;      // it holds the archive's copy; else that cannot be told
    bool unreachable = false; // it could not be read (cause): nothing changed
    bool old = false;         // it held its data of before: the folder went back too
    bool chosen = false;      // the person chose the archive's side: what the share holds is not known
    QString busyList;         // a shared parts list whose lock another installation kept past
                              // the wait: the files are as a cut left them, the next start finishes
    // The record of what the settling did (kSettledRecordName, its full
    // path) could not be written, or an earlier one of the same journal
    // could not be removed (recordRemoval): nothing of the folder changed,
    // and nothing is wrong with its files; recordCause says why.
    QString record;
    bool recordRemoval = false;
    QString recordCause;
    QString cause;
    QStringList copies; // full paths of the archive's copies for the share
    QStringList parts;  // full paths of the shared parts lists the restore writes
};

// Asked where the share's mark is neither the copy's nor its mark of
// before (a file put in the database's place since, or
// another restore's copy): true finishes the folder's part (the archive's
// files, and the archive's copy of each shared parts list where that list
// still holds what it held before the restore), false puts the folder's
// files back and leaves the parts lists as they are. The shared database
// stays as it is either way.
using ShareQuestion = std::function<bool(const SwapShareStop&)>;

// At start, before the database is opened: finishes a replace whose files
// were all in place, rolls back one that was moving, and removes staging
// folders no journal names. A file that holds no database (no ".tvd" in
// its name) may have been written anew or removed since the crash: what
// the folder holds under its name stays, and its recorded copy goes with
// the staging folder; only where the replace is finished and such a file
// still to go holds the very bytes it held (saved again as it was), it is
// that file, and goes. Stuck: something it finds is not what a replace
// leaves (a journal it cannot read or that names a foreign name, a link or
// anything but a real folder under the prefix, a journal that does not
// record the moves it made, a move of a database the journal records but
// the disk does not show, a file to put back or keep that is not a regular
// file of one link, a name in "old" the journal does not record, compared
// as the bytes the disk holds, a leftover staging folder still holding
// files moved aside, a staging folder holding anything a replace does not
// put there: a folder in "new", a name beside "new", "old", the
// journal's draft and a count of the share's rows) and nothing was
// changed; or a file could not be put back and the journal stays.
// blocking then gets the full path of what a person has to look at;
// swapPlaces says where the files lie. A folder that could not be opened
// or listed is Unread, blocking getting the line that says why.
// The caller holds the folder lock a replace takes
// (UsedFolderLock::whileLocked), so that no replace is under way and no
// other start recovers at the same time.
// A replace whose roll back had begun (its journal rewritten without the
// new files) is rolled back, whatever its share holds: nothing is asked
// (share->folderBack). Where the share's mark cannot tell and the
// archive's files could not be put in, nothing is asked either: the
// folder goes back (share->folderBack and shareUnknown).
// A replace whose share was written is finished, not undone: its files
// were all staged before the share was touched. One cut while the share
// was written is settled by the share's mark, read through the engine
// (never its rows, bytes or size): the copy's mark is finished, whatever
// other installations saved, deleted or emptied since; the restore's mark
// of before is undone (share->old), whatever file bears it now (a copy of
// the share put back in its place). Anything else (another file put in
// the database's place, content written over it since, a
// journal without marks of the restore's making) is asked; without ask,
// or when the share cannot be read (share->unreachable) or the replace
// cannot be finished, it stops (Stuck) with share filled in (chosen where
// the person had chosen the archive's side) and nothing of the folder
// changed. A cut while parts lists alone were
// written is finished. Finished, each shared parts list gets the archive's
// copy again under its lock where it still holds what it held before the
// restore; one saved or removed since stays. A list whose lock another
// installation holds past a wait of some seconds stops it (Stuck) with
// share->busyList, nothing of the folder changed. What was settled of a share
// (undone, gone back, or lists that stayed) is recorded in the folder
// before the journal goes, for settledRestore; a record of an earlier
// settling of the same journal, cut off before the journal went, goes
// first. A record that cannot be written or removed stops it (Stuck,
// share->record naming it with its cause), nothing of the folder changed.
// settled gets what this recovery settled, for takeSettledRestore.
struct SwapSettled {
    QString journalId;     // the journal it settled (Finished or RolledBack); "" when none
    QStringList leftovers; // staging folders no journal named that it removed
};
SwapRecovery recoverSwap(const QString& folder, QString* blocking = nullptr, SwapShareStop* share = nullptr,
                         const ShareQuestion& ask = {}, SwapSettled* settled = nullptr);

// What a recovery settled of a restore's share and the start has still to
// tell: the shared database, whether both folders went back to their data
// of before, and the shared parts lists that stayed as saved or removed
// since the cut (full paths). Recorded before the recovery's journal goes,
// with the journal's own id, so that a start cut off before it told it
// tells it next time; a recovery that settles that journal again first
// drops it, and records its own word, if any. Nothing when there is
// nothing to tell. forgetSettledRestore before it is told: a start cut
// off once it was told never tells it again.
struct SettledRestore {
    QString database;
    bool undone = false;
    // The folder went back to its files of before and the share stays as
    // it is: a roll back an earlier start or the restore itself had begun,
    // or a share whose mark could not tell beside files that could not be
    // put in (shareUnknown). shareCopied: the share holds the archive's
    // copy.
    bool folderBack = false;
    bool shareCopied = false;
    bool shareUnknown = false;
    QStringList keptLists;    // saved since the cut
    QStringList removedLists; // removed since the cut
    QString journalId;        // of the replace whose settling it speaks for
    QString staging;          // that replace's staging folder
    bool told = false;        // told already, only its removal failed
};
std::optional<SettledRestore> settledRestore(const QString& folder);

// What the start has to tell once recoverSwap ran, taken out of the
// folder: forgotten first, or, where its removal fails, marked as told, so
// that it is told once. Only the record of what this recovery settled
// (settled): of the journal it settled, or, where it settled none but
// removed staging folders no journal named, of the replace whose staging
// folder that was (its start cut off before the folder went); where it
// settled nothing, the record an earlier start wrote and was cut off
// before telling. Any other record is forgotten unheard. Where the record
// can neither be removed nor marked, nothing is told now (the next start
// tries again), and unforgotten gets why.
std::optional<SettledRestore> takeSettledRestore(const QString& folder, const SwapSettled& settled,
                                                 QString* unforgotten = nullptr);

// Where the files of replaces left in a folder lie, for a person to look
// at: "old/" of each staging folder (the files moved aside) and "new/" (the
// files still to come in), where they are real folders holding anything,
// as full paths ending in "/", in name order. No link is followed.
struct SwapPlaces {
    QStringList old, fresh;
};
SwapPlaces swapPlaces(const QString& folder);

// Something of a replace stands in the folder: its journal, or any entry
// of a name isSwapEntryName takes (a staging folder, finished or not, or
// what only looks like one). No database there is opened or made then: the
// files a replace moves may be aside. A folder that cannot be listed is
// looked at for the journal alone. A failure, with the folder and why,
// when the folder or the journal's name could not be looked at: never
// "nothing there", never "a restore under way".
platform::Found<bool> swapPending(const QString& folder);

// Removes a staging folder that no replace took over, entry by entry as a
// finished replace does: never recursive, so whatever else is in it stays,
// and so does the folder. True when it is gone.
bool removeSwapStaging(const QString& folder, const QString& stagingName);

} // namespace store
