#pragma once
// The file dialog in which リストア picks a backup archive: archive names
// are long ("MIRUSOKA請求_restore_2026年12月15日10時05分30秒_2.Tamvbak"), and
// which one to take is told by the name, date and size together, so the
// dialog lists them in columns wide enough to show each whole.
#include <QString>
#include <memory>

class QDateTime;
class QFileDialog;
class QWidget;

namespace maintenance {

// An archive's size and date as the dialog lists them: "1,234 KB" (whole
// kilobytes, rounded up) and "2026/12/15 10:31".
QString archiveSizeText(qint64 bytes);
QString archiveDateText(const QDateTime& at);

// The dialog over folder, not yet shown.
std::unique_ptr<QFileDialog> archiveDialog(QWidget* parent, const QString& folder);
// Runs it: the chosen archive, empty when cancelled.
QString chooseArchive(QWidget* parent, const QString& folder);

} // namespace maintenance
