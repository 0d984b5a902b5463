// The envelope commands of the main window (封筒, its right button, the
// preview window's print button after an envelope preview) and the postal
// label on the right button of 顧客, on a fake printer.
#include "controls/string_grid.h"
#include "fake_printer_wrapper.h"
#include "platform/file_faults.h"
#include "platform/printer_wrapper.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "preview/tprev.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>
#include <cerrno>
#include <gtest/gtest.h>

using mainwindow::TMIRUSOKA;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

const QString kNotice = "敬称がありません。";
const QString kQuestion = "封筒に宛名を印字します。";
const QString kWindowQuestion = "窓付き封筒ですか？\r\n\r\n\r\n通常の封筒の場合は「いいえ」を選択";
const QString kItemPrompt = "品名を入力してください。";

// A window on a fake printer; the preview window only counts its openings
// and the envelope flag it saw.
class EnvelopeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        savedFactory_ = std::exchange(TMIRUSOKA::makePrinter,
                                      [] { return std::make_unique<platform::FakePrinterWrapper>(); });
        savedOpen_ =
            std::exchange(TMIRUSOKA::openPreviewWindow, [this](TMIRUSOKA& w) { previews << w.FUUTOU_PREV; });
    }
    void TearDown() override {
        TMIRUSOKA::makePrinter = savedFactory_;
        TMIRUSOKA::openPreviewWindow = savedOpen_;
    }

    // A window with a customer on screen; prepare writes settings files.
    TMIRUSOKA& start(const std::function<void(const QString&)>& prepare = nullptr) {
        previews.clear();
        sw_ = std::make_unique<StartedWindow>(prepare);
        TMIRUSOKA& w = *sw_->w;
        w.YUBIN->setText("123-4567");
        w.ADD1->setText("東京都千代田区丸の内1-1");
        w.ADD2->setText("みるそかビル");
        w.NAME1->setText("株式会社山田商店");
        w.KEISYOU->setCurrentText("御中");
        w.Tel->setText("03-1234-5678");
        return w;
    }
    TMIRUSOKA& w() { return *sw_->w; }
    QString folder() const { return sw_->folder; }
    platform::FakePrinterWrapper& printer() {
        return static_cast<platform::FakePrinterWrapper&>(*w().printer);
    }
    // Texts of the last recorded preview page.
    QStringList previewTexts() {
        QStringList out;
        if (w().PP1().PageCount() == 0) return out;
        for (const auto& t : w().PP1().GetPage(w().PP1().PageCount() - 1).texts())
            if (!t.text.isEmpty()) out << t.text;
        return out;
    }
    int documentsPrinted() { return int(printer().log().count("endDoc")); }
    QToolButton* button(const QString& caption) {
        for (QToolButton* b : w().findChildren<QToolButton*>())
            if (b->text() == caption) return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }

    QList<int> previews;

private:
    std::unique_ptr<StartedWindow> sw_;
    TMIRUSOKA::PrinterFactory savedFactory_;
    std::function<void(TMIRUSOKA&)> savedOpen_;
};

void writeSettings(const QString& path, const QString& text) {
    testing_support::writeBytes(path, platform::toCp932(text));
}

TEST_F(EnvelopeCommands, NewWindowHasTheEnvelopeLayoutsAndCommands) {
    start();
    EXPECT_TRUE(w().layouts.FUUTOU);
    EXPECT_TRUE(w().layouts.FUUTOU3);
    EXPECT_TRUE(w().layouts.PP_FUUTOU);
    EXPECT_TRUE(w().printEnvelope);
    EXPECT_TRUE(w().printPostalLabel);
}

// The honorific notice, then the question; yes prints the envelope that
// "[封筒長形３号]=" chooses at the time.
TEST_F(EnvelopeCommands, EnvelopeButtonAsksThenPrintsTheChosenEnvelope) {
    const struct {
        const char* description;
        const char* keisyou;
        const char* setting;
        int answer;
        QStringList messages;
        QStringList calls;
    } cases[] = {
        {"envelope", "御中", "", 6, {kQuestion}, {"FUUTOU"}},
        {"long No. 3 envelope", "様", "1", 6, {kQuestion}, {"FUUTOU3"}},
        {"only exactly 1", "様", "1 ", 6, {kQuestion}, {"FUUTOU"}},
        {"no", "様", "1", 7, {kQuestion}, {}},
        {"closed", "様", "", 0, {kQuestion}, {}},
        {"no honorific: a notice first", "", "", 6, {kNotice, kQuestion}, {"FUUTOU"}},
        {"half-width blank", " ", "1", 6, {kNotice, kQuestion}, {"FUUTOU3"}},
        {"full-width blank", "　", "", 6, {kNotice, kQuestion}, {"FUUTOU"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        start([&](const QString& f) {
            writeSettings(f + "PRINT.ixi", QString("[封筒長形３号]=%1\r\n").arg(c.setting));
        });
        QStringList calls;
        w().layouts.FUUTOU = [&] { calls << "FUUTOU"; };
        w().layouts.FUUTOU3 = [&] { calls << "FUUTOU3"; };
        w().KEISYOU->setCurrentText(c.keisyou);
        QList<int> answers(c.messages.size() - 1, 0);
        answers << c.answer;
        ScriptedDialogs dialogs(answers);
        button("封筒")->click();
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(calls, c.calls);
    }
}

// The right button records the chosen envelope into PP1 and opens the
// preview window with the envelope flag up; no notice, no question.
TEST_F(EnvelopeCommands, RightButtonPreviewsTheChosenEnvelope) {
    for (const bool longEnvelope : {false, true}) {
        SCOPED_TRACE(longEnvelope ? "long No. 3" : "envelope");
        start([&](const QString& f) {
            writeSettings(
                f + "PRINT.ixi",
                QString("[封筒長形３号]=%1\r\n[社名]=株式会社みるそか\r\n").arg(longEnvelope ? "1" : ""));
        });
        w().KEISYOU->setCurrentText("");
        ScriptedDialogs none;
        emit button("封筒")->customContextMenuRequested(QPoint(2, 2));
        EXPECT_EQ(previews, QList<int>{1});
        EXPECT_EQ(w().FUUTOU_PREV, 0);
        EXPECT_EQ(w().PRN_CANCEL, 0);
        EXPECT_EQ(documentsPrinted(), 0);
        const QStringList texts = previewTexts();
        EXPECT_TRUE(texts.contains("〒123-4567")) << texts.join("|").toStdString();
        EXPECT_TRUE(texts.contains("株式会社山田商店　"));
        EXPECT_TRUE(texts.contains("株式会社みるそか"));
        // Only the long No. 3 envelope keeps its printer.
        EXPECT_EQ(QFile::exists(folder() + "PRINTF.ixi"), longEnvelope);
        EXPECT_EQ(testing_support::readBytes(folder() + "PREV_SENDER.ixi"), "[]=ROOT\r\n");
    }
}

TEST_F(EnvelopeCommands, CancelledPreviewOpensNoWindow) {
    start();
    printer().setDialogAnswer([](platform::PrinterSettings&) { return false; });
    ScriptedDialogs none;
    w().SpeedButton18MouseUp();
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_EQ(w().PRN_CANCEL, 1);
    EXPECT_EQ(w().PP1().PageCount(), 0);
}

// Without name 1 and address line 1 each run asks for a window envelope:
// the preview, and the printer run of the preview window's print button.
TEST_F(EnvelopeCommands, WindowEnvelopeIsAskedInEachRun) {
    start();
    w().NAME1->clear();
    w().ADD1->clear();
    {
        ScriptedDialogs dialogs({6});
        w().SpeedButton18MouseUp();
        EXPECT_EQ(dialogs.messages(), QStringList{kWindowQuestion});
        EXPECT_EQ(previewTexts(), QStringList{}) << "a window envelope without a sender";
    }
    preview::registerPreviewSender("ROOT", &w());
    w().FUUTOU_PREV = 1;
    {
        ScriptedDialogs dialogs({7});
        preview::TPREV prev(folder());
        prev.printAgain();
        EXPECT_EQ(dialogs.messages(), QStringList{kWindowQuestion});
    }
    preview::registerPreviewSender("ROOT", nullptr);
    EXPECT_EQ(documentsPrinted(), 1);
    EXPECT_EQ(w().PRN_CANCEL, 0);
}

// The preview window's print button prints the envelope again through the
// printer, asking for the printer but neither notice nor question.
TEST_F(EnvelopeCommands, PrintAgainAfterAnEnvelopePreviewPrints) {
    start();
    w().KEISYOU->setCurrentText("");
    preview::registerPreviewSender("ROOT", &w());
    w().FUUTOU_PREV = 1;
    {
        ScriptedDialogs none;
        preview::TPREV prev(folder());
        prev.printAgain();
    }
    preview::registerPreviewSender("ROOT", nullptr);
    EXPECT_EQ(printer().log().count("setupDialog OK"), 1);
    EXPECT_EQ(documentsPrinted(), 1);
    EXPECT_EQ(w().PRN_CANCEL, 0);
}

TEST_F(EnvelopeCommands, EnvelopeValuesComeFromTheCustomerBlock) {
    start();
    w().NAME2->setText("購買部");
    const print::Addressee to = w().envelopeAddressee();
    EXPECT_EQ(to.yubin, "123-4567");
    EXPECT_EQ(to.add1, "東京都千代田区丸の内1-1");
    EXPECT_EQ(to.add2, "みるそかビル");
    EXPECT_EQ(to.name1, "株式会社山田商店");
    EXPECT_EQ(to.name2, "購買部");
    EXPECT_EQ(to.keisyou, "御中");
    EXPECT_EQ(to.tel, "03-1234-5678");
}

// The right button on 顧客 prints the label only while "YUBIN.ixi" says
// exactly "1"; the item box proposes the first line's item.
TEST_F(EnvelopeCommands, CustomerRightButtonPrintsTheLabelOnlyWhenEnabled) {
    const struct {
        const char* description;
        const char* yubin; // nullptr: no file
        bool enabled;
    } cases[] = {
        {"enabled", "[郵便送り状印刷]=1\r\n", true},
        {"a blank after it", "[郵便送り状印刷]=1 \r\n", false},
        {"01", "[郵便送り状印刷]=01\r\n", false},
        {"0", "[郵便送り状印刷]=0\r\n", false},
        {"no file", nullptr, false},
        {"garbage", "\xff\xfe\x01", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        start([&](const QString& f) {
            if (c.yubin) writeSettings(f + "YUBIN.ixi", QString::fromUtf8(c.yubin));
        });
        w().SG1->setCells(2, 1, "六角ボルト");
        ScriptedDialogs dialogs;
        if (c.enabled) platform::DialogScript::queueTexts({QString("ナット")});
        emit button("顧客")->customContextMenuRequested(QPoint(2, 2));
        EXPECT_EQ(dialogs.shown(), c.enabled ? QStringList{"15×4 1/2|" + kItemPrompt} : QStringList{});
        EXPECT_EQ(documentsPrinted(), c.enabled ? 1 : 0);
        EXPECT_EQ(QFile::exists(folder() + "PRINTU.ixi"), c.enabled);
        EXPECT_EQ(w().PP1().PageCount(), 0) << "the label has no preview";
    }
}

// A YUBIN.ixi whose read fails prints no label unasked for: the person is
// told once, with why, and the file is left as it was.
TEST_F(EnvelopeCommands, CustomerRightButtonSaysAFailedReadAndPrintsNoLabel) {
    start([](const QString& f) { writeSettings(f + "YUBIN.ixi", "[郵便送り状印刷]=1\r\n"); });
    const QByteArray settings = testing_support::readBytes(folder() + "YUBIN.ixi");
    int opens = 0;
    platform::setFileFaultHook([&](platform::FileOp op) {
        if (platform::faultName() != "YUBIN.ixi") return 0;
        if (op == platform::FileOp::Open) ++opens;
        return op == platform::FileOp::Read ? ESTALE : 0;
    });
    const auto unhook = qScopeGuard([] { platform::setFileFaultHook({}); });
    ScriptedDialogs dialogs({6});
    emit button("顧客")->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(dialogs.messages(),
              QStringList{"設定ファイル [ " + folder() + "YUBIN.ixi ] を読み込めませんでした。\r\n" +
                          platform::errnoWords(ESTALE) +
                          "\r\n\r\n既定の値で続けます。このファイルは上書きしません。"});
    EXPECT_EQ(documentsPrinted(), 0);
    EXPECT_EQ(testing_support::readBytes(folder() + "YUBIN.ixi"), settings);
}

TEST_F(EnvelopeCommands, LabelCancelledInTheDialogPrintsNothing) {
    start([](const QString& f) { writeSettings(f + "YUBIN.ixi", "[郵便送り状印刷]=1\r\n"); });
    printer().setDialogAnswer([](platform::PrinterSettings&) { return false; });
    // Cancel in the item box keeps the proposal and goes on to the printer.
    ScriptedDialogs dialogs;
    platform::DialogScript::queueTexts({std::nullopt});
    emit button("顧客")->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(dialogs.messages(), QStringList{kItemPrompt});
    EXPECT_EQ(printer().log().count("setupDialog cancelled"), 1);
    EXPECT_EQ(documentsPrinted(), 0);
    EXPECT_FALSE(QFile::exists(folder() + "PRINTU.ixi"));
}

} // namespace
