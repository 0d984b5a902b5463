/*
 * Moves whole files between disk and memory as raw bytes or CP932 lines, and words the Japanese
 * notices for writes that did not happen. Reads answer with Found, which keeps a missing file
 * apart from a failed or refused read, and lines are split as bytes before they are decoded. Line
 * writes encode everything into one buffer first, so the file is touched only once all the text is
 * known to fit. A read failure noted for a path, or carried in a ReadOrigin, stops later line
 * writes to it. The resulting LinesWrite holds what the notice functions need.
 */
#include "platform/text_file.h"

#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/folders.h"
#include "platform/text_codec.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

Found<QByteArray> readFileBytes(const QString& path) {
    return readPlainFileOf(path);
}

Found<QByteArray> readChosenFile(const QString& path, qint64 maxBytes) {
    const FaultNameScope named(fileNameOf(path));
    // Opened without waiting: a pipe would hold the open until a writer came.
    const int fd = fileOpGoesOn(FileOp::Open)
                       ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                       : -1;
    // When the hook stops the open, fd is -1 as well, so that case is also answered from errno.
    if (fd < 0) {
        // ENOTDIR means that a part of the path before the name is no folder, so nothing can stand
        // there either. Other errors, such as EACCES, say nothing about absence and stay failures.
        if (errno == ENOENT || errno == ENOTDIR) return Found<QByteArray>::notThere();
        return Found<QByteArray>::failure(errno);
    }
    // The descriptor belongs to this function. The result is kept in a variable so that the close
    // runs whether the read worked or not.
    Found<QByteArray> bytes = readRegularFile(fd, maxBytes);
    ::close(fd);
    return bytes;
}

std::optional<QByteArray> readChosenFileBytes(const QString& path, qint64 maxBytes) {
    Found<QByteArray> bytes = readChosenFile(path, maxBytes);
    // Missing, refused and failed all become nullopt here; a caller that must name the cause needs
    // readChosenFile.
    if (!bytes.found()) return std::nullopt;
    return std::move(bytes).value();
}

// at_ is the start of the first line not yet given. For "a\r\nb" the first call gives "a" and
// moves at_ from 0 to 3, the second gives "b" and moves it to 4, and the third returns false and
// leaves line as it was.
bool LineViews::next(QByteArrayView& line) {
    const qsizetype n = bytes_.size();
    // After a closing line end at_ equals the size, so "a\n" is one line, while "\n\n" is two
    // empty ones.
    if (at_ >= n) return false;
    qsizetype i = at_;
    // The scan needs no decoding: the second byte of a CP932 character is 0x40 or above, so it
    // can't be mistaken for CR or LF.
    while (i < n && bytes_.at(i) != '\r' && bytes_.at(i) != '\n')
        ++i;
    line = bytes_.sliced(at_, i - at_);
    if (i < n) {
        // Steps over the CR of a CR LF pair, and the increment below steps over the LF. The bound
        // check matters when a CR is the very last byte.
        if (bytes_.at(i) == '\r' && i + 1 < n && bytes_.at(i + 1) == '\n') ++i;
        ++i;
    }
    at_ = i;
    return true;
}

QList<QByteArrayView> splitLineViews(QByteArrayView bytes) {
    QList<QByteArrayView> lines;
    LineViews views(bytes);
    QByteArrayView line;
    while (views.next(line))
        lines.append(line);
    return lines;
}

// Each line is copied, so the result may outlive bytes, unlike that of splitLineViews.
QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    for (const QByteArrayView line : splitLineViews(bytes))
        lines.append(line.toByteArray());
    return lines;
}

Found<QStringList> readLinesCp932(const QString& path) {
    const Found<QByteArray> bytes = readFileBytes(path);
    // An empty file is found and gives an empty list; only a file that is not there gives
    // notThere.
    if (!bytes.found())
        return bytes.absent() ? Found<QStringList>::notThere() : Found<QStringList>::failureOf(bytes);
    QStringList out;
    for (const QByteArray& line : splitLines(bytes.value()))
        out.append(fromCp932(line));
    return Found<QStringList>::of(out);
}

// writeLinesCp932Checked reads errno after a false return, so no step that could change errno
// belongs after the write.
bool writeFileBytes(const QString& path, const QByteArray& bytes, bool onlyByRename, FileAccess access) {
    return openFolderOf(path).writeFile(fileNameOf(path), bytes, access, onlyByRename);
}

bool isProgramFileName(const QString& name) {
    const QString lower = name.toLower();
    for (const char* kind : {".ixi", ".lst", ".ls2", ".set"})
        if (lower.endsWith(QLatin1String(kind)) && lower.size() > 4) return true;
    // These names are compared with their case, on name and not on lower, so "zip.dic" is not
    // taken.
    return name == QLatin1String("KIDOU_CHK") || name == QLatin1String("KOKYAKU_NOTFY") ||
           name == QLatin1String("ZIP.DIC");
}

Found<QList<ForeignEntry>> foreignProgramFiles(const QString& folder) {
    return foreignEntries(OpenFolder(folder), isProgramFileName);
}

QString foreignFilesNotice(const QList<ForeignEntry>& entries) {
    QStringList replaced;
    QStringList folders;
    // Folders are kept apart because the two groups get different promises: a save replaces the
    // other entries, but cannot replace a folder.
    for (const ForeignEntry& e : entries)
        (e.folder ? folders : replaced) << e.line();
    QStringList parts;
    if (!replaced.isEmpty())
        parts << QStringLiteral("次のファイルはリンクなど、このプログラムのファイルとして扱えないため使用しません。"
                                "\r\n\r\n") +
                     replaced.join(QStringLiteral("\r\n")) +
                     QStringLiteral("\r\n\r\n読み込まずに初期値を使い、保存するときは新しいファイルに置き換えます。"
                                    "\r\nバックアップにも含まれません。");
    // No file can be written over a folder: promising it would be false.
    if (!folders.isEmpty())
        parts << QStringLiteral("次の名前にはフォルダがあるため、このプログラムのファイルとして使用できず、"
                                "保存もできません。\r\n\r\n") +
                     folders.join(QStringLiteral("\r\n")) +
                     QStringLiteral("\r\n\r\n読み込まずに初期値を使います。保存するには、そのフォルダを別の場所に"
                                    "移すか名前を変えてください。\r\nバックアップにも含まれません。");
    return parts.join(QStringLiteral("\r\n\r\n"));
}

// Encoding comes before the check for a failed read, so text that CP932 cannot hold is reported as
// Unencodable even where the file would also have been kept as Unread. The status starts as
// Written and changes only when a step stops the write.
LinesWrite writeLinesCp932Checked(const QString& path, const QStringList& lines, bool onlyByRename,
                                  FileAccess access) {
    LinesWrite result;
    result.path = path;
    QByteArray data;
    for (const QString& line : lines) {
        const std::optional<QByteArray> bytes = toCp932Checked(line, &result.character);
        if (!bytes) {
            result.status = LinesWrite::Status::Unencodable;
            result.line = line;
            return result;
        }
        data.append(*bytes);
        // Every line gets its end, the last one too: "a" and "b" become the 6 bytes "a\r\nb\r\n",
        // and an empty list writes an empty file.
        data.append("\r\n");
    }
    if (readFailedAt(path)) {
        // What the program holds says where it came from (ReadOrigin); the
        // door's mark of a last read that failed stops what does not.
        result.status = LinesWrite::Status::Unread;
        // With no errno on record for the failed read the cause stays empty, and the notice then
        // leaves out its second line.
        result.readCause = readFailureAt(path) ? errnoWords(readFailureAt(path)) : QString();
    } else if (errno = 0; !writeFileBytes(path, data, onlyByRename, access)) {
        // errno was cleared just before the write, so a leftover from an earlier call cannot be
        // reported as the cause.
        result.status = LinesWrite::Status::Failed;
        result.error = errno;
    }
    return result;
}

LinesWrite writeHeldLines(const QString& path, const QStringList& lines, const ReadOrigin& origin,
                          bool onlyByRename) {
    // A readable origin is not enough by itself: the checked write still looks at the path's own
    // failure mark.
    if (!origin.unread()) return writeLinesCp932Checked(path, lines, onlyByRename);
    LinesWrite result;
    result.status = LinesWrite::Status::Unread;
    result.path = path;
    result.readCause = origin.cause();
    return result;
}

bool writeLinesCp932(const QString& path, const QStringList& lines, bool onlyByRename) {
    return bool(writeLinesCp932Checked(path, lines, onlyByRename));
}

namespace {

QString unreadLine(const QString& path, const QString& cause) {
    return QStringLiteral("[ ") + path + QStringLiteral(" ]（読み込めなかったため、上書きしません）") +
           (cause.isEmpty() ? QString() : QStringLiteral("\r\n") + cause);
}

// A file kept as its last read failed, named so, with why that read failed.
QString keptUnreadLine(const QString& path) {
    const int error = readFailureAt(path);
    return unreadLine(path, error ? errnoWords(error) : QString());
}

} // namespace

QString unwrittenFileNotice(const QString& path, int error) {
    // A write refused because the file's last read failed says so, and why.
    if (readFailedAt(path)) return keptUnreadLine(path);
    const QString unwritten =
        QStringLiteral("ファイル [ ") + path + QStringLiteral(" ] を保存できませんでした。");
    return error == 0 ? unwritten : unwritten + QStringLiteral("\r\n") + errnoWords(error, true);
}

QString unreadFileLine(const ReadOrigin& origin) {
    return unreadLine(origin.path(), origin.cause());
}

QString unwrittenFileLine(const QString& path, int error) {
    const QString line = QStringLiteral("[ ") + path + QStringLiteral(" ]");
    // This comes before the look at the folder, and the error passed in is not named: the file was
    // kept on purpose.
    if (readFailedAt(path)) return keptUnreadLine(path);
    // A look that could not tell says nothing of what stands there: the
    // write's own cause is named, else the look's.
    const Entry there = openFolderOf(path).entry(fileNameOf(path));
    const Ownership what = ownershipOf(there);
    if (what == Ownership::Unreadable && error == 0) return line + QStringLiteral("\r\n") + there.cause();
    // Unreadable gets here only with an error to name. For the kinds not listed, what stands at
    // the name is the reason, and error is left out.
    if (what == Ownership::Own || what == Ownership::Missing || what == Ownership::Unreadable)
        return error == 0 ? line : line + QStringLiteral("\r\n") + errnoWords(error, true);
    return line + QStringLiteral("（") + ownershipReason(what) + QStringLiteral("）");
}

QString unwrittenFileLine(const LinesWrite& written) {
    if (written.status == LinesWrite::Status::Unread) return unreadLine(written.path, written.readCause);
    return unwrittenFileLine(written.path, written.status == LinesWrite::Status::Failed ? written.error : 0);
}

QString unencodableTextNotice(const QString& text, const QString& character) {
    return QStringLiteral("「") + character + QStringLiteral("」は保存できない文字です。\r\n\r\n[ ") + text +
           QStringLiteral(" ]");
}

QString unencodableTextNotice(const LinesWrite& write) {
    // Anchored at the start and ending at the first "]=", so "[TOP]=12" leaves "12" and text
    // without such a beginning stays whole.
    static const QRegularExpression key(QStringLiteral("^\\[[^\\]]*\\]="));
    QString text = write.line;
    text.remove(key);
    return unencodableTextNotice(text, write.character);
}

QString writeFailureNotice(const LinesWrite& write) {
    // The cause is taken from the result itself, since the mark at the path may have changed after
    // a later read.
    if (write.status == LinesWrite::Status::Unread) return unwrittenFileLine(write);
    const QString unwritten =
        unwrittenFileNotice(write.path, write.status == LinesWrite::Status::Failed ? write.error : 0);
    if (write.status != LinesWrite::Status::Unencodable) return unwritten;
    return unencodableTextNotice(write) + QStringLiteral("\r\n\r\n") + unwritten;
}

Found<QByteArray> readSettingsBytes(const QString& path) {
    const OpenFolder folder = openFolderOf(path);
    const QString name = fileNameOf(path);
    const Entry e = folder.entry(name);
    if (e.kind == EntryKind::Unreadable) {
        // The failure is noted because this branch returns without calling readFile; the mark is
        // what later keeps defaults from being written over the file.
        noteRead(path, true, e.error);
        return Found<QByteArray>::failure(e.error);
    }
    if (e.kind == EntryKind::Missing) {
        noteRead(path, false);
        return Found<QByteArray>::notThere();
    }
    if (!e.plainFile()) return refusalOf<QByteArray>(ownershipOf(e));
    // A file of exactly 1048576 bytes is still read; one byte more is too large.
    if (e.size > kMaxSettingsFileBytes) {
        // Such a file would hold up every window that opens: say it once,
        // and take it as a read that failed, so that nothing made without
        // it replaces it.
        static QMutex mutex;
        static QSet<QString> told;
        // Size and time are part of the entry, so a file that was changed but is still too large
        // is told of again.
        const QString seen = path + QLatin1Char('|') + QString::number(e.size) + QLatin1Char('|') +
                             QString::number(e.modified.toMSecsSinceEpoch());
        bool first = false;
        {
            // The lock covers the set alone and is gone before the notice shows; otherwise another
            // read of a large file would wait for as long as the notice is up.
            const QMutexLocker lock(&mutex);
            first = !told.contains(seen);
            told.insert(seen);
        }
        // Noted before the notice, so the mark already stands while the notice is up.
        noteRead(path, true, EFBIG);
        if (first)
            showNotice(QStringLiteral("設定ファイル [ ") + path +
                       QStringLiteral(" ] は大きすぎるため読み込みません。\r\n\r\n") +
                       QStringLiteral("1MB 以下の設定ファイルに置き換えてください。"));
        return Found<QByteArray>::failure(EFBIG, QStringLiteral("ファイルが大きすぎます。"));
    }
    // The limit is passed again because the file may have grown since its entry was looked at.
    return folder.readFile(name, kMaxSettingsFileBytes);
}

QString settingsValueIn(const QByteArray& bytes, const QString& key) {
    // Keys are compared as the bytes they have in the file.
    const QByteArray keyBytes = toCp932(key);
    // An empty key is found nowhere.
    if (keyBytes.isEmpty()) return QString();
    for (const QByteArray& line : splitLines(bytes)) {
        // The first line with the key decides, even when its value is empty: from "[TOP]=12" the
        // key "[TOP]=" gives "12", and a later "[TOP]=" line is never looked at.
        const qsizetype at = line.indexOf(keyBytes);
        if (at < 0) continue;
        const QByteArray rest = line.mid(at + keyBytes.size());
        // The limit counts bytes, so the cut is made before decoding; 200 bytes are at most 100
        // double-byte characters.
        return fromCp932(truncateCp932(rest, kSettingsValueBytes));
    }
    return QString();
}

} // namespace platform
