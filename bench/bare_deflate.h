#pragma once
// The bare peer of the backups: zlib deflating files into one file.
#include <QFile>
#include <QStringList>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace bench {

// The bare peer: every file deflated at the default level straight into
// one output file.
inline void deflateAll(const QStringList& files, const QString& outPath) {
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the peer's file");
    std::vector<unsigned char> buf(1 << 16);
    for (const QString& path : files) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read a member");
        z_stream z{};
        deflateInit(&z, Z_DEFAULT_COMPRESSION);
        int flush = Z_NO_FLUSH;
        while (flush != Z_FINISH) {
            const QByteArray chunk = in.read(1 << 16);
            flush = in.atEnd() ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
            z.avail_in = static_cast<uInt>(chunk.size());
            do {
                z.next_out = buf.data();
                z.avail_out = static_cast<uInt>(buf.size());
                deflate(&z, flush);
                out.write(reinterpret_cast<const char*>(buf.data()),
                          static_cast<qint64>(buf.size() - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
    }
}

} // namespace bench
