// Times what a held lock's renewal costs the work under it, side by side in
// one run: a slow slip save (20 new 100-line slips, each committed, under
// one hold of "__BUSY__") and a slow parts list save (20 writes of a
// 300-row list, each landing only while its lock is still held, under one
// hold of its lock), each with the lock renewed on its own every 50 ms
// beside the same with a renewal that never comes within the work (every
// 2 s, as a save's lock is). The renewals each made are counted.
// Beside those: a renewal step counted from when it began (the steady
// clock read before its calls) beside one counted from when it returned,
// each the same calls on a held lock; and a statement number taken under
// its gate waited for a bounded time beside the same under a gate waited
// for without end, free and with another holding the gate for 20 ms.
//
//   lock_renewal_bench [runs]   (15)
#include "bench_parts.h"
#include "bench_timer.h"
#include "lookup/parts_files.h"
#include "platform/file_lock.h"
#include "platform/text_file.h"
#include "slip_database.h"
#include "store/lock_directory.h"
#include "statements/statement_files.h"
#include "store/slip_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The lines of a parts list of that many rows.
QStringList listLines(int rows) {
    return lookup::partsListLines(bench::partsRows(rows, "甲"), rows);
}

// Runs work under the lock of settings, renewed every renewMs at most,
// counting the renewals into renewals; the work goes only while it is held.
void underLock(store::LockSettings settings, int renewMs, std::atomic<int>& renewals,
               const std::function<void(store::LockDirectory&)>& work) {
    settings.renewMs = renewMs;
    store::LockClock counting;
    counting.renewStamps = [&renewals](int lockFd, int markFd) {
        ++renewals;
        if (::futimens(lockFd, nullptr) != 0) return errno;
        if (markFd >= 0 && ::futimens(markFd, nullptr) != 0) return errno;
        return 0;
    };
    store::LockDirectory lock(settings, counting);
    if (!store::lockTaken(lock.take())) throw std::runtime_error("the lock was not had");
    work(lock);
    if (!lock.stillHeld()) throw std::runtime_error("the lock was lost");
    lock.release();
}

// A statement number as takeStatementNumber takes it, under a gate waited
// for without end.
void numberUnboundedGate(const QString& folder) {
    platform::FileLock gate(folder, false);
    if (!gate.lock()) throw std::runtime_error("gate not had");
    const platform::Found<QString> stored = statements::storedStatementNumber(folder);
    if (!stored.found()) throw std::runtime_error("number not read");
    const QString next = QString::number(stored.value().trimmed().toLongLong() + 1);
    if (!platform::writeLinesCp932(statements::statementNumberFile(folder), {next}))
        throw std::runtime_error("number not written");
}

void numberBoundedGate(const QString& folder) {
    if (!statements::takeStatementNumber(folder, QString())) throw std::runtime_error("number not taken");
}

// Holds folder's gate from another open file for holdMs, then lets go.
std::thread holdGate(const QString& folder, int holdMs, std::atomic<bool>& held) {
    return std::thread([folder, holdMs, &held] {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
        ::flock(fd, LOCK_EX);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        ::close(fd);
    });
}

// One renewal's calls on a held lock (its mark looked at, both stamps set),
// with the steady clock read before them (counted from when it began) or
// after them (from when it returned).
std::chrono::steady_clock::time_point renewal(int lockFd, int markFd, bool fromStart) {
    const auto before = std::chrono::steady_clock::now();
    struct stat st {};
    if (::fstat(markFd, &st) != 0 || ::futimens(lockFd, nullptr) != 0 || ::futimens(markFd, nullptr) != 0)
        throw std::runtime_error("renewal failed");
    return fromStart ? before : std::chrono::steady_clock::now();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    constexpr int kRenewedMs = 50;
    constexpr int kUnrenewedMs = 2000;
    constexpr int kSaves = 20;
    QTemporaryDir dir;
    try {
        const QString folder = bench::settingsFolderWithDatabase(dir, 10, 2, 0);
        store::SqliteDatabase db(folder + "Tamv.tvd", store::OpenMode::ExistingOnly);
        // Brought up to date as the program's start does.
        store::QueryHelper q([&db] { return &db; });
        store::SetRec rec;
        bool kaisiNasi = false;
        platform::DialogScript::start(QList<int>(10, 6));
        if (!store::DATA_CHK(q, rec, kaisiNasi) || !store::KVO1_UPDATE_1(q, "kvo1", "zeiritu", "text") ||
            !store::ZEI_8_CHK(q))
            throw std::runtime_error("database not brought up to date");
        const store::SlipToSave slip = bench::newSlip("株式会社 見本商事", 100);
        const QStringList lines = listLines(300);
        const QString list = folder + lookup::partsListFileName(1, 1);
        std::atomic<int> renewed{0}, unrenewed{0};

        const auto slipSave = [&](int renewMs, std::atomic<int>& count) {
            return [&, renewMs] {
                underLock(store::busyLock(folder), renewMs, count, [&](store::LockDirectory&) {
                    for (int i = 0; i < kSaves; ++i)
                        if (!store::saveSlip(db, slip, true, 0).saved)
                            throw std::runtime_error("save failed");
                });
            };
        };
        const auto listSave = [&](int renewMs, std::atomic<int>& count) {
            return [&, renewMs] {
                underLock(store::partsLock(folder, 1, 1), renewMs, count, [&](store::LockDirectory& lock) {
                    for (int i = 0; i < kSaves; ++i) {
                        const platform::LandOnlyWhile held([&] { return lock.stillHeld(); });
                        if (!platform::writeLinesCp932Checked(list, lines, true))
                            throw std::runtime_error("list write failed");
                    }
                });
            };
        };
        std::printf("%d runs, median of one; %d saves under one hold of the lock:\n", runs, kSaves);
        timeSideBySide("slip saves, renewed every 50 ms", "slip saves, no renewal meanwhile", runs,
                       slipSave(kRenewedMs, renewed), slipSave(kUnrenewedMs, unrenewed));
        std::printf("  renewals: %d beside %d\n", renewed.load(), unrenewed.load());
        renewed = unrenewed = 0;
        timeSideBySide("list saves, renewed every 50 ms", "list saves, no renewal meanwhile", runs,
                       listSave(kRenewedMs, renewed), listSave(kUnrenewedMs, unrenewed));
        std::printf("  renewals: %d beside %d\n", renewed.load(), unrenewed.load());

        // The renewal step, 1000 times, counted from its start or its return.
        {
            store::LockDirectory held(store::busyLock(folder));
            if (!store::lockTaken(held.take())) throw std::runtime_error("the lock was not had");
            const QString lockPath = store::busyLock(folder).path;
            const int lockFd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_DIRECTORY);
            const QString mark =
                lockPath + "/" + QString::number(QCoreApplication::applicationPid()) + "@" + QSysInfo::machineHostName();
            const int markFd = ::open(QFile::encodeName(mark).constData(), O_RDONLY);
            if (lockFd < 0 || markFd < 0) throw std::runtime_error("the lock's files did not open");
            std::chrono::steady_clock::time_point last;
            const auto renewals = [&](bool fromStart) {
                return [&, fromStart] {
                    for (int i = 0; i < 1000; ++i)
                        last = renewal(lockFd, markFd, fromStart);
                };
            };
            timeSideBySide("1000 renewals, counted from their start", "1000 renewals, counted from their return",
                           runs, renewals(true), renewals(false));
            ::close(markFd);
            ::close(lockFd);
            held.release();
        }

        // A statement number: free, then with the gate held 20 ms by another.
        const QString numbers = dir.path() + "/numbers/";
        QDir().mkpath(numbers);
        platform::writeLinesCp932(statements::statementNumberFile(numbers), {"101"});
        timeSideBySide("statement number, bounded gate", "statement number, gate without end", runs,
                       [&] { numberBoundedGate(numbers); }, [&] { numberUnboundedGate(numbers); });
        const auto contended = [&](void (*take)(const QString&)) {
            return [&, take] {
                std::atomic<bool> held{false};
                std::thread holder = holdGate(numbers, 20, held);
                while (!held)
                    std::this_thread::yield();
                take(numbers);
                holder.join();
            };
        };
        timeSideBySide("number, gate held 20 ms, bounded", "number, gate held 20 ms, without end", runs,
                       contended(numberBoundedGate), contended(numberUnboundedGate));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lock_renewal_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
