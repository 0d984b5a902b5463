#pragma once
// What every file reader's fuzzer needs: the input as a file of its own
// name in one temporary folder that lives as long as the run.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzz {

inline const QTemporaryDir& workFolder() {
    static const QTemporaryDir folder;
    if (!folder.isValid()) std::abort();
    return folder;
}

// The path of name in the work folder, written whole with bytes.
inline QString writeInput(const QString& name, QByteArrayView bytes) {
    const QString path = workFolder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.toByteArray()) != bytes.size())
        std::abort();
    return path;
}

inline QByteArrayView bytesOf(const uint8_t* data, size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz
