// The ".Tamvbak" archive: its bytes against the layout built by hand, a
// round trip, and archives that must be refused without writing anything.
#include "platform/file_faults.h"
#include "platform/file_lock.h"
#include "platform/look.h"
#include "platform/text_codec.h"
#include "store/backup_archive.h"
#include "store/lock_holder.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

QByteArray int32(qint32 v) {
    char b[4];
    qToLittleEndian<qint32>(v, b);
    return QByteArray(b, 4);
}

QByteArray zlibDefault(const QByteArray& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()),
                        -1),
              Z_OK);
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// One member as the layout has it: name length, CP932 name, size, stream.
QByteArray member(const QByteArray& name, const QByteArray& data) {
    return int32(static_cast<qint32>(name.size())) + name + int32(static_cast<qint32>(data.size())) +
           zlibDefault(data);
}

QByteArray randomBytes(int n, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(gen.bounded(256));
    return b;
}

// Text that compresses well, longer than one read chunk of the writer.
QByteArray longText() {
    QByteArray b;
    for (int i = 0; b.size() < 200000; ++i)
        b += "[KEY" + QByteArray::number(i % 97) + "]=value " + QByteArray::number(i) + "\r\n";
    return b;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(BackupArchive, TwoMembersAreLaidOutByteForByte) {
    TempFolder dir;
    const QString first = QStringLiteral("ソ表.ixi"); // trail bytes 0x5C in CP932
    const QByteArray firstData = "[BAK付加]=店\r\n";
    const QByteArray secondData = longText();
    writeBytes(dir.file(first), firstData);
    writeBytes(dir.file("Tamv.tvd"), secondData);

    store::CompressFiles({dir.file(first), dir.file("Tamv.tvd")}, dir.file("a.Tamvbak"));

    const QByteArray firstName = platform::toCp932(first);
    ASSERT_EQ(firstName, QByteArray("\x83\x5c\x95\x5c.ixi"));
    const QByteArray expected = int32(2) + member(firstName, firstData) + member("Tamv.tvd", secondData);
    EXPECT_EQ(readBytes(dir.file("a.Tamvbak")), expected);
}

TEST(BackupArchive, RoundTripReproducesEveryMember) {
    TempFolder src, dst;
    const QList<std::pair<QString, QByteArray>> files = {
        {"Tamv.tvd", randomBytes(300000, 7)}, // incompressible, many chunks
        {"SET2.ixi", longText()},
        {"empty.ixi", QByteArray()},
        {QStringLiteral("ソ表.LST"), QByteArray("\\\\\r\n")},
    };
    QStringList paths;
    for (const auto& [name, data] : files) {
        writeBytes(src.file(name), data);
        paths << src.file(name);
    }
    store::CompressFiles(paths, src.file("b.Tamvbak"));
    writeBytes(dst.file("SET2.ixi"), "old"); // replaced
    store::DecompressFiles(src.file("b.Tamvbak"), dst.path().chopped(1));
    for (const auto& [name, data] : files)
        EXPECT_EQ(readBytes(dst.file(name)), data) << name.toStdString();
    // Packed again, the members give the same archive.
    QStringList again;
    for (const auto& f : files)
        again << dst.file(f.first);
    store::CompressFiles(again, src.file("again.Tamvbak"));
    EXPECT_EQ(readBytes(src.file("again.Tamvbak")), readBytes(src.file("b.Tamvbak")));
    QStringList names;
    for (const auto& f : files)
        names << f.first;
    names.sort();
    EXPECT_EQ(entries(dst.path()), names); // no temporary file left
}

// A name for a member waiting beside the file it replaces, or for the file
// moved aside, is free only where its look said so: a look that could not
// tell ends the unpacking with its cause, the old file as it was, rather
// than seeking another name for ever or taking one on a guess.
TEST(BackupArchive, AStagingNameThatCannotBeLookedAtStopsTheUnpacking) {
    for (const char* kind : {".restore-new-", ".restore-old-"}) {
        SCOPED_TRACE(kind);
        TempFolder src, dst;
        writeBytes(src.file("SET2.ixi"), "new");
        store::CompressFiles({src.file("SET2.ixi")}, src.file("b.Tamvbak"));
        writeBytes(dst.file("SET2.ixi"), "old");
        int failed = 0;
        // Gives way after many, so that a search that never stops still
        // ends here.
        platform::setFileFaultHook([&failed, kind](platform::FileOp op) {
            return op == platform::FileOp::Look && platform::faultName().startsWith(kind) && ++failed <= 1000
                       ? EIO
                       : 0;
        });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        try {
            store::DecompressFiles(src.file("b.Tamvbak"), dst.path().chopped(1));
            ADD_FAILURE() << "unpacked";
        } catch (const store::ArchiveError& e) {
            EXPECT_TRUE(e.message().contains(platform::errnoWords(EIO))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(kind)) << e.message().toStdString();
        }
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(readBytes(dst.file("SET2.ixi")), "old");
        EXPECT_EQ(entries(dst.path()), QStringList{"SET2.ixi"});
    }
}

TEST(BackupArchive, EmptyListWritesNoFile) {
    TempFolder dir;
    store::CompressFiles({}, dir.file("c.Tamvbak"));
    EXPECT_FALSE(QFile::exists(dir.file("c.Tamvbak")));
}

TEST(BackupArchive, UnreadableMemberLeavesNoArchive) {
    TempFolder dir;
    writeBytes(dir.file("a.ixi"), "a");
    EXPECT_THROW(store::CompressFiles({dir.file("a.ixi"), dir.file("missing.ixi")}, dir.file("d.Tamvbak")),
                 store::ArchiveError);
    EXPECT_EQ(entries(dir.path()), QStringList{"a.ixi"});
}

TEST(BackupArchive, MemberNames) {
    for (const char* ok : {"Tamv.tvd", "KIDOU_CHK", "a.b.c", ".hidden", "ソ表.ixi"})
        EXPECT_TRUE(store::isSafeMemberName(QString::fromUtf8(ok))) << ok;
    for (const char* bad :
         {"", ".", "..", "../x", "..\\x", "a/b", "/etc/passwd", "a\\b", "C:x", "x..y", "C:"})
        EXPECT_FALSE(store::isSafeMemberName(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(store::isSafeMemberName(QString("a") + QChar(0) + "b"));
}

struct Crafted {
    const char* name;
    std::function<QByteArray()> bytes;
};

void PrintTo(const Crafted& c, std::ostream* os) {
    *os << c.name;
}

// A good first member that would replace "keep.ixi": a refused archive must
// not have written it either.
QByteArray goodFirst() {
    return member("keep.ixi", "new content");
}

const Crafted kCrafted[] = {
    {"empty file", [] { return QByteArray(); }},
    {"count cut short", [] { return QByteArray("\x01\x00", 2); }},
    {"no members", [] { return int32(0); }},
    {"negative count", [] { return int32(-1); }},
    {"count over the cap", [] { return int32(store::kMaxArchiveMembers + 1) + goodFirst(); }},
    {"fewer members than counted", [] { return int32(2) + goodFirst(); }},
    {"cut inside the second stream",
     [] {
         QByteArray b = int32(2) + goodFirst() + member("x.ixi", longText());
         return b.left(b.size() - 100);
     }},
    {"cut before the Adler-32",
     [] {
         QByteArray b = int32(1) + member("keep.ixi", "new content");
         return b.left(b.size() - 2);
     }},
    {"name length 0", [] { return int32(2) + goodFirst() + int32(0) + int32(1) + zlibDefault("a"); }},
    {"negative name length", [] { return int32(2) + goodFirst() + int32(-4) + "abcd"; }},
    {"name longer than any file name",
     [] { return int32(2) + goodFirst() + member(QByteArray(store::kMaxArchiveNameBytes + 1, 'a'), "a"); }},
    {"parent folder", [] { return int32(2) + goodFirst() + member("../evil.ixi", "x"); }},
    {"parent only", [] { return int32(2) + goodFirst() + member("..", "x"); }},
    {"absolute path", [] { return int32(2) + goodFirst() + member("/tmp/evil.ixi", "x"); }},
    {"backslash folder", [] { return int32(2) + goodFirst() + member("..\\evil.ixi", "x"); }},
    {"drive letter", [] { return int32(2) + goodFirst() + member("C:evil.ixi", "x"); }},
    {"sub folder", [] { return int32(2) + goodFirst() + member("sub/evil.ixi", "x"); }},
    {"negative size",
     [] { return int32(2) + goodFirst() + int32(5) + "x.ixi" + int32(-1) + zlibDefault("x"); }},
    {"size above what the stream holds",
     [] { return int32(2) + goodFirst() + int32(5) + "x.ixi" + int32(1000) + zlibDefault("abc"); }},
    {"stream longer than the size",
     [] { return int32(2) + goodFirst() + int32(5) + "x.ixi" + int32(2) + zlibDefault("abc"); }},
    {"oversized claim",
     [] { return int32(2) + goodFirst() + int32(5) + "x.ixi" + int32(INT32_MAX) + zlibDefault(longText()); }},
    {"not a zlib stream", [] { return int32(2) + goodFirst() + int32(5) + "x.ixi" + int32(3) + "abcdefgh"; }},
    {"damaged Adler-32",
     [] {
         QByteArray b = int32(2) + goodFirst() + member("x.ixi", "abc");
         b[b.size() - 1] = static_cast<char>(b.at(b.size() - 1) ^ 0x55);
         return b;
     }},
    {"line break in a name", [] { return int32(2) + goodFirst() + member("x\r\n.ixi", "x"); }},
    {"tab in a name", [] { return int32(2) + goodFirst() + member("x\t.ixi", "x"); }},
    {"delete character in a name", [] { return int32(2) + goodFirst() + member("x\x7f.ixi", "x"); }},
    {"the same name twice", [] { return int32(2) + goodFirst() + member("keep.ixi", "again"); }},
    {"data after the last member", [] { return int32(1) + goodFirst() + QByteArray("\0", 1); }},
    {"a whole member after the last counted", [] { return int32(1) + goodFirst() + member("x.ixi", "x"); }},
    // 100 kanji: 200 bytes in CP932, 300 once in UTF-8 here.
    {"name too long once in UTF-8",
     [] { return int32(2) + goodFirst() + member(platform::toCp932(QString(100, QChar(0x8868))), "x"); }},
};

class CraftedArchive : public ::testing::TestWithParam<Crafted> {};

TEST_P(CraftedArchive, IsRefusedAndWritesNothing) {
    TempFolder parent;
    const QString target = parent.file("target");
    writeBytes(target + "/keep.ixi", "old content");
    writeBytes(parent.file("a.Tamvbak"), GetParam().bytes());
    const QStringList before = entries(parent.path());

    try {
        store::DecompressFiles(parent.file("a.Tamvbak"), target);
        ADD_FAILURE() << "accepted";
    } catch (const store::ArchiveError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(entries(parent.path()), before);
    EXPECT_EQ(entries(target), QStringList{"keep.ixi"});
    EXPECT_EQ(readBytes(target + "/keep.ixi"), "old content");
    EXPECT_FALSE(QFile::exists("/tmp/evil.ixi"));
}

INSTANTIATE_TEST_SUITE_P(Archives, CraftedArchive, ::testing::ValuesIn(kCrafted),
                         [](const ::testing::TestParamInfo<Crafted>& info) {
                             return testing_support::testNameOf(info.param.name);
                         });

// A whole archive holding a member whose name the restore does not take
// is refused naming that member and why, never called damaged; what
// damage is stays damage.
TEST(BackupArchive, AWholeArchiveIsNeverCalledDamaged) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString said; // what the refusal begins with
    };
    const QString longName = QString(260, QChar('a'));
    const QString refused = "バックアップファイルをリストアできません。\r\n\r\nファイル名 [ ";
    const Case cases[] = {
        {"a name of 260 bytes", int32(2) + goodFirst() + member(longName.toLatin1(), "x"),
         refused + longName + " ] は長すぎます。"},
        {"the restore's journal", int32(2) + goodFirst() + member(".restore-journal", "x"),
         refused + ".restore-journal ] はこのプログラムがリストアのために使う名前のため、使えません。"},
        {"a name that climbs", int32(2) + goodFirst() + member("../evil.ixi", "x"),
         refused + "../evil.ixi ] は使えません。"},
        {"a name length no file name has", int32(2) + goodFirst() + int32(5000) + QByteArray(5000, 'a'),
         "バックアップファイルが壊れています。\r\n\r\nファイル名が不正です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder parent;
        writeBytes(parent.file("a.Tamvbak"), c.bytes);
        try {
            store::archiveMembers(parent.file("a.Tamvbak"), parent.file("target"));
            ADD_FAILURE() << "accepted";
        } catch (const store::ArchiveError& e) {
            EXPECT_EQ(e.message(), c.said);
        }
    }
}

// A later member whose name is a folder of the target: refused before any
// file was replaced.
TEST(BackupArchive, MemberNamedLikeAFolderReplacesNothing) {
    TempFolder parent;
    const QString target = parent.file("target");
    writeBytes(target + "/keep.ixi", "old content");
    ASSERT_TRUE(QDir().mkpath(target + "/BACKUP"));
    writeBytes(target + "/BACKUP/a.Tamvbak", "kept");
    writeBytes(parent.file("a.Tamvbak"), int32(2) + goodFirst() + member("BACKUP", "x"));
    EXPECT_THROW(store::DecompressFiles(parent.file("a.Tamvbak"), target), store::ArchiveError);
    EXPECT_EQ(entries(target), QStringList({"BACKUP", "keep.ixi"}));
    EXPECT_EQ(readBytes(target + "/keep.ixi"), "old content");
    EXPECT_EQ(readBytes(target + "/BACKUP/a.Tamvbak"), "kept");
}

// More members than a process may hold files open: each staged file is
// closed once written.
TEST(BackupArchive, ManyMembersUnderALowLimitOfOpenFiles) {
    TempFolder src, dst;
    const int members = 600;
    QByteArray archive = int32(members);
    for (int i = 0; i < members; ++i)
        archive += member("m" + QByteArray::number(i) + ".ixi", "[N]=" + QByteArray::number(i));
    writeBytes(src.file("many.Tamvbak"), archive);
    writeBytes(dst.file("m7.ixi"), "old");
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    bool ok = true;
    QString why;
    try {
        store::DecompressFiles(src.file("many.Tamvbak"), dst.path());
    } catch (const store::ArchiveError& e) {
        ok = false;
        why = e.message();
    }
    setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_TRUE(ok) << why.toStdString();
    EXPECT_EQ(entries(dst.path()).size(), members);
    EXPECT_EQ(readBytes(dst.file("m7.ixi")), "[N]=7");
    EXPECT_EQ(readBytes(dst.file("m599.ixi")), "[N]=599");
}

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The message an ArchiveError carries out of read, "" when none came.
QString archiveError(const std::function<void()>& read) {
    try {
        read();
    } catch (const store::ArchiveError& e) {
        return e.message();
    }
    return QString();
}

TEST(BackupArchive, MissingArchiveIsReported) {
    TempFolder dir;
    EXPECT_EQ(archiveError([&] { store::DecompressFiles(dir.file("none.Tamvbak"), dir.path()); }),
              "バックアップファイルを読み込めませんでした。\r\n\r\n[ " + dir.file("none.Tamvbak") +
                  " ]\r\nファイルまたはフォルダがありません。");
}

// An archive whose open or read fails, at its start or half-way, is said
// as the read that failed, with the archive and the system's cause: never
// as an archive that ends early, whatever the error. Nothing is written.
TEST(BackupArchive, AReadThatFailsIsNoEndOfTheArchive) {
    TempFolder src, dst;
    // Three reads' worth that does not compress, so that a read half-way fails.
    writeBytes(src.file("big.bmp"), randomBytes(3 * 64 * 1024, 7));
    writeBytes(src.file("a.ixi"), "[A]=1");
    const QString archive = src.file("x.Tamvbak");
    store::CompressFiles({src.file("a.ixi"), src.file("big.bmp")}, archive);
    const struct {
        platform::FileOp op;
        int k;
    } steps[] = {{platform::FileOp::Open, 1}, {platform::FileOp::Read, 1}, {platform::FileOp::Read, 2}};
    for (const auto& step : steps)
        for (const int error : {EIO, ESTALE, EACCES, EMFILE}) {
            SCOPED_TRACE(testing::Message() << int(step.op) << " #" << step.k << " " << error);
            const QString expected = "バックアップファイルを読み込めませんでした。\r\n\r\n[ " + archive +
                                     " ]\r\n" + platform::errnoWords(error);
            for (const bool unpack : {false, true}) {
                int seen = 0;
                platform::setFileFaultHook([&](platform::FileOp op) {
                    if (op != step.op || platform::faultName() != "x.Tamvbak") return 0;
                    return ++seen == step.k ? error : 0;
                });
                const QString said = archiveError([&] {
                    if (unpack)
                        store::DecompressFiles(archive, dst.path());
                    else
                        store::archiveMembers(archive, dst.path());
                });
                platform::setFileFaultHook({});
                EXPECT_GE(seen, step.k);
                EXPECT_EQ(said, expected) << unpack;
                EXPECT_TRUE(folderEntries(dst.path()).isEmpty()) << unpack;
            }
        }
}

// A member that cannot be written as the archive is unpacked names the
// file and the cause, a full disk among them; nothing is left behind.
TEST(BackupArchive, AWriteThatFailsAsItUnpacksNamesTheFileAndWhy) {
    TempFolder src, dst;
    writeBytes(src.file("a.ixi"), "[A]=1");
    const QString archive = src.file("x.Tamvbak");
    store::CompressFiles({src.file("a.ixi")}, archive);
    // The first write of a member is asked before its bytes, the second
    // is the write of its bytes.
    for (const int k : {1, 2})
        for (const int error : {ENOSPC, EIO, EDQUOT}) {
            SCOPED_TRACE(testing::Message() << k << " " << error);
            int seen = 0;
            platform::setFileFaultHook([&](platform::FileOp op) {
                if (op != platform::FileOp::Write) return 0;
                return ++seen == k ? error : 0;
            });
            const QString said = archiveError([&] { store::DecompressFiles(archive, dst.path()); });
            platform::setFileFaultHook({});
            EXPECT_EQ(said, "ファイルを書き込めませんでした。\r\n\r\n[ " + dst.file("a.ixi") + " ]\r\n" +
                                platform::errnoWords(error, true));
            EXPECT_TRUE(folderEntries(dst.path()).isEmpty());
        }
}

} // namespace

// An archive is never written over a file: the write is refused and the
// file keeps its bytes; nothing of the write is left beside it.
TEST(BackupArchive, NeverReplacesAFile) {
    TempFolder dir;
    writeBytes(dir.file("m/a.ixi"), "member");
    writeBytes(dir.file("a.Tamvbak"), "an earlier archive");
    EXPECT_THROW(store::CompressFiles({dir.file("m/a.ixi")}, dir.file("a.Tamvbak")), store::ArchiveError);
    EXPECT_EQ(readBytes(dir.file("a.Tamvbak")), "an earlier archive");
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{"a.Tamvbak", "m"}));
}

// The archive takes the first name no file has, also when a file takes a
// name after it was chosen; it is readable by its owner only.
TEST(BackupArchive, TakesTheFirstFreeNameAndOnlyItsOwnerReadsIt) {
    TempFolder dir;
    writeBytes(dir.file("m/a.ixi"), "member");
    writeBytes(dir.file("0.Tamvbak"), "taken before");
    QStringList asked;
    const QString written = store::CompressFiles({dir.file("m/a.ixi")}, [&](int attempt) {
        const QString path = dir.file(QString("%1.Tamvbak").arg(attempt));
        asked << QString::number(attempt);
        // Another writer takes the name between the choice and the write.
        if (attempt == 1) writeBytes(path, "appeared meanwhile");
        return attempt < 5 ? path : QString();
    });
    EXPECT_EQ(written, dir.file("2.Tamvbak"));
    EXPECT_EQ(asked, (QStringList{"0", "1", "2"}));
    EXPECT_EQ(readBytes(dir.file("0.Tamvbak")), "taken before");
    EXPECT_EQ(readBytes(dir.file("1.Tamvbak")), "appeared meanwhile");
    EXPECT_EQ(testing_support::fileMode(written), 0600);
    QDir().mkpath(dir.file("x"));
    store::DecompressFiles(written, dir.file("x"));
    EXPECT_EQ(readBytes(dir.file("x/a.ixi")), "member");
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{"0.Tamvbak", "1.Tamvbak", "2.Tamvbak", "m", "x"}));
}

TEST(BackupArchive, EveryNameTakenIsAnErrorThatLeavesNothing) {
    TempFolder dir;
    writeBytes(dir.file("m/a.ixi"), "member");
    writeBytes(dir.file("0.Tamvbak"), "taken");
    EXPECT_THROW(
        store::CompressFiles({dir.file("m/a.ixi")},
                             [&](int attempt) { return attempt == 0 ? dir.file("0.Tamvbak") : QString(); }),
        store::ArchiveError);
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{"0.Tamvbak", "m"}));
}

// What a killed backup left of its archive (a hidden ".Tamvbak-" and six
// letters or digits) goes with a later archive beside it, however new, as
// soon as no backup holds it; one that a backup in another process holds
// stays, and nothing else of a like name goes; a link of such a name is
// never followed.
TEST(BackupArchive, ALaterArchiveRemovesOnlyTheUnheldLeftoversOfKilledOnes) {
    TempFolder dir, outside;
    writeBytes(dir.file("m/a.ixi"), "member");
    writeBytes(outside.file("theirs"), "theirs");
    writeBytes(dir.file(".Tamvbak-Killed"), "a whole archive, never renamed");
    writeBytes(dir.file(".Tamvbak-HeldOn"), "being written slowly");
    backup_fixture::HeldByAnotherProcess held(dir.file(".Tamvbak-HeldOn"));
    writeBytes(dir.file(".Tamvbak-TooLong7"), "not of the shape");
    writeBytes(dir.file(".Tamvbak-Short"), "not of the shape");
    writeBytes(dir.file("Tamvbak-Killed"), "a person's");
    ASSERT_TRUE(QFile::link(outside.file("theirs"), dir.file(".Tamvbak-Linked")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(".Tamvbak-Folder"));

    store::CompressFiles({dir.file("m/a.ixi")}, dir.file("a.Tamvbak"));
    EXPECT_EQ(folderEntries(dir.path()),
              (QStringList{".Tamvbak-Folder", ".Tamvbak-HeldOn", ".Tamvbak-Linked", ".Tamvbak-Short",
                           ".Tamvbak-TooLong7", "Tamvbak-Killed", "a.Tamvbak", "m"}));
    EXPECT_EQ(readBytes(dir.file(".Tamvbak-HeldOn")), "being written slowly");
    EXPECT_EQ(readBytes(outside.file("theirs")), "theirs");
}

// ---------------------------------------------------------------- one member

namespace {

// A member whose header states claimed bytes, whatever its stream holds.
QByteArray memberClaiming(const QByteArray& name, qint32 claimed, const QByteArray& stream) {
    return int32(static_cast<qint32>(name.size())) + name + int32(claimed) + stream;
}

const QByteArray kWanted = "Tamv_2014_DERU.exe";

struct OneMemberCase {
    const char* what;
    QByteArray archive;
    qint64 maxBytes;
    enum Outcome { Found, Missing, Refused } outcome;
    QByteArray found;         // what out holds when Found
    qint64 writtenAtMost = 0; // what out may hold otherwise
};

class OneMember : public ::testing::TestWithParam<OneMemberCase> {};

void PrintTo(const OneMemberCase& c, std::ostream* os) {
    *os << c.what;
}

TEST_P(OneMember, IsTakenAloneAndBounded) {
    const OneMemberCase& c = GetParam();
    TempFolder dir;
    writeBytes(dir.file("a.Tamvbak"), c.archive);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    switch (c.outcome) {
    case OneMemberCase::Found:
        EXPECT_TRUE(store::extractMember(dir.file("a.Tamvbak"), kWanted, out, c.maxBytes));
        EXPECT_EQ(out.data(), c.found);
        break;
    case OneMemberCase::Missing:
        EXPECT_FALSE(store::extractMember(dir.file("a.Tamvbak"), kWanted, out, c.maxBytes));
        EXPECT_TRUE(out.data().isEmpty());
        break;
    case OneMemberCase::Refused:
        EXPECT_THROW(store::extractMember(dir.file("a.Tamvbak"), kWanted, out, c.maxBytes),
                     store::ArchiveError);
        EXPECT_LE(out.size(), c.writtenAtMost);
        break;
    }
    // Nothing but the archive: the members passed over went nowhere.
    EXPECT_EQ(entries(dir.path()), QStringList{"a.Tamvbak"});
}

const qint64 kMiB = 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Table, OneMember,
    ::testing::Values(
        OneMemberCase{"the member alone", int32(1) + member(kWanted, "installer"), kMiB, OneMemberCase::Found,
                      "installer"},
        OneMemberCase{"members before it are passed over",
                      int32(3) + member("readme.txt", longText()) + member("a.ixi", "x") +
                          member(kWanted, "installer"),
                      kMiB, OneMemberCase::Found, "installer", 0},
        // The stream after it is no stream at all, and claims 2 GB.
        OneMemberCase{"members after it are never read",
                      int32(2) + member(kWanted, "installer") +
                          memberClaiming("zeros", INT32_MAX, "no stream"),
                      kMiB, OneMemberCase::Found, "installer", 0},
        OneMemberCase{"an archive without it",
                      int32(1) + member("readme.txt", "x"),
                      kMiB,
                      OneMemberCase::Missing,
                      {},
                      0},
        OneMemberCase{"a member before it larger than the bound",
                      int32(2) + member("zeros", QByteArray(2 * kMiB, '\0')) + member(kWanted, "installer"),
                      kMiB,
                      OneMemberCase::Refused,
                      {},
                      0},
        OneMemberCase{"members before it larger than the bound together",
                      int32(3) + member("a", QByteArray(600 * 1024, '\0')) +
                          member("b", QByteArray(600 * 1024, '\0')) + member(kWanted, "installer"),
                      kMiB,
                      OneMemberCase::Refused,
                      {},
                      0},
        OneMemberCase{"a 2 GB member before it, claimed in a small archive",
                      int32(2) + memberClaiming("zeros", INT32_MAX, zlibDefault(QByteArray(1000, '\0'))) +
                          member(kWanted, "installer"),
                      kMiB,
                      OneMemberCase::Refused,
                      {},
                      0},
        OneMemberCase{"the member larger than the bound",
                      int32(1) + member(kWanted, QByteArray(2 * kMiB, '\0')),
                      kMiB,
                      OneMemberCase::Refused,
                      {},
                      0},
        OneMemberCase{"the member's stream running past its size",
                      int32(1) + memberClaiming(kWanted, 1000, zlibDefault(QByteArray(4 * kMiB, '\0'))),
                      kMiB,
                      OneMemberCase::Refused,
                      {},
                      1000},
        OneMemberCase{"a name that climbs out before it",
                      int32(2) + member("../x", "x") + member(kWanted, "installer"),
                      kMiB,
                      OneMemberCase::Refused,
                      {},
                      0},
        OneMemberCase{"no members", int32(0), kMiB, OneMemberCase::Refused, {}, 0},
        OneMemberCase{"cut short before it",
                      (int32(2) + member("readme.txt", longText())).left(500),
                      kMiB,
                      OneMemberCase::Refused,
                      {},
                      0}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

} // namespace

namespace {

// Unpacking into a folder where a member's name is a link: the archive is
// refused as a whole and nothing behind the link, nor in the folder, moves.
TEST(BackupArchive, AMemberNamedLikeALinkIsRefusedAndNothingOutsideChanges) {
    struct Case {
        const char* what;
        bool toFolder;
        bool targetExists;
    };
    const Case cases[] = {
        {"a link to a file outside", false, true},
        {"a link to a folder outside", true, true},
        {"a link to a missing name outside", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder src, dst, outside;
        writeBytes(src.file("SET2.ixi"), "[NEW]=1\r\n");
        writeBytes(src.file("CNT.ixi"), "[N]=2\r\n");
        store::CompressFiles({src.file("CNT.ixi"), src.file("SET2.ixi")}, src.file("a.Tamvbak"));
        writeBytes(outside.file("theirs.ixi"), "theirs");
        ASSERT_TRUE(QDir(outside.path()).mkdir("sub"));
        const QString target =
            c.toFolder ? outside.file("sub") : outside.file(c.targetExists ? "theirs.ixi" : "new.ixi");
        ASSERT_TRUE(QFile::link(target, dst.file("SET2.ixi")));
        writeBytes(dst.file("CNT.ixi"), "[N]=1\r\n");

        EXPECT_THROW(store::DecompressFiles(src.file("a.Tamvbak"), dst.path()), store::ArchiveError);

        EXPECT_EQ(readBytes(outside.file("theirs.ixi")), "theirs");
        EXPECT_FALSE(QFileInfo::exists(outside.file("new.ixi")));
        EXPECT_TRUE(QDir(outside.file("sub")).isEmpty());
        EXPECT_TRUE(QFileInfo(dst.file("SET2.ixi")).isSymLink());
        EXPECT_EQ(readBytes(dst.file("CNT.ixi")), "[N]=1\r\n");
        EXPECT_EQ(
            QDir(dst.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"CNT.ixi", "SET2.ixi"}));
    }
}

} // namespace
