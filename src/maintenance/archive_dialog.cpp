#include "maintenance/archive_dialog.h"

#include "controls/window_state.h"
#include "platform/file_dialogs.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QLocale>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

namespace maintenance {
namespace {

// The longest name the program gives an archive, and the widest date and
// size the list shows.
const QString kLongestName = QStringLiteral("MIRUSOKA請求_restore_2026年12月15日10時05分30秒_2.Tamvbak");
constexpr int kPadding = 24;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Sizes and dates as a Japanese desktop shows them, whatever the system's
// language: Qt's dialog takes them from the system locale ("15 Dec 2026",
// "10.3 KiB"). Sorting stays the file system model's own, by value.
class JapaneseColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kSizeColumn && !files->isDir(source))
            return archiveSizeText(files->size(source));
        if (index.column() == kDateColumn) return archiveDateText(files->lastModified(source));
        return QIdentityProxyModel::data(index, role);
    }
};

// Once the dialog is laid out (at its show): the list takes what the side
// bar leaves, so the dialog grows by what the list lacks, within the work
// area, and what it still lacks there comes from the side bar.
class WidthOnShow : public QObject {
public:
    WidthOnShow(QFileDialog* dialog, int listNeeds)
        : QObject(dialog), dialog_(dialog), listNeeds_(listNeeds) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) fit();
        return false;
    }

private:
    void fit() {
        auto* splitter = dialog_->findChild<QSplitter*>(QStringLiteral("splitter"));
        if (!splitter || splitter->sizes().size() != 2) return;
        const int lacking = listNeeds_ - splitter->sizes().value(1);
        if (lacking > 0) dialog_->resize(dialog_->width() + lacking, dialog_->height());
        controls::keepFrameInWorkAreaWhenFramed(dialog_);
        if (dialog_->layout()) dialog_->layout()->activate();
        const int room = splitter->sizes().value(0) + splitter->sizes().value(1);
        splitter->setSizes({std::max(0, room - listNeeds_), std::min(room, listNeeds_)});
    }

    QFileDialog* dialog_;
    int listNeeds_;
};

} // namespace

QString archiveSizeText(qint64 bytes) {
    const qint64 kilobytes = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(kilobytes) + QStringLiteral(" KB");
}

QString archiveDateText(const QDateTime& at) {
    return at.isValid() ? at.toString(QStringLiteral("yyyy/MM/dd HH:mm")) : QString();
}

std::unique_ptr<QFileDialog> archiveDialog(QWidget* parent, const QString& folder) {
    auto dialog = platform::makeFileDialog(parent, folder, QStringLiteral("*.Tamvbak (*.Tamvbak);;*.* (*)"),
                                           QFileDialog::ExistingFile);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    dialog->setProxyModel(new JapaneseColumns(dialog.get()));

    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return dialog;
    const QFontMetrics fm(view->font());
    const int icon = view->iconSize().isValid() ? view->iconSize().width()
                                                : view->style()->pixelMetric(QStyle::PM_SmallIconSize);
    const QString widest[] = {QString(), archiveSizeText(qint64(999'999'999)), QString(),
                              archiveDateText(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)))};
    QHeaderView* header = view->header();
    // Every archive is of one type: its column gives its room to the others.
    header->hideSection(kTypeColumn);
    int columns = 0;
    for (int c = 0; c < 4; ++c) {
        if (c == kTypeColumn) continue;
        const int text = c == 0 ? icon + fm.horizontalAdvance(kLongestName) : fm.horizontalAdvance(widest[c]);
        const int width = std::max(text, header->sectionSizeHint(c)) + kPadding;
        header->resizeSection(c, width);
        columns += width;
    }
    const int listNeeds = columns + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth();
    dialog->resize(dialog->sizeHint().expandedTo(QSize(900, 500)));
    new WidthOnShow(dialog.get(), listNeeds);
    return dialog;
}

QString chooseArchive(QWidget* parent, const QString& folder) {
    const std::unique_ptr<QFileDialog> dialog = archiveDialog(parent, folder);
    return platform::runFileDialog(*dialog).value(0);
}

} // namespace maintenance
