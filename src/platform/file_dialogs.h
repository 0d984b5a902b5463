#pragma once
// Every file dialog of the program is made here, so that none leaves
// anything behind outside the settings folder.
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace platform {

// Qt's dialogs keep what they learn (a file dialog's history, side bar and
// last folder, the colour dialog's own colours) in the user's settings of
// "QtProject", a file in the user's configuration folder. From this call on,
// the user scope of every QSettings of the process leads nowhere: nothing is
// read from it or written to it. Calling it again does nothing more.
void keepQtSettingsNowhere();

// Qt's own dialog, never the desktop's (whose pickers keep lists of recent
// files of their own), remembering nothing between runs. start is a folder,
// or a file whose folder the dialog opens with that file's name chosen.
std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const QString& start, const QString& filter,
                                            QFileDialog::FileMode mode,
                                            QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen);
// Runs it: the files chosen, none when cancelled.
QStringList runFileDialog(QFileDialog& dialog);

// An existing file to open; empty when cancelled.
QString chooseFileToOpen(QWidget* parent, const QString& start, const QString& filter);
// A name to save under, asking before an existing file is replaced; empty
// when cancelled.
QString chooseFileToSave(QWidget* parent, const QString& proposed);

} // namespace platform
