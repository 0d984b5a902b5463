// Times the update's download, check and unpacking of a package of about
// 100 MB from an HTTP server on this machine, beside its bare peer in the
// same run: the same GET into a file through libcurl, the MD5 of the file
// in one pass, and zlib inflating its member, without the private folder,
// the checks of the archive or the renames.
//
//   update_bench [package MB]   (100)
#include "maintenance/http_test_server.h"
#include "maintenance/update.h"
#include "platform/dialog_hook.h"
#include "store/backup_archive.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>
#include <zlib.h>

using maintenance_fixture::HttpTestReply;
using maintenance_fixture::HttpTestRequest;

namespace {

double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;

    QTemporaryDir dir;
    // The installer: bytes that do not compress, as a program does little.
    {
        QFile installer(dir.path() + "/Tamv_2014_DERU.exe");
        installer.open(QIODevice::WriteOnly);
        QRandomGenerator rng(11);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < mb; ++i) {
            rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            installer.write(block);
        }
    }
    store::CompressFiles({dir.path() + "/Tamv_2014_DERU.exe"}, dir.path() + "/package");
    QFile packageFile(dir.path() + "/package");
    packageFile.open(QIODevice::ReadOnly);
    const QByteArray package = packageFile.readAll();
    const QByteArray digest = QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex();
    std::printf("package: %.1f MB\n", package.size() / 1048576.0);

    maintenance_fixture::HttpTestServer server;
    server.serveBytes("/__CONNECT__", "ok");
    server.serveBytes("/member/Tamv_2011/Tamv_2011", "9999");
    server.serveBytes("/member/Tamv_2011/Tamv_2011_chks", digest);
    server.serve("/member/Tamv_2011/Tamv_2011.jpg", [&package](const HttpTestRequest&) {
        return HttpTestReply{200, package, {}, -1, 0};
    });

    // The update: its questions answered yes, the installer not started.
    QDir().mkpath(dir.path() + "/settings");
    QDir().mkpath(dir.path() + "/tmp");
    maintenance::UpdateHost host;
    host.settingsFolder = dir.path() + "/settings/";
    host.buildCode = "5030";
    maintenance::UpdateReach reach;
    reach.serverBase = server.base();
    reach.temporaryFolder = dir.path() + "/tmp";
    reach.openPage = [](const QString&) { return true; };
    // The server is on this machine: whatever the system says of the
    // machine's own connection is not what is timed.
    reach.networkState = [] { return platform::NetworkState::Unknown; };
    QString started;
    reach.startInstaller = [&started](const QString& path) {
        started = path;
        return true;
    };
    platform::DialogScript::start({7, 6});
    QElapsedTimer t;
    t.start();
    const bool ran = maintenance::Updater(host, reach).HTTP_UPDATE(false);
    const double update = msSince(t);
    if (!ran || QFileInfo(started).size() != mb * 1048576) throw std::runtime_error("the update did not run");
    QDir(QFileInfo(started).path()).removeRecursively();

    // The bare peer.
    t.restart();
    {
        platform::HttpClient client(server.base());
        QFile out(dir.path() + "/bare.jpg");
        out.open(QIODevice::WriteOnly);
        if (!client.getToFile("/member/Tamv_2011/Tamv_2011.jpg", out, package.size()).ok)
            throw std::runtime_error("bare download failed");
    }
    const double download = msSince(t);
    QFile bare(dir.path() + "/bare.jpg");
    bare.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&bare);
    if (hash.result().toHex() != digest) throw std::runtime_error("bare digest differs");
    const double checked = msSince(t);
    {
        bare.seek(4 + 4 + 18 + 4);
        QFile out(dir.path() + "/bare.exe");
        out.open(QIODevice::WriteOnly);
        z_stream z{};
        inflateInit(&z);
        QByteArray in;
        std::vector<unsigned char> buf(1 << 16);
        int rc = Z_OK;
        while (rc == Z_OK) {
            in = bare.read(1 << 16);
            if (in.isEmpty()) break;
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(in.size());
            while (z.avail_in > 0 && rc == Z_OK) {
                z.next_out = buf.data();
                z.avail_out = static_cast<uInt>(buf.size());
                rc = inflate(&z, Z_NO_FLUSH);
                out.write(reinterpret_cast<const char*>(buf.data()),
                          static_cast<qint64>(buf.size() - z.avail_out));
            }
        }
        inflateEnd(&z);
        if (rc != Z_STREAM_END) throw std::runtime_error("bare inflate failed");
    }
    const double unpacked = msSince(t);
    std::printf("%-44s %8.0f ms\n", "update: download, check, unpack", update);
    std::printf("%-44s %8.0f ms (download %0.f, MD5 %0.f, inflate %0.f)\n", "bare: GET to file, MD5, inflate",
                unpacked, download, checked - download, unpacked - checked);
    std::printf("update / bare: %.2f\n", update / unpacked);
    return 0;
}
