// The settings files of the main window's start: the start itself (window
// made and first activated, its database on a share named in NETWORK.ixi)
// timed with the opens of each settings file it made, and beside it, in
// the same run, a bare peer of the start's settings reads alone, once with
// every key read by an open of its own (as a key-by-key reader does) and
// once with every key of a file taken from one read of it.
//
//   start_settings_bench [starts] [peer rounds]     (default 20 and 2000)
//
// The opens are counted in a build with the tests' hooks
// (-DMIRUSOKA_BUILD_TESTS=ON -DMIRUSOKA_BUILD_BENCH=ON); elsewhere only the
// times are given.
#include "key_by_key.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/tmirusoka.h"
#include "open_count.h"
#include "platform/file_faults.h"
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "slip_database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

const QStringList kFiles = {"PRINT.ixi", "SET2.ixi", "NETWORK.ixi", "CNT.ixi"};

// The time work took, in milliseconds.
double timed(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// The keys the start takes of each file.
QStringList printKeys() {
    return {"[利益率]=",      "[ゼロ印字]=",   "[納品書]=",     "[請求書]=", "[受領書]=",   "[伝票控]=",
            "[注文書]=",      "[見積依頼書]=", "[品名の変更]=", "[形状]=",   "[RUI_CHK]=",  "[数量]=",
            "[単位]=",        "[単価]=",       "[金額]=",       "[ロゴ]=",   "[SOTO_CHK]=", "[UTI_CHK]=",
            "[HIKAZEI_CHK]=", "[HASUU_CHK]=",  "[番号付加]="};
}
QStringList set2Keys() {
    QStringList keys{"[SG_FONT_SIZE]="};
    for (const int col : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11})
        keys << QStringLiteral("[SG1_%1_WIDTH]=").arg(col);
    return keys;
}
const QStringList kNetworkKeys = {"[NETWORK]=", "[BUHIN_PATH]="};
const QStringList kCounterKeys = {"[CNT]="};

// The opens of each settings file while one lives, where the build counts
// them.
// The start's settings reads, every key by an open of its own.
int keyByKey(const QString& folder) {
    int found = 0;
    const auto each = [&](const QString& file, const QStringList& keys) {
        for (const QString& key : keys)
            found += bench::keyByKey(folder + file, key).isEmpty() ? 0 : 1;
    };
    each(QStringLiteral("PRINT.ixi"), printKeys());
    found += mainwindow::readSet2(folder + QStringLiteral("SET2.ixi")).fileFound ? 1 : 0;
    each(QStringLiteral("SET2.ixi"), set2Keys());
    each(QStringLiteral("NETWORK.ixi"), kNetworkKeys);
    each(QStringLiteral("CNT.ixi"), kCounterKeys);
    return found;
}

// The same reads, every key of a file from one read of it.
int oneReadEach(const QString& folder) {
    int found = 0;
    const auto each = [&](const platform::SettingsRead& read, const QStringList& keys) {
        for (const QString& key : keys)
            found += read.value(key).isEmpty() ? 0 : 1;
    };
    each(platform::SettingsRead::of(folder + QStringLiteral("PRINT.ixi")), printKeys());
    const platform::SettingsRead set2 = platform::SettingsRead::of(folder + QStringLiteral("SET2.ixi"));
    found += mainwindow::readSet2(set2).fileFound ? 1 : 0;
    each(set2, set2Keys());
    each(platform::SettingsRead::of(folder + QStringLiteral("NETWORK.ixi")), kNetworkKeys);
    each(platform::SettingsRead::of(folder + QStringLiteral("CNT.ixi")), kCounterKeys);
    return found;
}

// The settings files as a person's installation holds them: every key the
// start reads set, among the many other lines PRINT.ixi keeps.
void writeSettings(const QString& folder, const QString& share) {
    QStringList print;
    for (int i = 0; i < 150; ++i)
        print << QStringLiteral("[LAYOUT_%1]=%2").arg(i).arg(i * 7);
    for (const QString& key : printKeys())
        print << key + (key.endsWith(QStringLiteral("_CHK]=")) ? QStringLiteral("1") : QStringLiteral("値"));
    platform::writeLinesCp932(folder + QStringLiteral("PRINT.ixi"), print);
    mainwindow::Set2File set2;
    set2.columnWidths = {25, 20, 326, -1, 210, 50, 40, 60, 60, 70, 70, 39};
    set2.fontSize = 12;
    set2.width = 1000;
    set2.height = 700;
    if (!mainwindow::writeSet2(folder + QStringLiteral("SET2.ixi"), set2))
        throw std::runtime_error("SET2.ixi not written");
    platform::writeLinesCp932(folder + QStringLiteral("NETWORK.ixi"),
                              {QStringLiteral("[NETWORK]=") + share + QStringLiteral("Tamv.tvd"),
                               QStringLiteral("[BUHIN_PATH]=") + share});
    platform::writeLinesCp932(folder + QStringLiteral("CNT.ixi"), {QStringLiteral("[CNT]=41")});
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int starts = argc > 1 ? std::atoi(argv[1]) : 20;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (starts < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: start_settings_bench [starts >= 1] [peer rounds >= 1]\n");
        return 2;
    }
    try {
        QTemporaryDir dir;
        const QString folder = bench::startSettingsFolder(dir, 1000);
        const QString share = dir.path() + QStringLiteral("/share/");
        QDir().mkpath(share);
        {
            store::SqliteDatabase db(share + QStringLiteral("Tamv.tvd"));
            bench::buildOldDatabase(db, 1000, 2);
        }
        writeSettings(folder, share);

        // The first start brings the database up to date; the ones timed
        // find it so.
        const auto start = [] {
            mainwindow::TMIRUSOKA w;
            w.FormActivate();
            if (w.KIDOU_ERR || w.CREATE_FLG) throw std::runtime_error("the start failed");
        };
        start();
        std::printf("%-44s %s\n", "", "opens of each file per round");
        {
            const bench::OpenCount count(kFiles);
            const double ms = timed([&] {
                for (int i = 0; i < starts; ++i)
                    start();
            });
            std::printf("%-44s %9.2f ms  %s\n", "start on a share (window made, activated)", ms / starts,
                        qPrintable(count.perUse(starts)));
        }
        int keys = 0;
        {
            const bench::OpenCount count(kFiles);
            const double ms = timed([&] {
                for (int i = 0; i < rounds; ++i)
                    keys += keyByKey(folder);
            });
            std::printf("%-44s %9.4f ms  %s\n", "peer: every key by its own open", ms / rounds,
                        qPrintable(count.perUse(rounds)));
        }
        int keysOnce = 0;
        {
            const bench::OpenCount count(kFiles);
            const double ms = timed([&] {
                for (int i = 0; i < rounds; ++i)
                    keysOnce += oneReadEach(folder);
            });
            std::printf("%-44s %9.4f ms  %s\n", "peer: every key of a file from one read", ms / rounds,
                        qPrintable(count.perUse(rounds)));
        }
        // Both peers take the window's layout from SET2.ixi's lines alike.
        {
            const platform::SettingsRead set2 =
                platform::SettingsRead::of(folder + QStringLiteral("SET2.ixi"));
            int parsed = 0;
            const double ms = timed([&] {
                for (int i = 0; i < rounds; ++i)
                    parsed += mainwindow::readSet2(set2).fileFound ? 1 : 0;
            });
            std::printf("%-44s %9.4f ms  (in both peers)\n", "SET2.ixi's lines taken apart, no read",
                        ms / rounds);
            if (parsed != rounds) throw std::runtime_error("SET2.ixi not parsed");
        }
        if (keys != keysOnce || keys == 0) throw std::runtime_error("the peers found different keys");
        std::printf("keys found per round: %d\n", keys / rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
