// Archives arrive from other machines and from users' USB sticks, and the
// update's package from the network: any bytes must be refused or written
// whole, never crash, and nothing may be written outside the target folder
// nor left behind by a refused archive.
#include "fuzz_input.h"
#include "store/backup_archive.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>

namespace {

// The bound the single-member reader is held to here.
constexpr qint64 kMemberBound = 1 << 20;

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QTemporaryDir& work = fuzz::workFolder();
    const QString target = work.filePath(QStringLiteral("target"));
    QDir(target).removeRecursively();
    if (!QDir().mkpath(target)) std::abort();
    const QString archive = fuzz::writeInput(QStringLiteral("in.Tamvbak"), fuzz::bytesOf(data, size));

    bool accepted = true;
    try {
        store::DecompressFiles(archive, target);
    } catch (const store::ArchiveError& e) {
        accepted = false;
        if (e.message().isEmpty()) std::abort();
    }
    // Nothing beside the archive and the target folder.
    if (entries(work.path()) != QStringList{QStringLiteral("in.Tamvbak"), QStringLiteral("target")})
        std::abort();
    const QStringList written = entries(target);
    if (!accepted && !written.isEmpty()) std::abort();
    for (const QString& name : written)
        if (!store::isSafeMemberName(name) || !QFileInfo(target + QLatin1Char('/') + name).isFile())
            std::abort();

    // The update's reader of one member stays within its bound, and takes
    // out of an archive the whole reader accepted what that reader wrote.
    qint64 writtenBytes = 0;
    for (const QString& name : written)
        writtenBytes += QFileInfo(target + QLatin1Char('/') + name).size();
    for (const QString& name :
         written.isEmpty() ? QStringList{QStringLiteral("Tamv_2014_DERU.exe")} : written) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        bool found = false;
        try {
            found = store::extractMember(archive, name, out, kMemberBound);
        } catch (const store::ArchiveError& e) {
            if (e.message().isEmpty()) std::abort();
        }
        if (out.size() > kMemberBound) std::abort();
        const QString path = target + QLatin1Char('/') + name;
        if (accepted && writtenBytes <= kMemberBound) {
            QFile file(path);
            if (!found || !file.open(QIODevice::ReadOnly) || file.readAll() != out.data()) std::abort();
        }
    }
    if (entries(work.path()) != QStringList{QStringLiteral("in.Tamvbak"), QStringLiteral("target")})
        std::abort();
    return 0;
}
