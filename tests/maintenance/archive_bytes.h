#pragma once
// Archives for the tests of restore and update: written by the program's
// own archive writer, or with a member name that writer never makes.
#include "store/backup_archive.h"
#include "test_support.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace maintenance_fixture {

inline QByteArray archiveOf(const QList<std::pair<QString, QByteArray>>& members) {
    testing_support::TempFolder dir;
    QStringList files;
    for (const auto& [name, bytes] : members) {
        testing_support::writeBytes(dir.file("m/" + name), bytes);
        files << dir.file("m/" + name);
    }
    store::CompressFiles(files, dir.file("a.Tamvbak"));
    return testing_support::readBytes(dir.file("a.Tamvbak"));
}

// One member stored under name: the writer's archive of a member "x" with
// its name put in by hand.
inline QByteArray archiveNaming(const QByteArray& name, const QByteArray& content) {
    const QByteArray good = archiveOf({{"x", content}});
    const qint32 length = static_cast<qint32>(name.size());
    // count, name length, "x", then the size and the stream.
    return good.left(4) + QByteArray(reinterpret_cast<const char*>(&length), 4) + name + good.mid(4 + 4 + 1);
}

} // namespace maintenance_fixture
