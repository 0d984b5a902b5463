// 顧客登録, reading a customer into the block, the sundry customer and the
// own slip number on an offscreen main window.
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "platform/text_file.h"
#include "store/sqlite_db.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// The scripted answers are the codes of the buttons pressed: 6 accepts a question, 7 declines it
// and 1 closes a notice. They are listed in the order the dialogs appear, so {kYes, kOk} is a
// question accepted and then a notice closed.
const int kYes = 6, kNo = 7, kOk = 1;

// Builds the question in full, so a test comparing it also fixes the line breaks and spacing. The
// closing day to pass is the one that will be stored, not the one typed: a typed 29 is expected
// here as 31.
QString confirmation(const QString& name, const QString& taxation, const QString& mode,
                     const QString& rounding, const QString& closingDay) {
    return "顧客名 [ " + name + " ] を登録します。\r\n\r\n課税方法 [ " + taxation + " ]\r\n\r\n税 処 理 [ " +
           mode + " ]\r\n\r\n端数処理 [ " + rounding + " ]\r\n\r\n締め日 [ " + closingDay + " 日 ]";
}

// Runs a statement on the database before the window starts.
std::function<void(const QString&)> beforeStart(const char* sql) {
    // The lambda keeps the pointer, not a copy of the text, so the statement must outlive the
    // returned function, as a string literal does. The database object is a temporary, gone at the
    // end of the statement. The file name is appended directly, so the folder must end in a
    // separator.
    return [sql](const QString& folder) { store::SqliteDatabase(folder + "Tamv.tvd").execSQL(sql); };
}

// One value of the window's database.
QString stored(StartedWindow& w, const QString& sql) {
    const store::SqliteTable t = w->DB->getTable(sql);
    return t.eof() ? QString("<none>") : t.fieldAsString(0);
}

TEST(CustomerRegistrationWindow, NewCustomersGetCodesFrom1001) {
    StartedWindow w;
    w->NAME1->setText("山田商店");
    w->FURI->setText("ヤマダ");
    // The backslash and the quotes would damage a statement or the text if they were not handled
    // on the way into the database and back.
    w->ADD1->setText("東京都\\港区 'A'");
    w->SIMEBI->setText("20");
    {
        ScriptedDialogs dialogs({kYes, kOk});
        w->SpeedButton50->click();
        EXPECT_EQ(dialogs.messages(),
                  QStringList(
                      {confirmation("山田商店", "伝票毎課税", "外税", "切り捨て", "20"), "登録しました。"}));
    }
    EXPECT_EQ(w->KCODE->text(), "1001");
    EXPECT_EQ(w->NEW_KCODE, "1001");
    // The reading is turned into half-width katakana. The three typed characters become four,
    // because the voiced mark of the last one is a character of its own.
    EXPECT_EQ(w->FURI->text(), "ﾔﾏﾀﾞ");
    // Joining with || yields NULL if one column is NULL, so a match also shows that the columns
    // hold real values, including the empty ikatu. The address has its backslash doubled in the
    // table (four in the literal are two stored), while the quotes are stored as typed.
    EXPECT_EQ(stored(w, "SELECT kname1 || '|' || furi || '|' || add1 || '|' || sime || '|' || kzan || '|' || "
                        "ikatu FROM kokyaku WHERE kcode=1001"),
              "山田商店|ﾔﾏﾀﾞ|東京都\\\\港区 'A'|20|0|");
    EXPECT_TRUE(QFile::exists(w.folder + "KOKYAKU_NOTFY"));

    // The block is cleared first because it still holds code 1001. Saving with a known code
    // replaces that customer instead of drawing 1002.
    w->SpeedButton11Click(nullptr);
    w->NAME1->setText("次の店");
    {
        ScriptedDialogs dialogs({kYes, kOk});
        w->SpeedButton50Click();
    }
    EXPECT_EQ(w->KCODE->text(), "1002");

    // Read back into a clear block: the texts come back as typed.
    w->SpeedButton11Click(nullptr);
    {
        ScriptedDialogs none;
        w->to_MIRUSOKA("1001");
    }
    EXPECT_EQ(w->KCODE->text(), "1001");
    EXPECT_EQ(w->NAME1->text(), "山田商店");
    EXPECT_EQ(w->ADD1->text(), "東京都\\港区 'A'");
    EXPECT_EQ(w->SIMEBI->text(), "20");
    // Nothing was typed into the mail field, yet after the read it shows this label text instead
    // of being empty.
    EXPECT_EQ(w->MAIL->text(), "メールアドレス");
    EXPECT_EQ(w->IKKATU->currentText(), "伝票毎課税");
}

// Days 29 and 30, an empty field and the impossible 45 are all kept as 31, while 15 stays as it
// is. The question must already show the day that will be stored.
TEST(CustomerRegistrationWindow, ClosingDayIsStoredAsTheMonthEnd) {
    StartedWindow w;
    const QList<std::pair<QString, QString>> cases = {{"29", "31"}, {"30", "31"}, {"", "31"},
                                                      {"45", "31"}, {"15", "15"}, {"31", "31"}};
    for (const auto& [typed, kept] : cases) {
        SCOPED_TRACE(typed.toStdString());
        w->SpeedButton11Click(nullptr);
        w->NAME1->setText("店" + typed);
        w->SIMEBI->setText(typed);
        ScriptedDialogs dialogs({kYes, kOk});
        w->SpeedButton50Click();
        // value(0) gives an empty text when no dialog came up, so that case fails the comparison
        // instead of reading past the end of the list.
        EXPECT_EQ(dialogs.messages().value(0),
                  confirmation("店" + typed, "伝票毎課税", "外税", "切り捨て", kept));
        EXPECT_EQ(stored(w, "SELECT sime FROM kokyaku WHERE kcode=" + w->NEW_KCODE), kept);
    }
}

// A customer saved as 外税 is read back and switched to 内税. Declining the extra question must leave
// the row alone, and accepting it leads on to the usual confirmation and replaces the row under
// its old code.
TEST(CustomerRegistrationWindow, ChangedTaxModeIsAskedAndKnownCodeReplaced) {
    StartedWindow w;
    w->NAME1->setText("店");
    {
        ScriptedDialogs dialogs({kYes, kOk});
        w->SpeedButton50Click();
    }
    // The highest number drawn so far. It must be the same after the replacement, which shows that
    // saving a known code draws no new one.
    const QString counter = stored(w, "SELECT MAX(id) FROM kokyaku_bangou");
    w->SpeedButton11Click(nullptr);
    {
        ScriptedDialogs none;
        w->to_MIRUSOKA("1001");
    }
    w->UTIZEI->setChecked(true);
    const QString question = "今までの課税方法と違う 『 内税 』 ですが、変更しましすか？";
    {
        // There is one answer because declining ends the save: the confirmation must not follow.
        ScriptedDialogs dialogs({kNo});
        w->SpeedButton50Click();
        EXPECT_EQ(dialogs.messages(), QStringList({question}));
    }
    EXPECT_EQ(stored(w, "SELECT zeisyori FROM kokyaku WHERE kcode=1001"), "0");
    {
        ScriptedDialogs dialogs({kYes, kYes, kOk});
        w->SpeedButton50Click();
        EXPECT_EQ(dialogs.messages(),
                  QStringList({question, confirmation("店", "伝票毎課税", "内税", "切り捨て", "31"),
                               "登録しました。"}));
    }
    EXPECT_EQ(stored(w, "SELECT zeisyori FROM kokyaku WHERE kcode=1001"), "1");
    EXPECT_EQ(stored(w, "SELECT MAX(id) FROM kokyaku_bangou"), counter);
    EXPECT_EQ(w->KCODE->text(), "1001");
}

// Under code 999 the typed name, second name, closing day 10 and mail address are all dropped. The
// row gets the fixed name and reading, an empty second name and mail, and day 31, and the question
// already shows the fixed name and day.
TEST(CustomerRegistrationWindow, SundryCodeAlwaysStoresTheSundryRecord) {
    StartedWindow w;
    w->KCODE->setText("999");
    w->NAME1->setText("別の名");
    w->NAME2->setText("支店");
    w->SIMEBI->setText("10");
    w->MAIL->setText("x@y.jp");
    ScriptedDialogs dialogs({kYes, kOk});
    w->SpeedButton50Click();
    EXPECT_EQ(dialogs.messages().value(0), confirmation("諸口", "伝票毎課税", "外税", "切り捨て", "31"));
    EXPECT_EQ(
        stored(w, "SELECT kname1 || '|' || furi || '|' || kname2 || '|' || sime || '|' || kmail FROM kokyaku "
                  "WHERE kcode=999"),
        "諸口|ｼｮｸﾁ||31|");
    // A fresh database already holds the 999 row, so a count of 1 means that it was replaced and
    // no second row was added.
    EXPECT_EQ(stored(w, "SELECT COUNT(*) FROM kokyaku"), "1");
}

TEST(CustomerRegistrationWindow, RefusalsAndFailures) {
    // The trigger aborts an insert for this one name, so the save fails inside the database while
    // other names still go through. It has to be in place before the window opens the file.
    StartedWindow w(beforeStart("CREATE TRIGGER refuse BEFORE INSERT ON kokyaku WHEN NEW.kname1='拒否' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        // Nothing without a name.
        ScriptedDialogs none;
        w->SpeedButton50Click();
    }
    w->NAME1->setText("店");
    // Entry 1 taxes in bulk, which is accepted only together with the tax-exempt choice. The
    // notice ends the save before the confirmation.
    w->IKKATU->setCurrentIndex(1);
    {
        ScriptedDialogs dialogs({kOk});
        w->SpeedButton50Click();
        EXPECT_EQ(dialogs.messages(),
                  QStringList({"一括消費税の場合は必ず [ 非課税 ] をチェックして下さい。"}));
    }
    w->IKKATU->setCurrentIndex(0);
    w->NAME1->setText("拒否");
    {
        // One accepted question, then three notices about the same failure, ending with the
        // general one.
        ScriptedDialogs dialogs({kYes, kOk, kOk, kOk});
        w->SpeedButton50Click();
        EXPECT_EQ(dialogs.messages(),
                  QStringList({confirmation("拒否", "伝票毎課税", "外税", "切り捨て", "31"), "SQL Error(002)",
                               "顧客登録できませんでした。(K057)", "登録できませんでした。"}));
    }
    EXPECT_EQ(w->KCODE->text(), "");
    // The number was drawn before the insert failed and is not given back, although the code field
    // stays empty.
    EXPECT_EQ(stored(w, "SELECT MAX(id) FROM kokyaku_bangou"), "1001");
    // A failed save must leave neither file behind: the busy file has to be gone, and the notice
    // file appears after a successful registration.
    EXPECT_FALSE(QFile::exists(w.folder + "__BUSY__"));
    EXPECT_FALSE(QFile::exists(w.folder + "KOKYAKU_NOTFY"));
}

TEST(CustomerReadWindow, BulkCustomerAndUnknownCode) {
    StartedWindow w(
        beforeStart("INSERT INTO kokyaku VALUES(1005, '', 'ｶ', '一括', '', '', '', '', '御中', '', '', "
                    "'', 2, 2, 25, 300, 0, 43922, 'true', '', 'm@x.jp')"));
    {
        ScriptedDialogs none;
        w->to_MIRUSOKA("1005");
    }
    EXPECT_TRUE(w->HIKAZEI->isChecked());
    EXPECT_EQ(w->IKKATU->currentText(), "一括課税");
    EXPECT_EQ(w->ComboBox1->currentIndex(), 2);
    EXPECT_EQ(w->HASUU, 2);
    EXPECT_EQ(w->KEISYOU->currentText(), "御中");
    EXPECT_EQ(w->KZAN->Text(), "300");
    // The start date is stored as a day count from 1899-12-30, so the 43922 in the inserted row is
    // 1 April 2020.
    EXPECT_EQ(w->KAISIBI->text(), "2020/04/01");
    EXPECT_EQ(w->MAIL->text(), "m@x.jp");
    EXPECT_TRUE(w->KyakuRec.ikatu);

    ScriptedDialogs dialogs({kOk, kOk});
    w->to_MIRUSOKA("4711");
    EXPECT_EQ(dialogs.messages(),
              QStringList({"Read Error(178)", "顧客コード [ 4711 ] の読込みができませんでした。"}));
    EXPECT_EQ(w->NAME1->text(), "") << "the block was cleared first";
}

// Creating the sundry customer is refused while its row exists. Once the row is deleted the
// command fills the block without saving. The second half moves a slip from 999 to the code in the
// block.
TEST(CustomerCodeMenu, SundryCreationAndMoving) {
    StartedWindow w;
    {
        ScriptedDialogs dialogs({kOk});
        w->N96Click();
        EXPECT_EQ(
            dialogs.messages(),
            QStringList({"「諸口」はすでに存在します。\r\n「諸口」を削除してからやり直してください。"}));
    }
    w->DB->execSQL("DELETE FROM kokyaku WHERE kcode=999");
    w->NAME1->setText("何か");
    w->ADD1->setText("住所");
    {
        ScriptedDialogs dialogs({kYes});
        w->N96Click();
    }
    EXPECT_EQ(w->KCODE->text(), "999");
    EXPECT_EQ(w->NAME1->text(), "諸口");
    EXPECT_EQ(w->ADD1->text(), "");
    EXPECT_EQ(stored(w, "SELECT COUNT(*) FROM kokyaku"), "0") << "nothing is written";

    {
        // The block still holds 999, the very code that slips are moved away from, so there is
        // nothing to convert to.
        ScriptedDialogs dialogs({kOk});
        w->N58Click();
        EXPECT_EQ(dialogs.messages(), QStringList({"変換できません。"}));
    }
    // The slip carries code 999 with the names that the block gets below, 店 and an empty second
    // name, which makes it one to be moved to 1005.
    w->DB->execSQL("INSERT INTO kvo1 (num, kcode, name1, name2, ikatu, zeinuki, kazei, zei, zeikomi) VALUES "
                   "(1, 999, '店', '', '', 100, 100, 10, 110)");
    w->KCODE->setText("1005");
    w->NAME1->setText("店");
    w->NAME2->setText("");
    {
        ScriptedDialogs dialogs({kYes, kOk});
        w->N58Click();
        EXPECT_EQ(
            dialogs.messages(),
            QStringList(
                {"同名『 諸口 』データを現在の『 顧客コード 』に変換しますか？\r\n\r\n尚、課税方法が異な"
                 "るデータは変換できません。",
                 "変換しました。"}));
    }
    EXPECT_EQ(stored(w, "SELECT kcode FROM kvo1 WHERE num=1"), "1005");

    {
        ScriptedDialogs dialogs({kYes});
        w->N93Click();
    }
    EXPECT_EQ(w->KCODE->text(), "");
}

// The second call sees the changed row, so the date is read from the database again and not
// remembered from the start. A stored 0 comes back as 0.
TEST(FiscalYearWindow, Accessors) {
    StartedWindow w;
    ScriptedDialogs none;
    EXPECT_EQ(w->CALL_KAISI_DATE(), 43922.0);
    w->DB->execSQL("UPDATE kaisi_date SET date=0");
    EXPECT_EQ(w->CALL_KAISI_DATE(), 0.0);
}

// The prefix and the next number live in separate files and are joined for display as A-10005. A
// failed ASSERT returns from this helper alone, and the macro needs a function returning void.
void writeOwnNumberSettings(const QString& folder) {
    ASSERT_TRUE(platform::writeLinesCp932(folder + "PRINT.ixi", {"[番号付加]=A-"}));
    ASSERT_TRUE(platform::writeLinesCp932(folder + "BANGO.ixi", {"10005"}));
}

TEST(OwnNumberWindow, ShownAtStartAndOnAClearSlipUntilStopped) {
    StartedWindow w(writeOwnNumberSettings);
    EXPECT_EQ(w->OLD_NUM->text(), "A-10005");
    w->OLD_NUM->setText("A-20000");
    {
        ScriptedDialogs none;
        // The file follows the number on display, not its own earlier content: the field was
        // changed to 20000, so 20001 is written.
        EXPECT_TRUE(w->BANGOU_KOUSIN());
    }
    EXPECT_EQ(readBytes(w.folder + "BANGO.ixi"), "20001\r\n");
    w->SpeedButton11Click(nullptr);
    EXPECT_EQ(w->OLD_NUM->text(), "A-20001");

    {
        ScriptedDialogs dialogs({kYes});
        // Stopping deletes the number file but leaves the number on the current slip. The field
        // goes empty at the next clear, when there is no file to read from.
        w->N99Click();
    }
    EXPECT_FALSE(QFile::exists(w.folder + "BANGO.ixi"));
    EXPECT_EQ(w->OLD_NUM->text(), "A-20001");
    w->SpeedButton11Click(nullptr);
    EXPECT_EQ(w->OLD_NUM->text(), "");

    w->OLD_NUM->setText("A-300");
    {
        ScriptedDialogs dialogs({kOk});
        // Starting writes the number exactly as shown, 300, unlike a save, which writes the
        // following one.
        w->N98Click();
        EXPECT_EQ(dialogs.messages(),
                  QStringList({"伝票番号は『 独自の請求№ 』枠(ピンクの枠)に表示されます。。"}));
    }
    EXPECT_EQ(readBytes(w.folder + "BANGO.ixi"), "300\r\n");
    EXPECT_EQ(w->OLD_NUM->text(), "A-300");

    w->Bangou->setText("12");
    // Both flags are lowered first, so finding them raised afterwards proves that the call set
    // them.
    w->SINKI_FLG = false;
    w->EDIT_FLG = false;
    EXPECT_TRUE(w->BANGOU_CALL());
    EXPECT_EQ(w->Bangou->text(), "");
    EXPECT_TRUE(w->SINKI_FLG);
    EXPECT_TRUE(w->EDIT_FLG);
}

// Saving a new slip advances the own number after the slip's notice;
// the counter stops at its largest value, and a number file that cannot
// be written is named, whether a save or the start command wrote it.
TEST(OwnNumberWindow, TheLargestNumberAndAnUnwritableFileAreReported) {
    const QString slipSaved = "『 売上げ伝票 』 を登録しました。";
    // 2147483647 is the largest signed 32-bit value. A slip saved with it leaves the file
    // unchanged and brings this notice, while one saved with 2147483646 still advances the file
    // silently.
    const QString largest = "独自伝票番号が上限の [ 2147483647 ] に達しました。\r\n\r\n"
                            "『 独自伝票番号保存 』で番号を設定し直してください。";
    // {folder} is a placeholder filled in further down, because each case runs in a folder of its
    // own.
    const QString notSaved = "独自伝票番号ファイル[ {folder}BANGO.ixi ]を保存できませんでした。";
    const struct {
        const char* name;
        bool unwritable;
        const char* shown;
        bool startCommand; // else a new slip is saved
        QStringList messages;
        QByteArray fileAfter;
    } cases[] = {
        {"saved at the largest", false, "A-2147483647", false, {slipSaved, largest}, "2147483647\r\n"},
        {"saved one below", false, "A-2147483646", false, {slipSaved}, "2147483647\r\n"},
        {"saved, the file cannot be written",
         true,
         "A-10005",
         false,
         {slipSaved, notSaved + "\r\n書き込みが許可されていません。"},
         "10005\r\n"},
        {"started, the file cannot be written", true, "A-300", true, {notSaved}, "10005\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartedWindow w([&c](const QString& folder) {
            ASSERT_TRUE(platform::writeLinesCp932(folder + "PRINT.ixi", {"[番号付加]=A-"}));
            // Both branches store 10005, so the window starts with A-10005 in either case and
            // differs only in whether the file can be written later.
            if (c.unwritable)
                testing_support::writeUnwritableFile(folder + "BANGO.ixi", "10005\r\n");
            else
                ASSERT_TRUE(platform::writeLinesCp932(folder + "BANGO.ixi", {"10005"}));
        });
        ASSERT_EQ(w->OLD_NUM->text(), "A-10005");
        w->OLD_NUM->setText(c.shown);
        {
            ScriptedDialogs dialogs(QList<int>(c.messages.size(), kOk));
            if (c.startCommand) {
                w->N98Click();
            } else {
                // A name and one line with item, quantity and price make up the new slip to be
                // saved.
                w->NAME1->setText("顧客");
                w->SG1->setCells(2, 1, "品物");
                w->SG1->setCells(5, 1, "1");
                w->SG1->setCells(7, 1, "100");
                w->SpeedButton5Click();
            }
            QStringList expected;
            // The message is taken by value because replace() changes it in place and the table of
            // cases is const.
            for (QString m : c.messages)
                expected << m.replace("{folder}", w.folder);
            EXPECT_EQ(dialogs.messages(), expected);
        }
        EXPECT_EQ(readBytes(w.folder + "BANGO.ixi"), c.fileAfter);
        // The field keeps the number the slip was saved with, even when the file has already moved
        // on to the next one.
        EXPECT_EQ(w->OLD_NUM->text(), c.shown);
        // The slip is stored whatever became of the number file.
        EXPECT_EQ(window_fixture::value(w.folder + "Tamv.tvd",
                                        "SELECT COUNT(*) || '/' || IFNULL(MAX(old_num), '')"
                                        " FROM kvo1"),
                  c.startCommand ? QString("0/") : "1/" + QString(c.shown));
    }
}

} // namespace
