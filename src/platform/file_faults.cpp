#include "platform/file_faults.h"

#ifdef MIRUSOKA_TEST_HOOKS
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {
namespace {

// A hook is installed by a test's thread while a lock's renewal or a
// registration's refresh may be calling the one it replaces from a thread
// of its own: each call holds its own reference to the hook it took, so
// that a hook replaced meanwhile lives until its last call returns.
template <typename Hook> class Installed {
public:
    void set(Hook hook) {
        auto next = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
        const std::lock_guard<std::mutex> guard(mutex_);
        hook_ = std::move(next);
    }
    std::shared_ptr<const Hook> get() const {
        const std::lock_guard<std::mutex> guard(mutex_);
        return hook_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Hook> hook_;
};

Installed<FileOpHook>& hook() {
    static Installed<FileOpHook> h;
    return h;
}

Installed<FileFaultHook>& faultHook() {
    static Installed<FileFaultHook> h;
    return h;
}

Installed<SystemCallHook>& callHook() {
    static Installed<SystemCallHook> h;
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
    hook().set(std::move(h));
}

void setFileFaultHook(FileFaultHook h) {
    faultHook().set(std::move(h));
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
    if (const auto fault = faultHook().get()) {
        const int error = (*fault)(op);
        if (error != 0) {
            errno = error;
            return false;
        }
    }
    // A cut is counted only where something is made, written or removed.
    if (op > FileOp::Truncate) return true;
    const auto cut = hook().get();
    if (!cut || (*cut)(op)) return true;
    errno = EIO;
    return false;
}

void setSystemCallHook(SystemCallHook h) {
    callHook().set(std::move(h));
}

bool systemCallGoesOn(SystemCall call) {
    const auto hook = callHook().get();
    if (!hook) return true;
    const int error = (*hook)(call);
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
