#pragma once
// A settings folder of its own for one benchmark run: the program reads and
// writes there, the one-time read test counts as done and every box is
// answered with its first button.
#include "platform/dialog_hook.h"
#include "platform/text_file.h"

#include <QDir>
#include <QTemporaryDir>

namespace bench {

class BenchHome {
public:
    BenchHome() : folder_(dir_.path() + "/s/") {
        QDir().mkpath(folder_);
        qputenv("MIRUSOKA_HOME", folder_.toUtf8());
        platform::writeLinesCp932(folder_ + "KIDOU_CHK", {QString()});
        platform::DialogScript::start(QList<int>(50, 6));
    }
    // With a trailing "/".
    const QString& folder() const { return folder_; }

private:
    QTemporaryDir dir_;
    QString folder_;
};

} // namespace bench
