#include "lookup/parts_files.h"

#include "controls/comma_text.h"
#include "platform/dialog_hook.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace lookup {
namespace {

// Columns that make a row worth keeping; the number, the line tax mark and
// the computed columns alone do not.
constexpr int kKeptColumns[] = {1, 2, 4, 5, 6, 7};

QString withoutLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// A list that could not be written or removed, named with what stands at
// its name when that kept the change out, and why when the error is known.
QString notSavedAfter(const QString& why) {
    return why + QStringLiteral("\r\n\r\n変更を保存できませんでした。");
}

QString unsavedListNotice(const QString& path, int error) {
    return notSavedAfter(platform::unwrittenFileLine(path, error));
}

} // namespace

QString classNameListFileName(int listNumber) {
    return QStringLiteral("BUMON") + QString::number(listNumber) + QStringLiteral(".LST");
}

QString partsListFileName(int department, int category) {
    return QStringLiteral("BUHIN") + QString::number(department) + QLatin1Char('_') +
           QString::number(category) + QStringLiteral(".LST");
}

QStringList readClassNames(const QString& path) {
    QStringList names = platform::readLinesCp932(path).valueOrDefaults(QStringList());
    if (names.size() > kPartsClasses) names.resize(kPartsClasses);
    return names;
}

PartsListRead readPartsList(const QString& path) {
    PartsListRead read;
    const platform::Found<QByteArray> bytes = platform::readFileBytes(path);
    read.origin = platform::ReadOrigin::of(path, bytes);
    if (bytes.failed() && !bytes.refused())
        read.failure =
            QStringLiteral("[ ") + path + QStringLiteral(" ] を読み込めませんでした。\r\n") + bytes.cause();
    if (!bytes.found()) return read;
    QString line;
    for (const QByteArrayView view : platform::splitLineViews(bytes.value())) {
        line = withoutLineBreaks(platform::fromCp932(view.toByteArray()));
        QStringList cells = controls::splitCommaText(line);
        if (cells.size() > kPartsFields) cells.resize(kPartsFields);
        read.rows << cells;
    }
    read.endsWithEmptyRow = line.indexOf(QStringLiteral(",,,,,,,,,,,")) > 0;
    return read;
}

int lastPartsRow(const QList<QStringList>& rows) {
    for (qsizetype r = rows.size(); r > 0; --r) {
        const QStringList& cells = rows[r - 1];
        for (const int c : kKeptColumns)
            if (c < cells.size() && !cells[c].isEmpty()) return static_cast<int>(r);
    }
    return 0;
}

QStringList partsListLines(const QList<QStringList>& rows, int count) {
    QStringList lines;
    const qsizetype n = std::min<qsizetype>(count, rows.size());
    lines.reserve(n);
    for (qsizetype r = 0; r < n; ++r)
        lines << withoutLineBreaks(controls::joinCommaText(rows[r]));
    return lines;
}

PartsWrite writeListUnderLock(const store::LockSettings& lockSettings, const QString& path,
                              const QStringList& texts, const QStringList& lines,
                              const store::LockClock& clock, const QString& ownerTag) {
    // Text the list file cannot hold is named, and nothing is written.
    for (const QString& text : texts) {
        QString character;
        if (platform::toCp932Checked(text, &character)) continue;
        platform::showNotice(notSavedAfter(platform::unencodableTextNotice(text, character)),
                             QStringLiteral("確認"), ownerTag);
        return PartsWrite::Failed;
    }
    store::LockDirectory lock(lockSettings, clock);
    if (!store::lockTaken(lock.take(ownerTag))) return PartsWrite::TimedOut;
    // Written beside the list and moved over it: a failed write leaves the
    // old list whole, never a cut one. It lands only while the lock is
    // surely still this one's, asked once its bytes are on the disk.
    QString why;
    platform::LinesWrite write;
    {
        const platform::LandOnlyWhile held([&] { return lock.stillHeld(&why); });
        write = platform::writeLinesCp932Checked(path, lines, true);
    }
    lock.release();
    if (write) return PartsWrite::Written;
    platform::showNotice(why.isEmpty() ? unsavedListNotice(path, write.error) : notSavedAfter(why),
                         QStringLiteral("確認"), ownerTag);
    return PartsWrite::Failed;
}

PartsWrite writePartsList(const QString& partsFolder, int department, int category,
                          const QList<QStringList>& rows, const store::LockClock& clock,
                          const QString& ownerTag) {
    const QString path = partsFolder + partsListFileName(department, category);
    const int last = lastPartsRow(rows);
    if (last == 0) {
        // Removed under the list's lock as it is written under it: a
        // restore's start that writes the list again where it holds what
        // it held before reads it under the lock too. A lock not had (held,
        // or not made) removes nothing.
        store::LockDirectory lock(store::partsLock(partsFolder, department, category), clock);
        if (!store::lockTaken(lock.take(ownerTag))) return PartsWrite::TimedOut;
        QString why;
        const bool held = lock.stillHeld(&why);
        const bool removed = held && platform::removeFileOf(path);
        const int error = removed ? 0 : errno;
        lock.release();
        if (removed) return PartsWrite::Deleted;
        platform::showNotice(held ? unsavedListNotice(path, error) : notSavedAfter(why),
                             QStringLiteral("確認"), ownerTag);
        return PartsWrite::Failed;
    }
    const int kept = std::min(last, kPartsListMaxRows);
    QStringList cells;
    for (qsizetype r = 0; r < kept; ++r)
        cells << rows[r];
    return writeListUnderLock(store::partsLock(partsFolder, department, category), path, cells,
                              partsListLines(rows, kept), clock, ownerTag);
}

QString partsFolderOf(const QString& settingsFolder, const QString& buhinPath) {
    return buhinPath.isEmpty() ? settingsFolder : platform::withTrailingSlash(buhinPath);
}

} // namespace lookup
