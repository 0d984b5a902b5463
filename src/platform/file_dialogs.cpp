#include "platform/file_dialogs.h"

#include <QSettings>
#include <mutex>

namespace platform {

void keepQtSettingsNowhere() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A path below a device file: no folder can be made there, so a
        // QSettings of the user scope finds nothing and its writes fail
        // quietly, whatever HOME or XDG_CONFIG_HOME says.
        const QString nowhere = QStringLiteral("/dev/null");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
    });
}

std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const QString& start, const QString& filter,
                                            QFileDialog::FileMode mode, QFileDialog::AcceptMode accept) {
    // Before the dialog reads its memory at creation and writes it as it goes.
    keepQtSettingsNowhere();
    auto dialog = std::make_unique<QFileDialog>(parent, QString(), start, filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    return dialog;
}

QStringList runFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString chooseFileToOpen(QWidget* parent, const QString& start, const QString& filter) {
    const auto dialog = makeFileDialog(parent, start, filter, QFileDialog::ExistingFile);
    return runFileDialog(*dialog).value(0);
}

QString chooseFileToSave(QWidget* parent, const QString& proposed) {
    const auto dialog =
        makeFileDialog(parent, proposed, QString(), QFileDialog::AnyFile, QFileDialog::AcceptSave);
    return runFileDialog(*dialog).value(0);
}

} // namespace platform
