#pragma once
// Line-oriented CP932 text files with CR LF line ends, as the settings and
// list files have always been written.
#include "platform/open_folder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The whole of one of the program's files (settings, lists, the postal
// dictionary, window files) in the settings folder or the share, through
// the folder's one door (readPlainFileOf): not there when it is missing;
// a failure when it cannot be read; a refusal (Found::refused) when it is
// no file of the program's own (see Entry::plainFile: a link or a file
// with a second name is not), which a reader of settings takes as missing
// (the defaults). A file whose read failed is not written over
// (readFailedAt).
Found<QByteArray> readFileBytes(const QString& path);
// The whole of a file a person chose to bring in (a conversion's source, a
// logo), wherever it is and whatever links lead to it, at most maxBytes:
// not there when nothing is (a link that leads nowhere too); a refusal when
// it is no regular file (a pipe or a device is never waited on); a failure
// with its cause when it cannot be read or is larger. Its open and reads
// are operations of the file hook, under the file's name.
Found<QByteArray> readChosenFile(const QString& path, qint64 maxBytes = qint64(1) << 40);
// The same, nothing whenever it gives no bytes.
std::optional<QByteArray> readChosenFileBytes(const QString& path, qint64 maxBytes = qint64(1) << 40);

// Splits at CR LF, LF or a lone CR; a last line without a line end counts,
// a trailing line end adds no empty line.
QList<QByteArray> splitLines(const QByteArray& bytes);
// The same lines as views into bytes, which must outlive them.
QList<QByteArrayView> splitLineViews(QByteArrayView bytes);

// The same lines one at a time, for files whose lines are not all kept.
class LineViews {
public:
    explicit LineViews(QByteArrayView bytes) : bytes_(bytes) {}
    // The next line into line; false after the last.
    bool next(QByteArrayView& line);

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

// The file's lines decoded from CP932, as readFileBytes finds the file.
Found<QStringList> readLinesCp932(const QString& path);

// Rewrites the file with these bytes, through the folder's one door
// (OpenFolder::writeFile): written beside the file and moved over it, so a
// failed write leaves the old file whole and a link of that name is
// replaced, never written through. Where the folder allows no new file a
// plain file is written in place, unless onlyByRename. Returns false when
// it could not be written.

bool writeFileBytes(const QString& path, const QByteArray& bytes, bool onlyByRename = false,
                    FileAccess access = FileAccess::Usual);

// A name of the program's own settings and list files: "….ixi", "….LST",
// "….ls2", "….SET" in any case, "KIDOU_CHK", "KOKYAKU_NOTFY", "ZIP.DIC".
bool isProgramFileName(const QString& name);
// The entries in the folder of such names that are no file of the
// program's own (see Ownership): they are not read (they read as missing),
// a write replaces the name with a new file, and no backup holds them. In
// name order.
Found<QList<ForeignEntry>> foreignProgramFiles(const QString& folder);
// The one notice of a start naming such entries, each with its reason
// (ForeignEntry::line); "" when there are none.
QString foreignFilesNotice(const QList<ForeignEntry>& entries);

// Where what a window or the start holds of one of the program's files
// came from: read from the file (or the defaults of a file that is not
// there), which may be written back with the person's edits, or the
// defaults standing in for a read that failed, which never are. It goes
// with what is held, so that no later read of the same path, whatever it
// answers, makes such defaults the file's.
class ReadOrigin {
public:
    // Nothing stands in for a failed read.
    ReadOrigin() = default;
    // What a read of the file at path answered: a failure (an error of
    // any kind, a file too large) leaves the file unread. What the door
    // refused (a link, a second name) was never the program's file: the
    // start said so, and a save puts a file of the program's own there.
    template <typename T> static ReadOrigin of(const QString& path, const Found<T>& read) {
        return read.failed() && !read.refused() ? failure(path, read.error(), read.cause()) : ReadOrigin();
    }
    // A read of the file at path that failed with error, cause in words.
    static ReadOrigin failure(const QString& path, int error, const QString& cause) {
        ReadOrigin o;
        o.path_ = path;
        o.error_ = error;
        o.cause_ = cause;
        return o;
    }
    // What is held also took what another read gave: unread when either
    // was, named by the first read that failed.
    ReadOrigin& operator+=(const ReadOrigin& other) {
        if (!unread() && other.unread()) *this = other;
        return *this;
    }
    bool unread() const { return !path_.isEmpty(); }
    // Of a file left unread: its path, the errno its read met and why in words.
    const QString& path() const { return path_; }
    int error() const { return error_; }
    const QString& cause() const { return cause_; }

private:
    QString path_;
    int error_ = 0;
    QString cause_;
};

// What a write of a CP932 text file did.
struct LinesWrite {
    // Unread: not written, as what would be written stood in for a read of
    // the file that failed (ReadOrigin).
    enum class Status { Written, Unencodable, Failed, Unread };
    Status status = Status::Written;
    QString path;
    // Unencodable: the first line holding a character CP932 cannot hold,
    // and that character.
    QString line;
    QString character;
    // Failed: the errno the write met (0 when none was left).
    int error = 0;
    // Unread: why the read failed.
    QString readCause;
    explicit operator bool() const { return status == Status::Written; }
};

// Rewrites the file as writeFileBytes does: every line in CP932 followed by
// CR LF. Text that CP932 cannot hold is never written as '?': the file is
// then left as it was.
LinesWrite writeLinesCp932Checked(const QString& path, const QStringList& lines, bool onlyByRename = false,
                                  FileAccess access = FileAccess::Usual);
// The same for lines made from what was held of the file: not written
// (Unread) when that stood in for a read that failed.
LinesWrite writeHeldLines(const QString& path, const QStringList& lines, const ReadOrigin& origin,
                          bool onlyByRename = false);
// The same, true only when written.
bool writeLinesCp932(const QString& path, const QStringList& lines, bool onlyByRename = false);

// Notices. A file not written: "ファイル [ path ] を保存できませんでした。",
// and on a line of its own why, when the error is known (not 0); a file
// kept as its last read failed (readFailedAt) as unwrittenFileLine names it.
QString unwrittenFileNotice(const QString& path, int error = 0);
// A file not written, named as the notices of several files name it: "[ path ]",
// followed by what stands at its name when that is no file of the program's
// own and so kept the write out ("[ path ]（フォルダなど、通常のファイルではないもの）"),
// else why on a line of its own when the error is known (not 0).
QString unwrittenFileLine(const QString& path, int error = 0);
// The same for a write that failed, with the cause it met; of one left
// unread: "[ path ]（読み込めなかったため、上書きしません）" and why the read failed
// on a line of its own.
QString unwrittenFileLine(const LinesWrite& written);
// The line of a file left unwritten as its read failed, with why.
QString unreadFileLine(const ReadOrigin& origin);
// Text that holds a character CP932 cannot hold, named with that character.
QString unencodableTextNotice(const QString& text, const QString& character);
// The same for a write refused for such text: of a "[KEY]=value" line the
// value is named, what the user typed.
QString unencodableTextNotice(const LinesWrite& write);
// The notice for a write that failed: the text and character when it was
// refused for them, and the file, with the cause when it is known.
QString writeFailureNotice(const LinesWrite& write);

// Values of settings files have always been read into a 200-byte buffer.
constexpr int kSettingsValueBytes = 200;

// Settings files hold a few kilobytes; a larger one is not a settings file
// and is not read.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// The bytes of a settings file; not there when it is missing, a failure
// when it cannot be read or is larger than kMaxSettingsFileBytes (EFBIG),
// a refusal when it is no file of the program's own. The first refusal of a large
// file (per path, size and time stamp) shows a notice naming it.
Found<QByteArray> readSettingsBytes(const QString& path);

// The value of a key in the bytes of a settings file: the first line that
// contains the key text anywhere gives up to 200 bytes (CP932) that follow
// the key; "" when the key is missing. Not trimmed. A file is read for
// one use whole, once (SettingsRead), and every key taken from that.
QString settingsValueIn(const QByteArray& bytes, const QString& key);

} // namespace platform
