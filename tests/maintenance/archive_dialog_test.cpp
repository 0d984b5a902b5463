// リストア's file dialog lists the backup archives in detail, each column
// wide enough for its whole text: the archive's long name, its size and
// date, on the screens of the usual sizes.
#include "maintenance/archive_dialog.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTreeView>

using testing_support::TempFolder;

namespace {

// Long on purpose: Japanese text, a full date and time and a trailing _2, so the name column has
// to be much wider than for the shorter archive name the tests put beside it.
const QString kName = QStringLiteral("MIRUSOKA請求_restore_2026年12月15日10時05分30秒_2.Tamvbak");

TEST(ArchiveDialog, ShowsWholeNamesDatesAndSizes) {
    TempFolder backups;
    testing_support::writeBytes(backups.file(kName), QByteArray(10 * 1024 + 300, 'x'));
    testing_support::writeBytes(backups.file("MIRUSOKA請求_2026年12月1日9時00分00秒.Tamvbak"),
                                QByteArray(900, 'x'));
    const std::unique_ptr<QFileDialog> dialog = maintenance::archiveDialog(nullptr, backups.path());
    EXPECT_EQ(dialog->viewMode(), QFileDialog::Detail);
    EXPECT_EQ(dialog->nameFilters().value(0), "*.Tamvbak (*.Tamvbak)");
    dialog->show();
    // Sizes and positions mean something only once the window is really on screen, so the test
    // stops here if it never gets there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_TRUE(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
        << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();

    // This is the detail list inside Qt's own file dialog. A dialog drawn by the platform would
    // have no such child, and the null check then ends the test before the view is used.
    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    QAbstractItemModel* model = view->model();
    int row = -1;
    // The file model fills in the background, so the search runs again on each poll. It leaves the
    // found row in row, and also waits for the date in column 3, whose width is measured below.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                if (model->index(r, 0, view->rootIndex()).data().toString() == kName) row = r;
            return row >= 0 && !model->index(row, 3, view->rootIndex()).data().toString().isEmpty();
        }(),
        5000);
    const QFontMetrics fm(view->font());
    // A view that was given no icon size reports an invalid one; the style's small icon size
    // stands in for it.
    const int icon = view->iconSize().isValid() ? view->iconSize().width()
                                                : view->style()->pixelMetric(QStyle::PM_SmallIconSize);
    // Every archive is of one type: no column for it.
    EXPECT_TRUE(view->isColumnHidden(2));
    int columns = 0;
    for (int c : {0, 1, 3}) {
        const QString text = model->index(row, c, view->rootIndex()).data().toString();
        SCOPED_TRACE(text.toStdString());
        ASSERT_FALSE(text.isEmpty());
        // Only the name column draws an icon before its text, so only column 0 has to make room
        // for one.
        const int needed = fm.horizontalAdvance(text) + (c == 0 ? icon : 0) + 8;
        EXPECT_GE(view->columnWidth(c), needed) << "column " << c;
        columns += view->columnWidth(c);
    }
    // Every column in view at once: nothing hidden behind a scroll.
    EXPECT_GE(view->viewport()->width(), columns);
}

// Sizes and dates in the Japanese way whatever the system's language (the
// tests run without a Japanese one), and
// the columns still sort by value ("2 KB" before "11 KB").
TEST(ArchiveDialog, SizesAndDatesInJapaneseSortedByValue) {
    TempFolder backups;
    const QString small = QStringLiteral("MIRUSOKA請求_2026年12月1日9時00分00秒.Tamvbak");
    testing_support::writeBytes(backups.file(kName), QByteArray(10 * 1024 + 300, 'x'));
    testing_support::writeBytes(backups.file(small), QByteArray(1500, 'x'));
    // The 5 seconds are there to be dropped: the list is expected to show 10:31.
    const QDateTime at(QDate(2026, 12, 15), QTime(10, 31, 5));
    {
        // ReadWrite does not truncate, so the file keeps its 10540 bytes while its time is
        // changed. The block closes it before the dialog lists the folder.
        QFile f(backups.file(kName));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(at, QFileDevice::FileModificationTime));
    }
    const std::unique_ptr<QFileDialog> dialog = maintenance::archiveDialog(nullptr, backups.path());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    const auto text = [&](int row, int col) {
        return model->index(row, col, view->rootIndex()).data().toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        model->rowCount(view->rootIndex()) == 2 && !text(0, 3).isEmpty() && !text(1, 3).isEmpty(), 5000);
    // Keyed by name, because the order of the rows is not fixed until the test sorts them below.
    QMap<QString, QStringList> rows;
    for (int r = 0; r < 2; ++r)
        rows[text(r, 0)] = {text(r, 1), text(r, 3)};
    // 10540 bytes are 10.3 KB and count as 11, since a started kilobyte is a whole one; 1500 bytes
    // become 2 KB in the same way.
    EXPECT_EQ(rows.value(kName), (QStringList{"11 KB", "2026/12/15 10:31"}));
    EXPECT_EQ(rows.value(small).value(0), "2 KB");
    // This file keeps the time it was written at, which the test cannot know beforehand, so the
    // expected text comes from the file itself.
    EXPECT_EQ(rows.value(small).value(1),
              QFileInfo(backups.file(small)).lastModified().toString("yyyy/MM/dd HH:mm"));

    // Sorted as text, "11 KB" would come before "2 KB", so the small file on top in ascending
    // order shows that the bytes are compared. The descending pass rules out a list that merely
    // happened to stand that way.
    for (const auto& [order, first] :
         {std::pair{Qt::AscendingOrder, small}, std::pair{Qt::DescendingOrder, kName}}) {
        view->sortByColumn(1, order);
        QTRY_COMPARE_WITH_TIMEOUT(text(0, 0), first, 2000);
    }
}

TEST(ArchiveDialog, SizeAndDateTexts) {
    // The pairs sit on the edges of rounding up: 1024 bytes are still 1 KB, 1025 already 2, and
    // only an empty file shows 0. The last is 5 GB, too large for 32 bits, hence the qint64 at the
    // start of the product.
    const struct {
        qint64 bytes;
        const char* shown;
    } sizes[] = {{0, "0 KB"},
                 {1, "1 KB"},
                 {1024, "1 KB"},
                 {1025, "2 KB"},
                 {1234 * 1024, "1,234 KB"},
                 {qint64(5) * 1024 * 1024 * 1024, "5,242,880 KB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(maintenance::archiveSizeText(s.bytes), QString::fromUtf8(s.shown)) << s.bytes;
    // 59 seconds are cut off, not rounded up to 09:04, and one-digit parts get a leading zero.
    EXPECT_EQ(maintenance::archiveDateText(QDateTime(QDate(2026, 1, 5), QTime(9, 3, 59))),
              "2026/01/05 09:03");
    // An invalid date gives an empty text.
    EXPECT_EQ(maintenance::archiveDateText(QDateTime()), "");
}

// Picked or cancelled, the dialog starts in the backup folder and leaves
// nothing in the home folder (Qt would keep its history there).
TEST(ArchiveDialog, ChoosingStartsInTheFolderAndLeavesNothingInHome) {
    TempFolder backups;
    testing_support::writeBytes(backups.file(kName), "PK");
    // Taken before the first dialog and compared after both choices, so a file left by either one
    // shows up.
    const QStringList homeBefore = testing_support::entriesUnder(QDir::homePath());
    for (const QString& choice : {QString(), backups.file(kName)}) {
        // The answer is set up before the call, because chooseArchive returns only when its dialog
        // is done. An empty choice stands for cancelling.
        const auto seen = testing_support::answerNextFileDialog(choice);
        EXPECT_EQ(maintenance::chooseArchive(nullptr, backups.path()), choice);
        // Without this check the cancelled case would pass even if no dialog had opened, since an
        // empty result is what it expects.
        ASSERT_TRUE(seen->shown);
        EXPECT_EQ(seen->folder, QDir(backups.path()).absolutePath());
    }
    EXPECT_EQ(testing_support::entriesUnder(QDir::homePath()), homeBefore);
}

} // namespace
