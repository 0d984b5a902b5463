#include "platform/file_faults.h"

#ifdef MIRUSOKA_TEST_HOOKS
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace platform {
namespace {

FileOpHook& hook() {
    static FileOpHook h;
    return h;
}

FileFaultHook& faultHook() {
    static FileFaultHook h;
    return h;
}

SystemCallHook& callHook() {
    static SystemCallHook h;
    return h;
}

std::atomic<bool> noReplaceMissing{false};

} // namespace

void setNoReplaceRenameMissing(bool missing) {
    noReplaceMissing = missing;
}

bool noReplaceRenameMissing() {
    return noReplaceMissing;
}

void setFileOpHook(FileOpHook h) {
    hook() = std::move(h);
}

void setFileFaultHook(FileFaultHook h) {
    faultHook() = std::move(h);
}

namespace {
thread_local QString currentFaultName;
}

QString faultName() {
    return currentFaultName;
}

FaultNameScope::FaultNameScope(const QString& name) : previous_(currentFaultName) {
    currentFaultName = name;
}

FaultNameScope::~FaultNameScope() {
    currentFaultName = previous_;
}

bool fileOpGoesOn(FileOp op) {
    if (faultHook()) {
        const int error = faultHook()(op);
        if (error != 0) {
            errno = error;
            return false;
        }
    }
    // A cut is counted only where something is made, written or removed.
    if (op > FileOp::Truncate || !hook() || hook()(op)) return true;
    errno = EIO;
    return false;
}

void setSystemCallHook(SystemCallHook h) {
    callHook() = std::move(h);
}

bool systemCallGoesOn(SystemCall call) {
    if (!callHook()) return true;
    const int error = callHook()(call);
    if (error == 0) return true;
    errno = error;
    return false;
}

void slowRenamesFromEnvironment() {
    const int ms = std::clamp(qEnvironmentVariableIntValue("MIRUSOKA_TEST_SLOW_RENAME_MS"), 0, 1000);
    if (ms <= 0) return;
    setFileOpHook([ms](FileOp op) {
        if (op == FileOp::Rename) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
    });
}

} // namespace platform
#endif
