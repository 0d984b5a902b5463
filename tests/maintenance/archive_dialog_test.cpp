// リストア's file dialog lists the backup archives in detail, each column
// wide enough for its whole text: the archive's long name, its size and
// date, on the screens of the usual sizes.
#include "maintenance/archive_dialog.h"
#include "test_support.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTreeView>

using testing_support::TempFolder;

namespace {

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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_TRUE(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
        << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();

    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    QAbstractItemModel* model = view->model();
    int row = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                if (model->index(r, 0, view->rootIndex()).data().toString() == kName) row = r;
            return row >= 0 && !model->index(row, 3, view->rootIndex()).data().toString().isEmpty();
        }(),
        5000);
    const QFontMetrics fm(view->font());
    const int icon = view->iconSize().isValid() ? view->iconSize().width()
                                                : view->style()->pixelMetric(QStyle::PM_SmallIconSize);
    // Every archive is of one type: no column for it.
    EXPECT_TRUE(view->isColumnHidden(2));
    int columns = 0;
    for (int c : {0, 1, 3}) {
        const QString text = model->index(row, c, view->rootIndex()).data().toString();
        SCOPED_TRACE(text.toStdString());
        ASSERT_FALSE(text.isEmpty());
        const int needed = fm.horizontalAdvance(text) + (c == 0 ? icon : 0) + 8;
        EXPECT_GE(view->columnWidth(c), needed) << "column " << c;
        columns += view->columnWidth(c);
    }
    // Every column in view at once: nothing hidden behind a scroll.
    EXPECT_GE(view->viewport()->width(), columns);
}

} // namespace
