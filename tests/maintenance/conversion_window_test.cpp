// The conversion window over the real main window: old slips and estimates
// read into the slip and converted in bulk, old settings and parts lists
// taken over, and the data moved into a shared folder.
#include "app/conversion_link.h"
#include "app/program_windows.h"
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "first_failure.h"
#include "lookup/fake_slip_window.h"
#include "maintenance/shown_window.h"
#include "maintenance/tfshell.h"
#include "mainwindow/window_fixture.h"
#include "platform/file_faults.h"
#include "platform/look.h"
#include "platform/settings_read.h"
#include "platform/text_codec.h"
#include "store/sqlite_db.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>

using maintenance::TFSHELL;
using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;
using window_fixture::StartedWindow;
using window_fixture::value;

namespace {

QString fixtures() {
    return QStringLiteral(MIRUSOKA_FIXTURES "/old-edition");
}

// The conversion window over the started main window, activated.
struct Converting {
    StartedWindow& w;
    app::MainSlipImport target{*w.w};
    std::unique_ptr<TFSHELL> s;
    explicit Converting(StartedWindow& window) : w(window) {
        s = std::make_unique<TFSHELL>(*w.w, target);
        s->show();
        s->FormActivate();
    }
    TFSHELL* operator->() const { return s.get(); }
    void pick(const QString& folder, const QStringList& names) {
        s->selectFolder(folder);
        s->selectFiles(names);
    }
};

// An old invoice slip file of the given customer and one line, dated by
// default in the years of the older generation, when the rate was 5 %.
QByteArray oldSlip(const QString& name1, const QString& name2, const QString& zip, const QString& item,
                   const QString& date = "2013/04/01", const QString& quantity = "2",
                   const QString& price = "1000") {
    QStringList lines{name1, "住所", "", zip, date, name2, "件名＞" + item, "様", "", "0", "", "", ""};
    lines << "1,," + item + ",,," + quantity + ",個," + price + ",,,,";
    return cp932Lines(lines);
}

// ---------------------------------------------------------------- the list of files

// A folder that could not be listed, or a file in it that could not be
// looked at, is no folder without files: nothing is offered, and why is
// said.
TEST(FileList, AListingThatCannotTellListsNothingAndSaysWhy) {
    StartedWindow w;
    Converting c(w);
    for (const platform::FileOp failing : {platform::FileOp::List, platform::FileOp::Look})
        for (const int error : {EIO, EACCES, EPERM}) {
            SCOPED_TRACE(std::to_string(int(failing)) + " " + std::to_string(error));
            c.pick(fixtures(), {});
            ASSERT_TRUE(c->listedFiles().contains("slip.419"));
            const QString listed = c->listedFolder();
            platform::setFileFaultHook([failing, error](platform::FileOp op) {
                return op == failing && (op == platform::FileOp::List || platform::faultName() == "slip.419")
                           ? error
                           : 0;
            });
            const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
            ScriptedDialogs dialogs({6});
            c->selectFolder(fixtures());
            EXPECT_EQ(c->listedFiles(), QStringList());
            const QString what = failing == platform::FileOp::List ? "フォルダ [ " + listed + " ]"
                                                                   : "[ " + listed + "/slip.419 ]";
            EXPECT_EQ(dialogs.messages(),
                      QStringList{platform::cannotTellLine(what, platform::errnoWords(error))});
        }
}

// ---------------------------------------------------------------- one file into the slip

TEST(ReadOne, AnOldSlipFillsTheSlipUnchanged) {
    StartedWindow w;
    ScriptedDialogs dialogs({6});
    Converting c(w);
    c.pick(fixtures(), {"slip.419"});
    c->readOneSlip();
    EXPECT_EQ(dialogs.messages(),
              QStringList{"現在表示している伝票データはクリアされます。\r\n\r\n読み込みますか？"});
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(c->MITUMORI_FLG);
    EXPECT_EQ(w->NAME1->text(), "ルメリア商会");
    EXPECT_EQ(w->NAME2->text(), "営業部");
    EXPECT_EQ(w->YUBIN->text(), "100-0001");
    EXPECT_EQ(w->TITLE->text(), "事務所改装工事");
    EXPECT_EQ(w->KEISYOU->currentText(), "御中");
    EXPECT_EQ(w->Tanto->currentText(), "山田");
    EXPECT_EQ(w->OLD_NUM->text(), "A-17");
    EXPECT_EQ(w->DTP1->date(), QDate(2013, 10, 15));
    EXPECT_TRUE(w->UTIZEI->isChecked());
    EXPECT_EQ(w->SG1->cells(0, 1), "1");
    EXPECT_EQ(w->SG1->cells(2, 2), "取付, 調整");
    // The amounts are computed: 12 × 1,200.
    EXPECT_EQ(w->SG1->cells(9, 1).remove(','), "14400");
    EXPECT_EQ(w->SG1->Row(), 1);
    EXPECT_TRUE(w->SINKI_FLG);
    EXPECT_FALSE(w->EDIT_FLG);
}

TEST(ReadOne, TheSelectionIsCheckedFirst) {
    StartedWindow w;
    struct Case {
        QStringList selected;
        QString notice;
    };
    for (const Case& k :
         {Case{{}, "ファイルの選択がありません。"},
          Case{{"slip.419", "slip.321"}, "ファイルの選択は１件にしてください。"},
          Case{{"estimate.115"}, "選択されたファイルは『 MIRUSOKA請求書 』のファイルではありません。"}}) {
        ScriptedDialogs dialogs({6});
        Converting c(w);
        c.pick(fixtures(), k.selected);
        c->readOneSlip();
        EXPECT_EQ(dialogs.messages(), QStringList{k.notice});
        EXPECT_TRUE(c->isVisible());
    }
}

TEST(ReadOne, AnUnreadableDateIsToldAndTheDateKept) {
    StartedWindow w;
    TempFolder dir;
    writeBytes(dir.file("bad.321"), cp932Lines({"名", "", "", "", "2020-13-45", "", "件名", "", "", "", "",
                                                "", "", "1,,品,,,1,個,100,,,,"}));
    const QDate before = w->DTP1->date();
    ScriptedDialogs dialogs({6, 6});
    Converting c(w);
    c.pick(dir.path(), {"bad.321"});
    c->readOneEstimate();
    EXPECT_EQ(dialogs.messages().at(1), "日付の変換ができませんでした。");
    EXPECT_EQ(w->DTP1->date(), before);
    EXPECT_EQ(w->SG1->cells(2, 1), "品");
    EXPECT_TRUE(c->MITUMORI_FLG);
}

struct EstimateCase {
    const char* what;
    const char* file;
    int slipRounding; // "[HASUU_CHK]=" of the layout settings
    int rateIndex;
    QStringList notices; // after the question
};
void PrintTo(const EstimateCase& c, std::ostream* os) {
    *os << c.what;
}

class ReadEstimate : public ::testing::TestWithParam<EstimateCase> {};

const QString kDiffers = "読み込んだ『 見積データ 』の処理方法が現在の処理方法と異なります。\r\n\r\n";

TEST_P(ReadEstimate, IsLoadedMarkedAndComparedWithTheSlip) {
    const EstimateCase& e = GetParam();
    StartedWindow w([&](const QString& folder) {
        writeBytes(folder + "PRINT.ixi", cp932Lines({"[HASUU_CHK]=" + QString::number(e.slipRounding)}));
    });
    QList<int> answers{6};
    for (int i = 0; i < e.notices.size(); ++i)
        answers << 6;
    ScriptedDialogs dialogs(answers);
    Converting c(w);
    c.pick(fixtures(), {e.file});
    c->readOneEstimate();
    EXPECT_TRUE(c->MITUMORI_FLG);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(w->ZEI_RITU->currentIndex(), e.rateIndex);
    EXPECT_EQ(dialogs.messages().mid(1), e.notices);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadEstimate,
    ::testing::Values(
        EstimateCase{
            "mode and rounding differ",
            "estimate.115",
            0,
            2,
            {kDiffers +
             "※読み込んだ「見積データ」の処理方法は \r\n\r\n消費税処理 [ 内税 ] \r\n\r\n端数処理 　[ "
             "四捨五入 ] です。"}},
        EstimateCase{
            "only the mode differs",
            "estimate.115",
            2,
            2,
            {kDiffers + "※読み込んだ『 見積データ 』の処理方法は \r\n\r\n消費税処理 [ 内税 ] です。"}},
        // Today's date takes no 5 %: the slip says so, the rate stays for the user to see.
        EstimateCase{
            "an mrs is always five percent",
            "estimate.mrs",
            0,
            0,
            {"税率５％は設定きません。",
             kDiffers + "※読み込んだ『 見積データ 』の処理方法は \r\n\r\n消費税処理 [ 非課税 ] です。"}},
        EstimateCase{"the second kind compares nothing", "estimate.321", 0, 1, {}}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// ---------------------------------------------------------------- in bulk

QString query(const StartedWindow& w, const QString& sql) {
    return value(w->CALL_DB_PATH(), sql);
}

TEST(Bulk, WithCodesOneCustomerPerNameAndPostalCode) {
    StartedWindow w;
    TempFolder dir;
    writeBytes(dir.file("a.419"), oldSlip("山田商店", "本店", "100-0001", "釘"));
    writeBytes(dir.file("b.419"), oldSlip("山田商店", "本店", "100-0001", "板"));
    writeBytes(dir.file("c.419"), oldSlip("山田商店", "本店", "100-0002", "柱"));
    writeBytes(dir.file("note.txt"), "not a slip");
    ScriptedDialogs dialogs({6, 6, 6});
    Converting c(w);
    c.pick(dir.path(), {"a.419", "b.419", "c.419", "note.txt"});
    c->bulkConvert(true);
    EXPECT_EQ(
        dialogs.messages(),
        (QStringList{"選択されたファイルには『 MIRUSOKA請求書 』のファイルではないものが含まれますが\r\n\r\n"
                     "これらのファイルはコンバートの対象外となります。",
                     "現在表示している伝票データはクリアされます。\r\n\r\nコンバートを実行しますか？",
                     "コンバートを終了しました。\r\n\r\n3 / 3 件をコンバートしました。\r\n\r\n0 "
                     "件がコンバートできませんでした。"}));
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(w->CONVERT_FLG);
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kokyaku WHERE kname1='山田商店'"), "2");
    EXPECT_EQ(query(w, "SELECT COUNT(DISTINCT kcode) FROM kvo1"), "2");
    EXPECT_EQ(query(w, "SELECT group_concat(zeiritu) FROM kvo1"), "0,0,0");
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kvo2 WHERE hinmei IN ('釘','板','柱')"), "3");
}

TEST(Bulk, UnderTheSundryCodeNoCustomerIsMadeAndOnlyStoredSlipsCount) {
    StartedWindow w;
    TempFolder dir;
    writeBytes(dir.file("a.321"), oldSlip("佐藤", "", "", "釘"));
    writeBytes(dir.file("b.321"), oldSlip("", "", "", "名無し"));
    const QString customers = query(w, "SELECT COUNT(*) FROM kokyaku");
    ScriptedDialogs dialogs({6, 6});
    Converting c(w);
    c.pick(dir.path(), {"a.321", "b.321"});
    c->bulkConvert(false);
    // The slip without a name has no box of its own: the end says why.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"新たに顧客コードを作らずに『 諸口 』コードでデータをコンバートします。\r\n\r\n"
                           "コンバートを実行しますか？",
                           "コンバートを終了しました。\r\n\r\n1 / 2 件をコンバートしました。\r\n\r\n1 "
                           "件がコンバートできませんでした。\r\n\r\nうち 1 件は顧客名が未入力のため、"
                           "登録できませんでした。"}));
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kokyaku"), customers);
    EXPECT_EQ(query(w, "SELECT group_concat(kcode) FROM kvo1"), "999");
}

// Old slips that cannot be read ask nothing on the way: the end counts
// them and names each with the cause the system gave, once; the others
// are stored.
TEST(Bulk, FilesThatCannotBeReadAreNamedWithTheirCauseAtTheEnd) {
    for (const platform::FileOp op : {platform::FileOp::Open, platform::FileOp::Read}) {
        SCOPED_TRACE(int(op));
        StartedWindow w;
        TempFolder dir;
        writeBytes(dir.file("a.321"), oldSlip("佐藤", "", "", "釘"));
        writeBytes(dir.file("b.321"), oldSlip("鈴木", "", "", "板"));
        writeBytes(dir.file("c.321"), oldSlip("田中", "", "", "柱"));
        const QHash<QString, int> errors{{"a.321", ESTALE}, {"c.321", EIO}};
        platform::setFileFaultHook(
            [&](platform::FileOp at) { return at == op ? errors.value(platform::faultName(), 0) : 0; });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        ScriptedDialogs dialogs({6, 6});
        Converting c(w);
        c.pick(dir.path(), {"a.321", "b.321", "c.321"});
        c->bulkConvert(false);
        const auto unread = [&](const QString& name) {
            return "[ " + dir.file(name) + " ] を読み込めませんでした。\r\n" +
                   platform::errnoWords(errors.value(name));
        };
        EXPECT_EQ(
            dialogs.messages(),
            (QStringList{
                "新たに顧客コードを作らずに『 諸口 』コードでデータをコンバートします。\r\n\r\n"
                "コンバートを実行しますか？",
                "コンバートを終了しました。\r\n\r\n1 / 3 件をコンバートしました。\r\n\r\n2 "
                "件がコンバートできませんでした。\r\n\r\nうち 2 件はファイルを読み込めませんでした。\r\n" +
                    unread("a.321") + "\r\n" + unread("c.321")}));
        EXPECT_EQ(query(w, "SELECT group_concat(name1) FROM kvo1"), "鈴木");
    }
}

// The customers the conversion finds slips' codes in cannot be read (the
// disk full as the engine opens its files): the one notice says the
// engine's cause, and nothing is converted.
TEST(Bulk, CustomersThatCannotBeReadAreSaidWithTheCause) {
    StartedWindow w;
    TempFolder dir;
    writeBytes(dir.file("a.419"), oldSlip("山田商店", "本店", "100-0001", "釘"));
    const QString slips = query(w, "SELECT COUNT(*) FROM kvo1");
    ScriptedDialogs dialogs({6, 6});
    Converting c(w);
    c.pick(dir.path(), {"a.419"});
    platform::setSystemCallHook([failed = false](platform::SystemCall) mutable {
        if (failed) return 0;
        failed = true;
        return ENOSPC;
    });
    c->bulkConvert(true);
    platform::setSystemCallHook({});
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.at(1).startsWith("エラーが発生しました。\r\n\r\n")) << shown.at(1).toStdString();
    EXPECT_TRUE(shown.at(1).contains(platform::errnoWords(ENOSPC))) << shown.at(1).toStdString();
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kvo1"), slips);
}

// Old slips dated from 2019-10-01 cannot take the 5 % rate the conversion
// gives them: none of them asks anything, the others are stored, and the
// end counts them and says why.
class BulkFromOctober2019 : public ::testing::TestWithParam<bool> {};

TEST_P(BulkFromOctober2019, AsksNothingPerSlipAndCountsThemAtTheEnd) {
    const bool withCodes = GetParam();
    StartedWindow w;
    TempFolder dir;
    writeBytes(dir.file("a.419"), oldSlip("旧店", "", "100-0001", "釘", "2013/04/01"));
    writeBytes(dir.file("b.419"), oldSlip("新店", "", "100-0002", "板", "2019/10/01"));
    writeBytes(dir.file("c.321"), oldSlip("前日", "", "", "柱", "2019/09/30"));
    writeBytes(dir.file("d.419"), oldSlip("新店", "", "100-0002", "瓦", "2024/05/31"));
    writeBytes(dir.file("e.321"), oldSlip("", "", "", "名無し", "2013/04/01"));
    ScriptedDialogs dialogs({6});
    Converting c(w);
    c.pick(dir.path(), {"a.419", "b.419", "c.321", "d.419", "e.321"});
    c->bulkConvert(withCodes);
    EXPECT_EQ(dialogs.messages(),
              (QStringList{
                  withCodes ? "現在表示している伝票データはクリアされます。\r\n\r\nコンバートを実行しますか？"
                            : "新たに顧客コードを作らずに『 諸口 』コードでデータをコンバートします。\r\n\r\n"
                              "コンバートを実行しますか？",
                  "コンバートを終了しました。\r\n\r\n2 / 5 件をコンバートしました。\r\n\r\n3 "
                  "件がコンバートできませんでした。\r\n\r\nうち 2 件は伝票の日付が2019年10月1日以降のため、"
                  "税率５％で登録できませんでした。\r\n\r\nうち 1 件は顧客名が未入力のため、"
                  "登録できませんでした。"}));
    EXPECT_FALSE(w->CONVERT_FLG);
    // The day before the new rate still takes 5 %.
    EXPECT_EQ(
        query(w, "SELECT group_concat(name1 || ':' || zeiritu, ',') FROM (SELECT * FROM kvo1 ORDER BY num)"),
        "旧店:0,前日:0");
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kvo2 WHERE hinmei IN ('板','瓦')"), "0");
    // Refused before its customer was registered: no customer without slips.
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kokyaku WHERE kname1='新店'"), "0");

    // Read on its own, the same slip takes its date's rate and is saved as
    // any slip is.
    ScriptedDialogs one({6, 6});
    Converting single(w);
    single.pick(dir.path(), {"d.419"});
    single->readOneSlip();
    EXPECT_EQ(w->ZEI_RITU->currentIndex(), 2);
    w->SpeedButton5Click();
    EXPECT_EQ(one.messages(),
              (QStringList{"現在表示している伝票データはクリアされます。\r\n\r\n読み込みますか？",
                           "『 売上げ伝票 』 を登録しました。"}));
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kvo2 WHERE hinmei = '瓦'"), "1");
}

INSTANTIATE_TEST_SUITE_P(Both, BulkFromOctober2019, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithCodes" : "UnderTheSundryCode"; });

// A slip whose date cannot be read, or whose figures cannot be computed
// (a line's product or the total beyond the money range), would be stored
// with the wrong date or wrong totals: a bulk run stores none of them, asks
// nothing per slip, registers no customer for them, and says why at its
// end. Read on its own, each still shows its box.
class BulkUnstorable : public ::testing::TestWithParam<bool> {};

TEST_P(BulkUnstorable, IsNotStoredAndCountedAtTheEnd) {
    const bool withCodes = GetParam();
    StartedWindow w;
    TempFolder dir;
    writeBytes(dir.file("a.419"), oldSlip("良店", "", "100-0003", "釘"));
    writeBytes(dir.file("b.419"), oldSlip("日付店", "", "100-0004", "板", "2013/13/45"));
    writeBytes(dir.file("c.321"), oldSlip("空日付", "", "", "枠", ""));
    writeBytes(dir.file("d.419"),
               oldSlip("桁店", "", "100-0005", "柱", "2013/04/01", "99999999999", "99999999999"));
    writeBytes(dir.file("e.419"),
               oldSlip("合計店", "", "100-0006", "瓦", "2013/04/01", "1", "900000000000000"));
    const QString customers = query(w, "SELECT COUNT(*) FROM kokyaku");
    ScriptedDialogs dialogs({6});
    Converting c(w);
    c.pick(dir.path(), {"a.419", "b.419", "c.321", "d.419", "e.419"});
    c->bulkConvert(withCodes);
    EXPECT_EQ(
        dialogs.messages(),
        (QStringList{
            withCodes ? "現在表示している伝票データはクリアされます。\r\n\r\nコンバートを実行しますか？"
                      : "新たに顧客コードを作らずに『 諸口 』コードでデータをコンバートします。\r\n\r\n"
                        "コンバートを実行しますか？",
            "コンバートを終了しました。\r\n\r\n1 / 5 件をコンバートしました。\r\n\r\n4 "
            "件がコンバートできませんでした。\r\n\r\nうち 2 件は伝票の日付が読めないため、"
            "登録できませんでした。\r\n\r\nうち 2 件は金額の計算ができないため、登録できませんでした。"}));
    EXPECT_FALSE(w->CONVERT_FLG);
    EXPECT_EQ(query(w, "SELECT group_concat(name1) FROM kvo1"), "良店");
    EXPECT_EQ(query(w, "SELECT group_concat(hinmei) FROM kvo2"), "釘");
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kokyaku"),
              withCodes ? QString::number(customers.toInt() + 1) : customers);
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kokyaku WHERE kname1 IN ('日付店','空日付','桁店','合計店')"),
              "0");

    // Read on its own, each file shows the box it always showed.
    struct Single {
        const char* file;
        QStringList notices; // after the question
    };
    for (const Single& k : {Single{"b.419", {"日付の変換ができませんでした。"}},
                            Single{"d.419", {"桁オーバーです。"}}, Single{"e.419", {"合計金額表示エラー"}}}) {
        ScriptedDialogs one(QList<int>(k.notices.size() + 1, 6));
        Converting single(w);
        single.pick(dir.path(), {k.file});
        single->readOneSlip();
        EXPECT_EQ(one.messages(),
                  QStringList{"現在表示している伝票データはクリアされます。\r\n\r\n読み込みますか？"} +
                      k.notices)
            << k.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, BulkUnstorable, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithCodes" : "UnderTheSundryCode"; });

// A run with codes files every slip under its customer's code. A customer
// the registration refuses leaves the slip without one: it is not filed
// under the sundry code, it counts as not converted. The main window's own
// notice of the failed registration stays.
TEST(Bulk, WithCodesASlipWhoseCustomerCannotBeRegisteredIsNotStored) {
    StartedWindow w([](const QString& folder) {
        store::SqliteDatabase(folder + "Tamv.tvd")
            .execSQL("CREATE TRIGGER refuse BEFORE INSERT ON kokyaku WHEN NEW.kname1='拒否' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    TempFolder dir;
    writeBytes(dir.file("a.419"), oldSlip("拒否", "", "100-0007", "釘"));
    writeBytes(dir.file("b.419"), oldSlip("良店", "", "100-0008", "板"));
    ScriptedDialogs dialogs({6, 6, 6, 6, 6});
    Converting c(w);
    c.pick(dir.path(), {"a.419", "b.419"});
    c->bulkConvert(true);
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"現在表示している伝票データはクリアされます。\r\n\r\nコンバートを実行しますか？",
                           "SQL Error(002)", "顧客登録できませんでした。(K057)", "登録できませんでした。",
                           "コンバートを終了しました。\r\n\r\n1 / 2 件をコンバートしました。\r\n\r\n1 "
                           "件がコンバートできませんでした。"}));
    EXPECT_EQ(query(w, "SELECT group_concat(name1 || ':' || kcode) FROM kvo1"), "良店:1001");
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kvo2 WHERE hinmei='釘'"), "0");
}

// Every file is put into a blanked slip, taxed per slip, before its
// customer is registered: a bulk-taxed slip or customer on screen before the
// run, or a bulk-taxed customer found again, brings no box about bulk
// taxation. The box stays for the user's own registration.
TEST(Bulk, WithCodesABulkTaxedCustomerAsksNothing) {
    StartedWindow w;
    {
        ScriptedDialogs registration({6, 6, 6});
        w->NAME1->setText("一括店");
        w->YUBIN->setText("100-0009");
        w->IKKATU->setCurrentIndex(1);
        w->HIKAZEI->setChecked(true);
        w->SpeedButton50Click();
        EXPECT_EQ(w->KCODE->text(), "1001");
        w->UTIZEI->setChecked(true);
        w->KCODE->clear();
    }
    TempFolder dir;
    writeBytes(dir.file("a.419"), oldSlip("一括店", "", "100-0009", "釘"));
    writeBytes(dir.file("b.419"), oldSlip("新店", "", "100-0010", "板"));
    ScriptedDialogs dialogs({6});
    Converting c(w);
    c.pick(dir.path(), {"a.419", "b.419"});
    c->bulkConvert(true);
    EXPECT_EQ(dialogs.messages().value(1), "コンバートを終了しました。\r\n\r\n2 / 2 件をコンバートしました。"
                                           "\r\n\r\n0 件がコンバートできませんでした。");
    EXPECT_EQ(query(w, "SELECT group_concat(name1 || ':' || kcode) FROM kvo1"), "一括店:1001,新店:1002");
    EXPECT_EQ(query(w, "SELECT ikatu FROM kokyaku WHERE kcode=1002"), "");

    ScriptedDialogs one({6});
    w->IKKATU->setCurrentIndex(1);
    w->KCODE->clear();
    w->SpeedButton50Click();
    EXPECT_EQ(one.messages(), QStringList{"一括消費税の場合は必ず [ 非課税 ] をチェックして下さい。"});
}

TEST(Bulk, ConvertingTwiceStoresEverySlipTwice) {
    StartedWindow w;
    TempFolder dir;
    writeBytes(dir.file("a.419"), oldSlip("二度", "", "", "品"));
    for (int round = 0; round < 2; ++round) {
        ScriptedDialogs dialogs({6, 6});
        Converting c(w);
        c.pick(dir.path(), {"a.419"});
        c->bulkConvert(false);
    }
    EXPECT_EQ(query(w, "SELECT COUNT(*) FROM kvo1 WHERE name1='二度'"), "2");
}

TEST(Bulk, NothingSelectedOrNothingValid) {
    StartedWindow w;
    TempFolder dir;
    writeBytes(dir.file("x.txt"), "x");
    ScriptedDialogs dialogs({6, 6});
    Converting c(w);
    c.pick(dir.path(), {});
    c->bulkConvert(true);
    c.pick(dir.path(), {"x.txt"});
    c->bulkConvert(true);
    EXPECT_EQ(dialogs.messages(), (QStringList{"ファイルの選択がありません。",
                                               "有効な選択ファイルがありません。\r\n\r\n戻ります。"}));
    EXPECT_TRUE(c->isVisible());
}

// ---------------------------------------------------------------- settings and parts lists

// A settings folder whose database lies in a shared folder, the parts too.
struct SharedFolder {
    TempFolder share;
    std::function<void(const QString&)> prepare() {
        return [this](const QString& folder) {
            window_fixture::createCurrentSchema(share.file("Tamv.tvd"));
            writeBytes(folder + "NETWORK.ixi",
                       cp932Lines({"[NETWORK]=" + share.file("Tamv.tvd"), "[BUHIN_PATH]=" + share.path()}));
        };
    }
};

TEST(SettingsConversion, SettingsComeIntoThisInstallationUnderTheProgramsNames) {
    SharedFolder shared;
    StartedWindow w(shared.prepare());
    TempFolder old;
    writeBytes(old.file("print.ini"), cp932Lines({"[社名]=旧社名"}));
    writeBytes(old.file("KEIJO.PRN"), "keijo");
    writeBytes(old.file("tanto.lst"), cp932Lines({"山田"}));
    writeBytes(old.file("mine.INI"), "mine");
    writeBytes(old.file("DIRS.INI"), "dirs");
    ScriptedDialogs dialogs({6, 6, 6});
    Converting c(w);
    c.pick(old.path(), {"print.ini", "KEIJO.PRN", "tanto.lst", "mine.INI", "DIRS.INI"});
    c->settingsConvert();
    EXPECT_EQ(
        dialogs.messages(),
        (QStringList{
            "選択されたファイルには『 MIRUSOKA請求書 』の設定ファイルではないものが含まれますが\r\n\r\n"
            "これらのファイルはコンバートの対象外となります。",
            "各種設定をコンバートします。\r\n\r\nコンバートを実行しますか？", "コンバートを終了しました。"}));
    EXPECT_EQ(readBytes(w.folder + "PRINT.ixi"), cp932Lines({"[社名]=旧社名"}));
    EXPECT_EQ(readBytes(w.folder + "KEIJO.PRN"), "keijo");
    EXPECT_EQ(readBytes(w.folder + "Tanto.LST"), cp932Lines({"山田"}));
    EXPECT_EQ(readBytes(w.folder + "mine.ixi"), "mine");
    EXPECT_FALSE(QFileInfo::exists(w.folder + "DIRS.ixi"));
    EXPECT_FALSE(QFileInfo::exists(w.folder + "print.ixi"));
    EXPECT_FALSE(QFileInfo::exists(shared.share.file("PRINT.ixi")));
    EXPECT_FALSE(c->isVisible());
}

// The old proxy file holds a password: converted, only its owner reads it,
// as when the proxy dialog writes it; the other settings files as usual.
TEST(SettingsConversion, AConvertedProxyFileIsItsOwnersOnly) {
    StartedWindow w;
    TempFolder old;
    writeBytes(old.file("PROXY.INI"), cp932Lines({"[URL]=proxy.example", "[PASSWORD]=secret"}));
    writeBytes(old.file("PRINT.INI"), cp932Lines({"[社名]=旧社名"}));
    QFile::setPermissions(old.file("PROXY.INI"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ScriptedDialogs dialogs({6, 6});
    Converting c(w);
    c.pick(old.path(), {"PROXY.INI", "PRINT.INI"});
    c->settingsConvert();
    EXPECT_EQ(readBytes(w.folder + "PROXY.ixi"), cp932Lines({"[URL]=proxy.example", "[PASSWORD]=secret"}));
    EXPECT_EQ(testing_support::fileMode(w.folder + "PROXY.ixi"), 0600);
}

// A source that is there but could not be read is said so, with why; one
// that is gone is said not found. Neither is copied, and the others are.
TEST(SettingsConversion, ASourceThatCouldNotBeReadIsSaidWithItsCause) {
    StartedWindow w;
    const QByteArray print = readBytes(w.folder + "PRINT.ixi");
    for (const int error : {EIO, EACCES, EPERM, ESTALE, ENOENT}) {
        SCOPED_TRACE(error);
        TempFolder old;
        writeBytes(old.file("print.ini"), cp932Lines({"[社名]=旧社名"}));
        writeBytes(old.file("KEIJO.PRN"), "keijo");
        ScriptedDialogs dialogs({6, 6, 6});
        Converting c(w);
        c.pick(old.path(), {"print.ini", "KEIJO.PRN"});
        if (error == ENOENT) {
            QFile::remove(old.file("print.ini"));
            c->settingsConvert();
        } else {
            const testing_support::FirstOperationOnFails fails("print.ini", platform::FileOp::Open, error);
            c->settingsConvert();
            EXPECT_TRUE(fails.failed());
        }
        const QString said = error == ENOENT
                                 ? "[ PRINT.ixi ] はファイルが見つかりませんでした。"
                                 : "[ " + old.file("print.ini") + " ] を読み込めませんでした。\r\n" +
                                       platform::errnoWords(error);
        EXPECT_EQ(dialogs.messages(),
                  (QStringList{"各種設定をコンバートします。\r\n\r\nコンバートを実行しますか？", said,
                               "コンバートを終了しました。"}));
        EXPECT_EQ(readBytes(w.folder + "PRINT.ixi"), print);
        EXPECT_EQ(readBytes(w.folder + "KEIJO.PRN"), "keijo");
        QFile::remove(w.folder + "KEIJO.PRN");
    }
}

// One failed open or read of "FSHELL.ixi" or "NETWORK.ixi" as the window
// opens, every later one good: the person is told once why; the window's
// file keeps its bytes at the close, and nothing works on parts lists in a
// place that was not read. An interrupted read is made again and reads
// well; an interrupted open is a read that failed.
TEST(ConversionSettings, AFailedReadAsTheWindowOpensIsSaidOnceAndNothingStandsInForIt) {
    SharedFolder shared;
    TempFolder chosen;
    const QByteArray fshell = cp932Lines({"[WIDTH]=900", "[DIR]=" + chosen.path()});
    StartedWindow w(shared.prepare());
    const QByteArray network = readBytes(w.folder + "NETWORK.ixi");
    TempFolder old;
    writeBytes(old.file("BUMON0.LST"), cp932Lines({"部門一"}));
    for (const char* name : {"FSHELL.ixi", "NETWORK.ixi"})
        for (const platform::FileOp op : {platform::FileOp::Open, platform::FileOp::Read})
            for (const int error : {EIO, EACCES, EPERM, ESTALE, EINTR}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(int(op)) + " " + std::to_string(error));
                writeBytes(w.folder + "FSHELL.ixi", fshell);
                const bool readWell = error == EINTR && op == platform::FileOp::Read;
                const bool fshellFailed = !readWell && QString(name) == "FSHELL.ixi";
                const bool networkFailed = !readWell && QString(name) == "NETWORK.ixi";
                // The notice of the read, then the parts conversion's two
                // questions and its end, or the two refusals of the parts
                // commands.
                ScriptedDialogs dialogs(QList<int>(readWell ? 3 : fshellFailed ? 4 : 3, 6));
                std::unique_ptr<Converting> c;
                {
                    const testing_support::FirstOperationOnFails fails(name, op, error);
                    c = std::make_unique<Converting>(w);
                    ASSERT_TRUE(fails.failed());
                }
                QStringList said;
                if (!readWell)
                    said << platform::unreadSettingsNotice(
                        platform::ReadOrigin::failure(w.folder + name, error, platform::errnoWords(error)));
                EXPECT_EQ(dialogs.messages(), said);
                // Read well now, as by any other reader: what the window
                // holds still stood in for the file.
                ASSERT_TRUE(platform::readFileBytes(w.folder + name).found());
                EXPECT_EQ((*c)->SB[1]->text(), networkFailed ? QString() : shared.share.path());
                if (!fshellFailed) EXPECT_EQ((*c)->listedFolder(), QDir::cleanPath(chosen.path()));
                // The parts commands: in no place that was not read.
                c->pick(old.path(), {"BUMON0.LST"});
                (*c)->N4Click();
                if (networkFailed) {
                    said << "設定ファイル [ " + w.folder +
                                "NETWORK.ixi ] を読み込めなかったため、"
                                "部品データの場所が分かりません。\r\n" +
                                platform::errnoWords(error);
                    EXPECT_EQ(dialogs.messages(), said);
                    EXPECT_FALSE(QFileInfo::exists(shared.share.file("BUMON0.LST")));
                    (*c)->PATH2Click();
                    EXPECT_EQ(dialogs.messages(), said + said.mid(said.size() - 1));
                } else {
                    EXPECT_EQ(readBytes(shared.share.file("BUMON0.LST")), cp932Lines({"部門一"}));
                    QFile::remove(shared.share.file("BUMON0.LST"));
                }
                (*c)->close();
                EXPECT_EQ(readBytes(w.folder + "NETWORK.ixi"), network);
                if (fshellFailed)
                    EXPECT_EQ(readBytes(w.folder + "FSHELL.ixi"), fshell);
                else
                    EXPECT_NE(readBytes(w.folder + "FSHELL.ixi"), fshell);
            }
}

TEST(PartsConversion, ListsGoWhereTheCatalogueReadsThem) {
    SharedFolder shared;
    StartedWindow w(shared.prepare());
    TempFolder old;
    writeBytes(old.file("bumon0.lst"), cp932Lines({"部門一"}));
    writeBytes(old.file("BUHIN1_1.LST"), cp932Lines({"1,,品"}));
    writeBytes(old.file("myBUHIN.LST"), "x");
    // What a conversion cut off while writing a list left there since the
    // start, under the program's own temporary name, goes.
    writeBytes(shared.share.file(".~mirusoka-write-cut123"), cp932Lines({"1,,"}));
    ScriptedDialogs dialogs({6, 6, 6});
    Converting c(w);
    c.pick(old.path(), {"bumon0.lst", "BUHIN1_1.LST", "myBUHIN.LST"});
    c->N4Click();
    EXPECT_FALSE(QFileInfo::exists(shared.share.file(".~mirusoka-write-cut123")));
    EXPECT_EQ(dialogs.messages().size(), 3);
    EXPECT_EQ(readBytes(shared.share.file("BUMON0.LST")), cp932Lines({"部門一"}));
    EXPECT_EQ(readBytes(shared.share.file("BUHIN1_1.LST")), cp932Lines({"1,,品"}));
    EXPECT_FALSE(QFileInfo::exists(shared.share.file("myBUHIN.LST")));
    EXPECT_FALSE(QFileInfo::exists(w.folder + "BUMON0.LST"));
}

TEST(PartsConversion, NoToTheSecondQuestionCopiesNothingAndStillCloses) {
    StartedWindow w;
    TempFolder old;
    writeBytes(old.file("BUMON0.LST"), cp932Lines({"部門一"}));
    writeBytes(old.file("BUHIN1.TXT"), "x");
    ScriptedDialogs dialogs({6, 6, 7, 6});
    Converting c(w);
    const QByteArray before = readBytes(w.folder + "BUMON0.LST");
    c.pick(old.path(), {"BUMON0.LST", "BUHIN1.TXT"});
    c->N4Click();
    EXPECT_TRUE(dialogs.messages().first().startsWith("選択されたファイルには『 部品・部門 』"));
    EXPECT_EQ(dialogs.messages().last(), "コンバートを終了しました。");
    EXPECT_EQ(readBytes(w.folder + "BUMON0.LST"), before);
    EXPECT_FALSE(c->isVisible());
}

} // namespace

namespace {

TEST(ConversionButton, OpensTheWindowInPlaceOfTheMainWindowAndAnEstimateMarksTheSlip) {
    StartedWindow w;
    app::ProgramWindows others(*w.w);
    w->show();
    bool mainHidden = false;
    bool seen = false;
    // The window is modal: it is driven once it is up.
    maintenance_fixture::whenShown<TFSHELL>([&](TFSHELL& s) {
        seen = true;
        mainHidden = !w->isVisible();
        s.selectFolder(fixtures());
        s.selectFiles({"estimate.321"});
        s.readOneEstimate();
    });
    ScriptedDialogs dialogs({6});
    w->SpeedButton3Click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(mainHidden);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->EDIT_FLG);
    EXPECT_EQ(w->NAME1->text(), "第二見積");
}

} // namespace

namespace {

TEST(ReadOneLarge, FiftyThousandLinesComeIntoTheSlip) {
    StartedWindow w;
    TempFolder dir;
    QStringList lines{"大きな伝票", "", "", "", "2013/04/01", "", "件名", "", "", "0", "", "", ""};
    for (int i = 1; i <= 50000; ++i)
        lines << QString("%1,,品%1,,,1,個,10,,,,").arg(i);
    writeBytes(dir.file("big.419"), cp932Lines(lines));
    ScriptedDialogs dialogs({6});
    Converting c(w);
    c.pick(dir.path(), {"big.419"});
    QElapsedTimer t;
    t.start();
    c->readOneSlip();
    EXPECT_LT(t.elapsed(), 60000);
    EXPECT_GE(w->SG1->RowCount(), 50001);
    EXPECT_EQ(w->SG1->cells(2, 50000), "品50000");
    // Every line computed: its amount, and the slip's total over them all.
    EXPECT_EQ(w->SG1->cells(9, 50000), "10");
    EXPECT_TRUE(w->TOTALKIN->text().contains("500,000")) << w->TOTALKIN->text().toStdString();
}

} // namespace

namespace {

// One row more than a slip takes: the user is told, the slip on screen is
// left as it was and the conversion window stays for another choice.
TEST(ReadOneLarge, OneRowMoreThanTheLimitIsToldAndTheSlipKept) {
    StartedWindow w;
    TempFolder dir;
    QStringList lines{"多すぎる伝票", "", "", "", "2013/04/01", "", "件名", "", "", "0", "", "", ""};
    for (int i = 1; i <= maintenance::kMaxOldSlipRows + 1; ++i)
        lines << QString("%1,,品%1,,,1,個,10,,,,").arg(i);
    writeBytes(dir.file("over.419"), cp932Lines(lines));
    controls::showText(w->NAME1, "画面の伝票");
    ScriptedDialogs dialogs({6, 6});
    Converting c(w);
    c.pick(dir.path(), {"over.419"});
    c->readOneSlip();
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(1),
              "[ " + dir.file("over.419") + " ] は 50,000 行を超えるため読み込めません。");
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(w->NAME1->text(), "画面の伝票");
}

} // namespace
