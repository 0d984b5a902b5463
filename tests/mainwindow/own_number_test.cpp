// The own slip number where the prefix it stands behind, "[番号付加]=" of
// PRINT.ixi, could not be read: what is shown, what the number file keeps,
// and what the person is told.
#include "controls/string_grid.h"
#include "platform/file_faults.h"
#include "platform/text_file.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <cerrno>
#include <functional>

using testing_support::readBytes;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

const int kOk = 1;

// The number itself is right without its prefix: a new slip shows it, the
// person told. A save or the start command would take the number from the
// text shown, which without the prefix is not known: the number file keeps
// its number, never started again, and is named with why. With numbering
// off nothing is said of a file that is not there.
TEST(OwnNumberPrefixUnread, TheNumberFileKeepsItsNumber) {
    const QString slipSaved = "『 売上げ伝票 』 を登録しました。";
    const QString unread =
        "設定ファイル [ {folder}PRINT.ixi ] を読み込めませんでした。\r\n" + platform::errnoWords(EIO);
    const QString toldOnce = unread + "\r\n\r\n既定の値で続けます。このファイルは上書きしません。";
    const QString notSaved = "独自伝票番号ファイル[ {folder}BANGO.ixi ]を保存できませんでした。\r\n" + unread;
    enum class Act { NewSlip, Save, StartCommand };
    const struct {
        const char* name;
        bool numbering;
        Act act;
        QStringList messages;
        QString shownAfter;
    } cases[] = {
        {"a new slip", true, Act::NewSlip, {toldOnce}, "10005"},
        {"a new slip saved", true, Act::Save, {slipSaved, notSaved}, "A-10005"},
        {"the start command", true, Act::StartCommand, {notSaved}, "A-300"},
        {"a new slip saved, numbering off", false, Act::Save, {slipSaved}, "A-10005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartedWindow w([&c](const QString& folder) {
            ASSERT_TRUE(platform::writeLinesCp932(folder + "PRINT.ixi", {"[番号付加]=A-"}));
            if (c.numbering) {
                ASSERT_TRUE(platform::writeLinesCp932(folder + "BANGO.ixi", {"10005"}));
            }
        });
        const QByteArray numberFile = readBytes(w.folder + "BANGO.ixi");
        const QByteArray settings = readBytes(w.folder + "PRINT.ixi");
        if (c.act == Act::StartCommand) w->OLD_NUM->setText("A-300");
        if (c.act == Act::Save) {
            w->OLD_NUM->setText("A-10005");
            w->NAME1->setText("顧客");
            w->SG1->setCells(2, 1, "品物");
            w->SG1->setCells(5, 1, "1");
            w->SG1->setCells(7, 1, "100");
        }
        platform::setFileFaultHook([](platform::FileOp op) {
            return op == platform::FileOp::Read && platform::faultName() == "PRINT.ixi" ? EIO : 0;
        });
        const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
        ScriptedDialogs dialogs(QList<int>(c.messages.size(), kOk));
        switch (c.act) {
        case Act::NewSlip:
            w->markSlipNew();
            break;
        case Act::Save:
            w->SpeedButton5Click();
            break;
        case Act::StartCommand:
            w->N98Click();
            break;
        }
        QStringList expected;
        for (QString m : c.messages)
            expected << m.replace("{folder}", w.folder);
        EXPECT_EQ(dialogs.messages(), expected);
        EXPECT_EQ(readBytes(w.folder + "BANGO.ixi"), numberFile);
        EXPECT_EQ(readBytes(w.folder + "PRINT.ixi"), settings);
        EXPECT_EQ(w->OLD_NUM->text(), c.shownAfter);
    }
}

} // namespace
