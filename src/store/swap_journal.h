#pragma once
// The journal a replace of a folder's files writes (folder_swap.h) and the
// record of what a start settled of it: their names, what they hold, and
// how each is written whole and read back. Only the replace and its
// recovery use this.
#include "platform/open_folder.h"
#include "store/folder_swap.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace store::swap_journal {

// The journal's states: "moving" while files move, "placed" once every
// new file is in.
inline const QString kMoving = QStringLiteral("moving");
inline const QString kPlaced = QStringLiteral("placed");
inline const QString kJournalName = kSwapPrefix + QStringLiteral("journal");
// In the staging folder: the next journal while it is written.
inline const QString kJournalDraft = QStringLiteral("journal");

// A name the replace moves: one plain file name, never one of its own.
bool isMovedName(const QString& name);

// A move of one file, recorded before any move is made, with the file's
// number on its file system: a rename keeps it, so the disk shows whether
// the move was made and that the file found is the one that moved. The
// device number is left out, as it may change when the disk is mounted
// again. Every move of a replace is recorded at once, so that the journal
// is written a fixed number of times however many files move.
// An outgoing file that holds no database carries the digest of its bytes
// as well: one saved again since with the same bytes (a new file, as an
// editor writes one) is still the file that was to go.
struct Moved {
    QString name;
    quint64 ino = 0;
    QString digest; // "" where none was recorded
};

// The digest the journal and the recovery compare a file's bytes by.
QString digestOf(const QByteArray& bytes);

// A replace's own id, which no other replace has.
QString freshJournalId();

QStringList namesOf(const QList<Moved>& moves);

// The share's half as the journal records it: "copying" before the share
// is touched, "copied" once its copy is in.
inline const QString kCopying = QStringLiteral("copying");
inline const QString kCopied = QStringLiteral("copied");
inline const QString kSharePrefix = QStringLiteral("net_");

// The database's copy is empty where the share's half is parts lists only.
// The marks: the share's before the copy and the copy's own (see
// share_content.h); marked is false for a journal that records none. partsBefore: for each parts list, the
// digest of what its name held before the restore ("" for nothing, "?" for what could not be read, which
// nothing matches).
struct ShareRecord {
    QString database, copy, partsFolder, state;
    QStringList parts, partsBefore;
    bool marked = false;
    qint32 markBefore = 0, mark = 0;
    qint32 markFound = 0; // the share's mark when the restore began (not journaled)
};

struct Journal {
    QString id;      // fresh for each replace: its settling's record carries it
    QString staging; // its name in the folder
    QString state;
    QStringList outgoing, incoming;
    QList<Moved> movedOut, movedIn;
    std::optional<ShareRecord> share;
    // A roll back has begun: the new files are going out, and the next
    // start finishes it, whatever the share holds.
    bool back = false;
};

// Written whole in the staging folder and renamed over the journal: a crash
// leaves the one before or this one, and no stray file beside it. The draft
// is always a file made new: whatever has its name is unlinked first, never
// opened, as a name found there may be a second link to someone else's file.
bool writeJournal(const platform::OpenFolder& folder, const platform::OpenFolder& stage, const Journal& j);

// Only a journal a replace writes: a plain file with a staging folder of
// ours, plain names, and moves among the names it lists.
bool readJournal(const platform::OpenFolder& folder, Journal& j);

// What the start settled and has still to tell, written before the
// journal goes, with the journal's id: a start cut off before it told it
// tells it next time, and a start that settles the same journal again
// puts its own word in its place. Whole or not at all; errno says why
// where it could not be written.
bool recordSettled(const platform::OpenFolder& folder, const SettledRestore& settled);

// Removes the record; errno says why where it could not.
bool removeRecord(const platform::OpenFolder& folder);

} // namespace store::swap_journal
