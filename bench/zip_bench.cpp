// Postal-code lookup over a generated dictionary of 120,000 lines: each
// lookup reads the file and searches it, as one Enter in the window does.
#include "bench_timer.h"
#include "platform/text_codec.h"
#include "store/zip_dictionary.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath("ZIP.DIC");
    const QStringList towns = {"丸の内", "大手町", "見本町", "中央", "本町", "栄町", "旭町", "緑町"};
    QByteArray bytes;
    const int lines = 120000;
    for (int i = 0; i < lines; ++i) {
        const QString code = QString::number(1000000 + i * 70);
        const QString address = QStringLiteral("テスト県第%1市").arg(i / 400) + towns[i % towns.size()] +
                                QStringLiteral("（次のビルを除く）");
        bytes += platform::toCp932(code + address) + "\r\n";
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
    f.close();
    std::printf("ZIP.DIC: %d lines, %lld bytes\n", lines, static_cast<long long>(bytes.size()));

    int hits = 0;
    timeRuns("read only", 20,
             [&] { hits = store::ZipDictionary::read(path).state() == store::ZipDictionary::State::Read; });
    // A code near the end of the file: the whole file is scanned.
    timeRuns("forward, 7 digits near the end", 20,
             [&] { hits = static_cast<int>(store::ZipDictionary::read(path).forward("9399790").size()); });
    std::printf("  hits %d\n", hits);
    timeRuns("forward, 3-digit prefix", 20,
             [&] { hits = static_cast<int>(store::ZipDictionary::read(path).forward("500").size()); });
    std::printf("  hits %d\n", hits);
    timeRuns("reverse, 50 hits", 20, [&] {
        hits = static_cast<int>(store::ZipDictionary::read(path).reverse("テスト県第299市本町").size());
    });
    std::printf("  hits %d\n", hits);
    // A key that misses: every round of a full reverse lookup on one read.
    timeRuns("reverse, missing key, all rounds", 20, [&] {
        const auto d = store::ZipDictionary::read(path);
        QString key = store::AddressNumberPart("大阪府大阪市北区梅田1-2-3");
        for (qsizetype round = key.size(); round > 0 && key.size() >= 3; --round) {
            hits = static_cast<int>(d.reverse(key).size());
            key.chop(1);
            key = store::trimAddressNumberTail(key);
        }
    });
    return 0;
}
