// Times the main window's close (its files and the closing backup) and the
// return from its settings window (its recomputation included, and its
// reads alone), each taking every value of a settings file from one read of
// it, beside a bare peer in the same run that does the same work reading key
// by key (bench::keyByKey: one open and scan of the file per key).
// The opens of each file are counted by the system (inotify on the settings
// folder), so the archive's own reads of its members count too.
//
//   close_bench [rounds] [slips]     (default 20 and 2000)
#include "bench_timer.h"
#include "controls/string_grid.h"
#include "key_by_key.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/settings_read.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "slip_database.h"
#include "store/backup.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The mean of one call in milliseconds, over calls calls.
double meanOf(int calls, const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i)
        work();
    return t.nsecsElapsed() / 1e6 / calls;
}

// The opens of the files of one folder, as the system saw them.
class OpenCounter {
public:
    explicit OpenCounter(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) < 0)
            throw std::runtime_error("inotify is not available");
    }
    ~OpenCounter() { ::close(fd_); }
    // The opens since the last call, by file name.
    QHash<QString, int> take() {
        QHash<QString, int> opens;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if (e->len > 0) ++opens[QString::fromLocal8Bit(e->name)];
                at += sizeof(inotify_event) + e->len;
            }
        return opens;
    }

private:
    int fd_;
};

const QStringList kCounted = {"NETWORK.ixi", "PRINT.ixi",   "KEISYOU.LST", "Tanto.LST",
                              "SET2.ixi",    "SEIKYUU.ixi", "CNT.ixi"};

QString opensLine(const QHash<QString, int>& opens, int rounds) {
    QStringList parts;
    for (const QString& name : kCounted)
        parts << QString("%1 %2").arg(name).arg(double(opens.value(name)) / rounds, 0, 'g', 3);
    return parts.join(", ");
}

void add(QHash<QString, int>& total, const QHash<QString, int>& more) {
    for (auto it = more.begin(); it != more.end(); ++it)
        total[it.key()] += it.value();
}

// A PRINT.ixi of a settings window's size: every key it writes.
QStringList printSettings() {
    QStringList lines{"[BAK付加]=支店", "[ゼロ印字]=1", "[RUI_CHK]=1", "[ロゴ]=", "[UTI_CHK]=1"};
    for (int i = 0; i < 160; ++i)
        lines << QString("[設定%1]=%2").arg(i).arg(i * 7);
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int slips = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (rounds < 1 || slips < 1000) {
        std::fprintf(stderr, "usage: close_bench [rounds >= 1] [slips >= 1000]\n");
        return 2;
    }
    try {
        QTemporaryDir dir;
        const QString folder = bench::settingsFolderWithDatabase(dir, slips, 5, 0);
        const QString parts = dir.path() + "/parts/";
        QDir().mkpath(parts);
        for (const char* list : {"BUHIN1.LST", "BUHIN2.LST", "BUMON0.LST"})
            platform::writeLinesCp932(parts + list, {"ボルト", "ナット", "座金"});
        platform::writeLinesCp932(folder + "NETWORK.ixi", {"[BUHIN_PATH]=" + parts});
        platform::writeLinesCp932(folder + "PRINT.ixi", printSettings());
        platform::setShellOpenHandler([](const QString&) { return true; });
        OpenCounter counter(folder);
        std::printf("%d rounds, %d slips\n", rounds, slips);

        // The close: the program's, then the bare peer's, in turn. A round's
        // opens are taken when the next step begins.
        QHash<QString, int> programOpens, peerOpens;
        std::unique_ptr<mainwindow::TMIRUSOKA> w;
        const auto startWindow = [&] {
            add(peerOpens, counter.take());
            platform::DialogScript::start(QList<int>(20, 6));
            w = std::make_unique<mainwindow::TMIRUSOKA>();
            w->FormActivate();
            w->KEISYOU->addItem("様");
            w->Tanto->addItem("山田");
            counter.take();
            // Yes to closing, yes to the backup, OK to its notice.
            platform::DialogScript::start({6, 6, 6});
        };
        const auto closeWindow = [&] {
            if (!w->close()) throw std::runtime_error("the window did not close");
        };
        const auto endWindow = [&] {
            add(programOpens, counter.take());
            w.reset();
            counter.take();
        };
        // The same close, its two values read key by key.
        const auto peerClose = [&] {
            for (const auto& [file, lines] : std::initializer_list<std::pair<const char*, QStringList>>{
                     {"KEISYOU.LST", {"様"}},
                     {"Tanto.LST", {"山田"}},
                     {"SET2.ixi", {"[種別]=0", "[寸法]=1", "[Pin]=0", "[INS_MODE]=1"}},
                     {"SEIKYUU.ixi", {"[納品書]=1", "[請求書]=0", "[敬称]=0"}},
                     {"CNT.ixi", {"[CNT]=2"}}})
                platform::writeLinesCp932(folder + file, lines);
            const QString suffix = bench::keyByKey(folder + "PRINT.ixi", "[BAK付加]=");
            const QString partsNamed = bench::keyByKey(folder + "NETWORK.ixi", "[BUHIN_PATH]=");
            const QDateTime now = QDateTime::currentDateTime();
            if (store::ADD_COMP_FILES({folder, folder + "Tamv.tvd", partsNamed.trimmed()},
                                      store::backupNames(folder + "BACKUP/", QString(), now,
                                                         store::closingBackupTail(suffix))) !=
                store::BackupResult::Written)
                throw std::runtime_error("the peer's backup was not written");
        };
        timeAfterSetup("close and backup, one read a file", "key by key (peer)", rounds, startWindow,
                       closeWindow, endWindow, peerClose);
        add(peerOpens, counter.take());
        std::printf("  opens a round, program: %s\n", qPrintable(opensLine(programOpens, rounds)));
        std::printf("  opens a round, peer:    %s\n", qPrintable(opensLine(peerOpens, rounds)));

        // The return from the settings window: what it changed taken in.
        platform::DialogScript::start(QList<int>(20, 6));
        mainwindow::TMIRUSOKA settingsWindow;
        settingsWindow.FormActivate();
        settingsWindow.runSettingsWindow = [] {};
        const int calls = 200;
        counter.take();
        const double settingsProgram = meanOf(calls, [&] { settingsWindow.SpeedButton1Click(); });
        const QHash<QString, int> settingsOpens = counter.take();
        // Today's reads of the same keys: two before the window, three after
        // it and the three of the default tax mode.
        const QString print = folder + "PRINT.ixi";
        int on = 0;
        const double settingsPeer = meanOf(calls, [&] {
            for (const char* key : {"[RUI_CHK]=", "[ロゴ]=", "[ロゴ]=", "[ゼロ印字]=", "[RUI_CHK]=",
                                    "[SOTO_CHK]=", "[UTI_CHK]=", "[HIKAZEI_CHK]="})
                on += bench::keyByKey(print, QString::fromUtf8(key)) == "1";
        });
        const QHash<QString, int> peerSettingsOpens = counter.take();
        // The program's reads alone: one before the window, one after.
        const double settingsReads = meanOf(calls, [&] {
            const platform::SettingsRead before = platform::SettingsRead::of(print);
            const platform::SettingsRead after = platform::SettingsRead::of(print);
            on += before.value("[RUI_CHK]=") == "1";
            on += before.value("[ロゴ]=") == "1";
            for (const char* key :
                 {"[ロゴ]=", "[ゼロ印字]=", "[RUI_CHK]=", "[SOTO_CHK]=", "[UTI_CHK]=", "[HIKAZEI_CHK]="})
                on += after.value(QString::fromUtf8(key)) == "1";
        });
        const QHash<QString, int> readsOpens = counter.take();
        if (on == 0) throw std::runtime_error("the peer read no value");
        std::printf("%-44s %9.3f ms  opens of PRINT.ixi: %.1f\n", "settings window's return (program)",
                    settingsProgram, double(settingsOpens.value("PRINT.ixi")) / calls);
        std::printf("%-44s %9.3f ms  opens of PRINT.ixi: %.1f\n",
                    "its reads alone, one read before and after", settingsReads,
                    double(readsOpens.value("PRINT.ixi")) / calls);
        std::printf("%-44s %9.3f ms  opens of PRINT.ixi: %.1f\n", "the same keys read key by key (peer)",
                    settingsPeer, double(peerSettingsOpens.value("PRINT.ixi")) / calls);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
