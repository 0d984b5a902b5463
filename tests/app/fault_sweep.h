#pragma once
// The program's actions with one file operation failed at a time, as the
// database engine's authors test theirs: each action runs once with every
// operation counted (the folder door's, and the system calls on the
// engine's files), then once for every k with the k-th failed, with each
// of the errors a disk or a share gives. After every run: what was said
// became of the data is what became of it, no file whose read failed was
// written over, the run ended in time, and a notice of a failure names
// its cause. Each test file holds a table of actions; this is the sweep
// they share.
#include "mainwindow/tmirusoka.h"
#include "mainwindow/window_fixture.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fault_sweep {

using Clock = std::chrono::steady_clock;

// Ends the process, naming the run, when a run outlives its bound by far:
// one that waits on itself would otherwise hold the whole suite until its
// time-out, naming nothing.
class Watchdog {
public:
    Watchdog(std::string when, std::chrono::seconds limit)
        : thread_([this, when = std::move(when), limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "%s: still running after %lld s\n", when.c_str(),
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// One operation of a run, as the hooks saw it: whether it only reads,
// whether it is a system call on the engine's files that the engine
// repeats page by page or statement by statement (a read, a write, a
// look, a close, a lock taken or let go), not an open, a sync, a
// truncation or a removal, and how its failure is answered. The program's
// own operations and the engine's opens, syncs, truncations and removals
// may tell every error apart. The engine answers a failed read, look,
// close or unlock of its files alike whatever the error but for the words
// of the cause (alike); a write alike but where the disk is full
// (ENOSPC, told apart); a lock alike but where it is refused (EACCES: it
// is busy).
struct Operation {
    bool reads = false;
    bool enginePageWork = false;
    bool alike = false;
    int toldApart = 0;
};

// While one lives, every operation of the door and every system call on
// the engine's files is counted (from 1) and the one numbered failAt fails
// with error (0: none fails).
class CountedOperations {
public:
    CountedOperations(long failAt, int error);
    ~CountedOperations();
    CountedOperations(const CountedOperations&) = delete;
    CountedOperations& operator=(const CountedOperations&) = delete;

    const std::vector<Operation>& seen() const { return seen_; }
    bool failed() const { return failAt_ > 0 && long(seen_.size()) >= failAt_; }

private:
    int next(Operation op) {
        const std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(op);
        return long(seen_.size()) == failAt_ ? error_ : 0;
    }
    std::mutex mutex_;
    long failAt_;
    int error_;
    std::vector<Operation> seen_;
};

// The k to fail of a run whose operations the counting run saw: every one
// that writes, decides or follows a write, and through a long stretch of
// reads only (the engine reading a database page by page, a folder walked
// name by name) every fourth and the last: a read there fails the same
// way as its neighbours.
std::vector<long> operationsToFail(const std::vector<Operation>& seen);

// Every file under root with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& root);

// The rule the notices of a failure keep: one names the cause, in the words
// the program has for the error (errnoWords), or in the engine's words for
// a call on its files that failed. A bare code ("登録エラー(R202)") or a
// notice that only says something went wrong does not.
bool namesTheCause(const QString& notice, int error);

// What an action leaves to be checked after a run: the notices it showed.
struct Said {
    QStringList notices;
    bool says(const QString& notice) const { return notices.contains(notice); }
};

// A run left out of the sweep: a fault of the program found by it, to be
// mended where others are changing the code (error 0: with every error).
struct Known {
    long k;
    int error;
    const char* fault;
};

// One action of the table. prepare makes its world (nothing counted);
// act runs it, boxes answered from its script; check looks at what became
// of the data against what was said, with the hooks gone. quiet: the
// boxes of a run where nothing failed (no cause asked of them); known:
// the runs left out. toFail: the k to fail of the counting run's
// operations, when not operationsToFail's. quietShape: the quiet boxes that name what differs
// from world to world (its folder, the name of an archive written now).
struct Action {
    const char* name;
    std::vector<Known> known;
    QStringList quiet;
    std::function<bool(const QString&)> quietShape;
    std::function<std::vector<long>(const std::vector<Operation>&)> toFail;
    std::function<std::shared_ptr<void>()> prepare;
    std::function<void(void*)> act;
    std::function<void(void*, const Said&, const std::string&)> check;
    QList<int> answers;
    std::function<QString(void*)> home;
    // More quiet boxes, for those that name a path of the world's own.
    std::function<QStringList(void*)> quietOf;
};

const std::vector<int>& errors();

struct RunResult {
    std::vector<Operation> seen;
    bool failed = false;
};

// Runs the action once with the k-th operation failed with error (k 0:
// none), and checks what every run must keep.
RunResult runOnce(const Action& a, long k, int error);

// The runs of a sweep: every k with each error, but where errors are
// answered alike (Operation::alike): there each k takes the error told
// apart, and one of those answered alike, in turn from k to k, so that
// each still fails the reads, writes and locks of every stretch.
struct Run {
    long k;
    int error;
};
std::vector<Run> runsOf(const std::vector<Operation>& seen, const std::vector<long>& ks);

// The whole sweep of one action; prints its operations, runs and time,
// which tell what the sweep costs the suite.
void sweep(const Action& a);

// ------------------------------------------------------------ the slips

extern const QString kSaved;
extern const QString kDeleted;

// Stores slip num for the customer kcode named name: one line of one item
// at amount.
void storeSlip(store::SqliteDatabase& db, int num, int kcode, const QString& name, int amount);

// A main window in a settings folder of its own, its read test done, with
// slip 12 stored (one line of 1200) when stored.
struct SlipWorld {
    std::unique_ptr<window_fixture::StartedWindow> w;
    QString db;
    explicit SlipWorld(bool stored);
    ~SlipWorld() { mainwindow::TMIRUSOKA::saveLockClock = {}; }
    mainwindow::TMIRUSOKA& window() { return *w->w; }
};

SlipWorld& slipWorld(void* p);

// The database whole, and the query's answer.
QString afterwards(const QString& db, const QString& sql, const std::string& when);

} // namespace fault_sweep
