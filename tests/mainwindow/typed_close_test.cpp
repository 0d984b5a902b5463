// What a person typed into the slip grid's editors or its header, the last
// of it never left, is offered for saving when the program is closed with
// its 終了 button or the slip is left with a walking button: answered yes
// the slip is stored with it, answered no the stored slip stays as it was.
// The boxes are real, so the focus moves to them and back as for a person.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "grid_fixture.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "real_boxes.h"
#include "store/slip_record.h"
#include "test_support.h"

#include <QToolButton>
#include <functional>

using grid_fixture::ActiveWindow;
using grid_fixture::clickCell;
using real_boxes::RealBoxes;
using testing_support::ScriptedDialogs;
using window_fixture::value;

namespace {

const QString kClose = QStringLiteral("終了します。");
const QString kOffer = QStringLiteral("変更を登録しますか？");
const QString kOverwrite = QStringLiteral("上書きしますか？");
const QString kSaved = QStringLiteral("『 売上げ伝票 』 を登録しました。");
const QString kBackup = QStringLiteral("バックアップを開始します。");

// Slip 1: ボルト and ナット, one each at 100.
void storedSlipOne(const QString& folder) {
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    store::SqliteDatabase db(folder + "Tamv.tvd");
    store::SlipToSave s;
    s.header.date = 44972;
    s.header.kcode = 999;
    s.header.name1 = QStringLiteral("山田商店");
    s.header.name2 = QStringLiteral("本店");
    s.header.keisyou = QStringLiteral("御中");
    s.header.zeiritu = "2";
    for (const QString& item : {QStringLiteral("ボルト"), QStringLiteral("ナット")}) {
        store::SlipLineCells c;
        c[1] = item;
        c[4] = "1";
        c[6] = "100";
        c[8] = "100";
        s.lines.append(c);
    }
    s.header.zeinuki = slip::moneyFromWhole(200);
    ASSERT_TRUE(store::saveSlip(db, s, false, 1).saved);
}

QString storedItems(const QString& folder) {
    return value(folder + "Tamv.tvd", "SELECT group_concat(hinmei, '/') FROM (SELECT hinmei FROM kvo2 "
                                      "WHERE num=1 ORDER BY id)");
}

// How the text reaches the focused editor.
using Typing = std::function<void(QWidget* editor, const QString& text)>;

void commitIt(QWidget* editor, const QString& text) {
    grid_fixture::commit(editor, text);
}

// Composed and not yet ended: the editor shows it, the input method holds it.
void composeIt(QWidget* editor, const QString& text) {
    QInputMethodEvent composing(text, {});
    QApplication::sendEvent(editor, &composing);
}

// A keyboard that sends the characters themselves.
void keyIt(QWidget* editor, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &down);
        QApplication::sendEvent(editor, &up);
    }
}

struct Edit {
    int row;
    QString typed;
};

struct Case {
    const char* what;
    Typing type;
    QList<Edit> edits; // in the order typed; the last one stays in its editor
    QString storedAfterYes;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

const Case kCases[] = {
    {"a commit in line 1", commitIt, {{1, "ボ"}}, "ボルトボ/ナット"},
    {"a composition open in line 1", composeIt, {{1, "ぼ"}}, "ボルトぼ/ナット"},
    {"keys in line 1", keyIt, {{1, "ボ"}}, "ボルトボ/ナット"},
    {"a commit in line 3", commitIt, {{3, "ボ"}}, "ボルト/ナット/ボ"},
    {"a composition open in line 3", composeIt, {{3, "ぼ"}}, "ボルト/ナット/ぼ"},
    {"keys in line 3", keyIt, {{3, "ボ"}}, "ボルト/ナット/ボ"},
    // Line 1 left for line 3 by a click, line 3 still in its editor.
    {"commits in lines 1 and 3", commitIt, {{1, "ボ"}, {3, "ボ"}}, "ボルトボ/ナット/ボ"},
    {"compositions in lines 1 and 3", composeIt, {{1, "ぼ"}, {3, "ぼ"}}, "ボルトぼ/ナット/ぼ"},
    {"keys in lines 1 and 3", keyIt, {{1, "ボ"}, {3, "ボ"}}, "ボルトボ/ナット/ボ"},
};

// While one lives, a backup taken by a wrong answer opens no folder on the
// machine.
struct NoFolderOpened {
    NoFolderOpened() {
        platform::setShellOpenHandler([](const QString&) { return true; });
    }
    ~NoFolderOpened() { platform::setShellOpenHandler(nullptr); }
};

class TypedAndClosed : public ::testing::TestWithParam<Case> {
    NoFolderOpened noFolder_;
};

void loadSlipOne(ActiveWindow& w) {
    {
        ScriptedDialogs none;
        w->SpeedButton40Click();
    }
    ASSERT_EQ(w->Bangou->text(), "1");
    ASSERT_FALSE(w->EDIT_FLG);
}

// Slip 1 loaded and typed into; the close is asked for with the tool bar's
// 終了 button, which takes no focus, so the last editor is never left.
void loadAndType(ActiveWindow& w, const Case& c) {
    loadSlipOne(w);
    for (const Edit& e : c.edits) {
        clickCell(w.grid(), 2, e.row);
        ASSERT_TRUE(w->Edit1->hasFocus());
        c.type(w->Edit1, e.typed);
    }
}

// A press of the tool bar's button of that caption.
void pressButton(ActiveWindow& w, const QString& caption) {
    for (QToolButton* b : w->findChildren<QToolButton*>())
        if (b->text() == caption) {
            ASSERT_EQ(b->focusPolicy(), Qt::NoFocus);
            b->click();
            return;
        }
    FAIL() << "no button " << caption.toStdString();
}

QStringList firstLines(const QStringList& messages) {
    QStringList out;
    for (const QString& m : messages)
        out << m.section("\r\n", 0, 0);
    return out;
}

TEST_P(TypedAndClosed, AnsweredYesStoresWhatWasTyped) {
    const Case& c = GetParam();
    ActiveWindow w(storedSlipOne);
    ASSERT_TRUE(w.active);
    loadAndType(w, c);
    {
        RealBoxes boxes({1, 1, 1, 1, 2});
        pressButton(w, QStringLiteral("終了"));
        EXPECT_EQ(firstLines(boxes.messages()), QStringList({kClose, kOffer, kOverwrite, kSaved, kBackup}));
    }
    EXPECT_FALSE(w->isVisible());
    w.w.reset();
    EXPECT_EQ(storedItems(w.folder), c.storedAfterYes);
}

TEST_P(TypedAndClosed, AnsweredNoKeepsTheStoredSlip) {
    const Case& c = GetParam();
    ActiveWindow w(storedSlipOne);
    ASSERT_TRUE(w.active);
    loadAndType(w, c);
    {
        RealBoxes boxes({1, 2, 2});
        pressButton(w, QStringLiteral("終了"));
        EXPECT_EQ(firstLines(boxes.messages()), QStringList({kClose, kOffer, kBackup}));
    }
    EXPECT_FALSE(w->isVisible());
    w.w.reset();
    EXPECT_EQ(storedItems(w.folder), "ボルト/ナット");
}

INSTANTIATE_TEST_SUITE_P(Slip, TypedAndClosed, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// Declining the close leaves the composition open and the slip unchanged.
TEST(TypedAndNotClosed, AnsweredNoLeavesTheCompositionOpen) {
    ActiveWindow w(storedSlipOne);
    ASSERT_TRUE(w.active);
    loadAndType(w, kCases[1]);
    {
        RealBoxes boxes({2});
        pressButton(w, QStringLiteral("終了"));
        EXPECT_EQ(boxes.messages(), QStringList({kClose}));
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w.grid()->cells(2, 1), "ボルト");
    EXPECT_FALSE(w->EDIT_FLG);
    // The composition ends where it was typed when the person goes on.
    clickCell(w.grid(), 2, 2);
    EXPECT_EQ(w.grid()->cells(2, 1), "ボルトぼ");
    EXPECT_TRUE(w->EDIT_FLG);
}

// A walking button takes no focus either: leaving the slip for another
// offers the composition as the close does.
TEST(TypedAndWalkedAway, TheCompositionIsOffered) {
    ActiveWindow w(storedSlipOne);
    ASSERT_TRUE(w.active);
    loadAndType(w, kCases[1]);
    {
        RealBoxes boxes({2, 1});
        pressButton(w, QStringLiteral("次"));
        EXPECT_EQ(boxes.messages(), QStringList({kOffer, QStringLiteral("これ以上有りません。")}));
    }
    EXPECT_EQ(w.grid()->cells(2, 1), "ボルトぼ");
}

// A composition still open in a field of the slip's header is offered as
// one in a cell's editor is: the close and the walking buttons take no
// focus, so nothing ends it before the slip is weighed for changes.
struct HeaderCase {
    const char* what;
    QWidget* (*field)(mainwindow::TMIRUSOKA& w);
    const char* column;
    QString stored;
    QString composed;
};

const HeaderCase kHeaderCases[] = {
    {"the customer name", [](mainwindow::TMIRUSOKA& w) -> QWidget* { return w.NAME1; }, "name1",
     QStringLiteral("山田商店"), QStringLiteral("やまだ")},
    {"the second name line", [](mainwindow::TMIRUSOKA& w) -> QWidget* { return w.NAME2; }, "name2",
     QStringLiteral("本店"), QStringLiteral("してん")},
    {"the honorific", [](mainwindow::TMIRUSOKA& w) -> QWidget* { return w.KEISYOU; }, "keisyou",
     QStringLiteral("御中"), QStringLiteral("さま")},
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.what;
}

QString storedHeader(const QString& folder, const char* column) {
    return value(folder + "Tamv.tvd", QStringLiteral("SELECT %1 FROM kvo1 WHERE num=1").arg(column));
}

// Slip 1 loaded, the field clicked into and a composition begun at the end
// of its text.
void loadAndCompose(ActiveWindow& w, const HeaderCase& c) {
    loadSlipOne(w);
    QWidget* field = c.field(*w.w);
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasFocus());
    ASSERT_TRUE(grid_fixture::acceptsInputMethod(field));
    composeIt(field, c.composed);
    ASSERT_EQ(storedHeader(w.folder, c.column), c.stored);
}

class ComposedInHeader : public ::testing::TestWithParam<HeaderCase> {
    NoFolderOpened noFolder_;
};

TEST_P(ComposedInHeader, IsOfferedAtTheCloseAndStoredOnYesOnly) {
    const HeaderCase& c = GetParam();
    const struct {
        bool yes;
        QList<int> buttons;
        QStringList boxes;
    } answers[] = {{true, {1, 1, 1, 1, 2}, {kClose, kOffer, kOverwrite, kSaved, kBackup}},
                   {false, {1, 2, 2}, {kClose, kOffer, kBackup}}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.yes ? "yes" : "no");
        ActiveWindow w(storedSlipOne);
        ASSERT_TRUE(w.active);
        loadAndCompose(w, c);
        {
            RealBoxes boxes(a.buttons);
            pressButton(w, QStringLiteral("終了"));
            EXPECT_EQ(firstLines(boxes.messages()), a.boxes);
        }
        EXPECT_FALSE(w->isVisible());
        w.w.reset();
        EXPECT_EQ(storedHeader(w.folder, c.column), a.yes ? c.stored + c.composed : c.stored);
        EXPECT_EQ(storedItems(w.folder), "ボルト/ナット");
    }
}

TEST_P(ComposedInHeader, IsOfferedWhenWalkingAway) {
    const HeaderCase& c = GetParam();
    ActiveWindow w(storedSlipOne);
    ASSERT_TRUE(w.active);
    loadAndCompose(w, c);
    {
        RealBoxes boxes({2, 1});
        pressButton(w, QStringLiteral("次"));
        EXPECT_EQ(boxes.messages(), QStringList({kOffer, QStringLiteral("これ以上有りません。")}));
    }
    EXPECT_EQ(storedHeader(w.folder, c.column), c.stored);
    // Typed in where it was composed: the slip stays on screen as edited.
    EXPECT_EQ(c.field(*w.w)->inputMethodQuery(Qt::ImSurroundingText).toString(), c.stored + c.composed);
}

INSTANTIATE_TEST_SUITE_P(Slip, ComposedInHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return testing_support::testNameOf(info.param.what); });

// A quantity taken out with Delete, or with Backspace on the value a click
// selected, leaves the numeric editor telling no change: it is an edit all
// the same.
TEST(FigureTakenOutAndClosed, IsOfferedAndStoredOnYesOnly) {
    const struct {
        const char* key;
        int code;
    } keys[] = {{"Delete", Qt::Key_Delete}, {"Backspace", Qt::Key_Backspace}};
    const struct {
        bool yes;
        QList<int> buttons;
        QStringList boxes;
        QString stored;
    } answers[] = {{true, {1, 1, 1, 1, 2}, {kClose, kOffer, kOverwrite, kSaved, kBackup}, "/1"},
                   {false, {1, 2, 2}, {kClose, kOffer, kBackup}, "1/1"}};
    const NoFolderOpened noFolder;
    for (const auto& k : keys)
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(k.key) + (a.yes ? ", yes" : ", no"));
            ActiveWindow w(storedSlipOne);
            ASSERT_TRUE(w.active);
            loadSlipOne(w);
            clickCell(w.grid(), 5, 1);
            ASSERT_TRUE(w->NumEdit1->hasFocus());
            grid_fixture::press(k.code);
            ASSERT_EQ(w.grid()->cells(5, 1), "");
            {
                RealBoxes boxes(a.buttons);
                pressButton(w, QStringLiteral("終了"));
                EXPECT_EQ(firstLines(boxes.messages()), a.boxes);
            }
            w.w.reset();
            EXPECT_EQ(
                value(
                    w.folder + "Tamv.tvd",
                    "SELECT group_concat(skazu, '/') FROM (SELECT skazu FROM kvo2 WHERE num=1 ORDER BY id)"),
                a.stored);
        }
}

} // namespace
