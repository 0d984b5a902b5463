// Times the rewrite of a settings file through the folder's door (a new
// file beside the name, written, synced, renamed over it, the folder
// synced) beside its bare peer in the same run: the same bytes written by
// open, write, fsync and rename straight on the path, the folder synced.
//
//   settings_write_bench [lines] [runs]   (60, 200)
#include "bench_timer.h"
#include "platform/text_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The bare peer: what a careful writer does without any check of the name.
bool bareWrite(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QByteArray temp = QFile::encodeName(folder + name + ".tmp");
    const QByteArray path = QFile::encodeName(folder + name);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), path.constData()) != 0) return false;
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lines = args.size() > 1 ? args[1].toInt() : 60;
    const int runs = args.size() > 2 ? args[2].toInt() : 200;
    QTemporaryDir home;
    const QString folder = home.path() + '/';
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("[KEY%1]=株式会社サンプル商事 %2").arg(i).arg(i * 1234567);
    QByteArray bytes;
    for (const QString& line : text)
        bytes += line.toUtf8() + "\r\n";
    const auto noSetup = [] {};
    bool ok = true;
    timeAfterSetup(
        "settings file through the door", "open, write, fsync, rename", runs, noSetup,
        [&] { ok = platform::writeLinesCp932(folder + "SET2.ixi", text) && ok; }, noSetup,
        [&] { ok = bareWrite(folder, "SET3.ixi", bytes) && ok; });
    if (!ok) {
        std::fprintf(stderr, "a write failed\n");
        return 1;
    }
    return 0;
}
