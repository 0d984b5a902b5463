#pragma once
// The program's actions with one file operation failed at a time, as the
// database engine's authors test theirs: each action runs once with every
// operation counted (the folder door's, and the system calls on the
// engine's files), then once for every k with the k-th failed, with each
// of the errors a disk or a share gives. The run where nothing failed
// must have done what the action is for. After every run: what was said
// became of the data is what became of it, no file whose read failed was
// written over with what stood in for it, the run ended in time, and a
// notice of a failure names its cause. Each test file holds a table of
// actions; this is the sweep they share.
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
#include <initializer_list>
#include <iosfwd>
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

// One operation of a run, as the hooks saw it: which it is (the door's,
// or a system call on the engine's files), whether it only reads, whether
// it is a system call on the engine's files that the engine repeats page
// by page or statement by statement (a read, a write, a look, a close, a
// lock taken or let go), not an open, a sync, a truncation or a removal,
// and how its failure is answered. The program's own operations and the
// engine's opens, syncs, truncations and removals may tell every error
// apart. The engine answers a failed read, look, close or unlock of its
// files alike whatever the error but for the words of the cause (alike); a
// write alike but where the disk is full (ENOSPC, told apart); a lock alike
// but where it is refused (EACCES: it is busy).
struct Operation {
    bool reads = false;
    bool enginePageWork = false;
    bool alike = false;
    int toldApart = 0;
    bool engine = false;
    int call = 0; // a platform::FileOp, or a platform::SystemCall where engine
    // The name the door was reading or looking at ("" elsewhere).
    QString name;
};

// The operation in words, for the message of a run that failed a check.
std::string describe(const Operation& op);

// While one lives, every operation of the door and every system call on
// the engine's files made by the thread that made it is counted (from 1)
// and the one numbered failAt fails with error (0: none fails). Another
// thread's (a held lock's renewal, a registration's refresh) run when the
// clock says, never at the same point of the action: counted, they would
// move every k after them from one run to the next.
class CountedOperations {
public:
    CountedOperations(long failAt, int error);
    ~CountedOperations();
    CountedOperations(const CountedOperations&) = delete;
    CountedOperations& operator=(const CountedOperations&) = delete;

    const std::vector<Operation>& seen() const { return seen_; }
    bool failed() const { return failAt_ > 0 && long(seen_.size()) >= failAt_; }

private:
    int next(Operation op);
    long failAt_;
    int error_;
    std::vector<Operation> seen_;
};

// The k to fail of a run whose operations the counting run saw: every one
// that writes, decides or follows a write, and through a long stretch of
// reads only (the engine reading a database page by page, a folder walked
// name by name) every fourth, the last, and the door's first open and
// first read of each file (firstAtItsFile): a read there fails the same
// way as its neighbours, but the first read of a file is what the action
// holds of it.
std::vector<long> operationsToFail(const std::vector<Operation>& seen);

// Of each operation, whether it is the door's first of its kind (an open,
// a read) at the file it names: one a stride through a stretch of reads
// must not step over.
std::vector<bool> firstAtItsFile(const std::vector<Operation>& seen);

// Every file under root with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& root);

// The rule the notices of a failure keep: one names the cause, in the words
// the program has for the error that was injected (errnoWords), or, where
// the engine answers that error at that call with a code of its own (a
// lock refused is busy, a write on a full disk is a full database), in its
// words for that code. A bare code ("登録エラー(R202)"), a notice that only
// says something went wrong, or the words of another error do not.
bool namesTheCause(const QString& notice, const Operation& failed, int error);

// What an action leaves to be checked after a run: the notices it showed.
struct Said {
    QStringList notices;
    bool says(const QString& notice) const { return notices.contains(notice); }
};

// A question an action may ask, by its text, and the answer it takes: the
// text whole, or where ending is given, its start and its end (a question
// that names the cause of a failure between). A question no reply names
// is not expected: it is answered 0 and fails the run. A notice, with its
// one button, is pressed.
struct Reply {
    QString question;
    int answer;
    QString ending = QString();
    bool asks(const QString& text) const {
        return ending.isEmpty() ? text == question : text.startsWith(question) && text.endsWith(ending);
    }
};

// A fault of the program the sweep found, being mended elsewhere: the runs
// that fail an operation of this kind (of the engine's or the door's, a
// FileOp or a SystemCall; on the file so named, where one is given) with
// error (0: any) still check what became of the data, but not the words
// (whether the notices name the cause, whether a box was expected), nor the
// file whose read failed.
struct Known {
    bool engine;
    int call;
    int error;
    const char* fault;
    QString name = QString();
};

// One action of the table. prepare makes its world (nothing counted);
// act runs it, each question answered by its text; check looks at what
// became of the data against what was said, with the hooks gone, and
// answers what became of it in a few words (the outcome), which a failure
// that said nothing must leave as a run where nothing failed left it.
// reset, where given, brings a world a run has used back to the state
// prepare made, so that a run costs its action and not its world; the
// files under home are put back by the sweep before it is called. quiet:
// the boxes of a run where nothing failed (no cause asked of them).
// toFail: the k to fail of the counting run's operations, when not
// operationsToFail's. quietShape: the quiet boxes that name what differs
// from run to run (the name of an archive written now). done: the outcome
// check answers for a run where nothing failed, the action done: a sweep
// whose action did nothing would otherwise find every failure quiet and
// every outcome alike.
struct Action {
    const char* name;
    QString done;
    std::vector<Known> known;
    QStringList quiet;
    std::function<bool(const QString&)> quietShape;
    std::function<std::vector<long>(const std::vector<Operation>&)> toFail;
    std::function<std::shared_ptr<void>()> prepare;
    std::function<void(void*)> reset;
    std::function<void(void*)> act;
    std::function<QString(void*, const Said&, const std::string&)> check;
    QList<Reply> replies;
    std::function<QString(void*)> home;
    // More quiet boxes and replies, for those that name a path of the
    // world's own.
    std::function<QStringList(void*)> quietOf;
    std::function<QList<Reply>(void*)> repliesOf;
};

const std::vector<int>& errors();

struct RunResult {
    std::vector<Operation> seen;
    bool failed = false;
    QString outcome;
    // The files a run where nothing failed writes anew, by their paths
    // inside its home, with what it writes them with.
    QMap<QString, QByteArray> rewritten;
    // The operation failed is one of a known fault.
    bool known = false;
};

// The runs of a sweep: every k with each error, but where errors are
// answered alike (Operation::alike): there each k takes the error told
// apart, and one of those answered alike, in turn from k to k, so that
// each still fails the reads, writes and locks of every stretch.
struct Run {
    long k;
    int error;
};
std::vector<Run> runsOf(const std::vector<Operation>& seen, const std::vector<long>& ks);

// One of the parts a sweep's runs are dealt into, so that the parts of a
// long sweep run side by side: part index (from 0) of count takes every
// count-th run from its index on, each error and each stretch of the
// action alike. Every part makes the run where nothing failed and checks
// it did the action.
struct Part {
    int index = 0;
    int count = 1;
};

// The runs of the part.
std::vector<Run> partOf(const std::vector<Run>& runs, Part part);

// The whole sweep of one action, or one part of it; prints its operations,
// runs and time (the world's making apart), which tell what the sweep costs
// the suite.
void sweep(const Action& a, Part part = Part());

// A sweep's part as a test of its own: the action, and its test name of
// plain letters with the part's number when there are several.
struct SweepPart {
    const char* test;
    Action (*make)();
    Part part;
    std::string name() const;
};
void PrintTo(const SweepPart& p, std::ostream* os);
// Each action dealt into its count of parts.
struct Dealt {
    const char* test;
    Action (*make)();
    int parts = 1;
};
std::vector<SweepPart> partsOf(std::initializer_list<Dealt> actions);

// ------------------------------------------------------------ the slips

// A failed open of the engine's files is said with another error's words
// (errno 9) or with none.
Known engineOpenCause();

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
    bool stored;
    explicit SlipWorld(bool stored);
    // The window as the start left it, its files put back: an empty slip,
    // or slip 12 shown.
    void reset();
    ~SlipWorld() { mainwindow::TMIRUSOKA::saveLockClock = {}; }
    mainwindow::TMIRUSOKA& window() { return *w->w; }
};

SlipWorld& slipWorld(void* p);

// The database whole, and the query's answer.
QString afterwards(const QString& db, const QString& sql, const std::string& when);

} // namespace fault_sweep
