// The slips and the customers, each action with one file operation
// failed at a time.
#include "fault_sweep.h"

#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "platform/file_faults.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QLineEdit>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

using window_fixture::value;
using namespace fault_sweep;

namespace {

Action newSlipSave() {
    Action a;
    a.name = "a new slip's save";
    a.known = {engineOpenCause()};
    a.quiet = {kSaved};
    a.prepare = [] { return std::make_shared<SlipWorld>(false); };
    a.reset = [](void* p) { slipWorld(p).reset(); };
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
    // The slip stored with what was typed: its customer, its total, its
    // one line's item, quantity, price and amount.
    a.done = QStringLiteral("1/新しい顧客/3000 品物:2:1500:3000");
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
        SlipWorld& s = slipWorld(p);
        const QString stored = afterwards(
            s.db,
            "SELECT COUNT(*) || '/' || IFNULL(MAX(name1), '') || '/' || IFNULL(MAX(zeinuki), '') FROM kvo1",
            when);
        const QString lines = value(
            s.db, "SELECT IFNULL(group_concat(hinmei || ':' || skazu || ':' || tanka || ':' || skin), '') "
                  "FROM kvo2");
        if (said.says(kSaved)) {
            EXPECT_EQ(stored, "1/新しい顧客/3000") << when;
            EXPECT_EQ(lines, "品物:2:1500:3000") << when;
            EXPECT_EQ(s.window().Bangou->text(), value(s.db, "SELECT num FROM kvo1")) << when;
        } else {
            EXPECT_EQ(stored, "0//") << when;
            EXPECT_EQ(lines, "") << when;
            EXPECT_TRUE(s.window().SINKI_FLG) << when;
            EXPECT_EQ(s.window().NAME1->text(), "新しい顧客") << when;
        }
        return stored + " " + lines;
    };
    return a;
}

Action saveOverASlip() {
    Action a;
    a.name = "a save over a stored slip";
    a.known = {engineOpenCause()};
    a.quiet = {QStringLiteral("上書きしますか？"), kSaved};
    a.replies = {{QStringLiteral("上書きしますか？"), 6}};
    a.prepare = [] { return std::make_shared<SlipWorld>(true); };
    a.reset = [](void* p) { slipWorld(p).reset(); };
    a.home = [](void* p) { return slipWorld(p).w->home.path(); };
    a.act = [](void* p) {
        mainwindow::TMIRUSOKA& w = slipWorld(p).window();
        w.SG1->setCells(7, 1, QStringLiteral("2000"));
        w.EDIT_FLG = true;
        w.SpeedButton5Click();
    };
    // The stored slip holds the new price, in its total and its line.
    a.done = QStringLiteral("12:2000 12:2000");
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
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
        return stored + " " + lines;
    };
    return a;
}

Action slipDelete() {
    Action a;
    a.name = "a slip's delete";
    a.known = {engineOpenCause()};
    // The delete takes no lock: its first read of the database is at 2.
    const QString question = QStringLiteral("請求№ [ 12 ] 十二\r\n\r\nの『 売上げ伝票 』を削除します。");
    a.quiet = {question, kDeleted};
    a.replies = {{question, 6}};
    a.prepare = [] { return std::make_shared<SlipWorld>(true); };
    a.reset = [](void* p) { slipWorld(p).reset(); };
    a.home = [](void* p) { return slipWorld(p).w->home.path(); };
    a.act = [](void* p) { slipWorld(p).window().SpeedButton44Click(); };
    // The slip and its line gone.
    a.done = QStringLiteral("0/0");
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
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
        return stored;
    };
    return a;
}

// ------------------------------------------------------------ the customers

const QString kCustomerSaved = QStringLiteral("登録しました。");

Action customerSave() {
    Action a;
    a.name = "a customer's save";
    a.known = {engineOpenCause()};
    const QString question =
        QStringLiteral("顧客名 [ 山田商店 ] を登録します。\r\n\r\n課税方法 [ 伝票毎課税 ]\r\n\r\n"
                       "税 処 理 [ 外税 ]\r\n\r\n端数処理 [ 切り捨て ]\r\n\r\n締め日 [ 20 日 ]");
    a.quiet = {question, kCustomerSaved};
    a.replies = {{question, 6}};
    a.prepare = [] { return std::make_shared<SlipWorld>(false); };
    a.reset = [](void* p) { slipWorld(p).reset(); };
    a.home = [](void* p) { return slipWorld(p).w->home.path(); };
    a.act = [](void* p) {
        mainwindow::TMIRUSOKA& w = slipWorld(p).window();
        w.NAME1->setText(QStringLiteral("山田商店"));
        w.SIMEBI->setText(QStringLiteral("20"));
        w.SpeedButton50Click();
    };
    // The customer stored with the next code, its name and its closing day.
    a.done = QStringLiteral("999:諸口:31,1001:山田商店:20");
    a.check = [](void* p, const Said& said, const std::string& when) -> QString {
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
        return stored;
    };
    return a;
}

} // namespace

// A held lock's renewal and a registration's refresh run on threads of
// their own when the clock says: the sweep counts and fails only the
// acting thread's operations, so that the k-th is the same in every run.
TEST(CountedOperations, AnotherThreadsOperationsAreNeitherCountedNorFailed) {
    const CountedOperations counted(1, EIO);
    bool otherWent = false;
    std::thread([&] { otherWent = platform::fileOpGoesOn(platform::FileOp::Look); }).join();
    EXPECT_TRUE(otherWent);
    EXPECT_TRUE(counted.seen().empty());
    EXPECT_FALSE(platform::fileOpGoesOn(platform::FileOp::Look));
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(counted.seen().size(), 1u);
    EXPECT_TRUE(counted.failed());
}

// Through a long stretch of reads the stride steps over most, but never
// over the first open or read of a file: what the action holds of the file
// comes from it.
TEST(OperationsToFail, TakeTheFirstOpenAndReadOfEachFileInALongStretchOfReads) {
    using platform::FileOp;
    std::vector<Operation> seen;
    const auto door = [](FileOp op, const QString& name) {
        return Operation{true, false, false, 0, false, int(op), name};
    };
    seen.push_back({false, false, false, 0, false, int(FileOp::Write), QStringLiteral("a.ixi")});
    // k 2-14: a folder walked name by name, with one file read between;
    // k 15-22: a file opened and read; k 23-24: reads the door names not.
    for (int i = 0; i < 13; ++i)
        seen.push_back(door(FileOp::Look, QStringLiteral("L%1.LST").arg(i)));
    seen[6] = door(FileOp::Read, QStringLiteral("L5.LST"));
    seen.push_back(door(FileOp::Open, QStringLiteral("SET2.ixi")));
    for (int i = 0; i < 7; ++i)
        seen.push_back(door(FileOp::Read, QStringLiteral("SET2.ixi")));
    seen.push_back(door(FileOp::Read, QString()));
    seen.push_back(door(FileOp::Read, QString()));
    const std::vector<long> ks = operationsToFail(seen);
    // The write; the stride's (every fourth from the stretch's first), the
    // first read of L5.LST, the first open and read of SET2.ixi, and the
    // stretch's last. The later reads of SET2.ixi and the reads the door
    // names not go by the stride.
    const std::vector<long> expected{1, 2, 6, 7, 10, 14, 15, 16, 18, 22, 24};
    EXPECT_EQ(ks, expected);
}

// The parts of a sweep take every run once between them, each part a
// share of every error.
TEST(SweepParts, DealEveryRunToOnePart) {
    std::vector<fault_sweep::Run> runs;
    for (long k = 1; k <= 40; ++k)
        for (const int e : errors())
            runs.push_back({k, e});
    std::vector<std::pair<long, int>> dealt;
    for (int i = 0; i < 6; ++i) {
        const std::vector<fault_sweep::Run> part = partOf(runs, {i, 6});
        EXPECT_GE(part.size(), runs.size() / 6) << i;
        EXPECT_LE(part.size(), runs.size() / 6 + 1) << i;
        for (const fault_sweep::Run& r : part)
            dealt.push_back({r.k, r.error});
    }
    std::vector<std::pair<long, int>> all;
    for (const fault_sweep::Run& r : runs)
        all.push_back({r.k, r.error});
    std::sort(dealt.begin(), dealt.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(dealt, all);
}

class TheFaultSweep : public ::testing::TestWithParam<SweepPart> {};

TEST_P(TheFaultSweep, KeepsWhatWasSaidAndNamesTheCause) {
    sweep(GetParam().make(), GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(Actions, TheFaultSweep,
                         ::testing::ValuesIn(partsOf({{"new_slip_save", &newSlipSave},
                                                      {"save_over_a_slip", &saveOverASlip},
                                                      {"slip_delete", &slipDelete},
                                                      {"customer_save", &customerSave}})),
                         [](const ::testing::TestParamInfo<SweepPart>& info) { return info.param.name(); });
