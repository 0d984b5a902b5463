/*
 * Runs a counter kept as a line of text in a file, whose existence is the on switch. nextOwnNumber
 * reads the text for a new slip without changing the file; once the slip is saved,
 * advanceOwnNumber takes the shown text back and writes its successor. The next value thus comes
 * from the text shown, not from what the file holds. The start and stop functions write or remove
 * that file, the folder variants by way of the path variants.
 */
#include "store/own_number.h"

#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"

#include <QFile>
#include <cerrno>

namespace store {
namespace {

void informationBox(const QString& text) {
    platform::showDialog({QStringLiteral("情報"), text, QStringLiteral("OK"), QString(), 0, QString()});
}

bool writeNumber(const QString& file, int n) {
    return platform::writeLinesCp932(file, {QString::number(n)});
}

} // namespace

QString ownNumberFile(const QString& settingsFolder) {
    return platform::withTrailingSlash(settingsFolder) + QStringLiteral("BANGO.ixi");
}

platform::Found<bool> ownNumberOn(const QString& settingsFolder) {
    return platform::isOwnFile(ownNumberFile(settingsFolder));
}

platform::Found<QString> nextOwnNumber(const QString& settingsFolder, const QString& prefix) {
    const platform::Found<bool> on = ownNumberOn(settingsFolder);
    if (on.failed()) return platform::Found<QString>::failureOf(on);
    if (!on.value()) return platform::Found<QString>::notThere();
    const platform::Found<QStringList> lines = platform::readLinesCp932(ownNumberFile(settingsFolder));
    if (lines.failed()) return platform::Found<QString>::failureOf(lines);
    // The file can go between the look above and this read, so absence is tested again; the list
    // must be known to have a line before first() is called.
    if (lines.absent() || lines.value().isEmpty() || lines.value().first().isEmpty())
        return platform::Found<QString>::notThere();
    return platform::Found<QString>::of(prefix + lines.value().first());
}

int ownNumberValue(const QString& shown, const QString& prefix) {
    QString digits = shown;
    if (!prefix.isEmpty()) digits.remove(prefix);
    bool ok = false;
    // With prefix "A-", "A-12" gives 12. Digits beyond the range of int fail to convert and give
    // 0, the same as no number.
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

OwnNumberAdvance advanceOwnNumber(const QString& settingsFolder, const QString& shown, const QString& prefix,
                                  bool quiet, QString* cause) {
    const platform::Found<bool> on = ownNumberOn(settingsFolder);
    // Whether numbering is on could not be told: the number is not moved,
    // and the notice says why, so that a look that failed is not taken for
    // a file that refused the number.
    if (on.failed()) {
        if (cause) *cause = on.cause();
        return OwnNumberAdvance::Failed;
    }
    if (!on.value()) return OwnNumberAdvance::Written;
    int n = ownNumberValue(shown, prefix);
    if (n == 0) {
        if (!quiet) informationBox(QStringLiteral("10001より開始します。\r\n"));
        // One below the announced start, because the write below adds 1: the file gets 10001.
        n = 10000;
    }
    // Tested before adding, since n + 1 would overflow int here.
    const bool atLargest = n == kLargestOwnNumber;
    if (!writeNumber(ownNumberFile(settingsFolder), atLargest ? n : n + 1)) {
        // errno has to be read before another call can change it.
        if (cause) *cause = platform::errnoWords(errno, true);
        return OwnNumberAdvance::Failed;
    }
    return atLargest ? OwnNumberAdvance::AtLargest : OwnNumberAdvance::Written;
}

std::optional<QString> startOwnNumber(const QString& settingsFolder, const QString& shown,
                                      const QString& prefix) {
    return startOwnNumberIn(ownNumberFile(settingsFolder), shown, prefix);
}

bool stopOwnNumber(const QString& settingsFolder) {
    return stopOwnNumberIn(ownNumberFile(settingsFolder));
}

std::optional<QString> startOwnNumberIn(const QString& file, const QString& shown, const QString& prefix) {
    int n = ownNumberValue(shown, prefix);
    if (n == 0) {
        informationBox(QStringLiteral("10000より開始します。\r\n"));
        // Written as it is, without the + 1 of advanceOwnNumber: this number is still to be used
        // by a slip.
        n = 10000;
    }
    if (!writeNumber(file, n)) return std::nullopt;
    return prefix + QString::number(n);
}

bool stopOwnNumberIn(const QString& file) {
    return platform::removeFileOf(file);
}

} // namespace store
