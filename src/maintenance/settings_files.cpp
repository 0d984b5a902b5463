/*
 * Compares and copies settings files as raw bytes and lines, and from that picks the profile slot
 * to open with. A look or read that fails is carried in an optional Untold beside the plain
 * result, and the slot choice stops at the first one, before any later step could copy over a
 * profile on a wrong assumption.
 */
#include "maintenance/settings_files.h"

#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_codec.h"

#include <cerrno>

namespace maintenance {

QString profileFileName(int slot) {
    return QString::number(slot) + QStringLiteral("_PRINT2.ixi");
}

bool isScratchFile(const QString& fileName) {
    const QString upper = fileName.toUpper();
    for (const QString& scratch : {kSlotScratch, kClosingScratch, kClosingSlotScratch})
        if (upper == scratch.toUpper()) return true;
    return false;
}

QString sampleLine() {
    return QStringLiteral("[社名]=ルメリア物産株式会社");
}

bool COPY_FILE(const QString& source, const QString& dest, QString* cause) {
    const platform::Found<QByteArray> bytes = platform::readPlainFileOf(source);
    if (!bytes.found()) {
        if (cause) *cause = QStringLiteral("[ ") + source + QStringLiteral(" ] ") + bytes.cause();
        return false;
    }
    if (platform::writeFileBytes(dest, bytes.value(), true)) return true;
    // errno is read straight after the failed write, before another call can replace it.
    if (cause) *cause = platform::errnoWords(errno, true);
    return false;
}

platform::Found<bool> fileHoldsLines(const QString& path, const QByteArray& bytes) {
    const platform::Found<QByteArray> read = platform::readFileBytes(path);
    // A refused file goes on as empty bytes, so it is compared like a missing one; other failures
    // give no answer.
    if (read.failed() && !read.refused()) return platform::Found<bool>::failureOf(read);
    return platform::Found<bool>::of(platform::splitLines(read.valueOrDefaults(QByteArray())) ==
                                     platform::splitLines(bytes));
}

namespace {

// Whether the program's own file stands at path; Untold when the look failed.
bool ownOrUntold(const QString& path, std::optional<Untold>& untold) {
    // A failed look also returns false, so callers must test untold before taking false to mean
    // that the file is absent. It is set here but never cleared.
    const platform::Found<bool> there = platform::isOwnFile(path);
    if (there.failed()) untold = Untold{path, there.cause()};
    return there.valueOrDefaults(false);
}

// The file's lines; Untold when it could not be read (a refusal is no
// failure: what stands there is another's, which has no lines of ours).
QList<QByteArray> linesOrUntold(const QString& path, std::optional<Untold>& untold) {
    const platform::Found<QByteArray> read = platform::readFileBytes(path);
    if (read.failed() && !read.refused()) untold = Untold{path, read.cause()};
    return platform::splitLines(read.valueOrDefaults(QByteArray()));
}

} // namespace

// Expects untold to be empty on entry, since a value left from before ends the comparison as not
// equal. b is examined first, and a is read for comparison only when b lacks the sample line,
// which must match as a whole line in CP932 bytes.
bool FILE_CONPARE(const QString& a, const QString& b, std::optional<Untold>& untold) {
    if (!ownOrUntold(b, untold)) return false;
    const QList<QByteArray> lines = linesOrUntold(b, untold);
    if (untold) return false;
    // A copy of a that could not be made leaves b as it was: its sample
    // settings are shown, as before the copy was tried.
    if (lines.contains(platform::toCp932(sampleLine()))) {
        COPY_FILE(a, b);
        return true;
    }
    const QList<QByteArray> aLines = linesOrUntold(a, untold);
    return !untold && aLines == lines;
}

// Tries the named slot, then an equal profile, then a free slot. selectBtn must be exactly "1" to
// "5": "3" selects slot 3 if its profile exists, while "03" or an empty text falls through to the
// comparisons.
FirstSlot chooseFirstSlot(const QString& folder, const QString& selectBtn) {
    std::optional<Untold> untold;
    // Captures by reference, so it returns the failure recorded by the time it is called.
    const auto stopped = [&] { return FirstSlot{0, untold}; };
    for (int n = 1; n <= kProfileSlots; ++n) {
        if (selectBtn != QString::number(n)) continue;
        const bool there = ownOrUntold(folder + profileFileName(n), untold);
        if (untold) return stopped();
        if (there) return {n, {}};
    }
    const QString print = folder + kPrintFile;
    const bool printThere = ownOrUntold(print, untold);
    if (untold) return stopped();
    if (!printThere) return {1, {}};
    // The lowest match wins, and a sample profile counts as one: if slot 2 holds the sample line
    // and slot 4 equals the print file, slot 2 is refilled and chosen.
    for (int n = 1; n <= kProfileSlots; ++n) {
        const bool same = FILE_CONPARE(print, folder + profileFileName(n), untold);
        if (untold) return stopped();
        if (same) return {n, {}};
    }
    // Runs only after every slot was compared. With slot 1 free and slot 3 equal, slot 3 has
    // already been returned and no duplicate is made in slot 1.
    for (int n = 1; n <= kProfileSlots; ++n) {
        const bool taken = ownOrUntold(folder + profileFileName(n), untold);
        if (untold) return stopped();
        if (taken) continue;
        COPY_FILE(print, folder + profileFileName(n));
        return {n, {}};
    }
    // All slots are taken and none matches: slot 0 with untold empty, which tells this apart from
    // a stopped search.
    return {};
}

platform::LinesWrite writeSettingsFile(const QString& path, const QStringList& lines) {
    return platform::writeLinesCp932Checked(path, lines, true);
}

// The slot is written as a plain decimal, the form chooseFirstSlot compares with; a slot of 0
// names no profile there.
QStringList setFileLines(int top, int left, int width, int height, int slot) {
    return {QStringLiteral("[TOP]=") + QString::number(top),
            QStringLiteral("[LEFT]=") + QString::number(left),
            QStringLiteral("[WIDTH]=") + QString::number(width),
            QStringLiteral("[HEIGHT]=") + QString::number(height),
            QStringLiteral("[SELECT_BTN]=") + QString::number(slot)};
}

} // namespace maintenance
