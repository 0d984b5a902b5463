// The program's actions with one file operation failed at a time, as the
// database engine's authors test theirs: each action runs once with every
// operation counted (the folder door's, and the system calls on the
// engine's files), then once for every k with the k-th failed, with each
// of the errors a disk or a share gives. After every run: what was said
// became of the data is what became of it, no file whose read failed was
// written over, the run ended in time, and a notice of a failure names
// its cause.
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/tmirusoka.h"
#include "mainwindow/window_fixture.h"
#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"
#include "store/slip_record.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QDirIterator>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;
using window_fixture::value;

namespace {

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

// One operation of a run, as the hooks saw it: whether it only reads.
struct Operation {
    bool reads = false;
};

bool onlyReads(platform::FileOp op) {
    using platform::FileOp;
    return op == FileOp::Look || op == FileOp::Read || op == FileOp::List || op == FileOp::Open ||
           op == FileOp::OpenFolder;
}
bool onlyReads(platform::SystemCall call) {
    using platform::SystemCall;
    return call == SystemCall::Look || call == SystemCall::Read || call == SystemCall::Close;
}

// While one lives, every operation of the door and every system call on
// the engine's files is counted (from 1) and the one numbered failAt fails
// with error (0: none fails).
class CountedOperations {
public:
    CountedOperations(long failAt, int error) : failAt_(failAt), error_(error) {
        platform::setFileFaultHook([this](platform::FileOp op) { return next(onlyReads(op)); });
        platform::setSystemCallHook([this](platform::SystemCall call) { return next(onlyReads(call)); });
    }
    ~CountedOperations() {
        platform::setFileFaultHook({});
        platform::setSystemCallHook({});
    }
    CountedOperations(const CountedOperations&) = delete;
    CountedOperations& operator=(const CountedOperations&) = delete;

    const std::vector<Operation>& seen() const { return seen_; }
    bool failed() const { return failAt_ > 0 && long(seen_.size()) >= failAt_; }

private:
    int next(bool reads) {
        const std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({reads});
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
std::vector<long> operationsToFail(const std::vector<Operation>& seen) {
    std::vector<long> ks;
    const long n = long(seen.size());
    for (long i = 0; i < n;) {
        if (!seen[i].reads) {
            ks.push_back(i + 1);
            ++i;
            continue;
        }
        long end = i;
        while (end < n && seen[end].reads)
            ++end;
        const long length = end - i;
        for (long j = i; j < end; ++j)
            if (length <= 8 || (j - i) % 4 == 0 || j == end - 1) ks.push_back(j + 1);
        i = end;
    }
    return ks;
}

// Every file under root with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) files.insert(path, f.readAll());
    }
    return files;
}

// The rule the notices of a failure keep: one names the cause, in the words
// the program has for the error (errnoWords), or in the engine's words for
// a call on its files that failed. A bare code ("登録エラー(R202)") or a
// notice that only says something went wrong does not.
bool namesTheCause(const QString& notice, int error) {
    QStringList causes;
    // Inside another sentence the words go without their full stop.
    for (QString words : {platform::errnoWords(error), platform::errnoWords(error, true)}) {
        if (words.endsWith(QStringLiteral("。"))) words.chop(1);
        causes << words;
    }
    for (const int code : {SQLITE_IOERR, SQLITE_FULL, SQLITE_CANTOPEN, SQLITE_PERM, SQLITE_READONLY})
        causes << store::describeSqliteError(code);
    for (const QString& cause : std::as_const(causes))
        if (notice.contains(cause)) return true;
    return false;
}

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
// the runs left out.
struct Action {
    const char* name;
    std::vector<Known> known;
    QStringList quiet;
    std::function<std::shared_ptr<void>()> prepare;
    std::function<void(void*)> act;
    std::function<void(void*, const Said&, const std::string&)> check;
    QList<int> answers;
    std::function<QString(void*)> home;
};

const std::vector<int>& errors() {
    static const std::vector<int> list{EIO, ENOSPC, EMFILE, ESTALE, EACCES};
    return list;
}

struct RunResult {
    std::vector<Operation> seen;
    bool failed = false;
};

// Runs the action once with the k-th operation failed with error (k 0:
// none), and checks what every run must keep.
RunResult runOnce(const Action& a, long k, int error) {
    const std::string when = std::string(a.name) + ", operation " + std::to_string(k) + " failed with " +
                             (error ? std::strerror(error) : "nothing");
    const std::shared_ptr<void> world = a.prepare();
    const QString home = a.home(world.get());
    const QMap<QString, QByteArray> before = filesUnder(home);
    Said said;
    RunResult result;
    const Clock::time_point start = Clock::now();
    {
        const Watchdog watchdog(when, std::chrono::seconds(120));
        // The action's questions answered as its script says; a box it
        // does not expect is answered 0 (no) once the script is used up.
        platform::DialogScript::start(a.answers);
        {
            CountedOperations counted(k, error);
            a.act(world.get());
            result.seen = counted.seen();
            result.failed = counted.failed();
        }
        for (const platform::DialogRecord& r : platform::DialogScript::records())
            said.notices << r.request.message;
        platform::DialogScript::start({});
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(seconds, 20.0) << when;

    // (i) what was said became of it.
    a.check(world.get(), said, when);
    // (ii) no file that could not be read was written over.
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!platform::readFailedAt(it.key())) continue;
        QFile f(it.key());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << when << ": " << it.key().toStdString() << " is gone";
        EXPECT_EQ(f.readAll(), it.value()) << when << ": " << it.key().toStdString() << " written over";
        platform::noteRead(it.key(), false);
    }
    // (iv) the notices of the failure name it: one box of them at least
    // (a failed save says first why, then what it did not do).
    QStringList notices;
    for (const QString& notice : std::as_const(said.notices))
        if (!a.quiet.contains(notice)) notices << notice;
    if (!notices.isEmpty()) {
        EXPECT_TRUE(result.failed) << when
                                   << ": notices where nothing failed: " << notices.join(" / ").toStdString();
        if (result.failed) {
            EXPECT_TRUE(std::any_of(notices.begin(), notices.end(),
                                    [&](const QString& n) { return namesTheCause(n, error); }))
                << when << ": no notice names the cause: " << notices.join(" / ").toStdString();
        }
    }
    return result;
}

// The whole sweep of one action; prints its runs and time for the lead's
// note on the suite's time.
void sweep(const Action& a) {
    const Clock::time_point start = Clock::now();
    const RunResult counting = runOnce(a, 0, 0);
    ASSERT_FALSE(::testing::Test::HasFailure()) << a.name << " fails with nothing failed";
    const std::vector<long> ks = operationsToFail(counting.seen);
    long runs = 1;
    // After a run that failed a check, the sweep goes on with the next
    // error: the same fault at the following k says nothing new.
    const auto checksFailed = [] {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    for (const int error : errors()) {
        for (const long k : ks) {
            if (std::any_of(a.known.begin(), a.known.end(),
                            [&](const Known& f) { return f.k == k && (f.error == 0 || f.error == error); }))
                continue;
            const int before = checksFailed();
            runOnce(a, k, error);
            ++runs;
            if (checksFailed() != before) break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("fault sweep: %s: %zu operations, %ld runs, %.1f s\n", a.name, counting.seen.size(), runs,
                seconds);
    std::fflush(stdout);
}

// ------------------------------------------------------------ the slips

const QString kSaved = QStringLiteral("『 売上げ伝票 』 を登録しました。");
const QString kDeleted = QStringLiteral("削除しました。");

// A main window in a settings folder of its own, its read test done, with
// slip 12 stored (one line of 1200) when stored.
struct SlipWorld {
    std::unique_ptr<StartedWindow> w;
    QString db;
    explicit SlipWorld(bool stored) {
        w = std::make_unique<StartedWindow>([stored](const QString& folder) {
            platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
            if (!stored) return;
            store::SqliteDatabase file(folder + "Tamv.tvd");
            store::SlipToSave s;
            s.header.date = 44972;
            s.header.kcode = 999;
            s.header.name1 = QStringLiteral("十二");
            s.header.zeiritu = QStringLiteral("2");
            store::SlipLineCells c;
            c[1] = QStringLiteral("品");
            c[4] = QStringLiteral("1");
            c[6] = c[8] = QStringLiteral("1200");
            s.lines.append(c);
            s.header.zeinuki = slip::moneyFromWhole(1200);
            ASSERT_TRUE(store::saveSlip(file, s, false, 12).saved);
            file.execSQL("INSERT INTO kvo_bangou VALUES(13, 'd')");
        });
        db = w->folder + "Tamv.tvd";
        // A lock that cannot be taken is tried its whole count without the
        // pauses between: the fault fails one operation, not the wait.
        store::LockClock noWait;
        noWait.sleepMs = [](int) {};
        mainwindow::TMIRUSOKA::saveLockClock = noWait;
        if (!stored) return;
        const ScriptedDialogs none;
        (*w)->SpeedButton43Click();
    }
    ~SlipWorld() { mainwindow::TMIRUSOKA::saveLockClock = {}; }
    mainwindow::TMIRUSOKA& window() { return *w->w; }
};

SlipWorld& slipWorld(void* p) {
    return *static_cast<SlipWorld*>(p);
}

// The database whole, and the query's answer.
QString afterwards(const QString& db, const QString& sql, const std::string& when) {
    EXPECT_EQ(value(db, "PRAGMA integrity_check"), "ok") << when;
    return value(db, sql);
}

Action newSlipSave() {
    Action a;
    a.name = "a new slip's save";
    a.quiet = {kSaved};
    a.prepare = [] { return std::make_shared<SlipWorld>(false); };
    a.home = [](void* p) { return slipWorld(p).w->home.path(); };
    a.act = [](void* p) {
        mainwindow::TMIRUSOKA& w = slipWorld(p).window();
        w.NAME1->setText(QStringLiteral("新しい顧客"));
        w.SG1->setCells(2, 1, QStringLiteral("品物"));
        w.SG1->setCells(5, 1, QStringLiteral("2"));
        w.SG1->setCells(7, 1, QStringLiteral("1500"));
        w.EDIT_FLG = true;
        w.SpeedButton5Click();
    };
    a.check = [](void* p, const Said& said, const std::string& when) {
        SlipWorld& s = slipWorld(p);
        const QString stored = afterwards(
            s.db,
            "SELECT COUNT(*) || '/' || IFNULL(MAX(name1), '') || '/' || IFNULL(MAX(zeinuki), '') FROM kvo1",
            when);
        const QString lines = value(s.db, "SELECT COUNT(*) FROM kvo2");
        if (said.says(kSaved)) {
            EXPECT_EQ(stored, "1/新しい顧客/3000") << when;
            EXPECT_EQ(lines, "1") << when;
            EXPECT_EQ(s.window().Bangou->text(), value(s.db, "SELECT num FROM kvo1")) << when;
        } else {
            EXPECT_EQ(stored, "0//") << when;
            EXPECT_EQ(lines, "0") << when;
            EXPECT_TRUE(s.window().SINKI_FLG) << when;
            EXPECT_EQ(s.window().NAME1->text(), "新しい顧客") << when;
        }
    };
    return a;
}

Action saveOverASlip() {
    Action a;
    a.name = "a save over a stored slip";
    a.quiet = {QStringLiteral("上書きしますか？"), kSaved};
    a.answers = {6};
    a.prepare = [] { return std::make_shared<SlipWorld>(true); };
    a.home = [](void* p) { return slipWorld(p).w->home.path(); };
    a.act = [](void* p) {
        mainwindow::TMIRUSOKA& w = slipWorld(p).window();
        w.SG1->setCells(7, 1, QStringLiteral("2000"));
        w.EDIT_FLG = true;
        w.SpeedButton5Click();
    };
    a.check = [](void* p, const Said& said, const std::string& when) {
        SlipWorld& s = slipWorld(p);
        const QString stored = afterwards(s.db, "SELECT group_concat(num || ':' || zeinuki) FROM kvo1", when);
        const QString lines = value(s.db, "SELECT group_concat(num || ':' || skin) FROM kvo2");
        if (said.says(kSaved)) {
            EXPECT_EQ(stored, "12:2000") << when;
            EXPECT_EQ(lines, "12:2000") << when;
        } else {
            EXPECT_EQ(stored, "12:1200") << when;
            EXPECT_EQ(lines, "12:1200") << when;
            EXPECT_TRUE(s.window().EDIT_FLG) << when;
        }
    };
    return a;
}

Action slipDelete() {
    Action a;
    a.name = "a slip's delete";
    // The delete takes no lock: its first read of the database is at 2.
    a.quiet = {QStringLiteral("請求№ [ 12 ] 十二\r\n\r\nの『 売上げ伝票 』を削除します。"), kDeleted};
    a.answers = {6};
    a.prepare = [] { return std::make_shared<SlipWorld>(true); };
    a.home = [](void* p) { return slipWorld(p).w->home.path(); };
    a.act = [](void* p) { slipWorld(p).window().SpeedButton44Click(); };
    a.check = [](void* p, const Said& said, const std::string& when) {
        SlipWorld& s = slipWorld(p);
        const QString stored = afterwards(
            s.db, "SELECT (SELECT COUNT(*) FROM kvo1) || '/' || (SELECT COUNT(*) FROM kvo2)", when);
        if (said.says(kDeleted)) {
            EXPECT_EQ(stored, "0/0") << when;
            EXPECT_TRUE(s.window().Bangou->text().isEmpty()) << when;
        } else {
            EXPECT_EQ(stored, "1/1") << when;
            EXPECT_EQ(s.window().Bangou->text(), "12") << when;
        }
    };
    return a;
}

// ------------------------------------------------------------ the customers

const QString kCustomerSaved = QStringLiteral("登録しました。");

Action customerSave() {
    Action a;
    a.name = "a customer's save";
    a.quiet = {QStringLiteral("顧客名 [ 山田商店 ] を登録します。\r\n\r\n課税方法 [ 伝票毎課税 ]\r\n\r\n"
                              "税 処 理 [ 外税 ]\r\n\r\n端数処理 [ 切り捨て ]\r\n\r\n締め日 [ 20 日 ]"),
               kCustomerSaved};
    a.answers = {6};
    a.prepare = [] { return std::make_shared<SlipWorld>(false); };
    a.home = [](void* p) { return slipWorld(p).w->home.path(); };
    a.act = [](void* p) {
        mainwindow::TMIRUSOKA& w = slipWorld(p).window();
        w.NAME1->setText(QStringLiteral("山田商店"));
        w.SIMEBI->setText(QStringLiteral("20"));
        w.SpeedButton50Click();
    };
    a.check = [](void* p, const Said& said, const std::string& when) {
        SlipWorld& s = slipWorld(p);
        const QString stored =
            afterwards(s.db, "SELECT group_concat(kcode || ':' || kname1 || ':' || sime) FROM kokyaku", when);
        if (said.says(kCustomerSaved)) {
            EXPECT_EQ(stored, "999:諸口:31,1001:山田商店:20") << when;
            EXPECT_EQ(s.window().KCODE->text(), "1001") << when;
        } else {
            EXPECT_EQ(stored, "999:諸口:31") << when;
            EXPECT_EQ(s.window().KCODE->text(), "") << when;
        }
    };
    return a;
}

} // namespace

class TheFaultSweep : public ::testing::TestWithParam<Action (*)()> {};

TEST_P(TheFaultSweep, KeepsWhatWasSaidAndNamesTheCause) {
    sweep(GetParam()());
}

INSTANTIATE_TEST_SUITE_P(Actions, TheFaultSweep,
                         ::testing::Values(&newSlipSave, &saveOverASlip, &slipDelete, &customerSave),
                         [](const ::testing::TestParamInfo<Action (*)()>& info) {
                             const Action a = info.param();
                             return testing_support::testNameOf(a.name);
                         });
