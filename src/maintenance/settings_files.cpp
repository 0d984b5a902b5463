#include "maintenance/settings_files.h"

#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_codec.h"

#include <cerrno>

namespace maintenance {
namespace {

QList<QByteArray> linesOf(const QString& path) {
    return platform::splitLines(platform::readFileBytes(path).valueOrDefaults(QByteArray()));
}

// A file of the program's own there; one that could not be looked at is
// neither there nor free to be written.
bool ownThere(const QString& path) {
    return platform::isOwnFile(path).valueOrDefaults(false);
}
bool maybeThere(const QString& path) {
    return platform::isOwnFile(path).valueOrDefaults(true);
}

} // namespace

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
    if (cause) *cause = platform::errnoWords(errno, true);
    return false;
}

bool sameFileLines(const QString& a, const QString& b) {
    return linesOf(a) == linesOf(b);
}

platform::Found<bool> fileHoldsLines(const QString& path, const QByteArray& bytes) {
    const platform::Found<QByteArray> read = platform::readFileBytes(path);
    if (read.failed() && !read.refused()) return platform::Found<bool>::failureOf(read);
    return platform::Found<bool>::of(platform::splitLines(read.valueOrDefaults(QByteArray())) ==
                                     platform::splitLines(bytes));
}

bool FILE_CONPARE(const QString& a, const QString& b) {
    if (!ownThere(b)) return false;
    if (linesOf(b).contains(platform::toCp932(sampleLine()))) {
        if (ownThere(a)) COPY_FILE(a, b);
        return true;
    }
    return sameFileLines(a, b);
}

int chooseFirstSlot(const QString& folder, const QString& selectBtn) {
    for (int n = 1; n <= kProfileSlots; ++n)
        if (selectBtn == QString::number(n) && ownThere(folder + profileFileName(n))) return n;
    const QString print = folder + kPrintFile;
    if (!ownThere(print)) return 1;
    for (int n = 1; n <= kProfileSlots; ++n)
        if (FILE_CONPARE(print, folder + profileFileName(n))) return n;
    for (int n = 1; n <= kProfileSlots; ++n) {
        if (maybeThere(folder + profileFileName(n))) continue;
        COPY_FILE(print, folder + profileFileName(n));
        return n;
    }
    return 0;
}

platform::LinesWrite writeSettingsFile(const QString& path, const QStringList& lines) {
    return platform::writeLinesCp932Checked(path, lines, true);
}

QStringList setFileLines(int top, int left, int width, int height, int slot) {
    return {QStringLiteral("[TOP]=") + QString::number(top),
            QStringLiteral("[LEFT]=") + QString::number(left),
            QStringLiteral("[WIDTH]=") + QString::number(width),
            QStringLiteral("[HEIGHT]=") + QString::number(height),
            QStringLiteral("[SELECT_BTN]=") + QString::number(slot)};
}

} // namespace maintenance
