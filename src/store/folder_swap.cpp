#include "store/folder_swap.h"

#include "platform/folders.h"
#include "platform/text_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace store {
namespace {

const QString kMoving = QStringLiteral("moving");
const QString kPlaced = QStringLiteral("placed");

// The path itself, a link not followed.
bool present(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

struct Journal {
    QString staging; // its name in the folder
    QString state;
    QStringList outgoing, incoming;
};

QJsonArray toJson(const QStringList& names) {
    QJsonArray a;
    for (const QString& n : names)
        a.append(n);
    return a;
}

QStringList fromJson(const QJsonValue& v) {
    QStringList names;
    for (const QJsonValue& n : v.toArray())
        names << n.toString();
    return names;
}

// Written whole beside its name and renamed: a crash leaves the one before
// or this one.
bool writeJournal(const QString& folder, const Journal& j) {
    const QJsonObject o{{QStringLiteral("staging"), j.staging},
                        {QStringLiteral("state"), j.state},
                        {QStringLiteral("out"), toJson(j.outgoing)},
                        {QStringLiteral("in"), toJson(j.incoming)}};
    if (!platform::writeFileBytes(swapJournalPath(folder), QJsonDocument(o).toJson(), true)) return false;
    return platform::syncFolder(folder);
}

// A journal whose staging folder is not a plain name of ours is not ours.
bool readJournal(const QString& folder, Journal& j) {
    QFile f(swapJournalPath(folder));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject()) return false;
    const QJsonObject o = doc.object();
    j.staging = o.value(QStringLiteral("staging")).toString();
    j.state = o.value(QStringLiteral("state")).toString();
    j.outgoing = fromJson(o.value(QStringLiteral("out")));
    j.incoming = fromJson(o.value(QStringLiteral("in")));
    return j.staging.startsWith(kSwapPrefix) && !j.staging.contains(u'/') &&
           (j.state == kMoving || j.state == kPlaced);
}

QString stagingPath(const QString& folder, const Journal& j) {
    return folder + j.staging + QLatin1Char('/');
}

// The old files back, the new ones out of the folder; the journal goes
// only once the folder is as it was, the staging folder after it.
bool rollBack(const QString& folder, const Journal& j) {
    const QString stage = stagingPath(folder, j);
    bool whole = true;
    for (auto it = j.incoming.crbegin(); it != j.incoming.crend(); ++it) {
        const QString staged = stage + QStringLiteral("new/") + *it;
        // Still staged: what the folder holds under the name is the old file.
        if (present(staged) || !present(folder + *it)) continue;
        whole = platform::renameFile(folder + *it, staged) && whole;
    }
    for (const QString& name : j.outgoing) {
        const QString aside = stage + QStringLiteral("old/") + name;
        if (present(aside)) whole = platform::renameFile(aside, folder + name) && whole;
    }
    if (!whole || !platform::syncFolder(folder)) return false;
    QFile::remove(swapJournalPath(folder));
    platform::syncFolder(folder);
    QDir(stage).removeRecursively();
    return true;
}

// Every new file is in place: the old ones go, then the journal.
void finish(const QString& folder, const Journal& j, const std::function<void()>& afterStep) {
    QDir(stagingPath(folder, j)).removeRecursively();
    if (afterStep) afterStep();
    QFile::remove(swapJournalPath(folder));
    platform::syncFolder(folder);
}

} // namespace

QString swapJournalPath(const QString& folder) {
    return platform::withTrailingSlash(folder) + kSwapPrefix + QStringLiteral("journal");
}

SwapResult swapFiles(const FolderSwap& swap, QString* failedName, const std::function<void()>& afterStep) {
    const QString folder = platform::withTrailingSlash(swap.folder);
    Journal j{QDir(swap.staging).dirName(), kMoving, swap.outgoing, swap.incoming};
    const QString stage = stagingPath(folder, j);
    auto step = [&] {
        if (afterStep) afterStep();
    };
    auto fail = [&](const QString& name) {
        if (failedName) *failedName = name;
        return rollBack(folder, j) ? SwapResult::RolledBack : SwapResult::Stuck;
    };
    // The new files are on the disk before the journal names them.
    for (const QString& name : swap.incoming)
        if (!platform::syncFile(stage + QStringLiteral("new/") + name)) {
            if (failedName) *failedName = name;
            QDir(stage).removeRecursively();
            return SwapResult::RolledBack;
        }
    if (!QDir().mkpath(stage + QStringLiteral("old")) || !platform::syncFolder(stage) ||
        !writeJournal(folder, j)) {
        QFile::remove(swapJournalPath(folder));
        QDir(stage).removeRecursively();
        return SwapResult::RolledBack;
    }
    step();
    for (const QString& name : swap.outgoing) {
        if (!present(folder + name)) continue;
        if (!platform::renameFile(folder + name, stage + QStringLiteral("old/") + name)) return fail(name);
        step();
    }
    for (const QString& name : swap.incoming) {
        if (!platform::renameFile(stage + QStringLiteral("new/") + name, folder + name)) return fail(name);
        step();
    }
    j.state = kPlaced;
    if (!platform::syncFolder(folder) || !writeJournal(folder, j)) {
        // A journal that may say "placed" must not outlive a roll back.
        j.state = kMoving;
        writeJournal(folder, j);
        return fail(QString());
    }
    step();
    finish(folder, j, step);
    step();
    return SwapResult::Done;
}

SwapRecovery recoverSwap(const QString& dir) {
    const QString folder = platform::withTrailingSlash(dir);
    SwapRecovery result = SwapRecovery::Nothing;
    if (present(swapJournalPath(folder))) {
        Journal j;
        if (!readJournal(folder, j)) return SwapRecovery::Stuck;
        if (j.state == kPlaced) {
            finish(folder, j, {});
            result = SwapRecovery::Finished;
        } else if (rollBack(folder, j)) {
            result = SwapRecovery::RolledBack;
        } else {
            return SwapRecovery::Stuck;
        }
    }
    // Staging folders of a replace that ended before its journal was
    // written hold nothing the folder needs.
    for (const QString& name : QDir(folder).entryList({kSwapPrefix + QLatin1Char('*')},
                                                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(folder + name).removeRecursively();
    return result;
}

} // namespace store
