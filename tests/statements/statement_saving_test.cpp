// A statement read while another installation, a process of its own, saves
// a slip of the customer again and again: the boxes always add up to the
// rows shown under them.
#include "lookup/fake_slip_window.h"
#include "statement_fixture.h"
#include "statements/statement.h"
#include "test_support.h"

#include <QProcess>

using lookup_fixture::FakeSlipWindow;
using statement_fixture::day;
using testing_support::ScriptedDialogs;

namespace {

slip::Money lineSum(const statements::Statement& s) {
    slip::Money sum = 0;
    for (const statements::StatementRow& r : s.rows) {
        if (r.kind != statements::RowKind::Line) continue;
        QString text = r.cells[statements::kAmount];
        text.remove(QLatin1Char(','));
        sum += slip::moneyFromText(text).value_or(0);
    }
    return sum;
}

TEST(StatementWhileSaving, SumsAndRowsComeFromOneStateOfTheDatabase) {
    ScriptedDialogs dialogs;
    FakeSlipWindow main;
    statement_fixture::addCustomer(*main.db, statement_fixture::Customer{});
    const int may = day(2020, 5, 12);
    statement_fixture::addSlip(*main.db, statement_fixture::taxedSlip(1, may, {500, 700}));
    statement_fixture::addSlip(*main.db, statement_fixture::taxedSlip(2, may, {1000}));

    QProcess saver;
    saver.start(SLIP_RESAVER, {main.dbPath(), "2", "1001", QString::number(may), QString::number(100000)});
    ASSERT_TRUE(testing_support::started(saver, 10000));
    // Loads only count once the other side saves.
    ASSERT_TRUE(saver.waitForReadyRead(10000));

    store::QueryHelper q([&main] { return main.db.get(); }, QStringLiteral("KVO"));
    statements::PeriodChoice may2020;
    may2020.fiscalStart = QDate(2020, 4, 1);
    may2020.month = 5;
    int loads = 0, differing = 0;
    QSet<qint64> netsSeen;
    for (; loads < 500 && !testing_support::finish(saver, 0); ++loads) {
        const statements::LoadResult r =
            statements::loadStatement(q, "1001", QString(), may2020, statements::RowLayout());
        ASSERT_EQ(r.status, statements::LoadStatus::Loaded) << dialogs.shown().join('|').toStdString();
        netsSeen.insert(r.statement.sums.zeinuki);
        if (lineSum(r.statement) != r.statement.sums.zeinuki) ++differing;
    }
    const bool stillSaving = !testing_support::finish(saver, 0);
    testing_support::stop(saver);
    ASSERT_TRUE(stillSaving) << saver.readAllStandardError().toStdString();
    EXPECT_EQ(differing, 0) << "of " << loads << " loads";
    // Both versions of the slip were seen: the loads ran between the saves.
    EXPECT_GE(netsSeen.size(), 2);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join('|').toStdString();
}

} // namespace
