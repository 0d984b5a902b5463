// "PROXY.ixi" and its dialog: what is shown, written and removed, and
// which closings end the program.
#include "first_failure.h"
#include "maintenance/tfproxy.h"
#include "platform/look.h"
#include "platform/settings_read.h"
#include "platform/text_codec.h"
#include "test_support.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <functional>
#include <unistd.h>

using maintenance::ProxySettings;
using maintenance::TFPROXY;
using testing_support::cp932Lines;
using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// A complete file with a non-empty value for each of its four keys, so a test can clear or change
// one field and know that nothing else differs.
const QStringList kProxyLines{"[URL]=192.168.1.1", "[PORT]=8080", "[USER_NAME]=taro", "[PASSWORD]=secret"};
// Compared as a whole string with what the dialog showed, so the line breaks and blank lines count
// as much as the words.
const QString kEnded =
    "PROXYの設定を変更しました。\r\n\r\n次回の起動時から設定が反映されます。\r\n\r\n終了します。";

// The dialog opened over a settings folder holding file (none when empty).
struct Opened {
    // Declared before d, as ends is, so the dialog is destroyed first, while its folder and the
    // counter its callback writes to still exist.
    TempFolder home;
    int ends = 0;
    std::unique_ptr<TFPROXY> d;
    explicit Opened(const QStringList& file) {
        // An empty list writes nothing, so the dialog then opens over a folder with no
        // "PROXY.ixi". The file has to be there before fillFromFile runs.
        if (!file.isEmpty()) writeBytes(home.file("PROXY.ixi"), cp932Lines(file));
        // The callback holds this, so an Opened must stay where it was built; a test that needs to
        // create it later keeps it behind a pointer.
        d = std::make_unique<TFPROXY>(home.path(), [this] { ++ends; });
        d->fillFromFile();
        d->show();
        d->FormActivate();
    }
    TFPROXY* operator->() const { return d.get(); }
    // Reads the disk anew on each call, so a copy taken before an action can be compared with one
    // taken after it.
    QByteArray file() const { return readBytes(home.file("PROXY.ixi")); }
};

struct ChangeCase {
    const char* what;
    QStringList file;
    // Runs on the open dialog, before the test itself clicks the close.
    std::function<void(TFPROXY&)> act;
    // One answer for each message, in the order shown, plain notices included. In these cases 6
    // lets the step go ahead and 7 declines it.
    QList<int> answers;
    // The full sequence from opening to closing; an empty list means that no message may appear.
    QStringList messages;
    bool ends;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's words on a failure
// instead of the raw bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.what;
}

class ProxyChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ProxyChange, ClosingEndsOnlyWhenTheFileChanged) {
    const ChangeCase& c = GetParam();
    // Set up before the dialog opens, so a message shown during opening is recorded too.
    ScriptedDialogs dialogs(c.answers);
    Opened o(c.file);
    c.act(*o.d);
    o->SpeedButton2Click();
    EXPECT_FALSE(o->isVisible());
    EXPECT_EQ(dialogs.messages(), c.messages);
    // A count and not a flag, so a callback run twice for one closing fails as well.
    EXPECT_EQ(o.ends, c.ends ? 1 : 0);
}

// Where act only types and registers nothing, the questions come from the close itself. The
// changed box uses its three answers there: one for the offer, one for the registration, one for
// the closing notice. Answered 7, the offer is the last message and the program keeps running.
INSTANTIATE_TEST_SUITE_P(
    Table, ProxyChange,
    ::testing::Values(
        ChangeCase{"opening and closing keeps running", kProxyLines, [](TFPROXY&) {}, {}, {}, false},
        ChangeCase{"an empty port empties the file and ends",
                   kProxyLines,
                   [](TFPROXY& d) {
                       d.PORT->clear();
                       d.SpeedButton1Click();
                   },
                   {6, 6},
                   {"登録します。", kEnded},
                   true},
        ChangeCase{"only the password changed ends",
                   kProxyLines,
                   [](TFPROXY& d) {
                       // The other three fields keep the file's values, so this case ends the
                       // program only if the password takes part in the comparison.
                       d.PASS->setText("other");
                       d.SpeedButton1Click();
                   },
                   {6, 6},
                   {"登録します。", kEnded},
                   true},
        ChangeCase{"a port 0 is neither shown nor compared",
                   {"[URL]=h", "[PORT]=0", "[USER_NAME]=", "[PASSWORD]="},
                   [](TFPROXY& d) { EXPECT_EQ(d.PORT->text(), ""); },
                   {},
                   {},
                   false},
        ChangeCase{"removing a proxy ends",
                   kProxyLines,
                   [](TFPROXY& d) { d.SpeedButton3Click(); },
                   {6, 6, 6},
                   {"削除します。", "削除しました。", kEnded},
                   true},
        ChangeCase{"closing a changed box offers the registration, then asks again",
                   kProxyLines,
                   [](TFPROXY& d) { d.URL->setText("10.0.0.1"); },
                   {6, 6, 6},
                   {"変更を登録しますか？", "登録します。", kEnded},
                   true},
        ChangeCase{"a change not registered keeps running",
                   kProxyLines,
                   [](TFPROXY& d) { d.URL->setText("10.0.0.1"); },
                   {7},
                   {"変更を登録しますか？"},
                   false},
        ChangeCase{"a first proxy registered ends",
                   {},
                   [](TFPROXY& d) {
                       // No file exists at this point, so going from no settings to some must
                       // count as a change.
                       d.URL->setText("proxy.local");
                       d.PORT->setText("3128");
                       d.SpeedButton1Click();
                   },
                   {6, 6},
                   {"登録します。", kEnded},
                   true}),
    [](const auto& info) { return testing_support::testNameOf(info.param.what); });

TEST(ProxyFile, IsWrittenWholeForItsOwnerOnly) {
    // One answer is enough: the dialog is never closed here, so the notice that the program ends
    // does not come up.
    ScriptedDialogs dialogs({6});
    Opened o({});
    o->URL->setText(" 192.168.1.1");
    o->PORT->setText("8080");
    o->USER->setText("taro");
    o->PASS->setText("pass word");
    o->SpeedButton1Click();
    // As typed, untrimmed.
    EXPECT_EQ(o.file(),
              cp932Lines({"[URL]= 192.168.1.1", "[PORT]=8080", "[USER_NAME]=taro", "[PASSWORD]=pass word"}));
    // The mask keeps Qt's user, group and other bits, then drops user read and write; anything
    // left is too much. A mode of 0644 would leave 0x0044 and fail.
    EXPECT_EQ(QFileInfo(o.home.file("PROXY.ixi")).permissions() & 0x0777 & ~0x0600, 0);
    // Reading trims what writing kept: the blank before the address is gone, while the one inside
    // the password stays.
    EXPECT_EQ(maintenance::readProxySettings(o.home.path()),
              (ProxySettings{"192.168.1.1", "8080", "taro", "pass word"}));
    EXPECT_FALSE(o->HENKOU);
}

TEST(ProxyFile, RemovingKeepsItAsTheBackupForItsOwnerOnly) {
    // Two removals with two messages each: the question, then the result.
    ScriptedDialogs dialogs({6, 6, 6, 6});
    Opened o(kProxyLines);
    const QByteArray before = o.file();
    o->SpeedButton3Click();
    EXPECT_FALSE(QFileInfo::exists(o.home.file("PROXY.ixi")));
    EXPECT_EQ(readBytes(o.home.file("PROXY.bak")), before);
    // Checks read and write for group and others; the execute bits are not looked at.
    EXPECT_EQ(QFileInfo(o.home.file("PROXY.bak")).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // The edits keep their texts; a second removal finds no file.
    EXPECT_EQ(o->URL->text(), "192.168.1.1");
    // The question comes before the search for the file, so it is asked even when there is nothing
    // left to remove.
    o->SpeedButton3Click();
    EXPECT_EQ(dialogs.messages(), (QStringList{"削除します。", "削除しました。", "削除します。",
                                               "削除するファイルはありません。"}));
}

// A "PROXY.ixi" that is a link, or a second name of a file elsewhere, is
// no file of the program's own: it holds no settings, and removing them
// finds none; the other file keeps its bytes and its access bits.
TEST(ProxyFile, AFileWithAnotherNameIsNeitherReadNorClosedNorMoved) {
    for (const bool hardLink : {true, false}) {
        SCOPED_TRACE(hardLink ? "a second name" : "a link");
        // A folder apart from the dialog's own. A hard link cannot cross file systems, so both
        // temporary folders have to lie on the same one.
        TempFolder outside;
        const QString theirs = outside.file("theirs.ixi");
        writeBytes(theirs, cp932Lines(kProxyLines));
        // Set outright so that the umask has no say, and open to group and others so that a
        // narrowing to the owner would show in the mode check below.
        ASSERT_TRUE(QFile::setPermissions(theirs, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                      QFile::ReadOther));
        ScriptedDialogs dialogs({6, 6});
        // Opened over an empty folder; the link is made afterwards, so the read under test is the
        // direct call to readProxySettings.
        Opened o({});
        if (hardLink)
            ASSERT_EQ(::link(QFile::encodeName(theirs).constData(),
                             QFile::encodeName(o.home.file("PROXY.ixi")).constData()),
                      0);
        else
            ASSERT_TRUE(QFile::link(theirs, o.home.file("PROXY.ixi")));
        EXPECT_EQ(maintenance::readProxySettings(o.home.path()), ProxySettings{});
        o->SpeedButton3Click();
        EXPECT_EQ(dialogs.messages(), (QStringList{"削除します。", "削除するファイルはありません。"}));
        EXPECT_EQ(testing_support::fileMode(theirs), 0644);
        EXPECT_EQ(readBytes(theirs), cp932Lines(kProxyLines));
        // No backup may appear either, which a rename of the link itself would have left behind.
        EXPECT_FALSE(QFileInfo::exists(o.home.file("PROXY.bak")));
    }
}

TEST(ProxyFile, APasswordTheFileCannotHoldIsRefusedWithoutShowingIt) {
    ScriptedDialogs dialogs({6, 6});
    Opened o(kProxyLines);
    const QByteArray before = o.file();
    // The first two characters exist in cp932 but the last does not, so one character that cannot
    // be encoded must stop the whole write.
    o->PASS->setText("秘密\U0001F511");
    o->SpeedButton1Click();
    EXPECT_EQ(o.file(), before);
    // An assertion that stops the test, because the lines below index the second entry.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_TRUE(dialogs.shown().at(1).startsWith("警告|PROXY.ixiの書き込みエラー"));
    EXPECT_FALSE(dialogs.shown().at(1).contains("秘密"));
}

// One failed open or read of "PROXY.ixi" as the dialog opens, every later
// one good: the edits stand in for the file, which no 登録 writes over and
// whose change no close reports; the person is told once why. An
// interrupted read is made again and reads the file well; an interrupted
// open is a read that failed.
TEST(ProxyDialog, AFailedReadAsItOpensLeavesTheFileAndSaysWhy) {
    for (const platform::FileOp op : {platform::FileOp::Open, platform::FileOp::Read})
        for (const int error : {EIO, EACCES, EPERM, ESTALE, EINTR}) {
            SCOPED_TRACE(std::to_string(int(op)) + " " + std::to_string(error));
            const bool readWell = error == EINTR && op == platform::FileOp::Read;
            // The three answers go to the notice on opening, the question on registering and the
            // refusal to overwrite.
            ScriptedDialogs dialogs(readWell ? QList<int>{} : QList<int>{6, 6, 6});
            std::unique_ptr<Opened> o;
            {
                // Lives only while the dialog opens, so the reads further down, file() among them,
                // meet no fault.
                const testing_support::FirstOperationOnFails fails("PROXY.ixi", op, error);
                o = std::make_unique<Opened>(kProxyLines);
                // Without this the test could pass although the fault was never met.
                ASSERT_TRUE(fails.failed());
            }
            const QByteArray before = o->file();
            if (readWell) {
                EXPECT_EQ((*o)->URL->text(), "192.168.1.1");
                EXPECT_EQ((*o)->PASS->text(), "secret");
                EXPECT_EQ(dialogs.messages(), QStringList());
                continue;
            }
            const QString path = o->home.file("PROXY.ixi");
            // Built with the platform's own functions, so what is checked is that the path and the
            // error reach the person, not the wording of the notice.
            const QString unread = platform::unreadSettingsNotice(
                platform::ReadOrigin::failure(path, error, platform::errnoWords(error)));
            EXPECT_EQ(dialogs.messages(), QStringList{unread});
            EXPECT_EQ((*o)->URL->text(), "");
            EXPECT_EQ((*o)->PORT->text(), "");
            // Read well now, as by any other reader: the edits still stood
            // in for the file. 登録 of what was typed over them writes nothing.
            ASSERT_TRUE(platform::readFileBytes(path).found());
            (*o)->URL->setText("10.0.0.1");
            (*o)->PORT->setText("3128");
            (*o)->SpeedButton1Click();
            (*o)->SpeedButton2Click();
            EXPECT_EQ(o->file(), before);
            EXPECT_EQ(o->ends, 0);
            // Three messages and no more: the close after the refused registration does not offer
            // to register the typed text again.
            EXPECT_EQ(dialogs.messages(),
                      (QStringList{unread, "登録します。",
                                   "[ " + path + " ]（読み込めなかったため、上書きしません）\r\n" +
                                       platform::errnoWords(error)}));
        }
}

// The close asks no read of the file whether it changed: one that failed
// there would read as a proxy removed.
TEST(ProxyDialog, AReadThatFailsAtTheCloseEndsNothing) {
    for (const int error : {EIO, EACCES, ESTALE}) {
        SCOPED_TRACE(error);
        ScriptedDialogs dialogs;
        Opened o(kProxyLines);
        // Set after the dialog has read its file, so only an open made by the close could meet it.
        // Whether it was met is not asserted, as a close that opens nothing never does.
        const testing_support::FirstOperationOnFails fails("PROXY.ixi", platform::FileOp::Open, error);
        o->SpeedButton2Click();
        EXPECT_EQ(o.ends, 0);
        EXPECT_EQ(dialogs.messages(), QStringList());
    }
}

TEST(ProxyDialog, PortsThatNameNoPortAreNotShown) {
    for (const char* port : {"0", "70000", "abc", "-1", ""}) {
        ScriptedDialogs dialogs;
        Opened o({"[URL]=h", QString("[PORT]=") + port, "[USER_NAME]=", "[PASSWORD]="});
        EXPECT_EQ(o->PORT->text(), "") << port;
    }
    ScriptedDialogs dialogs;
    // Blanks around the values are dropped, and 65535 is the highest port still shown.
    Opened o({"[URL]= h ", "[PORT]= 65535 ", "[USER_NAME]=u", "[PASSWORD]=p"});
    EXPECT_EQ(o->URL->text(), "h");
    EXPECT_EQ(o->PORT->text(), "65535");
    EXPECT_EQ(o->PASS->echoMode(), QLineEdit::Password);
    // The edits now differ from the file by the trimmed blanks, yet filling them must not count as
    // a change by the person.
    EXPECT_FALSE(o->HENKOU);
}

TEST(ProxyDialog, EnterMovesToTheNextBox) {
    ScriptedDialogs dialogs;
    Opened o(kProxyLines);
    // A widget has keyboard focus only in the active window, so without this the focus checks
    // would fail.
    QApplication::setActiveWindow(o.d.get());
    o->URL->setFocus();
    ASSERT_TRUE(o->URL->hasFocus());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Delivered before the call returns, so the focus can be checked at once.
    QApplication::sendEvent(o->URL, &enter);
    EXPECT_TRUE(o->PORT->hasFocus());
    // Enter may only move the focus; it must not close the dialog as well.
    EXPECT_TRUE(o->isVisible());
}

TEST(ProxyDialog, TheMenuQuestionDeclinedOpensNothing) {
    TempFolder home;
    ScriptedDialogs dialogs({7});
    int ends = 0;
    // Called on the class with no dialog built beforehand. After the 7 the question must stay the
    // only message.
    TFPROXY::N11Click(home.path(), [&] { ++ends; });
    EXPECT_EQ(dialogs.messages(), QStringList{"PROXY環境での接続設定を行います。"});
    EXPECT_EQ(ends, 0);
}

// The name goes to GoogleTest unchanged, so it must be unique and made of letters, digits and
// underscores.
struct HostCase {
    const char* name; // the test's name
    const char* text;
    // Empty when the text is refused, which makes a refused text and an empty one look the same to
    // the caller.
    const char* host;
};
void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.name;
}

class ProxyHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(ProxyHost, TheServerTextIsAHostAlone) {
    EXPECT_EQ(maintenance::proxyHost(GetParam().text), GetParam().host);
}

// Outer blanks are trimmed but an inner one refuses the text, and an IPv6 address keeps its
// brackets.
INSTANTIATE_TEST_SUITE_P(
    Table, ProxyHost,
    ::testing::Values(HostCase{"address", "192.168.1.1", "192.168.1.1"},
                      HostCase{"name_with_blanks_around", " proxy.example.jp ", "proxy.example.jp"},
                      HostCase{"ipv6_address", "[::1]", "[::1]"},
                      HostCase{"with_a_scheme", "http://proxy", ""},
                      HostCase{"with_a_user", "user@proxy", ""}, HostCase{"with_a_path", "proxy/path", ""},
                      HostCase{"with_a_blank_inside", "a b", ""}, HostCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct PortCase {
    const char* name; // the test's name
    const char* text;
    // 0 stands for no usable port, so "0", "abc" and an empty text all give the same result.
    int port;
};
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

class ProxyPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(ProxyPort, OnlyOneToSixtyFiveThousandFiveHundredThirtyFive) {
    EXPECT_EQ(maintenance::proxyPort(GetParam().text), GetParam().port);
}

// 65535 and 65536 sit on either side of the limit. Cut to 16 bits, 65536 would also give 0, but
// 70000 would give 4464, so that case shows that the range is really checked.
INSTANTIATE_TEST_SUITE_P(Table, ProxyPort,
                         ::testing::Values(PortCase{"usual", "8080", 8080},
                                           PortCase{"one_with_blanks_around", " 1 ", 1},
                                           PortCase{"highest", "65535", 65535}, PortCase{"zero", "0", 0},
                                           PortCase{"far_too_high", "70000", 0},
                                           PortCase{"one_too_high", "65536", 0},
                                           PortCase{"letters", "abc", 0}, PortCase{"negative", "-80", 0},
                                           PortCase{"empty", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
