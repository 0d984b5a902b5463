#include "platform/open_folder.h"

#include "platform/file_faults.h"
#include "platform/file_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

QDateTime modifiedOf(const struct stat& st) {
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

const QString kWriteTemporaryPrefix = QStringLiteral(".~mirusoka-write-");

// Opens the entry of that name without following a link, only when it is
// the program's own or, where allowed, a real folder: what the entry is,
// is looked at first, so that nothing else (a device, a pipe) is ever
// opened, and again once opened, as the name may have changed meanwhile.
// -1 when it is anything else: refused (when given) then says what stands
// there, and errno is EPERM; where the look or the open failed, refused
// stays Own and errno is what the system met (ENOENT: nothing is there).
int openOwnEntry(int folder, const QByteArray& name, int flags, bool folderToo,
                 Ownership* refused = nullptr) {
    if (refused) *refused = Ownership::Own;
    struct stat st {};
    if (!fileOpGoesOn(FileOp::Look) || ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    auto refusal = [folderToo](const struct stat& s) {
        const Entry e = entryOf(s);
        const Ownership o = ownershipOf(e);
        return o == Ownership::Own || (folderToo && e.kind == EntryKind::Folder) ? Ownership::Own : o;
    };
    const auto refuse = [refused](Ownership o) {
        if (refused) *refused = o;
        errno = EPERM;
        return -1;
    };
    if (const Ownership o = refusal(st); o != Ownership::Own) return refuse(o);
    if (!fileOpGoesOn(FileOp::Open)) return -1;
    const int fd = ::openat(folder, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (const Ownership o = refusal(st); o != Ownership::Own) {
        ::close(fd);
        return refuse(o);
    }
    return fd;
}

// Takes the lock a writer holds on its temporary; false at once when
// someone holds it, or when the file system keeps no such locks.
bool lockAtOnce(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// The files a read failed at (an error, not a refusal of what stands
// there), by path, until a read of them succeeds or finds nothing: none is
// written over with what the program did not read from it.
QMutex unreadMutex;
// Each file whose last read failed, with the errno it met.
QHash<QString, int>& unreadFiles() {
    static QHash<QString, int> files;
    return files;
}

} // namespace

void noteRead(const QString& path, bool failed, int error) {
    const QString key = QDir::cleanPath(path);
    const QMutexLocker lock(&unreadMutex);
    if (failed)
        unreadFiles().insert(key, error);
    else
        unreadFiles().remove(key);
}

int readFailureAt(const QString& path) {
    const QString key = QDir::cleanPath(path);
    const QMutexLocker lock(&unreadMutex);
    return unreadFiles().value(key, 0);
}

bool readFailedAt(const QString& path) {
    const QString key = QDir::cleanPath(path);
    const QMutexLocker lock(&unreadMutex);
    return unreadFiles().contains(key);
}

Entry entryOf(const struct stat& st) {
    Entry e;
    if (S_ISLNK(st.st_mode))
        e.kind = EntryKind::Link;
    else if (S_ISDIR(st.st_mode))
        e.kind = EntryKind::Folder;
    else if (S_ISREG(st.st_mode))
        e.kind = EntryKind::File;
    else
        e.kind = EntryKind::Other;
    e.links = st.st_nlink;
    e.device = st.st_dev;
    e.inode = st.st_ino;
    e.permissions = st.st_mode & 07777;
    e.owner = st.st_uid;
    e.size = st.st_size;
    e.modified = modifiedOf(st);
    return e;
}

bool Entry::plainFile() const {
    return ownershipOf(*this) == Ownership::Own;
}

Ownership ownershipOf(const Entry& e) {
    switch (e.kind) {
    case EntryKind::Missing:
        return Ownership::Missing;
    case EntryKind::Unreadable:
        return Ownership::Unreadable;
    case EntryKind::Link:
        return Ownership::Link;
    case EntryKind::Folder:
    case EntryKind::Other:
        return Ownership::NotAFile;
    case EntryKind::File:
        break;
    }
    // A descriptor's file whose name was taken away since its open has no
    // name at all, let alone a second one: it is no longer there.
    if (e.links == 0) return Ownership::Missing;
    return e.links == 1 ? Ownership::Own : Ownership::SecondName;
}

QString ownershipReason(Ownership o) {
    switch (o) {
    case Ownership::Own:
    case Ownership::Missing:
        return QString();
    case Ownership::Link:
        return QStringLiteral("別の場所へのリンク");
    case Ownership::SecondName:
        return QStringLiteral("別の名前があるファイル");
    case Ownership::NotAFile:
        return QStringLiteral("フォルダなど、通常のファイルではないもの");
    case Ownership::NameNotText:
        return QStringLiteral("名前が文字として読めないファイル");
    case Ownership::Unreadable:
        return QStringLiteral("読み取れないもの");
    }
    return QString();
}

bool isTextName(const QByteArray& nameBytes) {
    return QFile::encodeName(QFile::decodeName(nameBytes)) == nameBytes;
}

QString shownName(const QByteArray& nameBytes) {
    QString shown;
    qsizetype i = 0;
    while (i < nameBytes.size()) {
        const uchar lead = uchar(nameBytes.at(i));
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        const QByteArray one = length > 0 ? nameBytes.mid(i, length) : QByteArray();
        const QString text = QString::fromUtf8(one);
        // One character, the bytes it came from, nothing that hides what
        // follows or reads as an escape.
        if (one.size() == length && length > 0 && text.toUtf8() == one &&
            !text.contains(QChar::ReplacementCharacter) && lead >= 0x20 && lead != 0x7F && lead != '\\') {
            shown += text;
            i += length;
            continue;
        }
        shown +=
            QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        ++i;
    }
    return shown;
}

bool isWriteTemporaryName(const QString& name) {
    if (!name.startsWith(kWriteTemporaryPrefix) || name.size() != kWriteTemporaryPrefix.size() + 6)
        return false;
    for (const QChar c : QStringView(name).mid(kWriteTemporaryPrefix.size()))
        if (c.unicode() > 0x7F || !c.isLetterOrNumber()) return false;
    return true;
}

Found<QList<ForeignEntry>> foreignEntries(const OpenFolder& folder,
                                          const std::function<bool(const QString&)>& kind, QStringList* own) {
    const Found<QList<QByteArray>> listed = folder.nameBytes();
    if (!listed.found()) return Found<QList<ForeignEntry>>::failureOf(listed);
    QList<QByteArray> names = listed.value();
    std::sort(names.begin(), names.end());
    QList<ForeignEntry> foreign;
    for (const QByteArray& name : std::as_const(names)) {
        if (!kind(QFile::decodeName(name))) continue;
        Ownership o = Ownership::NameNotText;
        bool isFolder = false;
        if (isTextName(name)) {
            // An entry that could not be looked at is neither the program's
            // own nor another's: the listing gives no answer then.
            const Entry e = folder.entry(QFile::decodeName(name));
            if (e.kind == EntryKind::Unreadable)
                return Found<QList<ForeignEntry>>::failure(
                    e.error, cannotTellLine(QStringLiteral("[ ") + folder.pathOf(shownName(name)) +
                                                QStringLiteral(" ]"),
                                            e.cause()));
            o = ownershipOf(e);
            isFolder = e.kind == EntryKind::Folder;
        }
        if (o == Ownership::Own && own) *own << QFile::decodeName(name);
        // Missing: gone since the listing.
        if (o != Ownership::Own && o != Ownership::Missing)
            foreign.append({folder.pathOf(shownName(name)), o, isFolder});
    }
    return Found<QList<ForeignEntry>>::of(foreign);
}

int removeWriteLeftovers(const QString& folder) {
    return removeWriteLeftovers(OpenFolder(folder));
}

int removeWriteLeftovers(const OpenFolder& at) {
    int removed = 0;
    // A folder that could not be listed keeps its leftovers for the next
    // sweep: nothing is removed on a guess.
    const Found<QStringList> names = at.names();
    if (!names.found()) return 0;
    for (const QString& name : names.value())
        if (isWriteTemporaryName(name) && at.removeUnheldFile(name)) ++removed;
    return removed;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = fileOpGoesOn(FileOp::Write)
                              ? ::write(fd, bytes.constData() + done, size_t(bytes.size() - done))
                              : -1;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

DescriptorWriter::DescriptorWriter(int fd) : fd_(fd) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DescriptorWriter::writeData(const char* data, qint64 size) {
    if (error_ == 0 && writeAll(fd_, QByteArray::fromRawData(data, qsizetype(size)))) return size;
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return -1;
}

QString uniqueSuffix() {
    static std::atomic<quint32> sequence{0};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    quint32 v = quint32(QCoreApplication::applicationPid()) * 2654435761u + sequence++ * 40503u +
                quint32(QDateTime::currentMSecsSinceEpoch());
    QString suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += QLatin1Char(kLetters[v % 62]);
        v = v / 62 + (v % 62) * 16777619u;
    }
    return suffix;
}

OpenFolder::OpenFolder(const QString& path) : path_(withTrailingSlash(path)) {
    if (path.isEmpty()) {
        openError_ = ENOENT;
        return;
    }
    if (fileOpGoesOn(FileOp::OpenFolder))
        fd_ = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) openError_ = errno;
}

QString OpenFolder::openCause() const {
    if (fd_ >= 0 || openError_ == ENOENT) return QString();
    if (openError_ == ELOOP) return ownershipReason(Ownership::Link);
    if (openError_ == ENOTDIR) return ownershipReason(Ownership::NotAFile);
    return errnoWords(openError_);
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(other.fd_), openError_(other.openError_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        openError_ = other.openError_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

bool OpenFolder::isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

Entry OpenFolder::entry(const QString& name) const {
    return entryBy(name, AT_SYMLINK_NOFOLLOW);
}

Entry OpenFolder::entryLedTo(const QString& name) const {
    return entryBy(name, 0);
}

Entry OpenFolder::entryBy(const QString& name, int flags) const {
    Entry e;
    if (fd_ < 0 || !isPlainName(name)) {
        e.kind = fd_ < 0 && openError_ == ENOENT ? EntryKind::Missing : EntryKind::Unreadable;
        e.error = fd_ < 0 ? openError_ : EINVAL;
        return e;
    }
    struct stat st {};
    const FaultNameScope named(name);
    if (!fileOpGoesOn(FileOp::Look) || ::fstatat(fd_, native(name).constData(), &st, flags) != 0) {
        e.kind = errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Unreadable;
        e.error = errno;
        return e;
    }
    return entryOf(st);
}

Ownership OpenFolder::ownership(const QString& name) const {
    return ownershipOf(entry(name));
}

Ownership OpenFolder::ownership(const QByteArray& nameBytes) const {
    if (!isTextName(nameBytes)) return Ownership::NameNotText;
    return ownership(QFile::decodeName(nameBytes));
}

OpenFolder OpenFolder::folder(const QString& name) const {
    OpenFolder inner;
    inner.path_ = path_ + name + QLatin1Char('/');
    if (fd_ < 0 || !isPlainName(name)) {
        inner.openError_ = fd_ < 0 ? openError_ : EINVAL;
        return inner;
    }
    // O_NOFOLLOW: a link of that name fails here, also one put in place of
    // a folder after it was looked at.
    if (fileOpGoesOn(FileOp::OpenFolder))
        inner.fd_ = ::openat(fd_, native(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner.fd_ < 0) inner.openError_ = errno;
    return inner;
}

OpenFolder OpenFolder::folderAlong(const QString& relative) const {
    OpenFolder at;
    at.path_ = path_;
    at.openError_ = openError_;
    if (fd_ < 0) return at;
    at.fd_ = fileOpGoesOn(FileOp::OpenFolder) ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
    if (at.fd_ < 0) at.openError_ = errno;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at = at.folder(part);
        if (!at.isOpen()) break;
    }
    return at;
}

bool OpenFolder::makeFolder(const QString& name, bool ownerOnly) const {
    if (fd_ < 0 || !isPlainName(name) || !fileOpGoesOn(FileOp::Create)) return false;
    return ::mkdirat(fd_, native(name).constData(), ownerOnly ? 0700 : 0755) == 0;
}

OpenFolder OpenFolder::ensureFolder(const QString& name, bool ownerOnly) const {
    makeFolder(name, ownerOnly);
    return folder(name);
}

int OpenFolder::openPlainFile(const QString& name, Ownership* refused) const {
    if (refused) *refused = Ownership::Own;
    if (fd_ < 0 || !isPlainName(name)) return -1;
    return openOwnEntry(fd_, native(name), O_RDONLY, false, refused);
}

int OpenFolder::createFile(const QString& name, FileAccess access) const {
    if (fd_ < 0 || !isPlainName(name) || !fileOpGoesOn(FileOp::Create)) return -1;
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0644;
    const int fd =
        ::openat(fd_, native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 && access == FileAccess::OwnerOnly && ::fchmod(fd, mode) != 0) {
        ::close(fd);
        ::unlinkat(fd_, native(name).constData(), 0);
        return -1;
    }
    return fd;
}

Found<QByteArray> OpenFolder::readFile(const QString& name, qint64 maxBytes) const {
    const FaultNameScope named(name);
    Found<QByteArray> read = readFileOnce(name, maxBytes);
    // What stands there that is not the program's own (a refusal) is not
    // the file's content, but no read failed at it. Every error the system
    // gave is a failed read, EPERM too, and so is a file too large to be
    // read: what is made without it must not replace it.
    if (isPlainName(name))
        noteRead(pathOf(name), read.failed() && !read.refused(), read.failed() ? read.error() : 0);
    return read;
}

Found<QByteArray> OpenFolder::readFileOnce(const QString& name, qint64 maxBytes) const {
    if (fd_ < 0 && openError_ == ENOENT) return Found<QByteArray>::notThere();
    if (fd_ < 0) return Found<QByteArray>::failure(openError_, openCause());
    if (!isPlainName(name)) return Found<QByteArray>::failure(EINVAL);
    Ownership refused = Ownership::Own;
    const int fd = openPlainFile(name, &refused);
    if (fd < 0) {
        const int error = errno;
        // Something stands there that is not the program's own: named by
        // what it is. A descriptor whose name went meanwhile: gone.
        if (refused == Ownership::Missing) return Found<QByteArray>::notThere();
        if (refused != Ownership::Own) return refusalOf<QByteArray>(refused);
        if (error == ENOENT) return Found<QByteArray>::notThere();
        return Found<QByteArray>::failure(error);
    }
    Found<QByteArray> out = readRegularFile(fd, maxBytes);
    ::close(fd);
    return out;
}

Found<QByteArray> readRegularFile(int fd, qint64 maxBytes) {
    const auto tooLarge = [] {
        return Found<QByteArray>::failure(EFBIG, QStringLiteral("ファイルが大きすぎます。"));
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Found<QByteArray>::failure(errno);
    if (!S_ISREG(st.st_mode)) return refusalOf<QByteArray>(Ownership::NotAFile);
    if (st.st_size > maxBytes) return tooLarge();
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = fileOpGoesOn(FileOp::Read) ? ::read(fd, buffer, sizeof buffer) : -1;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Found<QByteArray>::failure(errno);
        if (n == 0) break;
        bytes.append(buffer, n);
        if (bytes.size() > maxBytes) return tooLarge();
    }
    return Found<QByteArray>::of(bytes);
}

int OpenFolder::createWriteTemporary(QString* name, mode_t mode, bool whateverTheUmask) const {
    if (fd_ < 0) return -1;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0 && fileOpGoesOn(FileOp::Create); ++attempt) {
        *name = kWriteTemporaryPrefix + uniqueSuffix();
        fd = ::openat(fd_, native(*name).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode & 0777);
        if (fd < 0 && errno != EEXIST) break;
        // Held until the temporary has its final name, so that a start's
        // sweep never takes a write under way for a leftover. A sweep that
        // took the lock first, between the make and the lock, removes this
        // one: another name is tried. Where the file system keeps no such
        // locks, no sweep can take one either.
        if (fd >= 0 && !lockAtOnce(fd) && errno == EWOULDBLOCK) {
            ::close(fd);
            fd = -1;
        }
    }
    // Closed to others before a byte is in it, whatever the umask.
    if (fd >= 0 && whateverTheUmask && ::fchmod(fd, mode & 0777) != 0) {
        ::unlinkat(fd_, native(*name).constData(), 0);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool OpenFolder::writeFile(const QString& name, const QByteArray& bytes, FileAccess access,
                           bool onlyByRename) const {
    if (fd_ < 0 || !isPlainName(name)) {
        errno = fd_ < 0 ? openError_ : EINVAL;
        return false;
    }
    if (readFailedAt(pathOf(name))) {
        errno = EIO;
        return false;
    }
    // A person's narrower (or wider) bits on a file of the program's own
    // stay; what a link leads to is never looked at.
    const Entry replaced = entry(name);
    const bool keepBits = access == FileAccess::Usual && replaced.plainFile();
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600
                        : keepBits                      ? replaced.permissions & 0777
                                                        : 0644;
    QString temp;
    // The bits of the file it replaces, or the owner's alone, whatever the
    // umask.
    int fd = createWriteTemporary(&temp, mode, access == FileAccess::OwnerOnly || keepBits);
    if (fd >= 0) {
        const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0 && writeMayLand() &&
                        fileOpGoesOn(FileOp::Rename) &&
                        ::renameat(fd_, native(temp).constData(), fd_, native(name).constData()) == 0;
        // The step that failed is what the caller names, not the clearing
        // up after it.
        const int error = errno;
        if (!ok && fileOpGoesOn(FileOp::Remove)) ::unlinkat(fd_, native(temp).constData(), 0);
        ::close(fd);
        if (ok) ::fsync(fd_);
        errno = ok ? 0 : (error != 0 ? error : EIO);
        return ok;
    }
    if (onlyByRename) return false;
    // A share that takes no new name: only a plain file already there is
    // written over, never through a link. With none there, why the new
    // one could not be made is what the write met.
    const int createError = errno;
    fd = openOwnEntry(fd_, native(name), O_WRONLY, false);
    if (fd < 0) {
        if (errno == ENOENT) errno = createError;
        return false;
    }
    bool ok = writeMayLand() && (access != FileAccess::OwnerOnly || ::fchmod(fd, mode) == 0) &&
              ::ftruncate(fd, 0) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 && ok) return false;
    errno = ok ? 0 : (error != 0 ? error : EIO);
    return ok;
}

bool OpenFolder::rename(const QString& from, const QString& to) const {
    return renameInto(from, *this, to);
}

bool OpenFolder::renameInto(const QString& from, const OpenFolder& target, const QString& to) const {
    if (fd_ < 0 || target.fd_ < 0 || !isPlainName(from) || !isPlainName(to) || !fileOpGoesOn(FileOp::Rename))
        return false;
    return ::renameat(fd_, native(from).constData(), target.fd_, native(to).constData()) == 0;
}

NoReplace OpenFolder::renameNoReplace(const QString& from, const QString& to) const {
    return renameNoReplaceInto(from, *this, to);
}

NoReplace OpenFolder::renameNoReplaceInto(const QString& from, const OpenFolder& target,
                                          const QString& to) const {
    if (fd_ < 0 || target.fd_ < 0 || !isPlainName(from) || !isPlainName(to) || !fileOpGoesOn(FileOp::Rename))
        return NoReplace::Failed;
    return renameNoReplaceAt(fd_, from, target.fd_, to);
}

bool OpenFolder::removeFile(const QString& name) const {
    if (fd_ < 0 || !isPlainName(name) || !fileOpGoesOn(FileOp::Remove)) return false;
    if (::unlinkat(fd_, native(name).constData(), 0) == 0) return true;
    return errno == ENOENT;
}

bool OpenFolder::removeEmptyFolder(const QString& name) const {
    if (fd_ < 0 || !isPlainName(name) || !fileOpGoesOn(FileOp::Remove)) return false;
    // A link is no folder: rmdir of a link fails with ENOTDIR.
    if (::unlinkat(fd_, native(name).constData(), AT_REMOVEDIR) == 0) return true;
    return errno == ENOENT;
}

bool OpenFolder::removeOwnFolder(const QString& name,
                                 const std::function<bool(const QString&)>& ownEntry) const {
    const Entry e = entry(name);
    if (e.kind == EntryKind::Missing) return true;
    if (e.kind != EntryKind::Folder) return false;
    const OpenFolder inner = folder(name);
    if (!inner.isOpen()) return false;
    const Found<QStringList> inside = inner.names();
    if (!inside.found()) return false;
    bool whole = true;
    for (const QString& n : inside.value()) {
        const Entry ie = inner.entry(n);
        if (ie.kind == EntryKind::Folder || !ownEntry || !ownEntry(n) || !inner.removeFile(n)) whole = false;
    }
    return whole && removeEmptyFolder(name);
}

Found<QStringList> OpenFolder::names() const {
    const Found<QList<QByteArray>> bytes = nameBytes();
    if (!bytes.found()) return Found<QStringList>::failureOf(bytes);
    QStringList out;
    out.reserve(bytes.value().size());
    for (const QByteArray& name : bytes.value())
        out << QFile::decodeName(name);
    return Found<QStringList>::of(out);
}

Found<QList<QByteArray>> OpenFolder::nameBytes() const {
    // A folder is listed only once it is open: one that could not be is
    // never "a folder without names".
    if (fd_ < 0) return Found<QList<QByteArray>>::failure(openError_, openCause());
    errno = 0;
    std::optional<QList<QByteArray>> listed =
        fileOpGoesOn(FileOp::List) ? entryNameBytesAt(fd_) : std::optional<QList<QByteArray>>();
    if (!listed) return Found<QList<QByteArray>>::failure(errno != 0 ? errno : EIO);
    return Found<QList<QByteArray>>::of(*listed);
}

int OpenFolder::openForLock(const QString& name, bool create) const {
    if (fd_ < 0 || !isPlainName(name)) return -1;
    if (create) {
        if (!fileOpGoesOn(FileOp::Lock) || !fileOpGoesOn(FileOp::Create)) return -1;
        const int made =
            ::openat(fd_, native(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (made >= 0 || errno != EEXIST) return made;
    }
    return openOwnEntry(fd_, native(name), create ? O_RDWR : O_RDONLY, false);
}

bool OpenFolder::setPermissions(const QString& name, mode_t permissions) const {
    if (fd_ < 0 || !isPlainName(name)) return false;
    const int fd = openOwnEntry(fd_, native(name), O_RDONLY, false);
    if (fd < 0) return false;
    const bool done = ::fchmod(fd, permissions & 07777) == 0;
    ::close(fd);
    return done;
}

bool OpenFolder::touch(const QString& name) const {
    if (fd_ < 0 || !isPlainName(name)) return false;
    // A folder has no second name: a lock folder is touched as well.
    const int fd = openOwnEntry(fd_, native(name), O_RDONLY, true);
    if (fd < 0) return false;
    const bool done = fileOpGoesOn(FileOp::Touch) && ::futimens(fd, nullptr) == 0;
    ::close(fd);
    return done;
}

bool OpenFolder::syncPlainFile(const QString& name) const {
    const int fd = openPlainFile(name);
    if (fd < 0) return false;
    const bool done = fileOpGoesOn(FileOp::Sync) && ::fsync(fd) == 0;
    ::close(fd);
    return done;
}

bool OpenFolder::removeUnheldFile(const QString& name) const {
    if (fd_ < 0 || !isPlainName(name)) return false;
    const QByteArray at = native(name);
    const int fd = openOwnEntry(fd_, at, O_RDONLY, false);
    if (fd < 0) return false;
    // Unheld: no writer has it. Still there under that name once the lock
    // is ours: not renamed into place by a writer that just finished.
    struct stat held {
    }, named{};
    const bool leftover = lockAtOnce(fd) && ::fstat(fd, &held) == 0 &&
                          ::fstatat(fd_, at.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                          held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    const bool removed = leftover && fileOpGoesOn(FileOp::Remove) && ::unlinkat(fd_, at.constData(), 0) == 0;
    ::close(fd);
    return removed;
}

bool OpenFolder::sync() const {
    return fd_ >= 0 && fileOpGoesOn(FileOp::Sync) && ::fsync(fd_) == 0;
}

Found<FolderIdentity> folderIdentity(const QString& path) {
    if (path.isEmpty()) return Found<FolderIdentity>::notThere();
    // Only looked at, never read: a folder this user may pass through but
    // not list is a folder too.
    const FaultNameScope named(path);
    const int fd =
        fileOpGoesOn(FileOp::Look) ? ::open(native(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0) {
        // Nothing there, or something that is no folder: an answer.
        if (errno == ENOENT || errno == ENOTDIR) return Found<FolderIdentity>::notThere();
        return Found<FolderIdentity>::failure(errno);
    }
    struct stat st {};
    const bool looked = ::fstat(fd, &st) == 0;
    const int error = errno;
    ::close(fd);
    if (!looked) return Found<FolderIdentity>::failure(error);
    if (!S_ISDIR(st.st_mode)) return Found<FolderIdentity>::notThere();
    return Found<FolderIdentity>::of(FolderIdentity{st.st_dev, st.st_ino});
}

Sameness sameFolder(const QString& a, const QString& b) {
    const Found<FolderIdentity> first = folderIdentity(a);
    const Found<FolderIdentity> second = folderIdentity(b);
    for (const auto& [look, path] : {std::pair{&first, &a}, std::pair{&second, &b}})
        if (look->failed())
            return {
                Sameness::Answer::Unknown,
                cannotTellLine(QStringLiteral("フォルダ [ ") + *path + QStringLiteral(" ]"), look->cause())};
    const bool same = first.found() && second.found() && first.value() == second.value();
    return {same ? Sameness::Answer::Same : Sameness::Answer::Different, QString()};
}

OpenFolder openFolderOf(const QString& filePath) {
    const QString folder = folderOf(filePath);
    const QString root = settingsFolder();
    const QString relative = folder.startsWith(root) ? folder.mid(root.size()) : QString();
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A path that climbs out again ("../shared/") lies elsewhere.
    const bool inside =
        folder.startsWith(root) && std::all_of(parts.begin(), parts.end(), [](const QString& p) {
            return p != QLatin1String(".") && p != QLatin1String("..");
        });
    if (inside) {
        // "BACKUP/" may be a link made on purpose, to another disk: the new
        // archives land behind it, and nothing is replaced there.
        const qsizetype slash = relative.indexOf(QLatin1Char('/'));
        const QString first = slash < 0 ? relative : relative.left(slash);
        // The folders on the way are opened each inside the one before:
        // one opening each, none of them a copy of another's.
        const bool backup = first.compare(QLatin1String("BACKUP"), Qt::CaseInsensitive) == 0;
        OpenFolder at(backup ? root + first : root);
        for (qsizetype i = backup ? 1 : 0; i < parts.size() && at.isOpen(); ++i)
            at = at.folder(parts[i]);
        return at;
    }
    return OpenFolder(folder.isEmpty() ? QStringLiteral(".") : folder);
}

bool copyPlainFile(const OpenFolder& from, const QString& name, const OpenFolder& to, const QString& toName,
                   FileAccess access) {
    const int in = from.openPlainFile(name);
    if (in < 0) return false;
    const int out = to.createFile(toName, access);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(out, QByteArray::fromRawData(buffer, n));
    }
    ::close(in);
    if (out >= 0) {
        ok = ::fsync(out) == 0 && ok;
        ok = ::close(out) == 0 && ok;
        if (!ok) to.removeFile(toName);
    }
    return ok;
}

QString fileNameOf(const QString& filePath) {
    return filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
}

Found<QByteArray> readPlainFileOf(const QString& filePath) {
    return openFolderOf(filePath).readFile(fileNameOf(filePath));
}

bool removeFileOf(const QString& filePath) {
    // A file whose last read failed is not taken away either: what it
    // holds was never read.
    if (readFailedAt(filePath)) {
        errno = EIO;
        return false;
    }
    return openFolderOf(filePath).removeFile(fileNameOf(filePath));
}

Entry entryAtPath(const QString& filePath) {
    return openFolderOf(filePath).entry(fileNameOf(filePath));
}

Found<bool> isOwnFile(const QString& filePath) {
    const Entry e = entryAtPath(filePath);
    if (e.kind == EntryKind::Unreadable) return Found<bool>::failure(e.error);
    return Found<bool>::of(ownershipOf(e) == Ownership::Own);
}

Found<qint64> ownFileSize(const QString& filePath) {
    const Entry e = entryAtPath(filePath);
    if (e.kind == EntryKind::Unreadable) return Found<qint64>::failure(e.error);
    return Found<qint64>::of(e.plainFile() ? e.size : 0);
}

} // namespace platform
