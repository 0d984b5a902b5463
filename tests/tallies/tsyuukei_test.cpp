// The annual tally window offscreen over a fixture database and the
// stand-in main window: creation and the fiscal year, the tally and the
// year steps, sorts by button and key, the month buttons, the grid's keys
// and the toolbar moves, the search, the geometry file, and the month
// panel with the preview and printing of the receivables sheet.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "fake_printer_wrapper.h"
#include "lookup/fake_slip_window.h"
#include "platform/file_faults.h"
#include "platform/picture_format.h"
#include "platform/printer_wrapper.h"
#include "platform/text_file.h"
#include "store/planted_files.h"
#include "tallies/tsyuukei.h"
#include "tally_fixture.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <memory>

using lookup_fixture::FakeSlipWindow;
using tallies::TSYUUKEI;
using tally_fixture::day;
using testing_support::ScriptedDialogs;

namespace {

// kzan is the balance brought into the year. The 2000 of customer 1002 turns April sales of 5500
// into a balance of 7500.
void customer(store::SqliteDatabase& db, int code, const QString& name, const QString& furi,
              qint64 kzan = 0) {
    db.execSQL("INSERT INTO kokyaku(kcode, furi, kname1, keisyou, hasuu, zeisyori, sime, kzan, szan, kaisi, "
               "ikatu, mei_prn) VALUES(?, ?, ?, '様', 0, 0, 31, ?, 0, 0, '', '')",
               {code, furi, name, kzan});
}

// zeikomi already includes zei, and the sales columns show it as it is. The slip's name is a
// filler: the tally is expected to show the names from kokyaku.
void slip(store::SqliteDatabase& db, int num, int date, int code, qint64 zeikomi, qint64 zei) {
    db.execSQL("INSERT INTO kvo1(num, date, kcode, name1, zeikomi, zei) VALUES(?, ?, ?, '名', ?, ?)",
               {num, date, code, zeikomi, zei});
}

// Four customers in the year 2020-04-01 to 2021-03-31, one in 2018's year,
// a group of one parent and one member.
void fixture(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    customer(db, 1001, "山田商店", "ﾔﾏﾀﾞ");
    customer(db, 1002, "鈴木工業", "ｽｽﾞｷ", 2000);
    // The quote in the name would break an SQL text put together by hand, and the search test
    // looks for it.
    customer(db, 1003, "阿部's店", "ｱﾍﾞ");
    customer(db, 1004, "古い客", "ﾌﾙｲ");
    slip(db, 1, day(2020, 4, 10), 1001, 1100, 100);
    slip(db, 2, day(2020, 4, 11), 1002, 5500, 500);
    slip(db, 3, day(2020, 5, 12), 1003, 330, 30);
    slip(db, 4, day(2021, 3, 1), 1001, 220, 20);
    slip(db, 5, day(2018, 6, 1), 1004, 770, 70);
    db.execSQL("CREATE TABLE kvo_group(id integer)");
    db.execSQL("CREATE TABLE kvo_group_sub(parent integer, id integer)");
    db.execSQL("INSERT INTO kvo_group VALUES(1002)");
    db.execSQL("INSERT INTO kvo_group_sub VALUES(1002, 1003)");
}

struct Annual {
    FakeSlipWindow main;
    QStringList events; // "main shown", "preview [sender] pages n"
    std::unique_ptr<TSYUUKEI> w;
    // Borrowed from the window's side and valid while the printer last made exists; null before
    // the factory has run.
    platform::FakePrinterWrapper* printer = nullptr;

    // beforeWindow, when given, acts on the main window's folder before the
    // tally window is made.
    explicit Annual(const std::function<void(const QString&)>& prepare = fixture,
                    const std::function<void(FakeSlipWindow&)>& beforeWindow = nullptr)
        : main(prepare) {
        if (beforeWindow) beforeWindow(main);
        TSYUUKEI::makePrinter = [this] {
            auto p = std::make_unique<platform::FakePrinterWrapper>(QStringList{"office"});
            p->setPdfFileName(main.folder + "printed.pdf");
            printer = p.get();
            return p;
        };
        TSYUUKEI::openPreviewWindow = [this](TSYUUKEI& t) {
            events << "preview " +
                          testing_support::fileLines(main.folder + "PREV_SENDER.ixi")
                              .value_or(QStringList())
                              .join("") +
                          QString(" pages %1").arg(t.PP1().PageCount());
        };
        TSYUUKEI::Neighbours n;
        n.showMainWindow = [this] { events << "main shown"; };
        w = std::make_unique<TSYUUKEI>(main, n);
    }
    // The window is destroyed before the factory is replaced, and the replacement drops the
    // pointer to this fixture that the old factory holds.
    ~Annual() {
        w.reset();
        TSYUUKEI::makePrinter = [] { return std::make_unique<platform::QtPrinterWrapper>(); };
    }
    void open() {
        w->show();
        w->FormActivate();
    }
    // Column col of the customer rows that hold a code.
    QStringList column(int col) const {
        QStringList out;
        for (int r = 2; r < w->rows().size(); ++r)
            if (!w->rows()[r][1].isEmpty()) out << w->rows()[r][col];
        return out;
    }
    QString file(const QString& name) const { return main.folder + name; }
    // Sent straight to the widget and handled before the call returns, so the test needs neither
    // the focus nor an event loop.
    void key(QWidget* to, Qt::Key k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
    }
    QPoint cell() const { return {w->SG1->Col(), w->SG1->Row()}; }
};

TEST(AnnualTallyWindow, CreationOnTheFiscalYear) {
    Annual a;
    ScriptedDialogs none;
    EXPECT_EQ(a.w->windowTitle(), "年間集計");
    EXPECT_EQ(a.w->BEGIN_TXT->text(), "2020年04月01日");
    EXPECT_EQ(a.w->END_TXT->text(), "2021年03月31日");
    // Months take four columns, counted from k = 0 for April: sales at 5 + 4k, tax at 6 + 4k, the
    // balance at 8 + 4k. The last balance is thus column 8 + 4 * 11 = 52.
    EXPECT_EQ(a.w->SG1->ColCount(), 57);
    EXPECT_EQ(a.w->SG1->RowCount(), 28);
    EXPECT_EQ(a.w->SG1->cells(5, 0), "4月売上");
    EXPECT_EQ(a.w->SG1->cells(52, 0), "3月累計");
    EXPECT_EQ(a.w->SG1->cells(3, 1), "【　総　合　計　】");
    // Row numbers begin under the grand total, so the number is the row index less one.
    EXPECT_EQ(a.w->SG1->cells(0, 27), "26");
    EXPECT_EQ(a.w->SG1->colWidth(3), 230);
    EXPECT_EQ(a.w->SG1->colWidth(7), -1);
    EXPECT_EQ(a.w->printMonths->buttons().size(), 12);
    EXPECT_EQ(a.w->printMonths->button(0)->text(), "4月");
    EXPECT_EQ(a.w->printMonths->button(11)->text(), "3月");
    EXPECT_EQ(a.w->statusPanels[1]->text(), platform::statusBarDate(QDate::currentDate()));
    // No tally runs by itself.
    EXPECT_EQ(a.w->SG1->cells(1, 2), "");
    EXPECT_FALSE(a.w->Panel1->isVisibleTo(a.w.get()));
}

// A file another user put beside the database stops the fiscal year's
// read: the one box names the file, and no notice of a year not set
// follows it; the window opens on the year of day 0 all the same.
TEST(AnnualTallyWindow, ARefusedFileBesideTheDatabaseIsTheOneNoticeOfItsOpening) {
    for (const testing_support::RefusedJournal kind : testing_support::refusedJournalKinds()) {
        SCOPED_TRACE(testing::PrintToString(kind));
        QString refused;
        // Set up ahead of the window, because the box appears while the window is being made.
        ScriptedDialogs dialogs({6});
        // The file has to be planted between the making of the database and that of the tally
        // window; planted from prepare it would already meet the main window.
        Annual a(fixture, [&](FakeSlipWindow& main) {
            refused =
                testing_support::refusedReadBox(testing_support::plantRefusedJournal(main.dbPath(), kind));
        });
        EXPECT_EQ(dialogs.shown(), QStringList{"確認|" + refused});
        EXPECT_EQ(a.w->BEGIN_TXT->text(), "");
        EXPECT_EQ(a.w->END_TXT->text(), "");
        testing_support::removeRefusedJournal(a.main.dbPath());
    }
}

TEST(AnnualTallyWindow, FirstCaptionMonthFromGatudoAndAStartNeverSet) {
    {
        Annual a([](const QString& folder) {
            fixture(folder);
            store::SqliteDatabase db(folder + "Tamv.tvd");
            db.execSQL("CREATE TABLE gatudo(gatudo integer)");
            db.execSQL("INSERT INTO gatudo VALUES(1)");
        });
        ScriptedDialogs none;
        // The captions take their first month from gatudo, while the print buttons go on following
        // the fiscal year's start, so the two may differ.
        EXPECT_EQ(a.w->SG1->cells(5, 0), "1月売上");
        EXPECT_EQ(a.w->printMonths->button(0)->text(), "4月");
    }
    Annual a([](const QString& folder) {
        fixture(folder);
        store::SqliteDatabase db(folder + "Tamv.tvd");
        db.execSQL("UPDATE kaisi_date SET date=0");
    });
    ScriptedDialogs dialogs;
    EXPECT_EQ(a.w->BEGIN_TXT->text(), "");
    EXPECT_EQ(a.w->END_TXT->text(), "");
    // Day 0 of the day count is 30 December 1899. The date is kept as it is, but its text is left
    // blank.
    EXPECT_EQ(a.w->DTP_BEGIN, QDate(1899, 12, 30));
    a.open();
    // A tally over such a year must end with no rows and an empty total, not fail.
    a.w->SpeedButton2Click();
    EXPECT_EQ(a.column(1), QStringList());
    EXPECT_EQ(a.w->SG1->cells(5, 1), "");
}

TEST(AnnualTallyWindow, TallyYearStepsAndTotals) {
    Annual a;
    a.open();
    {
        // A script for the tally alone; the block ends it before the one for the year steps is set
        // up.
        ScriptedDialogs none;
        a.w->SpeedButton2Click();
    }
    // By the first month's sales, largest first; the member is coloured.
    EXPECT_EQ(a.column(1), (QStringList{"1002", "1001", "1003"}));
    EXPECT_EQ(a.column(3), (QStringList{"鈴木工業", "山田商店", "阿部's店"}));
    EXPECT_EQ(a.column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(a.w->SG1->cells(5, 2), "5500");
    EXPECT_EQ(a.w->SG1->cells(8, 2), "7500");
    EXPECT_EQ(a.w->SG1->cells(12, 2), "7830"); // the parent holds its member's May
    // The member stays out of the total while its parent's row is there.
    EXPECT_EQ(a.w->SG1->cells(5, 1), "6600");
    // The 330 of member 1003 counts once, although both its own row and its parent's hold it.
    EXPECT_EQ(a.w->SG1->cells(9, 1), "330");
    // The parent's 2000 + 5500 + 330 = 7830 and customer 1001's 1100 + 220 = 1320; the member's
    // own balance is not added again.
    EXPECT_EQ(a.w->SG1->cells(52, 1), QString::number(7830 + 1320));
    EXPECT_EQ(a.cell(), QPoint(5, 2));

    ScriptedDialogs dialogs({6});
    a.w->SpeedButton5Click();
    a.w->SpeedButton5Click();
    EXPECT_EQ(a.w->NENDO_OFS, -2);
    EXPECT_EQ(a.w->BEGIN_TXT->text(), "2018年04月01日");
    EXPECT_EQ(a.w->END_TXT->text(), "2019年03月31日");
    // A year other than the current one is marked by colour. The mark must go when the steps
    // return to the current year, as checked below.
    EXPECT_TRUE(a.w->BEGIN_TXT->styleSheet().contains("#00ff40"));
    EXPECT_EQ(a.column(1), QStringList{"1004"});
    EXPECT_EQ(a.w->SG1->RowCount(), 57);
    a.w->SpeedButton6Click();
    // The year from April 2019 has no slips, and the opening balance of 1002 alone does not bring
    // in a row.
    EXPECT_EQ(a.column(1), QStringList());
    a.w->SpeedButton6Click();
    EXPECT_EQ(a.w->BEGIN_TXT->text(), "2020年04月01日");
    EXPECT_EQ(a.w->BEGIN_TXT->styleSheet(), "");
    EXPECT_EQ(a.column(1).size(), 3);
    // A step beyond the current year is refused with a message, and the offset stays 0 instead of
    // becoming 1.
    a.w->SpeedButton6Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"今年度です。"});
    EXPECT_EQ(a.w->NENDO_OFS, 0);
}

TEST(AnnualTallyWindow, SortsByButtonMenuAndKey) {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // The default locale belongs to the whole process, so the guard restores it however the test
    // ends; otherwise later tests would run under the Japanese one.
    const auto cLocale = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    Annual a;
    ScriptedDialogs none;
    a.open();
    a.w->SpeedButton2Click();
    a.w->SpeedButton9Click();
    // The column shows the first two characters of the reading. In half-width kana the voicing
    // mark is a character of its own, so ｱﾍﾞ is cut to ｱﾍ.
    EXPECT_EQ(a.column(2), (QStringList{"ｱﾍ", "ｽｽ", "ﾔﾏ"}));
    a.w->SpeedButton11Click();
    EXPECT_EQ(a.column(1), (QStringList{"1001", "1002", "1003"}));
    // 金額順 on the last balance column.
    a.w->SG1->setCurrentCell(52, 3);
    a.w->N1->trigger();
    EXPECT_EQ(a.column(1), (QStringList{"1002", "1001", "1003"}));
    EXPECT_EQ(a.cell(), QPoint(52, 2));
    // The hidden menu's keys.
    a.w->F21->trigger();
    EXPECT_EQ(a.column(1), (QStringList{"1003", "1002", "1001"}));
    a.w->F31->trigger();
    EXPECT_EQ(a.column(1), (QStringList{"1001", "1002", "1003"}));
    EXPECT_EQ(a.w->F11->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(a.w->F51->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(a.w->N3->text(), "あいうえお順ソート");
    EXPECT_EQ(a.w->N2->text(), "顧客コード順ソート");
}

TEST(AnnualTallyWindow, MonthButtonsKeysAndToolbarMoves) {
    Annual a;
    ScriptedDialogs none;
    a.open();
    a.w->SpeedButton2Click();
    const struct {
        const char* month;
        int col;
    } months[] = {{"4", 4}, {"5", 12}, {"3", 52}, {"12", 40}};
    for (const auto& m : months) {
        a.w->TUKI_SERC(m.month);
        EXPECT_EQ(a.w->SG1->Col(), m.col) << m.month;
    }
    const int last = a.w->SG1->RowCount() - 1;
    const struct {
        const char* what;
        QPoint from;
        Qt::Key key;
        QPoint to;
    } keys[] = {
        {"Enter on sales: its tax", {9, 3}, Qt::Key_Return, {10, 3}},
        {"Enter on tax: column 4 of the next row", {10, 3}, Qt::Key_Return, {4, 4}},
        {"Enter on the last row's tax: column 51", {10, last}, Qt::Key_Return, {51, last}},
        {"Enter on the last balance", {52, 3}, Qt::Key_Return, {4, 4}},
        {"End: the last row, column 4", {20, 3}, Qt::Key_End, {4, last}},
        {"Home: row 2, column 4", {20, 5}, Qt::Key_Home, {4, 2}},
        {"Home on row 2", {20, 2}, Qt::Key_Home, {4, 2}},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        // Each case sets its own starting cell, so a failure does not carry over into the next
        // one.
        a.w->SG1->setCurrentCell(k.from.x(), k.from.y());
        a.key(a.w->SG1, k.key);
        EXPECT_EQ(a.cell(), k.to);
    }
    const struct {
        const char* what;
        QToolButton* button;
        QPoint from, to;
    } moves[] = {
        {"first row", a.w->SpeedButton7, {9, 6}, {9, 2}},
        {"first row again", a.w->SpeedButton7, {9, 2}, {9, 2}},
        {"last row", a.w->SpeedButton10, {9, 6}, {9, last}},
        {"first column", a.w->SpeedButton60, {9, 6}, {4, 6}},
        {"last column", a.w->SpeedButton61, {9, 6}, {52, 6}},
        {"last column again", a.w->SpeedButton61, {52, 6}, {52, 6}},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        a.w->SG1->setCurrentCell(m.from.x(), m.from.y());
        m.button->click();
        EXPECT_EQ(a.cell(), m.to);
    }
    // The captions and the grand total take no cursor.
    a.w->SG1->setCurrentCell(3, 1);
    // The refused move leaves the cursor where the last toolbar case put it.
    EXPECT_EQ(a.cell(), QPoint(52, 6));
}

TEST(AnnualTallyWindow, SearchFromTheTopAndOnward) {
    Annual a;
    a.open();
    ScriptedDialogs dialogs({6, 6});
    a.w->SpeedButton2Click();
    a.w->Edit1->setText("'s");
    a.key(a.w->Edit1, Qt::Key_Return);
    // The hit is in the name column, which takes no cursor, so the cursor goes to column 4 of that
    // row. FIND_COL keeps the true column 3, and the onward search starts from there.
    EXPECT_EQ(a.cell(), QPoint(4, 4));
    EXPECT_EQ(a.w->FIND_COL, 3);
    a.w->Edit1->setText("3");
    // Goes on from the last hit: the 3 in the row number and in code 1003 of the same row lie to
    // its left and are passed over.
    a.w->SpeedButton62Click();
    EXPECT_EQ(a.cell(), QPoint(9, 4)); // 330 in May, after the name
    a.w->SpeedButton62Click();
    EXPECT_EQ(a.cell(), QPoint(10, 4)); // its tax, 30
    a.w->Edit1->setText("鈴木");
    // 鈴木工業 is in row 2, above the last hit, and the onward search does not wrap round. Enter
    // starts from the top again and finds it.
    a.w->SpeedButton62Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"見つかりませんでした。"});
    EXPECT_EQ(a.w->FIND_COL, -2);
    a.key(a.w->Edit1, Qt::Key_Return);
    EXPECT_EQ(a.cell(), QPoint(4, 2));
    // Amounts are held without separators, as 1100, so a text with a comma matches nothing.
    a.w->Edit1->setText("1,100");
    a.key(a.w->Edit1, Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().size(), 2);
    // An empty search text does nothing: the count of messages stays at 2.
    a.w->Edit1->clear();
    a.key(a.w->Edit1, Qt::Key_Return);
    EXPECT_EQ(dialogs.messages().size(), 2);
}

TEST(AnnualTallyWindow, GeometryFileAtCloseAndGarbageRead) {
    {
        Annual a;
        ScriptedDialogs none;
        // Closed before its activation, the window leaves no geometry file but still brings back
        // the main window.
        a.w->close();
        EXPECT_FALSE(QFile::exists(a.file("NENKAN.ixi")));
        EXPECT_EQ(a.events, QStringList{"main shown"});
    }
    Annual a([](const QString& folder) {
        fixture(folder);
        testing_support::writeBytes(
            folder + "NENKAN.ixi",
            "[TOP]=abc\r\n[LEFT]=\xff\xfe\r\n[WIDTH]=-5\r\n[HEIGHT]=x\r\n\x01\x02garbage");
    });
    ScriptedDialogs none;
    // Values that are no numbers count 0; the design size stays, held to
    // the work area (frame included).
    EXPECT_EQ(a.w->y(), 0);
    const int frame = controls::frameExtent(a.w.get()).width();
    // The frame counts towards the limit, so on a narrow screen the client width is the work area
    // less the frame and not the full 1024.
    EXPECT_EQ(a.w->width() + frame, std::min(1024 + frame, controls::workAreaSize().width()));
    a.open();
    a.w->close();
    // The close replaces the garbage with six lines in a fixed order, the grid's size last.
    const QStringList lines = testing_support::fileLines(a.file("NENKAN.ixi")).value();
    ASSERT_EQ(lines.size(), 6);
    const QStringList keys = {"[TOP]=", "[LEFT]=", "[WIDTH]=", "[HEIGHT]=", "[SG_WIDTH]=", "[SG_HEIGHT]="};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith(keys[i])) << lines[i].toStdString();
    EXPECT_EQ(lines[5], "[SG_HEIGHT]=" + QString::number(a.w->SG1->height()));
}

// The grid's height comes from the read that placed the window: a later
// read of "NENKAN.ixi" that fails gives it no default.
TEST(AnnualTallyWindow, TheGridHeightComesFromThePlacesOneRead) {
    const auto gridHeight = [](bool laterReadsFail) {
        int opens = 0;
        platform::setFileFaultHook([&](platform::FileOp op) {
            if (op != platform::FileOp::Open || platform::faultName() != "NENKAN.ixi") return 0;
            // The first open goes through, since it is the one that places the window. The count
            // goes up in either mode, so both runs differ in nothing but the later opens.
            return ++opens > 1 && laterReadsFail ? EIO : 0;
        });
        // The hook refers to the local counter and must not outlive this call, whichever way it
        // ends.
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        Annual a([](const QString& folder) {
            fixture(folder);
            testing_support::writeBytes(folder + "NENKAN.ixi", "[TOP]=0\r\n[LEFT]=0\r\n[WIDTH]=900\r\n"
                                                               "[HEIGHT]=700\r\n[SG_HEIGHT]=240\r\n");
        });
        platform::setFileFaultHook({});
        platform::noteRead(a.file("NENKAN.ixi"), false);
        return a.w->SG1->height();
    };
    const int clean = gridHeight(false);
    EXPECT_EQ(clean, 240);
    // Were the height read a second time, the failing run would lose the 240 and differ from the
    // other.
    EXPECT_EQ(gridHeight(true), clean);
}

TEST(AnnualTallyWindow, EnlargingAddsWholeRows) {
    Annual a;
    ScriptedDialogs none;
    a.open();
    a.w->resize(a.w->width(), 300);
    const int rows = a.w->SG1->RowCount();
    // One pixel of grid line belongs to each row, and the 2 taken from the height are the grid's
    // border. What remains must be whole rows, so that none is cut off at the bottom.
    const int r = a.w->SG1->defaultRowHeight() + 1;
    EXPECT_EQ((a.w->SG1->height() - 2) % r, 0);
    a.w->resize(a.w->width(), 300 + r * 40);
    EXPECT_EQ((a.w->SG1->height() - 2) % r, 0);
    // The window grew by 40 row heights, yet the grid gains ten rows. They are numbered on from
    // the old ones, again the index less one.
    EXPECT_EQ(a.w->SG1->RowCount(), rows + 10);
    EXPECT_EQ(a.w->SG1->cells(0, rows + 9), QString::number(rows + 8));
}

TEST(AnnualTallyWindow, MonthPanelPreviewAndPrint) {
    Annual a;
    a.open();
    ScriptedDialogs dialogs({6});
    a.w->SpeedButton2Click();
    a.w->SpeedButton16Click();
    EXPECT_TRUE(a.w->Panel1->isVisibleTo(a.w.get()));
    EXPECT_EQ(a.w->SpeedButton14->text(), "ﾌﾟﾚﾋﾞｭｰ");
    // With no month pressed the preview is refused and the panel stays open, so that the person
    // can choose one.
    a.w->SpeedButton14Click();
    EXPECT_EQ(dialogs.messages(), QStringList{"印刷月を指定して下さい。"});
    EXPECT_TRUE(a.w->Panel1->isVisibleTo(a.w.get()));

    // Buttons count from the first month of the fiscal year, so 6 is April plus six, October.
    a.w->printMonths->button(6)->click(); // 10月
    a.w->SpeedButton14Click();
    EXPECT_FALSE(a.w->Panel1->isVisibleTo(a.w.get()));
    // Column 17 is the sales column of July, 5 + 4 * 3, three months ahead of the one chosen; 7月累計
    // on the sheet agrees with it.
    EXPECT_EQ(a.w->PRN_COL, 17);
    EXPECT_EQ(a.events.last(), "preview []=SYUUKEI pages 1");
    EXPECT_EQ(testing_support::fileLines(a.file("PREV_SENDER.ixi"))->join(""), "[]=ROOT");
    QStringList texts;
    for (const auto& op : a.w->PP1().GetPage(0).texts())
        texts << op.text;
    EXPECT_TRUE(texts.contains("売掛管理表 (10月分)"));
    EXPECT_TRUE(texts.contains("7月累計"));
    EXPECT_TRUE(texts.contains("1002"));
    a.w->printAgain();
    EXPECT_EQ(a.printer->log().count("endDoc"), 1);
    EXPECT_EQ(a.printer->orientation(), platform::PageOrientation::Landscape);

    // A cancelled printer dialog opens no preview and keeps the pages.
    const int previews = int(a.events.size());
    a.printer->setDialogAnswer([](platform::PrinterSettings&) { return false; });
    a.w->SpeedButton16Click();
    // No month is pressed again: the earlier choice of October still holds, so the call gets as
    // far as the printer dialog.
    a.w->SpeedButton14Click();
    EXPECT_EQ(a.w->PRN_CANCEL, 1);
    EXPECT_EQ(int(a.events.size()), previews);
    EXPECT_EQ(a.w->PP1().PageCount(), 1);
    a.w->SpeedButton16Click();
    // Leaves the panel by its other button; what is checked is that the panel closes.
    a.w->SpeedButton15Click();
    EXPECT_FALSE(a.w->Panel1->isVisibleTo(a.w.get()));
}

} // namespace
