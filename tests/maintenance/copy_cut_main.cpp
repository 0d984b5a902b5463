// 変換's 「現在のデータをコピーする」 (with the parts lists) ended for good at
// one of its file operations, in a process of its own, as a kill would end
// it: a forked copy of a test that has already made a main window would
// share that window's connection to the print service.
//
//   copy_cut <settings folder> <folder> <k>
//     Starts the main window on the settings folder, opens the conversion
//     window on folder and copies the data with the parts lists into it,
//     every box answered "yes". The k-th file operation of the copy
//     (counted from 1: a create, write, rename or removal through the
//     program's folders, and every write the database engine makes) ends
//     the process there for good (exit 0). Exits 3 when the copy was over
//     before its k-th, after printing the texts of the copy's boxes, one a
//     line, percent-encoded.
#include "app/conversion_link.h"
#include "maintenance/tfshell.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/file_faults.h"
#include "platform/network_state.h"

#include <QApplication>
#include <cstdio>
#include <sqlite3.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

int counted = 0;
int stopAt = 0;
bool counting = false;

void step() {
    if (counting && ++counted == stopAt) ::_exit(0);
}

sqlite3_syscall_ptr realWrite = nullptr, realPwrite = nullptr, realPwrite64 = nullptr;

ssize_t countedWrite(int fd, const void* bytes, size_t n) {
    step();
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(realWrite)(fd, bytes, n);
}

ssize_t countedPwrite(int fd, const void* bytes, size_t n, off_t at) {
    step();
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(realPwrite)(fd, bytes, n, at);
}

ssize_t countedPwrite64(int fd, const void* bytes, size_t n, off_t at) {
    step();
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(realPwrite64)(fd, bytes, n, at);
}

// Every write of the engine's own layer counts as a file operation too:
// whichever of its system calls the engine was built to use.
void countEngineWrites() {
    sqlite3_vfs* layer = sqlite3_vfs_find("unix");
    if (!layer || !layer->xGetSystemCall) return;
    const auto hook = [layer](const char* name, sqlite3_syscall_ptr* real, sqlite3_syscall_ptr counted) {
        *real = layer->xGetSystemCall(layer, name);
        if (*real) layer->xSetSystemCall(layer, name, counted);
    };
    hook("write", &realWrite, reinterpret_cast<sqlite3_syscall_ptr>(&countedWrite));
    hook("pwrite", &realPwrite, reinterpret_cast<sqlite3_syscall_ptr>(&countedPwrite));
    hook("pwrite64", &realPwrite64, reinterpret_cast<sqlite3_syscall_ptr>(&countedPwrite64));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) return 2;
    qputenv("MIRUSOKA_HOME", args.at(1).toUtf8());
    stopAt = args.at(3).toInt();
    platform::DialogScript::start(QList<int>(20, 6));
    platform::setNetworkStateForTests([] { return platform::NetworkState::Unknown; });
    countEngineWrites();
    platform::setFileOpHook([](platform::FileOp) {
        step();
        return true;
    });
    mainwindow::TMIRUSOKA w;
    w.FormActivate();
    if (w.DB_CALL() == nullptr) return 2;
    app::MainSlipImport target(w);
    maintenance::TFSHELL s(w, target);
    s.show();
    s.FormActivate();
    s.selectFolder(args.at(2));
    const qsizetype before = platform::DialogScript::records().size();
    counting = true;
    s.PATH2Click();
    counting = false;
    const QList<platform::DialogRecord>& boxes = platform::DialogScript::records();
    for (qsizetype i = before; i < boxes.size(); ++i)
        std::printf("%s\n", boxes.at(i).request.message.toUtf8().toPercentEncoding().constData());
    std::fflush(stdout);
    ::_exit(3);
}
