#include "fault_sweep.h"

#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "platform/text_file.h"
#include "store/slip_record.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;
using window_fixture::value;

namespace fault_sweep {

namespace {

bool onlyReads(platform::FileOp op) {
    using platform::FileOp;
    return op == FileOp::Look || op == FileOp::Read || op == FileOp::List || op == FileOp::Open ||
           op == FileOp::OpenFolder;
}
bool onlyReads(platform::SystemCall call) {
    using platform::SystemCall;
    return call == SystemCall::Look || call == SystemCall::Read || call == SystemCall::Close;
}

} // namespace

CountedOperations::CountedOperations(long failAt, int error) : failAt_(failAt), error_(error) {
    platform::setFileFaultHook([this](platform::FileOp op) { return next({onlyReads(op), false}); });
    platform::setSystemCallHook([this](platform::SystemCall call) {
        using platform::SystemCall;
        const bool locks = call == SystemCall::Lock;
        const bool alike = call == SystemCall::Read || call == SystemCall::Write ||
                           call == SystemCall::Look || call == SystemCall::Close ||
                           call == SystemCall::Unlock || locks;
        const int apart = call == SystemCall::Write ? ENOSPC : locks ? EACCES : 0;
        return next({onlyReads(call), alike, alike, apart});
    });
}

CountedOperations::~CountedOperations() {
    platform::setFileFaultHook({});
    platform::setSystemCallHook({});
}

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

const std::vector<int>& errors() {
    static const std::vector<int> list{EIO, ENOSPC, EMFILE, ESTALE, EACCES};
    return list;
}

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
    QStringList quiet = a.quiet;
    if (a.quietOf) quiet += a.quietOf(world.get());
    QStringList notices;
    for (const QString& notice : std::as_const(said.notices))
        if (!quiet.contains(notice) && !(a.quietShape && a.quietShape(notice))) notices << notice;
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

std::vector<Run> runsOf(const std::vector<Operation>& seen, const std::vector<long>& ks) {
    const std::vector<int>& all = errors();
    std::vector<Run> runs;
    // Where errors are answered alike, the next of them to take, by the
    // error told apart there.
    std::map<int, size_t> turn;
    for (const long k : ks) {
        const Operation& op = seen[size_t(k - 1)];
        if (!op.alike) {
            for (const int e : all)
                runs.push_back({k, e});
            continue;
        }
        std::vector<int> rest;
        for (const int e : all)
            if (e != op.toldApart) rest.push_back(e);
        if (op.toldApart != 0) runs.push_back({k, op.toldApart});
        runs.push_back({k, rest[turn[op.toldApart]++ % rest.size()]});
    }
    // Error by error, as the sweep stops an error at the first run whose
    // checks fail.
    const auto rank = [&](int error) { return std::find(all.begin(), all.end(), error) - all.begin(); };
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const Run& a, const Run& b) { return rank(a.error) < rank(b.error); });
    return runs;
}

// The whole sweep of one action; prints its operations, runs and time,
// which tell what the sweep costs the suite.
void sweep(const Action& a) {
    const Clock::time_point start = Clock::now();
    const RunResult counting = runOnce(a, 0, 0);
    ASSERT_FALSE(::testing::Test::HasFailure()) << a.name << " fails with nothing failed";
    const std::vector<long> ks = a.toFail ? a.toFail(counting.seen) : operationsToFail(counting.seen);
    long runs = 1;
    // After a run that failed a check, the sweep goes on with the next
    // error: the same fault at the following k says nothing new.
    const auto checksFailed = [] {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    int brokenWith = 0;
    for (const Run& run : runsOf(counting.seen, ks)) {
        if (run.error == brokenWith) continue;
        if (std::any_of(a.known.begin(), a.known.end(), [&](const Known& f) {
                return f.k == run.k && (f.error == 0 || f.error == run.error);
            }))
            continue;
        const int before = checksFailed();
        runOnce(a, run.k, run.error);
        ++runs;
        if (checksFailed() != before) brokenWith = run.error;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("fault sweep: %s: %zu operations, %ld runs, %.1f s\n", a.name, counting.seen.size(), runs,
                seconds);
    std::fflush(stdout);
}

extern const QString kSaved = QStringLiteral("『 売上げ伝票 』 を登録しました。");
extern const QString kDeleted = QStringLiteral("削除しました。");

void storeSlip(store::SqliteDatabase& db, int num, int kcode, const QString& name, int amount) {
    store::SlipToSave s;
    s.header.date = 44972;
    s.header.kcode = kcode;
    s.header.name1 = name;
    s.header.zeiritu = QStringLiteral("2");
    store::SlipLineCells c;
    c[1] = QStringLiteral("品");
    c[4] = QStringLiteral("1");
    c[6] = c[8] = QString::number(amount);
    s.lines.append(c);
    s.header.zeinuki = slip::moneyFromWhole(amount);
    ASSERT_TRUE(store::saveSlip(db, s, false, num).saved);
}

SlipWorld::SlipWorld(bool stored) {
    w = std::make_unique<StartedWindow>([stored](const QString& folder) {
        platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
        if (!stored) return;
        store::SqliteDatabase file(folder + "Tamv.tvd");
        storeSlip(file, 12, 999, QStringLiteral("十二"), 1200);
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

SlipWorld& slipWorld(void* p) {
    return *static_cast<SlipWorld*>(p);
}

// The database whole, and the query's answer.
QString afterwards(const QString& db, const QString& sql, const std::string& when) {
    EXPECT_EQ(value(db, "PRAGMA integrity_check"), "ok") << when;
    return value(db, sql);
}

} // namespace fault_sweep
