#pragma once
// A settings folder of its own for one benchmark run: the program reads and
// writes there, the one-time read test counts as done and every box is
// answered with its first button.
#include "platform/dialog_hook.h"
#include "platform/text_file.h"

#include <QDir>
#include <QTemporaryDir>

namespace bench {

// Makes "s/" inside dir the program's settings folder, marks the read test
// as done and answers the next boxes with their first button; with a
// trailing "/".
inline QString startSettingsFolder(const QTemporaryDir& dir, int answers) {
    const QString folder = dir.path() + "/s/";
    QDir().mkpath(folder);
    qputenv("MIRUSOKA_HOME", folder.toUtf8());
    platform::writeLinesCp932(folder + "KIDOU_CHK", {QString()});
    platform::DialogScript::start(QList<int>(answers, 6));
    return folder;
}

class BenchHome {
public:
    BenchHome() : folder_(startSettingsFolder(dir_, 50)) {}
    // With a trailing "/".
    const QString& folder() const { return folder_; }

private:
    QTemporaryDir dir_;
    QString folder_;
};

} // namespace bench
