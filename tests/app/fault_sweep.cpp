#include "fault_sweep.h"

#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/open_folder.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "store/slip_record.h"
#include "store/sqlite_db.h"
#include "test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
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

std::string describe(const Operation& op) {
    static const char* const door[] = {"create", "write", "rename", "removal", "truncation",
                                       "look",   "open",  "read",   "listing", "folder's open",
                                       "lock",   "sync",  "touch"};
    static const char* const engine[] = {"open",    "read",  "write",       "sync", "truncation", "look",
                                         "removal", "close", "folder made", "lock", "unlock"};
    std::string words = op.engine ? std::string("the engine's ") + engine[op.call]
                                  : std::string("the door's ") + door[op.call];
    if (!op.name.isEmpty()) words += " of " + op.name.toStdString();
    return words;
}

CountedOperations::CountedOperations(long failAt, int error) : failAt_(failAt), error_(error) {
    // Another thread is let through before anything of this is touched: it
    // may still be in a hook of a run that has ended.
    const std::thread::id actor = std::this_thread::get_id();
    platform::setFileFaultHook([this, actor](platform::FileOp op) {
        if (std::this_thread::get_id() != actor) return 0;
        Operation seen{onlyReads(op), false, false, 0, false, int(op), platform::faultName()};
        return next(std::move(seen));
    });
    platform::setSystemCallHook([this, actor](platform::SystemCall call) {
        if (std::this_thread::get_id() != actor) return 0;
        using platform::SystemCall;
        const bool locks = call == SystemCall::Lock;
        const bool alike = call == SystemCall::Read || call == SystemCall::Write ||
                           call == SystemCall::Look || call == SystemCall::Close ||
                           call == SystemCall::Unlock || locks;
        const int apart = call == SystemCall::Write ? ENOSPC : locks ? EACCES : 0;
        return next({onlyReads(call), alike, alike, apart, true, int(call), QString()});
    });
}

CountedOperations::~CountedOperations() {
    platform::setFileFaultHook({});
    platform::setSystemCallHook({});
}

int CountedOperations::next(Operation op) {
    seen_.push_back(std::move(op));
    return long(seen_.size()) == failAt_ ? error_ : 0;
}

std::vector<bool> firstAtItsFile(const std::vector<Operation>& seen) {
    using platform::FileOp;
    std::vector<bool> first(seen.size(), false);
    QSet<QString> met;
    for (size_t i = 0; i < seen.size(); ++i) {
        const Operation& op = seen[i];
        if (op.engine || op.name.isEmpty()) continue;
        if (op.call != int(FileOp::Open) && op.call != int(FileOp::Read)) continue;
        const QString key = QString::number(op.call) + QLatin1Char(':') + op.name;
        if (met.contains(key)) continue;
        met.insert(key);
        first[i] = true;
    }
    return first;
}

std::vector<long> operationsToFail(const std::vector<Operation>& seen) {
    const std::vector<bool> first = firstAtItsFile(seen);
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
            if (length <= 8 || (j - i) % 4 == 0 || j == end - 1 || first[size_t(j)]) ks.push_back(j + 1);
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

bool namesTheCause(const QString& notice, const Operation& failed, int error) {
    QStringList causes;
    // Inside another sentence the words go without their full stop.
    for (QString words : {platform::errnoWords(error), platform::errnoWords(error, true)}) {
        if (words.endsWith(QStringLiteral("。"))) words.chop(1);
        causes << words;
    }
    using platform::SystemCall;
    if (failed.engine && failed.call == int(SystemCall::Lock) && error == EACCES)
        causes << store::describeSqliteError(SQLITE_BUSY);
    if (failed.engine && failed.call == int(SystemCall::Write) && error == ENOSPC)
        causes << store::describeSqliteError(SQLITE_FULL);
    for (const QString& cause : std::as_const(causes))
        if (notice.contains(cause)) return true;
    return false;
}

const std::vector<int>& errors() {
    static const std::vector<int> list{EIO, ENOSPC, EMFILE, ESTALE, EACCES};
    return list;
}

namespace {

// The files under home as snapshot holds them, written in place (a
// database a window holds open keeps its file), those the run added
// removed.
void putBack(const QString& home, const QMap<QString, QByteArray>& snapshot) {
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    QStringList added, folders;
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink())
            folders << path;
        else if (!snapshot.contains(path))
            added << path;
    }
    for (const QString& path : std::as_const(added))
        ASSERT_TRUE(QFile::remove(path)) << path.toStdString();
    // The deepest first: a folder the run made goes once it is empty.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a > b; });
    for (const QString& path : std::as_const(folders))
        QDir().rmdir(path);
    for (auto f = snapshot.begin(); f != snapshot.end(); ++f) {
        QDir().mkpath(QFileInfo(f.key()).path());
        QFile file(f.key());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == f.value()) continue;
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.key().toStdString();
        ASSERT_EQ(file.write(f.value()), f.value().size()) << f.key().toStdString();
    }
}

// The world of one action, made once and put back between runs where the
// action can reset it.
class Worlds {
public:
    explicit Worlds(const Action& a) : a_(a) {}
    void* next() {
        const Clock::time_point start = Clock::now();
        if (world_ && a_.reset) {
            putBack(home_, snapshot_);
            a_.reset(world_.get());
        } else {
            world_.reset();
            world_ = a_.prepare();
            home_ = a_.home(world_.get());
            snapshot_ = filesUnder(home_);
        }
        making += std::chrono::duration<double>(Clock::now() - start).count();
        return world_.get();
    }
    const QMap<QString, QByteArray>& before() const { return snapshot_; }
    const QString& home() const { return home_; }
    double making = 0;

private:
    const Action& a_;
    std::shared_ptr<void> world_;
    QString home_;
    QMap<QString, QByteArray> snapshot_;
};

// Runs the action once with the k-th operation failed with error (k 0:
// none), and checks what every run must keep. clean: the outcome of the
// run where nothing failed.
RunResult runOnce(const Action& a, Worlds& worlds, long k, int error, const RunResult& clean) {
    void* const world = worlds.next();
    const QMap<QString, QByteArray>& before = worlds.before();
    std::string when = std::string(a.name) + ", operation " + std::to_string(k) + " failed with " +
                       (error ? std::strerror(error) : "nothing");
    Said said;
    RunResult result;
    QList<Reply> replies = a.replies;
    if (a.repliesOf) replies += a.repliesOf(world);
    QStringList unexpected;
    const Clock::time_point start = Clock::now();
    {
        const Watchdog watchdog(when, std::chrono::seconds(120));
        // Each question answered by its text; a notice's one button pressed.
        platform::DialogScript::answerByText([&](const platform::DialogRequest& box) -> std::optional<int> {
            if (box.noCaption.isEmpty()) return 6;
            for (const Reply& r : std::as_const(replies))
                if (r.asks(box.message)) return r.answer;
            unexpected << box.message;
            return std::nullopt;
        });
        {
            CountedOperations counted(k, error);
            a.act(world);
            result.seen = counted.seen();
            result.failed = counted.failed();
        }
        for (const platform::DialogRecord& r : platform::DialogScript::records())
            said.notices << r.request.message;
        if (platform::DialogScript::unanswered() > unexpected.size())
            unexpected << QStringLiteral("(a text box)");
        platform::DialogScript::start({});
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const Operation failedOp =
        k > 0 && long(result.seen.size()) >= k ? result.seen[size_t(k - 1)] : Operation{};
    if (k > 0) {
        // A run that never came to its k failed nothing: it tells nothing
        // of the operation it was for.
        EXPECT_TRUE(result.failed) << when << ": the action ended after " << result.seen.size()
                                   << " operations";
        if (result.failed) when += " (" + describe(failedOp) + ")";
    }
    EXPECT_LT(seconds, 20.0) << when;
    // A run that failed an operation of a known fault still checks what
    // became of the data, but not the words (its notices, its questions)
    // or the file the fault is of.
    result.known = result.failed && std::any_of(a.known.begin(), a.known.end(), [&](const Known& f) {
                       return f.engine == failedOp.engine && f.call == failedOp.call &&
                              (f.error == 0 || f.error == error) &&
                              (f.name.isEmpty() || QFileInfo(failedOp.name).fileName() == f.name);
                   });
    if (!result.known) {
        EXPECT_EQ(unexpected, QStringList()) << when << ": a box the action does not expect";
    }

    // (i) what was said became of it.
    result.outcome = a.check(world, said, when);
    // (ii) no file that could not be read or looked at was written over
    // with what stood in for it: it holds its bytes, or, where the run
    // where nothing failed writes it anew, what that run writes it with
    // (what it read, and the action's own change).
    if (k == 0) {
        const QMap<QString, QByteArray> after = filesUnder(worlds.home());
        for (auto it = before.begin(); it != before.end(); ++it)
            if (after.value(it.key()) != it.value())
                result.rewritten.insert(it.key().mid(worlds.home().size()), after.value(it.key()));
    }
    if (result.failed && !result.known && !failedOp.engine && failedOp.reads && !failedOp.name.isEmpty()) {
        const QString name = QFileInfo(failedOp.name).fileName();
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (QFileInfo(it.key()).fileName() != name) continue;
            QFile f(it.key());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << when << ": " << it.key().toStdString() << " is gone";
            const QByteArray now = f.readAll();
            const QString inside = it.key().mid(worlds.home().size());
            if (clean.rewritten.contains(inside) && now == clean.rewritten.value(inside)) continue;
            EXPECT_TRUE(now == it.value())
                << when << ": " << it.key().toStdString()
                << " written over with what the run where nothing failed does not write:\n"
                << platform::fromCp932(now).toStdString() << "\nwhere it held\n"
                << platform::fromCp932(it.value()).toStdString();
        }
    }
    // What the program remembers of a failed read is the run's own.
    for (auto it = before.begin(); it != before.end(); ++it)
        platform::noteRead(it.key(), false);
    // (iii) the notices of the failure name it: one box of them at least
    // (a failed save says first why, then what it did not do); a failure
    // that said nothing left the data as a run where nothing failed.
    QStringList quiet = a.quiet;
    if (a.quietOf) quiet += a.quietOf(world);
    QStringList notices;
    for (const QString& notice : std::as_const(said.notices))
        if (!quiet.contains(notice) && !(a.quietShape && a.quietShape(notice))) notices << notice;
    if (!notices.isEmpty()) {
        EXPECT_TRUE(result.failed) << when
                                   << ": notices where nothing failed: " << notices.join(" / ").toStdString();
        if (result.failed && !result.known) {
            EXPECT_TRUE(std::any_of(notices.begin(), notices.end(),
                                    [&](const QString& n) { return namesTheCause(n, failedOp, error); }))
                << when << ": no notice names the cause: " << notices.join(" / ").toStdString();
        }
    } else if (k > 0) {
        EXPECT_EQ(result.outcome, clean.outcome)
            << when << ": the failure changed what became of the data, and "
            << "nothing said so";
    }
    return result;
}

} // namespace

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

std::vector<Run> partOf(const std::vector<Run>& runs, Part part) {
    std::vector<Run> taken;
    for (size_t i = size_t(part.index); i < runs.size(); i += size_t(part.count))
        taken.push_back(runs[i]);
    return taken;
}

// The whole sweep of one action; prints its operations, runs and time,
// which tell what the sweep costs the suite.
void sweep(const Action& a, Part part) {
    const Clock::time_point start = Clock::now();
    ASSERT_FALSE(a.done.isEmpty()) << a.name << ": no outcome of the action done to check";
    ASSERT_TRUE(part.count >= 1 && part.index >= 0 && part.index < part.count) << a.name;
    Worlds worlds(a);
    RunResult counting = runOnce(a, worlds, 0, 0, RunResult());
    ASSERT_FALSE(::testing::Test::HasFailure()) << a.name << " fails with nothing failed";
    ASSERT_EQ(counting.outcome, a.done) << a.name << ": with nothing failed, the action was not done";
    long runs = 1;
    long known = 0;
    // Counted again in a world put back, as every later run finds it.
    if (a.reset) {
        counting = runOnce(a, worlds, 0, 0, RunResult());
        ASSERT_FALSE(::testing::Test::HasFailure()) << a.name << " fails with nothing failed, put back";
        ASSERT_EQ(counting.outcome, a.done) << a.name << ": with nothing failed, put back, the action was "
                                            << "not done";
        ++runs;
    }
    const std::vector<long> ks = a.toFail ? a.toFail(counting.seen) : operationsToFail(counting.seen);
    // After a run that failed a check, the sweep goes on with the next
    // error: the same fault at the following k says nothing new.
    const auto checksFailed = [] {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    int brokenWith = 0;
    const std::vector<Run> all = runsOf(counting.seen, ks);
    for (const Run& run : partOf(all, part)) {
        if (run.error == brokenWith) continue;
        const int before = checksFailed();
        if (runOnce(a, worlds, run.k, run.error, counting).known) ++known;
        ++runs;
        if (checksFailed() != before) brokenWith = run.error;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("fault sweep: %s, part %d of %d: %zu operations, %ld runs (%ld at a known fault) of %zu, "
                "%.1f s (%.1f s of it making and putting back its world, %.3f s a run)\n",
                a.name, part.index + 1, part.count, counting.seen.size(), runs, known, all.size(), seconds,
                worlds.making, seconds / double(runs));
    std::fflush(stdout);
}

std::string SweepPart::name() const {
    if (part.count == 1) return test;
    return std::string(test) + "_part" + std::to_string(part.index + 1) + "of" + std::to_string(part.count);
}

void PrintTo(const SweepPart& p, std::ostream* os) {
    *os << p.name();
}

std::vector<SweepPart> partsOf(std::initializer_list<Dealt> actions) {
    std::vector<SweepPart> parts;
    for (const Dealt& d : actions)
        for (int i = 0; i < d.parts; ++i)
            parts.push_back({d.test, d.make, {i, d.parts}});
    return parts;
}

Known engineOpenCause() {
    return {true, int(platform::SystemCall::Open), 0,
            "a failed open of the engine's files is said with another error's words or none"};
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

SlipWorld::SlipWorld(bool withSlip) : stored(withSlip) {
    w = std::make_unique<StartedWindow>([withSlip](const QString& folder) {
        platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
        if (!withSlip) return;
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
    reset();
}

void SlipWorld::reset() {
    const ScriptedDialogs none;
    mainwindow::TMIRUSOKA& window = *w->w;
    window.EDIT_FLG = false;
    window.SpeedButton11Click(nullptr);
    window.EDIT_FLG = false;
    if (stored) window.SpeedButton43Click();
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
