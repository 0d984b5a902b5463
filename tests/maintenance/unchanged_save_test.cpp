// 登録 in the settings window without a change prints every page as
// before: the window shows, and so writes, what the layouts print for the
// keys a short "PRINT.ixi" lacks.
#include "fake_printer_wrapper.h"
#include "platform/dialog_hook.h"
#include "platform/printer_wrapper.h"
#include "print/layout_job.h"
#include "print/print_fixture.h"
#include "settings_window_fixture.h"
#include "tallies/every_print.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using settings_fixture::SettingsWindow;
using testing_support::ScriptedDialogs;

// The pages of every layout as recorded for the preview from the folder's
// "PRINT.ixi", one entry per layout.
QList<QStringList> everyLayoutsPages(const QString& folder) {
    QList<QStringList> out;
    platform::FakePrinterWrapper printer({"Office"});
    for (const every_print::PrintCase& c : every_print::kEveryLayout) {
        preview::TPrintPreview recorder([&] { return print::printerPageInfo(printer); });
        const print::LayoutResult r = print::runOnSink(
            printer, &recorder, false, [&](auto& p, auto& sink) { return c.run(p, sink, folder); });
        EXPECT_EQ(r.outcome, print::LayoutOutcome::Printed) << c.name << " " << r.error.toStdString();
        QStringList pages{QString::fromUtf8(c.name)};
        for (int i = 0; i < recorder.PageCount(); ++i)
            pages += print_fixture::describePage(recorder.GetPage(i));
        out << pages;
    }
    return out;
}

TEST(UnchangedSave, EveryLayoutPrintsAsBefore) {
    // The company block's lines and the window-envelope mode, whose shifts
    // the file leaves out; every other key is missing.
    const QString shortFile = print_fixture::kPictureIni + "[住所枠窓付き封筒用]=1\r\n";
    SettingsWindow w([&](const QString& folder) {
        testing_support::writeBytes(folder + "PRINT.ixi", platform::toCp932(shortFile));
    });
    const QList<QStringList> before = everyLayoutsPages(w.main.folder);
    ASSERT_EQ(before.size(), qsizetype(std::size(every_print::kEveryLayout)));

    ScriptedDialogs dialogs({7, 6});
    w->SpeedButton16Click();
    ASSERT_TRUE(dialogs.shown().contains(QStringLiteral("確認|登録しました。")))
        << dialogs.shown().join('\n').toStdString();
    ASSERT_NE(testing_support::readBytes(w.file("PRINT.ixi")), platform::toCp932(shortFile))
        << "登録 wrote nothing";

    const QList<QStringList> after = everyLayoutsPages(w.main.folder);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before.at(i).first().toStdString());
        EXPECT_GT(before.at(i).size(), 2) << "nothing was drawn";
        EXPECT_EQ(after.at(i), before.at(i));
    }
}

} // namespace
