// Postal-code lookup from the main window's customer block: Enter in the
// postal code fills the address, Enter in the address fills the code.
#include "platform/text_file.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

// MIRUSOKA_FIXTURES must expand to a string literal, since it is joined to the path at compile
// time.
const QString kFixture = QStringLiteral(MIRUSOKA_FIXTURES "/zip/ZIP.DIC");

// QFile::copy does not overwrite, so the folder must not hold a ZIP.DIC when this runs.
void withDictionary(const QString& folder) {
    QFile::copy(kFixture, folder + "ZIP.DIC");
}

// Replaces the pick list with a recorder, so a search with several hits opens no window and
// nothing gets chosen. That is why such cases expect the other field to stay empty.
struct PostalWindow : StartedWindow {
    QList<QStringList> pickLists; // codes of every pick list opened
    explicit PostalWindow(const std::function<void(const QString&)>& prepare = withDictionary)
        : StartedWindow(prepare) {
        // The callback holds this, so the object must stay where it was constructed.
        w->openPostalPicker = [this](const QList<store::ZipEntry>& hits) {
            QStringList codes;
            for (const store::ZipEntry& e : hits)
                codes << e.code;
            pickLists << codes;
        };
    }
};

void enter(QLineEdit* field) {
    QTest::keyClick(field, Qt::Key_Return);
}

// One hit fills the address, while several hits open the pick list. "1234567" matches two entries
// with the same code, so the code appears twice in the list. "123" is long enough to search by its
// beginning and finds five entries. Seven digits are shown with a hyphen, shorter input as typed.
TEST(PostalLookup, ForwardFromTheTypedCode) {
    struct Case {
        const char* typed;
        const char* address;
        const char* codeAfter;
        QStringList boxes;
        QList<QStringList> pickLists;
    } cases[] = {
        {"12", "", "12", {"確認|３桁以上入力してください。"}, {}},
        {"123-4568", "テスト県見本市三番町", "123-4568", {}, {}},
        {"1234568", "テスト県見本市三番町", "123-4568", {}, {}},
        // The dictionary's note for unlisted towns is cut off.
        {"100-0000", "東京都千代田区", "100-0000", {}, {}},
        {"1234567", "", "123-4567", {}, {{"1234567", "1234567"}}},
        {"123", "", "123", {}, {{"1230001", "1234567", "1234567", "1234568", "1234567"}}},
        // An eighth character is dropped from the shown code.
        {"99999999", "", "999-9999", {"確認|該当ありません。"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PostalWindow w;
        ScriptedDialogs dialogs(QList<int>(c.boxes.size(), 1));
        w->YUBIN->setText(c.typed);
        enter(w->YUBIN);
        EXPECT_EQ(dialogs.shown(), c.boxes);
        EXPECT_EQ(w->ADD1->text(), c.address);
        EXPECT_EQ(w->YUBIN->text(), c.codeAfter);
        EXPECT_EQ(w.pickLists, c.pickLists);
    }
}

// The address text is never altered by the search. ZIP_FOUND is also true when only a pick list
// was offered and the code is still empty. "3番地" has three characters and is still refused as too
// short, so the limit is not applied to the raw text.
TEST(PostalLookup, ReverseFromTheAddress) {
    struct Case {
        const char* address;
        const char* code;
        bool found;
        QStringList boxes;
        QList<QStringList> pickLists;
    } cases[] = {
        {"テスト県見本市二番町3-4", "123-4567", true, {}, {}},
        {"東京都千代田区丸の内1-2-3", "", true, {}, {{"1000005", "1006890"}}},
        // No 五番町: the key loses characters until 見本市 hits.
        {"テスト県見本市五番町", "", true, {}, {{"1234567", "1234567", "1234568"}}},
        {"3番地", "", false, {"確認|２文字以上入力してください。"}, {}},
        {"大阪府大阪市", "", false, {"確認|該当ありません。"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        PostalWindow w;
        ScriptedDialogs dialogs(QList<int>(c.boxes.size(), 1));
        w->ADD1->setText(QString::fromUtf8(c.address));
        enter(w->ADD1);
        EXPECT_EQ(dialogs.shown(), c.boxes);
        EXPECT_EQ(w->YUBIN->text(), c.code);
        EXPECT_EQ(w->ADD1->text(), QString::fromUtf8(c.address));
        EXPECT_EQ(w->ZIP_FOUND, c.found);
        EXPECT_EQ(w.pickLists, c.pickLists);
    }
}

// Even the hyphen is not added here: the code stays "1234568", so the check for a filled address
// comes before the code is reformatted.
TEST(PostalLookup, EnterDoesNothingWhenTheOtherFieldIsFilled) {
    PostalWindow w;
    ScriptedDialogs dialogs;
    w->YUBIN->setText("1234568");
    w->ADD1->setText("入力済み");
    enter(w->YUBIN);
    enter(w->ADD1);
    EXPECT_EQ(w->YUBIN->text(), "1234568");
    EXPECT_EQ(w->ADD1->text(), "入力済み");
    EXPECT_TRUE(w.pickLists.isEmpty());
}

// A missing and an empty dictionary each have their own notice, distinct from the one for no
// match, and both search directions give the same one.
TEST(PostalLookup, DictionaryThatCannotBeSearched) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> prepare;
        const char* notice;
    } cases[] = {
        {"missing", [](const QString&) {}, "確認|郵便番号辞書 ZIP.DIC がありません。"},
        {"empty", [](const QString& f) { testing_support::writeBytes(f + "ZIP.DIC", ""); },
         "確認|郵便番号辞書 ZIP.DIC は空です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PostalWindow w(c.prepare);
        {
            ScriptedDialogs dialogs({1});
            w->YUBIN->setText("1234567");
            enter(w->YUBIN);
            EXPECT_EQ(dialogs.shown(), QStringList({c.notice}));
            // The typed code is still shown with its hyphen.
            EXPECT_EQ(w->YUBIN->text(), "123-4567");
        }
        // Needed because Enter in the address does nothing while the postal code is filled.
        w->YUBIN->clear();
        ScriptedDialogs dialogs({1});
        w->ADD1->setText("東京都千代田区丸の内");
        enter(w->ADD1);
        EXPECT_EQ(dialogs.shown(), QStringList({c.notice}));
        EXPECT_EQ(w->YUBIN->text(), "");
        // A null override cursor means that the search, though it ended early, left no wait cursor
        // behind.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST(PostalLookup, BadLinesAreReportedAndTheRestSearched) {
    // Puts two unreadable lines in front of the valid dictionary. The notice names the first by
    // its number and counts the other as one more, and the search still reaches the entry behind
    // them.
    PostalWindow w([](const QString& folder) {
        testing_support::writeBytes(folder + "ZIP.DIC", QByteArray("1234\r\n") + char(0xFF) + "123456x\r\n" +
                                                            testing_support::readBytes(kFixture));
    });
    ScriptedDialogs dialogs({1});
    w->YUBIN->setText("1234568");
    enter(w->YUBIN);
    EXPECT_EQ(dialogs.shown(),
              QStringList({"確認|郵便番号辞書 ZIP.DIC の 1 行目ほか 1 行は読めないため飛ばしました。"}));
    EXPECT_EQ(w->ADD1->text(), "テスト県見本市三番町");
}

} // namespace
