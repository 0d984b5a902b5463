#include "store/backup_archive.h"

#include "platform/file_faults.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "platform/text_codec.h"
#include "store/archive_members.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace store {
namespace {

constexpr qint64 kChunk = 64 * 1024;

const QString kCannotRead = QStringLiteral("バックアップファイルを読み込めませんでした。");
const QString kDamaged = QStringLiteral("バックアップファイルが壊れています。");
// A whole archive holding a member the restore does not take.
const QString kRefused = QStringLiteral("バックアップファイルをリストアできません。");
// The longest name a member's header may give: longer than any file name
// (so that one too long is named, not taken for damage), far below what
// only a damaged header claims.
constexpr qint32 kMaxStoredNameBytes = 4096;

[[noreturn]] void fail(const QString& message, const QString& detail = QString()) {
    throw ArchiveError(detail.isEmpty() ? message : message + QStringLiteral("\r\n\r\n") + detail);
}

// The archive at archive could not be written: where, and why, as the
// system said it just now.
[[noreturn]] void failWriting(const QString& archive) {
    const int error = errno;
    fail(QStringLiteral("バックアップファイルを書き込めませんでした。"),
         QStringLiteral("[ ") + archive + QStringLiteral(" ]\r\n") + platform::errnoWords(error, true));
}

// The file at path could not be written from the archive, and why, as the
// system said it just now.
[[noreturn]] void failWritingFile(const QString& path) {
    const int error = errno;
    fail(QStringLiteral("ファイルを書き込めませんでした。"),
         QStringLiteral("[ ") + path + QStringLiteral(" ]\r\n") + platform::errnoWords(error, true));
}

// The file at path could not be read into the archive, and why.
[[noreturn]] void failReading(const QString& path) {
    const int error = errno;
    fail(QStringLiteral("[ ") + path + QStringLiteral(" ] を読み込めませんでした。"),
         platform::errnoWords(error));
}

void writeInt32(QIODevice& out, qint64 value, const QString& archive) {
    char bytes[4];
    qToLittleEndian<qint32>(static_cast<qint32>(value), bytes);
    if (out.write(bytes, 4) != 4) failWriting(archive);
}

// Ends a deflate or inflate stream however its user leaves.
struct ZStream {
    z_stream z{};
    int (*end)(z_streamp) = nullptr;
    ~ZStream() {
        if (end) end(&z);
    }
};

void writeMember(QIODevice& out, const QString& path, const QString& archive) {
    const QString writeError = QStringLiteral("バックアップファイルを書き込めませんでした。");
    // Only a plain file: a link, or a file with another name elsewhere,
    // would put what it reaches into the archive.
    QFile in;
    const int fd = platform::openFolderOf(path).openPlainFile(platform::fileNameOf(path));
    if (fd < 0 || !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        failReading(path);
    }
    const qint64 size = in.size();
    if (size > kMaxArchiveMemberBytes)
        fail(QStringLiteral("[ ") + path + QStringLiteral(" ] は大きすぎるため保存できません。"));
    const QByteArray name = platform::toCp932(QFileInfo(path).fileName());
    // The header in one write: its name's length, its name, its size.
    QByteArray header(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(name.size()), header.data());
    header += name;
    header.resize(header.size() + 4);
    qToLittleEndian<qint32>(static_cast<qint32>(size), header.data() + header.size() - 4);
    if (out.write(header) != header.size()) failWriting(archive);

    ZStream s;
    if (deflateInit(&s.z, Z_DEFAULT_COMPRESSION) != Z_OK) fail(writeError);
    s.end = deflateEnd;
    std::vector<unsigned char> outBuf(kChunk);
    qint64 left = size;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        // Exactly the size stored in the header, however the file changes.
        const QByteArray chunk = in.read(std::min(left, kChunk));
        if (chunk.isEmpty() && left > 0) failReading(path);
        left -= chunk.size();
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        s.z.avail_in = static_cast<uInt>(chunk.size());
        int rc;
        do {
            s.z.next_out = outBuf.data();
            s.z.avail_out = static_cast<uInt>(outBuf.size());
            rc = deflate(&s.z, flush);
            if (rc == Z_STREAM_ERROR) fail(writeError);
            const qint64 produced = static_cast<qint64>(outBuf.size()) - s.z.avail_out;
            if (out.write(reinterpret_cast<const char*>(outBuf.data()), produced) != produced)
                failWriting(archive);
        } while (s.z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
}

// The archive at path could not be opened or read: where, and why, as
// the system said. Never taken for an archive that ends early.
[[noreturn]] void failReadingArchive(const QString& path, int error) {
    // The system's words for a name not there speak of a folder.
    const QString why = error == ENOENT ? QStringLiteral("ファイルまたはフォルダがありません。")
                                        : platform::errnoWords(error);
    throw ArchiveError(kCannotRead + QStringLiteral("\r\n\r\n[ ") + path + QStringLiteral(" ]\r\n") + why,
                       error != 0 ? error : EIO);
}

// The archive read through a buffer, so that the bytes an inflate read
// beyond its stream's end are given back to the next header. Its open and
// every read are operations of the file hook, under the archive's name.
class ArchiveInput {
public:
    // Opens the archive at path; ArchiveError, with the path and why, when
    // it cannot be.
    explicit ArchiveInput(const QString& path) : path_(path), name_(platform::fileNameOf(path)) {
        const platform::FaultNameScope naming(name_);
        fd_ = platform::fileOpGoesOn(platform::FileOp::Open)
                  ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)
                  : -1;
        if (fd_ < 0) failReadingArchive(path_, errno);
    }
    ~ArchiveInput() { ::close(fd_); }
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    // At least one unread byte is buffered; false at the end of the file.
    // A read that fails is an ArchiveError naming its cause, not the end.
    bool fill() {
        if (pos_ < buf_.size()) return true;
        buf_.resize(kChunk);
        ssize_t n = -1;
        do {
            const platform::FaultNameScope naming(name_);
            n = platform::fileOpGoesOn(platform::FileOp::Read) ? ::read(fd_, buf_.data(), size_t(kChunk))
                                                               : -1;
        } while (n < 0 && errno == EINTR);
        if (n < 0) failReadingArchive(path_, errno);
        buf_.resize(n);
        pos_ = 0;
        return n > 0;
    }
    QByteArray readExact(qint64 n) {
        QByteArray bytes;
        while (bytes.size() < n) {
            if (!fill()) fail(kDamaged, QStringLiteral("ファイルが途中で終わっています。"));
            const qint64 take = std::min<qint64>(n - bytes.size(), buf_.size() - pos_);
            bytes.append(buf_.constData() + pos_, take);
            pos_ += take;
        }
        return bytes;
    }
    qint32 readInt32() { return qFromLittleEndian<qint32>(readExact(4).constData()); }

    // Inflates one zlib stream into out; it must give exactly size bytes
    // and end. A write to out that fails calls writeFailed, which throws
    // naming the file and why; without it the failure is said alone.
    void inflateMember(qint64 size, QIODevice& out, const std::function<void()>& writeFailed = {}) {
        ZStream s;
        if (inflateInit(&s.z) != Z_OK) fail(kCannotRead);
        s.end = inflateEnd;
        std::vector<unsigned char> outBuf(kChunk);
        qint64 written = 0;
        for (;;) {
            if (!fill()) fail(kDamaged, QStringLiteral("ファイルが途中で終わっています。"));
            s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(buf_.constData() + pos_));
            s.z.avail_in = static_cast<uInt>(buf_.size() - pos_);
            s.z.next_out = outBuf.data();
            // One byte more than the member may have, so a stream that runs
            // on is caught without inflating it further.
            s.z.avail_out = static_cast<uInt>(std::min<qint64>(kChunk, size - written + 1));
            const int rc = inflate(&s.z, Z_NO_FLUSH);
            pos_ = buf_.size() - s.z.avail_in;
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) fail(kDamaged);
            const qint64 produced = static_cast<qint64>(s.z.next_out - outBuf.data());
            written += produced;
            if (written > size) fail(kDamaged, QStringLiteral("ファイルの大きさが一致しません。"));
            if (out.write(reinterpret_cast<const char*>(outBuf.data()), produced) != produced) {
                if (writeFailed) writeFailed();
                fail(QStringLiteral("ファイルを書き込めませんでした。"));
            }
            if (rc == Z_STREAM_END) break;
        }
        if (written != size) fail(kDamaged, QStringLiteral("ファイルの大きさが一致しません。"));
    }

private:
    QString path_;
    QString name_;
    int fd_ = -1;
    QByteArray buf_;
    qint64 pos_ = 0;
};

// A member written beside its target under a name of its own, closed (an
// archive may hold more members than a process may keep files open).
struct StagedMember {
    QString staged;
    QString name;
};

// Removes the files it names from the folder when it goes; those renamed
// into place are no longer there to remove.
struct Cleanup {
    const platform::OpenFolder& folder;
    QStringList names;
    ~Cleanup() {
        for (const QString& n : names)
            folder.removeFile(n);
    }
};

// An archive is written under a hidden name of this beginning and six
// letters or digits beside its place, then renamed into it. The backup
// holds a lock on it from the moment it is made until it has its name.
const QString kArchiveTemporaryPrefix = QStringLiteral(".Tamvbak-");

bool isArchiveTemporaryName(const QString& name) {
    static const QRegularExpression shape(QStringLiteral("^\\.Tamvbak-[A-Za-z0-9]{6}$"));
    return shape.match(name).hasMatch();
}

// Removes what backups that ended abruptly left of their archives in
// folder: plain files of the temporary's form whose lock no backup holds.
// A link or a folder of such a name stays.
void removeUnheldArchiveTemporaries(const platform::OpenFolder& folder) {
    // A folder that could not be listed keeps them for the next backup.
    for (const QString& name : folder.names().valueOrDefaults(QStringList()))
        if (isArchiveTemporaryName(name)) folder.removeUnheldFile(name);
}

// unreadable: as memberTargetProblem tells it.
QString memberNameProblem(const QString& name, const QString& folder, const QSet<QString>& seen,
                          bool* unreadable) {
    const QString alone = store::memberNameProblem(name);
    if (!alone.isEmpty()) return alone;
    if (seen.contains(name))
        return QStringLiteral("ファイル名 [ ") + name + QStringLiteral(" ] が重複しています。");
    return memberTargetProblem(folder, name, unreadable);
}

// A free name in the folder for a file of a replace under way; a failure,
// with the name and why, where a look at one could not tell: a name that
// could not be looked at is neither free nor taken.
platform::Found<QString> stagingName(const platform::OpenFolder& folder, const char* kind) {
    static std::atomic<int> sequence{0};
    for (;;) {
        const QString name = QStringLiteral(".restore-%1-%2-%3")
                                 .arg(QLatin1String(kind))
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(sequence++);
        const platform::Entry there = folder.entry(name);
        if (there.kind == platform::EntryKind::Unreadable)
            return platform::Found<QString>::failure(
                there.error,
                platform::cannotTellLine(QStringLiteral("[ ") + folder.pathOf(name) + QStringLiteral(" ]"),
                                         there.cause()));
        if (!there.exists()) return platform::Found<QString>::of(name);
    }
}

} // namespace

void removeArchiveLeftovers(const QString& folder) {
    removeUnheldArchiveTemporaries(platform::OpenFolder(folder));
}

ArchiveNames onlyName(const QString& archivePath) {
    return [archivePath](int attempt) { return attempt == 0 ? archivePath : QString(); };
}

QString memberTargetProblem(const QString& folder, const QString& name, bool* unreadable) {
    // As the entry itself stands: a link, even to a file, is not replaced
    // by a member.
    const platform::Entry target = platform::openFolderOf(platform::withTrailingSlash(folder)).entry(name);
    if (unreadable) *unreadable = target.kind == platform::EntryKind::Unreadable;
    // A look that could not tell is no "not a file": it says why.
    if (target.kind == platform::EntryKind::Unreadable)
        return platform::cannotTellLine(QStringLiteral("[ ") + platform::withTrailingSlash(folder) + name +
                                            QStringLiteral(" ]"),
                                        target.cause());
    if (target.exists() && target.kind != platform::EntryKind::File)
        return QStringLiteral("[ ") + platform::withTrailingSlash(folder) + name +
               QStringLiteral(" ] はファイルではないため書き込めません。");
    return QString();
}

bool isSafeMemberName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".")) return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return !name.contains(QStringLiteral(".."));
}

QString CompressFiles(const QStringList& files, const ArchiveNames& names) {
    if (files.isEmpty()) return QString();
    const QString first = names(0);
    const platform::OpenFolder folder =
        first.isEmpty() ? platform::OpenFolder() : platform::openFolderOf(first);
    removeUnheldArchiveTemporaries(folder);
    // Made readable by its owner only: it holds the whole business and
    // the proxy password. Held locked while written, so that another
    // backup's sweep leaves it.
    QString temporary;
    int fd = -1;
    // Why no archive could be made there, as the system said.
    int error = folder.openError();
    std::unique_ptr<platform::FileLock> held;
    for (int attempt = 0; attempt < 16 && fd < 0 && folder.isOpen(); ++attempt) {
        temporary = kArchiveTemporaryPrefix + platform::uniqueSuffix();
        fd = folder.createFile(temporary, platform::FileAccess::OwnerOnly);
        error = errno;
        if (fd < 0) continue;
        held = std::make_unique<platform::FileLock>(folder, temporary, false);
        // Another backup's sweep may have taken the new file for a
        // leftover before the lock was had: then it is gone, and another
        // name is tried, as it is where a sweep stopped while holding it
        // keeps it past the bound.
        const bool locked = held->lockWithin(platform::gateWaitMs());
        error = errno;
        struct stat st {};
        const bool there = ::fstat(fd, &st) == 0 && st.st_nlink > 0;
        if (!locked || !there) {
            if (there) folder.removeFile(temporary);
            held.reset();
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        fail(QStringLiteral("[ ") + first + QStringLiteral(" ] を作成できませんでした。"),
             platform::errnoWords(error, true));
    auto removeTemporary = qScopeGuard([&] {
        if (fd >= 0) ::close(fd);
        folder.removeFile(temporary);
    });
    {
        // Every piece goes through the one write loop, each write's result
        // checked: an archive cut short by a full disk is never said saved.
        platform::DescriptorWriter out(fd);
        writeInt32(out, files.size(), first);
        for (const QString& path : files)
            writeMember(out, path, first);
    }
    const bool synced = platform::fileOpGoesOn(platform::FileOp::Sync) && ::fsync(fd) == 0;
    const int closed = ::close(fd);
    fd = -1;
    if (!synced || closed != 0) failWriting(first);
    for (int attempt = 0;; ++attempt) {
        const QString path = attempt == 0 ? first : names(attempt);
        if (path.isEmpty())
            fail(QStringLiteral("[ ") + first + QStringLiteral(" ] と同じ名前のファイルがあります。"));
        const platform::OpenFolder target = platform::openFolderOf(path);
        switch (folder.renameNoReplaceInto(temporary, target, platform::fileNameOf(path))) {
        case platform::NoReplace::Placed:
            removeTemporary.dismiss();
            // Said saved only once its name is on the disk too.
            if (!target.sync()) {
                const int error = errno;
                target.removeFile(platform::fileNameOf(path));
                errno = error;
                failWriting(path);
            }
            return path;
        case platform::NoReplace::Taken:
            continue;
        case platform::NoReplace::Failed:
            failWriting(path);
        }
    }
}

void CompressFiles(const QStringList& files, const QString& archivePath) {
    CompressFiles(files, onlyName(archivePath));
}

namespace {

// Reads the archive's count; the archive is open for reading.
qint32 memberCount(ArchiveInput& in) {
    const qint32 count = in.readInt32();
    if (count < 1 || count > kMaxArchiveMembers) fail(kDamaged, QStringLiteral("ファイル数が不正です。"));
    return count;
}

// One member's header: its name, checked, and its size.
MemberEntry readHeader(ArchiveInput& in, const QString& folder, const QSet<QString>& seen) {
    const qint32 nameLength = in.readInt32();
    if (nameLength < 1 || nameLength > kMaxStoredNameBytes)
        fail(kDamaged, QStringLiteral("ファイル名が不正です。"));
    const QString name = platform::fromCp932(in.readExact(nameLength));
    // A look in the folder that could not tell is no damage of the
    // archive's: it is said with its cause alone. Nor is a name the
    // restore does not take: the member is named, and why.
    bool unreadable = false;
    const QString problem = memberNameProblem(name, folder, seen, &unreadable);
    if (unreadable) fail(problem);
    if (!problem.isEmpty()) fail(kRefused, problem);
    const qint32 size = in.readInt32();
    if (size < 0) fail(kDamaged, QStringLiteral("ファイルの大きさが不正です。"));
    // Refused before a byte of it is inflated.
    const QString tooLarge = memberSizeProblem(name, size);
    if (!tooLarge.isEmpty()) fail(kCannotRead, tooLarge);
    return {name, size};
}

// Takes what is inflated and keeps none of it.
class Discard : public QIODevice {
public:
    Discard() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 n) override { return n; }
};

} // namespace

QList<MemberEntry> archiveMembers(const QString& archivePath, const QString& targetFolder) {
    ArchiveInput in(archivePath);
    const qint32 count = memberCount(in);
    QList<MemberEntry> members;
    QSet<QString> seen;
    Discard nowhere;
    for (qint32 i = 0; i < count; ++i) {
        members.append(readHeader(in, platform::withTrailingSlash(targetFolder), seen));
        seen.insert(members.last().name);
        in.inflateMember(members.last().size, nowhere);
    }
    if (in.fill()) fail(kDamaged, QStringLiteral("最後のファイルの後に余分なデータがあります。"));
    return members;
}

void DecompressFiles(const QString& archivePath, const QString& targetFolder, const MembersCheck& check,
                     const QString& roomOf) {
    const QString folder = platform::withTrailingSlash(targetFolder);
    // Every name below is taken in this one folder, never through a link.
    const platform::OpenFolder at = platform::openFolderOf(folder);
    if (!at.isOpen())
        fail(QStringLiteral("[ ") + folder + QStringLiteral(" ] に書き込めませんでした。"),
             platform::errnoWords(at.openError(), true));

    // The whole archive is read through once, writing nothing, so that a
    // refused one never fills the disk.
    const QList<MemberEntry> headers = archiveMembers(archivePath, folder);
    if (check) check(headers);
    qint64 needed = 0;
    for (const MemberEntry& m : headers)
        needed += m.size;
    struct statvfs room {};
    if (::fstatvfs(at.descriptor(), &room) == 0 && qint64(room.f_bavail) * qint64(room.f_frsize) < needed)
        fail(QStringLiteral("[ ") + (roomOf.isEmpty() ? folder : platform::withTrailingSlash(roomOf)) +
             QStringLiteral(" ] の空き容量が足りません。\r\n\r\n必要な容量: ") + QString::number(needed) +
             QStringLiteral(" バイト\r\n空き容量: ") +
             QString::number(qint64(room.f_bavail) * qint64(room.f_frsize)) + QStringLiteral(" バイト"));

    ArchiveInput in(archivePath);
    const qint32 count = memberCount(in);
    // The file read again is the one checked.
    if (count != headers.size()) fail(kDamaged, QStringLiteral("ファイル数が不正です。"));
    Cleanup staging{at, {}};
    std::vector<StagedMember> staged;
    QSet<QString> seen;
    for (qint32 i = 0; i < count; ++i) {
        const MemberEntry header = readHeader(in, folder, seen);
        if (header.name != headers.at(i).name || header.size != headers.at(i).size)
            fail(kDamaged, QStringLiteral("ファイルが変更されました。"));
        const QString& name = header.name;
        seen.insert(name);
        // A free name takes its member at once, so that a cut leaves only
        // files under members' names; one taken is replaced once all are in.
        const platform::Entry existing = at.entry(name);
        if (existing.kind == platform::EntryKind::Unreadable)
            fail(platform::cannotTellLine(QStringLiteral("[ ") + folder + name + QStringLiteral(" ]"),
                                          existing.cause()));
        const platform::Found<QString> free =
            existing.exists() ? stagingName(at, "new") : platform::Found<QString>::of(name);
        if (!free.found()) fail(free.cause());
        const QString stagedName = free.value();
        const int fd = at.createFile(stagedName, platform::FileAccess::OwnerOnly);
        if (fd < 0)
            fail(QStringLiteral("[ ") + folder + QStringLiteral(" ] に書き込めませんでした。"),
                 platform::errnoWords(errno, true));
        staging.names << stagedName;
        // A restored file gets the access the file it replaces has, or the
        // usual one.
        if (::fchmod(fd, existing.exists() ? existing.permissions : 0644) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            failWritingFile(folder + stagedName);
        }
        // Written straight through, so that each write that fails says why
        // (a full disk among them), the file named.
        auto closeFile = qScopeGuard([fd] { ::close(fd); });
        platform::DescriptorWriter file(fd);
        if (!platform::fileOpGoesOn(platform::FileOp::Write)) failWritingFile(folder + stagedName);
        in.inflateMember(header.size, file, [&] {
            errno = file.writeError();
            failWritingFile(folder + stagedName);
        });
        // A share may say only at the close that a write did not land.
        closeFile.dismiss();
        if (::close(fd) != 0) failWritingFile(folder + stagedName);
        if (existing.exists()) staged.push_back({stagedName, name});
    }
    if (in.fill()) fail(kDamaged, QStringLiteral("最後のファイルの後に余分なデータがあります。"));

    // Only a whole archive replaces files. Each file it replaces is moved
    // aside first, so that a failure half-way puts every one back; a file
    // that cannot be put back keeps its aside name rather than be lost.
    struct Placed {
        QString name;
        QString aside; // "" when there was no file
    };
    std::vector<Placed> placed;
    // cause: why, where it is no failed call's (a look that could not
    // tell); else the errno of the step that failed.
    auto giveUp = [&](const QString& name, const QString& cause = QString()) {
        // Why the step failed, before the steps that put all back.
        const int error = errno;
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            at.removeFile(it->name);
            if (!it->aside.isEmpty()) at.rename(it->aside, it->name);
        }
        fail(QStringLiteral("[ ") + folder + name + QStringLiteral(" ] を書き込めませんでした。"),
             cause.isEmpty() ? platform::errnoWords(error, true) : cause);
    };
    for (const StagedMember& m : staged) {
        const platform::Entry existing = at.entry(m.name);
        if (existing.kind == platform::EntryKind::Unreadable) errno = existing.error;
        if (existing.exists() && existing.kind != platform::EntryKind::File) giveUp(m.name);
        Placed p{m.name, QString()};
        if (existing.exists()) {
            const platform::Found<QString> aside = stagingName(at, "old");
            if (!aside.found()) giveUp(m.name, aside.cause());
            p.aside = aside.value();
            if (at.renameNoReplace(m.name, p.aside) != platform::NoReplace::Placed) giveUp(m.name);
        }
        if (at.renameNoReplace(m.staged, m.name) != platform::NoReplace::Placed) {
            if (!p.aside.isEmpty()) at.rename(p.aside, m.name);
            giveUp(m.name);
        }
        placed.push_back(p);
    }
    staging.names.clear();
    for (const Placed& p : placed)
        if (!p.aside.isEmpty()) at.removeFile(p.aside);
}

} // namespace store

namespace store {

bool extractMember(const QString& archivePath, const QString& name, QIODevice& out, qint64 maxBytes) {
    ArchiveInput in(archivePath);
    const qint32 count = in.readInt32();
    if (count < 1 || count > kMaxArchiveMembers) fail(kDamaged, QStringLiteral("ファイル数が不正です。"));
    Discard passedOver;
    qint64 left = maxBytes;
    for (qint32 i = 0; i < count; ++i) {
        const qint32 nameLength = in.readInt32();
        if (nameLength < 1 || nameLength > kMaxStoredNameBytes)
            fail(kDamaged, QStringLiteral("ファイル名が不正です。"));
        const QString stored = platform::fromCp932(in.readExact(nameLength));
        if (!isSafeMemberName(stored))
            fail(kRefused, QStringLiteral("ファイル名 [ ") + stored + QStringLiteral(" ] は使えません。"));
        const qint32 size = in.readInt32();
        if (size < 0) fail(kDamaged, QStringLiteral("ファイルの大きさが不正です。"));
        // The stream is held to its stated size: the bound holds before
        // anything is inflated.
        if (size > left) fail(kCannotRead, QStringLiteral("ファイルが大きすぎます。"));
        left -= size;
        const bool found = stored == name;
        in.inflateMember(size, found ? out : passedOver);
        if (found) return true;
    }
    return false;
}

} // namespace store
